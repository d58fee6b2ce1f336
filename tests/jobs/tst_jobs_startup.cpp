// The program as start-up builds it: `k5t --demo` and `k5t --port` reach a device for programming
// and reading through the real message boxes and the real modal read-back view, which a timer
// answers the way a user would.
#include "app/gui/GuiStartup.h"
#include "common/MainWindowAccess.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabaseFile.h"
#include "data/DayDate.h"
#include "data/Text1251.h"
#include "records/ControlSessionJournal.h"
#include "records/DatabaseBackups.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <utility>

using namespace k5t;

namespace {

// Two tests run start-up's own window construction in a fresh temporary directory, made current
// because the card database and journal are opened by relative name. Each saves a card database
// first, builds the windows, then drives them through widgets and actions found by object name. A
// ModalAnswerer has to exist before anything modal opens, since its timer is what ends the modal's
// nested event loop. The first test also reads the journal and backups from disk once the windows
// are gone.
const QString kEmulator = QStringLiteral(K5T_BIN_DIR "/k5t-emulator");

// Says OK to every message box and closes the read-back view, noting what each showed.
class ModalAnswerer {
public:
    QStringList messages;
    QString versionShown;
    QString codeShown;
    QString matchShown;
    int reportsShown = 0;

    ModalAnswerer()
    {
        // The timer is a member, so it dies with this object and the lambda cannot run on a stale
        // pointer. Modal loops still deliver timeouts, which lets an answer arrive while the code
        // that opened the box is blocked.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(20);
    }

private:
    void answer()
    {
        // With no modal open this is null, both casts give null, and the tick does nothing.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // The text is taken before accept(), because the box may be gone once its loop ends.
            messages << box->text();
            box->accept();
        } else if (auto* view = qobject_cast<QDialog*>(modal);
                   view && view->objectName() == QStringLiteral("Form2")) {
            versionShown = view->findChild<QLineEdit*>(QStringLiteral("versionEdit"))->text();
            codeShown = view->findChild<QLineEdit*>(QStringLiteral("CodeUoo"))->text();
            matchShown = view->findChild<QLabel*>(QStringLiteral("matchLabel"))->text();
            // The read-back view ignores Escape and a window close, so only its own button can end
            // it.
            view->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        } else if (view && view->objectName() == QStringLiteral("reportPreview")) {
            // The `view` set in the previous condition is still in scope here, and is null when
            // the modal is not a dialog.
            ++reportsShown;
            view->reject();
        }
    }

    QTimer m_timer;
};

// Runs the emulator process for the lifetime of the object and takes the port from its first
// output line. If the process does not start, stays silent for five seconds or prints something
// else first, `port` stays empty, which callers must check.
class Emulator {
public:
    Emulator()
    {
        m_process.start(kEmulator, {});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000)) {
            const QString first = QString::fromUtf8(m_process.readLine()).trimmed();
            // The prefix is six characters long, so "port: X" leaves "X".
            if (first.startsWith(QStringLiteral("port: ")))
                port = first.mid(6);
        }
    }
    ~Emulator()
    {
        // Asks the process to end and waits, so that QProcess is not destroyed while it still
        // runs.
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    QString port;

private:
    QProcess m_process;
};

}  // namespace

class JobsStartupTest : public QObject {
    Q_OBJECT

private slots:
    void programThenReadBack_data();
    void programThenReadBack();
    void theCardListReportsWithoutTheControlWindow();
};

void JobsStartupTest::programThenReadBack_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("k5t --demo") << true;
    QTest::newRow("k5t --port against k5t-emulator") << false;
}

