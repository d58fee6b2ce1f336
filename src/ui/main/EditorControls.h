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
// and from those of its tab pages that are made.
namespace k5t {

class PageOnDemand;

// The tab pages that are made only when first needed. Until then their controls stay null here.
enum class LaterPage {
    AddGsm,
    Sms,
    Update,
    ReservePcn,
    Buzzer
};
inline constexpr std::array kLaterPages{LaterPage::AddGsm, LaterPage::Sms, LaterPage::Update,
                                        LaterPage::ReservePcn, LaterPage::Buzzer};

struct EditorControls {
    CardControls card;
    QLabel* Label63 = nullptr;  // the partition lists' caption
    QLabel* Label40 = nullptr;  // the chosen profile's description
    QPushButton* keysWinBtn = nullptr;
    QPushButton* defaultUpdSettings = nullptr;
    QTabWidget* PageControl1 = nullptr;  // "Настройки сети"
    QTabWidget* PageControl2 = nullptr;  // the output pages
    QWidget* Res_Pcn_Sheet = nullptr;
    std::array<QComboBox*, 3> outputProfiles{};  // RelayComboBox1..3, one per output page; the
                                                 // third page is never made
    QCheckBox* UseSim1 = nullptr;
    QCheckBox* UseSim2 = nullptr;
    std::array<PageOnDemand*, kLaterPages.size()> laterPages{};  // in the order of kLaterPages

    [[nodiscard]] PageOnDemand& page(LaterPage which) const;
    [[nodiscard]] bool isMade(LaterPage which) const;
};

// The controls of the window's form and of its pages made so far.
[[nodiscard]] EditorControls editorControls(const Ui::TForm1& form);
// Takes the controls of `which`, which has just been made.
void takePageControls(EditorControls& controls, const Ui::TForm1& form, LaterPage which);

}  // namespace k5t
