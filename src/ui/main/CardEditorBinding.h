#pragma once

#include "data/Card.h"

class QWidget;

// Puts a card into the editor's controls and collects it back. The controls are the only
// editing buffer; the binding keeps no state of its own.
namespace k5t {

class EditorRules;

class CardEditorBinding {
public:
    CardEditorBinding(QWidget& window, EditorRules& rules);

    // Fills every control from `source` in the editor's order, running the rules after the values
    // they depend on. `isTemplate`: the source is the new-card template of an empty slot.
    void show(Card source, bool isTemplate);

    // Writes every field that a control supplies into `card`; other bytes are left as they are.
    void collect(Card& card) const;

private:
    void showTexts(Card& source, bool isTemplate);
    void showLoops(const Card& source);
    void showChannels(Card& source, bool isTemplate);
    void showReserveConsole(Card& source);
    void showSimSwitches();
    void showProfiles(const Card& source);
    void showEntryDelay(const Card& source);
    void showSms(Card& source);
    void showPartitionSupport(const Card& source);
    void showFirmwareVersion(const Card& source);

    QWidget& m_window;
    EditorRules& m_rules;
};

}  // namespace k5t
