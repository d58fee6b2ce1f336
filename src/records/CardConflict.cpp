#include "CardConflict.h"

#include "data/CardRows.h"
#include "data/DayDate.h"

#include <QStringList>

namespace k5t {

namespace {

FieldChangeBy changeOf(const CardRevision& revision)
{
    return {revision.number, revision.savedBy, revision.savedUtc};
}

// The newest revision since `base` that left the field unlike the one before it.
FieldChangeBy lastChangeOf(const CardField& field, const Card& base,
                           const std::vector<CardRevision>& since)
{
    FieldChangeBy found = changeOf(since.back());
    const Card* before = &base;
    for (const CardRevision& revision : since) {
        if (!sameFieldValue(field, *before, revision.card))
            found = changeOf(revision);
        before = &revision.card;
    }
    return found;
}

}  // namespace

CardConflict describeConflict(int slot, const CardRevision& base, const Card& mine,
                              const std::vector<CardRevision>& since)
{
    CardConflict conflict;
    conflict.slot = slot;
    conflict.base = base;
    conflict.theirs = since.empty() ? base : since.back();
    conflict.mine = mine;
    conflict.merge = mergeCards(base.card, conflict.theirs.card, mine);
    const std::vector<CardRevision> known = since.empty() ? std::vector{base} : since;
    for (const CardField* field : conflict.merge.conflicts)
        conflict.changedBy.push_back(lastChangeOf(*field, base.card, known));
    return conflict;
}

QString changedByText(const FieldChangeBy& change)
{
    const QString who = change.by.isEmpty() ? QStringLiteral("неизвестно кто") : change.by;
    const QString when = change.atUtc.isValid()
                             ? QLatin1Char(' ') + dateTimeText(change.atUtc.toLocalTime())
                             : QString();
    return QStringLiteral("%1%2 (редакция %3)").arg(who, when).arg(change.revision);
}

QString refusedFieldsText(const CardConflict& conflict)
{
    QStringList lines{QStringLiteral("Строка %1: с редакции %2 карточку изменили другие, "
                                     "изменения не сохранены:")
                          .arg(rowOfSlot(conflict.slot))
                          .arg(conflict.base.number)};
    for (std::size_t i = 0; i < conflict.merge.conflicts.size(); ++i)
        lines << QStringLiteral("  поле %1 уже изменил %2")
                     .arg(QString::fromLatin1(conflict.merge.conflicts[i]->name),
                          changedByText(conflict.changedBy[i]));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace k5t
