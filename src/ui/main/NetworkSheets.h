#pragma once

#include "FormPage.h"
#include "ui_AddGsmSheet.h"
#include "ui_BalanceSheet.h"
#include "ui_MainGsmSheet.h"
#include "ui_ReservePcnSheet.h"
#include "ui_SmsSheet.h"
#include "ui_UpdateSheet.h"

// The sheets of "Настройки сети", each a Designer form of its own so that the window's form stays
// small.
namespace k5t {

class MainGsmSheet final : public FormPage<Ui::MainGsmSheet> {
public:
    using FormPage::FormPage;
};

class AddGsmSheet final : public FormPage<Ui::AddGsmSheet> {
public:
    using FormPage::FormPage;
};

class SmsSheet final : public FormPage<Ui::SmsSheet> {
public:
    using FormPage::FormPage;
};

class UpdateSheet final : public FormPage<Ui::UpdateSheet> {
public:
    using FormPage::FormPage;
};

class ReservePcnSheet final : public FormPage<Ui::ReservePcnSheet> {
public:
    using FormPage::FormPage;
};

// Its tab never shows: the balance page was dropped from the device.
class BalanceSheet final : public FormPage<Ui::BalanceSheet> {
public:
    using FormPage::FormPage;
};

}  // namespace k5t
