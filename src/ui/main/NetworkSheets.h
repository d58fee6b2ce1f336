#pragma once

#include "ui_AddGsmSheet.h"
#include "ui_BalanceSheet.h"
#include "ui_MainGsmSheet.h"
#include "ui_ReservePcnSheet.h"
#include "ui_SmsSheet.h"
#include "ui_UpdateSheet.h"

#include <QWidget>

#include <memory>

// The sheets of "Настройки сети", each a Designer form of its own so that the window's form stays
// small. The window reaches their controls through form(), so that each is checked by the build.
// Only the first sheet is on screen at start-up; the others make their controls the first time
// they are needed, which spares the first frame most of the window's widgets.
namespace k5t {

class NetworkSheet : public QWidget {
public:
    using QWidget::QWidget;

    [[nodiscard]] bool isMade() const { return m_made; }
    // Makes the sheet's controls, once. A sheet already on screen shows them at once.
    void make();

protected:
    virtual void setUpForm() = 0;

private:
    void showMadeControls();

    bool m_made = false;
};

template <class Form>
class SheetPage : public NetworkSheet {
public:
    using NetworkSheet::NetworkSheet;

    // The sheet's controls; only once the sheet is made.
    [[nodiscard]] const Form& form() const
    {
        Q_ASSERT(m_form != nullptr);
        return *m_form;
    }

private:
    void setUpForm() override
    {
        m_form = std::make_unique<Form>();
        m_form->setupUi(this);
    }

    std::unique_ptr<Form> m_form;
};

// The sheet that is open when the window first shows: made with the window.
class MainGsmSheet final : public SheetPage<Ui::MainGsmSheet> {
public:
    explicit MainGsmSheet(QWidget* parent = nullptr) : SheetPage(parent) { make(); }
};

class AddGsmSheet final : public SheetPage<Ui::AddGsmSheet> {
public:
    using SheetPage::SheetPage;
};

class SmsSheet final : public SheetPage<Ui::SmsSheet> {
public:
    using SheetPage::SheetPage;
};

class UpdateSheet final : public SheetPage<Ui::UpdateSheet> {
public:
    using SheetPage::SheetPage;
};

class ReservePcnSheet final : public SheetPage<Ui::ReservePcnSheet> {
public:
    using SheetPage::SheetPage;
};

// Its tab never shows, so it is never made.
class BalanceSheet final : public SheetPage<Ui::BalanceSheet> {
public:
    using SheetPage::SheetPage;
};

}  // namespace k5t
