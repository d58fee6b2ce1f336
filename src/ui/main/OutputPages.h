#pragma once

#include "FormPage.h"
#include "ui_BuzzerPage.h"
#include "ui_Out1Page.h"
#include "ui_Out2Page.h"

// The pages of the device's outputs, one profile list each; the second output's tab never shows.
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
