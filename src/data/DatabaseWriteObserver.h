#pragma once

namespace k5t {

// Told around every write of the card file, so that what rides on a save (backups) needs no
// change to the callers of save.
class DatabaseWriteObserver {
public:
    virtual ~DatabaseWriteObserver() = default;
    virtual void beforeWrite() = 0;
    virtual void afterWrite(bool written) = 0;
};

}  // namespace k5t
