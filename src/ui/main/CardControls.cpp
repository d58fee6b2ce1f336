#include "CardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace k5t {

QWidget* CardControls::widget(CardControl control) const
{
    switch (control) {
    case CardControl::None: return nullptr;
    case CardControl::Edit1: return Edit1;
    case CardControl::NCardEdit: return NCardEdit;
    case CardControl::FIOEdit: return FIOEdit;
    case CardControl::RemarkEdit: return RemarkEdit;
    case CardControl::CodeUoo: return CodeUoo;
    case CardControl::VersionCombo: return VersionCombo;
    case CardControl::ProgID1: return ProgID1;
    case CardControl::ProgID2: return ProgID2;
    case CardControl::Cord1: return Cord1;
    case CardControl::Cord2: return Cord2;
    case CardControl::Cord1Part: return Cord1Part;
    case CardControl::Cord2Part: return Cord2Part;
    case CardControl::timePassEdit: return timePassEdit;
    case CardControl::RelayComboBox1: return RelayComboBox1;
    case CardControl::RelayComboBox2: return RelayComboBox2;
    case CardControl::IndicZU: return IndicZU;
    case CardControl::powerCtrlOffCheck: return powerCtrlOffCheck;
    case CardControl::oneColorIndicCheck: return oneColorIndicCheck;
    case CardControl::caseCtrlOffCheck: return caseCtrlOffCheck;
    case CardControl::use1961Check: return use1961Check;
    case CardControl::partSupportCheck: return partSupportCheck;
    case CardControl::allowUpdateCheck: return allowUpdateCheck;
    case CardControl::allowParamsUpdate: return allowParamsUpdate;
    case CardControl::Pin1Edit: return Pin1Edit;
    case CardControl::Pin2Edit: return Pin2Edit;
    case CardControl::Ip1GsmEdit: return Ip1GsmEdit;
    case CardControl::Ip2GsmEdit: return Ip2GsmEdit;
    case CardControl::Port1GsmEdit: return Port1GsmEdit;
    case CardControl::Port2GsmEdit: return Port2GsmEdit;
    case CardControl::APN1Edit: return APN1Edit;
    case CardControl::APN2Edit: return APN2Edit;
    case CardControl::LoginGsm1Edit: return LoginGsm1Edit;
    case CardControl::LoginGsm2Edit: return LoginGsm2Edit;
    case CardControl::PassGsm1Edit: return PassGsm1Edit;
    case CardControl::PassGsm2Edit: return PassGsm2Edit;
    case CardControl::PUK1_Edit: return PUK1_Edit;
    case CardControl::PUK2_Edit: return PUK2_Edit;
    case CardControl::SIM_ID1_Edit: return SIM_ID1_Edit;
    case CardControl::SIM_ID2_Edit: return SIM_ID2_Edit;
    case CardControl::Number1_Edit: return Number1_Edit;
    case CardControl::Number2_Edit: return Number2_Edit;
    case CardControl::ipUpdateEdit: return ipUpdateEdit;
    case CardControl::portUpdateEdit: return portUpdateEdit;
    case CardControl::portParamsEdit: return portParamsEdit;
    case CardControl::resPcnCheck: return resPcnCheck;
    case CardControl::resFireAlarmsCheck: return resFireAlarmsCheck;
    case CardControl::resKtcAlarmsCheck: return resKtcAlarmsCheck;
    case CardControl::resGuardAlarmsCheck: return resGuardAlarmsCheck;
    case CardControl::Ip1ResEdit: return Ip1ResEdit;
    case CardControl::Ip2ResEdit: return Ip2ResEdit;
    case CardControl::Port1ResEdit: return Port1ResEdit;
    case CardControl::Port2ResEdit: return Port2ResEdit;
    case CardControl::sendSMS1Check: return sendSMS1Check;
    case CardControl::sendSMS2Check: return sendSMS2Check;
    case CardControl::smsGuardModeCheck: return smsGuardModeCheck;
    case CardControl::smsFireCheck: return smsFireCheck;
    case CardControl::smsKtcCheck: return smsKtcCheck;
    case CardControl::smsAlarmCheck: return smsAlarmCheck;
    case CardControl::saveSMSCheck: return saveSMSCheck;
    case CardControl::smsNumber1Edit: return smsNumber1Edit;
    case CardControl::smsNumber2Edit: return smsNumber2Edit;
    case CardControl::smsObjNameEdit: return smsObjNameEdit;
    }
    return nullptr;
}

}  // namespace k5t
