#include "CardEditorBinding.h"

#include "CardControlBindings.h"
#include "EditorRules.h"
#include "FindControl.h"
#include "WholeNumber.h"
#include "data/CardOptions.h"
#include "data/FirmwareGeneration.h"
#include "data/Text1251.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <span>

namespace k5t {

namespace {

constexpr int kOutputProfilePages = 2;  // "Out1" and "Зуммер"; "Out2" has no field

QComboBox& combo(const QWidget& window, const char* name)
{
    return findControl<QComboBox>(window, name);
}

// A list with nothing selected stores its first item rather than a byte of 255.
std::uint8_t itemOf(const QComboBox& list)
{
    return static_cast<std::uint8_t>(std::max(list.currentIndex(), 0));
}

// `ProgID1` shows four hexadecimal digits; anything else reads as 0.
std::uint16_t programmingIdOf(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    const bool plainHex = !text.isEmpty() && !text.startsWith(u'+') && !text.contains(u'x', Qt::CaseInsensitive);
    return ok && plainHex && value <= 0xFFFF ? static_cast<std::uint16_t>(value) : 0;
}

}  // namespace

CardEditorBinding::CardEditorBinding(QWidget& window, EditorRules& rules)
    : m_window(window), m_rules(rules)
{
}

void CardEditorBinding::show(Card source, bool isTemplate)
{
    showTexts(source, isTemplate);
    tickAll(m_window, optionChecks, source.optionFlags);
    showLoops(source);
    showChannels(source, isTemplate);
    showReserveConsole(source);
    showSimSwitches();
    showProfiles(source);
    showEntryDelay(source);
    showSms(source);
    showPartitionSupport(source);
    showFirmwareVersion(source);
}

void CardEditorBinding::showTexts(Card& source, bool isTemplate)
{
    fillEdits(m_window, objectTexts, source);
    edit(m_window, "CodeUoo").setText(isTemplate ? QString() : QString::number(source.deviceCode));
}

void CardEditorBinding::showLoops(const Card& source)
{
    combo(m_window, "Cord1").setCurrentIndex(source.loopType[0]);
    combo(m_window, "Cord1Part").setCurrentIndex(source.loopPartition[0]);
    combo(m_window, "Cord2").setCurrentIndex(source.loopType[1]);
    combo(m_window, "Cord2Part").setCurrentIndex(source.loopPartition[1]);
}

void CardEditorBinding::showChannels(Card& source, bool isTemplate)
{
    if (isTemplate) {
        for (const TextBinding& binding : pinTexts)
            edit(m_window, binding.control).clear();
    } else {
        fillEdits(m_window, pinTexts, source);
    }
    fillEdits(m_window, channelTexts, source);
    fillEdits(m_window, simTexts, source);
    fillEdits(m_window, updateTexts, source);
    for (const TextBinding& binding : updateTexts) {
        if (edit(m_window, binding.control).text().isEmpty()) {
            m_rules.defaultUpdSettingsClick();
            break;
        }
    }
}

void CardEditorBinding::showReserveConsole(Card& source)
{
    tick(m_window, reserveChecks[0], source.reserveFlags);
    fillEdits(m_window, reserveTexts, source);
    for (std::size_t i = 1; i < std::size(reserveChecks); ++i)
        tick(m_window, reserveChecks[i], source.reserveFlags);
    m_rules.resPcnCheckClick();
}

void CardEditorBinding::showSimSwitches()
{
    // Both SIM channels are always in use; their switches stay hidden and ticked.
    findControl<QCheckBox>(m_window, "UseSim1").setChecked(true);
    findControl<QCheckBox>(m_window, "UseSim2").setChecked(true);
    m_rules.UseSim1Click();
    m_rules.UseSim2Click();
}

void CardEditorBinding::showProfiles(const Card& source)
{
    const auto& pages = findControl<QTabWidget>(m_window, "PageControl2");
    for (int page = 0; page < kOutputProfilePages && page < pages.count(); ++page) {
        if (QComboBox* profile = m_rules.profileComboOnPage(page))
            profile->setCurrentIndex(source.outputProfile[static_cast<std::size_t>(page)]);
    }
    if (pages.isVisibleTo(&m_window))
        m_rules.showActivePageProfile();
}

void CardEditorBinding::showEntryDelay(const Card& source)
{
    edit(m_window, "timePassEdit").setText(QString::number(source.entryDelay));
    m_rules.Cord1Change();
}

void CardEditorBinding::showSms(Card& source)
{
    tickAll(m_window, smsChecks, source.smsFlags);
    fillEdits(m_window, smsTexts, source);
    m_rules.sendSMS1CheckClick();
    m_rules.allowUpdateCheckClick();
}

void CardEditorBinding::showPartitionSupport(const Card& source)
{
    tick(m_window, partSupportCheck, source.optionFlags);
    m_rules.partSupportCheckClick();
}

void CardEditorBinding::showFirmwareVersion(const Card& source)
{
    // A version outside the list (a damaged file) leaves the list as the previous card set it.
    if (source.firmwareVersion < kFirmwareGenerationCount)
        combo(m_window, "VersionCombo").setCurrentIndex(source.firmwareVersion);
    m_rules.VersionComboChange();
}

void CardEditorBinding::collect(Card& card) const
{
    collectEdits(m_window, objectTexts, card);
    collectEdits(m_window, pinTexts, card);
    collectEdits(m_window, channelTexts, card);
    collectEdits(m_window, simTexts, card);
    collectEdits(m_window, updateTexts, card);
    collectEdits(m_window, reserveTexts, card);
    collectEdits(m_window, smsTexts, card);

    card.deviceCode = static_cast<std::uint32_t>(wholeNumberOr(edit(m_window, "CodeUoo").text(), 1));
    card.entryDelay = static_cast<std::uint8_t>(wholeNumberOr(edit(m_window, "timePassEdit").text(), 60) & 0xFF);
    card.optionFlags = collectFlags(m_window, optionChecks) | collectFlag(m_window, partSupportCheck);
    card.reserveFlags = collectFlags(m_window, reserveChecks);
    card.smsFlags = collectFlags(m_window, smsChecks);

    card.loopType = {itemOf(combo(m_window, "Cord1")), itemOf(combo(m_window, "Cord2"))};
    card.loopPartition = {itemOf(combo(m_window, "Cord1Part")), itemOf(combo(m_window, "Cord2Part"))};
    card.outputProfile = {itemOf(combo(m_window, "RelayComboBox1")),
                          itemOf(combo(m_window, "RelayComboBox2"))};
    card.firmwareVersion = itemOf(combo(m_window, "VersionCombo"));

    card.progId = programmingIdOf(edit(m_window, "ProgID1").text());
}

}  // namespace k5t
