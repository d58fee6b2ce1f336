#pragma once

#include "PageOnDemand.h"
#include "ui_BuzzerPage.h"
#include "ui_Out1Page.h"
#include "ui_Out2Page.h"

// The pages of the device's outputs, one profile list each. The first is made with the window,
// once it is in place; the buzzer's when first needed; the second output's tab never shows.
namespace k5t {

class Out1Page final : public FormPage<Ui::Out1Page> {
public:
    using FormPage::FormPage;
};

class BuzzerPage final : public FormPage<Ui::BuzzerPage> {
public:
    using FormPage::FormPage;
};

class Out2Page final : public FormPage<Ui::Out2Page> {
public:
    using FormPage::FormPage;
};

}  // namespace k5t
