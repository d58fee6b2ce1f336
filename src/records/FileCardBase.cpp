/*
 * Ties a card base to one file name, which is given to the database on attach and from which the
 * name of the records file is derived.
 */
#include "FileCardBase.h"

#include "FileCardHistory.h"
#include "RecordsFiles.h"
#include "data/CardDatabase.h"

#include <utility>

namespace k5t {

FileCardBase::FileCardBase(QString fileName) : m_fileName(std::move(fileName)) {}

void FileCardBase::attach(CardDatabase& database)
{
    database.databaseFileName = m_fileName;
}

RecordsPlace FileCardBase::recordsPlace() const
{
    return journalFileName(m_fileName);
}

// The source made here holds references to all four arguments, so they must outlive it.
std::unique_ptr<CardHistorySource> FileCardBase::historySource(CardDatabase& database,
                                                               RevisionKeeper& keeper,
                                                               const Clock& clock,
                                                               MessageSink& messages) const
{
    return std::make_unique<FileCardHistory>(database, keeper, clock, messages);
}

}  // namespace k5t
