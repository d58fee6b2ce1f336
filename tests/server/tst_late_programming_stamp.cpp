// A commissioning write stopped after the device took its end frame still succeeds, after the
// window let go of the card. The stamp then belongs to the revision the device got: when a save of
// the card came in between, on a file base or from another installer on a server base, the stamp
// is not moved onto it, and the installer is told.
#include "../data/CardFixtures.h"
#include "commissioning/CheckRecords.h"
#include "commissioning/CommissioningFlow.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "emulator/SampleDeviceImage.h"
#include "platform/Clock.h"
#include "server/InstallersServer.h"
#include "server/ServerAddress.h"
#include "server/ServerCardSaving.h"
#include "server/ServerCardStorage.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

constexpr int kLateSlot = 0;

std::uint16_t lateCrcAtEnd(const QByteArray& image)
{
    const auto low = static_cast<std::uint8_t>(image.at(image.size() - 2));
    const auto high = static_cast<std::uint8_t>(image.at(image.size() - 1));
    return static_cast<std::uint16_t>(low | (high << 8));
}

Card renamed(Card card, const QString& objectName)
{
    setFieldText(card.objectName, objectName);
    return card;
}

// The programming device keeps the job's thread at the end frame until let go, so that the stop
// comes when the write can no longer be kept out of the device.
struct EndFrameGate {
    QSemaphore taken;
    QSemaphore letGo;

    void watch(ProgrammingDevice& device)
    {
        device.setRequestObserver([this](const ProgrammingRequest& request) {
            if (request.kind != HostMessageKind::Frame || request.frameDataLength != 0)
                return;
            taken.release();
            letGo.acquire();
        });
    }
    ~EndFrameGate() { letGo.release(100); }  // a failed case must not leave the job waiting
};

// The devices, and the commissioning flow on `database` with an editor that holds no edits.
struct LateBench {
    RealClock clock;
    ProgrammingDevice programming{clock};
    EmulatedD2xx jobCable{clock};
    ControlDevice control{clock};
    EmulatedD2xx controlCable{clock};
    CheckRecordsInMemory records;
    test::RecordingMessageSink messages;

    LateBench()
    {
        programming.setStoredImage(sampleDeviceImage(2));
        jobCable.attach("K5TLATE1", programming, "K5T cable");
        controlCable.attach("K5TCTRL1", control, "K5T control cable");
    }

    std::unique_ptr<CommissioningFlow> flow(CardDatabase& database)
    {
        CommissioningEditor editor;
        editor.currentSlot = [&database] { return database.currentIndex; };
        editor.hasUnsavedEdits = [] { return false; };
        editor.saveEdits = [] { return std::optional<QString>(); };
        editor.fixInEditor = [] {};
        editor.cableSerial = [] { return QStringLiteral("K5TLATE1"); };
        editor.addJournalEntry = [](const JournalEntry&) {};
        return std::make_unique<CommissioningFlow>(
            database, CommissioningFlow::Devices{jobCable, controlCable}, std::move(editor),
            records, messages, clock);
    }
};

Card cardToProgram()
{
    Card card = test::checkedCard(4711, QStringLiteral("77"));
    card.firmwareVersion = 2;
    card.keys = {};
    setFieldText(card.objectName, QStringLiteral("Иван"));
    return card;
}

std::unique_ptr<CardDatabase> serverBase(const QString& url)
{
    auto database = std::make_unique<CardDatabase>();
    database->setStorage(std::make_unique<ServerCardStorage>(*readServerAddress(url).address));
    return database;
}

}  // namespace

class LateProgrammingStampTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aLateStopStampsOnlyTheRevisionWritten_data();
    void aLateStopStampsOnlyTheRevisionWritten();

private:
    QString sql(const QString& statement)
    {
        QString output;
        if (!m_server->psql(m_base, statement, &output))
            qWarning("%s", qPrintable(m_server->error()));
        return output;
    }
    void makeServerBase();

    QTemporaryDir m_dir;
    std::unique_ptr<InstallersServer> m_installers;
    PgCluster* m_server = nullptr;
    QString m_base;
    int m_bases = 0;
};

void LateProgrammingStampTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_installers = std::make_unique<InstallersServer>();
    QVERIFY2(m_installers->isReady(), qPrintable(m_installers->error()));
    m_server = &m_installers->cluster();
}

