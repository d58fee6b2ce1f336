// Windows look exactly as under Fusion itself, group boxes of every kind, page controls and scroll
// bars included, and painting them loads no image plugin.
#include "ui/common/FusionFrames.h"

#include "common/ImagePlugins.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace k5t;
using k5t::test::imagePluginsLoaded;

namespace {

// Group boxes with a title, without one, checkable, and nested, as the main window has them, and
// a page control and a scroll bar beside them; all as tall as the tallest of the main window's,
// which are painted in strips.
std::unique_ptr<QWidget> boxes()
{
    auto window = std::make_unique<QWidget>();
    window->resize(560, 840);
    auto* columns = new QHBoxLayout(window.get());
    auto* layout = new QVBoxLayout;
    columns->addLayout(layout);
    auto* titled = new QGroupBox(QStringLiteral("Шлейфы"));
    auto* nested = new QGroupBox(QStringLiteral("Режим работы"), titled);
    (new QVBoxLayout(nested))->addWidget(new QCheckBox(QStringLiteral("Выключить контроль 220В")));
    (new QVBoxLayout(titled))->addWidget(nested);
    auto* untitled = new QGroupBox;
    (new QVBoxLayout(untitled))->addWidget(new QLineEdit(QStringLiteral("4241")));
    auto* checkable = new QGroupBox;  // checkable without a title
    checkable->setCheckable(true);
    (new QVBoxLayout(checkable))->addWidget(new QLineEdit);
    auto* disabled = new QGroupBox(QStringLiteral("Текущие настройки"));
    disabled->setEnabled(false);
    for (QGroupBox* box : {titled, untitled, checkable, disabled})
        layout->addWidget(box);
    auto* pages = new QTabWidget;
    pages->addTab(new QLabel(QStringLiteral("Основные")), QStringLiteral("Основные"));
    pages->addTab(new QWidget, QStringLiteral("SMS"));
    columns->addWidget(pages);
    auto* scrollBar = new QScrollBar(Qt::Vertical);
    scrollBar->setRange(0, 9000);
    scrollBar->setValue(4500);
    columns->addWidget(scrollBar);
    return window;
}

QImage drawn()
{
    const std::unique_ptr<QWidget> window = boxes();
    return window->grab().toImage();
}

}  // namespace

class FusionFramesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void looksAsFusionAndLoadsNoImagePlugin();
    void leavesAnotherStyleAlone();
};

void FusionFramesTest::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

// The frames are painted first with FusionFrames: once any image plugin is loaded, nothing can
// tell who loaded it.
void FusionFramesTest::looksAsFusionAndLoadsNoImagePlugin()
{
    useFusionFrames();
    QVERIFY(dynamic_cast<FusionFrames*>(QApplication::style()) != nullptr);
    const QImage ours = drawn();
    QCOMPARE(imagePluginsLoaded(), 0);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QImage fusions = drawn();
    QCOMPARE(ours, fusions);
}

void FusionFramesTest::leavesAnotherStyleAlone()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QStyle* windows = QApplication::style();
    useFusionFrames();
    QCOMPARE(QApplication::style(), windows);
}

QTEST_MAIN(FusionFramesTest)
#include "FusionFramesTest.moc"
