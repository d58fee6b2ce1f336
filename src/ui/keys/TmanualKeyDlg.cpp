/*
 * Takes a typed key code through a modal showing and turns it into a key entry. ShowModalFor fills
 * the subscriber list and runs the dialog; the show event then puts in the preset code, and OK
 * parses the text, fills m_resultEntry and accepts. A code to preset must therefore be set before
 * ShowModalFor, and the entry is read after an accepted showing. The dialog object is reused, so
 * the entry and the edit's text outlive a showing.
 */
#include "TmanualKeyDlg.h"

#include "ui_TmanualKeyDlg.h"

#include "data/DayDate.h"
#include "data/KeyCode.h"
#include "platform/Clock.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"

#include <QShowEvent>

#include <utility>

namespace k5t {

namespace {

constexpr int kTypedCodeLength = 12;

}  // namespace

TmanualKeyDlg::TmanualKeyDlg(MessageService& messages, DialogRunner& runner, const Clock& clock,
                             QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TmanualKeyDlg>()),
      m_messages(messages),
      m_runner(runner),
      m_clock(clock)
{
    m_ui->setupUi(this);
    connect(m_ui->keyEdit, &QLineEdit::textChanged, this, &TmanualKeyDlg::keyEditChange);
    connect(m_ui->okButton, &QPushButton::clicked, this, &TmanualKeyDlg::okButtonClick);
    connect(m_ui->cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TmanualKeyDlg::~TmanualKeyDlg() = default;

int TmanualKeyDlg::ShowModalFor(const PartitionKeys& keys)
{
    fillSubscriberList(*m_ui->subsCombo, keys);
    return m_runner.run(*this);
}

void TmanualKeyDlg::showEvent(QShowEvent* event)
{
    // Qt also sends show events when the window system restores a minimised window. Those are
    // spontaneous and are passed over, so a half-typed code is not wiped.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormActivate();
}

void TmanualKeyDlg::FormActivate()
{
    // The exchange empties m_presetCode, so a preset serves one showing and the next starts blank.
    // The setText can fire textChanged, which enables OK, so the button's state is set after it:
    // clearing a leftover text would otherwise leave OK enabled on an empty edit.
    m_ui->keyEdit->setText(std::exchange(m_presetCode, QString()));
    m_ui->okButton->setEnabled(!m_ui->keyEdit->text().isEmpty());
    m_ui->keyEdit->setFocus();
}

// Any change enables OK, even one that empties the edit: the check on OK says what is wrong.
void TmanualKeyDlg::keyEditChange()
{
    m_ui->okButton->setEnabled(true);
}

void TmanualKeyDlg::okButtonClick()
{
    // Only the first 12 characters are parsed, so of 14 typed the last two are ignored.
    const std::optional<KeyCode> code =
        keyCodeFromTyped(m_ui->keyEdit->text().left(kTypedCodeLength));
    if (!code) {
        // The dialog stays open with the text as typed, so the user can correct it.
        m_messages.inform(QStringLiteral("Внимание"), QStringLiteral("Введен неверный код ключа!"),
                          MessageIcon::Warning);
        return;
    }
    // The entry is written only once the code has parsed; a refused code leaves the one from an
    // earlier showing.
    m_resultEntry.code = *code;
    m_resultEntry.state = 1;
    m_resultEntry.subscriber = selectedSubscriber(*m_ui->subsCombo);
    m_resultEntry.entered = daysFromDateTime(m_clock.now());
    accept();
}

}  // namespace k5t
