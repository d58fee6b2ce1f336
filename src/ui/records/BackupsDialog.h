#pragma once

#include "records/DatabaseBackups.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class BackupsDialog;
}

namespace k5t {

class CardDatabase;
class MessageService;

// "Резервные копии базы…": the backups newest first, with how many cards each holds and how many
// differ from the cards now loaded; restores one after a confirmation.
class BackupsDialog final : public QDialog {
    Q_OBJECT
public:
    // `restore` puts the named backup in place and reloads the window; false when it did not.
    using Restore = std::function<bool(const QString& name)>;

    BackupsDialog(const DatabaseBackups& backups, const CardDatabase& current,
                  MessageService& messages, Restore restore, QWidget* parent = nullptr);
    ~BackupsDialog() override;

    // Rereads the folder and compares each backup with the cards now loaded.
    void refresh();
    void restoreSelected();

private:
    std::unique_ptr<Ui::BackupsDialog> m_ui;
    const DatabaseBackups& m_backups;
    const CardDatabase& m_current;
    MessageService& m_messages;
    Restore m_restore;
    std::vector<BackupFile> m_listed;
};

}  // namespace k5t
