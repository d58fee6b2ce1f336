// CardDatabase on a shared base: what changes when a CardStorage stands behind the table.
#include "CardDatabase.h"

#include <cstring>
#include <utility>

namespace k5t {

void CardDatabase::setStorage(std::unique_ptr<CardStorage> storage)
{
    m_storage = std::move(storage);
    m_readAhead.reset();
    m_unsaved.clear();
    if (m_storage)
        m_storage->setRemoteChangeSink(
            [this](int slot, const Card& card) { return takeRemoteChange(slot, card); });
}

void CardDatabase::noteUnsaved(int slot, CardSaveKind kind, bool changedInPlace)
{
    if (!isValidSlot(slot))
        return;
    const auto [entry, added] =
        m_unsaved.try_emplace(slot, UnsavedCard{card(slot), kind, !changedInPlace});
    // An edit of a stamped card is an edit: the installer decides about it as about any edit.
    if (!added && kind == CardSaveKind::Edit)
        entry->second.kind = CardSaveKind::Edit;
}

LoadResult CardDatabase::loadFromStorage()
{
    m_unsaved.clear();
    m_unreadable.reset();
    m_loadProblem.clear();
    newCardTemplate = Card{};
    m_cards.clearFrom(0);
    LoadResult result;
    result.usedFile = m_storage->shownName();
    if (m_storage->load(m_cards.cards(), newCardTemplate, m_loadProblem)) {
        result.status = LoadStatus::Loaded;
        result.cardsRead = kSlotCount;
    } else {
        // Nothing half read is shown as the base: an empty table and the reason.
        m_cards.clearFrom(0);
        result.status = LoadStatus::CannotOpen;
    }
    emit cardChanged(kAllSlots);
    return result;
}

// Each card changed since the last save goes on its own: one refused or failed card does not hold
// back the others. An edit that could not reach the base is taken back out of memory, since the
// window keeps it in the editor; a stamp stays in memory for the next save.
bool CardDatabase::saveToStorage(MessageSink& messages)
{
    bool everySaved = true;
    std::map<int, UnsavedCard> pending = std::exchange(m_unsaved, {});
    for (auto& [slot, unsaved] : pending) {
        const CardSaveReply reply =
            m_storage->saveCard(slot, unsaved.before, card(slot), unsaved.kind, messages);
        if (reply.outcome == CardSaveReply::Outcome::Failed) {
            everySaved = false;
            if (unsaved.kind == CardSaveKind::Stamp) {
                m_unsaved.emplace(slot, unsaved);
            } else {
                m_cards.cards()[static_cast<std::size_t>(slot)] = unsaved.before;
                emit cardChanged(slot);
            }
            continue;
        }
        for (const auto& [heldSlot, held] : reply.nowHeld) {
            if (!isValidSlot(heldSlot))
                continue;
            m_cards.cards()[static_cast<std::size_t>(heldSlot)] = held;
            emit cardChanged(heldSlot);
        }
        // The installer goes on with his card where it now lives, not with the one that took
        // its row.
        if (slot == currentIndex && isValidSlot(reply.savedInSlot))
            select(reply.savedInSlot);
    }
    return everySaved;
}

void CardDatabase::hold(int slot)
{
    const int released = std::exchange(m_heldSlot, slot);
    if (m_storage && released != slot && isValidSlot(released))
        m_storage->takeNewerRevision(released);
}

bool CardDatabase::takeRemoteChange(int slot, const Card& card)
{
    if (!isValidSlot(slot))
        return false;
    // The base now holds what memory holds already, such as this program's own stamp written
    // late from its outbox: nobody else changed anything, even on a card held open.
    if (std::memcmp(&m_cards.cards()[static_cast<std::size_t>(slot)], &card, sizeof(Card)) == 0)
        return true;
    const bool taken = slot != m_heldSlot && !m_unsaved.contains(slot);
    if (taken) {
        m_cards.cards()[static_cast<std::size_t>(slot)] = card;
        emit cardChanged(slot);
    }
    emit cardChangedElsewhere(slot, taken);
    return taken;
}

}  // namespace k5t
