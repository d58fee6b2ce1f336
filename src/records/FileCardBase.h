#pragma once

#include "CardBase.h"

namespace k5t {

// The card file of old: the journal and the revisions in the records file beside it, and a backup
// before every save.
class FileCardBase final : public CardBase {
    Q_OBJECT
public:
    explicit FileCardBase(QString fileName);

    void attach(CardDatabase& database) override;
    [[nodiscard]] QString shownName() const override { return m_fileName; }
    [[nodiscard]] RecordsPlace recordsPlace() const override;
    [[nodiscard]] bool keepsOwnRevisionsAndBackups() const override { return true; }
    [[nodiscard]] std::unique_ptr<CardHistorySource> historySource(
        CardDatabase& database, RevisionKeeper& keeper, const Clock& clock,
        MessageSink& messages) const override;

private:
    QString m_fileName;
};

}  // namespace k5t
