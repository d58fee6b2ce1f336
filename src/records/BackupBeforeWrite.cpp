/*
 * Compares the card file's size and modification time with the stamp last remembered, and asks for
 * a backup when there is no stamp yet or the two differ. beforeWrite() decides and afterWrite()
 * renews the stamp, so the two must bracket each save.
 */
#include "BackupBeforeWrite.h"

#include "DatabaseBackups.h"
#include "data/MessageSink.h"

#include <QDir>
#include <QFileInfo>

namespace k5t {

BackupBeforeWrite::BackupBeforeWrite(DatabaseBackups& backups, MessageSink& messages)
    : m_backups(backups), m_messages(messages)
{}

BackupBeforeWrite::FileStamp BackupBeforeWrite::stampOnDisk() const
{
    const QFileInfo file(m_backups.databaseFileName());
    // A missing file gives size -1 and a null time, which equals the stamp of another missing file
    // but of no existing one.
    if (!file.exists())
        return {};
    return {file.size(), file.lastModified()};
}

void BackupBeforeWrite::rememberFileOnDisk()
{
    m_lastWritten = stampOnDisk();
}

void BackupBeforeWrite::beforeWrite()
{
    const bool firstWrite = !m_lastWritten;
    const bool changedByOthers = !firstWrite && *m_lastWritten != stampOnDisk();
    if (!firstWrite && !changedByOthers)
        return;
    const BackupOutcome outcome = m_backups.backUp();
    if (outcome.kind == BackupOutcome::Kind::Failed) {
        // std::exchange sets the flag and yields its old value, so only the first failure is
        // shown. The plain return lets the save go ahead without a backup.
        if (!std::exchange(m_failureTold, true))
            m_messages.showMessage(QStringLiteral("Внимание"), outcome.problem);
        return;
    }
    if (changedByOthers && outcome.kind == BackupOutcome::Kind::Made)
        tellOtherProgramSaved(outcome.name);
}

void BackupBeforeWrite::afterWrite(bool written)
{
    // A failed save leaves the file as it was; the next save backs it up if it is not ours.
    if (written || !m_lastWritten)
        rememberFileOnDisk();
}

void BackupBeforeWrite::tellOtherProgramSaved(const QString& backupName)
{
    const QString file = QFileInfo(m_backups.databaseFileName()).absoluteFilePath();
    m_messages.showMessage(
        QStringLiteral("Внимание"),
        QStringLiteral("Файл базы\n%1\nизменён другой программой (например, вторым окном "
                       "программы в этой же папке).\n\nКарточки из этого окна сохраняются; "
                       "прежнее содержимое файла сохранено в резервной копии\n%2")
            .arg(QDir::toNativeSeparators(file), backupName));
}

}  // namespace k5t
