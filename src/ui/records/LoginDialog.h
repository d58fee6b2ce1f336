#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace k5t {

// Asks for the password of the installer's server role when libpq found none (~/.pgpass, a
// service file). What he types lives in this window and in the connection only, for the session:
// it is never written anywhere or shown.
class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);

    // `base` as the user knows it (no password in it); `problem` why the last try failed.
    void ask(const QString& base, const QString& problem);
    [[nodiscard]] QString password() const;
    [[nodiscard]] QLineEdit& passwordEdit() { return *m_password; }

private:
    QLabel* m_text;
    QLineEdit* m_password;
};

}  // namespace k5t
