#pragma once

#include "CardRevision.h"
#include "data/CardMerge.h"

#include <QDateTime>
#include <QString>

#include <vector>

// An installer's edit of a card met the revisions others saved since the one his edit started
// from. Whatever only one side changed is joined without a question (see CardMerge); for each
// field both changed, the revisions tell who changed it on their side and when.
namespace k5t {

struct FieldChangeBy {
    int revision = 0;
    QString by;       // empty when a program that keeps no revisions saved it
    QDateTime atUtc;  // invalid when unknown
};

struct CardConflict {
    int slot = -1;
    CardRevision base;    // the revision the installer's edit started from
    CardRevision theirs;  // the card as the base holds it now
    Card mine{};
    CardMerge merge;
    // Who changed each field of merge.conflicts on their side, in the same order.
    std::vector<FieldChangeBy> changedBy;
};

// `since` holds the revisions saved after `base`, oldest first; the last is the card as the base
// holds it now (`base` itself when it is empty).
[[nodiscard]] CardConflict describeConflict(int slot, const CardRevision& base, const Card& mine,
                                            const std::vector<CardRevision>& since);

// "ivan 18.12.2026 10:15:02 (редакция 7)", in local time.
[[nodiscard]] QString changedByText(const FieldChangeBy& change);

// Why a script's change was not saved: each field both changed, with who changed it on the other
// side and when.
[[nodiscard]] QString refusedFieldsText(const CardConflict& conflict);

}  // namespace k5t
