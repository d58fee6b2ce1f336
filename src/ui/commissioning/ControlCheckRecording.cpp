/*
 * Turns the control window's signals into a recorded check. The start signal copies the current
 * card and opens a recorder; each result or output command then goes into that recorder, and its
 * session so far is handed on to be kept. The end signal finishes the session, hands it over a
 * last time and fixes the facts behind its report. While m_recorder is empty, the other handlers
 * leave the records alone.
 */
#include "ControlCheckRecording.h"

#include "CommissioningPane.h"
#include "ReportPreview.h"
#include "commissioning/CheckRecords.h"
#include "commissioning/ReportFacts.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"
#include "report/ChartsModule.h"
#include "ui/control/TForm4.h"

#include <QPushButton>

namespace k5t {

ControlCheckRecording::ControlCheckRecording(TForm4& form, CommissioningPane& pane,
                                             const CardDatabase& database, CheckRecords& records,
                                             ReportPreview& preview, const Clock& clock)
    : QObject(&form),
      m_form(form),
      m_pane(pane),
      m_database(database),
      m_records(records),
      m_preview(preview),
      m_clock(clock),
      m_kept(records)
{
    connect(&form, &TForm4::checkStarted, this, &ControlCheckRecording::start);
    connect(&form, &TForm4::resultTaken, this, &ControlCheckRecording::take);
    connect(&form, &TForm4::outputsCommanded, this, &ControlCheckRecording::commanded);
    connect(&form, &TForm4::checkEnded, this, &ControlCheckRecording::end);
    connect(&pane.reportButton(), &QPushButton::clicked, this, &ControlCheckRecording::openReport);
    pane.reportButton().setEnabled(false);
}

qint64 ControlCheckRecording::nowMs() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

void ControlCheckRecording::start()
{
    // Cleared before the card is looked up, so that without a card no recorder from an earlier
    // check stays active.
    m_recorder.reset();
    if (LiveLoopChart* chart = m_pane.chart())
        chart->restart(nowMs());
    const int index = m_database.currentIndex;
    const bool hasCard = m_database.holdsCard(index);
    m_pane.reportButton().setEnabled(hasCard);
    if (!hasCard)
        return;
    // Kept by value, so the check stays with this card and row even if another card becomes
    // current meanwhile.
    m_card = m_database.card(index);
    m_row = rowOfSlot(index);
    m_recorder.emplace(m_card, m_row, nowMs());
    m_kept.begin();
}

void ControlCheckRecording::take(const ControlUpdate& update)
{
    const qint64 now = nowMs();
    // Comes before the recorder test, so the pane gets readings even when nothing is recorded.
    if (update.state)
        m_pane.showReading(now, update.state->loopOhms);
    if (!m_recorder)
        return;
    m_recorder->take(update, now);
    m_kept.took(m_recorder->session(), now);
}

void ControlCheckRecording::commanded(std::uint8_t outputs, std::uint8_t bits)
{
    if (!m_recorder)
        return;
    const qint64 now = nowMs();
    m_recorder->outputsCommanded(outputs, bits, now);
    m_kept.took(m_recorder->session(), now);
}

void ControlCheckRecording::end()
{
    if (!m_recorder)
        return;
    m_recorder->finish(nowMs());
    // Taken out before reset() destroys the recorder that made it.
    ControlSession session = m_recorder->session();
    m_recorder.reset();
    m_pane.reportButton().setEnabled(false);
    if (m_kept.ended(session))
        fixCheckFacts(m_card, m_row, m_kept.checkId(), m_records);
}

void ControlCheckRecording::openReport()
{
    if (!m_recorder)
        return;
    m_preview.show(reportFacts(m_card, m_row, m_recorder->session(), m_records, nowMs()), &m_form);
}

}  // namespace k5t
