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
// and from those of its tab pages.
namespace k5t {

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
};

// The controls of the window's form and of its pages, which must be set up.
[[nodiscard]] EditorControls editorControls(const Ui::TForm1& form);

}  // namespace k5t
