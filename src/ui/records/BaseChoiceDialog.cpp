/*
 * Lets the user name a card base as either a file path or a PostgreSQL address, both carried as
 * one string. setChoice() splits such a string over the controls, and choice() builds it again
 * from the side whose radio button is checked. done() checks that string before the dialog may
 * close with acceptance, and on failure keeps the dialog open with the problem shown.
 */
#include "BaseChoiceDialog.h"

#include "server/ServerAddress.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace k5t {

namespace {

// The first entry leaves the choice to the address rules: require for another host.
const QStringList kBaseChoiceSslModes{QString(),
                                      QStringLiteral("require"),
                                      QStringLiteral("verify-ca"),
                                      QStringLiteral("verify-full"),
                                      QStringLiteral("prefer"),
                                      QStringLiteral("disable")};

// Without a buddy a QLabel shows the ampersand as it is; with one, the marked letter moves the
// focus to the field.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Percent-encoding keeps reserved characters in a name from being read as separators: "a@b"
// becomes "a%40b". The result is plain ASCII, so fromLatin1() loses nothing.
QString encodedPart(const QString& part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

}  // namespace

BaseChoiceDialog::BaseChoiceDialog(QWidget* parent)
    : QDialog(parent),
      m_fileChoice(new QRadioButton(QStringLiteral("&Файл на этом компьютере"), this)),
      m_serverChoice(new QRadioButton(QStringLiteral("&Сервер PostgreSQL компании"), this)),
      m_fileEdit(new QLineEdit(this)),
      m_hostEdit(new QLineEdit(this)),
      m_portEdit(new QSpinBox(this)),
      m_databaseEdit(new QLineEdit(this)),
      m_roleEdit(new QLineEdit(this)),
      m_sslModeCombo(new QComboBox(this)),
      m_problem(new QLabel(this)),
      m_fileFields(new QWidget(this)),
      m_serverFields(new QWidget(this))
{
    setObjectName(QStringLiteral("BaseChoiceDialog"));
    setWindowTitle(QStringLiteral("База карточек"));
    m_portEdit->setRange(1, 65535);
    m_portEdit->setValue(5432);
    // The order must match kBaseChoiceSslModes, because the combo's index is used to look up the
    // mode: index 1 is "require" in both.
    m_sslModeCombo->addItems({QStringLiteral("по умолчанию (require для другого компьютера)"),
                              QStringLiteral("require"), QStringLiteral("verify-ca"),
                              QStringLiteral("verify-full"), QStringLiteral("prefer"),
                              QStringLiteral("disable")});

    auto* browse = new QPushButton(QStringLiteral("Об&зор…"), m_fileFields);
    auto* fileRow = new QHBoxLayout(m_fileFields);
    fileRow->setContentsMargins(20, 0, 0, 0);
    fileRow->addWidget(buddyLabel(QStringLiteral("Ф&айл:"), m_fileEdit, m_fileFields));
    fileRow->addWidget(m_fileEdit, 1);
    fileRow->addWidget(browse);

    auto* serverForm = new QFormLayout(m_serverFields);
    serverForm->setContentsMargins(20, 0, 0, 0);
    serverForm->addRow(buddyLabel(QStringLiteral("С&ервер:"), m_hostEdit, m_serverFields),
                       m_hostEdit);
    serverForm->addRow(buddyLabel(QStringLiteral("&Порт:"), m_portEdit, m_serverFields),
                       m_portEdit);
    serverForm->addRow(buddyLabel(QStringLiteral("&База:"), m_databaseEdit, m_serverFields),
                       m_databaseEdit);
    serverForm->addRow(buddyLabel(QStringLiteral("По&льзователь:"), m_roleEdit, m_serverFields),
                       m_roleEdit);
    serverForm->addRow(
        buddyLabel(QStringLiteral("&Защита соединения:"), m_sslModeCombo, m_serverFields),
        m_sslModeCombo);
    auto* passwordNote = new QLabel(
        QStringLiteral("Пароль программа не хранит: он берётся из ~/.pgpass или файла служб "
                       "PostgreSQL, иначе программа спросит его при входе."),
        m_serverFields);
    passwordNote->setWordWrap(true);
    serverForm->addRow(passwordNote);

    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #a00000"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Открыть"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fileChoice);
    layout->addWidget(m_fileFields);
    layout->addWidget(m_serverChoice);
    layout->addWidget(m_serverFields);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    // Asked for once the layout is filled, so the height fits the contents.
    resize(520, sizeHint().height());

    connect(browse, &QPushButton::clicked, this, &BaseChoiceDialog::chooseFile);
    // The two radio buttons share a parent and exclude each other, so the file button toggles
    // whichever becomes checked; one connection covers both.
    connect(m_fileChoice, &QRadioButton::toggled, this, &BaseChoiceDialog::enableChoice);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_fileChoice->setChecked(true);
    enableChoice();
}

QString BaseChoiceDialog::problemText() const
{
    return m_problem->text();
}

// The side not chosen is disabled but keeps its contents, so switching back loses nothing.
void BaseChoiceDialog::enableChoice()
{
    m_fileFields->setEnabled(m_fileChoice->isChecked());
    m_serverFields->setEnabled(!m_fileChoice->isChecked());
}

void BaseChoiceDialog::chooseFile()
{
    // A save dialog also accepts a file that does not exist yet. No overwrite question is asked,
    // since picking a name writes nothing.
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Файл базы карточек"), m_fileEdit->text(),
                                     QStringLiteral("База карточек (*.K5T);;Все файлы (*)"),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty())
        m_fileEdit->setText(chosen);
}