// Programs the first card, reads the device back, and compares the view with the card just
// written. Both data rows expect the same results, apart from the title suffix.
void JobsStartupTest::programThenReadBack()
{
    QFETCH(bool, demo);
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    std::vector<Card> cards(kSlotCount);
    cards[0].deviceCode = 4242;
    setFieldText(cards[0].cardNumber, QStringLiteral("К-4242"));
    cards[0].firmwareVersion = 2;
    cards[0].changedAt = daysFromDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    test::RecordingMessageSink sink;
    QVERIFY(saveCardDatabase(QStringLiteral("ProgInfo_20.K5T"), cards, Card{}, sink));
    Emulator emulator;
    // The emulator is started for both rows, but only the port row depends on it.
    if (!demo)
        QVERIFY(!emulator.port.isEmpty());

    {
        // This scope destroys the windows, then the services, before the journal is opened again
        // below.
        GuiServices services;
        services.options.demo = demo;
        services.options.portPath = demo ? QString() : emulator.port;
        GuiWindows windows = createWindows(services);
        TForm1& form1 = *windows.form1;
        QCOMPARE(form1.windowTitle().endsWith(QStringLiteral(" - Демо")), demo);
        QCOMPARE(windows.secondary->madeCount(), 0);  // each is made when first needed
        ModalAnswerer user;

        form1.findChild<QPushButton*>(QStringLiteral("ProgBtn"))->click();
        // The wait runs the event loop, which the job's hand-back to the window needs in order to
        // finish.
        QVERIFY(QTest::qWaitFor([&form1] { return TForm1TestAccess::jobThreadCount(form1) == 0; },
                                30'000));
        QCOMPARE(user.messages.size(), 1);
        QVERIFY(user.messages.first().startsWith(QStringLiteral("Программирование произведено")));
        QVERIFY(services.database.card(0).programmedAt > 0);

        form1.findChild<QPushButton*>(QStringLiteral("SpeedButton1"))->click();
        QVERIFY(QTest::qWaitFor([&form1] { return TForm1TestAccess::jobThreadCount(form1) == 0; },
                                30'000));
        // Still the one message from programming: a successful read opens the view and adds no
        // message box.
        QCOMPARE(user.messages.size(), 1);
        QCOMPARE(user.versionShown, QStringLiteral("20.14.0"));
        QCOMPARE(user.codeShown, QStringLiteral("4242"));  // what was just written
        // Rows are shown counting from one, so cards[0] is row 1.
        QCOMPARE(user.matchShown, QStringLiteral("Совпадает с карточкой строки 1"));
        QCOMPARE(windows.secondary->madeCount(), 1);  // the read-back view alone
        QCOMPARE(windows.secondary->form2().parent(), &form1);
        QCOMPARE(TForm1TestAccess::cableSerial(form1).isEmpty(), false);
    }
    // The run left its journal and, before its one save, a backup of the file it found.
    RecordsDatabase records(QStringLiteral("ProgInfo_20.journal.sqlite"));
    // Entries come newest first: the read, done second, is entries[0].
    const std::vector<JournalEntry> entries = ProgrammingJournal(records).entries();
    QCOMPARE(entries.size(), std::size_t{2});
    QCOMPARE(entries[0].operation, JournalOperation::Reading);
    QCOMPARE(entries[1].operation, JournalOperation::Programming);
    QCOMPARE(entries[1].outcome, JournalOutcome::Ok);
    // Reading gave back the image that was written, so both entries refer to the same stored one.
    QCOMPARE(entries[0].imageId, entries[1].imageId);
    RealClock clock;
    QCOMPARE(DatabaseBackups(QStringLiteral("ProgInfo_20.K5T"), clock).list().size(),
             std::size_t{1});
    // Leaves the temporary directory before `dir` removes it at the end of the function.
    QDir::setCurrent(previous);
}

// "Отчёт о проверке…" in the card list's menu reads the journal; the control window, made only when
// first opened, is not made for it.
void JobsStartupTest::theCardListReportsWithoutTheControlWindow()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    std::vector<Card> cards(kSlotCount);
    cards[0].deviceCode = 4242;
    cards[0].changedAt = daysFromDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    test::RecordingMessageSink sink;
    QVERIFY(saveCardDatabase(QStringLiteral("ProgInfo_20.K5T"), cards, Card{}, sink));
    {
        GuiServices services;
        services.options.demo = true;
        GuiWindows windows = createWindows(services);
        auto* report = windows.form1->findChild<QAction*>(QStringLiteral("checkReportAction"));
        QVERIFY(report);
        ModalAnswerer user;
        // trigger() returns only after the answerer has closed the box, so the messages can be
        // compared at once.
        report->trigger();
        QCOMPARE(user.messages,
                 QStringList{QStringLiteral("Для этой карточки нет записанных проверок.")});

        {
            // The check is added through a separate connection to the journal, closed again before
            // the report is asked for a second time.
            RecordsDatabase records(QStringLiteral("ProgInfo_20.journal.sqlite"));
            ControlSession check;
            // Row 1 with code 4242 matches cards[0], the card the report is about.
            check.row = 1;
            check.deviceCode = 4242;
            check.cardNumber = QStringLiteral("");
            check.objectName = QStringLiteral("");
            // Started 60 s ago and ended 30 s later, so the check lies wholly in the past.
            check.startedAtMs = QDateTime::currentMSecsSinceEpoch() - 60'000;
            check.endedAtMs = check.startedAtMs + 30'000;
            check.answers = 30;  // a check the device answered; an empty one is not the default
            QVERIFY(ControlSessionJournal(records).add(check));
        }
        report->trigger();
        QCOMPARE(user.reportsShown, 1);
        // The count is unchanged from the first trigger: this time the preview opened instead of
        // the message.
        QCOMPARE(user.messages.size(), 1);
        QCOMPARE(windows.secondary->madeCount(), 0);
    }
    QDir::setCurrent(previous);
}

QTEST_MAIN(JobsStartupTest)
#include "tst_jobs_startup.moc"
