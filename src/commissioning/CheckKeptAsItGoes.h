#pragma once

#include "data/ControlSession.h"

#include <QtGlobal>

#include <optional>

namespace k5t {

class CheckRecords;

// Keeps a check in the records while it goes on, so that a crash, a killed program or a laptop
// whose battery runs out loses at most the last seconds of it, not the whole check. A check the
// device has not answered yet is not stored: until then it tells nothing about the device.
class CheckKeptAsItGoes {
public:
    static constexpr qint64 kStoreEveryMs = 2000;

    explicit CheckKeptAsItGoes(CheckRecords& records) : m_records(records) {}

    // A new check begins: the next store adds it to the records. A resumed check keeps its id.
    void begin(qint64 checkId = 0);
    // After the recorder took something: stores the check when the last store is older than
    // kStoreEveryMs.
    void took(const ControlSession& session, qint64 nowMs);
    // The check has ended: stores it as it ended. False when it was not kept.
    bool ended(const ControlSession& session);

    // The check's number in the records; 0 until first stored.
    [[nodiscard]] qint64 checkId() const { return m_checkId; }

private:
    bool store(const ControlSession& session);

    CheckRecords& m_records;
    qint64 m_checkId = 0;
    std::optional<qint64> m_storedAtMs;
};

}  // namespace k5t
