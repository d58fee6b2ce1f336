#pragma once

#include <QPixmap>
#include <QString>

namespace k5t {

// Where Qt keeps a picture of its common style, such as "trash-16.png".
[[nodiscard]] QString builtInPicturePath(const QString& fileName);

// A PNG file read as PNG alone: reading it never makes Qt look for, load or question the image
// plugins of the system, as its image reader does. Null when unreadable.
[[nodiscard]] QPixmap readPngPicture(const QString& path);

}  // namespace k5t
