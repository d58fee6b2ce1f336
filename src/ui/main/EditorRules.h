#pragma once

#include "EditorControls.h"
#include "EditorDecisions.h"

#include <QObject>

// The rules that tie the editor's controls together. Each runs when the user changes the control
// that governs it, and the card binding runs them after filling the editor, so the editor's state
// always follows from its values. Drop-down lists react to the user's choice only; check boxes
// react to every change, also one made by a rule or by the binding. What a rule decides comes from
// EditorDecisions; here it is only put on the controls.
namespace k5t {

class EditorRules final : public QObject {
    Q_OBJECT
public:
    // `controls` is the window's own, every page's included.
    EditorRules(const EditorControls& controls, QObject* parent);

    void Cord1Change();
    void Cord1PartChange();
    void Cord2PartChange();
    void partSupportCheckClick();
    void VersionComboChange();
    void resPcnCheckClick();
    void sendSMS1CheckClick();
    void allowUpdateCheckClick();
    void defaultUpdSettingsClick();
    void RelayComboBox1Change(int page);  // showProfileText
    void PageControl2Change();
    void UseSim1Click();
    void UseSim2Click();

    // The profile list on output page `page`, if the page has one.
    [[nodiscard]] QComboBox* profileComboOnPage(int page) const;
    // Runs the profile description for the active output page.
    void showActivePageProfile();

private:
    void connectControls();
    void connectSmsControls();
    void connectUpdateControls();
    void connectOutputProfile(int page);
    [[nodiscard]] LoopChoice loopChoice() const;
    void showLoopChoice(const LoopChoice& before, const LoopChoice& after);
    void enableSimChannel(int channel, bool enabled);

    const EditorControls& m_controls;
    const CardControls& m_card;
};

}  // namespace k5t
