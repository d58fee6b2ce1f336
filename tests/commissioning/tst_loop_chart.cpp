/*
 * Exercises the loop chart without a window or a device, feeding it readings with explicit times.
 * Live use starts with restart, which sets the time origin, followed by addReading for values and
 * scrollTo for the passing of time; showSession instead lays out a whole recorded check for a
 * picture. The tests look at the series, axes and open-loop band that result.
 */
#include "ui/charts/LoopChart.h"

#include <QAreaSeries>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QTest>
#include <QValueAxis>

using namespace k5t;

namespace {

// Milliseconds since the epoch. A fixed start keeps the expected axis limits independent of the
// real clock.
constexpr qint64 kStart = 1'760'000'000'000;
constexpr qint64 kMinute = 60'000;

bool inOpenBand(double kiloOhms)
{
    return kiloOhms >= LoopChart::kOpenBandLow && kiloOhms <= LoopChart::kOpenBandHigh;
}

// The series must hold at least one point, otherwise the index is -1.
double lastY(const QLineSeries& series)
{
    return series.at(series.count() - 1).y();
}

}  // namespace

class LoopChartTest : public QObject {
    Q_OBJECT

private slots:
    void openLoopsLandInTheBand_data()
    {
        QTest::addColumn<int>("ohms");
        QTest::addColumn<bool>("open");
        QTest::newRow("top of the device's range") << 65535 << true;
        // The limit itself counts as open; 59999 ohms is still plotted as 59.999.
        QTest::newRow("exactly 60 kOhm") << 60000 << true;
        QTest::newRow("just below") << 59999 << false;
        QTest::newRow("ordinary") << 4700 << false;
        QTest::newRow("short") << 0 << false;
    }
    void openLoopsLandInTheBand()
    {
        QFETCH(int, ohms);
        QFETCH(bool, open);
        LoopChart chart;
        chart.restart(kStart);
        // 65535 is the largest value the 16-bit reading holds, so none of the rows is cut by the
        // cast. Loop 2 is a constant companion.
        chart.addReading(kStart + 1000, {static_cast<std::uint16_t>(ohms), 4700});
        const double y = lastY(chart.loopSeries(1));
        QCOMPARE(inOpenBand(y), open);
        // Only a loop below the limit is plotted at its true value; for an open one just the band
        // is checked.
        if (!open)
            QCOMPARE(y, ohms / 1000.0);
        // The band spans the axis's top, across the whole time shown, inside the scale.
        QCOMPARE(chart.ohmsAxis().max(), LoopChart::kOpenBandHigh);
        const QList<QPointF> band = chart.openBand().lowerSeries()->points();
        QCOMPARE(band.front().y(), LoopChart::kOpenBandLow);
        QVERIFY(band.front().x() <= double(chart.timeAxis().min().toMSecsSinceEpoch()));
        QVERIFY(band.back().x() >= double(chart.timeAxis().max().toMSecsSinceEpoch()));
        QVERIFY(y <= chart.ohmsAxis().max());
    }

    void theTimeAxisScrollsOverTheLastMinutes()
    {
        LoopChart chart;
        chart.restart(kStart);
        QCOMPARE(chart.timeAxis().max().toMSecsSinceEpoch(), kStart);
        // Right after a restart the axis already has its full span, lying before the start, so the
        // line grows in from the right edge.
        QCOMPARE(chart.timeAxis().min().toMSecsSinceEpoch(), kStart - LoopChart::kLiveSpanMs);
        chart.addReading(kStart + 1000, {4700, 65535});
        chart.scrollTo(kStart + 12 * kMinute);
        QCOMPARE(chart.timeAxis().max().toMSecsSinceEpoch(), kStart + 12 * kMinute);
        QCOMPARE(chart.timeAxis().min().toMSecsSinceEpoch(),
                 kStart + 12 * kMinute - LoopChart::kLiveSpanMs);
        // The last values run on to the right edge, and the band follows the axis.
        const QLineSeries& loop2 = chart.loopSeries(2);
        // The only reading came at one second, yet the line reaches minute 12: scrolling extends
        // it with the last value.
        QCOMPARE(loop2.at(loop2.count() - 1).x(), double(kStart + 12 * kMinute));
        QVERIFY(inOpenBand(lastY(loop2)));
        const QList<QPointF> band = chart.openBand().upperSeries()->points();
        // The band must reach back at least five minutes from the right edge, from minute 12 to
        // minute 7.
        QVERIFY(band.front().x() <= double(kStart + 7 * kMinute));
        QVERIFY(band.back().x() >= double(kStart + 12 * kMinute));
    }

