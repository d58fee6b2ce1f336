/*
 * Runs k5t-cli to its end with an empty standard input and returns its exit code and both output
 * streams as text. A run that never starts or lasts over two minutes gives the default result,
 * with anything it printed dropped.
 */
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace k5t::test {

// One run of k5t-cli, as a script sees it.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// `environment` empty: the test's own.
inline CliRun runCli(const QStringList& arguments, const QString& workingDirectory,
                     const QStringList& environment = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    if (!environment.isEmpty())
        process.setEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(K5T_BIN_DIR "/k5t-cli"), arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crash also gives -1, but keeps what was printed before it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace k5t::test
