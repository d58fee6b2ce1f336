#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace k5t {

// Where Qt keeps a picture of its common style, such as "trash-16.png".
[[nodiscard]] QString builtInPicturePath(const QString& fileName);

// A PNG file read as PNG alone: reading it never makes Qt look for, load or question the image
// plugins of the system, as its image reader does. Null when unreadable. The image may be read on
// any thread; the picture is taken from readPngPicturesAhead when it was read there.
[[nodiscard]] QImage readPngImage(const QString& path);
[[nodiscard]] QPixmap readPngPicture(const QString& path);

}  // namespace k5t
