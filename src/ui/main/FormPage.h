#pragma once

#include <QWidget>

// A tab page of the main window whose controls come from a Designer form of its own, reached
// through form(), so that each is checked by the build. The window's form makes the page empty and
// puts it in its tab widget; the window then sets the page up there, so that its controls are made
// once, in the window's face, rather than in the default face and again in the window's.
namespace k5t {

template <class Form>
class FormPage : public QWidget {
public:
    using QWidget::QWidget;

    // Makes the page's controls; once, before the window is first shown.
    void setUp() { m_form.setupUi(this); }

    [[nodiscard]] const Form& form() const { return m_form; }

private:
    Form m_form{};
};

}  // namespace k5t
