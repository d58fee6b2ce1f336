#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace k5t::bench {

// Starts a program in the given working directory with the benchmark's own environment; exits the
// benchmark with a message when it cannot.
[[nodiscard]] pid_t spawnProgram(const QString& program, const QString& workDir,
                                 const QStringList& arguments = {});

}  // namespace k5t::bench
