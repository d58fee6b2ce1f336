#pragma once

#include "CommissioningReport.h"

#include <QString>

class QPagedPaintDevice;
class QTextDocument;

namespace k5t {

// Whom the report is about, as every page's head names it: the object, the device code and the
// card number ("Аптека · УОО 4711 · карточка № 77"). Only the object is shortened to make room,
// so the device and the card are named on every sheet whatever the object is called.
struct ReportPageHead {
    QString object;  // "Аптека"
    QString kept;    // " · УОО 4711 · карточка № 77"
};

[[nodiscard]] ReportPageHead reportPageHead(const CommissioningFacts& facts);
// The report carries its head, so whoever prints it needs only the document.
void setReportPageHead(QTextDocument& report, const ReportPageHead& head);
// "стр. 2 из 3"
[[nodiscard]] QString reportPageNumberText(int page, int pageCount);

// Paints a report laid out by fitReportToPage on `device`, page by page, each page under its head
// and its number, so a sheet that comes apart from the others still says what it belongs to.
void printReportPages(QTextDocument& report, QPagedPaintDevice& device);

// Room at the top of each page for its head, in millimetres, taken from the page's margin.
inline constexpr double kReportHeadMm = 8.0;

}  // namespace k5t
