#pragma once

#include "data/DatabaseWriteObserver.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace k5t {

class DatabaseBackups;
class MessageSink;

// Backs the card file up before this run first replaces it, and again whenever the file on disk
// is no longer the one this run last wrote: another program (a second window on the same folder)
// has saved meanwhile, and its cards must not vanish under ours without a copy. A backup that
// cannot be made never stops the save; the user is told once in the run.
class BackupBeforeWrite final : public DatabaseWriteObserver {
public:
    BackupBeforeWrite(DatabaseBackups& backups, MessageSink& messages);

    void beforeWrite() override;
    void afterWrite(bool written) override;

    // After the card file was replaced by something other than a save (a restore).
    void fileReplaced() { rememberFileOnDisk(); }

private:
    struct FileStamp {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const FileStamp&) const = default;
    };
    [[nodiscard]] FileStamp stampOnDisk() const;
    void rememberFileOnDisk();
    void tellOtherProgramSaved(const QString& backupName);

    DatabaseBackups& m_backups;
    MessageSink& m_messages;
    std::optional<FileStamp> m_lastWritten;  // none until this run first wrote the file
    bool m_failureTold = false;
};

}  // namespace k5t
