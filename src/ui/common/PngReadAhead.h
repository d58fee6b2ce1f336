#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace k5t {

// The pictures of the first window, read on another core while the window is being made, so that
// its first frame does not wait for them. The reading is the job returned, to be run once on
// another thread, or dropped: whoever asks for a file first takes it, waiting for the job if it
// has not ended, and later asks read the file again, as any other picture is read. A job dropped
// unrun reads nothing.
[[nodiscard]] std::function<void()> readPngPicturesAhead(QStringList paths);

// The picture read ahead for this file, waiting for the reading if it is still going on; none when
// the file was not read ahead or was taken already.
[[nodiscard]] std::optional<QImage> takePngReadAhead(const QString& path);

}  // namespace k5t
