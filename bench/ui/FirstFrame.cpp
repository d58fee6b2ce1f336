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

void waitForFirstFrame(QWidget& window)
{
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window.repaint();
    tellFirstFrame();
}

}  // namespace k5t::bench
