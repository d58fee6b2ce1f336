#pragma once

class QWidget;

namespace k5t::bench {

// Waits until the window is exposed and has painted its first frame: the moment a user sees it.
// A benchmark that started this program and handed it a pipe (kFirstFrameFdVariable) is told the
// moment, as nanoseconds of the monotonic clock.
void waitForFirstFrame(QWidget& window);

inline constexpr char kFirstFrameFdVariable[] = "K5T_BENCH_FRAME_FD";

}  // namespace k5t::bench
