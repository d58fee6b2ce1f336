#include "FirstFrame.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace k5t::bench {

void waitForFirstFrame(QWidget& window)
{
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window.repaint();
}

}  // namespace k5t::bench
