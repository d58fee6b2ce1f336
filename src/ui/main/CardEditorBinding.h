#pragma once

#include "CardControls.h"
#include "data/Card.h"

class QWidget;

// Puts a card into the editor's controls and collects it back. The controls are the only
// editing buffer.
namespace k5t {

class EditorRules;
struct EditorControls;

class CardEditorBinding {
public:
    // `window` holds the controls; the rules are run as the values they depend on are filled in.
    CardEditorBinding(QWidget& window, const EditorControls& controls, EditorRules& rules);

    // Fills every control from `source` in the editor's order, running the rules after the values
    // they depend on. `isTemplate`: the source is the new-card template of an empty slot.
    void show(Card source, bool isTemplate);

    // Writes every field that a control supplies into `card`; other bytes are left as they are.
    void collect(Card& card) const;

    // The card of the base `stored` with the installer's edits: only the fields whose controls he
    // changed since show(), so that a value the editor merely shows otherwise (a list with no such
    // item, an empty box) is never written as his. A new card takes every field the controls
    // supply.
    [[nodiscard]] Card edited(const Card& stored, bool isNew) const;

private:
    void showTexts(const Card& source, bool isTemplate);
    void showLoops(const Card& source);
    void showSimSwitches();
    void showProfiles(const Card& source);
    void showEntryDelay(const Card& source);
    void showPartitionSupport(const Card& source);
    void showFirmwareVersion(const Card& source);
    void showUpdates(const Card& source, bool isTemplate);
    void showReserveConsole(const Card& source);
    void showSms(const Card& source);

    QWidget& m_window;
    const EditorControls& m_controls;
    const CardControls& m_card;
    EditorRules& m_rules;
    Card m_shown{};  // what the controls held when the card was shown, collected
};

}  // namespace k5t
