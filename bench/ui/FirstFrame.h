#pragma once

class QWidget;

namespace k5t::bench {

// Waits until the window is exposed and has painted its first frame: the moment a user sees it.
void waitForFirstFrame(QWidget& window);

}  // namespace k5t::bench
