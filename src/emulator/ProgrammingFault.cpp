/*
 * Ties each fault to its text name through one table, which serves the lookups in both directions
 * and the list of names. A fault added to the enum needs a row here, or it has no name and cannot
 * be chosen by one.
 */
#include "ProgrammingFault.h"

#include <array>
#include <utility>

namespace k5t {

namespace {

using Named = std::pair<ProgrammingFault, const char*>;

// The array takes its size from the rows. Names must differ, since a lookup by name stops at the
// first match.
constexpr std::array kFaultNames{
    Named{ProgrammingFault::None, "none"},
    Named{ProgrammingFault::SilentOnKnock, "silent-on-knock"},
    Named{ProgrammingFault::ErrorOnKnock, "error-on-knock"},
    Named{ProgrammingFault::ReadyWithLineEnd, "ready-with-line-end"},
    Named{ProgrammingFault::SilentOnWrite, "silent-on-write"},
    Named{ProgrammingFault::ErrorOnWrite, "error-on-write"},
    Named{ProgrammingFault::SilentDuringWrite, "silent-during-write"},
    Named{ProgrammingFault::ErrorDuringWrite, "error-during-write"},
    Named{ProgrammingFault::PortVanishesDuringWrite, "vanish-during-write"},
    Named{ProgrammingFault::SilentOnVersion, "silent-on-version"},
    Named{ProgrammingFault::ErrorOnVersion, "error-on-version"},
    Named{ProgrammingFault::BadVersionChecksum, "bad-version-checksum"},
    Named{ProgrammingFault::BadVersionKind, "bad-version-kind"},
    Named{ProgrammingFault::SilentOnRead, "silent-on-read"},
    Named{ProgrammingFault::ErrorOnRead, "error-on-read"},
    Named{ProgrammingFault::SilentDuringRead, "silent-during-read"},
    Named{ProgrammingFault::ErrorDuringRead, "error-during-read"},
    Named{ProgrammingFault::BadFrameChecksum, "bad-frame-checksum"},
    Named{ProgrammingFault::OversizeFrame, "oversize-frame"},
    Named{ProgrammingFault::SplitFrame, "split-frame"},
    Named{ProgrammingFault::EndlessImage, "endless-image"},
    Named{ProgrammingFault::PortVanishesDuringRead, "vanish-during-read"},
    Named{ProgrammingFault::EndFrameWithTrailingByte, "end-frame-with-extra-byte"},
};

}  // namespace

// A value without a row gives a null string.
QString programmingFaultName(ProgrammingFault fault)
{
    for (const auto& [value, name] : kFaultNames) {
        if (value == fault)
            return QString::fromLatin1(name);
    }
    return {};
}

// The comparison is exact and case-sensitive: "split-frame" is found, "Split-Frame" is not. An
// unknown name gives nullopt, which keeps it apart from "none", a real entry.
std::optional<ProgrammingFault> programmingFaultFromName(const QString& name)
{
    for (const auto& [value, text] : kFaultNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

// Names come in table order, so "none" is first.
QStringList programmingFaultNames()
{
    QStringList names;
    for (const auto& named : kFaultNames)
        names.append(QString::fromLatin1(named.second));
    return names;
}

}  // namespace k5t
