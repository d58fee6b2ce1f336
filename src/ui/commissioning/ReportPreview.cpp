#include "ReportPreview.h"

#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"

#include <QAction>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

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

ReportPreview::ReportPreview(DialogRunner& dialogs, MessageService& messages, PdfPathAsker askPath)
    : m_dialogs(dialogs),
      m_messages(messages),
      m_askPath(askPath ? std::move(askPath) : PdfPathAsker(askWithFileDialog))
{}

void ReportPreview::show(const CommissioningFacts& facts, QWidget* parent)
{
    const std::unique_ptr<QTextDocument> report = commissioningReport(facts);
    QPrintPreviewDialog preview(parent);
    preview.setObjectName(QStringLiteral("reportPreview"));
    preview.setWindowTitle(QStringLiteral("Отчёт о проверке"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter* printer) {
                         fitReportToPage(*report, printer->pageLayout());
                         report->print(printer);
                     });
    if (auto* tools = preview.findChild<QToolBar*>()) {
        QAction* save = tools->addAction(QStringLiteral("Сохранить в PDF…"));
        save->setObjectName(QStringLiteral("saveReportPdf"));
        QObject::connect(save, &QAction::triggered, &preview,
                         [&] { (void)saveAsPdf(*report, facts, &preview); });
    }
    m_dialogs.run(preview);
}

bool ReportPreview::saveAsPdf(QTextDocument& report, const CommissioningFacts& facts,
                              QWidget* parent)
{
    const QString path = m_askPath(parent, suggestedReportName(facts));
    if (path.isEmpty())
        return false;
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
