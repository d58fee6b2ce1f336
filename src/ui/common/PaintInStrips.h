#pragma once

#include <QPainter>
#include <QRect>

#include <algorithm>

namespace k5t {

// Qt's raster painter hands every blend of 96 rows or more to its thread pool and waits for it
// to finish: on a small machine, waking the pool's threads takes longer than a frame's blend
// itself. Painted in strips of fewer rows, each blend stays on this thread. Each strip is only
// clipped, so every pixel comes out as one painting would make it, provided that the painting
// keeps to the clip it is given: one that sets its own clip would paint over the other strips.
inline constexpr int kRowsPaintedAtOnce = 95;

template <class Paint>
void paintInStrips(QPainter& painter, const QRect& area, Paint paint)
{
    if (area.height() <= kRowsPaintedAtOnce) {
        paint();
        return;
    }
    for (int top = area.top(); top <= area.bottom(); top += kRowsPaintedAtOnce) {
        painter.save();
        painter.setClipRect(QRect(area.left(), top, area.width(),
                                  std::min(kRowsPaintedAtOnce, area.bottom() - top + 1)),
                            Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

}  // namespace k5t
