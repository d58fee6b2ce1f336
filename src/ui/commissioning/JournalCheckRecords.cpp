/*
 * Stores and looks up checks by device code and row, and compares a card with the last successful
 * read of its device. Both journals work over one records database. Lookups pass on what the
 * journals answer, while a failed write returns false after going through tellOnce(), so the
 * caller can carry on.
 */
#include "JournalCheckRecords.h"

#include "data/MessageSink.h"
#include "records/CardComparison.h"
#include "records/DeviceRecord.h"

#include <utility>

namespace k5t {

// m_records must stay declared before the two journals: members are built in declaration order,
// and both take it in their constructors.
JournalCheckRecords::JournalCheckRecords(const QString& journalPath, MessageSink& messages)
    : m_records(journalPath), m_checks(m_records), m_jobs(m_records), m_messages(messages)
{}

bool JournalCheckRecords::store(ControlSession& session)
{
    // An id of 0 means the check is not yet in the journal and is added; with an id such as 7 it
    // is updated.
    if (session.id == 0 ? m_checks.add(session) : m_checks.update(session))
        return true;
    tellOnce();
    return false;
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
    if (m_checks.fixFacts(checkId, facts))
        return true;
    tellOnce();
    return false;
}

std::optional<FixedCheckFacts> JournalCheckRecords::fixedFacts(qint64 checkId)
{
    return m_checks.fixedFacts(checkId);
}

// The card is compared as it stands now: a card changed since the read no longer matches it, which
// is what the installer has to know before signing.
std::optional<ReadBackComparison> JournalCheckRecords::latestReadBack(const Card& card, int row)
{
    const std::optional<JournalEntry> read = m_jobs.lastSuccessfulRead(card.deviceCode, row);
    if (!read)
        return std::nullopt;
    const std::optional<DeviceRecord> device = deviceRecordOf(read->image);
    // An image that yields no device record is answered like no read at all.
    if (!device)
        return std::nullopt;
    return ReadBackComparison{read->timeUtc.toMSecsSinceEpoch(),
                              int(compareWithDevice(card, *device).size()), read->firmwareVersion};
}

void JournalCheckRecords::tellOnce()
{
    // exchange() sets the flag and returns its old value: false on the first failure, which shows
    // the message, true on later ones.
    if (std::exchange(m_told, true))
        return;
    m_messages.showMessage(QStringLiteral("Внимание"),
                           QStringLiteral("Проверка не записана в журнал. %1").arg(problem()));
}

}  // namespace k5t
