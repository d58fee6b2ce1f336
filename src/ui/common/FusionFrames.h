#pragma once

#include <QPixmap>
#include <QProxyStyle>

#include <optional>

namespace k5t {

// Fusion as it is, pixel for pixel, except in how two things are done. The frame of a group box
// is drawn from a picture read once as PNG: Fusion itself reads that picture on every first paint
// as a file of unknown kind, which makes Qt load and question every image plugin of the system
// before the first window can show. And the frames of group boxes and page controls, tall ones
// included, are painted in strips (see paintInStrips).
class FusionFrames final : public QProxyStyle {
public:
    FusionFrames();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

    // The file the frame of a group box is drawn from, read when the first group box is painted.
    [[nodiscard]] static QString groupBoxFramePicture();

private:
    void drawGroupBoxFrame(const QStyleOption& option, QPainter& painter,
                           const QWidget* widget) const;

    [[nodiscard]] const QPixmap& groupBoxFrame() const;

    // Null where Qt's resources hold no such picture; none until first painted.
    mutable std::optional<QPixmap> m_groupBoxFrame;
};

// Puts FusionFrames in place of the application's style when that is Fusion; any other style is
// left as it is.
void useFusionFrames();

}  // namespace k5t
