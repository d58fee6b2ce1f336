// A new card commissioned on the demo device from start to signed report, as an installer would
// do it: the main window of `k5t --demo`, the editor, «Пусконаладка УОО…», the report saved as
// PDF. Every click, key and typed field is counted; the count is printed. With K5T_SHOTS_DIR set,
// each step and the report's preview are saved there as pictures.
#include "app/gui/GuiStartup.h"
#include "ui/commissioning/CommissioningWindow.h"

#include <QAction>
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
        ++actions;
        QTimer::singleShot(0, &button, [&button] { QTest::mouseClick(&button, Qt::LeftButton); });
    }
    void type(QLineEdit& field, const QString& text)
    {
        ++actions;
        field.setFocus();
        QTest::keyClicks(&field, text);
    }
    void choose(QComboBox& list, int item)
    {
        ++actions;
        list.setFocus();
        while (list.currentIndex() < item)
            QTest::keyClick(&list, Qt::Key_Down);
    }
    void trigger(QAction& action)
    {
        ++actions;
        QTimer::singleShot(0, &action, [&action] { action.trigger(); });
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

private:
    QString m_shots;
};

// Drives the modal windows while they run: looks every 50 ms at what is on screen and does the
// next thing the installer would do there.
class ModalWalk : public QObject {
public:
    ModalWalk(Installer& hands, QString pdfPath) : m_hands(hands), m_pdf(std::move(pdfPath))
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
        if (modal->objectName() == QStringLiteral("reportPreview"))
            return leavePreview(*modal);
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
            return m_hands.click(*button("reportButton"));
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

    void leavePreview(QWidget& preview)
    {
        if (reportSaved) {
            ++m_hands.actions;
            preview.close();
            return;
        }
        if (m_saveAsked)
            return;
        m_saveAsked = true;
        m_hands.shoot(preview, QStringLiteral("6-report-preview"));
        m_hands.trigger(*preview.findChild<QAction*>(QStringLiteral("saveReportPdf")));
    }

    void saveReport(QFileDialog& dialog)
    {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) {
            failure = QStringLiteral("the file dialog has no file name field");
            return dialog.reject();
        }
        name->clear();
        m_hands.type(*name, m_pdf);
        ++m_hands.actions;
        QTest::keyClick(name, Qt::Key_Return);
        reportSaved = true;
    }

    Installer& m_hands;
    QString m_pdf;
    QTimer m_timer;
    QWidget* m_lastModal = nullptr;
    bool m_deviceShot = false;
    bool m_loopsOpened = false;
    QStringList m_answered;
    bool m_reportAsked = false;
    bool m_saveAsked = false;
};

}  // namespace

class CommissioningWalk : public QObject {
    Q_OBJECT

private slots:
    void aNewCardIsCommissionedOnTheDemoDeviceWithinThirtyActions();
};

void CommissioningWalk::aNewCardIsCommissionedOnTheDemoDeviceWithinThirtyActions()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // Qt's own file dialog, which the walk can type into, on every platform.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    Installer hands(qEnvironmentVariable("K5T_SHOTS_DIR"));
    {
        GuiServices services;
        services.options.demo = true;
        GuiWindows windows = createWindows(services);
        showMainWindow(windows);
        TForm1& form = *windows.form1;
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        hands.click(*form.findChild<QPushButton*>(QStringLiteral("BitBtn1")));
        QTest::qWait(0);
        hands.type(*form.findChild<QLineEdit*>(QStringLiteral("NCardEdit")), QStringLiteral("77"));
        hands.type(*form.findChild<QLineEdit*>(QStringLiteral("CodeUoo")), QStringLiteral("4711"));
        for (const char* name : {"Pin1Edit", "Ip1GsmEdit", "Port1GsmEdit", "APN1Edit", "Pin2Edit",
                                 "Ip2GsmEdit", "Port2GsmEdit", "APN2Edit"}) {
            auto* field = form.findChild<QLineEdit*>(QString::fromLatin1(name));
            if (field != nullptr && field->isEnabled() && field->text().isEmpty())
                hands.type(*field, walkValueFor(QString::fromLatin1(name)));
        }
        // Loop 1 guards the object; loop 2 stays off.
        hands.choose(*form.findChild<QComboBox*>(QStringLiteral("Cord1")), 1);
        hands.shoot(form, QStringLiteral("0-main-window"));

        ModalWalk modal(hands, pdf);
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
        QVERIFY(QFileInfo(pdf).size() > 0);
        if (const QString shots = qEnvironmentVariable("K5T_SHOTS_DIR"); !shots.isEmpty()) {
            QFile::remove(QDir(shots).filePath(QStringLiteral("7-report.pdf")));
            QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("7-report.pdf")));
        }
        QVERIFY(form.findChild<QLineEdit*>(QStringLiteral("ProgID1"))->text() != QString());
    }
    QDir::setCurrent(previous);
    qInfo("commissioning walk: %d user actions (at most 30)", hands.actions);
    QVERIFY(hands.actions <= 30);
}

QTEST_MAIN(CommissioningWalk)
#include "tst_commissioning_walk.moc"
