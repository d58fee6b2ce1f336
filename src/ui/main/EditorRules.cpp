#include "EditorRules.h"

#include "EditorSettings.h"
#include "FindControl.h"
#include "ProfileTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace k5t {

namespace {

constexpr int kLoopEntry = 4;           // "Входной охранный шлейф" in the first loop's list
constexpr int kLoopSeparator = 4;       // the separator line in the second loop's list
constexpr int kLoopPassThrough = 5;     // "Проходной охранный шлейф"
constexpr int kPartitionFirmware = 1;   // "20.10 - 20.13": the only one with partitions
constexpr int kReserveFirmware = 2;     // "20.14 и выше": the only one with a reserve console

bool isBehindEntryLoop(int secondLoop)
{
    return secondLoop == kLoopSeparator || secondLoop == kLoopPassThrough;
}

void setItemIfDifferent(QComboBox& combo, int item)
{
    if (combo.currentIndex() != item)
        combo.setCurrentIndex(item);
}

}  // namespace

EditorRules::EditorRules(QWidget& window)
    : QObject(&window),
      m_window(window),
      m_cord1(findControl<QComboBox>(window, "Cord1")),
      m_cord2(findControl<QComboBox>(window, "Cord2")),
      m_cord1Part(findControl<QComboBox>(window, "Cord1Part")),
      m_cord2Part(findControl<QComboBox>(window, "Cord2Part")),
      m_partitionLabel(findControl<QLabel>(window, "Label63")),
      m_entryDelay(findControl<QLineEdit>(window, "timePassEdit")),
      m_partSupport(findControl<QCheckBox>(window, "partSupportCheck")),
      m_version(findControl<QComboBox>(window, "VersionCombo")),
      m_keysButton(findControl<QPushButton>(window, "keysWinBtn")),
      m_networkPages(findControl<QTabWidget>(window, "PageControl1")),
      m_reserveSheet(findControl<QWidget>(window, "Res_Pcn_Sheet")),
      m_reserveOn(findControl<QCheckBox>(window, "resPcnCheck")),
      m_sms1(findControl<QCheckBox>(window, "sendSMS1Check")),
      m_sms2(findControl<QCheckBox>(window, "sendSMS2Check")),
      m_saveSms(findControl<QCheckBox>(window, "saveSMSCheck")),
      m_allowUpdate(findControl<QCheckBox>(window, "allowUpdateCheck")),
      m_outputPages(findControl<QTabWidget>(window, "PageControl2")),
      m_profileDescription(findControl<QLabel>(window, "Label40")),
      m_useSim1(findControl<QCheckBox>(window, "UseSim1")),
      m_useSim2(findControl<QCheckBox>(window, "UseSim2"))
{
    connectControls();
}

void EditorRules::connectControls()
{
    connect(&m_cord1, &QComboBox::activated, this, &EditorRules::Cord1Change);
    connect(&m_cord2, &QComboBox::activated, this, &EditorRules::Cord1Change);
    connect(&m_cord1Part, &QComboBox::activated, this, &EditorRules::Cord1PartChange);
    connect(&m_cord2Part, &QComboBox::activated, this, &EditorRules::Cord2PartChange);
    connect(&m_partSupport, &QCheckBox::toggled, this, &EditorRules::partSupportCheckClick);
    connect(&m_version, &QComboBox::activated, this, &EditorRules::VersionComboChange);
    connect(&m_reserveOn, &QCheckBox::toggled, this, &EditorRules::resPcnCheckClick);
    for (QCheckBox* sms : {&m_sms1, &m_sms2, &m_saveSms})
        connect(sms, &QCheckBox::toggled, this, &EditorRules::sendSMS1CheckClick);
    connect(&m_allowUpdate, &QCheckBox::toggled, this, &EditorRules::allowUpdateCheckClick);
    connect(&findControl<QPushButton>(m_window, "defaultUpdSettings"), &QPushButton::clicked, this,
            &EditorRules::defaultUpdSettingsClick);
    for (const char* name : {"RelayComboBox1", "RelayComboBox2", "RelayComboBox3"}) {
        QComboBox* combo = &findControl<QComboBox>(m_window, name);
        connect(combo, &QComboBox::activated, this, [this, combo] { RelayComboBox1Change(*combo); });
    }
    connect(&m_outputPages, &QTabWidget::currentChanged, this, &EditorRules::PageControl2Change);
    connect(&m_useSim1, &QCheckBox::toggled, this, &EditorRules::UseSim1Click);
    connect(&m_useSim2, &QCheckBox::toggled, this, &EditorRules::UseSim2Click);
}

void EditorRules::Cord1Change()
{
    const bool entryLoop = m_cord1.currentIndex() == kLoopEntry;
    m_entryDelay.setEnabled(entryLoop);
    if (entryLoop) {
        // An entry loop, and a pass-through loop behind it, always belong to partition 0.
        setItemIfDifferent(m_cord1Part, 0);
        if (isBehindEntryLoop(m_cord2.currentIndex()))
            setItemIfDifferent(m_cord2Part, 0);
    } else if (isBehindEntryLoop(m_cord2.currentIndex())) {
        // A pass-through loop needs an entry loop before it.
        m_cord2.setCurrentIndex(0);
    }
}

