#pragma once

// Two cards for checking the editor and the read-back view field by field: every field the
// windows show holds a value of its own, and the flag bits of one card are the complement of the
// other's, so a control bound to the wrong field or bit, or to none, shows in one of them.
#include "data/Card.h"
#include "data/CardOptions.h"
#include "data/Text1251.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <variant>
#include <vector>

namespace k5t::test {

enum class CardPattern {
    A,
    B
};

// The text of field number `n` in the pattern: short enough for the narrowest field (a PIN holds
// four characters), unique in the card, and Cyrillic in pattern B so the code page is tried too.
inline QString patternText(CardPattern pattern, int n)
{
    return (pattern == CardPattern::A ? QStringLiteral("a") : QStringLiteral("ж"))
           + QString::number(n).rightJustified(2, QLatin1Char('0'));
}

inline Card boundCardPattern(CardPattern pattern)
{
    const bool a = pattern == CardPattern::A;
    Card card{};
    int n = 0;
    for (std::span<char> field : {std::span<char>(card.objectName),
                                  std::span<char>(card.cardNumber),
                                  std::span<char>(card.objectAddress),
                                  std::span<char>(card.remark),
                                  std::span<char>(card.simPin1),
                                  std::span<char>(card.simPin2),
                                  std::span<char>(card.serverAddress1),
                                  std::span<char>(card.serverAddress2),
                                  std::span<char>(card.serverPort1),
                                  std::span<char>(card.serverPort2),
                                  std::span<char>(card.apn1),
                                  std::span<char>(card.apn2),
                                  std::span<char>(card.apnLogin1),
                                  std::span<char>(card.apnLogin2),
                                  std::span<char>(card.apnPassword1),
                                  std::span<char>(card.apnPassword2),
                                  std::span<char>(card.simPuk1),
                                  std::span<char>(card.simPuk2),
                                  std::span<char>(card.simId1),
                                  std::span<char>(card.simId2),
                                  std::span<char>(card.simPhone1),
                                  std::span<char>(card.simPhone2),
                                  std::span<char>(card.updateServerAddress),
                                  std::span<char>(card.updateServerPort),
                                  std::span<char>(card.paramsServerPort),
                                  std::span<char>(card.reserveAddress1),
                                  std::span<char>(card.reserveAddress2),
                                  std::span<char>(card.reservePort1),
                                  std::span<char>(card.reservePort2),
                                  std::span<char>(card.smsObjectName),
                                  std::span<char>(card.smsNumber1),
                                  std::span<char>(card.smsNumber2)})
        setFieldText(field, patternText(pattern, ++n));
    card.deviceCode = a ? 32032 : 31999;
    // Partition support exists only for "20.10 - 20.13", so pattern A, which has it, is that
    // version; pattern B has entry and pass-through loops, which need partition 0.
    card.firmwareVersion = a ? 1 : 2;
    card.optionFlags = a ? 0x115 : 0x22A;  // bits 0, 2, 4, 8 against 1, 3, 5, 9
    card.smsFlags = a ? 0x15 : 0xAA;       // bits 0, 2, 4 against 1, 3, 5, 7
    card.reserveFlags = a ? 0x05 : 0x0A;
    card.loopType = a ? std::array<std::uint8_t, 2>{1, 3} : std::array<std::uint8_t, 2>{4, 5};
    card.loopPartition = a ? std::array<std::uint8_t, 2>{1, 1} : std::array<std::uint8_t, 2>{0, 0};
    card.outputProfile = a ? std::array<std::uint8_t, 2>{8, 2} : std::array<std::uint8_t, 2>{7, 1};
    card.entryDelay = a ? 77 : 120;
    card.changedAt = a ? 45000.5 : 45001.75;
    card.programmedAt = a ? 45100.25 : 0;
    card.progId = a ? 0xBEEF : 0x4110;
    card.prevProgId = a ? 0x1234 : 0xEDCB;
    card.keys[a ? 0 : 5] = KeyEntry{1, 3, {1, 2, 3, 4, 5, 6}, 45000.5};
    return card;
}

// What one control must show: a text, a tick, or the index of a list's item.
struct ShownValue {
    const char* control;
    std::variant<QString, bool, int> value;
};

inline bool bit(std::uint32_t flags, int number)
{
    return (flags >> number & 1) != 0;
}

// The controls the editor and the read-back view both have, with what they show of `card`,
// written out from the card's field list rather than from the program's own tables.
inline std::vector<ShownValue> sharedShownValues(const Card& card)
{
    return {
        {"CodeUoo", QString::number(card.deviceCode)},
        {"NCardEdit", fieldText(card.cardNumber)},
        {"IndicZU", bit(card.optionFlags, 0)},
        {"powerCtrlOffCheck", bit(card.optionFlags, 1)},
        {"oneColorIndicCheck", bit(card.optionFlags, 2)},
        {"caseCtrlOffCheck", bit(card.optionFlags, 3)},
        {"allowUpdateCheck", bit(card.optionFlags, 4)},
        {"use1961Check", bit(card.optionFlags, 5)},
        {"allowParamsUpdate", bit(card.optionFlags, 9)},
        {"Pin1Edit", fieldText(card.simPin1)},
        {"Pin2Edit", fieldText(card.simPin2)},
        {"Ip1GsmEdit", fieldText(card.serverAddress1)},
        {"Ip2GsmEdit", fieldText(card.serverAddress2)},
        {"Port1GsmEdit", fieldText(card.serverPort1)},
        {"Port2GsmEdit", fieldText(card.serverPort2)},
        {"APN1Edit", fieldText(card.apn1)},
        {"APN2Edit", fieldText(card.apn2)},
        {"LoginGsm1Edit", fieldText(card.apnLogin1)},
        {"LoginGsm2Edit", fieldText(card.apnLogin2)},
        {"PassGsm1Edit", fieldText(card.apnPassword1)},
        {"PassGsm2Edit", fieldText(card.apnPassword2)},
        {"Cord1", int{card.loopType[0]}},
        {"Cord2", int{card.loopType[1]}},
        {"Cord1Part", int{card.loopPartition[0]}},
        {"Cord2Part", int{card.loopPartition[1]}},
        {"timePassEdit", QString::number(card.entryDelay)},
        {"resPcnCheck", bit(card.reserveFlags, 0)},
        {"resFireAlarmsCheck", bit(card.reserveFlags, 1)},
        {"resKtcAlarmsCheck", bit(card.reserveFlags, 2)},
        {"resGuardAlarmsCheck", bit(card.reserveFlags, 3)},
        {"Ip1ResEdit", fieldText(card.reserveAddress1)},
        {"Ip2ResEdit", fieldText(card.reserveAddress2)},
        {"Port1ResEdit", fieldText(card.reservePort1)},
        {"Port2ResEdit", fieldText(card.reservePort2)},
        {"RelayComboBox1", int{card.outputProfile[0]}},
        {"RelayComboBox2", int{card.outputProfile[1]}},
        {"sendSMS1Check", bit(card.smsFlags, 0)},
        {"sendSMS2Check", bit(card.smsFlags, 1)},
        {"smsGuardModeCheck", bit(card.smsFlags, 2)},
        {"smsFireCheck", bit(card.smsFlags, 3)},
        {"smsKtcCheck", bit(card.smsFlags, 4)},
        {"smsAlarmCheck", bit(card.smsFlags, 5)},
        {"saveSMSCheck", bit(card.smsFlags, 7)},
        {"smsNumber1Edit", fieldText(card.smsNumber1)},
        {"smsNumber2Edit", fieldText(card.smsNumber2)},
        {"smsObjNameEdit", fieldText(card.smsObjectName)},
    };
}

// The editor's further controls: the object texts, the SIM bookkeeping, the update servers,
// partition support, the version and both programming identifiers.
inline std::vector<ShownValue> editorShownValues(const Card& card)
{
    std::vector<ShownValue> values = sharedShownValues(card);
    const auto hex = [](std::uint16_t id) {
        return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
    };
    values.insert(values.end(), {
                                    {"Edit1", fieldText(card.objectName)},
                                    {"FIOEdit", fieldText(card.objectAddress)},
                                    {"RemarkEdit", fieldText(card.remark)},
                                    {"PUK1_Edit", fieldText(card.simPuk1)},
                                    {"PUK2_Edit", fieldText(card.simPuk2)},
                                    {"SIM_ID1_Edit", fieldText(card.simId1)},
                                    {"SIM_ID2_Edit", fieldText(card.simId2)},
                                    {"Number1_Edit", fieldText(card.simPhone1)},
                                    {"Number2_Edit", fieldText(card.simPhone2)},
                                    {"ipUpdateEdit", fieldText(card.updateServerAddress)},
                                    {"portUpdateEdit", fieldText(card.updateServerPort)},
                                    {"portParamsEdit", fieldText(card.paramsServerPort)},
                                    {"partSupportCheck", bit(card.optionFlags, 8)},
                                    {"VersionCombo", int{card.firmwareVersion}},
                                    {"ProgID1", hex(card.progId)},
                                    {"ProgID2", hex(card.prevProgId)},
                                });
    return values;
}

// Checks every value against the control of that name in `window`.
inline void verifyShown(const QWidget& window, const std::vector<ShownValue>& values)
{
    for (const ShownValue& shown : values) {
        const QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(shown.control));
        QVERIFY2(control != nullptr, shown.control);
        if (const auto* text = std::get_if<QString>(&shown.value)) {
            const auto* edit = qobject_cast<const QLineEdit*>(control);
            QVERIFY2(edit != nullptr, shown.control);
            QVERIFY2(edit->text() == *text,
                     qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"")
                                    .arg(QLatin1String(shown.control), edit->text(), *text)));
        } else if (const auto* ticked = std::get_if<bool>(&shown.value)) {
            const auto* box = qobject_cast<const QCheckBox*>(control);
            QVERIFY2(box != nullptr, shown.control);
            QVERIFY2(box->isChecked() == *ticked, shown.control);
        } else {
            const auto* list = qobject_cast<const QComboBox*>(control);
            QVERIFY2(list != nullptr, shown.control);
            QVERIFY2(list->currentIndex() == std::get<int>(shown.value),
                     qPrintable(QStringLiteral("%1: item %2, expected %3")
                                    .arg(QLatin1String(shown.control))
                                    .arg(list->currentIndex())
                                    .arg(std::get<int>(shown.value))));
        }
    }
}

}  // namespace k5t::test
