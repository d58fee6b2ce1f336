#include "CardChecks.h"

#include "LoopType.h"
#include "WholeNumber.h"

#include <QStringList>

#include <functional>

namespace k5t {

namespace {

// A list of hints, each on its own line, none twice.
class HintList {
public:
    void add(const QString& hint)
    {
        if (!m_hints.contains(hint))
            m_hints.append(hint);
    }
    [[nodiscard]] bool isEmpty() const { return m_hints.isEmpty(); }
    [[nodiscard]] QString text() const
    {
        QString result;
        for (const QString& hint : m_hints)
            result += hint + u'\n';
        return result;
    }

private:
    QStringList m_hints;
};

using Check = std::function<std::optional<QString>(const CardCheckInput&)>;

std::optional<QString> requiredFields(const CardCheckInput& in)
{
    HintList missing;
    if (in.cardNumber.text.isEmpty())
        missing.add(in.cardNumber.hint);
    if (in.deviceCode.text.isEmpty())
        missing.add(in.deviceCode.hint);
    for (const EditorField& field : in.mainSheetEdits) {
        const bool optional = field.name.contains(QLatin1String("Login"))
                              || field.name.contains(QLatin1String("Pass"));
        if (field.enabled && field.text.isEmpty() && !optional)
            missing.add(field.hint);
    }
    if (missing.isEmpty())
        return std::nullopt;
    return QStringLiteral(
               "Заполните ВСЕ необходимые поля перед сохранением!\nПропущенные поля:\n\n")
           + missing.text();
}

std::optional<QString> passThroughLoop(const CardCheckInput& in)
{
    if (in.secondLoop == loopItem(LoopType::PassThrough)
        && in.firstLoop != loopItem(LoopType::Entry))
        return QStringLiteral(
            "Использование проходных шлейфов допускается ТОЛЬКО если первый "
            "шлейф настроен как ВХОДНОЙ.");
    return std::nullopt;
}

bool isWrongPortOrPin(const EditorField& field)
{
    if (field.text.size() < 4 || wholeNumberOr(field.text, 70000) > 65535)
        return true;
    return field.name.contains(QLatin1String("Port")) && wholeNumberOr(field.text, 4999) < 5000;
}

std::optional<QString> portsAndPins(const CardCheckInput& in)
{
    HintList wrong;
    for (const EditorField& field : in.mainSheetEdits) {
        const bool portOrPin =
            field.name.contains(QLatin1String("Port")) || field.name.contains(QLatin1String("Pin"));
        if (field.enabled && portOrPin && isWrongPortOrPin(field))
            wrong.add(field.hint);
    }
    if (wrong.isEmpty())
        return std::nullopt;
    return QStringLiteral("Ошибочные данные в полях:\n\n") + wrong.text()
           + QStringLiteral(
               "\n\n*Номера портов должны быть от 5000 до 65535\n*PIN-коды должны "
               "быть 4х-значные");
}

bool isDeviceCodeInRange(qint64 code, bool partitionSupport)
{
    if (code < 0)
        return false;
    if (partitionSupport)
        return code >= 32000 && code <= 64000 && code % 32 == 0;
    return code <= 31999;
}

std::optional<QString> deviceCodeRange(const CardCheckInput& in)
{
    if (isDeviceCodeInRange(wholeNumberOr(in.deviceCode.text, -1), in.partitionSupport))
        return std::nullopt;
    const QString rule =
        in.partitionSupport ? QStringLiteral(
            "\n\nКод УОО должен быть в диапазоне 32000 - 64000 и быть кратным 32 "
            "(Включена поддержка разделов)")
                            : QStringLiteral("\n\nКод УОО должен быть в диапазоне 0 - 31999");
    return QStringLiteral("Ошибочные данные в полях:\n\n") + in.deviceCode.hint + u'\n' + rule;
}

std::optional<QString> uniqueDeviceCode(const CardCheckInput& in, const CardDatabase& database,
                                        int currentIndex)
{
    const qint64 code = wholeNumberOr(in.deviceCode.text, -1);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Card& card = database.card(slot);
        if (slot != currentIndex && isCardUsed(card) && qint64{card.deviceCode} == code)
            return QStringLiteral("Такой код УО уже есть в базе");
    }
    return std::nullopt;
}

bool isGoodSmsNumber(const QString& number)
{
    return number.size() == 11 && number.startsWith(u'8');
}

std::optional<QString> smsNumbers(const CardCheckInput& in)
{
    HintList wrong;
    if (in.smsToNumber1 && !isGoodSmsNumber(in.smsNumber1.text))
        wrong.add(in.smsNumber1.hint);
    if (in.smsToNumber2 && !isGoodSmsNumber(in.smsNumber2.text))
        wrong.add(in.smsNumber2.hint);
    if (wrong.isEmpty())
        return std::nullopt;
    return QStringLiteral("Неверные данные в полях:\n\n") + wrong.text() + u'\n'
           + QStringLiteral(
               "Все используемые номера телефонов должны содержать 11 цифр и "
               "начинаться с 8");
}

std::optional<QString> entryDelay(const CardCheckInput& in)
{
    if (!in.entryDelayEnabled)
        return std::nullopt;
    const qint64 delay = wholeNumberOr(in.entryDelay, -1);
    if (delay >= 0 && delay <= 120)
        return std::nullopt;
    return QStringLiteral("Задержка входного шлейфа должна бьть в интервале 0-120 сек.");
}

std::optional<QString> updateServer(const CardCheckInput& in)
{
    if (!in.updateAllowed)
        return std::nullopt;
    if (!in.updateAddress.isEmpty() && wholeNumberOr(in.updatePort, 999) >= 1000)
        return std::nullopt;
    return QStringLiteral("Неверные значения IP или порта сервера обновлений.");
}

std::optional<QString> paramsPort(const CardCheckInput& in)
{
    if (wholeNumberOr(in.paramsPort, 999) >= 1000)
        return std::nullopt;
    return QStringLiteral("Неверные значения порта управления параметрами.");
}

std::optional<QString> reserveConsole(const CardCheckInput& in)
{
    if (!in.reserveConsoleOn)
        return std::nullopt;
    for (const QString& field : in.reserveFields) {
        if (field.isEmpty())
            return QStringLiteral("Для работы дублирования на ПЦН необходимо заполнить все поля");
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> firstFailedCheck(const CardCheckInput& input, const CardDatabase& database,
                                        int currentIndex)
{
    const std::array<Check, 10> checks{
        requiredFields,
        passThroughLoop,
        portsAndPins,
        deviceCodeRange,
        [&](const CardCheckInput& in) { return uniqueDeviceCode(in, database, currentIndex); },
        smsNumbers,
        entryDelay,
        updateServer,
        paramsPort,
        reserveConsole,
    };
    for (const Check& check : checks) {
        if (auto message = check(input))
            return message;
    }
    return std::nullopt;
}

}  // namespace k5t
