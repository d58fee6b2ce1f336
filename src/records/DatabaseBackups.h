#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Versioned copies of the card file in the folder beside it (ProgInfo_20.backups), each named
// after the moment it was made, in UTC: ProgInfo_20-20261215-061500Z.K5T (a "-2" before the
// extension when two fall in one second). Copies are readable by the owner only, like the card
// file: they hold SIM PINs and access-point passwords.
namespace k5t {

class Clock;

struct BackupFile {
    QString name;       // the plain file name inside the backup folder
    QDateTime timeUtc;  // the moment in the name
};

struct BackupOutcome {
    enum class Kind {
        Made,
        SameAsNewest,
        NoCardFile,
        Failed
    };
    Kind kind = Kind::Failed;
    QString name;     // the backup made, or the newest one that already holds the same bytes
    QString problem;  // why it failed, in Russian, naming the folder
};

class DatabaseBackups {
public:
    DatabaseBackups(QString databaseFileName, const Clock& clock);

    [[nodiscard]] const QString& databaseFileName() const { return m_databaseFileName; }
    [[nodiscard]] const QString& folder() const { return m_folder; }
    // The backups in the folder, newest first; files of other names are not backups.
    [[nodiscard]] std::vector<BackupFile> list() const;
    // The backup of exactly this plain name from the list; nothing for any other text (a path,
    // "..", another file of the folder).
    [[nodiscard]] std::optional<BackupFile> find(const QString& name) const;
    [[nodiscard]] QString pathOf(const BackupFile& backup) const;

    // Copies the card file into the folder unless the newest backup holds the same bytes, then
    // drops the backups the keeping rule no longer keeps.
    BackupOutcome backUp();

private:
    [[nodiscard]] QString newName(const QDateTime& utc) const;
    [[nodiscard]] std::optional<QString> prepareFolder() const;
    void prune();

    QString m_databaseFileName;
    QString m_folder;
    const Clock& m_clock;
};

// "Не удалось сделать резервную копию базы…" with the folder and the reason.
[[nodiscard]] QString backupFailureText(const QString& folder, const QString& reason);

}  // namespace k5t
