#pragma once

#include "data/CardControl.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// The controls that show a card's fields, one member for each line of K5T_CARD_CONTROLS, taken
// from whichever Designer forms hold them. The editor has all of them; the read-back view has
// those of the fields a device keeps, and the others stay null there.
namespace k5t {

using TextControl = QLineEdit;
using ListControl = QComboBox;
using CheckControl = QCheckBox;

struct CardControls {
#define K5T_CARD_CONTROL_MEMBER(name, kind) kind##Control* name = nullptr;
    K5T_CARD_CONTROLS(K5T_CARD_CONTROL_MEMBER)
#undef K5T_CARD_CONTROL_MEMBER

    // The control that shows `control`; null for none, or where this window has no such control.
    [[nodiscard]] QWidget* widget(CardControl control) const;
};

// Takes every control of the list that `form` has, by its name; the others are left as they are.
// The editor spreads its controls over several forms and takes them from each; the read-back
// view keeps them all on one.
template <class Form>
void takeCardControls(CardControls& controls, const Form& form)
{
#define K5T_TAKE_CARD_CONTROL(name, kind)  \
    if constexpr (requires { form.name; }) \
        controls.name = form.name;
    K5T_CARD_CONTROLS(K5T_TAKE_CARD_CONTROL)
#undef K5T_TAKE_CARD_CONTROL
}

}  // namespace k5t
