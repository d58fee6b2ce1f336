/*
 * Draws Fusion's group box and tab widget frames in its own way and leaves other elements to the
 * base style. drawPrimitive sends a group box frame to drawGroupBoxFrame, which stretches the
 * picture kept by groupBoxFrame; a tab widget frame is still Fusion's drawing, only clipped into
 * strips. useFusionFrames installs the style.
 */
#include "FusionFrames.h"

#include "PaintInStrips.h"
#include "PngPicture.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace k5t {

namespace {

constexpr auto kFusion = "fusion";
// Fusion's own measures for the frame: the space above it, and the picture's border.
constexpr int kGroupBoxTopMargin = 3;
constexpr int kFrameBorder = 6;

bool isFusion(const QStyle& style)
{
    return style.name().compare(QLatin1String(kFusion), Qt::CaseInsensitive) == 0;
}

}  // namespace

FusionFrames::FusionFrames() : QProxyStyle(QStyleFactory::create(QLatin1String(kFusion))) {}

QString FusionFrames::groupBoxFramePicture()
{
    return builtInPicturePath(QStringLiteral("fusion_groupbox.png"));
}

const QPixmap& FusionFrames::groupBoxFrame() const
{
    // A picture that cannot be read is kept as a null pixmap, so it is not looked for again at
    // each paint; drawPrimitive then falls back to Fusion's own frame.
    if (!m_groupBoxFrame)
        m_groupBoxFrame = readPngPicture(groupBoxFramePicture());
    return *m_groupBoxFrame;
}

void FusionFrames::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    if (element == PE_FrameGroupBox && !groupBoxFrame().isNull()) {
        drawGroupBoxFrame(*option, *painter, widget);
        return;
    }
    if (element == PE_FrameTabWidget) {
        paintInStrips(*painter, option->rect,
                      [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FusionFrames::drawGroupBoxFrame(const QStyleOption& option, QPainter& painter,
                                     const QWidget* widget) const
{
    // A group box without a title or a check box keeps only the small margin above its frame.
    const auto* box = qobject_cast<const QGroupBox*>(widget);
    int topMargin = kGroupBoxTopMargin;
    // Without a QGroupBox to ask, room for a title is kept. With an indicator 13 pixels high and a
    // font of 16, the frame starts 3 + 16 = 19 pixels down.
    if (box == nullptr || box->isCheckable() || !box->title().isEmpty()) {
        topMargin += std::max(pixelMetric(PM_ExclusiveIndicatorHeight, &option, widget),
                              option.fontMetrics.height());
    }
    const QMargins border(kFrameBorder, kFrameBorder, kFrameBorder, kFrameBorder);
    const QRect frame = option.rect.adjusted(0, topMargin, 0, 0);
    // Each strip draws the whole frame again under another clip, so the corners are not repeated
    // where strips meet.
    paintInStrips(painter, frame,
                  [&] { qDrawBorderPixmap(&painter, frame, border, groupBoxFrame()); });
}

void useFusionFrames()
{
    if (isFusion(*QApplication::style()))
        QApplication::setStyle(new FusionFrames);
}

}  // namespace k5t
