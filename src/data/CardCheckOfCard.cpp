/*
 * Translates a stored card into the input that the card checks read: texts become named editor
 * fields, numbers become decimal text and flag bits become booleans. Nothing is judged here, so a
 * bad value passes through unchanged for the checks to find. The control names carry meaning,
 * because the checks recognise ports, PINs, logins and passwords by parts of them.
 */
#include "CardCheckOfCard.h"

#include "CardOptions.h"
#include "LoopType.h"
#include "Text1251.h"

namespace k5t {

namespace {

// N is deduced from the field, so one template serves every text width. Each field is marked
// enabled, which keeps the checks from skipping it.
template <std::size_t N>
EditorField checkFieldOf(const char* control, const char* tooltip, const Text<N>& text)
{
    return EditorField{QString::fromLatin1(control), QString::fromUtf8(tooltip), fieldText(text),
                       true};
}

// In the order of the "Основные" sheet, with the editor's tooltips as hints.
std::vector<EditorField> checkMainSheetOf(const Card& card)
{
    // The order decides how hints are listed in a message and which control a failure points at,
    // so it must not be sorted by channel or by kind.
    return {
        checkFieldOf("Pin1Edit", "PIN1", card.simPin1),
        checkFieldOf("Ip1GsmEdit", "IP Адрес ЛУВЕ (WAN1)", card.serverAddress1),
        checkFieldOf("Port1GsmEdit", "Порт ЛУВЕ (WAN1)", card.serverPort1),
        checkFieldOf("APN1Edit", "Точка доступа 1", card.apn1),
        checkFieldOf("LoginGsm1Edit", "Логин 1", card.apnLogin1),
        checkFieldOf("PassGsm1Edit", "Пароль 1", card.apnPassword1),
        checkFieldOf("Pin2Edit", "PIN2", card.simPin2),
        checkFieldOf("Ip2GsmEdit", "IP Адрес ЛУВЕ (WAN2)", card.serverAddress2),
        checkFieldOf("PassGsm2Edit", "Пароль 2", card.apnPassword2),
        checkFieldOf("LoginGsm2Edit", "Логин 2", card.apnLogin2),
        checkFieldOf("APN2Edit", "Точка доступа 2", card.apn2),
        checkFieldOf("Port2GsmEdit", "Порт ЛУВЕ (WAN2)", card.serverPort2),
    };
}

}  // namespace

CardCheckInput checkInputOf(const Card& card)
{
    CardCheckInput input;
    input.cardNumber = checkFieldOf("NCardEdit", "Номер карточки", card.cardNumber);
    // A number always gives some text, so code 0 becomes "0" and does not count as a missing
    // field.
    input.deviceCode = EditorField{QStringLiteral("CodeUoo"), QStringLiteral("Код УО"),
                                   QString::number(card.deviceCode), true};
    input.mainSheetEdits = checkMainSheetOf(card);
    input.firstLoop = card.loopType[0];
    input.secondLoop = card.loopType[1];
    input.partitionSupport = (card.optionFlags & OptionFlag::PartitionSupport) != 0;
    input.smsToNumber1 = (card.smsFlags & SmsFlag::SendToNumber1) != 0;
    input.smsNumber1 = checkFieldOf("smsNumber1Edit", "Номер 1 для отправки SMS", card.smsNumber1);
    input.smsToNumber2 = (card.smsFlags & SmsFlag::SendToNumber2) != 0;
    input.smsNumber2 = checkFieldOf("smsNumber2Edit", "Номер 2 для отправки SMS", card.smsNumber2);
    input.entryDelayEnabled = card.loopType[0] == loopItem(LoopType::Entry);
    // The byte is promoted to int and printed as a number, so 45 gives "45". Values of 121 to 255
    // fit the field but fail the check when the first loop is an entry loop.
    input.entryDelay = QString::number(card.entryDelay);
    input.updateAllowed = (card.optionFlags & OptionFlag::AutoUpdateAllowed) != 0;
    input.updateAddress = fieldText(card.updateServerAddress);
    input.updatePort = fieldText(card.updateServerPort);
    input.paramsPort = fieldText(card.paramsServerPort);
    input.reserveConsoleOn = (card.reserveFlags & ReserveFlag::DuplicationOn) != 0;
    // Both addresses come before both ports; reserveConsole pairs these positions with control
    // names by index.
    input.reserveFields = {fieldText(card.reserveAddress1), fieldText(card.reserveAddress2),
                           fieldText(card.reservePort1), fieldText(card.reservePort2)};
    return input;
}

}  // namespace k5t
