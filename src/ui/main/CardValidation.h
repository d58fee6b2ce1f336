#pragma once

#include "CardControls.h"
#include "data/CardDatabase.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The checks a card must pass before the editor stores it. They read the editor as it stands,
// gathered into a CardCheckInput, and stop at the first failure.
namespace k5t {

inline constexpr char kValidationTitle[] = "Внимание!";

struct EditorField {
    QString name;  // the control's name: some checks pick their fields by it
    QString hint;  // what a list of offending fields calls it
    QString text;
    bool enabled = true;
};

// The edit boxes of the "Основные" sheet in their order on the sheet, which is the order of
// every list built from it.
inline constexpr std::array<QLineEdit * CardControls::*, 12> kMainSheetEditOrder{
    &CardControls::Pin1Edit,      &CardControls::Ip1GsmEdit,    &CardControls::Port1GsmEdit,
    &CardControls::APN1Edit,      &CardControls::LoginGsm1Edit, &CardControls::PassGsm1Edit,
    &CardControls::Pin2Edit,      &CardControls::Ip2GsmEdit,    &CardControls::PassGsm2Edit,
    &CardControls::LoginGsm2Edit, &CardControls::APN2Edit,      &CardControls::Port2GsmEdit,
};

struct CardCheckInput {
    EditorField cardNumber;
    EditorField deviceCode;
    std::vector<EditorField> mainSheetEdits;  // in kMainSheetEditOrder
    int firstLoop = 0;
    int secondLoop = 0;
    bool partitionSupport = false;
    bool smsToNumber1 = false;
    EditorField smsNumber1;
    bool smsToNumber2 = false;
    EditorField smsNumber2;
    bool entryDelayEnabled = false;
    QString entryDelay;
    bool updateAllowed = false;
    QString updateAddress;
    QString updatePort;
    QString paramsPort;
    bool reserveConsoleOn = false;
    std::array<QString, 4> reserveFields;  // both addresses and both ports
};

// The message of the first check that fails; nothing when the card may be stored in
// `currentIndex`.
[[nodiscard]] std::optional<QString> firstFailedCheck(const CardCheckInput& input,
                                                      const CardDatabase& database,
                                                      int currentIndex);

}  // namespace k5t
