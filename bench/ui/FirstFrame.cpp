#include "FirstFrame.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace k5t::bench {

namespace {

void tellFirstFrame()
{
    const char* const fdText = std::getenv(kFirstFrameFdVariable);
    if (fdText == nullptr)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t ns = std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    const int fd = std::atoi(fdText);
    (void)::write(fd, &ns, sizeof ns);
    ::close(fd);
}

}  // namespace

// The window paints itself while its expose is handled; updates posted meanwhile, as a layout
// settles, are painted before the moment is taken, and nothing else is run: work a program leaves
// for after its first frame stays after it. The frame is not painted again on purpose, which would
// count the window's painting twice.
void waitForFirstFrame(QWidget& window)
{
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    tellFirstFrame();
}

}  // namespace k5t::bench
