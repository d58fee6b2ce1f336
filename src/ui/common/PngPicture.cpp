#include "PngPicture.h"

#include "PngReadAhead.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace k5t {

namespace {

struct PngBytes {
    const QByteArray& data;
    qsizetype at = 0;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (qsizetype(length) > source->data.size() - source->at)
        png_error(png, "truncated");
    std::memcpy(out, source->data.constData() + source->at, length);
    source->at += qsizetype(length);
}

// libpng reports errors by a long jump back into these two: they hold nothing that a jump over
// would fail to destroy. Every kind of PNG comes out as 8-bit BGRA, QImage's ARGB32; the file's
// gamma is left alone and only named as the picture's colour space, as Qt's own reader does.
bool readPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height,
                   double* fileGamma)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_read_info(png, info);
    if (png_get_valid(png, info, PNG_INFO_gAMA) != 0)
        png_get_gAMA(png, info, fileGamma);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    (void)png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

bool readPngRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

QImage decodePng(const QByteArray& data, png_structp png, png_infop info)
{
    PngBytes source{data};
    png_set_read_fn(png, &source, readPngBytes);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    double fileGamma = 0.0;
    if (!readPngHeader(png, info, &width, &height, &fileGamma))
        return {};
    QImage picture(int(width), int(height), QImage::Format_ARGB32);
    if (picture.isNull())
        return {};
    if (fileGamma > 0.0)
        picture.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / fileGamma)));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 row = 0; row < height; ++row)
        rows[row] = picture.scanLine(int(row));
    return readPngRows(png, rows.data()) ? picture : QImage();
}

}  // namespace

QString builtInPicturePath(const QString& fileName)
{
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + fileName;
}

// libpng itself, which Qt's own PNG reader uses too: asked for any picture, even a PNG whose
// format it is told, QImageReader first reads the description of every image plugin of the
// system, a dozen files on some desktops, before the first frame.
QImage readPngImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return {};
    png_infop info = png_create_info_struct(png);
    QImage picture = info != nullptr ? decodePng(data, png, info) : QImage();
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

QPixmap readPngPicture(const QString& path)
{
    std::optional<QImage> readAhead = takePngReadAhead(path);
    return QPixmap::fromImage(readAhead ? *readAhead : readPngImage(path));
}

}  // namespace k5t
