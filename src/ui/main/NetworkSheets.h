#pragma once

#include "ui_AddGsmSheet.h"
#include "ui_BalanceSheet.h"
#include "ui_MainGsmSheet.h"
#include "ui_ReservePcnSheet.h"
#include "ui_SmsSheet.h"
#include "ui_UpdateSheet.h"

#include <QWidget>

// The sheets of "Настройки сети", each a Designer form of its own so that the window's form stays
// small. The window reaches their controls through form(), so that each is checked by the build.
namespace k5t {

template <class Form>
class SheetPage : public QWidget {
public:
    explicit SheetPage(QWidget* parent = nullptr) : QWidget(parent) { m_form.setupUi(this); }

    [[nodiscard]] const Form& form() const { return m_form; }

private:
    Form m_form;
};

class MainGsmSheet final : public SheetPage<Ui::MainGsmSheet> {
public:
    using SheetPage::SheetPage;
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

class BalanceSheet final : public SheetPage<Ui::BalanceSheet> {
public:
    using SheetPage::SheetPage;
};

}  // namespace k5t
