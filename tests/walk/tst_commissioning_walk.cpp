// A new card commissioned on the demo device from start to signed report, as an installer would
// do it: the main window of `k5t --demo`, the editor, «Пусконаладка УОО…», the report saved as
// PDF. Every click, key and typed field is counted; the count is printed. With K5T_SHOTS_DIR set,
// each step is saved there as pictures, the window and the whole screen, with the report.
#include "app/gui/GuiStartup.h"
#include "data/FirmwareGeneration.h"
#include "ui/commissioning/CommissioningWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>

using namespace k5t;

namespace {

// What the walk types into each required field it finds empty.
QString walkValueFor(const QString& field)
{
    if (field.contains(QLatin1String("Pin")))
        return QStringLiteral("1234");
    if (field.contains(QLatin1String("Port")))
        return QStringLiteral("5001");
    if (field.contains(QLatin1String("Ip")))
        return QStringLiteral("10.0.0.1");
    return QStringLiteral("internet");
}

// The installer's hands: each thing done counts one action.
class Installer {
public:
    explicit Installer(QString shots) : m_shots(std::move(shots)) {}

    int actions = 0;

    // The click is made from the event loop, not from the caller: a click that opens a modal
    // window would otherwise hold up the caller's timer until that window closes.
    void click(QAbstractButton& button)
    {
        count(button.text());
        QTimer::singleShot(0, &button, [&button] { QTest::mouseClick(&button, Qt::LeftButton); });
    }
    void type(QLineEdit& field, const QString& text)
    {
        count(field.objectName() + QStringLiteral(": ") + text);
        field.setFocus();
        QTest::keyClicks(&field, text);
    }
    void choose(QComboBox& list, int item)
    {
        count(list.objectName() + QStringLiteral(": ") + list.itemText(item));
        list.setFocus();
        while (list.currentIndex() != item)
            QTest::keyClick(&list, list.currentIndex() < item ? Qt::Key_Down : Qt::Key_Up);
    }
    // The window as drawn, and the whole screen as the installer sees it (the root window, as
    // ImageMagick's `import -window root` takes it).
    void shoot(QWidget& window, const QString& name) const
    {
        if (m_shots.isEmpty())
            return;
        (void)window.grab().save(QDir(m_shots).filePath(name + QStringLiteral(".png")));
        if (QScreen* screen = window.screen())
            (void)screen->grabWindow(0).save(
                QDir(m_shots).filePath(name + QStringLiteral("-screen.png")));
    }

    // With K5T_WALK_TRACE set, each action is listed as it is done.
    void count(const QString& what)
    {
        ++actions;
        if (qEnvironmentVariableIsSet("K5T_WALK_TRACE"))
            qInfo("action %d: %s", actions, qPrintable(what));
    }

private:
    QString m_shots;
};

// Drives the modal windows while they run: looks every 50 ms at what is on screen and does the
// next thing the installer would do there.
class ModalWalk : public QObject {
public:
    // `bindKey`: the installer touches a key the card does not hold during the walk test and
    // binds it to the card from there.
    ModalWalk(Installer& hands, bool bindKey) : m_hands(hands), m_bindKey(bindKey)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start(50);
    }

