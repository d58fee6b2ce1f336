#include "CardEditorBinding.h"

#include "CardControlBindings.h"
#include "EditorControls.h"
#include "EditorRules.h"
#include "data/CardMerge.h"
#include "data/CardOptions.h"
#include "data/FirmwareGeneration.h"
#include "data/Text1251.h"
#include "data/WholeNumber.h"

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
    // The update and partition checks are ticked where their rules run, below.
    tickFlags(m_card, source, "optionFlags",
              {CardControl::allowUpdateCheck, CardControl::allowParamsUpdate,
               CardControl::partSupportCheck});
    showLoops(source);
    showSimSwitches();
    showProfiles(source);
    showEntryDelay(source);
    showPartitionSupport(source);
    showFirmwareVersion(source);
    // The pages' own rules read only their own controls, so these come last.
    showSms(source);
    showUpdates(source, isTemplate);
    showReserveConsole(source);
    m_shown = source;
    collect(m_shown);
}

// No rule reads a text box as it changes, so the texts go in first, all at once. The template
// gives an empty slot everything but its PINs.
void CardEditorBinding::showTexts(const Card& source, bool isTemplate)
{
    fillTextBoxes(m_card, source);
    m_card.CodeUoo->setText(isTemplate ? QString() : QString::number(source.deviceCode));
    if (isTemplate) {
        m_card.Pin1Edit->clear();
        m_card.Pin2Edit->clear();
    }
}

void CardEditorBinding::showLoops(const Card& source)
{
    m_card.Cord1->setCurrentIndex(source.loopType[0]);
    m_card.Cord1Part->setCurrentIndex(source.loopPartition[0]);
    m_card.Cord2->setCurrentIndex(source.loopType[1]);
    m_card.Cord2Part->setCurrentIndex(source.loopPartition[1]);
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
    tickFlag(m_card, source, CardControl::partSupportCheck);
    m_rules.partSupportCheckClick();
}

void CardEditorBinding::showFirmwareVersion(const Card& source)
{
    // A version outside the list (a damaged file) leaves the list as the previous card set it.
    if (source.firmwareVersion < kFirmwareGenerationCount)
        m_card.VersionCombo->setCurrentIndex(source.firmwareVersion);
    m_rules.VersionComboChange();
}

// The default servers are a new card's: a card of the base shows what it holds, even empty.
void CardEditorBinding::showUpdates(const Card& source, bool isTemplate)
{
    tickFlag(m_card, source, CardControl::allowUpdateCheck);
    tickFlag(m_card, source, CardControl::allowParamsUpdate);
    for (const QLineEdit* edit :
         {m_card.ipUpdateEdit, m_card.portUpdateEdit, m_card.portParamsEdit}) {
        if (isTemplate && edit->text().isEmpty()) {
            m_rules.defaultUpdSettingsClick();
            break;
        }
    }
    m_rules.allowUpdateCheckClick();
}

void CardEditorBinding::showReserveConsole(const Card& source)
{
    tickFlags(m_card, source, "reserveFlags");
    m_rules.resPcnCheckClick();
}

void CardEditorBinding::showSms(const Card& source)
{
    tickFlags(m_card, source, "smsFlags");
    m_rules.sendSMS1CheckClick();
}

void CardEditorBinding::collect(Card& card) const
{
    collectTextBoxes(m_card, card);

    card.deviceCode = static_cast<std::uint32_t>(wholeNumberOr(m_card.CodeUoo->text(), 1));
    card.entryDelay =
        static_cast<std::uint8_t>(wholeNumberOr(m_card.timePassEdit->text(), 60) & 0xFF);
    card.optionFlags = tickedFlags(m_card, "optionFlags");
    card.reserveFlags = static_cast<std::uint8_t>(tickedFlags(m_card, "reserveFlags"));
    card.smsFlags = static_cast<std::uint8_t>(tickedFlags(m_card, "smsFlags"));

    card.loopType = {itemOf(*m_card.Cord1), itemOf(*m_card.Cord2)};
    card.loopPartition = {itemOf(*m_card.Cord1Part), itemOf(*m_card.Cord2Part)};
    card.outputProfile = {itemOf(*m_card.RelayComboBox1), itemOf(*m_card.RelayComboBox2)};
    card.firmwareVersion = itemOf(*m_card.VersionCombo);

    card.progId = programmingIdOf(m_card.ProgID1->text());
}

Card CardEditorBinding::edited(const Card& stored, bool isNew) const
{
    Card onScreen = stored;
    collect(onScreen);
    if (isNew)
        return onScreen;
    return withMineInConflicts(mergeCards(m_shown, stored, onScreen), onScreen);
}

}  // namespace k5t
