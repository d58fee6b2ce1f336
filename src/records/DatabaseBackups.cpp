/*
 * Makes, lists and thins out dated copies of the card file. The file names in the backup folder
 * are the index: list() turns them back into times, and find(), backUp() and prune() all start
 * from a fresh listing. backUp() first settles whether a copy is needed, then prepares the folder,
 * writes the copy under a free name and thins out the older ones. File trouble comes back as text
 * in the outcome.
 */
#include "DatabaseBackups.h"

#include "BackupRetention.h"
#include "RecordsFiles.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace k5t {

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");

struct NameParts {
    QString base;    // ProgInfo_20
    QString suffix;  // .K5T, or empty for a card file without an extension
};

NameParts namePartsOf(const QString& databaseFileName)
{
    // The split is at the last dot: "a.b.K5T" gives "a.b" and ".K5T".
    const QFileInfo file(databaseFileName);
    const QString suffix = file.suffix();
    return {file.completeBaseName(), suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix};
}

// Capture 1 is the stamp, capture 2 the n of "-n", empty when the name has none. Escaping keeps
// the dot of ".K5T" from matching any character.
QRegularExpression backupNamePattern(const NameParts& parts)
{
    return QRegularExpression(
        QStringLiteral("^%1-(\\d{8}-\\d{6})Z(?:-(\\d+))?%2$")
            .arg(QRegularExpression::escape(parts.base), QRegularExpression::escape(parts.suffix)));
}

struct ListedBackup {
    BackupFile file;
    int sequence = 1;  // the n of "-n", 1 without
};

// Files are streamed a chunk at a time through one small buffer: a whole card file read into a
// fresh buffer costs more in page faults than the reading itself.
constexpr qint64 kChunk = 256 * 1024;

// A file that can't be opened or read counts as different, so doubt leads to one more copy and not
// to a skipped one.
bool sameContents(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)
        || first.size() != second.size())
        return false;
    std::vector<char> left(kChunk);
    std::vector<char> right(kChunk);
    for (;;) {
        const qint64 got = first.read(left.data(), kChunk);
        // Two failed reads would both give -1 and look equal, hence the separate test for a
        // negative count.
        if (got != second.read(right.data(), kChunk) || got < 0)
            return false;
        if (got == 0)
            return true;
        if (std::memcmp(left.data(), right.data(), std::size_t(got)) != 0)
            return false;
    }
}

bool copyContents(QFile& from, QIODevice& to)
{
    std::vector<char> buffer(kChunk);
    for (;;) {
        const qint64 got = from.read(buffer.data(), kChunk);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (to.write(buffer.data(), got) != got)
            return false;
    }
}

}  // namespace

// The text tells the user that saving goes on, so it fits only failures that don't stop the save.
QString backupFailureText(const QString& folder, const QString& reason)
{
    return QStringLiteral(
               "Не удалось сделать резервную копию базы в папке\n%1\n(%2).\n\n"
               "База сохраняется без резервной копии.")
        .arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()), reason);
}

// The folder is derived from the member because the parameter has already been moved from; this
// needs m_databaseFileName declared before m_folder. The clock is kept by reference and must
// outlive this object.
DatabaseBackups::DatabaseBackups(QString databaseFileName, const Clock& clock)
    : m_databaseFileName(std::move(databaseFileName)),
      m_folder(backupFolderName(m_databaseFileName)),
      m_clock(clock)
{}