void LateProgrammingStampTest::makeServerBase()
{
    m_base = m_installers->newBase(QStringLiteral("late"));
    QVERIFY2(!m_base.isEmpty(), qPrintable(m_installers->error()));
}

void LateProgrammingStampTest::aLateStopStampsOnlyTheRevisionWritten_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<bool>("savedInBetween");
    QTest::newRow("file base, card unchanged") << false << false;
    QTest::newRow("file base, card saved in between") << false << true;
    QTest::newRow("server base, card unchanged") << true << false;
    QTest::newRow("server base, another installer saved in between") << true << true;
}

void LateProgrammingStampTest::aLateStopStampsOnlyTheRevisionWritten()
{
    QFETCH(bool, onServer);
    QFETCH(bool, savedInBetween);
    const QString fileName = m_dir.filePath(QStringLiteral("cards-%1.dat").arg(++m_bases));
    std::unique_ptr<CardDatabase> ivan;
    std::unique_ptr<CardDatabase> petr;
    if (onServer) {
        makeServerBase();
        ivan = serverBase(m_server->url(m_base, QStringLiteral("ivan")));
        petr = serverBase(m_server->url(m_base, QStringLiteral("petr")));
        QCOMPARE(ivan->load().status, LoadStatus::Loaded);
    } else {
        ivan = std::make_unique<CardDatabase>(fileName);
    }
    LateBench bench;
    ivan->store(kLateSlot, cardToProgram());
    QVERIFY(ivan->save(bench.messages));
    ivan->currentIndex = kLateSlot;
    if (petr)
        QCOMPARE(petr->load().status, LoadStatus::Loaded);
    const std::uint16_t stampBefore = ivan->card(kLateSlot).progId;

    auto flow = bench.flow(*ivan);
    EndFrameGate gate;  // goes before the flow, which waits for its job
    gate.watch(bench.programming);
    flow->start();
    QTRY_VERIFY_WITH_TIMEOUT(gate.taken.available() > 0, 30000);

    const Card theirs = renamed(ivan->card(kLateSlot), QStringLiteral("Пётр"));
    if (savedInBetween && petr) {
        petr->store(kLateSlot, theirs);
        QVERIFY(petr->save(bench.messages));
        // Ivan's window is not holding the card: the other installer's save is taken.
        QTRY_COMPARE_WITH_TIMEOUT(fieldText(ivan->card(kLateSlot).objectName),
                                  QStringLiteral("Пётр"), 5000);
    } else if (savedInBetween) {
        ivan->store(kLateSlot, theirs);
        QVERIFY(ivan->save(bench.messages));
    }
    QVERIFY(bench.messages.messages.isEmpty());

    // The stop comes once the end frame is out; the device answers "OK" all the same.
    gate.letGo.release();
    flow->shutDown();
    QCOMPARE(bench.programming.completedWrites(), 1);
    const std::uint16_t written = lateCrcAtEnd(bench.programming.writtenImage());

    CardDatabase reread(fileName);
    if (onServer) {
        const auto held = readServerCard(
            *static_cast<ServerCardStorage*>(ivan->storage())->connection(), kLateSlot);
        QVERIFY(held.has_value());
        QCOMPARE(QStringLiteral("%1 %2").arg(held->revision).arg(held->changedBy),
                 savedInBetween ? QStringLiteral("2 petr") : QStringLiteral("2 ivan"));
        reread.store(kLateSlot, held->card);
    } else {
        QCOMPARE(reread.load().status, LoadStatus::Loaded);
    }
    for (const CardDatabase* base : {ivan.get(), &reread}) {
        const Card& card = base->card(kLateSlot);
        QCOMPARE(fieldText(card.objectName),
                 savedInBetween ? QStringLiteral("Пётр") : QStringLiteral("Иван"));
        QCOMPARE(std::uint16_t{card.progId}, savedInBetween ? stampBefore : written);
    }
    if (savedInBetween) {
        QCOMPARE(bench.messages.messages.size(), 1);
        QVERIFY2(bench.messages.messages[0].second.contains(QStringLiteral("не перенесена")),
                 qPrintable(bench.messages.messages[0].second));
    } else {
        QVERIFY(bench.messages.messages.isEmpty());
    }
}

QTEST_MAIN(LateProgrammingStampTest)
#include "tst_late_programming_stamp.moc"