void EditorRules::Cord1PartChange()
{
    if (m_cord1.currentIndex() == kLoopEntry)
        m_cord1Part.setCurrentIndex(0);
}

void EditorRules::Cord2PartChange()
{
    if (m_cord2Part.currentIndex() != 0 && m_cord2.currentIndex() == kLoopPassThrough)
        m_cord2Part.setCurrentIndex(0);
}

void EditorRules::partSupportCheckClick()
{
    const bool on = m_partSupport.isChecked();
    m_cord1Part.setEnabled(on);
    m_cord2Part.setEnabled(on);
    m_partitionLabel.setEnabled(on);
    if (!on) {
        m_cord1Part.setCurrentIndex(0);
        m_cord2Part.setCurrentIndex(0);
    }
}

void EditorRules::VersionComboChange()
{
    const int version = m_version.currentIndex();
    const bool partitions = version == kPartitionFirmware;
    for (QWidget* control : std::initializer_list<QWidget*>{&m_partitionLabel, &m_cord1Part,
                                                            &m_cord2Part, &m_keysButton,
                                                            &m_partSupport})
        control->setVisible(partitions);
    if (!partitions) {
        // Partition support exists only for this one generation: elsewhere it is hidden and off.
        m_partSupport.setChecked(false);
        partSupportCheckClick();
    }
    m_networkPages.setTabVisible(m_networkPages.indexOf(&m_reserveSheet),
                                 version == kReserveFirmware);
}

void EditorRules::resPcnCheckClick()
{
    const bool on = m_reserveOn.isChecked();
    for (const char* name : {"resFireAlarmsCheck", "resGuardAlarmsCheck", "resKtcAlarmsCheck",
                             "Ip1ResEdit", "Ip2ResEdit", "Port1ResEdit", "Port2ResEdit"})
        findControl<QWidget>(m_window, name).setEnabled(on);
}

void EditorRules::sendSMS1CheckClick()
{
    const bool toNumber1 = m_sms1.isChecked();
    const bool toNumber2 = m_sms2.isChecked();
    findControl<QLineEdit>(m_window, "smsNumber1Edit").setEnabled(toNumber1);
    findControl<QLineEdit>(m_window, "smsNumber2Edit").setEnabled(toNumber2);
    for (const char* name : {"smsGuardModeCheck", "smsAlarmCheck", "smsFireCheck", "smsKtcCheck"})
        findControl<QCheckBox>(m_window, name).setEnabled(toNumber1 || toNumber2);
}

void EditorRules::allowUpdateCheckClick()
{
    const bool allowed = m_allowUpdate.isChecked();
    findControl<QLineEdit>(m_window, "ipUpdateEdit").setEnabled(allowed);
    findControl<QLineEdit>(m_window, "portUpdateEdit").setEnabled(allowed);
}

void EditorRules::defaultUpdSettingsClick()
{
    findControl<QLineEdit>(m_window, "ipUpdateEdit").setText(QString::fromLatin1(kDefaultUpdateServerHost));
    findControl<QLineEdit>(m_window, "portUpdateEdit").setText(QString::fromLatin1(kDefaultUpdateServerPort));
    findControl<QLineEdit>(m_window, "portParamsEdit").setText(QString::fromLatin1(kDefaultParamsServerPort));
}

void EditorRules::RelayComboBox1Change(QComboBox& combo)
{
    const int item = combo.currentIndex();
    const bool buzzer = combo.objectName() == QLatin1String("RelayComboBox2");
    m_profileDescription.setText(buzzer ? buzzerProfileText(item) : outputProfileText(item));
}

QComboBox* EditorRules::profileComboOnPage(int page) const
{
    QWidget* pageWidget = m_outputPages.widget(page);
    if (pageWidget == nullptr)
        return nullptr;
    return pageWidget->findChild<QComboBox*>(QStringLiteral("RelayComboBox%1").arg(page + 1));
}

void EditorRules::showActivePageProfile()
{
    if (QComboBox* combo = profileComboOnPage(m_outputPages.currentIndex()))
        RelayComboBox1Change(*combo);
}

void EditorRules::PageControl2Change()
{
    showActivePageProfile();
}

void EditorRules::enableSimChannel(int channel, bool enabled)
{
    for (const char* pattern : {"Pin%1Edit", "Ip%1GsmEdit", "Port%1GsmEdit", "APN%1Edit",
                                "LoginGsm%1Edit", "PassGsm%1Edit"}) {
        const QString name = QString::fromLatin1(pattern).arg(channel);
        findControl<QLineEdit>(m_window, name.toLatin1().constData()).setEnabled(enabled);
    }
}

void EditorRules::UseSim1Click()
{
    enableSimChannel(1, m_useSim1.isChecked());
}

void EditorRules::UseSim2Click()
{
    enableSimChannel(2, m_useSim2.isChecked());
}

}  // namespace k5t
