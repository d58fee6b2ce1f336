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

    // With a fixed height, as the list sets it, the size is that height: the table takes no other
    // part of it, and measuring every title for it would shape them all before the first frame.
    [[nodiscard]] QSize sizeHint() const override;

protected:
    [[nodiscard]] QSize sectionSizeFromContents(int logicalIndex) const override;
};

}  // namespace k5t
