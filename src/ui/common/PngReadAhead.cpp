#include "PngReadAhead.h"

#include "PngPicture.h"

#include <future>
#include <mutex>
#include <utility>
#include <vector>

namespace k5t {

namespace {

using Pictures = std::vector<std::pair<QString, QImage>>;

struct PicturesAhead {
    std::mutex lock;
    std::future<Pictures> reading;
    Pictures read;
};

PicturesAhead& picturesAhead()
{
    static PicturesAhead ahead;
    return ahead;
}

Pictures readAll(const QStringList& paths)
{
    Pictures pictures;
    pictures.reserve(std::size_t(paths.size()));
    for (const QString& path : paths)
        pictures.emplace_back(path, readPngImage(path));
    return pictures;
}

// Waits for a reading still going on and keeps what it read with the rest.
void collect(PicturesAhead& ahead)
{
    if (!ahead.reading.valid())
        return;
    for (auto& picture : ahead.reading.get())
        ahead.read.push_back(std::move(picture));
}

}  // namespace

void readPngPicturesAhead(QStringList paths)
{
    PicturesAhead& ahead = picturesAhead();
    const std::lock_guard<std::mutex> locked(ahead.lock);
    collect(ahead);  // one reading at a time
    ahead.reading =
        std::async(std::launch::async, [paths = std::move(paths)] { return readAll(paths); });
}

std::optional<QImage> takePngReadAhead(const QString& path)
{
    PicturesAhead& ahead = picturesAhead();
    const std::lock_guard<std::mutex> locked(ahead.lock);
    collect(ahead);
    for (auto picture = ahead.read.begin(); picture != ahead.read.end(); ++picture) {
        if (picture->first == path) {
            QImage image = std::move(picture->second);
            ahead.read.erase(picture);
            return image;
        }
    }
    return std::nullopt;
}

}  // namespace k5t
