#include "CardDatabase.h"

#include "CardMerge.h"
#include "ProgrammingStamp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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
    noteUnsaved(slot, CardSaveKind::Edit, true);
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
    m_unsaved.clear();
    noteFileStamp();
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
    joinSavesOnDisk(messages);
    if (m_writeObserver)
        m_writeObserver->beforeWrite();
    const bool written =
        saveCardDatabase(databaseFileName, m_cards.cards(), newCardTemplate, messages);
    if (m_writeObserver)
        m_writeObserver->afterWrite(written);
    if (written) {
        m_unsaved.clear();
        noteFileStamp();
    }
    return written;
}

void CardDatabase::noteFileStamp()
{
    m_fileStamp = QFileInfo(databaseFileName).lastModified();
}

// Another program (a second window, a script) may have saved the file since it was read: a card
// only it changed is taken as it saved it, and a card both changed is joined field by field from
// the card this program read. A field both changed keeps the other's value, as a server base keeps
// it when nobody can be asked, and the installer is told. A file nobody else wrote since is not
// read again.
void CardDatabase::joinSavesOnDisk(MessageSink& messages)
{
    const QFileInfo file(databaseFileName);
    if (m_unreadable || !file.exists() || file.lastModified() == m_fileStamp)
        return;
    const CardFileContents disk = readCardFile(databaseFileName);
    if (!disk.result.ok() || !sameFile(disk.result.usedFile, databaseFileName))
        return;
    QStringList kept;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Card& theirs = disk.table.cards()[static_cast<std::size_t>(slot)];
        Card& memory = m_cards.cards()[static_cast<std::size_t>(slot)];
        if (std::memcmp(&theirs, &memory, sizeof(Card)) == 0)
            continue;
        const auto unsaved = m_unsaved.find(slot);
        if (unsaved == m_unsaved.end()) {
            memory = theirs;
        } else if (!unsaved->second.beforeKnown) {
            continue;  // what changed is not known: the card is written as it is here
        } else {
            const CardMerge merge = mergeCards(unsaved->second.before, theirs, memory);
            memory = merge.merged;
            for (const CardField* field : merge.conflicts)
                kept << QStringLiteral("строка %1: %2").arg(rowOfSlot(slot)).arg(field->name);
        }
        emit cardChanged(slot);
    }
    if (!kept.isEmpty())
        messages.showMessage(
            QStringLiteral("Внимание"),
            QStringLiteral("Файл базы карточек сохранила другая программа, пока карточки были "
                           "открыты здесь. Поля, которые изменили и здесь, и там, оставлены как "
                           "их сохранила она: %1. Остальные изменения сохранены.")
                .arg(kept.join(QStringLiteral(", "))));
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
