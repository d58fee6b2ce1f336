/*
 * Maps a control's enum value to the member pointer of the same name, through cases generated from
 * the K5T_CARD_CONTROLS list, so a new line there needs no edit here.
 */
#include "CardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace k5t {

QWidget* CardControls::widget(CardControl control) const
{
    switch (control) {
    case CardControl::None: return nullptr;
#define K5T_CARD_CONTROL_CASE(name, kind) \
    case CardControl::name: return name;
        K5T_CARD_CONTROLS(K5T_CARD_CONTROL_CASE)
#undef K5T_CARD_CONTROL_CASE
    }
    return nullptr;
}

}  // namespace k5t
