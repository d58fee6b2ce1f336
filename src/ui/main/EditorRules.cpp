/*
 * Keeps the editor's controls consistent while the user works. Signals lead to slots that read the
 * present state of the controls, ask the decision functions for the outcome and write it back.
 * Since the slots read the widgets and not the signal's arguments, they can also be run directly
 * after values are filled in from code. Loop rules pass through loopChoice() and showLoopChoice();
 * the others mainly enable, show or hide controls.
 */
#include "EditorRules.h"

#include "EditorSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <initializer_list>

namespace k5t {

namespace {

void setEnabled(std::initializer_list<QWidget*> controls, bool enabled)
{
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

void setVisible(std::initializer_list<QWidget*> controls, bool visible)
{
    for (QWidget* control : controls)
        control->setVisible(visible);
}

// Writes only a real difference, so a list the rule did not touch keeps its state, even when it
// has no current item (-1).
void showItem(QComboBox& list, int before, int after)
{
    if (after != before)
        list.setCurrentIndex(after);
}

}  // namespace

// m_card is taken from m_controls, so m_controls has to be initialised first, which means declared
// first in the class.
EditorRules::EditorRules(const EditorControls& controls, QObject* parent)
    : QObject(parent), m_controls(controls), m_card(m_controls.card)
{
    connectControls();
}

// Lists use activated, which only the user's choice emits, so setCurrentIndex() from code runs no
// rule and the rules cannot set each other off. Check boxes use toggled, which setChecked() also
// emits when the state changes. After filling lists from code, their rules must be called
// explicitly.
void EditorRules::connectControls()
{
    // Both loop types share one slot because each limits what the other may be.
    connect(m_card.Cord1, &QComboBox::activated, this, &EditorRules::Cord1Change);
    connect(m_card.Cord2, &QComboBox::activated, this, &EditorRules::Cord1Change);
    connect(m_card.Cord1Part, &QComboBox::activated, this, &EditorRules::Cord1PartChange);
    connect(m_card.Cord2Part, &QComboBox::activated, this, &EditorRules::Cord2PartChange);
    connect(m_card.partSupportCheck, &QCheckBox::toggled, this,
            &EditorRules::partSupportCheckClick);
    connect(m_card.VersionCombo, &QComboBox::activated, this, &EditorRules::VersionComboChange);
    for (int page = 0; page < int(m_controls.outputProfiles.size()); ++page)
        connectOutputProfile(page);
    connect(m_controls.PageControl2, &QTabWidget::currentChanged, this,
            &EditorRules::PageControl2Change);
    connect(m_controls.UseSim1, &QCheckBox::toggled, this, &EditorRules::UseSim1Click);
    connect(m_controls.UseSim2, &QCheckBox::toggled, this, &EditorRules::UseSim2Click);
    connectSmsControls();
    connectUpdateControls();
    connect(m_card.resPcnCheck, &QCheckBox::toggled, this, &EditorRules::resPcnCheckClick);
}

void EditorRules::connectOutputProfile(int page)
{
    // The page number is captured by value, so each list reports the page it sits on, whichever
    // page is in front.
    connect(m_controls.outputProfiles[std::size_t(page)], &QComboBox::activated, this,
            [this, page] { RelayComboBox1Change(page); });
}

void EditorRules::connectSmsControls()
{
    for (QCheckBox* sms : {m_card.sendSMS1Check, m_card.sendSMS2Check, m_card.saveSMSCheck})
        connect(sms, &QCheckBox::toggled, this, &EditorRules::sendSMS1CheckClick);
}

void EditorRules::connectUpdateControls()
{
    connect(m_card.allowUpdateCheck, &QCheckBox::toggled, this,
            &EditorRules::allowUpdateCheckClick);
    connect(m_controls.defaultUpdSettings, &QPushButton::clicked, this,
            &EditorRules::defaultUpdSettingsClick);
}

LoopChoice EditorRules::loopChoice() const
{
    return {m_card.Cord1->currentIndex(), m_card.Cord2->currentIndex(),
            m_card.Cord1Part->currentIndex(), m_card.Cord2Part->currentIndex()};
}

void EditorRules::showLoopChoice(const LoopChoice& before, const LoopChoice& after)
{
    showItem(*m_card.Cord1, before.firstLoop, after.firstLoop);
    showItem(*m_card.Cord2, before.secondLoop, after.secondLoop);
    showItem(*m_card.Cord1Part, before.firstPartition, after.firstPartition);
    showItem(*m_card.Cord2Part, before.secondPartition, after.secondPartition);
}

void EditorRules::Cord1Change()
{
    const LoopChoice before = loopChoice();
    // The state before the correction will do here, as the loop rule does not alter the first
    // loop's type.
    m_card.timePassEdit->setEnabled(entryDelayEnabled(before.firstLoop));
    showLoopChoice(before, afterLoopTypeChosen(before));
}

void EditorRules::Cord1PartChange()
{
    const LoopChoice before = loopChoice();
    showLoopChoice(before, afterFirstPartitionChosen(before));
}

void EditorRules::Cord2PartChange()
{
    const LoopChoice before = loopChoice();
    showLoopChoice(before, afterSecondPartitionChosen(before));
}

// Switching support off sets both partitions to 0; switching it on again only enables the lists
// and does not bring the former numbers back.
void EditorRules::partSupportCheckClick()
{
    const bool on = m_card.partSupportCheck->isChecked();
    setEnabled({m_card.Cord1Part, m_card.Cord2Part, m_controls.Label63}, on);
    const LoopChoice before = loopChoice();
    showLoopChoice(before, afterPartitionSupportChanged(before, on));
}

void EditorRules::VersionComboChange()
{
    // The list's index serves directly as the generation number, so the order of its items
    // matters.
    const GenerationView view = generationView(m_card.VersionCombo->currentIndex());
    setVisible({m_controls.Label63, m_card.Cord1Part, m_card.Cord2Part, m_controls.keysWinBtn,
                m_card.partSupportCheck},
               view.partitionControlsShown);
    if (!view.partitionControlsShown) {
        // Partition support exists only for this one generation: elsewhere it is hidden and off.
        m_card.partSupportCheck->setChecked(false);
        // setChecked() emits nothing when the box is already off, so the rule is called here to
        // make sure the lists are disabled and at 0. If the signal did fire, the second run finds
        // nothing left to change.
        partSupportCheckClick();
    }
    QTabWidget& network = *m_controls.PageControl1;
    // The tab is looked up by its page, so the rule does not depend on the order of the tabs.
    // Hiding it leaves the page and its values in place.
    network.setTabVisible(network.indexOf(m_controls.Res_Pcn_Sheet), view.reserveSheetShown);
}

void EditorRules::resPcnCheckClick()
{
    setEnabled({m_card.resFireAlarmsCheck, m_card.resGuardAlarmsCheck, m_card.resKtcAlarmsCheck,
                m_card.Ip1ResEdit, m_card.Ip2ResEdit, m_card.Port1ResEdit, m_card.Port2ResEdit},
               m_card.resPcnCheck->isChecked());
}

// With only the first number ticked, its edit box and the four event kinds are enabled and the
// second number's box is disabled. Clearing both boxes disables all six controls but keeps what
// they hold.
void EditorRules::sendSMS1CheckClick()
{
    const SmsControlsEnabled enabled =
        smsControlsEnabled(m_card.sendSMS1Check->isChecked(), m_card.sendSMS2Check->isChecked());
    m_card.smsNumber1Edit->setEnabled(enabled.number1);
    m_card.smsNumber2Edit->setEnabled(enabled.number2);
    setEnabled(
        {m_card.smsGuardModeCheck, m_card.smsAlarmCheck, m_card.smsFireCheck, m_card.smsKtcCheck},
        enabled.eventKinds);
}

void EditorRules::allowUpdateCheckClick()
{
    setEnabled({m_card.ipUpdateEdit, m_card.portUpdateEdit}, m_card.allowUpdateCheck->isChecked());
}

// Replaces the three texts at once, whatever was typed there, and leaves the permission to update
// as it is.
void EditorRules::defaultUpdSettingsClick()
{
    m_card.ipUpdateEdit->setText(QString::fromLatin1(kDefaultUpdateServerHost));
    m_card.portUpdateEdit->setText(QString::fromLatin1(kDefaultUpdateServerPort));
    m_card.portParamsEdit->setText(QString::fromLatin1(kDefaultParamsServerPort));
}

// One label serves all the output pages. For a page index without a list, such as the -1 of a tab
// widget with no pages, it keeps its text.
void EditorRules::RelayComboBox1Change(int page)
{
    if (const QComboBox* combo = profileComboOnPage(page))
        m_controls.Label40->setText(profileDescription(page, combo->currentIndex()));
}

QComboBox* EditorRules::profileComboOnPage(int page) const
{
    if (page < 0 || page >= int(m_controls.outputProfiles.size()))
        return nullptr;
    return m_controls.outputProfiles[std::size_t(page)];
}

// Also needed when no profile has changed: another page in front means another list's item to
// describe.
void EditorRules::showActivePageProfile()
{
    RelayComboBox1Change(m_controls.PageControl2->currentIndex());
}

void EditorRules::PageControl2Change()
{
    showActivePageProfile();
}

// Any channel other than 1 is taken as the second. Disabling blocks typing only; the texts stay in
// the boxes and can still be read from them.
void EditorRules::enableSimChannel(int channel, bool enabled)
{
    if (channel == 1) {
        setEnabled({m_card.Pin1Edit, m_card.Ip1GsmEdit, m_card.Port1GsmEdit, m_card.APN1Edit,
                    m_card.LoginGsm1Edit, m_card.PassGsm1Edit},
                   enabled);
    } else {
        setEnabled({m_card.Pin2Edit, m_card.Ip2GsmEdit, m_card.Port2GsmEdit, m_card.APN2Edit,
                    m_card.LoginGsm2Edit, m_card.PassGsm2Edit},
                   enabled);
    }
}

void EditorRules::UseSim1Click()
{
    enableSimChannel(1, m_controls.UseSim1->isChecked());
}

void EditorRules::UseSim2Click()
{
    enableSimChannel(2, m_controls.UseSim2->isChecked());
}

}  // namespace k5t
