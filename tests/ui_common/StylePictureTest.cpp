// The window's standard pictures look exactly as the style draws them, at every size and state a
// button asks for, and reading them loads no image plugin.
#include "ui/common/PngPicture.h"
#include "ui/common/StylePicture.h"

#include "common/ImagePlugins.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace k5t;
using k5t::test::imagePluginsLoaded;

class StylePictureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs first: once any image plugin is loaded, nothing can tell who loaded it.
    void readingLoadsNoImagePlugin();
    void looksAsTheStyleDraws_data();
    void looksAsTheStyleDraws();
    void damagedPictureReadsAsNull_data();
    void damagedPictureReadsAsNull();

private:
    std::unique_ptr<QStyle> m_fusion;
};

void StylePictureTest::initTestCase()
{
    m_fusion.reset(QStyleFactory::create(QStringLiteral("Fusion")));
    QVERIFY(m_fusion != nullptr);
}

void StylePictureTest::readingLoadsNoImagePlugin()
{
    QCOMPARE(imagePluginsLoaded(), 0);
    const QPixmap shown = stylePicture(*m_fusion, QStyle::SP_DialogSaveButton).pixmap(16, 16);
    QCOMPARE(shown.size(), QSize(16, 16));
    QCOMPARE(imagePluginsLoaded(), 0);
}

void StylePictureTest::looksAsTheStyleDraws_data()
{
    QTest::addColumn<QStyle::StandardPixmap>("which");
    QTest::newRow("computer") << QStyle::SP_ComputerIcon;
    QTest::newRow("forward") << QStyle::SP_ArrowForward;
    QTest::newRow("details") << QStyle::SP_FileDialogDetailedView;
    QTest::newRow("save") << QStyle::SP_DialogSaveButton;
    QTest::newRow("trash") << QStyle::SP_TrashIcon;
    QTest::newRow("close") << QStyle::SP_DialogCloseButton;
    QTest::newRow("not one of ours") << QStyle::SP_MessageBoxWarning;
}

// Between the files' sizes, above the largest and below the smallest; greyed and active as well.
void StylePictureTest::looksAsTheStyleDraws()
{
    QFETCH(QStyle::StandardPixmap, which);
    const QIcon theStyles = m_fusion->standardIcon(which);
    const QIcon ours = stylePicture(*m_fusion, which);
    for (const int side : {8, 16, 20, 28, 32, 48, 128, 200}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            const QSize size(side, side);
            QCOMPARE(ours.actualSize(size, mode), theStyles.actualSize(size, mode));
            QCOMPARE(ours.pixmap(size, mode).toImage(), theStyles.pixmap(size, mode).toImage());
        }
    }
}

void StylePictureTest::damagedPictureReadsAsNull_data()
{
    QFile source(builtInPicturePath(QStringLiteral("computer-16.png")));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("K5T card file, not a picture");
    QTest::newRow("header alone") << whole.left(33);
    QTest::newRow("cut in its data") << whole.left(whole.size() / 2);
    QByteArray scrambled = whole;
    for (qsizetype at = 60; at < scrambled.size() - 20; at += 7)
        scrambled[at] = char(~scrambled[at]);
    QTest::newRow("data scrambled") << scrambled;
}

// libpng reports these by a long jump out of its reading: each comes back as a null picture.
void StylePictureTest::damagedPictureReadsAsNull()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(readPngPicture(path).isNull());
    QVERIFY(readPngPicture(dir.filePath(QStringLiteral("missing.png"))).isNull());
    QVERIFY(!readPngPicture(builtInPicturePath(QStringLiteral("computer-16.png"))).isNull());
}

QTEST_MAIN(StylePictureTest)
#include "StylePictureTest.moc"
