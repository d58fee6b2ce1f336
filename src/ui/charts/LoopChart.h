#pragma once

#include "data/ControlSession.h"
#include "report/ChartsModule.h"

#include <QChartView>

#include <array>

class QAreaSeries;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace k5t {

// Both loops' resistance over time, drawn by Qt Charts. The axis reads true kilohms up to 60; an
// open loop is drawn inside a band across the top rather than as a spike off the scale. Live, the
// time axis shows the last few minutes and scrolls; for the report it shows a whole check.
class LoopChart final : public QChartView, public LiveLoopChart {
public:
    static constexpr qint64 kLiveSpanMs = 5 * 60 * 1000;
    static constexpr double kOpenBandLow = 60.0;   // kilohms: open from here up
    static constexpr double kOpenBandHigh = 70.0;  // the top of the scale

    explicit LoopChart(QWidget* parent = nullptr);

    [[nodiscard]] QWidget& view() override { return *this; }

    // Starts a new check: no readings, the time axis ending at `nowMs`.
    void restart(qint64 nowMs) override;
    // A state answer's loops. Only a change adds a step; the same values leave the lines to the
    // next scroll, which carries them on.
    void addReading(qint64 atMs, const std::array<std::uint16_t, kLoopCount>& ohms) override;
    // Scrolls the time axis so that it ends at `nowMs`, showing the last few minutes.
    void scrollTo(qint64 nowMs) override;
    // The whole recorded check, start to end, as a still chart (for the report's picture).
    void showSession(const ControlSession& session, qint64 endMs);
    // The chart drawn into a picture of the given size, independent of the view's own size.
    [[nodiscard]] QImage picture(const QSize& size);

    // Where a resistance is drawn, in kilohms of the axis: open loops land inside the band.
    [[nodiscard]] static double plottedKiloOhms(std::uint16_t ohms);

    [[nodiscard]] QLineSeries& loopSeries(int loop) const { return *m_loops[loop - 1]; }
    [[nodiscard]] QAreaSeries& openBand() const { return *m_openBand; }
    [[nodiscard]] QDateTimeAxis& timeAxis() const { return *m_timeAxis; }
    [[nodiscard]] QValueAxis& ohmsAxis() const { return *m_ohmsAxis; }

private:
    void setUpAxes();
    void setUpSeries();
    void showRange(qint64 fromMs, qint64 toMs);
    void carryLinesTo(qint64 atMs);
    void forgetHiddenPoints(qint64 fromMs);

    std::array<QLineSeries*, kLoopCount> m_loops{};
    QLineSeries* m_bandLow = nullptr;
    QLineSeries* m_bandHigh = nullptr;
    QAreaSeries* m_openBand = nullptr;
    QDateTimeAxis* m_timeAxis = nullptr;
    QValueAxis* m_ohmsAxis = nullptr;
    bool m_hasReading = false;
    std::array<std::uint16_t, kLoopCount> m_lastOhms{};
    qint64 m_bandFromMs = 0;  // the time the open band spans, at least the axis's; none yet
    qint64 m_bandToMs = 0;
};

}  // namespace k5t
