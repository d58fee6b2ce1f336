/*
 * Replaces the card file with a chosen backup in a fixed order: find it by name, read and parse
 * all of it, back the current file up, then swap the bytes in. Each failure ends the restore with
 * a message for the user, and the card file is replaced only in the last step.
 */
#include "BackupRestore.h"

#include "DatabaseBackups.h"
#include "data/CardDatabaseFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace k5t {

namespace {

bool isWholeCardFile(const QByteArray& bytes)
{
    if (bytes.size() != kDatabaseFileSize)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<Card> cards(kSlotCount);
    Card newCardTemplate{};
    return readCardDatabase(buffer, bytes.size(), cards, newCardTemplate).status
           == LoadStatus::Loaded;
}

bool replaceCardFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() renames over the target, so a failure
    // anywhere in this chain leaves the old card file in place. The owner-only permissions are set
    // before that rename.
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size()
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.commit();
    if (!written)
        file.cancelWriting();
    return written;
}

}  // namespace

RestoreOutcome restoreBackup(DatabaseBackups& backups, const QString& name)
{
    const auto backup = backups.find(name);
    const QString folder = QFileInfo(backups.folder()).absoluteFilePath();
    if (!backup)
        return {false,
                QStringLiteral("Резервной копии «%1» нет в папке\n%2")
                    .arg(name, QDir::toNativeSeparators(folder)),
                {}};
    QFile source(backups.pathOf(*backup));
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    if (!isWholeCardFile(bytes))
        return {false,
                QStringLiteral("Резервная копия «%1» повреждена; база не изменена.").arg(name),
                {}};

    // The chosen backup is already in memory, so the restore no longer depends on its file should
    // making a new backup remove older ones.
    const BackupOutcome safety = backups.backUp();
    if (safety.kind == BackupOutcome::Kind::Failed)
        return {false, safety.problem + QStringLiteral("\n\nБаза не восстановлена."), {}};
    if (!replaceCardFile(backups.databaseFileName(), bytes))
        return {false, QStringLiteral("Ошибка записи на диск: база не восстановлена."),
                safety.name};
    return {true, {}, safety.name};
}

}  // namespace k5t