void BaseChoiceDialog::setChoice(const QString& base)
{
    if (!namesServer(base)) {
        m_fileChoice->setChecked(true);
        m_fileEdit->setText(base);
        return;
    }
    m_serverChoice->setChecked(true);
    const ServerAddressReading reading = readServerAddress(base);
    // An address that can't be read leaves the server side chosen and its fields as they were; the
    // problem is not shown here.
    if (!reading.address)
        return;
    const ServerAddress& address = *reading.address;
    m_hostEdit->setText(address.host);
    m_portEdit->setValue(address.port);
    m_databaseEdit->setText(address.database);
    m_roleEdit->setText(address.role);
    // A mode the address rules would choose anyway is shown as the default.
    const QString defaultMode =
        address.isLocal() ? QStringLiteral("prefer") : QStringLiteral("require");
    // A mode spelt out in the address selects its own entry, even when it is the default:
    // "sslmode=require" gives index 1. With none given, a mode equal to the default gives index 0.
    // A mode missing from the list makes indexOf() return -1, which std::max turns into 0.
    const bool given = base.contains(QLatin1String("sslmode="));
    m_sslModeCombo->setCurrentIndex(given || address.sslMode != defaultMode ? std::max<int>(
                                        0, int(kBaseChoiceSslModes.indexOf(address.sslMode)))
                                                                            : 0);
}

QString BaseChoiceDialog::serverAddress() const
{
    const QString role = m_roleEdit->text().trimmed();
    QString host = m_hostEdit->text().trimmed();
    // Bare colons in a host would run into the one before the port, hence the brackets.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');  // an IPv6 address
    else
        host = encodedPart(host);
    // The four parts go in with a single arg() call. Chained calls would take the "%40" or "%20"
    // of an encoded part for a placeholder. An empty role drops the "@" as well.
    QString address = QStringLiteral("postgresql://%1%2:%3/%4")
                          .arg(role.isEmpty() ? QString() : encodedPart(role) + QLatin1Char('@'),
                               host, QString::number(m_portEdit->value()),
                               encodedPart(m_databaseEdit->text().trimmed()));
    // Index 0 gives an empty mode; no sslmode is then written, which leaves the choice to whoever
    // reads the address.
    const QString mode = kBaseChoiceSslModes.value(m_sslModeCombo->currentIndex());
    if (!mode.isEmpty())
        address += QStringLiteral("?sslmode=") + mode;
    return address;
}

QString BaseChoiceDialog::choice() const
{
    return m_fileChoice->isChecked() ? m_fileEdit->text().trimmed() : serverAddress();
}

// Ok and Cancel both end here, through accept() and reject(), but just acceptance is checked.
// Returning without calling QDialog::done() keeps the dialog open.
void BaseChoiceDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        QString problem;
        if (m_fileChoice->isChecked() && choice().isEmpty())
            problem = QStringLiteral("Укажите файл базы карточек.");
        else if (m_serverChoice->isChecked())
            problem = readServerAddress(choice()).problem;
        // Set even when empty, so an earlier complaint disappears.
        m_problem->setText(problem);
        if (!problem.isEmpty())
            return;
    }
    QDialog::done(result);
}

}  // namespace k5t
