#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace k5t {

enum class JournalOperation {
    Programming,
    Reading
};
enum class JournalOutcome {
    Ok,
    Failed,
    Stopped
};

// One programming or read-back, as the journal keeps it.
struct JournalEntry {
    qint64 id = 0;          // given by the journal; later entries have larger ids
    QDateTime timeUtc;      // when the job ended
    QString localTimeText;  // the same moment as the user's clock showed it
    JournalOperation operation = JournalOperation::Programming;
    int row = 0;  // row of the card list, 0 when no card belongs to the entry
    QString cardNumber;
    std::optional<std::uint32_t> deviceCode;  // none when a read brought no image
    QString objectName;
    JournalOutcome outcome = JournalOutcome::Ok;
    QString reason;           // the failure reason as the user was shown it, else empty
    QByteArray image;         // the device image written or received (301/342/387 bytes)
    QString imageId;          // its CRC as four upper-case hex digits, empty when unknown
    QString firmwareVersion;  // the version the device told, empty when none
    QString cable;            // the cable's serial number or the port
    QString doneBy;           // the installer's role as the server names him; a file's: empty
};

// The words the journal and the command line use: program/read, ok/failed/stopped.
[[nodiscard]] QString operationKeyword(JournalOperation operation);
[[nodiscard]] QString outcomeKeyword(JournalOutcome outcome);
[[nodiscard]] std::optional<JournalOperation> operationFromKeyword(const QString& keyword);
[[nodiscard]] std::optional<JournalOutcome> outcomeFromKeyword(const QString& keyword);

}  // namespace k5t
