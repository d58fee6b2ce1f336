#pragma once

#include "EditorControls.h"
#include "data/Card.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

class QWidget;

namespace Ui {
class TForm1;
}

namespace k5t {

class CardDatabase;
class CardEditorBinding;
class Clock;
class EditorRules;
struct CardCheckInput;

// The editor of one card: the controls of its group and of its tab pages, the rules that tie them
// together, the binding of a card to them and the checks of what they hold. It views or edits;
// while viewing its controls are read-only.
class CardEditor final {
public:
    // The controls are the window's form's; `window` holds them.
    CardEditor(Ui::TForm1& form, QWidget& window, CardDatabase& database, Clock& clock);
    ~CardEditor();
    CardEditor(const CardEditor&) = delete;
    CardEditor& operator=(const CardEditor&) = delete;

    [[nodiscard]] bool isEditing() const { return m_editing; }
    // Opens the controls for editing or closes them.
    void setEditing(bool on);
    // Puts the card of `slot`, or the new-card template when the slot is empty, into the controls.
    void show(int slot);
    // Rebuilds the card of `slot` from the controls, keeping its programming stamps and its keys;
    // the new-card template follows the card stored.
    void store(int slot);
    // The card of `slot` as the editor shows it: while editing, with the edits not yet saved.
    [[nodiscard]] Card onScreen(int slot) const;
    // The message of the first check that fails on the controls for `slot`; nothing when the card
    // may be stored there.
    [[nodiscard]] std::optional<QString> failedCheck(int slot) const;
    // The same, with the failed field brought to the front and focused.
    [[nodiscard]] std::optional<QString> checkShowingFailure(int slot);
    // Brings the control named `fieldName` to the front and focuses it; it is the failed field
    // from now on.
    void showField(const QString& fieldName);
    // Brings the field of the last failed check to the front again.
    void showFailedField();
    void showProgrammingIds(const Card& card);

private:
    void setUpTabPages();
    void setUpPages();
    [[nodiscard]] std::array<QWidget*, 5> editedNetworkSheets() const;
    [[nodiscard]] CardCheckInput checkInput() const;

    Ui::TForm1& m_form;
    QWidget& m_window;
    CardDatabase& m_database;
    Clock& m_clock;
    EditorControls m_controls;
    std::unique_ptr<EditorRules> m_rules;
    std::unique_ptr<CardEditorBinding> m_binding;
    QString m_failedField;  // the control of the last failed check
    bool m_editing = false;
};

}  // namespace k5t
