#include "LoopChartPicture.h"

#include "LoopChart.h"

namespace k5t {

namespace {

// About 180 mm by 57 mm on the page: the chart's fonts stay legible, and a check without
// troubles still fits one sheet with its signatures.
const QSize kPictureSize(820, 260);

}  // namespace

QImage loopChartPicture(const ControlSession& session, qint64 endMs)
{
    LoopChart chart;
    chart.showSession(session, endMs);
    return chart.picture(kPictureSize);
}

}  // namespace k5t
