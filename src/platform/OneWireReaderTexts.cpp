/*
 * Builds the two reader messages as Russian text compiled in as UTF-16, so neither depends on a
 * loaded translation.
 */
#include "OneWireReaderTexts.h"

namespace k5t {

QString oneWireReaderErrorText()
{
    return QStringLiteral(
        "Ошибка устройства чтения ключа. Проверьте подключение считывателя и "
        "наличие драйверов 1Wire");
}

QString oneWireAccessDeniedText(const QString& path)
{
    // The %1 takes the refused path exactly as passed in.
    return QStringLiteral(
               "Нет прав на доступ к считывателю 1-Wire: %1. Дайте пользователю право "
               "на чтение и запись этого устройства (например, правилом udev) и "
               "повторите.")
        .arg(path);
}

}  // namespace k5t
