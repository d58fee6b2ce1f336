#pragma once

#include <QObject>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// The rules that tie the editor's controls together. Each runs when the user changes the control
// that governs it, and the card binding runs them after filling the editor, so the editor's state
// always follows from its values. Drop-down lists react to the user's choice only; check boxes
// react to every change, also one made by a rule or by the binding.
namespace k5t {

class EditorRules final : public QObject {
    Q_OBJECT
public:
    explicit EditorRules(QWidget& window);

    void Cord1Change();
    void Cord1PartChange();
    void Cord2PartChange();
    void partSupportCheckClick();
    void VersionComboChange();
    void resPcnCheckClick();
    void sendSMS1CheckClick();
    void allowUpdateCheckClick();
    void defaultUpdSettingsClick();
    void RelayComboBox1Change(QComboBox& combo);  // showProfileText
    void PageControl2Change();
    void UseSim1Click();
    void UseSim2Click();

    // The profile combo on page `page` of the output pages, if the page has one.
    [[nodiscard]] QComboBox* profileComboOnPage(int page) const;
    // Runs the profile description for the active output page.
    void showActivePageProfile();

private:
    void connectControls();
    void enableSimChannel(int channel, bool enabled);

    QWidget& m_window;
    QComboBox& m_cord1;
    QComboBox& m_cord2;
    QComboBox& m_cord1Part;
    QComboBox& m_cord2Part;
    QLabel& m_partitionLabel;
    QLineEdit& m_entryDelay;
    QCheckBox& m_partSupport;
    QComboBox& m_version;
    QPushButton& m_keysButton;
    QTabWidget& m_networkPages;
    QWidget& m_reserveSheet;
    QCheckBox& m_reserveOn;
    QCheckBox& m_sms1;
    QCheckBox& m_sms2;
    QCheckBox& m_saveSms;
    QCheckBox& m_allowUpdate;
    QTabWidget& m_outputPages;
    QLabel& m_profileDescription;
    QCheckBox& m_useSim1;
    QCheckBox& m_useSim2;
};

}  // namespace k5t