std::vector<BackupFile> DatabaseBackups::list() const
{
    const QRegularExpression pattern = backupNamePattern(namePartsOf(m_databaseFileName));
    std::vector<ListedBackup> listed;
    for (const QString& name : QDir(m_folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        QDateTime time = QDateTime::fromString(match.captured(1), kStampFormat);
        // The pattern checks only the count of digits; a month 13 gets this far and is dropped
        // here.
        if (!time.isValid())
            continue;
        // The text was parsed as local time. This relabels the same digits as UTC without shifting
        // them: 061500 stays 06:15.
        time.setTimeSpec(Qt::UTC);
        const int sequence = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        listed.push_back({{name, time}, sequence});
    }
    std::sort(listed.begin(), listed.end(), [](const ListedBackup& a, const ListedBackup& b) {
        // Within one second the higher number is the later copy. It is compared as a number, so
        // "-10" comes before "-2".
        return a.file.timeUtc != b.file.timeUtc ? a.file.timeUtc > b.file.timeUtc
                                                : a.sequence > b.sequence;
    });
    std::vector<BackupFile> backups;
    backups.reserve(listed.size());
    for (ListedBackup& backup : listed)
        backups.push_back(std::move(backup.file));
    return backups;
}

std::optional<BackupFile> DatabaseBackups::find(const QString& name) const
{
    for (BackupFile& backup : list())
        if (backup.name == name)
            return std::move(backup);
    return std::nullopt;
}

QString DatabaseBackups::pathOf(const BackupFile& backup) const
{
    return QDir(m_folder).filePath(backup.name);
}

// The "Z" is appended as plain text, so the time passed in must already be UTC. Numbering starts
// at 2 because list() counts a name without a number as 1.
QString DatabaseBackups::newName(const QDateTime& utc) const
{
    const NameParts parts = namePartsOf(m_databaseFileName);
    const QString stem =
        parts.base + QLatin1Char('-') + utc.toString(kStampFormat) + QLatin1Char('Z');
    QString name = stem + parts.suffix;
    for (int n = 2; QFileInfo::exists(QDir(m_folder).filePath(name)); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + parts.suffix;
    return name;
}

// Returns the reason the folder can't be used, or nothing when it is ready.
std::optional<QString> DatabaseBackups::prepareFolder() const
{
    const QFileInfo folder(m_folder);
    if (!folder.exists()) {
        if (!QDir().mkpath(m_folder))
            return QStringLiteral("папку не удалось создать");
        // Rights are narrowed only on a folder created here; one that already exists keeps its
        // own. The execute right is what lets the owner enter a directory on Unix.
        QFile::setPermissions(
            m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return std::nullopt;
    }
    if (!folder.isDir())
        return QStringLiteral("на её месте лежит файл");
    if (!folder.isWritable())
        return QStringLiteral("нет прав на запись в папку");
    return std::nullopt;
}

BackupOutcome DatabaseBackups::backUp()
{
    using Kind = BackupOutcome::Kind;
    if (!QFileInfo::exists(m_databaseFileName))
        return {Kind::NoCardFile, {}, {}};
    QFile source(m_databaseFileName);
    if (!source.open(QIODevice::ReadOnly))
        return {
            Kind::Failed, {}, backupFailureText(m_folder, QStringLiteral("файл базы не читается"))};
    const std::vector<BackupFile> existing = list();
    // Only the newest copy is compared: a card file that has gone back to an older state is copied
    // again.
    if (!existing.empty() && sameContents(m_databaseFileName, pathOf(existing.front())))
        return {Kind::SameAsNewest, existing.front().name, {}};
    if (const auto reason = prepareFolder())
        return {Kind::Failed, {}, backupFailureText(m_folder, *reason)};

    const QString name = newName(m_clock.now().toUTC());
    QSaveFile file(QDir(m_folder).filePath(name));
    // QSaveFile writes to a temporary file and gives it the final name at commit(), so a
    // half-written copy never shows up in list(). Rights are set before that, so the copy is
    // already private when it appears under its name.
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && copyContents(source, file)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.commit();
    if (!written) {
        file.cancelWriting();
        return {Kind::Failed,
                {},
                backupFailureText(m_folder, QStringLiteral("ошибка записи: диск заполнен или "
                                                           "недоступен"))};
    }
    // Runs after the commit so that the new copy is counted among those weighed.
    prune();
    return {Kind::Made, name, {}};
}

void DatabaseBackups::prune()
{
    const std::vector<BackupFile> backups = list();
    std::vector<QDateTime> times;
    times.reserve(backups.size());
    for (const BackupFile& backup : backups)
        times.push_back(backup.timeUtc);
    // The flags are matched to the backups by index, so the times must go in and the flags come
    // out in the order of list().
    const std::vector<bool> keep = backupsToKeep(times, m_clock.now());
    for (std::size_t i = 0; i < backups.size(); ++i)
        if (!keep[i])
            QFile::remove(pathOf(backups[i]));
}

}  // namespace k5t
