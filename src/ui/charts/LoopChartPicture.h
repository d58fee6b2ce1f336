#pragma once

#include "data/ControlSession.h"

#include <QImage>

namespace k5t {

// The report's picture of both loops over a whole check, up to `endMs`: the live chart's drawing,
// made offscreen at a size that reads well on A4.
[[nodiscard]] QImage loopChartPicture(const ControlSession& session, qint64 endMs);

}  // namespace k5t
