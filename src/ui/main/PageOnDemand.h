#pragma once

#include <QWidget>

#include <memory>

// A tab page of the main window whose controls are made the first time they are needed, so that
// the first frame does not build what nobody looks at yet. Its controls come from a Designer form
// of its own, reached through form(), so that each is checked by the build.
namespace k5t {

class PageOnDemand : public QWidget {
public:
    using QWidget::QWidget;

    [[nodiscard]] bool isMade() const { return m_made; }
    // Makes the page's controls, once. A page already on screen shows them at once.
    void make();

protected:
    virtual void setUpForm() = 0;

private:
    void showMadeControls();

    bool m_made = false;
};

template <class Form>
class FormPage : public PageOnDemand {
public:
    using PageOnDemand::PageOnDemand;

    // The page's controls; only once the page is made.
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

}  // namespace k5t
