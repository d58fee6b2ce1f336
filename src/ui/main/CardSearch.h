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

    // A slot's card changed: its texts are made again on the next search.
    void invalidate(int slot);
    void invalidateAll();

private:
    struct SlotTexts {
        QString lowerListText;  // cells 1..5, lower case, each followed by a separator
        QString simText;        // the six SIM fields as stored, each followed by a separator
        bool valid = false;
    };

    const SlotTexts& textsOf(int slot);
    [[nodiscard]] std::optional<int> findInRows(int firstRow, int lastRow, const QString& needle,
                                                bool inSimFields);

    const CardDatabase& m_database;
    std::vector<SlotTexts> m_texts;
};

}  // namespace k5t
