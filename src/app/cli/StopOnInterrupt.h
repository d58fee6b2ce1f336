#pragma once

namespace k5t::cli {

// While it lives, Ctrl+C (SIGINT) and SIGTERM call `stop` on `target` instead of ending the
// program, so a running sequence ends the way the stop button ends it. `stop` must be safe in a
// signal handler: a job's stop only clears an atomic flag.
class StopOnInterrupt {
public:
    using StopFunction = void (*)(void* target);

    StopOnInterrupt(StopFunction stop, void* target);
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    [[nodiscard]] bool interrupted() const;
};

}  // namespace k5t::cli
