#pragma once

#include "data/KeyCode.h"

namespace k5t {

class CardDatabase;
class MessageService;
class TmanualKeyDlg;

// A key the device's reader delivered, bound to the card in `slot` through the manual key dialog
// with its code already typed in: the installer picks the subscriber and confirms. The card takes
// it in its first free key place and is saved. False when nothing was bound.
[[nodiscard]] bool bindKeyToCard(CardDatabase& database, int slot, const KeyCode& code,
                                 TmanualKeyDlg& dialog, MessageService& messages);

}  // namespace k5t
