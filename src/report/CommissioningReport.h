#pragma once

#include "data/Card.h"
#include "data/ControlSession.h"

#include <QImage>
#include <QPageLayout>

#include <memory>
#include <optional>
#include <vector>

class QTextDocument;

namespace k5t {

// The latest read-back of the device as the journal compares it with the card.
struct ReadBackComparison {
    qint64 readAtMs = 0;
    int differences = 0;    // 0: the device holds what the card says
    QString deviceVersion;  // the firmware version the device told then; empty when none
};

// One thing the check found wrong, as the report's verdict lists it.
struct FailedItem {
    QString item;    // "Реле 1", "Запись"
    QString reason;  // "не работает"
};

// Everything a commissioning report states.
struct CommissioningFacts {
    Card card;
    ControlSession session;
    std::optional<ReadBackComparison> readBack;  // none: the journal holds no read-back of it
    QImage loopChart;                            // both loops over the check; may be null
    qint64 madeAtMs = 0;                         // when the report is made
    std::vector<FailedItem> failures;            // in the order checked; none: the check passed
};

// The report as a document laid out on A4 pages (Russian, one or two pages): the verdict with
// every failed item, the object, its programming, the loops with their chart, the outputs, the
// SIMs, the keys, the link, and lines for the installer's and the customer's signatures.
[[nodiscard]] std::unique_ptr<QTextDocument> commissioningReport(const CommissioningFacts& facts);

// Lays the document out for the printable part of a page, keeping the paper's margins, so a
// printer's unprintable border does not clip it. The PDF uses the whole A4 sheet.
void fitReportToPage(QTextDocument& report, const QPageLayout& page);
[[nodiscard]] QPageLayout a4ReportPage();

// Writes the report as a PDF file, replacing the file only once it is whole; an empty text on
// success, otherwise why it failed.
[[nodiscard]] QString saveReportPdf(QTextDocument& report, const QString& path);

}  // namespace k5t
