#pragma once

#include <QIconEngine>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace k5t {

// An icon kept as PNG files of several square sizes and read only when a size is first asked for,
// as PNG alone (readPngPicture). Sizes are chosen, scaled and greyed as Qt's own file icons are,
// so the icon looks the same.
class PngPictureEngine final : public QIconEngine {
public:
    struct File {
        int side = 0;  // pixels
        QString path;
    };

    explicit PngPictureEngine(QList<File> files);

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    [[nodiscard]] QIconEngine* clone() const override;
    [[nodiscard]] QString key() const override;

private:
    struct Picture {
        File file;
        QPixmap pixmap;  // null until first asked for
    };

    [[nodiscard]] Picture& bestFor(const QSize& size);
    [[nodiscard]] static const QPixmap& read(Picture& picture);

    QList<Picture> m_pictures;  // smallest first
};

}  // namespace k5t
