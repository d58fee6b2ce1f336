#pragma once

#include "CardControls.h"
#include "data/Card.h"

class QWidget;

// Puts a card into the editor's controls and collects it back. The controls are the only
// editing buffer; the binding keeps only the card last shown, for the pages made after it.
namespace k5t {

class EditorRules;
struct EditorControls;
enum class LaterPage;

class CardEditorBinding {
public:
    // `window` holds the controls; the rules are run as the values they depend on are filled in.
    CardEditorBinding(QWidget& window, const EditorControls& controls, EditorRules& rules);

    // Fills every control from `source` in the editor's order, running the rules after the values
    // they depend on; a page not yet made is filled when it is. `isTemplate`: the source is the
    // new-card template of an empty slot.
    void show(Card source, bool isTemplate);
    // Fills the page `which`, just made, from the card last shown.
    void showPage(LaterPage which);

    // Writes every field that a control supplies into `card`; other bytes are left as they are.
    // Every page must be made.
    void collect(Card& card) const;

private:
    void showTexts(Card& source, bool isTemplate);
    void showLoops(const Card& source);
    void showChannels(Card& source, bool isTemplate);
    void showSimSwitches();
    void showProfiles(const Card& source);
    void showEntryDelay(const Card& source);
    void showPartitionSupport(const Card& source);
    void showFirmwareVersion(const Card& source);
    void showSimDetails(Card& source);
    void showUpdates(Card& source);
    void showReserveConsole(Card& source);
    void showSms(Card& source);

    QWidget& m_window;
    const EditorControls& m_controls;
    const CardControls& m_card;
    EditorRules& m_rules;
    Card m_shown{};
};

}  // namespace k5t
