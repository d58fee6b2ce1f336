#pragma once

#include "data/DatabaseWriteObserver.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace k5t {

class CardDatabase;
class CardRevisions;
class Clock;
class RecordsDatabase;
struct Card;

// Keeps a revision of every card a save of the file base writes: the slots changed since the last
// save are noted as the database announces them; before the file is replaced their versions on
// disk are read, and once it is written both are kept in the records file beside it (see
// CardRevisions::keep). Then hands the write on to `next` (the backups), if any.
//
// A records file that cannot take the revisions never stops the save: `tellProblem` hears why.
class RevisionKeeper final : public DatabaseWriteObserver {
public:
    RevisionKeeper(CardDatabase& database, const Clock& clock,
                   std::function<void(const QString&)> tellProblem,
                   DatabaseWriteObserver* next = nullptr);
    ~RevisionKeeper() override;
    RevisionKeeper(const RevisionKeeper&) = delete;
    RevisionKeeper& operator=(const RevisionKeeper&) = delete;

    void beforeWrite() override;
    void afterWrite(bool written) override;

    // The revisions of this base, the records file opened on first use.
    [[nodiscard]] CardRevisions& revisions();
    [[nodiscard]] RecordsDatabase& records();

private:
    void noteChange(int slot);
    [[nodiscard]] std::map<int, Card> readOnDisk() const;

    CardDatabase& m_database;
    const Clock& m_clock;
    std::function<void(const QString&)> m_tellProblem;
    DatabaseWriteObserver* m_next;
    QString m_savedBy;  // looked up at the first save
    std::set<int> m_changed;
    std::map<int, Card> m_onDisk;
    std::unique_ptr<RecordsDatabase> m_records;
    std::unique_ptr<CardRevisions> m_revisions;
    QMetaObject::Connection m_connection;
};

}  // namespace k5t
