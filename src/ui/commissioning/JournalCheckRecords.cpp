#include "JournalCheckRecords.h"

#include "data/MessageSink.h"

#include <utility>

namespace k5t {

JournalCheckRecords::JournalCheckRecords(const QString& journalPath, MessageSink& messages)
    : m_records(journalPath), m_checks(m_records), m_jobs(m_records), m_messages(messages)
{
}

bool JournalCheckRecords::store(ControlSession& session)
{
    if (m_checks.add(session))
        return true;
    tellOnce();
    return false;
}

std::optional<ControlSession> JournalCheckRecords::latestCheck(const Card& card, int row)
{
    return m_checks.latestOfDevice(card.deviceCode, row);
}

// The field-by-field comparison of a read-back with its card is not in the records layer yet:
// until it is, the report claims no match rather than a wrong one.
std::optional<ReadBackComparison> JournalCheckRecords::latestReadBack(const Card&, int)
{
    return std::nullopt;
}

void JournalCheckRecords::tellOnce()
{
    if (std::exchange(m_told, true))
        return;
    m_messages.showMessage(QStringLiteral("Внимание"),
                           QStringLiteral("Проверка не записана в журнал. %1").arg(problem()));
}

}  // namespace k5t
