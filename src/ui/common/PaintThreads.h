#pragma once

#include <functional>
#include <vector>

namespace k5t {

// Qt's raster painter hands every fill or line of more than about a hundred pixels to the global
// thread pool, and the pool starts its threads on first use: in the middle of the first frame,
// with the window waiting. This starts them beforehand, while the windows are being made; they
// are the same threads the painter would start, and they end as theirs would, once idle.
//
// The caller pays for starting one thread, which starts the others and then runs `work` in turn:
// start-up's jobs for another core.
void startPaintThreads(std::vector<std::function<void()>> work = {});

}  // namespace k5t
