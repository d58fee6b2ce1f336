#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace k5t {

// What can go wrong with a device in programming mode, one at a time. Faults "during" a transfer
// strike at the third frame, so the transfer is well under way when they do.
enum class ProgrammingFault {
    None,
    SilentOnKnock,
    ErrorOnKnock,
    ReadyWithLineEnd,
    SilentOnWrite,
    ErrorOnWrite,
    SilentDuringWrite,
    ErrorDuringWrite,
    PortVanishesDuringWrite,
    SilentOnVersion,
    ErrorOnVersion,
    BadVersionChecksum,
    BadVersionKind,
    SilentOnRead,
    ErrorOnRead,
    SilentDuringRead,
    ErrorDuringRead,
    BadFrameChecksum,
    OversizeFrame,
    SplitFrame,
    EndlessImage,
    PortVanishesDuringRead,
    EndFrameWithTrailingByte,
};

// Names as the emulator's command line takes them ("error-on-write").
[[nodiscard]] QString programmingFaultName(ProgrammingFault fault);
[[nodiscard]] std::optional<ProgrammingFault> programmingFaultFromName(const QString& name);
[[nodiscard]] QStringList programmingFaultNames();

}  // namespace k5t
