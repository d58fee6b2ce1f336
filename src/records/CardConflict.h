#pragma once

#include "CardRevision.h"
#include "data/CardMerge.h"

#include <QDateTime>
#include <QString>

#include <vector>

// An installer's edit of a card met the revisions others saved since the one his edit started
// from. Whatever only one side changed is joined without a question (see CardMerge); for each
// field the others changed, their revisions tell who changed it and when.
namespace k5t {

struct FieldChangeBy {
    const CardField* field = nullptr;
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
    // Every field the others changed since base, in the order of the field table, each with the
    // newest revision that changed it.
    std::vector<FieldChangeBy> changedByOthers;

    // Who changed `field` on the others' side; nothing when they did not.
    [[nodiscard]] const FieldChangeBy* othersChange(const CardField& field) const;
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

// What the installer is told when nobody could ask him: the fields both changed keep theirs, the
// rest of his edit is saved.
[[nodiscard]] QString theirsKeptText(const CardConflict& conflict);

// One part of a card as the conflict window shows it: before both edits, theirs, the installer's,
// and who changed it.
struct ConflictRow {
    QString label;
    QString base;
    QString theirs;
    QString mine;
    QString changedBy;
    bool inConflict = false;  // both changed it: the installer decides
};

// Every part either side changed, the parts in conflict first, each group in the order of the
// field table.
[[nodiscard]] std::vector<ConflictRow> conflictRows(const CardConflict& conflict);

}  // namespace k5t
