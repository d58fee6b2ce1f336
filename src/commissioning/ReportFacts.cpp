/*
 * Gathers what a commissioning report states and freezes the part that could change after the
 * check. When a check ends, fixCheckFacts stores the card and the latest read-back under its id;
 * reportFacts later prefers those stored facts to the current ones. latestCheckFacts finds the
 * newest check and goes the same way.
 */
#include "ReportFacts.h"

#include "CheckFailures.h"
#include "report/ChartsModuleLoader.h"

namespace k5t {

CommissioningFacts reportFacts(const Card& card, int row, const ControlSession& session,
                               CheckRecords& records, qint64 nowMs)
{
    CommissioningFacts facts;
    facts.card = card;
    facts.session = session;
    // A running check has no fixed facts yet, and id 0 means it was never stored. Negative ids are
    // looked up too, as they name checks waiting on this computer.
    const std::optional<FixedCheckFacts> fixed =
        session.endedAtMs > 0 && session.id != 0 ? records.fixedFacts(session.id) : std::nullopt;
    if (fixed) {
        facts.card = fixed->card;
        // Fixed facts without a read-back leave it empty: a read made after the check must not
        // slip into its report.
        if (fixed->readBackAtMs)
            facts.readBack = ReadBackComparison{*fixed->readBackAtMs, fixed->readBackDifferences,
                                                fixed->readBackVersion};
    } else {
        facts.readBack = records.latestReadBack(card, row);
    }
    // Runs after the card and read-back are chosen, so the failures agree with what the report
    // shows.
    facts.failures = checkFailures(facts.card, session, facts.readBack);
    const qint64 endMs = session.endedAtMs > 0 ? session.endedAtMs : nowMs;
    // Without the charts module the report goes without its picture.
    const ChartsModuleFunctions* charts = chartsModule().functions;
    if (!session.loops.empty() && charts != nullptr)
        facts.loopChart = charts->loopChartPicture(session, endMs);
    facts.madeAtMs = nowMs;
    return facts;
}

std::optional<CommissioningFacts> latestCheckFacts(const Card& card, int row, CheckRecords& records,
                                                   qint64 nowMs)
{
    const std::optional<ControlSession> session = records.latestCheck(card, row);
    if (!session)
        return std::nullopt;
    return reportFacts(card, row, *session, records, nowMs);
}

void fixCheckFacts(const Card& card, int row, qint64 checkId, CheckRecords& records)
{
    if (checkId == 0)
        return;
    FixedCheckFacts fixed;
    fixed.card = card;
    // Without a successful read the read-back time stays unset, which reportFacts takes as none.
    if (const std::optional<ReadBackComparison> read = records.latestReadBack(card, row)) {
        fixed.readBackAtMs = read->readAtMs;
        fixed.readBackDifferences = read->differences;
        fixed.readBackVersion = read->deviceVersion;
    }
    (void)records.fixFacts(checkId, fixed);
}

QString noRecordedCheckText()
{
    return QStringLiteral("Для этой карточки нет записанных проверок.");
}

}  // namespace k5t
