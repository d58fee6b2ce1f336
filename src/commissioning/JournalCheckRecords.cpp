#include "JournalCheckRecords.h"

#include "data/MessageSink.h"
#include "records/CardComparison.h"
#include "records/DeviceRecord.h"
#include "server/WaitingRecords.h"

#include <utility>

namespace k5t {

JournalCheckRecords::JournalCheckRecords(const RecordsPlace& place, MessageSink& messages)
    : m_place(place), m_records(place), m_checks(m_records), m_jobs(m_records), m_messages(messages)
{}

JournalCheckRecords::~JournalCheckRecords()
{
    releaseKeptHere();
}

bool JournalCheckRecords::store(ControlSession& session)
{
    if (session.id < 0) {
        ControlSession here = session;
        here.id = -session.id;
        if (waitingChecks().update(here))
            return true;
        tellOnce();
        return false;
    }
    // A new check: the one before, kept here, has had its facts and may move.
    if (session.id == 0)
        releaseKeptHere();
    if (session.id == 0 ? m_checks.add(session) : m_checks.update(session)) {
        m_lastStored = session;
        return true;
    }
    if (m_records.problemKind() == RecordsProblem::ServerAway && keepHere(session))
        return true;
    tellOnce();
    return false;
}

// The whole check, as it stands, goes on in the waiting file; what the server holds of it from
// before is brought up to date when it moves.
bool JournalCheckRecords::keepHere(ControlSession& session)
{
    const QString serverProblem = m_records.problem();
    ControlSession here = session;
    here.id = 0;
    if (!waitingChecks().add(here))
        return false;
    holdWaitingCheck(m_place.file, here.id);
    m_keptHere.push_back(here.id);
    session.id = -here.id;
    m_lastStored.reset();
    if (!std::exchange(m_toldKeptHere, true))
        m_messages.showMessage(QStringLiteral("Внимание"),
                               keptHereText(QStringLiteral("Проверка"), serverProblem));
    return true;
}

ControlSessionJournal JournalCheckRecords::waitingChecks()
{
    if (!m_waiting)
        m_waiting = std::make_unique<RecordsDatabase>(m_place.file);
    return ControlSessionJournal(*m_waiting);
}

void JournalCheckRecords::releaseKeptHere()
{
    for (const qint64 id : m_keptHere)
        releaseWaitingCheck(m_place.file, id);
    m_keptHere.clear();
}

std::optional<ControlSession> JournalCheckRecords::latestCheck(const Card& card, int row)
{
    return m_checks.latestOfDevice(card.deviceCode, row);
}

std::optional<ControlSession> JournalCheckRecords::unfinishedCheck(const Card& card, int row)
{
    return m_checks.unfinishedOfDevice(card.deviceCode, row);
}

std::vector<ControlSession> JournalCheckRecords::checks(const Card& card, int row)
{
    return m_checks.allOfDevice(card.deviceCode, row);
}

bool JournalCheckRecords::fixFacts(qint64 checkId, const FixedCheckFacts& facts)
{
    if (checkId < 0 ? waitingChecks().fixFacts(-checkId, facts) : m_checks.fixFacts(checkId, facts))
        return true;
    // The check is on the server, its facts are not: both wait here, and the move joins them.
    if (checkId > 0 && m_records.problemKind() == RecordsProblem::ServerAway && m_lastStored
        && m_lastStored->id == checkId) {
        ControlSession session = *m_lastStored;
        if (keepHere(session) && waitingChecks().fixFacts(-session.id, facts))
            return true;
    }
    tellOnce();
    return false;
}

std::optional<FixedCheckFacts> JournalCheckRecords::fixedFacts(qint64 checkId)
{
    return checkId < 0 ? waitingChecks().fixedFacts(-checkId) : m_checks.fixedFacts(checkId);
}

// The card is compared as it stands now: a card changed since the read no longer matches it, which
// is what the installer has to know before signing.
std::optional<ReadBackComparison> JournalCheckRecords::latestReadBack(const Card& card, int row)
{
    const std::optional<JournalEntry> read = m_jobs.lastSuccessfulRead(card.deviceCode, row);
    if (!read)
        return std::nullopt;
    const std::optional<DeviceRecord> device = deviceRecordOf(read->image);
    if (!device)
        return std::nullopt;
    return ReadBackComparison{read->timeUtc.toMSecsSinceEpoch(),
                              int(compareWithDevice(card, *device).size()), read->firmwareVersion};
}

void JournalCheckRecords::tellOnce()
{
    if (std::exchange(m_told, true))
        return;
    m_messages.showMessage(QStringLiteral("Внимание"),
                           QStringLiteral("Проверка не записана в журнал. %1").arg(problem()));
}

}  // namespace k5t
