#include "common/RecordingMessageSink.h"
#include "common/ScriptedMessageService.h"
#include "data/CardDatabase.h"
#include "data/Text1251.h"
#include "platform/Clock.h"
#include "server/InstallersServer.h"
#include "server/ServerAddress.h"
#include "server/ServerCardStorage.h"
#include "ui/main/TForm1.h"
#include "ui_main/MainWindowFixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace k5t;

namespace {

// The longest the window's thread may be held, with room for a loaded machine: the window waits
// about two seconds for the server at most.
constexpr qint64 kLongestHoldMs = 3000;

// Server processes stopped as a debugger or an overloaded host would stop them: alive, holding
// their connections open, answering nothing. Started again when the test ends, however it ends.
class StoppedProcesses {
public:
    explicit StoppedProcesses(const QStringList& ids)
    {
        for (const QString& id : ids)
            if (::kill(id.toInt(), SIGSTOP) == 0)
                m_ids << id.toInt();
    }
    ~StoppedProcesses() { goOn(); }
    StoppedProcesses(const StoppedProcesses&) = delete;
    StoppedProcesses& operator=(const StoppedProcesses&) = delete;

    [[nodiscard]] qsizetype count() const { return m_ids.size(); }
    void goOn()
    {
        for (const int id : std::as_const(m_ids))
            ::kill(id, SIGCONT);
        m_ids.clear();
    }

private:
    QList<int> m_ids;
};

// The longest time the event loop left a 50 ms timer waiting while it ran for `ms`.
qint64 longestEventLoopGap(int ms)
{
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longest = std::max(longest, sinceTick.restart()); });
    sinceTick.start();
    tick.start();
    QTest::qWait(ms);
    return std::max(longest, sinceTick.elapsed());
}

}  // namespace

// A server that stops answering, with its connections still open: the window goes on, says the
// server does not answer, keeps the installer's edit, and saves it once the server answers again.
class ServerUnansweredTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aServerThatDoesNotAnswerNeverHoldsTheWindow_data();
    void aServerThatDoesNotAnswerNeverHoldsTheWindow();

private:
    QString sql(const QString& statement) { return m_installers->sql(m_base, statement).trimmed(); }
    QLineEdit& box(const char* name) const
    {
        return *m_window->findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<InstallersServer> m_installers;
    QString m_base;
    test::ScriptedMessageService m_messages;
    VirtualClock m_clock;
    std::unique_ptr<CardDatabase> m_database;
    std::unique_ptr<TForm1> m_window;
};

void ServerUnansweredTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_installers = std::make_unique<InstallersServer>();
    QVERIFY2(m_installers->isReady(), qPrintable(m_installers->error()));
}

void ServerUnansweredTest::aServerThatDoesNotAnswerNeverHoldsTheWindow_data()
{
    QTest::addColumn<bool>("wholeServer");
    QTest::newRow("the window's session stopped") << false;
    QTest::newRow("the whole server stopped") << true;
}

void ServerUnansweredTest::aServerThatDoesNotAnswerNeverHoldsTheWindow()
{
    QFETCH(bool, wholeServer);
    m_base = m_installers->newBase(QStringLiteral("unanswered"));
    QVERIFY2(!m_base.isEmpty(), qPrintable(m_installers->error()));
    {
        CardDatabase petr(m_dir.filePath(QStringLiteral("petr.K5T")));
        petr.setStorage(std::make_unique<ServerCardStorage>(
            *readServerAddress(m_installers->url(m_base, "petr")).address));
        QCOMPARE(petr.load().status, LoadStatus::Loaded);
        Card card = test::fullCard();
        setFieldText(card.objectName, QStringLiteral("Склад"));
        petr.store(0, card);
        test::RecordingMessageSink messages;
        QVERIFY2(
            petr.save(messages),
            qPrintable(messages.messages.isEmpty() ? QString() : messages.messages.front().second));
    }
    m_database = std::make_unique<CardDatabase>(m_dir.filePath(QStringLiteral("records.K5T")));
    auto storage = std::make_unique<ServerCardStorage>(
        readServerAddress(m_installers->url(m_base, "ivan")).address->forWindow());
    ServerCardStorage& ivan = *storage;
    m_database->setStorage(std::move(storage));
    m_window = std::make_unique<TForm1>(*m_database, m_messages, m_clock);
    connect(&ivan, &ServerCardStorage::reachabilityChanged, m_window.get(), &TForm1::showBaseState);
    m_window->show();
    m_window->BitBtn1Click();
    box("Edit1").setText(QStringLiteral("Склад Ивана"));

    {
        const QStringList ids = m_installers->cluster().processIds(QStringLiteral("ivan"));
        StoppedProcesses stopped(wholeServer ? ids : ids.mid(1));
        QVERIFY(stopped.count() >= (wholeServer ? 2 : 1));
        QElapsedTimer saving;
        saving.start();
        m_window->BitBtn2Click();
        const qint64 saveHeld = saving.elapsed();
        QVERIFY2(saveHeld < kLongestHoldMs, qPrintable(QString::number(saveHeld)));
        QVERIFY2(m_messages.lastText().contains(QStringLiteral("остаются в окне")),
                 qPrintable(m_messages.lastText()));
        QCOMPARE(box("Edit1").text(), QStringLiteral("Склад Ивана"));
        // The connection is checked every two seconds meanwhile, the window free throughout.
        const qint64 gap = longestEventLoopGap(7000);
        QVERIFY2(gap < kLongestHoldMs, qPrintable(QString::number(gap)));
        qInfo("save held the window %lld ms; longest event-loop gap after it %lld ms", saveHeld,
              gap);
        if (wholeServer) {
            const auto* notice = m_window->findChild<QLabel*>(QStringLiteral("baseNotice"));
            QVERIFY2(notice->text().contains(QStringLiteral("Несохранённые изменения остаются")),
                     qPrintable(notice->text()));
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(ivan.isReachable(), 15'000);
    m_window->BitBtn2Click();
    QCOMPARE(sql(QStringLiteral("SELECT changed_by FROM k5t.cards WHERE slot = 0")),
             QStringLiteral("ivan"));
    m_window.reset();
    m_database.reset();
}

QTEST_MAIN(ServerUnansweredTest)
#include "tst_server_unanswered.moc"
