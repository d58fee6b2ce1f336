#pragma once

#include "CardControls.h"
#include "data/Card.h"
#include "data/CardOptions.h"
#include "data/Text1251.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>

#include <span>

// Which control shows which field of a card. The editor and the read-back view take their
// controls into the same CardControls, so both fill them from these tables.
namespace k5t {

using FieldOf = std::span<char> (*)(Card&);

struct TextBinding {
    QLineEdit* CardControls::*control;
    FieldOf field;
};

template <class Flags>
struct FlagBinding {
    QCheckBox* CardControls::*control;
    Flags mask;
};

// clang-format off
inline const TextBinding objectTexts[] = {
    {&CardControls::Edit1,      [](Card& c) { return std::span<char>(c.objectName); }},
    {&CardControls::NCardEdit,  [](Card& c) { return std::span<char>(c.cardNumber); }},
    {&CardControls::FIOEdit,    [](Card& c) { return std::span<char>(c.objectAddress); }},
    {&CardControls::RemarkEdit, [](Card& c) { return std::span<char>(c.remark); }},
};

inline const TextBinding pinTexts[] = {
    {&CardControls::Pin1Edit, [](Card& c) { return std::span<char>(c.simPin1); }},
    {&CardControls::Pin2Edit, [](Card& c) { return std::span<char>(c.simPin2); }},
};

inline const TextBinding channelTexts[] = {
    {&CardControls::Ip1GsmEdit,    [](Card& c) { return std::span<char>(c.serverAddress1); }},
    {&CardControls::Ip2GsmEdit,    [](Card& c) { return std::span<char>(c.serverAddress2); }},
    {&CardControls::Port1GsmEdit,  [](Card& c) { return std::span<char>(c.serverPort1); }},
    {&CardControls::Port2GsmEdit,  [](Card& c) { return std::span<char>(c.serverPort2); }},
    {&CardControls::APN1Edit,      [](Card& c) { return std::span<char>(c.apn1); }},
    {&CardControls::APN2Edit,      [](Card& c) { return std::span<char>(c.apn2); }},
    {&CardControls::LoginGsm1Edit, [](Card& c) { return std::span<char>(c.apnLogin1); }},
    {&CardControls::LoginGsm2Edit, [](Card& c) { return std::span<char>(c.apnLogin2); }},
    {&CardControls::PassGsm1Edit,  [](Card& c) { return std::span<char>(c.apnPassword1); }},
    {&CardControls::PassGsm2Edit,  [](Card& c) { return std::span<char>(c.apnPassword2); }},
};

inline const TextBinding simTexts[] = {
    {&CardControls::PUK1_Edit,    [](Card& c) { return std::span<char>(c.simPuk1); }},
    {&CardControls::PUK2_Edit,    [](Card& c) { return std::span<char>(c.simPuk2); }},
    {&CardControls::SIM_ID1_Edit, [](Card& c) { return std::span<char>(c.simId1); }},
    {&CardControls::SIM_ID2_Edit, [](Card& c) { return std::span<char>(c.simId2); }},
    {&CardControls::Number1_Edit, [](Card& c) { return std::span<char>(c.simPhone1); }},
    {&CardControls::Number2_Edit, [](Card& c) { return std::span<char>(c.simPhone2); }},
};

inline const TextBinding updateTexts[] = {
    {&CardControls::ipUpdateEdit,   [](Card& c) { return std::span<char>(c.updateServerAddress); }},
    {&CardControls::portUpdateEdit, [](Card& c) { return std::span<char>(c.updateServerPort); }},
    {&CardControls::portParamsEdit, [](Card& c) { return std::span<char>(c.paramsServerPort); }},
};

inline const TextBinding reserveTexts[] = {
    {&CardControls::Ip1ResEdit,   [](Card& c) { return std::span<char>(c.reserveAddress1); }},
    {&CardControls::Ip2ResEdit,   [](Card& c) { return std::span<char>(c.reserveAddress2); }},
    {&CardControls::Port1ResEdit, [](Card& c) { return std::span<char>(c.reservePort1); }},
    {&CardControls::Port2ResEdit, [](Card& c) { return std::span<char>(c.reservePort2); }},
};

inline const TextBinding smsTexts[] = {
    {&CardControls::smsObjNameEdit, [](Card& c) { return std::span<char>(c.smsObjectName); }},
    {&CardControls::smsNumber1Edit, [](Card& c) { return std::span<char>(c.smsNumber1); }},
    {&CardControls::smsNumber2Edit, [](Card& c) { return std::span<char>(c.smsNumber2); }},
};

// `partSupportCheck` is set last of all, after the loops are in place (see show()).
inline const FlagBinding<std::uint32_t> optionChecks[] = {
    {&CardControls::IndicZU,            OptionFlag::IndicatorBlinkOff},
    {&CardControls::powerCtrlOffCheck,  OptionFlag::MainsSupervisionOff},
    {&CardControls::oneColorIndicCheck, OptionFlag::OneColourIndication},
    {&CardControls::caseCtrlOffCheck,   OptionFlag::CaseSupervisionOff},
    {&CardControls::use1961Check,       OptionFlag::ProtectedKeys},
};
// Options too, though on the editor's update sheet.
inline const FlagBinding<std::uint32_t> updateChecks[] = {
    {&CardControls::allowUpdateCheck,   OptionFlag::AutoUpdateAllowed},
    {&CardControls::allowParamsUpdate,  OptionFlag::RemoteParameterControl},
};
inline const FlagBinding<std::uint32_t> partSupportCheck{&CardControls::partSupportCheck, OptionFlag::PartitionSupport};

inline const FlagBinding<std::uint8_t> reserveChecks[] = {
    {&CardControls::resPcnCheck,         ReserveFlag::DuplicationOn},
    {&CardControls::resFireAlarmsCheck,  ReserveFlag::FireLoopAlarms},
    {&CardControls::resKtcAlarmsCheck,   ReserveFlag::PanicLoopAlarms},
    {&CardControls::resGuardAlarmsCheck, ReserveFlag::GuardLoopAlarms},
};

inline const FlagBinding<std::uint8_t> smsChecks[] = {
    {&CardControls::sendSMS1Check,     SmsFlag::SendToNumber1},
    {&CardControls::sendSMS2Check,     SmsFlag::SendToNumber2},
    {&CardControls::smsGuardModeCheck, SmsFlag::GuardModeChanges},
    {&CardControls::smsFireCheck,      SmsFlag::Fire},
    {&CardControls::smsKtcCheck,       SmsFlag::PanicButton},
    {&CardControls::smsAlarmCheck,     SmsFlag::Alarm},
    {&CardControls::saveSMSCheck,      SmsFlag::KeepInPhoneMemory},
};
// clang-format on

template <std::size_t N>
void fillEdits(const CardControls& controls, const TextBinding (&table)[N], Card& card)
{
    for (const TextBinding& binding : table)
        (controls.*binding.control)->setText(fieldText(binding.field(card)));
}

template <std::size_t N>
void collectEdits(const CardControls& controls, const TextBinding (&table)[N], Card& card)
{
    for (const TextBinding& binding : table)
        setFieldText(binding.field(card), (controls.*binding.control)->text());
}

template <class Flags>
void tick(const CardControls& controls, const FlagBinding<Flags>& binding, Flags flags)
{
    (controls.*binding.control)->setChecked((flags & binding.mask) != 0);
}

template <class Flags, std::size_t N>
void tickAll(const CardControls& controls, const FlagBinding<Flags> (&table)[N], Flags flags)
{
    for (const FlagBinding<Flags>& binding : table)
        tick(controls, binding, flags);
}

template <class Flags>
Flags collectFlag(const CardControls& controls, const FlagBinding<Flags>& binding)
{
    return (controls.*binding.control)->isChecked() ? binding.mask : Flags{0};
}

template <class Flags, std::size_t N>
Flags collectFlags(const CardControls& controls, const FlagBinding<Flags> (&table)[N])
{
    Flags flags{0};
    for (const FlagBinding<Flags>& binding : table)
        flags = static_cast<Flags>(flags | collectFlag(controls, binding));
    return flags;
}

}  // namespace k5t
