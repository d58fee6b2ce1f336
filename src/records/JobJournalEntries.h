#pragma once

#include "JournalEntry.h"
#include "data/Card.h"
#include "data/ReadBack.h"

#include <span>

// The journal's entries for the jobs, made alike by the window and the command line.
namespace k5t {

// How a job ended, as the journal keeps it.
struct JobEnd {
    JournalOutcome outcome = JournalOutcome::Ok;
    QString reason;      // the failure reason as the user was shown it
    QString cable;       // the cable's serial number or the port
    QDateTime localNow;  // when the job ended, by the program's clock
};

// A programming of `card` from `row` with the image the job built (empty when none was built).
[[nodiscard]] JournalEntry programmingEntry(const JobEnd& end, const Card& card, int row,
                                            std::span<const std::uint8_t> image);

// A read-back. `received` are the bytes as the device sent them; `decoded` is the record when the
// read succeeded, and `row`/`card` the card it belongs to, if any.
[[nodiscard]] JournalEntry readingEntry(const JobEnd& end, std::span<const std::uint8_t> received,
                                        const QString& versionText, const ReadBackRecord* decoded,
                                        int row, const Card* card);

// The device code and card number a record carries.
[[nodiscard]] std::uint32_t recordDeviceCode(const ReadBackRecord& record);
[[nodiscard]] QString recordCardNumber(const ReadBackRecord& record);
// The CRC at the end of a record (the programming identifier), four upper-case hex digits.
[[nodiscard]] QString recordImageId(const ReadBackRecord& record);

}  // namespace k5t
