#include "CardFileRead.h"

#include <QFileInfo>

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

CardFileReadAhead::CardFileReadAhead(const QString& fileName)
    : m_absolutePath(QFileInfo(fileName).absoluteFilePath()),
      m_contents(std::async(std::launch::async, readCardFile, fileName))
{}

bool CardFileReadAhead::reads(const QString& fileName) const
{
    return QFileInfo(fileName).absoluteFilePath() == m_absolutePath;
}

CardFileContents CardFileReadAhead::take()
{
    return m_contents.get();
}

}  // namespace k5t
