#pragma once

#include "report/CommissioningReport.h"

#include <QString>

#include <functional>

class QTextDocument;
class QWidget;

namespace k5t {

class DialogRunner;
class MessageService;

// Shows a commissioning report: a preview that prints through the system's printers, with a
// button that saves it as PDF.
class ReportPreview {
public:
    // Asks where to save the PDF, offering `suggested`; an empty answer means the user declined.
    using PdfPathAsker = std::function<QString(QWidget* parent, const QString& suggested)>;

    ReportPreview(DialogRunner& dialogs, MessageService& messages, PdfPathAsker askPath = {});

    void show(const CommissioningFacts& facts, QWidget* parent);
    // False when the user declined or the file could not be written (the user is told why).
    bool saveAsPdf(QTextDocument& report, const CommissioningFacts& facts, QWidget* parent);
    // Where the report's window and its neighbours ask and tell.
    [[nodiscard]] MessageService& messages() const { return m_messages; }

private:
    DialogRunner& m_dialogs;
    MessageService& m_messages;
    PdfPathAsker m_askPath;
};

// "Отчёт 4711 2026-12-15.pdf": the device code and the day of the check.
[[nodiscard]] QString suggestedReportName(const CommissioningFacts& facts);

}  // namespace k5t
