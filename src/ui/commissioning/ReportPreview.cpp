/*
 * Builds a report document from the check's facts, shows it in a print preview and saves it as PDF
 * on request. The preview itself comes from the charts module, which calls back into this code to
 * paint the pages, to save and to run the dialog. Printing and saving work on the same document,
 * made once for each show().
 */
#include "ReportPreview.h"

#include "report/ChartsModuleLoader.h"
#include "report/ReportPages.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"

#include <QFileDialog>
#include <QPagedPaintDevice>
#include <QTextDocument>

namespace k5t {

namespace {

QString askWithFileDialog(QWidget* parent, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить отчёт"), suggested,
                                        QStringLiteral("PDF (*.pdf)"));
}

}  // namespace

QString suggestedReportName(const CommissioningFacts& facts)
{
    return QStringLiteral("Отчёт %1 %2.pdf")
        .arg(facts.card.deviceCode)
        .arg(sessionMoment(facts.session.startedAtMs).date().toString(Qt::ISODate));
}

// An empty asker is replaced by the ordinary file dialog, so m_askPath can be called without a
// test.
ReportPreview::ReportPreview(DialogRunner& dialogs, MessageService& messages, PdfPathAsker askPath)
    : m_dialogs(dialogs),
      m_messages(messages),
      m_askPath(askPath ? std::move(askPath) : PdfPathAsker(askWithFileDialog))
{}

void ReportPreview::show(const CommissioningFacts& facts, QWidget* parent)
{
    const ChartsModuleLoad& charts = chartsModule();
    // Without the module there is no preview to open, so the user gets the load failure and no
    // report is built.
    if (charts.functions == nullptr) {
        m_messages.inform(QStringLiteral("Ошибка"), charts.failure, MessageIcon::Error);
        return;
    }
    const std::unique_ptr<QTextDocument> report = commissioningReport(facts);
    PrintPreviewRequest request;
    request.objectName = QStringLiteral("reportPreview");
    request.title = QStringLiteral("Отчёт о проверке");
    // The callbacks refer to the report and facts by reference, so they must not be called after
    // show() returns. The document is fitted again at each paint, because the page layout is
    // handed in anew.
    request.paint = [&report](QPagedPaintDevice& printer, const QPageLayout& layout) {
        fitReportToPage(*report, layout);
        printReportPages(*report, printer);
    };
    request.actionName = QStringLiteral("saveReportPdf");
    request.actionText = QStringLiteral("Сохранить в PDF…");
    // The result can be dropped because saveAsPdf() itself tells the user about a failure.
    request.action = [&](QWidget& preview) { (void)saveAsPdf(*report, facts, &preview); };
    request.run = [this](QDialog& preview) { m_dialogs.run(preview); };
    charts.functions->showPrintPreview(parent, request);
}

bool ReportPreview::saveAsPdf(QTextDocument& report, const CommissioningFacts& facts,
                              QWidget* parent)
{
    const QString path = m_askPath(parent, suggestedReportName(facts));
    // Declining is not an error, so no message is shown.
    if (path.isEmpty())
        return false;
    // An empty string means the file was written; otherwise it holds the reason.
    const QString problem = saveReportPdf(report, path);
    if (!problem.isEmpty()) {
        m_messages.inform(
            QStringLiteral("Ошибка"),
            QStringLiteral("Не удалось сохранить отчёт в файл %1: %2").arg(path, problem),
            MessageIcon::Error);
        return false;
    }
    return true;
}

}  // namespace k5t