    QString failure;
    bool reportSaved = false;
    bool closed = false;

private:
    void step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (qEnvironmentVariableIsSet("K5T_WALK_TRACE") && modal != m_lastModal) {
            m_lastModal = modal;
            qInfo("modal: %s %s", modal ? modal->metaObject()->className() : "none",
                  modal ? qPrintable(modal->objectName()) : "");
        }
        if (modal == nullptr)
            return;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal))
            return saveReport(*dialog);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            failure = QStringLiteral("message: ") + box->text();
            return box->reject();
        }
        if (modal->objectName() == QStringLiteral("manualKeyDlg"))
            return confirmKey(*modal);
        if (auto* window = qobject_cast<CommissioningWindow*>(modal))
            return commission(*window);
        if (failure.isEmpty())
            failure = QStringLiteral("an unexpected window: %1 %2")
                          .arg(QString::fromLatin1(modal->metaObject()->className()),
                               modal->objectName());
    }

    void commission(CommissioningWindow& window)
    {
        // The installer acts on what the screen shows.
        if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed())
            return;
        CommissioningFlow& flow = window.flow();
        const CommissioningProgress& progress = flow.progress();
        for (int step = 0; step < kCommissioningStepCount; ++step) {
            const StepStatus& status = progress.status(static_cast<CommissioningStep>(step));
            if (status.state == StepState::Failed && failure.isEmpty())
                failure = commissioningStepTitle(static_cast<CommissioningStep>(step))
                          + QStringLiteral(": ") + status.reason;
        }
        if (!failure.isEmpty())
            return window.reject();
        const auto button = [&window](const char* name) {
            return window.findChild<QPushButton*>(QString::fromLatin1(name));
        };
        if (progress.status(CommissioningStep::Card).state == StepState::NotStarted) {
            m_hands.shoot(window, QStringLiteral("0-window"));
            return m_hands.click(*button("startButton"));
        }
        switch (flow.question()) {
        case FlowQuestion::SaveEdits:
            m_hands.shoot(window, QStringLiteral("1-card"));
            return m_hands.click(*button("saveEditsButton"));
        case FlowQuestion::ConfirmMismatch:
            // The demo device runs the newest firmware; the card is written as it is.
            m_hands.shoot(window, QStringLiteral("2-generation-mismatch"));
            return m_hands.click(*button("confirmMismatchButton"));
        case FlowQuestion::Jumper:
            m_hands.shoot(window, QStringLiteral("3-write-verified"));
            return m_hands.click(*button("jumperRemovedButton"));
        case FlowQuestion::Walking: return walk(window, *button("demoLoopsButton"));
        default: break;
        }
        if (flow.deviceBusy() && flow.deviceWorkStage() == 1 && !m_deviceShot) {
            m_deviceShot = true;
            m_hands.shoot(window, QStringLiteral("2-device-reading"));
        }
        if (!flow.hasReport())
            return;
        if (!m_reportAsked) {
            m_reportAsked = true;
            m_hands.shoot(window, QStringLiteral("5-finished"));
            return m_hands.click(*button("saveReportPdfButton"));
        }
        if (reportSaved && !closed) {
            closed = true;
            m_hands.click(*button("closeButton"));
        }
    }

    void walk(CommissioningWindow& window, QPushButton& loops)
    {
        // Each output the flow holds on is looked at and answered: one action each.
        if (const ChecklistItem* held = window.flow().heldItem();
            held != nullptr && !m_answered.contains(held->title)) {
            auto* works = window.findChild<QPushButton*>(QStringLiteral("worksButton"));
            if (works != nullptr && works->isVisible()) {
                m_answered << held->title;
                if (m_answered.size() == 1)
                    m_hands.shoot(window, QStringLiteral("4-walk-test-output-held"));
                return m_hands.click(*works);
            }
        }
        if (m_bindKey && m_loopsOpened && bindKey(window))
            return;
        if (m_loopsOpened)
            return;
        // The outputs are being switched by the flow; the loops are the installer's part.
        m_loopsOpened = true;
        m_hands.shoot(window, QStringLiteral("4-walk-test-started"));
        m_hands.click(loops);
        QTimer::singleShot(1500, &window, [this, &window] {
            m_hands.shoot(window, QStringLiteral("4-walk-test-live"));
        });
    }

    // The key goes to the reader; the card does not hold it, so the window offers to bind it.
    bool bindKey(CommissioningWindow& window)
    {
        if (!m_keyTouched) {
            m_keyTouched = true;
            m_hands.click(*window.findChild<QPushButton*>(QStringLiteral("demoKeyButton")));
            return true;
        }
        auto* bind = window.findChild<QPushButton*>(QStringLiteral("bindKeyButton"));
        if (m_keyBound || bind == nullptr || !bind->isVisible())
            return false;
        m_keyBound = true;
        m_hands.shoot(window, QStringLiteral("4-walk-test-foreign-key"));
        m_hands.click(*bind);
        return true;
    }

    // The key dialog comes with the key's code typed in; the first free subscriber takes it.
    void confirmKey(QWidget& dialog)
    {
        if (m_keyConfirmed)
            return;
        m_keyConfirmed = true;
        m_hands.shoot(dialog, QStringLiteral("4-walk-test-key-dialog"));
        m_hands.click(*dialog.findChild<QPushButton*>(QStringLiteral("okButton")));
    }

    // The name offered, in the folder the program works in, is taken as it is.
    void saveReport(QFileDialog& dialog)
    {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) {
            failure = QStringLiteral("the file dialog has no file name field");
            return dialog.reject();
        }
        if (reportSaved)
            return;
        m_hands.shoot(dialog, QStringLiteral("6-save-report"));
        m_hands.count(QStringLiteral("Enter: ") + name->text());
        QTest::keyClick(name, Qt::Key_Return);
        reportSaved = true;
    }

    Installer& m_hands;
    bool m_bindKey = false;
    QTimer m_timer;
    QWidget* m_lastModal = nullptr;
    bool m_deviceShot = false;
    bool m_loopsOpened = false;
    QStringList m_answered;
    bool m_keyTouched = false;
    bool m_keyBound = false;
    bool m_keyConfirmed = false;
    bool m_reportAsked = false;
};

}  // namespace

