/*
 * Chooses the Russian log text for a device's error answer and for an error of the link itself.
 */
#include "ControlTexts.h"

#include "LinkError.h"

namespace k5t {

QString deviceErrorText(std::uint8_t errorCode)
{
    // For example, 4 % 3 = 1 reports an unknown command code, and 255 % 3 = 0 a malformed packet.
    switch (errorCode % 3) {
    case 0:
        return QStringLiteral(
            "Неверный заголовок, ошибка контрольной суммы, неверная длина командного пакета");
    case 1: return QStringLiteral("Нет такого кода команды");
    default: return QStringLiteral("Не допустимый параметр команды");
    }
}

QString linkErrorText(std::int32_t linkError, bool commandsPending, std::uint8_t commandInFlight)
{
    switch (linkError) {
    case kLinkNoCable:
        return commandsPending ? QStringLiteral("Кабель FTDI не найден.") : QString();
    case kLinkSeveralCables:
        return QStringLiteral(
            "Подключено более одного кабеля FTDI. Программирование возможно "
            "только через один подключенный кабель");
    case kLinkDriverError:
        return QStringLiteral(
            "Драйвер FTDI не отвечает. Проверьте наличие драйвера и "
            "перезапустите программу.");
    case LINK_TIMEOUT:
        // The command number must stay last: isTimeoutText cuts one character off this text to get
        // the part common to all time-outs.
        return QStringLiteral("Таймаут ожидания ответа, cmd = %1").arg(commandInFlight);
    default: return QString();
    }
}

}  // namespace k5t
