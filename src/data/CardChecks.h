#pragma once

#include "CardDatabase.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The checks a card must pass before it is stored, by the editor or by a script. They read the
// card as the editor shows it, gathered into a CardCheckInput (from the editor's controls, or from
// a card by checkInputOf), and stop at the first failure.
namespace k5t {

inline constexpr char kValidationTitle[] = "Внимание!";

struct EditorField {
    QString name;  // the control's name: some checks pick their fields by it
    QString hint;  // what a list of offending fields calls it
    QString text;
    bool enabled = true;
};

struct CardCheckInput {
    EditorField cardNumber;
    EditorField deviceCode;
    std::vector<EditorField> mainSheetEdits;  // in the order of the "Основные" sheet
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

// A check that failed: its message, and the control it points at (its object name), the first of
// them where it names several.
struct FailedCheck {
    QString message;
    QString fieldName;
};

[[nodiscard]] std::optional<FailedCheck> firstFailedCheckOf(const CardCheckInput& input,
                                                            const CardDatabase& database,
                                                            int currentIndex);

// The message of the first check that fails; nothing when the card may be stored in
// `currentIndex`.
[[nodiscard]] std::optional<QString> firstFailedCheck(const CardCheckInput& input,
                                                      const CardDatabase& database,
                                                      int currentIndex);

}  // namespace k5t
