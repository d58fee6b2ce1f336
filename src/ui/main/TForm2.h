#pragma once

#include "CardControls.h"
#include "data/ReadBack.h"

#include <vector>

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class TForm2;
}

namespace k5t {

struct Card;
struct ReadBackMatch;

// The read-back view: what a device holds, as the last successful read found it. It only shows;
// nothing typed into it goes anywhere, and the next fill overwrites it.
class TForm2 final : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // Fills every control from the record but the version, which the device tells separately.
    void fillReadBackView(const ReadBackRecord& record);
    [[nodiscard]] QLineEdit& versionEdit();
    // Marks every control whose value differs from the device's card, with the card's value in
    // its tooltip, and shows the line that sums the comparison up. The next fill clears both.
    void showComparison(const ReadBackMatch& match);
    [[nodiscard]] QString comparisonText() const;
    // The controls marked by showComparison().
    [[nodiscard]] const std::vector<QWidget*>& markedControls() const { return m_marked; }

public slots:
    // Only "Закрыть" ends the view: Escape and the window manager's close do nothing.
    void reject() override;

private:
    void clearComparison();
    void fillHeader(const ReadBackRecord& record);
    void fillOutputs(const Card& fields);

    std::unique_ptr<Ui::TForm2> m_ui;
    CardControls m_controls;
    std::vector<QWidget*> m_marked;
};

}  // namespace k5t
