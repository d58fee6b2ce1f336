#include "LoopChartPicture.h"

#include "LoopChart.h"

namespace k5t {

namespace {

const QSize kPictureSize(820, 330);  // about 180 mm wide on the page: the chart's fonts stay legible

}  // namespace

QImage loopChartPicture(const ControlSession& session, qint64 endMs)
{
    LoopChart chart;
    chart.showSession(session, endMs);
    return chart.picture(kPictureSize);
}

}  // namespace k5t
