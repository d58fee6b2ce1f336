#pragma once

#include <cstdint>

// The editor's controls that show a part of a card, by the names the editor gives them. The read-
// back view gives its controls the same names, so a part of a card is found on either window.
//
// The one list of them: each line names a control and says what it is (Text: a text box, List: a
// drop-down list, Check: a check box). The CardControl values below, the members of CardControls
// and the controls taken from the windows' forms are all made from it.
// clang-format off
#define K5T_CARD_CONTROLS(X) \
    X(Edit1, Text) \
    X(NCardEdit, Text) \
    X(FIOEdit, Text) \
    X(RemarkEdit, Text) \
    X(CodeUoo, Text) \
    X(VersionCombo, List) \
    X(ProgID1, Text) \
    X(ProgID2, Text) \
    X(Cord1, List) \
    X(Cord2, List) \
    X(Cord1Part, List) \
    X(Cord2Part, List) \
    X(timePassEdit, Text) \
    X(RelayComboBox1, List) \
    X(RelayComboBox2, List) \
    X(IndicZU, Check) \
    X(powerCtrlOffCheck, Check) \
    X(oneColorIndicCheck, Check) \
    X(caseCtrlOffCheck, Check) \
    X(use1961Check, Check) \
    X(partSupportCheck, Check) \
    X(allowUpdateCheck, Check) \
    X(allowParamsUpdate, Check) \
    X(Pin1Edit, Text) \
    X(Pin2Edit, Text) \
    X(Ip1GsmEdit, Text) \
    X(Ip2GsmEdit, Text) \
    X(Port1GsmEdit, Text) \
    X(Port2GsmEdit, Text) \
    X(APN1Edit, Text) \
    X(APN2Edit, Text) \
    X(LoginGsm1Edit, Text) \
    X(LoginGsm2Edit, Text) \
    X(PassGsm1Edit, Text) \
    X(PassGsm2Edit, Text) \
    X(PUK1_Edit, Text) \
    X(PUK2_Edit, Text) \
    X(SIM_ID1_Edit, Text) \
    X(SIM_ID2_Edit, Text) \
    X(Number1_Edit, Text) \
    X(Number2_Edit, Text) \
    X(ipUpdateEdit, Text) \
    X(portUpdateEdit, Text) \
    X(portParamsEdit, Text) \
    X(resPcnCheck, Check) \
    X(resFireAlarmsCheck, Check) \
    X(resKtcAlarmsCheck, Check) \
    X(resGuardAlarmsCheck, Check) \
    X(Ip1ResEdit, Text) \
    X(Ip2ResEdit, Text) \
    X(Port1ResEdit, Text) \
    X(Port2ResEdit, Text) \
    X(sendSMS1Check, Check) \
    X(sendSMS2Check, Check) \
    X(smsGuardModeCheck, Check) \
    X(smsFireCheck, Check) \
    X(smsKtcCheck, Check) \
    X(smsAlarmCheck, Check) \
    X(saveSMSCheck, Check) \
    X(smsNumber1Edit, Text) \
    X(smsNumber2Edit, Text) \
    X(smsObjNameEdit, Text)
// clang-format on

namespace k5t {

enum class CardControl : std::uint8_t {
    None,  // the part has no control (a date the editor does not show, a key)
#define K5T_CARD_CONTROL_VALUE(name, kind) name,
    K5T_CARD_CONTROLS(K5T_CARD_CONTROL_VALUE)
#undef K5T_CARD_CONTROL_VALUE
};

}  // namespace k5t
