// The windows answer to the names the program's forms give them, each from the moment it is first
// opened: the main window at start-up, the others only when first needed. Code and tests that find
// a window, and a user's accessibility tools, know the windows by these names.
#include "app/gui/GuiStartup.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iterator>

using namespace k5t;

namespace {

// Runs `open`, which shows a window modally as the program does, and closes that window as a user
// would, returning it.
QDialog* modalOpenedBy(const std::function<void()>& open)
{
    QPointer<QDialog> opened;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = dialog;
            dialog->reject();
        }
    });
    closer.start(10);
    open();
    return opened;
}

struct NamedWindow {
    const char* row;
    const char* name;
    // Opens the window the way the program first opens it, or makes it where the program would
    // only then show it (the cable question needs two cables, the read-back view a device).
    QWidget* (*open)(GuiWindows&);
};

const NamedWindow kWindows[] = {
    {"main window", "Form1",
     [](GuiWindows& w) -> QWidget* {
         w.form1->show();
         return w.form1.get();
     }},
    {"cable dialog", "ftdiDialog",
     [](GuiWindows& w) -> QWidget* { return &w.secondary->ftdiDialog(); }},
    {"read-back view", "Form2", [](GuiWindows& w) -> QWidget* { return &w.secondary->form2(); }},
    {"control window", "Form4",
     [](GuiWindows& w) -> QWidget* { return modalOpenedBy([&w] { w.form1->ctrlWinBtnClick(); }); }},
    {"key table", "keysForm",
     [](GuiWindows& w) -> QWidget* { return modalOpenedBy([&w] { w.form1->keysWinBtnClick(); }); }},
    {"reader dialog", "enterKeyDialog",
     [](GuiWindows& w) -> QWidget* { return w.secondary->keys().enterKeyDialog.get(); }},
    {"manual key dialog", "manualKeyDlg",
     [](GuiWindows& w) -> QWidget* { return w.secondary->keys().manualKeyDlg.get(); }},
};

}  // namespace

class TestWindowNames : public QObject {
    Q_OBJECT

private slots:
    void eachWindowHasItsNameOnceFirstOpened_data();
    void eachWindowHasItsNameOnceFirstOpened();
};

void TestWindowNames::eachWindowHasItsNameOnceFirstOpened_data()
{
    QTest::addColumn<int>("index");
    for (int index = 0; index < int(std::size(kWindows)); ++index)
        QTest::newRow(kWindows[index].row) << index;
}

void TestWindowNames::eachWindowHasItsNameOnceFirstOpened()
{
    QFETCH(int, index);
    const NamedWindow& expected = kWindows[index];
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        GuiServices services;
        services.options.demo = true;
        GuiWindows windows = createWindows(services);
        QCOMPARE(windows.secondary->madeCount(), 0);

        QWidget* window = expected.open(windows);
        QVERIFY(window);
        QCOMPARE(window->objectName(), QString::fromLatin1(expected.name));
        // The windows it opens stay over the main window, as a modal window of a program should.
        if (window != windows.form1.get()) {
            QCOMPARE(window->parent(), windows.form1.get());
            QVERIFY(windows.secondary->madeCount() > 0);
        }
    }
    QDir::setCurrent(previous);
}

QTEST_MAIN(TestWindowNames)
#include "tst_window_names.moc"
