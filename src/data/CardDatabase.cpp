#include "CardDatabase.h"

#include "ProgrammingStamp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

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

// An invalid slot is a caller's fault, found at once rather than writing past the table.
std::size_t checkedSlot(int slot)
{
    if (!isValidSlot(slot))
        throw std::out_of_range("card slot " + std::to_string(slot));
    return static_cast<std::size_t>(slot);
}

bool sameFile(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

}  // namespace

CardDatabase::CardDatabase(QString fileName, QObject* parent)
    : QObject(parent), databaseFileName(std::move(fileName))
{}

const Card& CardDatabase::card(int slot) const
{
    return m_cards.cards()[checkedSlot(slot)];
}

bool CardDatabase::holdsCard(int slot) const
{
    return isValidSlot(slot) && isCardUsed(card(slot));
}

void CardDatabase::store(int slot, const Card& card)
{
    noteUnsaved(slot, CardSaveKind::Edit);
    m_cards.cards()[checkedSlot(slot)] = card;
    emit cardChanged(slot);
}

void CardDatabase::clear(int slot)
{
    store(slot, Card{});
}

void CardDatabase::stamp(int slot, std::uint16_t imageCrc, const QDateTime& now)
{
    noteUnsaved(slot, CardSaveKind::Stamp);
    stampProgrammedCard(m_cards.cards()[checkedSlot(slot)], imageCrc, now);
    emit cardChanged(slot);
}

CardAtRevision CardDatabase::cardAtRevision(int slot) const
{
    return {card(slot), m_storage ? m_storage->revision(slot) : 0};
}

// A job that ends after the window let go of its card (a stop that came after the end frame) may
// find another revision in the slot by then; the stamp belongs to the one the device got.
bool CardDatabase::stampProgrammed(int slot, const CardAtRevision& programmed,
                                   std::uint16_t imageCrc, const QDateTime& now)
{
    const CardAtRevision held = cardAtRevision(slot);
    if (held.revision != programmed.revision
        || std::memcmp(&held.card, &programmed.card, sizeof(Card)) != 0)
        return false;
    stamp(slot, imageCrc, now);
    return true;
}

void CardDatabase::notifyChanged(int slot)
{
    // Changed in place already: the version before is gone, so a failed save cannot put it back.
    noteUnsaved(slot, CardSaveKind::Edit);
    emit cardChanged(slot);
}

QString CardDatabase::composeDatabaseFileName()
{
    return QStringLiteral("ProgInfo_") + QStringLiteral("20") + QStringLiteral(".K5T");
}

void CardDatabase::readAhead()
{
    if (m_storage)
        return;
    m_readAhead = std::make_unique<CardFileReadAhead>(databaseFileName);
}

// Any other load reads into the slots the cards already have, whose pages are in place once they
// hold cards; whatever the file does not fill is cleared, and its pages given back.
LoadResult CardDatabase::readIntoSlots()
{
    newCardTemplate = Card{};
    const LoadResult result = loadCardDatabase(databaseFileName, m_cards.cards(), newCardTemplate);
    m_cards.clearFrom(result.cardsRead);
    return result;
}

// A read ahead of another file (the name or the working folder changed since) is waited for and
// dropped.
LoadResult CardDatabase::load()
{
    if (m_storage)
        return loadFromStorage();
    const std::unique_ptr<CardFileReadAhead> started = std::move(m_readAhead);
    LoadResult result;
    if (started && started->reads(databaseFileName)) {
        CardFileContents read = started->take();
        m_cards = std::move(read.table);
        newCardTemplate = read.newCardTemplate;
        result = read.result;
    } else {
        result = readIntoSlots();
    }
    m_unreadable.reset();
    if (result.fileUnreadable())
        m_unreadable = UnreadableDatabaseFile{result.usedFile,
                                              backupNameFor(result.usedFile),
                                              result.status,
                                              false,
                                              !sameFile(result.usedFile, databaseFileName),
                                              result.cardsRead};
    emit cardChanged(kAllSlots);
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
    if (m_storage)
        return saveToStorage(messages);
    if (!moveUnreadableFileAside(messages))
        return false;
    if (m_writeObserver)
        m_writeObserver->beforeWrite();
    const bool written =
        saveCardDatabase(databaseFileName, m_cards.cards(), newCardTemplate, messages);
    if (m_writeObserver)
        m_writeObserver->afterWrite(written);
    return written;
}

Card* CardDatabase::cardInRow(int row)
{
    const int slot = slotOfRow(row);
    return holdsCard(slot) ? &m_cards.cards()[static_cast<std::size_t>(slot)] : nullptr;
}

Card* CardDatabase::cardInSlot(int slot)
{
    return isValidSlot(slot) ? &m_cards.cards()[static_cast<std::size_t>(slot)] : nullptr;
}

int CardDatabase::usedCardCount() const
{
    return static_cast<int>(std::count_if(allCards().begin(), allCards().end(), isCardUsed));
}

QString unreadableFileMessage(const UnreadableDatabaseFile& file)
{
    const auto shown = [](const QString& path) {
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    };
    if (!file.olderFile)
        return QStringLiteral(
                   "Не удалось прочитать файл базы карточек\n%1\n\n"
                   "Файл не будет перезаписан: перед первым сохранением он будет "
                   "переименован в\n%2")
            .arg(shown(file.path), shown(file.backupPath));
    // The older file is only ever read, so it is not renamed either: the first save writes the
    // current file beside it, which every later start then reads instead.
    const QString start = file.cardsKept == 0
                              ? QStringLiteral("Программа начинает работу с пустой базой карточек.")
                              : QStringLiteral(
                                  "Программа начинает работу с карточками, "
                                  "прочитанными до ошибки.");
    return QStringLiteral(
               "Не удалось прочитать файл базы карточек прежней версии\n%1\n\n"
               "Этот файл остаётся как есть, программа его не изменяет. %2")
        .arg(shown(file.path), start);
}

}  // namespace k5t
