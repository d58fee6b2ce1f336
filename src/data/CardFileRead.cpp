#include "CardFileRead.h"

#include <QFileInfo>

#include <memory>

namespace k5t {

CardFileContents readCardFile(const QString& fileName)
{
    CardFileContents contents;
    // A card file found is read into the slots at once, most often all 9000 of them; without one
    // the slots stay untouched zeroed memory.
    if (QFileInfo::exists(fileName))
        contents.table.preferHugePages();
    contents.result = loadCardDatabase(fileName, contents.table.cards(), contents.newCardTemplate);
    return contents;
}

CardFileReadAhead::CardFileReadAhead(const QString& fileName, const RunElsewhere& runElsewhere)
    : m_fileName(fileName), m_absolutePath(QFileInfo(fileName).absoluteFilePath())
{
    if (!runElsewhere) {
        m_contents = std::async(std::launch::async, readCardFile, fileName);
        return;
    }
    auto read = std::make_shared<std::packaged_task<CardFileContents()>>(
        [fileName] { return readCardFile(fileName); });
    m_contents = read->get_future();
    runElsewhere([read] { (*read)(); });
}

bool CardFileReadAhead::reads(const QString& fileName) const
{
    return QFileInfo(fileName).absoluteFilePath() == m_absolutePath;
}

CardFileContents CardFileReadAhead::take()
{
    try {
        return m_contents.get();
    } catch (const std::future_error&) {  // the job was dropped before it ran
        return readCardFile(m_fileName);
    }
}

}  // namespace k5t
