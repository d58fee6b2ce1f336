#include "LoopChart.h"

#include <QAreaSeries>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

namespace k5t {

namespace {

constexpr double kOhmsPerKiloOhm = 1000.0;
// Points that scrolled out of view are dropped once there are this many more than shown, so a
// check of hours costs no more to draw than one of minutes.
constexpr int kHiddenPointsKept = 64;
constexpr qint64 kShortestPictureSpanMs = 5 * 1000;
constexpr qint64 kHourMs = 60 * 60 * 1000;
const std::array kLoopColours{QColor(0x1f, 0x5f, 0xbf), QColor(0x2e, 0x8b, 0x3a)};

}  // namespace

LoopChart::LoopChart(QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("loopChart"));
    chart()->setTitle(QStringLiteral("Шлейфы, кОм"));
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setMargins(QMargins(4, 4, 4, 4));
    // The lines are steps, level or upright, and the band a rectangle: smoothing their edges shows
    // nothing on screen and costs every redraw. The report's picture is drawn smooth all the same.
    setRenderHint(QPainter::Antialiasing, false);
    setMinimumSize(420, 260);
    setUpAxes();
    setUpSeries();
}

void LoopChart::setUpAxes()
{
    m_timeAxis = new QDateTimeAxis;
    m_timeAxis->setFormat(QStringLiteral("HH:mm"));
    m_timeAxis->setTickCount(6);
    m_timeAxis->setTitleText(QStringLiteral("Время"));
    m_ohmsAxis = new QValueAxis;
    m_ohmsAxis->setRange(0, kOpenBandHigh);
    m_ohmsAxis->setTickCount(8);
    m_ohmsAxis->setLabelFormat(QStringLiteral("%d"));
    chart()->addAxis(m_timeAxis, Qt::AlignBottom);
    chart()->addAxis(m_ohmsAxis, Qt::AlignLeft);
}

void LoopChart::setUpSeries()
{
    m_bandLow = new QLineSeries(this);
    m_bandHigh = new QLineSeries(this);
    m_openBand = new QAreaSeries(m_bandHigh, m_bandLow);
    m_openBand->setName(QStringLiteral("обрыв (≥ 60 кОм)"));
    m_openBand->setColor(QColor(0xf4, 0xc7, 0xc3));
    m_openBand->setBorderColor(QColor(0xd9, 0x8c, 0x85));
    chart()->addSeries(m_openBand);
    m_openBand->attachAxis(m_timeAxis);
    m_openBand->attachAxis(m_ohmsAxis);
    for (int loop = 0; loop < kLoopCount; ++loop) {
        auto* series = new QLineSeries;
        series->setName(QStringLiteral("Шлейф %1").arg(loop + 1));
        QPen pen(kLoopColours[static_cast<std::size_t>(loop)]);
        pen.setWidthF(2.0);
        series->setPen(pen);
        chart()->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_ohmsAxis);
        m_loops[static_cast<std::size_t>(loop)] = series;
    }
}

double LoopChart::plottedKiloOhms(std::uint16_t ohms)
{
    if (ohms >= kOpenLoopOhms)
        return (kOpenBandLow + kOpenBandHigh) / 2;
    return ohms / kOhmsPerKiloOhm;
}

void LoopChart::restart(qint64 nowMs)
{
    for (QLineSeries* series : m_loops)
        series->clear();
    m_hasReading = false;
    m_bandFromMs = m_bandToMs = 0;  // laid afresh for the new range
    showRange(nowMs - kLiveSpanMs, nowMs);
}

// A step line: the old value runs on until the change, then the line rises or falls at once.
void LoopChart::addReading(qint64 atMs, const std::array<std::uint16_t, kLoopCount>& ohms)
{
    if (m_hasReading && ohms == m_lastOhms)
        return;  // the next scroll carries the lines on; touching them now would redraw twice
    m_lastOhms = ohms;
    const auto x = static_cast<double>(atMs);
    for (std::size_t loop = 0; loop < m_loops.size(); ++loop) {
        QLineSeries& series = *m_loops[loop];
        const double y = plottedKiloOhms(ohms[loop]);
        if (m_hasReading) {
            const QPointF last = series.at(series.count() - 1);
            if (last.y() == y) {
                series.replace(series.count() - 1, QPointF(x, y));
                continue;
            }
            series.replace(series.count() - 1, QPointF(x, last.y()));
        }
        series.append(x, y);
        series.append(x, y);  // the end of the line, carried on as time passes
    }
    m_hasReading = true;
}

void LoopChart::carryLinesTo(qint64 atMs)
{
    if (!m_hasReading)
        return;
    for (QLineSeries* series : m_loops) {
        const QPointF last = series->at(series->count() - 1);
        if (last.x() < static_cast<double>(atMs))
            series->replace(series->count() - 1, QPointF(static_cast<double>(atMs), last.y()));
    }
}

void LoopChart::scrollTo(qint64 nowMs)
{
    carryLinesTo(nowMs);
    forgetHiddenPoints(nowMs - kLiveSpanMs);
    showRange(nowMs - kLiveSpanMs, nowMs);
}

// Keeps the last point before the visible range, so the line still enters from the left edge.
void LoopChart::forgetHiddenPoints(qint64 fromMs)
{
    for (QLineSeries* series : m_loops) {
        int hidden = 0;
        while (hidden + 1 < series->count()
               && series->at(hidden + 1).x() < static_cast<double>(fromMs))
            ++hidden;
        if (hidden > kHiddenPointsKept)
            series->removePoints(0, hidden - 1);
    }
}

void LoopChart::showRange(qint64 fromMs, qint64 toMs)
{
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(fromMs),
                         QDateTime::fromMSecsSinceEpoch(toMs));
    if (m_bandToMs > m_bandFromMs && fromMs >= m_bandFromMs && toMs <= m_bandToMs)
        return;
    // The band reaches a whole span ahead, so scrolling moves the axis alone and the band is laid
    // again only once in a span; the chart clips what lies beyond the axis.
    m_bandFromMs = fromMs;
    m_bandToMs = toMs + kLiveSpanMs;
    const QList<QPointF> low{{double(m_bandFromMs), kOpenBandLow},
                             {double(m_bandToMs), kOpenBandLow}};
    const QList<QPointF> high{{double(m_bandFromMs), kOpenBandHigh},
                              {double(m_bandToMs), kOpenBandHigh}};
    m_bandLow->replace(low);
    m_bandHigh->replace(high);
}

void LoopChart::showSession(const ControlSession& session, qint64 endMs)
{
    restart(endMs);
    for (const LoopSample& sample : session.loops)
        addReading(sample.atMs, sample.ohms);
    carryLinesTo(endMs);
    // The axis spans the check; one of a few seconds still gets five, one a tick, which read as
    // distinct times.
    const qint64 span = std::max<qint64>(endMs - session.startedAtMs, kShortestPictureSpanMs);
    m_timeAxis->setFormat(span > kHourMs ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    showRange(session.startedAtMs, session.startedAtMs + span);
}

// Drawn at twice the size, so that the picture stays sharp when printed.
QImage LoopChart::picture(const QSize& size)
{
    constexpr int kSharpness = 2;
    QChart& drawn = *chart();
    const QSizeF shown = drawn.size();
    drawn.resize(size);
    QImage image(size * kSharpness, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kSharpness);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area{QPointF(), QSizeF(size)};
    scene()->render(&painter, area, drawn.mapRectToScene(area));
    painter.end();
    drawn.resize(shown);
    return image;
}

}  // namespace k5t
