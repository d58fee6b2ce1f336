/*
 * Turns the path, folder and arguments into local 8-bit strings for posix_spawn and returns the
 * child's pid without waiting, so the caller must reap it.
 */
#include "SpawnedProgram.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <spawn.h>

extern char** environ;

namespace k5t::bench {

pid_t spawnProgram(const QString& program, const QString& workDir, const QStringList& arguments)
{
    const QByteArray path = program.toLocal8Bit();
    const QByteArray dir = workDir.toLocal8Bit();
    std::vector<QByteArray> argumentBytes;
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    // The pointers borrow from path and argumentBytes, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv{const_cast<char*>(path.constData())};
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Takes effect in the child alone, before the program loads, so a relative program path
    // resolves against dir.
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::fprintf(stderr, "cannot start %s\n", path.constData());
        std::exit(1);
    }
    return pid;
}

}  // namespace k5t::bench
