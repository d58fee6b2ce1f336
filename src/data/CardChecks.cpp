/*
 * Runs ten checks in a fixed order over one CardCheckInput and returns the first failure, with its
 * message and the control to point at. Each check returns nothing when the card passes, and
 * HintList gathers the offending fields where one check covers several. Numbers arrive as text and
 * are read through wholeNumberOr with a fallback that lies outside the accepted range, so
 * unreadable text fails the same comparison as a bad number. Only the test for a repeated device
 * code needs the database, which it reads without changing.
 */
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
    void add(const QString& hint, const QString& field = {})
    {
        // The first non-empty control name stays, whatever is added later, so the failure points
        // at the earliest offending field.
        if (m_firstField.isEmpty())
            m_firstField = field;
        if (!m_hints.contains(hint))
            m_hints.append(hint);
    }
    [[nodiscard]] const QString& firstField() const { return m_firstField; }
    [[nodiscard]] bool isEmpty() const { return m_hints.isEmpty(); }
    [[nodiscard]] QString text() const
    {
        QString result;
        // Each line ends with a break, the last one included; callers add only the further breaks
        // they want.
        for (const QString& hint : m_hints)
            result += hint + u'\n';
        return result;
    }

private:
    QStringList m_hints;
    QString m_firstField;
};

using Check = std::function<std::optional<FailedCheck>(const CardCheckInput&)>;

std::optional<FailedCheck> requiredFields(const CardCheckInput& in)
{
    HintList missing;
    if (in.cardNumber.text.isEmpty())
        missing.add(in.cardNumber.hint, in.cardNumber.name);
    if (in.deviceCode.text.isEmpty())
        missing.add(in.deviceCode.hint, in.deviceCode.name);
    for (const EditorField& field : in.mainSheetEdits) {
        // Logins and passwords may stay empty, and they are recognised by name alone:
        // "LoginGsm1Edit" and "PassGsm1Edit" match. A renamed control would silently become
        // required.
        const bool optional = field.name.contains(QLatin1String("Login"))
                              || field.name.contains(QLatin1String("Pass"));
        if (field.enabled && field.text.isEmpty() && !optional)
            missing.add(field.hint, field.name);
    }
    if (missing.isEmpty())
        return std::nullopt;
    return FailedCheck{
        QStringLiteral("Заполните ВСЕ необходимые поля перед сохранением!\nПропущенные поля:\n\n")
            + missing.text(),
        missing.firstField()};
}

std::optional<FailedCheck> passThroughLoop(const CardCheckInput& in)
{
    // A second loop of the pass-through type is accepted only beside an entry loop; with other
    // types in the second loop, the first one does not matter.
    if (in.secondLoop == loopItem(LoopType::PassThrough)
        && in.firstLoop != loopItem(LoopType::Entry))
        return FailedCheck{QStringLiteral("Использование проходных шлейфов допускается ТОЛЬКО "
                                          "если первый шлейф настроен как ВХОДНОЙ."),
                           QStringLiteral("Cord2")};
    return std::nullopt;
}

bool isWrongPortOrPin(const EditorField& field)
{
    // The fallback 70000 is above 65535, so text that is not a number is wrong too. A PIN of
    // "0000" passes, as only its length and the upper limit are tested for PINs.
    if (field.text.size() < 4 || wholeNumberOr(field.text, 70000) > 65535)
        return true;
    // Ports also have a lower limit: "4999" is wrong and "5000" is accepted.
    return field.name.contains(QLatin1String("Port")) && wholeNumberOr(field.text, 4999) < 5000;
}

std::optional<FailedCheck> portsAndPins(const CardCheckInput& in)
{
    HintList wrong;
    for (const EditorField& field : in.mainSheetEdits) {
        // The match is case-sensitive, so the address control "Ip1GsmEdit" is not taken for a PIN.
        const bool portOrPin =
            field.name.contains(QLatin1String("Port")) || field.name.contains(QLatin1String("Pin"));
        if (field.enabled && portOrPin && isWrongPortOrPin(field))
            wrong.add(field.hint, field.name);
    }
    if (wrong.isEmpty())
        return std::nullopt;
    return FailedCheck{QStringLiteral("Ошибочные данные в полях:\n\n") + wrong.text()
                           + QStringLiteral("\n\n*Номера портов должны быть от 5000 до "
                                            "65535\n*PIN-коды должны быть 4х-значные"),
                       wrong.firstField()};
}

bool isDeviceCodeInRange(qint64 code, bool partitionSupport)
{
    if (code < 0)
        return false;
    // Both ends are allowed, being 32 × 1000 and 32 × 2000. For example 32032 passes, while 32010
    // leaves a remainder of 10 and fails. The two ranges do not overlap, so switching partition
    // support always requires a new code.
    if (partitionSupport)
        return code >= 32000 && code <= 64000 && code % 32 == 0;
    return code <= 31999;
}

std::optional<FailedCheck> deviceCodeRange(const CardCheckInput& in)
{
    // Unreadable text becomes -1, which the range test rejects with or without partition support.
    if (isDeviceCodeInRange(wholeNumberOr(in.deviceCode.text, -1), in.partitionSupport))
        return std::nullopt;
    const QString rule =
        in.partitionSupport ? QStringLiteral(
            "\n\nКод УОО должен быть в диапазоне 32000 - 64000 и быть кратным 32 "
            "(Включена поддержка разделов)")
                            : QStringLiteral("\n\nКод УОО должен быть в диапазоне 0 - 31999");
    return FailedCheck{
        QStringLiteral("Ошибочные данные в полях:\n\n") + in.deviceCode.hint + u'\n' + rule,
        in.deviceCode.name};
}

