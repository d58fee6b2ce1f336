#pragma once

#include "FindControl.h"
#include "data/Card.h"
#include "data/CardOptions.h"
#include "data/Text1251.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>

#include <span>

// Which control of a form shows which field of a card. The editor and the read-back view name
// their controls alike, so both fill them from these tables.
namespace k5t {

using FieldOf = std::span<char> (*)(Card&);

struct TextBinding {
    const char* control;
    FieldOf field;
};

template <class Flags>
struct FlagBinding {
    const char* control;
    Flags mask;
};

// clang-format off
inline const TextBinding objectTexts[] = {
    {"Edit1",      [](Card& c) { return std::span<char>(c.objectName); }},
    {"NCardEdit",  [](Card& c) { return std::span<char>(c.cardNumber); }},
    {"FIOEdit",    [](Card& c) { return std::span<char>(c.objectAddress); }},
    {"RemarkEdit", [](Card& c) { return std::span<char>(c.remark); }},
};

inline const TextBinding pinTexts[] = {
    {"Pin1Edit", [](Card& c) { return std::span<char>(c.simPin1); }},
    {"Pin2Edit", [](Card& c) { return std::span<char>(c.simPin2); }},
};

inline const TextBinding channelTexts[] = {
    {"Ip1GsmEdit",    [](Card& c) { return std::span<char>(c.serverAddress1); }},
    {"Ip2GsmEdit",    [](Card& c) { return std::span<char>(c.serverAddress2); }},
    {"Port1GsmEdit",  [](Card& c) { return std::span<char>(c.serverPort1); }},
    {"Port2GsmEdit",  [](Card& c) { return std::span<char>(c.serverPort2); }},
    {"APN1Edit",      [](Card& c) { return std::span<char>(c.apn1); }},
    {"APN2Edit",      [](Card& c) { return std::span<char>(c.apn2); }},
    {"LoginGsm1Edit", [](Card& c) { return std::span<char>(c.apnLogin1); }},
    {"LoginGsm2Edit", [](Card& c) { return std::span<char>(c.apnLogin2); }},
    {"PassGsm1Edit",  [](Card& c) { return std::span<char>(c.apnPassword1); }},
    {"PassGsm2Edit",  [](Card& c) { return std::span<char>(c.apnPassword2); }},
};

inline const TextBinding simTexts[] = {
    {"PUK1_Edit",    [](Card& c) { return std::span<char>(c.simPuk1); }},
    {"PUK2_Edit",    [](Card& c) { return std::span<char>(c.simPuk2); }},
    {"SIM_ID1_Edit", [](Card& c) { return std::span<char>(c.simId1); }},
    {"SIM_ID2_Edit", [](Card& c) { return std::span<char>(c.simId2); }},
    {"Number1_Edit", [](Card& c) { return std::span<char>(c.simPhone1); }},
    {"Number2_Edit", [](Card& c) { return std::span<char>(c.simPhone2); }},
};

inline const TextBinding updateTexts[] = {
    {"ipUpdateEdit",   [](Card& c) { return std::span<char>(c.updateServerAddress); }},
    {"portUpdateEdit", [](Card& c) { return std::span<char>(c.updateServerPort); }},
    {"portParamsEdit", [](Card& c) { return std::span<char>(c.paramsServerPort); }},
};

inline const TextBinding reserveTexts[] = {
    {"Ip1ResEdit",   [](Card& c) { return std::span<char>(c.reserveAddress1); }},
    {"Ip2ResEdit",   [](Card& c) { return std::span<char>(c.reserveAddress2); }},
    {"Port1ResEdit", [](Card& c) { return std::span<char>(c.reservePort1); }},
    {"Port2ResEdit", [](Card& c) { return std::span<char>(c.reservePort2); }},
};

inline const TextBinding smsTexts[] = {
    {"smsObjNameEdit", [](Card& c) { return std::span<char>(c.smsObjectName); }},
    {"smsNumber1Edit", [](Card& c) { return std::span<char>(c.smsNumber1); }},
    {"smsNumber2Edit", [](Card& c) { return std::span<char>(c.smsNumber2); }},
};

// `partSupportCheck` is set last of all, after the loops are in place (see show()).
inline const FlagBinding<std::uint32_t> optionChecks[] = {
    {"IndicZU",            OptionFlag::IndicatorBlinkOff},
    {"powerCtrlOffCheck",  OptionFlag::MainsSupervisionOff},
    {"oneColorIndicCheck", OptionFlag::OneColourIndication},
    {"caseCtrlOffCheck",   OptionFlag::CaseSupervisionOff},
    {"allowUpdateCheck",   OptionFlag::AutoUpdateAllowed},
    {"use1961Check",       OptionFlag::ProtectedKeys},
    {"allowParamsUpdate",  OptionFlag::RemoteParameterControl},
};
inline const FlagBinding<std::uint32_t> partSupportCheck{"partSupportCheck", OptionFlag::PartitionSupport};

inline const FlagBinding<std::uint8_t> reserveChecks[] = {
    {"resPcnCheck",         ReserveFlag::DuplicationOn},
    {"resFireAlarmsCheck",  ReserveFlag::FireLoopAlarms},
    {"resKtcAlarmsCheck",   ReserveFlag::PanicLoopAlarms},
    {"resGuardAlarmsCheck", ReserveFlag::GuardLoopAlarms},
};

inline const FlagBinding<std::uint8_t> smsChecks[] = {
    {"sendSMS1Check",     SmsFlag::SendToNumber1},
    {"sendSMS2Check",     SmsFlag::SendToNumber2},
    {"smsGuardModeCheck", SmsFlag::GuardModeChanges},
    {"smsFireCheck",      SmsFlag::Fire},
    {"smsKtcCheck",       SmsFlag::PanicButton},
    {"smsAlarmCheck",     SmsFlag::Alarm},
    {"saveSMSCheck",      SmsFlag::KeepInPhoneMemory},
};
// clang-format on

inline QLineEdit& edit(const QWidget& window, const char* name)
{
    return findControl<QLineEdit>(window, name);
}

template <std::size_t N>
void fillEdits(const QWidget& window, const TextBinding (&table)[N], Card& card)
{
    for (const TextBinding& binding : table)
        edit(window, binding.control).setText(fieldText(binding.field(card)));
}

template <std::size_t N>
void collectEdits(const QWidget& window, const TextBinding (&table)[N], Card& card)
{
    for (const TextBinding& binding : table)
        setFieldText(binding.field(card), edit(window, binding.control).text());
}

template <class Flags>
void tick(const QWidget& window, const FlagBinding<Flags>& binding, Flags flags)
{
    findControl<QCheckBox>(window, binding.control).setChecked((flags & binding.mask) != 0);
}

template <class Flags, std::size_t N>
void tickAll(const QWidget& window, const FlagBinding<Flags> (&table)[N], Flags flags)
{
    for (const FlagBinding<Flags>& binding : table)
        tick(window, binding, flags);
}

template <class Flags>
Flags collectFlag(const QWidget& window, const FlagBinding<Flags>& binding)
{
    return findControl<QCheckBox>(window, binding.control).isChecked() ? binding.mask : Flags{0};
}

template <class Flags, std::size_t N>
Flags collectFlags(const QWidget& window, const FlagBinding<Flags> (&table)[N])
{
    Flags flags{0};
    for (const FlagBinding<Flags>& binding : table)
        flags = static_cast<Flags>(flags | collectFlag(window, binding));
    return flags;
}

}  // namespace k5t
