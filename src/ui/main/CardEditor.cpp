/*
 * Runs the editing of one card on the main form: it builds the pages, opens and closes them, and
 * moves cards between database slots and controls. Showing and collecting go through the binding,
 * which uses the rules, and both work on the controls gathered at construction. Storing does not
 * run the checks, so a caller asks failedCheck or checkShowingFailure first. The name of the last
 * failed field is kept so that it can be brought forward again.
 */
#include "CardEditor.h"

#include "ui_TForm1.h"

#include "CardEditorBinding.h"
#include "CardValidation.h"
#include "EditorRules.h"
#include "NetworkSheets.h"
#include "NewCardTemplate.h"
#include "OutputPages.h"
#include "data/CardDatabase.h"
#include "data/DayDate.h"
#include "data/FirmwareGeneration.h"
#include "platform/Clock.h"

namespace k5t {

namespace {

constexpr int kVisibleOutputPages = 2;  // "Out2" keeps its page but never shows its tab

// Pads to four digits and uppercases: 0x2f becomes "002F".
QString programmingIdText(std::uint16_t id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

// True unless the control itself was disabled. isEnabled() would also be false whenever a parent
// is closed, as all the pages are while viewing, and would hide what the rules decided for this
// control.
bool ownEnabled(const QWidget& control)
{
    return !control.testAttribute(Qt::WA_ForceDisabled);
}

EditorField fieldOf(const QLineEdit& edit)
{
    return EditorField{edit.objectName(), edit.toolTip(), edit.text(), ownEnabled(edit)};
}

// Brings the tab pages that hold `field` to the front, then gives it the focus.
void revealEditorField(QWidget& field)
{
    // A tab widget keeps its pages in an inner stack, so a page's grandparent is the tab widget.
    // The walk goes on up to the window, which also brings forward the outer page when tab widgets
    // are nested. Focus comes last, when the field's page is in front.
    for (QWidget* inner = &field; inner != nullptr; inner = inner->parentWidget()) {
        QWidget* stack = inner->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs != nullptr && tabs->indexOf(inner) >= 0)
            tabs->setCurrentWidget(inner);
    }
    field.setFocus(Qt::OtherFocusReason);
}

}  // namespace

CardEditor::CardEditor(Ui::TForm1& form, QWidget& window, CardDatabase& database, Clock& clock)
    : m_form(form), m_window(window), m_database(database), m_clock(clock)
{
    // The order matters: the pages create their controls, editorControls then collects the
    // pointers to them, and the rules and the binding are built on that set.
    setUpTabPages();
    m_controls = editorControls(form);
    m_rules = std::make_unique<EditorRules>(m_controls, nullptr);
    m_binding = std::make_unique<CardEditorBinding>(window, m_controls, *m_rules);
    setUpPages();
}

CardEditor::~CardEditor() = default;

// Each page made once, in place in its tab widget, so that its controls are made in the window's
// face.
void CardEditor::setUpTabPages()
{
    m_form.MainGSM_Sheet->setUp();
    m_form.Add_GSM_Sheet->setUp();
    m_form.SMS_Sheet->setUp();
    m_form.UpdateSheet->setUp();
    m_form.Res_Pcn_Sheet->setUp();
    m_form.Bal_Sheet->setUp();
    m_form.Out1Page->setUp();
    m_form.BuzzerPage->setUp();
    m_form.Out2Page->setUp();
}

// Leaves the pages closed, matching m_editing, which starts false.
void CardEditor::setUpPages()
{
    m_form.GroupBox5->setVisible(true);
    m_form.GroupBox7->setVisible(true);
    m_form.GroupBox1->setEnabled(false);
    QTabWidget& network = *m_form.PageControl1;
    for (QWidget* sheet : editedNetworkSheets())
        sheet->setEnabled(false);
    // The balance page was dropped from the device: its tab never shows.
    network.setTabVisible(network.indexOf(m_form.Bal_Sheet), false);
    QTabWidget& outputs = *m_form.PageControl2;
    // Pages 0 and 1 show their tabs and later ones are hidden, but all are disabled alike.
    for (int page = 0; page < outputs.count(); ++page) {
        outputs.setTabVisible(page, page < kVisibleOutputPages);
        outputs.widget(page)->setEnabled(false);
    }
}

// The sheets of "Настройки сети" that edit mode opens and closes one by one.
std::array<QWidget*, 5> CardEditor::editedNetworkSheets() const
{
    return {m_form.MainGSM_Sheet, m_form.Add_GSM_Sheet, m_form.SMS_Sheet, m_form.UpdateSheet,
            m_form.Res_Pcn_Sheet};
}

void CardEditor::setEditing(bool on)
{
    m_editing = on;
    m_form.GroupBox1->setEnabled(on);
    for (QWidget* sheet : editedNetworkSheets())
        sheet->setEnabled(on);
    // Includes the pages with hidden tabs, so their state follows the mode too.
    for (int page = 0; page < m_form.PageControl2->count(); ++page)
        m_form.PageControl2->widget(page)->setEnabled(on);
}

void CardEditor::show(int slot)
{
    // Works on a copy, so the stored template keeps its own version and options. A blank card
    // starts from the newest generation with no option set, whatever the template says.
    Card newCard = m_database.newCardTemplate;
    newCard.firmwareVersion = static_cast<std::uint8_t>(generationNumber(kNewestGeneration));
    newCard.optionFlags = 0;
    const Card& stored = m_database.card(slot);
    const bool used = isCardUsed(stored);
    m_binding->show(used ? stored : newCard, !used);
}

void CardEditor::store(int slot)
{
    const Card& card = m_database.card(slot);
    const bool isNew = !isCardUsed(card);
    Card base = card;
    // An unused slot may still hold leftovers. Starting from an empty card drops them, and only
    // the stamps and keys are carried over.
    if (isNew) {
        // No editor control holds the keys: the key table writes them straight into the slot, so
        // a store from the editor must not lose them, nor the programming stamp.
        base = Card{};
        base.programmedAt = card.programmedAt;
        base.progId = card.progId;
        base.prevProgId = card.prevProgId;
        base.keys = card.keys;
    }
    // For a used slot the binding merges three cards: the one it showed, the one stored now and
    // the one on screen. For a new card the controls are simply laid over the base.
    Card stored = m_binding->edited(base, isNew);
    // The template is taken before the change date is set, so today's date is not what it is made
    // from.
    m_database.setNewCardTemplate(makeNewCardTemplate(stored));
    stored.changedAt = daysFromDateTime(m_clock.now());
    m_database.store(slot, stored);
}

// Changes nothing in the database. While viewing, an empty slot gives its stored card, not the
// template that show() puts on screen.
Card CardEditor::onScreen(int slot) const
{
    const Card& stored = m_database.card(slot);
    return m_editing ? m_binding->edited(stored, !isCardUsed(stored)) : stored;
}

void CardEditor::showProgrammingIds(const Card& card)
{
    // The binding reads ProgID1 back into progId when it collects a card, so the text must stay
    // plain hexadecimal without a prefix; other text would be read as 0.
    m_form.ProgID1->setText(programmingIdText(card.progId));
    m_form.ProgID2->setText(programmingIdText(card.prevProgId));
}

// Copies the controls into plain values, so the checks work without widgets. The controls are used
// without a null test, which relies on the editor having all of them.
CardCheckInput CardEditor::checkInput() const
{
    const CardControls& c = m_controls.card;
    CardCheckInput input;
    input.cardNumber = fieldOf(*c.NCardEdit);
    input.deviceCode = fieldOf(*c.CodeUoo);
    // The list holds pointers to members, and its order becomes the order of mainSheetEdits.
    for (QLineEdit* CardControls::*edit : kMainSheetEditOrder)
        input.mainSheetEdits.push_back(fieldOf(*(c.*edit)));
    // An index is -1 when nothing is selected and is passed on as such, whereas collecting the
    // card turns it into 0.
    input.firstLoop = c.Cord1->currentIndex();
    input.secondLoop = c.Cord2->currentIndex();
    input.partitionSupport = c.partSupportCheck->isChecked();
    input.smsToNumber1 = c.sendSMS1Check->isChecked();
    input.smsNumber1 = fieldOf(*c.smsNumber1Edit);
    input.smsToNumber2 = c.sendSMS2Check->isChecked();
    input.smsNumber2 = fieldOf(*c.smsNumber2Edit);
    input.entryDelayEnabled = ownEnabled(*c.timePassEdit);
    input.entryDelay = c.timePassEdit->text();
    input.updateAllowed = c.allowUpdateCheck->isChecked();
    input.updateAddress = c.ipUpdateEdit->text();
    input.updatePort = c.portUpdateEdit->text();
    input.paramsPort = c.portParamsEdit->text();
    input.reserveConsoleOn = c.resPcnCheck->isChecked();
    input.reserveFields = {c.Ip1ResEdit->text(), c.Ip2ResEdit->text(), c.Port1ResEdit->text(),
                           c.Port2ResEdit->text()};
    return input;
}

std::optional<QString> CardEditor::failedCheck(int slot) const
{
    return firstFailedCheck(checkInput(), m_database, slot);
}

// A pass leaves m_failedField as it was, so the name of an earlier failure survives.
std::optional<QString> CardEditor::checkShowingFailure(int slot)
{
    const auto failure = firstFailedCheckOf(checkInput(), m_database, slot);
    if (!failure)
        return std::nullopt;
    showField(failure->fieldName);
    return failure->message;
}

void CardEditor::showField(const QString& fieldName)
{
    m_failedField = fieldName;
    showFailedField();
}

void CardEditor::showFailedField()
{
    // The control is looked up by object name at any depth of the window; a name without a match
    // leaves the focus where it is.
    if (auto* field = m_window.findChild<QWidget*>(m_failedField))
        revealEditorField(*field);
}

}  // namespace k5t
