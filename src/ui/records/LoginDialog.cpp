/*
 * Lays out one password prompt that can be asked repeatedly: each ask() empties the field, puts in
 * a new message and grows the window if the wrapped text needs it. The typed text stays in the
 * line edit, where password() reads it until the next ask() clears it.
 */
#include "LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace k5t {

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Вход на сервер базы карточек"));
    m_text->setWordWrap(true);
    m_password->setEchoMode(QLineEdit::Password);
    auto* label = new QLabel(QStringLiteral("&Пароль:"), this);
    // The & in the label makes П its shortcut; with the buddy set, Alt+П moves the focus to the
    // field.
    label->setBuddy(m_password);
    auto* fields = new QFormLayout;
    fields->addRow(label, m_password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Войти"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    resize(460, sizeHint().height());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void LoginDialog::ask(const QString& base, const QString& problem)
{
    m_password->clear();
    m_password->setFocus();
    // The two-argument arg() fills both places in one pass, so a %2 that happens to stand in
    // `problem` stays plain text.
    m_text->setText(QStringLiteral("%1\n\nВведите пароль для входа на сервер %2. Программа его "
                                   "не сохраняет: он нужен только до её закрытия.")
                        .arg(problem, base));
    // The wrapped text is taller than the empty label the dialog was sized for.
    resize(width(), std::max(height(), heightForWidth(width())));
}

QString LoginDialog::password() const
{
    return m_password->text();
}

}  // namespace k5t
