#pragma once

#include "records/CardComparison.h"

#include <QString>

#include <vector>

// What the device and write steps tell the installer.
namespace k5t {

// After this long without an answer to the knock the installer is told where to look.
inline constexpr int kSilenceHintMs = 5000;

// The hint while a silent device is waited for: what the stop message says, said while waiting.
[[nodiscard]] QString silenceHint();
// The same during the walk test, where the device runs without its jumper.
[[nodiscard]] QString walkSilenceHint();
// "Версия прошивки УОО: 20.12.0 (20.10 - 20.13)", or that the device did not tell it.
[[nodiscard]] QString deviceVersionLine(const QString& versionText);
// The one large verdict of the read-back after the write.
[[nodiscard]] QString writeVerdict(const std::vector<FieldDifference>& differences);

}  // namespace k5t
