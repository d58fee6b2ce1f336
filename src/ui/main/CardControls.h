#pragma once

#include "data/CardControl.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// The controls that show a card's fields, each taken once from its Designer form, so that a
// control missing from a form is an error of the build. The editor has all of them; the read-back
// view has those of the fields a device keeps, and the others stay null there.
namespace k5t {

struct CardControls {
    // The card's header and loops, on the window's own form; the output profiles, on the output
    // pages.
    QLineEdit* NCardEdit = nullptr;
    QLineEdit* CodeUoo = nullptr;
    QLineEdit* ProgID1 = nullptr;
    QLineEdit* timePassEdit = nullptr;
    QComboBox* Cord1 = nullptr;
    QComboBox* Cord2 = nullptr;
    QComboBox* Cord1Part = nullptr;
    QComboBox* Cord2Part = nullptr;
    QComboBox* RelayComboBox1 = nullptr;
    QComboBox* RelayComboBox2 = nullptr;
    QCheckBox* IndicZU = nullptr;
    QCheckBox* powerCtrlOffCheck = nullptr;
    QCheckBox* oneColorIndicCheck = nullptr;
    QCheckBox* caseCtrlOffCheck = nullptr;
    QCheckBox* use1961Check = nullptr;

    // "Основные": both SIM channels.
    QLineEdit* Pin1Edit = nullptr;
    QLineEdit* Pin2Edit = nullptr;
    QLineEdit* Ip1GsmEdit = nullptr;
    QLineEdit* Ip2GsmEdit = nullptr;
    QLineEdit* Port1GsmEdit = nullptr;
    QLineEdit* Port2GsmEdit = nullptr;
    QLineEdit* APN1Edit = nullptr;
    QLineEdit* APN2Edit = nullptr;
    QLineEdit* LoginGsm1Edit = nullptr;
    QLineEdit* LoginGsm2Edit = nullptr;
    QLineEdit* PassGsm1Edit = nullptr;
    QLineEdit* PassGsm2Edit = nullptr;

    // The reserve console.
    QCheckBox* resPcnCheck = nullptr;
    QCheckBox* resFireAlarmsCheck = nullptr;
    QCheckBox* resKtcAlarmsCheck = nullptr;
    QCheckBox* resGuardAlarmsCheck = nullptr;
    QLineEdit* Ip1ResEdit = nullptr;
    QLineEdit* Ip2ResEdit = nullptr;
    QLineEdit* Port1ResEdit = nullptr;
    QLineEdit* Port2ResEdit = nullptr;

    // SMS.
    QCheckBox* sendSMS1Check = nullptr;
    QCheckBox* sendSMS2Check = nullptr;
    QCheckBox* smsGuardModeCheck = nullptr;
    QCheckBox* smsFireCheck = nullptr;
    QCheckBox* smsKtcCheck = nullptr;
    QCheckBox* smsAlarmCheck = nullptr;
    QCheckBox* saveSMSCheck = nullptr;
    QLineEdit* smsNumber1Edit = nullptr;
    QLineEdit* smsNumber2Edit = nullptr;
    QLineEdit* smsObjNameEdit = nullptr;

    // Updates.
    QCheckBox* allowUpdateCheck = nullptr;
    QCheckBox* allowParamsUpdate = nullptr;

    // The editor's alone: what the device never keeps, and what only the editor changes.
    QLineEdit* Edit1 = nullptr;
    QLineEdit* FIOEdit = nullptr;
    QLineEdit* RemarkEdit = nullptr;
    QLineEdit* ProgID2 = nullptr;
    QComboBox* VersionCombo = nullptr;
    QCheckBox* partSupportCheck = nullptr;
    QLineEdit* PUK1_Edit = nullptr;
    QLineEdit* PUK2_Edit = nullptr;
    QLineEdit* SIM_ID1_Edit = nullptr;
    QLineEdit* SIM_ID2_Edit = nullptr;
    QLineEdit* Number1_Edit = nullptr;
    QLineEdit* Number2_Edit = nullptr;
    QLineEdit* ipUpdateEdit = nullptr;
    QLineEdit* portUpdateEdit = nullptr;
    QLineEdit* portParamsEdit = nullptr;

    // The control that shows `control`; null for none, or where this window has no such control.
    [[nodiscard]] QWidget* widget(CardControl control) const;
};

// Each takes one group of controls from whichever form holds it: the editor spreads the groups
// over its sheets, the read-back view keeps them all on one form.
template <class Form>
void takeHeaderControls(CardControls& c, const Form& f)
{
    c.NCardEdit = f.NCardEdit;
    c.CodeUoo = f.CodeUoo;
    c.ProgID1 = f.ProgID1;
    c.timePassEdit = f.timePassEdit;
    c.Cord1 = f.Cord1;
    c.Cord2 = f.Cord2;
    c.Cord1Part = f.Cord1Part;
    c.Cord2Part = f.Cord2Part;
    c.IndicZU = f.IndicZU;
    c.powerCtrlOffCheck = f.powerCtrlOffCheck;
    c.oneColorIndicCheck = f.oneColorIndicCheck;
    c.caseCtrlOffCheck = f.caseCtrlOffCheck;
    c.use1961Check = f.use1961Check;
}

template <class Form>
void takeChannelControls(CardControls& c, const Form& f)
{
    c.Pin1Edit = f.Pin1Edit;
    c.Pin2Edit = f.Pin2Edit;
    c.Ip1GsmEdit = f.Ip1GsmEdit;
    c.Ip2GsmEdit = f.Ip2GsmEdit;
    c.Port1GsmEdit = f.Port1GsmEdit;
    c.Port2GsmEdit = f.Port2GsmEdit;
    c.APN1Edit = f.APN1Edit;
    c.APN2Edit = f.APN2Edit;
    c.LoginGsm1Edit = f.LoginGsm1Edit;
    c.LoginGsm2Edit = f.LoginGsm2Edit;
    c.PassGsm1Edit = f.PassGsm1Edit;
    c.PassGsm2Edit = f.PassGsm2Edit;
}

template <class Form>
void takeReserveControls(CardControls& c, const Form& f)
{
    c.resPcnCheck = f.resPcnCheck;
    c.resFireAlarmsCheck = f.resFireAlarmsCheck;
    c.resKtcAlarmsCheck = f.resKtcAlarmsCheck;
    c.resGuardAlarmsCheck = f.resGuardAlarmsCheck;
    c.Ip1ResEdit = f.Ip1ResEdit;
    c.Ip2ResEdit = f.Ip2ResEdit;
    c.Port1ResEdit = f.Port1ResEdit;
    c.Port2ResEdit = f.Port2ResEdit;
}

template <class Form>
void takeSmsControls(CardControls& c, const Form& f)
{
    c.sendSMS1Check = f.sendSMS1Check;
    c.sendSMS2Check = f.sendSMS2Check;
    c.smsGuardModeCheck = f.smsGuardModeCheck;
    c.smsFireCheck = f.smsFireCheck;
    c.smsKtcCheck = f.smsKtcCheck;
    c.smsAlarmCheck = f.smsAlarmCheck;
    c.saveSMSCheck = f.saveSMSCheck;
    c.smsNumber1Edit = f.smsNumber1Edit;
    c.smsNumber2Edit = f.smsNumber2Edit;
    c.smsObjNameEdit = f.smsObjNameEdit;
}

template <class Form>
void takeUpdateChecks(CardControls& c, const Form& f)
{
    c.allowUpdateCheck = f.allowUpdateCheck;
    c.allowParamsUpdate = f.allowParamsUpdate;
}

}  // namespace k5t
