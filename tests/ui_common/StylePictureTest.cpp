// The window's standard pictures look exactly as the style draws them, at every size and state a
// button asks for, and reading them loads no image plugin.
#include "ui/common/StylePicture.h"

#include "common/ImagePlugins.h"

#include <QApplication>
#include <QImage>
#include <QStyleFactory>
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

QTEST_MAIN(StylePictureTest)
#include "StylePictureTest.moc"
