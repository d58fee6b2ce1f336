// Pictures read ahead on another thread are the pictures read on the spot, each taken once, and a
// second reading ahead keeps what the first one read.
#include "ui/common/PngPicture.h"
#include "ui/common/PngReadAhead.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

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
        readPngPicturesAhead({frame(), trash(), missing});
        for (const QString& path : {frame(), trash(), missing}) {
            const QImage onTheSpot = QPixmap::fromImage(readPngImage(path)).toImage();
            QCOMPARE(readPngPicture(path).toImage(), onTheSpot);
        }
        QVERIFY(!readPngImage(trash()).isNull());
    }

    void eachPictureIsTakenOnce()
    {
        readPngPicturesAhead({trash()});
        QVERIFY(!takePngReadAhead(frame()).has_value());
        const std::optional<QImage> taken = takePngReadAhead(trash());
        QVERIFY(taken.has_value());
        QCOMPARE(*taken, readPngImage(trash()));
        QVERIFY(!takePngReadAhead(trash()).has_value());
    }

    void aSecondReadingKeepsWhatTheFirstRead()
    {
        readPngPicturesAhead({frame()});
        readPngPicturesAhead({trash()});
        QVERIFY(takePngReadAhead(frame()).has_value());
        QVERIFY(takePngReadAhead(trash()).has_value());
    }
};

QTEST_MAIN(PngReadAheadTest)
#include "PngReadAheadTest.moc"
