#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace k5t {

// Where the cards are: a card file on this computer, or a base on the company's PostgreSQL server.
// The server is named by its parts; the window makes the address of them. It never asks for a
// password: libpq finds it in ~/.pgpass or a service file, or the program asks when it connects.
class BaseChoiceDialog final : public QDialog {
    Q_OBJECT
public:
    explicit BaseChoiceDialog(QWidget* parent = nullptr);

    // A file name or a postgresql:// address, as --db takes it.
    void setChoice(const QString& base);
    [[nodiscard]] QString choice() const;

    void done(int result) override;

    [[nodiscard]] QRadioButton& fileChoice() { return *m_fileChoice; }
    [[nodiscard]] QRadioButton& serverChoice() { return *m_serverChoice; }
    [[nodiscard]] QLineEdit& fileEdit() { return *m_fileEdit; }
    [[nodiscard]] QLineEdit& hostEdit() { return *m_hostEdit; }
    [[nodiscard]] QSpinBox& portEdit() { return *m_portEdit; }
    [[nodiscard]] QLineEdit& databaseEdit() { return *m_databaseEdit; }
    [[nodiscard]] QLineEdit& roleEdit() { return *m_roleEdit; }
    [[nodiscard]] QComboBox& sslModeCombo() { return *m_sslModeCombo; }
    [[nodiscard]] QString problemText() const;

private:
    void chooseFile();
    void enableChoice();
    [[nodiscard]] QString serverAddress() const;

    QRadioButton* m_fileChoice;
    QRadioButton* m_serverChoice;
    QLineEdit* m_fileEdit;
    QLineEdit* m_hostEdit;
    QSpinBox* m_portEdit;
    QLineEdit* m_databaseEdit;
    QLineEdit* m_roleEdit;
    QComboBox* m_sslModeCombo;
    QLabel* m_problem;
    QWidget* m_fileFields;
    QWidget* m_serverFields;
};

}  // namespace k5t
