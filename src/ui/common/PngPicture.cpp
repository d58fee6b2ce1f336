#include "PngPicture.h"

#include <QImageReader>

namespace k5t {

QString builtInPicturePath(const QString& fileName)
{
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + fileName;
}

QPixmap readPngPicture(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

}  // namespace k5t
