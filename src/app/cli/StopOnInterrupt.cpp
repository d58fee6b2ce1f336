/*
 * Routes SIGINT and SIGTERM to a stop function for the lifetime of one object. A signal handler
 * receives no object pointer, so the state is in globals and only one instance may live at a time.
 */
#include "StopOnInterrupt.h"

#include <atomic>
#include <csignal>

namespace k5t::cli {

namespace {

std::atomic<StopOnInterrupt::StopFunction> g_stop{nullptr};
std::atomic<void*> g_target{nullptr};
std::atomic<bool> g_interrupted{false};
struct sigaction g_previousInt {};
struct sigaction g_previousTerm {};

extern "C" void onInterrupt(int)
{
    g_interrupted.store(true);
    const StopOnInterrupt::StopFunction stop = g_stop.load();
    if (stop)
        stop(g_target.load());
}

}  // namespace

StopOnInterrupt::StopOnInterrupt(StopFunction stop, void* target)
{
    g_interrupted.store(false);
    // The target is stored before the function, and both before the handlers are installed, so a
    // signal never finds the function without its target.
    g_target.store(target);
    g_stop.store(stop);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
}

StopOnInterrupt::~StopOnInterrupt()
{
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    g_stop.store(nullptr);
    g_target.store(nullptr);
}

bool StopOnInterrupt::interrupted() const
{
    return g_interrupted.load();
}

}  // namespace k5t::cli
