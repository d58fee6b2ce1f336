#pragma once

#include "data/CardDatabase.h"

#include <QString>

#include <optional>
#include <vector>

// The card list's search: the list's texts compared in lower case, then the SIM-card fields that
// the list does not show, compared as typed; first after the current row, then from the top.
namespace k5t {

class CardSearch {
public:
    explicit CardSearch(const CardDatabase& database);

    // The list row (1..9000) of the first hit after `position`, wrapping round to the rows before
    // it; `position` itself is never a hit. Nothing for an empty text.
    [[nodiscard]] std::optional<int> findNext(const QString& text, int position);

    // Makes the texts of up to `slotCount` more slots ahead of the first search, so the first
    // letter typed finds them made; true once every text is made and joined. Called in small
    // steps while the window waits for the user.
    bool prepareTexts(int slotCount);
    [[nodiscard]] bool isPrepared() const { return m_joinedValid; }

    // A slot's card changed: its texts are made again on the next search.
    void invalidate(int slot);
    void invalidateAll();

private:
    struct SlotTexts {
        QString lowerListText;  // cells 1..5, lower case, each followed by a separator
        QString simText;        // the six SIM fields as stored, each followed by a separator
        bool valid = false;
    };

    // All rows' texts of one kind in row order, so that a pass is one scan of one text.
    struct JoinedTexts {
        QString text;
        std::vector<qsizetype> rowStarts;  // where row r + 1 begins; one more for the end
    };

    const SlotTexts& textsOf(int slot);
    void joinTexts();
    [[nodiscard]] static std::optional<int> findInRows(const JoinedTexts& joined, int firstRow,
                                                       int lastRow, const QString& needle);

    const CardDatabase& m_database;
    std::vector<SlotTexts> m_texts;
    JoinedTexts m_listTexts;
    JoinedTexts m_simTexts;
    bool m_joinedValid = false;
    int m_nextToPrepare = 0;
};

}  // namespace k5t
