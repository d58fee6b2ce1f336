// The window's side of the card binding: which card the editor shows, what a store keeps, and
// the row that follows the current card.
#include "TForm1.h"

#include "ui_TForm1.h"

#include "CardEditorBinding.h"
#include "CardListModel.h"
#include "CardValidation.h"
#include "FindControl.h"
#include "NewCardTemplate.h"
#include "data/CardOptions.h"
#include "data/DayDate.h"
#include "platform/Clock.h"
#include "ui/common/MessageService.h"

namespace k5t {

namespace {

constexpr std::uint8_t kNewestFirmware = 2;

QString programmingIdText(std::uint16_t id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

bool ownEnabled(const QWidget& control)
{
    return !control.testAttribute(Qt::WA_ForceDisabled);
}

EditorField fieldOf(const QLineEdit& edit)
{
    return EditorField{edit.objectName(), edit.toolTip(), edit.text(), ownEnabled(edit)};
}

}  // namespace

void TForm1::showCard(int slot)
{
    Card newCard = m_database.newCardTemplate;
    newCard.firmwareVersion = kNewestFirmware;
    newCard.optionFlags = 0;
    const Card& stored = m_database.cards[static_cast<std::size_t>(slot)];
    const bool used = isCardUsed(stored);
    m_binding->show(used ? stored : newCard, !used);
    refreshCurrentRow();
}

void TForm1::storeCard(int slot)
{
    const Card& card = m_database.card(slot);
    Card kept{};
    kept.programmedAt = card.programmedAt;
    kept.progId = card.progId;
    kept.prevProgId = card.prevProgId;
    // No editor control holds the keys: the key table writes them straight into the slot, so
    // a store from the editor must not lose them.
    kept.keys = card.keys;
    Card stored = kept;
    m_binding->collect(stored);
    m_database.newCardTemplate = makeNewCardTemplate(stored);
    stored.changedAt = daysFromDateTime(m_clock.now());
    m_database.store(slot, stored);
    refreshCurrentRow();
}

void TForm1::refreshCurrentRow()
{
    const int slot = m_database.currentIndex;
    if (slot < 0 || slot >= kSlotCount)
        return;
    const Card& card = m_database.card(slot);
    m_ui->ProgID1->setText(programmingIdText(card.progId));
    m_ui->ProgID2->setText(programmingIdText(card.prevProgId));
    m_ui->keysWinBtn->setEnabled(currentCardHasPartitions());
}

CardCheckInput TForm1::checkInput() const
{
    const auto edit = [this](const char* name) -> const QLineEdit& {
        return findControl<QLineEdit>(*this, name);
    };
    const auto ticked = [this](const char* name) {
        return findControl<QCheckBox>(*this, name).isChecked();
    };
    CardCheckInput input;
    input.cardNumber = fieldOf(*m_ui->NCardEdit);
    input.deviceCode = fieldOf(*m_ui->CodeUoo);
    for (const char* name : kMainSheetEditOrder)
        input.mainSheetEdits.push_back(fieldOf(edit(name)));
    input.firstLoop = m_ui->Cord1->currentIndex();
    input.secondLoop = m_ui->Cord2->currentIndex();
    input.partitionSupport = m_ui->partSupportCheck->isChecked();
    input.smsToNumber1 = ticked("sendSMS1Check");
    input.smsNumber1 = fieldOf(edit("smsNumber1Edit"));
    input.smsToNumber2 = ticked("sendSMS2Check");
    input.smsNumber2 = fieldOf(edit("smsNumber2Edit"));
    input.entryDelayEnabled = ownEnabled(*m_ui->timePassEdit);
    input.entryDelay = m_ui->timePassEdit->text();
    input.updateAllowed = ticked("allowUpdateCheck");
    input.updateAddress = edit("ipUpdateEdit").text();
    input.updatePort = edit("portUpdateEdit").text();
    input.paramsPort = edit("portParamsEdit").text();
    input.reserveConsoleOn = ticked("resPcnCheck");
    input.reserveFields = {edit("Ip1ResEdit").text(), edit("Ip2ResEdit").text(),
                           edit("Port1ResEdit").text(), edit("Port2ResEdit").text()};
    return input;
}

bool TForm1::validateCard()
{
    const auto failure = firstFailedCheck(checkInput(), m_database, m_database.currentIndex);
    if (!failure)
        return true;
    m_messages.inform(QString::fromUtf8(kValidationTitle), *failure);
    return false;
}

}  // namespace k5t
