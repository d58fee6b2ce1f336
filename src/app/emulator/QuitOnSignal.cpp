/*
 * Passes SIGINT and SIGTERM to Qt's event loop through a socket pair kept in a global, because a
 * signal handler is given no object to work on. One instance at a time can therefore own the pair.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace k5t {

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[0], &byte, 1);
}

}  // namespace

QuitOnSignal::QuitOnSignal()
{
    // Without the pair no handler is set, and isInstalled returns false.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(g_signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
}

QuitOnSignal::~QuitOnSignal()
{
    // The default actions come back before the pair is closed, so a late signal does not write to
    // a closed descriptor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    m_notifier.reset();
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
}

}  // namespace k5t
