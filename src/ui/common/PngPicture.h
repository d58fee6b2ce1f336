#pragma once

#include <QPixmap>
#include <QString>

namespace k5t {

// Where Qt keeps a picture of its common style, such as "trash-16.png".
[[nodiscard]] QString builtInPicturePath(const QString& fileName);

// A PNG file read as PNG with format detection off: reading it never makes Qt load and question
// every image plugin of the system, as reading a picture of unknown kind does. Null when
// unreadable.
[[nodiscard]] QPixmap readPngPicture(const QString& path);

}  // namespace k5t
