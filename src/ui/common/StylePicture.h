#pragma once

#include <QIcon>
#include <QStyle>

namespace k5t {

// One of the style's standard pictures, the same the style itself would give. Where the style would
// take Qt's built-in pictures (no desktop icon theme, left-to-right text), they are read straight
// as PNG and only at the sizes shown: the style reads every size of them at once, and its first
// read loads every image plugin of the system, which at start-up costs more than the window's own
// pictures.
[[nodiscard]] QIcon stylePicture(const QStyle& style, QStyle::StandardPixmap which);

// The built-in file of that picture at that size, which stylePicture reads to show the picture
// there; empty where there is none. For reading it ahead.
[[nodiscard]] QString stylePictureFile(QStyle::StandardPixmap which, int side);

}  // namespace k5t
