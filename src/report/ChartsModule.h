#pragma once

#include "data/ControlSession.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class QDialog;
class QPageLayout;
class QPagedPaintDevice;
class QWidget;

// What the charts module offers the program. Qt Charts and Qt Print Support, with the OpenGL
// libraries they bring, are loaded with the module on first use rather than with the program, where
// they cost every start-up several milliseconds and 1.5 MiB for windows seldom opened. Across the
// boundary go only plain interfaces and Qt's own types: a class of ours with a meta-object compiled
// into both sides would have two meta-objects, and connections to it would fail.
namespace k5t {

// The live chart of both loops, a widget owned by the parent it was made with.
class LiveLoopChart {
public:
    virtual ~LiveLoopChart() = default;
    [[nodiscard]] virtual QWidget& view() = 0;
    // Starts a new check: no readings, the time axis ending at `nowMs`.
    virtual void restart(qint64 nowMs) = 0;
    // A state answer's loops; only a change adds a step.
    virtual void addReading(qint64 atMs, const std::array<std::uint16_t, kLoopCount>& ohms) = 0;
    // Scrolls the time axis so that it ends at `nowMs`.
    virtual void scrollTo(qint64 nowMs) = 0;

protected:
    LiveLoopChart() = default;
    LiveLoopChart(const LiveLoopChart&) = default;
    LiveLoopChart& operator=(const LiveLoopChart&) = default;
};

// A print preview of a document the program draws itself, with one action of its own in the
// preview's tool bar.
struct PrintPreviewRequest {
    QString objectName;
    QString title;
    // Draws the document on the printer's pages, laid out as the printer says.
    std::function<void(QPagedPaintDevice& printer, const QPageLayout& layout)> paint;
    QString actionName;
    QString actionText;
    std::function<void(QWidget& preview)> action;
    // Shows the preview and waits until it is closed.
    std::function<void(QDialog& preview)> run;
};

struct ChartsModuleFunctions {
    int interfaceVersion = 0;
    LiveLoopChart* (*makeLiveLoopChart)(QWidget* parent) = nullptr;
    // Both loops over a whole check, up to `endMs`, as the report's picture.
    QImage (*loopChartPicture)(const ControlSession& session, qint64 endMs) = nullptr;
    void (*showPrintPreview)(QWidget* parent, const PrintPreviewRequest& request) = nullptr;
};

// The loader reads the version before it trusts anything else in the table.
static_assert(offsetof(ChartsModuleFunctions, interfaceVersion) == 0);

// Raised whenever a declaration above changes, so that a module left from another build is refused.
inline constexpr int kChartsModuleVersion = 1;

}  // namespace k5t

// The one symbol the module exports.
extern "C" const k5t::ChartsModuleFunctions* k5t_charts_module();