    // Identical answers only carry the line on; a change makes a step; hours of changes do not
    // pile up points that scrolled out of view.
    void onlyChangesAddPointsAndOldOnesGo()
    {
        LoopChart chart;
        chart.restart(kStart);
        chart.addReading(kStart + 1000, {4700, 2200});
        // Later counts are compared with this one, so the test does not depend on how many points
        // a first reading takes.
        const int afterFirst = chart.loopSeries(1).count();
        for (int second = 2; second < 60; ++second)
            chart.addReading(kStart + second * 1000, {4700, 2200});
        QCOMPARE(chart.loopSeries(1).count(), afterFirst);
        chart.addReading(kStart + 61'000, {3900, 2200});
        // One change costs two points, which draw the step. Loop 2 got the same reading with its
        // old value and gains nothing.
        QCOMPARE(chart.loopSeries(1).count(), afterFirst + 2);
        QCOMPARE(chart.loopSeries(2).count(), afterFirst);

        // All steps but the first change loop 1, so without removal nearly 4000 points would pile
        // up over more than an hour. The bound of 600 shows that old ones go.
        for (int step = 0; step < 2000; ++step) {
            const qint64 at = kStart + 2 * kMinute + step * 2000;
            chart.addReading(at, {static_cast<std::uint16_t>(step % 2 ? 4700 : 3900), 2200});
            chart.scrollTo(at);
        }
        QVERIFY2(chart.loopSeries(1).count() < 600,
                 qPrintable(QString::number(chart.loopSeries(1).count())));
        // Even the second point lies left of the visible range, so the line is not cut off inside
        // the picture.
        QVERIFY(chart.loopSeries(1).at(1).x()
                < double(chart.timeAxis().min().toMSecsSinceEpoch()));  // still enters from left
    }

    void thePictureOfAWholeCheck()
    {
        ControlSession session;
        session.startedAtMs = kStart;
        session.loops = {{kStart + 1000, {4700, 2200}}, {kStart + 20 * kMinute, {65535, 2200}}};
        LoopChart chart;
        chart.showSession(session, kStart + 30 * kMinute);
        QCOMPARE(chart.timeAxis().min().toMSecsSinceEpoch(), kStart);
        QCOMPARE(chart.timeAxis().max().toMSecsSinceEpoch(), kStart + 30 * kMinute);
        const QImage picture = chart.picture(QSize(820, 330));
        // The picture has twice the requested size in each direction, 820 by 330 becoming 1640 by
        // 660.
        QCOMPARE(picture.size(), QSize(1640, 660));
        // Something was drawn: the picture is not a blank sheet.
        const QImage small = picture.scaled(82, 33);
        int nonWhite = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                nonWhite += small.pixelColor(x, y) != QColor(Qt::white);
        // The reduced picture has 82 by 33, or 2706, pixels; more than 200 of them must carry
        // something.
        QVERIFY(nonWhite > 200);
    }

    // A short check fills the axis too, instead of a corner of a longer one.
    void thePictureOfAShortCheckFitsIt()
    {
        ControlSession session;
        session.startedAtMs = kStart;
        session.loops = {{kStart + 1000, {4700, 2200}}, {kStart + 30'000, {65535, 2200}}};
        LoopChart chart;
        chart.showSession(session, kStart + 40'000);
        QCOMPARE(chart.timeAxis().min().toMSecsSinceEpoch(), kStart);
        QCOMPARE(chart.timeAxis().max().toMSecsSinceEpoch(), kStart + 40'000);
    }
};

// Qt Charts needs a full QApplication, even though no window is shown.
QTEST_MAIN(LoopChartTest)
#include "tst_loop_chart.moc"
