#pragma once

#include "CardControls.h"

#include <array>

class QLabel;
class QPushButton;
class QTabWidget;

namespace Ui {
class TForm1;
}

// Every control of the editor that a rule reads or changes, taken from the main window's form
// and from those of its sheets that are made.
namespace k5t {

class NetworkSheet;

// The sheets of "Настройки сети" that are made only when first needed. Until then their controls
// stay null here.
enum class LaterSheet {
    AddGsm,
    Sms,
    Update,
    ReservePcn
};
inline constexpr std::array kLaterSheets{LaterSheet::AddGsm, LaterSheet::Sms, LaterSheet::Update,
                                         LaterSheet::ReservePcn};

struct EditorControls {
    CardControls card;
    QLabel* Label63 = nullptr;  // the partition lists' caption
    QLabel* Label40 = nullptr;  // the chosen profile's description
    QPushButton* keysWinBtn = nullptr;
    QPushButton* defaultUpdSettings = nullptr;
    QTabWidget* PageControl1 = nullptr;  // "Настройки сети"
    QTabWidget* PageControl2 = nullptr;  // the output pages
    QWidget* Res_Pcn_Sheet = nullptr;
    std::array<QComboBox*, 3> outputProfiles{};  // RelayComboBox1..3, one per output page
    QCheckBox* UseSim1 = nullptr;
    QCheckBox* UseSim2 = nullptr;
    std::array<NetworkSheet*, kLaterSheets.size()> laterSheets{};  // in the order of kLaterSheets

    [[nodiscard]] NetworkSheet& sheet(LaterSheet which) const;
    [[nodiscard]] bool isMade(LaterSheet which) const;
};

// The controls of the window's form and of its sheets made so far.
[[nodiscard]] EditorControls editorControls(const Ui::TForm1& form);
// Takes the controls of `which`, which has just been made.
void takeSheetControls(EditorControls& controls, const Ui::TForm1& form, LaterSheet which);

}  // namespace k5t
