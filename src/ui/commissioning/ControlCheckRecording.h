#pragma once

#include "commissioning/CheckKeptAsItGoes.h"
#include "control/ControlDisplay.h"
#include "control/ControlSessionRecorder.h"
#include "data/Card.h"

#include <QObject>

#include <optional>

namespace k5t {

class CardDatabase;
class CheckRecords;
class Clock;
class CommissioningPane;
class ReportPreview;
class TForm4;

// Records the check while the control window is open, for the card that was current when it
// opened; feeds the live chart; stores the check as it goes and once more when the window closes;
// and makes the report of the check so far from "Отчёт о проверке…". With no card current nothing
// is recorded and the report button is off.
class ControlCheckRecording final : public QObject {
public:
    ControlCheckRecording(TForm4& form, CommissioningPane& pane, const CardDatabase& database,
                          CheckRecords& records, ReportPreview& preview, const Clock& clock);

    [[nodiscard]] const ControlSessionRecorder* recorder() const
    {
        return m_recorder ? &*m_recorder : nullptr;
    }

private:
    void start();
    void take(const ControlUpdate& update);
    void commanded(std::uint8_t outputs, std::uint8_t bits);
    void end();
    void openReport();
    [[nodiscard]] qint64 nowMs() const;

    TForm4& m_form;
    CommissioningPane& m_pane;
    const CardDatabase& m_database;
    CheckRecords& m_records;
    ReportPreview& m_preview;
    const Clock& m_clock;
    Card m_card;
    int m_row = 0;
    std::optional<ControlSessionRecorder> m_recorder;
    CheckKeptAsItGoes m_kept;
};

}  // namespace k5t
