#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class TftdiDialog;
}

namespace k5t {

// Asks which cable to use when several are attached. It has no close box: it ends with its OK
// button, and whatever way it ends, the serial shown in its list is the one taken.
class TftdiDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TftdiDialog(QWidget* parent = nullptr);
    ~TftdiDialog() override;

    // Lists the serials in the order given, the first one selected.
    void offerSerials(const QStringList& serials);
    [[nodiscard]] QString chosenSerial() const;

private:
    std::unique_ptr<Ui::TftdiDialog> m_ui;
};

}  // namespace k5t