class CommissioningWalk : public QObject {
    Q_OBJECT

private slots:
    void aNewCardIsCommissionedOnTheDemoDevice_data();
    void aNewCardIsCommissionedOnTheDemoDevice();
};

// A card of the default generation; and one of generation 1, whose firmware binds keys, with a
// key bound to it from the walk test. Every output in use and SIM 2 are answered by the
// installer in both.
void CommissioningWalk::aNewCardIsCommissionedOnTheDemoDevice_data()
{
    QTest::addColumn<bool>("generationOne");
    QTest::addColumn<int>("mostActions");
    QTest::newRow("default generation") << false << 26;
    QTest::newRow("generation 1, a key bound in the walk test") << true << 30;
}

void CommissioningWalk::aNewCardIsCommissionedOnTheDemoDevice()
{
    QFETCH(bool, generationOne);
    QFETCH(int, mostActions);
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The report is saved under the name offered, in the folder the program works in.
    QDir::setCurrent(dir.path());
    // Qt's own file dialog, which the walk can type into, on every platform.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QString shots = qEnvironmentVariable("K5T_SHOTS_DIR");
    if (!shots.isEmpty()) {
        shots =
            QDir(shots).filePath(QString::fromLatin1(QTest::currentDataTag()).section(',', 0, 0));
        QDir().mkpath(shots);
    }
    Installer hands(shots);
    {
        GuiServices services;
        services.options.demo = true;
        GuiWindows windows = createWindows(services);
        showMainWindow(windows);
        TForm1& form = *windows.form1;
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        hands.click(*form.findChild<QPushButton*>(QStringLiteral("BitBtn1")));
        QTest::qWait(0);
        if (generationOne)
            hands.choose(*form.findChild<QComboBox*>(QStringLiteral("VersionCombo")),
                         generationNumber(FirmwareGeneration::From20_10To20_13));
        hands.type(*form.findChild<QLineEdit*>(QStringLiteral("NCardEdit")), QStringLiteral("77"));
        hands.type(*form.findChild<QLineEdit*>(QStringLiteral("CodeUoo")), QStringLiteral("4711"));
        for (const char* name : {"Pin1Edit", "Ip1GsmEdit", "Port1GsmEdit", "APN1Edit", "Pin2Edit",
                                 "Ip2GsmEdit", "Port2GsmEdit", "APN2Edit"}) {
            auto* field = form.findChild<QLineEdit*>(QString::fromLatin1(name));
            if (field != nullptr && field->isEnabled() && field->text().isEmpty())
                hands.type(*field, walkValueFor(QString::fromLatin1(name)));
        }
        // Loop 1 guards the object; loop 2 stays off. The relay lights a lamp on alarm; the
        // buzzer stays off, so the walk test neither switches nor asks about it.
        hands.choose(*form.findChild<QComboBox*>(QStringLiteral("Cord1")), 1);
        hands.choose(*form.findChild<QComboBox*>(QStringLiteral("RelayComboBox1")), 1);
        hands.shoot(form, QStringLiteral("0-main-window"));

        ModalWalk modal(hands, generationOne);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&modal] {
            modal.failure = QStringLiteral("the walk did not end within two minutes");
            if (QWidget* window = QApplication::activeModalWidget())
                window->close();
        });
        deadline.start(120000);
        hands.click(*form.findChild<QPushButton*>(QStringLiteral("commissioningBtn")));
        QTRY_VERIFY_WITH_TIMEOUT(modal.closed || !modal.failure.isEmpty(), 130000);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY2(modal.failure.isEmpty(), qPrintable(modal.failure));
        QVERIFY(modal.closed);
        const QFileInfoList pdfs =
            QDir(dir.path()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        QVERIFY(pdfs.front().size() > 0);
        if (!shots.isEmpty()) {
            QFile::remove(QDir(shots).filePath(QStringLiteral("7-report.pdf")));
            QFile::copy(pdfs.front().filePath(),
                        QDir(shots).filePath(QStringLiteral("7-report.pdf")));
        }
        QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("ProgID1"))->text() != QString());
        if (generationOne) {
            const Card card = services.database.card(services.database.currentIndex);
            QVERIFY(std::any_of(card.keys.begin(), card.keys.end(), isKeyInstalled));
        }
    }
    QDir::setCurrent(previous);
    qInfo("commissioning walk, %s: %d user actions (at most %d)", QTest::currentDataTag(),
          hands.actions, mostActions);
    QVERIFY(hands.actions <= mostActions);
}

QTEST_MAIN(CommissioningWalk)
#include "tst_commissioning_walk.moc"
