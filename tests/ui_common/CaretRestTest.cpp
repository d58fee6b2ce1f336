// The caret stops blinking once the user leaves the program alone, and blinks again at the next
// key or click, wherever it lands.
#include "ui/common/CaretRest.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

using namespace k5t;

class CaretRestTest : public QObject {
    Q_OBJECT
private slots:
    void restsAfterQuietAndWakesOnInput_data();
    void restsAfterQuietAndWakesOnInput();
    void inputKeepsItFromResting();
    void leavingRestoresTheSystemBlink();
};

void CaretRestTest::restsAfterQuietAndWakesOnInput_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("a key") << true;
    QTest::newRow("a click") << false;
}

void CaretRestTest::restsAfterQuietAndWakesOnInput()
{
    QFETCH(bool, byKey);
    QApplication::setCursorFlashTime(1000);
    QLineEdit box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    CaretRest rest(50);
    QTRY_VERIFY(rest.resting());
    QCOMPARE(QApplication::cursorFlashTime(), 0);

    if (byKey)
        QTest::keyClick(&box, Qt::Key_A);
    else
        QTest::mouseClick(&box, Qt::LeftButton);
    QVERIFY(!rest.resting());
    QCOMPARE(QApplication::cursorFlashTime(), 1000);
    QTRY_VERIFY(rest.resting());  // and rests again after the next quiet spell
}

void CaretRestTest::inputKeepsItFromResting()
{
    QApplication::setCursorFlashTime(1000);
    QLineEdit box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Keys 100 ms apart for well past the quiet time: each must have put the rest off before the
    // next one comes, since a key would wake a caret that had come to rest.
    CaretRest rest(400);
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(100);
        QVERIFY2(!rest.resting(), qPrintable(QStringLiteral("before key %1").arg(i + 1)));
        QTest::keyClick(&box, Qt::Key_B);
    }
    QVERIFY(!rest.resting());
    QCOMPARE(QApplication::cursorFlashTime(), 1000);
}

void CaretRestTest::leavingRestoresTheSystemBlink()
{
    QApplication::setCursorFlashTime(1200);
    {
        CaretRest rest(10);
        QTRY_VERIFY(rest.resting());
    }
    QCOMPARE(QApplication::cursorFlashTime(), 1200);
}

QTEST_MAIN(CaretRestTest)
#include "CaretRestTest.moc"
