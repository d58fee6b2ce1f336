// Pictures read ahead on another thread are the pictures read on the spot, each taken once, taking
// waits for a reading still going on, a second reading ahead keeps what the first one read, and a
// reading dropped unrun leaves every picture to be read on the spot.
#include "ui/common/PngPicture.h"
#include "ui/common/PngReadAhead.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QThread>

#include <functional>
#include <thread>

using namespace k5t;

namespace {

QString frame()
{
    return builtInPicturePath(QStringLiteral("fusion_groupbox.png"));
}

QString trash()
{
    return builtInPicturePath(QStringLiteral("trash-16.png"));
}

}  // namespace

class PngReadAheadTest : public QObject {
    Q_OBJECT
private slots:
    void picturesReadAheadAreThoseReadOnTheSpot()
    {
        const QString missing = builtInPicturePath(QStringLiteral("no-such-picture.png"));
        std::thread(readPngPicturesAhead({frame(), trash(), missing})).join();
        for (const QString& path : {frame(), trash(), missing}) {
            const QImage onTheSpot = QPixmap::fromImage(readPngImage(path)).toImage();
            QCOMPARE(readPngPicture(path).toImage(), onTheSpot);
        }
        QVERIFY(!readPngImage(trash()).isNull());
    }

    void eachPictureIsTakenOnce()
    {
        const std::function<void()> reading = readPngPicturesAhead({trash()});
        std::thread later([reading] {
            QThread::msleep(20);
            reading();
        });
        QVERIFY(!takePngReadAhead(frame()).has_value());  // waits for the reading
        const std::optional<QImage> taken = takePngReadAhead(trash());
        QVERIFY(taken.has_value());
        QCOMPARE(*taken, readPngImage(trash()));
        QVERIFY(!takePngReadAhead(trash()).has_value());
        later.join();
    }

    void aSecondReadingKeepsWhatTheFirstRead()
    {
        std::thread first(readPngPicturesAhead({frame()}));
        std::thread second(readPngPicturesAhead({trash()}));
        QVERIFY(takePngReadAhead(frame()).has_value());
        QVERIFY(takePngReadAhead(trash()).has_value());
        first.join();
        second.join();
    }

    void aReadingDroppedUnrunLeavesThePicturesToBeReadOnTheSpot()
    {
        (void)readPngPicturesAhead({trash()});
        QVERIFY(!takePngReadAhead(trash()).has_value());
        QVERIFY(!readPngPicture(trash()).isNull());
    }
};

QTEST_MAIN(PngReadAheadTest)
#include "PngReadAheadTest.moc"
