/*
 * Holds images decoded ahead of use in one store shared by the whole process and guarded by its
 * mutex. readPngPicturesAhead leaves a future there and returns the job that fulfils it;
 * takePngReadAhead collects the result and moves the image asked for out of the store.
 */
#include "PngReadAhead.h"

#include "PngPicture.h"

#include <future>
#include <memory>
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

// Runs without the store's lock, since collect may hold it while waiting for this very job. For
// that reason it calls readPngImage and not readPngPicture, which would ask for the lock and never
// get it.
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
    try {
        for (auto& picture : ahead.reading.get())
            ahead.read.push_back(std::move(picture));
    } catch (const std::future_error&) {  // the job was dropped before it ran
    }
}

}  // namespace

std::function<void()> readPngPicturesAhead(QStringList paths)
{
    // Shared because std::function needs a callable it can copy, and a packaged_task can only be
    // moved.
    auto reading = std::make_shared<std::packaged_task<Pictures()>>(
        [paths = std::move(paths)] { return readAll(paths); });
    PicturesAhead& ahead = picturesAhead();
    const std::lock_guard<std::mutex> locked(ahead.lock);
    // Waits until an earlier job has run or been dropped, so a thread still holding one unrun must
    // not call again.
    collect(ahead);  // one reading at a time
    ahead.reading = reading->get_future();
    return [reading] { (*reading)(); };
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
