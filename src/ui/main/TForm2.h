#pragma once

#include "data/ReadBack.h"

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class TForm2;
}

namespace k5t {

struct Card;

// The read-back view: what a device holds, as the last successful read found it. It only shows;
// nothing typed into it goes anywhere, and the next fill overwrites it.
class TForm2 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // Fills every control from the record but the version, which the device tells separately.
    // The generation found is not shown.
    void fillReadBackView(const ReadBackRecord& record, int firmwareGeneration);
    [[nodiscard]] QLineEdit& versionEdit();

public slots:
    // Only "Закрыть" ends the view: Escape and the window manager's close do nothing.
    void reject() override;

private:
    void fillHeader(const ReadBackRecord& record);
    void fillOutputs(const Card& fields);

    std::unique_ptr<Ui::TForm2> m_ui;
};

}  // namespace k5t
