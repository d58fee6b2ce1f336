#include "PageOnDemand.h"

namespace k5t {

void PageOnDemand::make()
{
    if (m_made)
        return;
    m_made = true;
    // A form may size its page as it was drawn; a page that its tab widget has placed keeps
    // that place.
    const bool placed = isVisible();
    const QRect place = geometry();
    setUpForm();
    if (placed) {
        setGeometry(place);
        showMadeControls();
    }
}

// Controls made inside a page that is on screen stay hidden until shown, as Qt shows only the
// children that exist when the page itself is shown.
void PageOnDemand::showMadeControls()
{
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->testAttribute(Qt::WA_WState_ExplicitShowHide))
            control->show();
    }
}

}  // namespace k5t
