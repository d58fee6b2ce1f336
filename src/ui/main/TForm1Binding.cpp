// The window's side of the card binding: which card the editor shows, what a store keeps, and
// the row that follows the current card.
#include "TForm1.h"

#include "ui_TForm1.h"

#include "CardEditorBinding.h"
#include "CardListModel.h"
#include "CardValidation.h"
#include "EditorRules.h"
#include "NewCardTemplate.h"
#include "data/CardOptions.h"
#include "data/DayDate.h"
#include "data/FirmwareGeneration.h"
#include "platform/Clock.h"
#include "ui/common/MessageService.h"

namespace k5t {

namespace {

// Four hex digits, zero-padded and in capitals: 47 gives "002F" and 0 gives "0000".
QString programmingIdText(std::uint16_t id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

// Qt::WA_ForceDisabled marks a control that was disabled itself. One greyed out just because a
// parent is disabled still counts as enabled here, which isEnabled() would deny.
bool ownEnabled(const QWidget& control)
{
    return !control.testAttribute(Qt::WA_ForceDisabled);
}

EditorField fieldOf(const QLineEdit& edit)
{
    return EditorField{edit.objectName(), edit.toolTip(), edit.text(), ownEnabled(edit)};
}

}  // namespace

// An unused slot is shown as a blank made from the template, with the newest generation and no
// option flags; these are set on a copy, so the template keeps its own values. The closing refresh
// goes by currentIndex, not by `slot`.
void TForm1::showCard(int slot)
{
    Card newCard = m_database.newCardTemplate;
    newCard.firmwareVersion = static_cast<std::uint8_t>(generationNumber(kNewestGeneration));
    newCard.optionFlags = 0;
    const Card& stored = m_database.card(slot);
    const bool used = isCardUsed(stored);
    m_binding->show(used ? stored : newCard, !used);
    refreshCurrentRow();
}

void TForm1::storeCard(int slot)
{
    const Card& card = m_database.card(slot);
    const bool isNew = !isCardUsed(card);
    Card base = card;
    if (isNew) {
        // No editor control holds the keys: the key table writes them straight into the slot, so
        // a store from the editor must not lose them, nor the programming stamp.
        base = Card{};
        base.programmedAt = card.programmedAt;
        base.progId = card.progId;
        base.prevProgId = card.prevProgId;
        base.keys = card.keys;
    }
    // For a used slot the base is the whole stored card, so whatever edited() leaves alone is
    // carried over; for an unused one it is a default card plus the four fields above.
    Card stored = m_binding->edited(base, isNew);
    // Taken before changedAt is set, so today's date does not go into the template.
    m_database.newCardTemplate = makeNewCardTemplate(stored);
    stored.changedAt = daysFromDateTime(m_clock.now());
    m_database.store(slot, stored);
    refreshCurrentRow();
}

// Outside edit mode this is the stored card; in edit mode the unsaved edits are laid over it,
// without storing anything.
Card TForm1::cardOnScreen()
{
    const Card& stored = m_database.card(m_database.currentIndex);
    return m_editMode ? m_binding->edited(stored, !isCardUsed(stored)) : stored;
}

void TForm1::refreshCurrentRow()
{
    const int slot = m_database.currentIndex;
    // With no current card, an index such as -1, the row keeps what it last showed.
    if (slot < 0 || slot >= kSlotCount)
        return;
    const Card& card = m_database.card(slot);
    m_ui->ProgID1->setText(programmingIdText(card.progId));
    m_ui->ProgID2->setText(programmingIdText(card.prevProgId));
    m_ui->keysWinBtn->setEnabled(currentCardHasPartitions());
}

CardCheckInput TForm1::checkInput() const
{
    const CardControls& c = m_controls.card;
    CardCheckInput input;
    input.cardNumber = fieldOf(*c.NCardEdit);
    input.deviceCode = fieldOf(*c.CodeUoo);
    // The array holds pointers to members of CardControls, so its order decides the order of the
    // fields in mainSheetEdits.
    for (QLineEdit* CardControls::*edit : kMainSheetEditOrder)
        input.mainSheetEdits.push_back(fieldOf(*(c.*edit)));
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

// Shows the user the first failure alone and returns false; a card that passes brings up no
// message.
bool TForm1::validateCard()
{
    const auto failure = firstFailedCheck(checkInput(), m_database, m_database.currentIndex);
    if (!failure)
        return true;
    m_messages.inform(QString::fromUtf8(kValidationTitle), *failure);
    return false;
}

}  // namespace k5t