std::optional<FailedCheck> uniqueDeviceCode(const CardCheckInput& in, const CardDatabase& database,
                                            int currentIndex)
{
    // Stored codes are unsigned and widened to 64 bits for the comparison, so the fallback -1 can
    // match none of them.
    const qint64 code = wholeNumberOr(in.deviceCode.text, -1);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Card& card = database.card(slot);
        // The card's own slot is left out, otherwise saving it again would clash with itself.
        // Unused slots are skipped because their code bytes may be left over.
        if (slot != currentIndex && isCardUsed(card) && qint64{card.deviceCode} == code)
            return FailedCheck{QStringLiteral("Такой код УО уже есть в базе"), in.deviceCode.name};
    }
    return std::nullopt;
}

bool isGoodSmsNumber(const QString& number)
{
    // A number written with +7 is turned down: it has 12 characters and starts with a plus sign.
    return number.size() == 11 && number.startsWith(u'8');
}

std::optional<FailedCheck> smsNumbers(const CardCheckInput& in)
{
    HintList wrong;
    // A number is looked at only while sending to it is switched on; otherwise it may be empty.
    if (in.smsToNumber1 && !isGoodSmsNumber(in.smsNumber1.text))
        wrong.add(in.smsNumber1.hint, in.smsNumber1.name);
    if (in.smsToNumber2 && !isGoodSmsNumber(in.smsNumber2.text))
        wrong.add(in.smsNumber2.hint, in.smsNumber2.name);
    if (wrong.isEmpty())
        return std::nullopt;
    return FailedCheck{QStringLiteral("Неверные данные в полях:\n\n") + wrong.text() + u'\n'
                           + QStringLiteral("Все используемые номера телефонов должны содержать "
                                            "11 цифр и начинаться с 8"),
                       wrong.firstField()};
}

std::optional<FailedCheck> entryDelay(const CardCheckInput& in)
{
    if (!in.entryDelayEnabled)
        return std::nullopt;
    // Delays of 0 and 120 pass and 121 fails; the fallback -1 falls below the lower limit.
    const qint64 delay = wholeNumberOr(in.entryDelay, -1);
    if (delay >= 0 && delay <= 120)
        return std::nullopt;
    return FailedCheck{
        QStringLiteral("Задержка входного шлейфа должна бьть в интервале 0-120 сек."),
        QStringLiteral("timePassEdit")};
}

std::optional<FailedCheck> updateServer(const CardCheckInput& in)
{
    if (!in.updateAllowed)
        return std::nullopt;
    // An empty or unreadable port counts as 999, just below the limit. When both values are bad,
    // the failure points at the address first.
    if (!in.updateAddress.isEmpty() && wholeNumberOr(in.updatePort, 999) >= 1000)
        return std::nullopt;
    return FailedCheck{QStringLiteral("Неверные значения IP или порта сервера обновлений."),
                       in.updateAddress.isEmpty() ? QStringLiteral("ipUpdateEdit")
                                                  : QStringLiteral("portUpdateEdit")};
}

std::optional<FailedCheck> paramsPort(const CardCheckInput& in)
{
    // Unlike the update server, this port has no switch that turns the check off, so every card
    // needs 1000 or more here.
    if (wholeNumberOr(in.paramsPort, 999) >= 1000)
        return std::nullopt;
    return FailedCheck{QStringLiteral("Неверные значения порта управления параметрами."),
                       QStringLiteral("portParamsEdit")};
}

std::optional<FailedCheck> reserveConsole(const CardCheckInput& in)
{
    if (!in.reserveConsoleOn)
        return std::nullopt;
    // The positions must match reserveFields: two addresses, then two ports. With only the second
    // address empty, index 1 gives "Ip2ResEdit".
    static const std::array<QString, 4> names{
        QStringLiteral("Ip1ResEdit"), QStringLiteral("Ip2ResEdit"), QStringLiteral("Port1ResEdit"),
        QStringLiteral("Port2ResEdit")};
    for (std::size_t field = 0; field < in.reserveFields.size(); ++field) {
        if (in.reserveFields[field].isEmpty())
            return FailedCheck{
                QStringLiteral("Для работы дублирования на ПЦН необходимо заполнить все поля"),
                names[field]};
    }
    return std::nullopt;
}

}  // namespace

std::optional<FailedCheck> firstFailedCheckOf(const CardCheckInput& input,
                                              const CardDatabase& database, int currentIndex)
{
    // The size must equal the number of entries: with fewer, the last element is an empty function
    // and calling it throws std::bad_function_call. The order matters as well, since missing
    // fields are reported before wrong ones, and a device code is compared with other cards only
    // once it is in range.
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
        if (auto failure = check(input))
            return failure;
    }
    return std::nullopt;
}

// Makes the same run as firstFailedCheckOf and drops the control name, for callers that show only
// the text.
std::optional<QString> firstFailedCheck(const CardCheckInput& input, const CardDatabase& database,
                                        int currentIndex)
{
    if (auto failure = firstFailedCheckOf(input, database, currentIndex))
        return failure->message;
    return std::nullopt;
}

}  // namespace k5t
