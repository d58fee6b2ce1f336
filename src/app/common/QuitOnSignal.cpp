/*
 * Carries a signal from its handler into the event loop through a socket pair: the handler writes
 * to end 0 and the notifier watches end 1. The pair is global because a handler is given the
 * number and no object, so two QuitOnSignal objects must not live at once.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace k5t {

namespace {

constexpr std::array kLeavingSignals{SIGINT, SIGTERM, SIGHUP};

int g_signalPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int signal)
{
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[0], &byte, 1);
}

}  // namespace

QuitOnSignal::QuitOnSignal(Leave leave) : m_leave(std::move(leave))
{
    // On failure no handler is set, signals act as before and isInstalled() returns false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitOnSignal::arrived);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kLeavingSignals)
        sigaction(signal, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    // The default actions come back before the sockets close, so a late signal does not write to a
    // closed descriptor.
    for (const int signal : kLeavingSignals)
        std::signal(signal, SIG_DFL);
    // The notifier goes before the descriptor it watches.
    m_notifier.reset();
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
}

void QuitOnSignal::arrived()
{
    unsigned char byte = 0;
    if (::read(g_signalPipe[1], &byte, 1) != 1)
        return;
    // A second signal while the first is being dealt with changes nothing.
    if (m_received != 0)
        return;
    m_received = byte;
    if (m_leave)
        m_leave(m_received);
    else
        QCoreApplication::quit();
}

}  // namespace k5t
