#include "CardDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace k5t {

namespace {

QString backupNameFor(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

bool sameFile(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

}  // namespace

CardDatabase::CardDatabase(QString fileName)
    : cards(kSlotCount), databaseFileName(std::move(fileName))
{
}

QString CardDatabase::composeDatabaseFileName()
{
    return QStringLiteral("ProgInfo_") + QStringLiteral("20") + QStringLiteral(".K5T");
}

LoadResult CardDatabase::load()
{
    newCardTemplate = Card{};
    const LoadResult result = loadCardDatabase(databaseFileName, cards, newCardTemplate);
    // Whatever the file did not fill is empty; filling only that keeps a load near a plain read.
    std::fill(cards.begin() + static_cast<std::ptrdiff_t>(result.cardsRead), cards.end(), Card{});
    m_unreadable.reset();
    if (result.fileUnreadable())
        m_unreadable = UnreadableDatabaseFile{result.usedFile, backupNameFor(result.usedFile),
                                              result.status, false};
    return result;
}

bool CardDatabase::moveUnreadableFileAside(MessageSink& messages)
{
    if (!m_unreadable || m_unreadable->movedAside
        || !sameFile(m_unreadable->path, databaseFileName))
        return true;
    if (!QFileInfo::exists(m_unreadable->path)) {
        m_unreadable->movedAside = true;
        return true;
    }
    if (!QFile::rename(m_unreadable->path, m_unreadable->backupPath)
        && !QFile::copy(m_unreadable->path, m_unreadable->backupPath)) {
        messages.showMessage(QStringLiteral("Ошибка"), QStringLiteral("Ошибка записи на диск"));
        return false;
    }
    m_unreadable->movedAside = true;
    return true;
}

bool CardDatabase::save(MessageSink& messages)
{
    if (!moveUnreadableFileAside(messages))
        return false;
    if (m_writeObserver)
        m_writeObserver->beforeWrite();
    const bool written = saveCardDatabase(databaseFileName, cards, newCardTemplate, messages);
    if (m_writeObserver)
        m_writeObserver->afterWrite(written);
    return written;
}

Card* CardDatabase::cardInRow(int row)
{
    if (row < 1 || row > kSlotCount)
        return nullptr;
    Card& card = cards[static_cast<std::size_t>(row - 1)];
    return isCardUsed(card) ? &card : nullptr;
}

int CardDatabase::usedCardCount() const
{
    return static_cast<int>(std::count_if(cards.begin(), cards.end(), isCardUsed));
}

QString unreadableFileMessage(const UnreadableDatabaseFile& file)
{
    return QStringLiteral("Не удалось прочитать файл базы карточек\n%1\n\n"
                          "Файл не будет перезаписан: перед первым сохранением он будет "
                          "переименован в\n%2")
        .arg(QDir::toNativeSeparators(QFileInfo(file.path).absoluteFilePath()),
             QDir::toNativeSeparators(QFileInfo(file.backupPath).absoluteFilePath()));
}

}  // namespace k5t
