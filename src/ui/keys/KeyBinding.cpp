/*
 * Binds an already known key code to the first free place of a card. It works on a copy of the
 * card, so a missing card, a full one or a cancelled dialog leaves the database untouched; only an
 * accepted entry is stored and then saved.
 */
#include "KeyBinding.h"

#include "TmanualKeyDlg.h"
#include "data/CardDatabase.h"
#include "data/KeyEntryText.h"
#include "ui/common/MessageService.h"

#include <algorithm>

namespace k5t {

bool bindKeyToCard(CardDatabase& database, int slot, const KeyCode& code, TmanualKeyDlg& dialog,
                   MessageService& messages)
{
    if (!database.holdsCard(slot))
        return false;
    Card card = database.card(slot);
    const auto place = std::find_if(card.keys.begin(), card.keys.end(),
                                    [](const KeyEntry& key) { return !isKeyInstalled(key); });
    if (place == card.keys.end()) {
        messages.inform(QStringLiteral("Внимание"),
                        QStringLiteral("В карточке нет свободного места для ключа."),
                        MessageIcon::Warning);
        return false;
    }
    // Preset before showing, since ShowModalFor returns only once the user has decided.
    dialog.presetCode(keyCodeTypedText(code));
    if (dialog.ShowModalFor(card.keys) != QDialog::Accepted)
        return false;
    *place = dialog.resultEntry();
    database.store(slot, card);
    return database.save(messages);
}

}  // namespace k5t
