#include "CardEditorBinding.h"

#include "CardControlBindings.h"
#include "EditorControls.h"
#include "EditorRules.h"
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
    const bool plainHex =
        !text.isEmpty() && !text.startsWith(u'+') && !text.contains(u'x', Qt::CaseInsensitive);
    return ok && plainHex && value <= 0xFFFF ? static_cast<std::uint16_t>(value) : 0;
}

}  // namespace

CardEditorBinding::CardEditorBinding(QWidget& window, const EditorControls& controls,
                                     EditorRules& rules)
    : m_window(window), m_controls(controls), m_card(controls.card), m_rules(rules)
{}

void CardEditorBinding::show(Card source, bool isTemplate)
{
    showTexts(source, isTemplate);
    tickAll(m_card, optionChecks, source.optionFlags);
    showLoops(source);
    showChannels(source, isTemplate);
    showSimSwitches();
    showProfiles(source);
    showEntryDelay(source);
    showPartitionSupport(source);
    showFirmwareVersion(source);
    // The pages' own rules read only their own controls, so these come last.
    showSimDetails(source);
    showSms(source);
    showUpdates(source);
    showReserveConsole(source);
}

void CardEditorBinding::showTexts(Card& source, bool isTemplate)
{
    fillEdits(m_card, objectTexts, source);
    m_card.CodeUoo->setText(isTemplate ? QString() : QString::number(source.deviceCode));
}

void CardEditorBinding::showLoops(const Card& source)
{
    m_card.Cord1->setCurrentIndex(source.loopType[0]);
    m_card.Cord1Part->setCurrentIndex(source.loopPartition[0]);
    m_card.Cord2->setCurrentIndex(source.loopType[1]);
    m_card.Cord2Part->setCurrentIndex(source.loopPartition[1]);
}

void CardEditorBinding::showChannels(Card& source, bool isTemplate)
{
    if (isTemplate) {
        for (const TextBinding& binding : pinTexts)
            (m_card.*binding.control)->clear();
    } else {
        fillEdits(m_card, pinTexts, source);
    }
    fillEdits(m_card, channelTexts, source);
}

void CardEditorBinding::showSimSwitches()
{
    // Both SIM channels are always in use; their switches stay hidden and ticked.
    m_controls.UseSim1->setChecked(true);
    m_controls.UseSim2->setChecked(true);
    m_rules.UseSim1Click();
    m_rules.UseSim2Click();
}

void CardEditorBinding::showProfiles(const Card& source)
{
    const QTabWidget& pages = *m_controls.PageControl2;
    for (int page = 0; page < kOutputProfilePages && page < pages.count(); ++page) {
        if (QComboBox* profile = m_rules.profileComboOnPage(page))
            profile->setCurrentIndex(source.outputProfile[static_cast<std::size_t>(page)]);
    }
    if (pages.isVisibleTo(&m_window))
        m_rules.showActivePageProfile();
}

void CardEditorBinding::showEntryDelay(const Card& source)
{
    m_card.timePassEdit->setText(QString::number(source.entryDelay));
    m_rules.Cord1Change();
}

void CardEditorBinding::showPartitionSupport(const Card& source)
{
    tick(m_card, partSupportCheck, source.optionFlags);
    m_rules.partSupportCheckClick();
}

void CardEditorBinding::showFirmwareVersion(const Card& source)
{
    // A version outside the list (a damaged file) leaves the list as the previous card set it.
    if (source.firmwareVersion < kFirmwareGenerationCount)
        m_card.VersionCombo->setCurrentIndex(source.firmwareVersion);
    m_rules.VersionComboChange();
}

void CardEditorBinding::showSimDetails(Card& source)
{
    fillEdits(m_card, simTexts, source);
}

void CardEditorBinding::showUpdates(Card& source)
{
    tickAll(m_card, updateChecks, source.optionFlags);
    fillEdits(m_card, updateTexts, source);
    for (const TextBinding& binding : updateTexts) {
        if ((m_card.*binding.control)->text().isEmpty()) {
            m_rules.defaultUpdSettingsClick();
            break;
        }
    }
    m_rules.allowUpdateCheckClick();
}

void CardEditorBinding::showReserveConsole(Card& source)
{
    tick(m_card, reserveChecks[0], source.reserveFlags);
    fillEdits(m_card, reserveTexts, source);
    for (std::size_t i = 1; i < std::size(reserveChecks); ++i)
        tick(m_card, reserveChecks[i], source.reserveFlags);
    m_rules.resPcnCheckClick();
}

void CardEditorBinding::showSms(Card& source)
{
    tickAll(m_card, smsChecks, source.smsFlags);
    fillEdits(m_card, smsTexts, source);
    m_rules.sendSMS1CheckClick();
}

void CardEditorBinding::collect(Card& card) const
{
    collectEdits(m_card, objectTexts, card);
    collectEdits(m_card, pinTexts, card);
    collectEdits(m_card, channelTexts, card);
    collectEdits(m_card, simTexts, card);
    collectEdits(m_card, updateTexts, card);
    collectEdits(m_card, reserveTexts, card);
    collectEdits(m_card, smsTexts, card);

    card.deviceCode = static_cast<std::uint32_t>(wholeNumberOr(m_card.CodeUoo->text(), 1));
    card.entryDelay =
        static_cast<std::uint8_t>(wholeNumberOr(m_card.timePassEdit->text(), 60) & 0xFF);
    card.optionFlags = collectFlags(m_card, optionChecks) | collectFlags(m_card, updateChecks)
                       | collectFlag(m_card, partSupportCheck);
    card.reserveFlags = collectFlags(m_card, reserveChecks);
    card.smsFlags = collectFlags(m_card, smsChecks);

    card.loopType = {itemOf(*m_card.Cord1), itemOf(*m_card.Cord2)};
    card.loopPartition = {itemOf(*m_card.Cord1Part), itemOf(*m_card.Cord2Part)};
    card.outputProfile = {itemOf(*m_card.RelayComboBox1), itemOf(*m_card.RelayComboBox2)};
    card.firmwareVersion = itemOf(*m_card.VersionCombo);

    card.progId = programmingIdOf(m_card.ProgID1->text());
}

}  // namespace k5t
