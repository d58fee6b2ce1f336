#pragma once

#include <QHeaderView>

namespace k5t {

// The card list's column titles. Qt measures a header's sections in bold, in case one is drawn
// highlighted; these never are, so they are measured in the face they are drawn in. Measuring in
// bold would load a bold face at start-up for nothing: about a millisecond and half a megabyte.
class CardListHeader final : public QHeaderView {
public:
    // Clickable, as the table's own header is.
    explicit CardListHeader(QWidget* parent = nullptr);

protected:
    [[nodiscard]] QSize sectionSizeFromContents(int logicalIndex) const override;
};

}  // namespace k5t
