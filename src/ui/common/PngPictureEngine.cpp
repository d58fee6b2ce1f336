/*
 * Serves an icon's pixmaps from square PNG files, each read when first needed and then kept. paint
 * turns its rectangle into device pixels and calls pixmap, which picks a file through bestFor,
 * reads it, shrinks it to actualSize and lets the application's style alter it for modes other
 * than Normal. The icon state does not change the picture.
 */
#include "PngPictureEngine.h"

#include "PngPicture.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <utility>

namespace k5t {

namespace {

int area(const QSize& size)
{
    return size.width() * size.height();
}

}  // namespace

PngPictureEngine::PngPictureEngine(QList<File> files)
{
    // bestFor relies on this order: its first match is the smallest that will do, and the last
    // entry is the largest.
    std::sort(files.begin(), files.end(),
              [](const File& one, const File& other) { return one.side < other.side; });
    for (File& file : files)
        m_pictures.append(Picture{std::move(file), QPixmap()});
}

// The smallest picture that covers the size, or else the largest there is: the choice Qt makes
// among the files of an icon.
PngPictureEngine::Picture& PngPictureEngine::bestFor(const QSize& size)
{
    for (Picture& picture : m_pictures) {
        // Areas are compared, not sides: with files of 16 and 32, a request for 20x10 (200) takes
        // the 16 (256), which actualSize then shrinks to 10x10.
        if (picture.file.side * picture.file.side >= area(size))
            return picture;
    }
    // last() needs a list that is not empty; actualSize and pixmap check that before they call.
    return m_pictures.last();
}

const QPixmap& PngPictureEngine::read(Picture& picture)
{
    if (picture.pixmap.isNull())
        picture.pixmap = readPngPicture(picture.file.path);
    return picture.pixmap;
}

QSize PngPictureEngine::actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/)
{
    if (m_pictures.isEmpty() || size.isEmpty())
        return {};
    const int side = bestFor(size).file.side;
    QSize actual(side, side);
    // Pictures are shrunk but never enlarged: a 32 asked for at 24x24 becomes 24x24, while a
    // largest file of 128 asked for at 200x200 stays 128.
    if (actual.width() > size.width() || actual.height() > size.height())
        actual.scale(size, Qt::KeepAspectRatio);
    return actual;
}

QPixmap PngPictureEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    if (m_pictures.isEmpty() || size.isEmpty())
        return {};
    // A copy, so that scaling and greying leave the kept picture as it was read.
    QPixmap shown = read(bestFor(size));
    const QSize actual = actualSize(size, mode, state);
    if (!shown.isNull() && shown.size() != actual)
        shown = shown.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (mode != QIcon::Normal && !shown.isNull()) {
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        shown = QApplication::style()->generatedIconPixmap(mode, shown, &option);
    }
    return shown;
}

void PngPictureEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                             QIcon::State state)
{
    const QPaintDevice* device = painter->device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
    // At a ratio of 2 a 16x16 rectangle asks for 32x32 pixels, which drawPixmap fits back into the
    // rectangle.
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
}

QList<QSize> PngPictureEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    QList<QSize> sizes;
    if (mode != QIcon::Normal || state != QIcon::Off)
        return sizes;
    for (const Picture& picture : m_pictures)
        sizes.append(QSize(picture.file.side, picture.file.side));
    return sizes;
}

QIconEngine* PngPictureEngine::clone() const
{
    return new PngPictureEngine(*this);
}

QString PngPictureEngine::key() const
{
    return QStringLiteral("k5t.png");
}

}  // namespace k5t
