/*
 * Works out what happened when an installer's edit met newer revisions of the same card, and words
 * the outcome for people. describeConflict merges the two sides against their common base and
 * finds who last changed each field on the other side. The text functions and conflictRows then
 * read the CardConflict it returns, so it must be built first. Fields are identified throughout by
 * their address in the field table.
 */
#include "CardConflict.h"

#include "data/CardRows.h"
#include "data/DayDate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace k5t {

namespace {

// The newest revision since `base` that left the field unlike the one before it; nothing when
// none did.
std::optional<FieldChangeBy> lastChangeOf(const CardField& field, const Card& base,
                                          const std::vector<CardRevision>& since)
{
    std::optional<FieldChangeBy> found;
    const Card* before = &base;
    for (const CardRevision& revision : since) {
        // Each revision is compared with its predecessor, not with the base. If base 5 holds A and
        // revisions 6 and 7 both hold B, the result names 6, which made the change, not 7.
        if (!sameFieldValue(field, *before, revision.card))
            found = FieldChangeBy{&field, revision.number, revision.savedBy, revision.savedUtc};
        before = &revision.card;
    }
    return found;
}

// A field no part of which is shown reads as its JSON.
QString wholeFieldText(const CardField& field, const Card& card)
{
    // A JSON document holds an object or an array at its top, so a bare value needs a wrapper to
    // be printed. For the value 5 the text is {"v":5}, 7 characters; skipping the first 5 and
    // taking 7 - 6 = 1 leaves 5.
    QJsonObject wrapped{{QStringLiteral("v"), fieldJson(field, card)}};
    const QString json = QString::fromUtf8(QJsonDocument(wrapped).toJson(QJsonDocument::Compact));
    return json.mid(5, json.size() - 6);
}

// Adds a field's rows to the list, one for each part that either side changed. Authorship is known
// by field, so every row of the field carries the same changedBy text, even where one side touched
// just another part of it.
void addRows(const CardConflict& conflict, const CardField& field, bool inConflict,
             std::vector<ConflictRow>& rows)
{
    const FieldChangeBy* theirs = conflict.othersChange(field);
    const bool mine = !sameFieldValue(field, conflict.base.card, conflict.mine);
    QStringList who;
    if (theirs != nullptr)
        who << changedByText(*theirs);
    if (mine)
        who << QStringLiteral("вы");
    const QString changedBy = who.join(QStringLiteral("; "));
    if (field.parts.empty()) {
        rows.push_back({QString::fromLatin1(field.name), wholeFieldText(field, conflict.base.card),
                        wholeFieldText(field, conflict.theirs.card),
                        wholeFieldText(field, conflict.mine), changedBy, inConflict});
        return;
    }
    for (const FieldPart& part : field.parts) {
        const FieldValue base = partValue(part, conflict.base.card);
        const FieldValue other = partValue(part, conflict.theirs.card);
        const FieldValue own = partValue(part, conflict.mine);
        // A field can have changed in one part and not in another; parts equal in all three cards
        // are left out.
        if (base.raw == other.raw && base.raw == own.raw)
            continue;
        rows.push_back({part.label, base.text, other.text, own.text, changedBy, inConflict});
    }
}

}  // namespace

const FieldChangeBy* CardConflict::othersChange(const CardField& field) const
{
    // The match is by address, so the argument must be the field table's own entry; a copy of it
    // would find nothing.
    const auto found = std::find_if(changedByOthers.begin(), changedByOthers.end(),
                                    [&](const FieldChangeBy& c) { return c.field == &field; });
    // The pointer leads into changedByOthers and holds good while that vector lives unchanged.
    return found == changedByOthers.end() ? nullptr : &*found;
}

CardConflict describeConflict(int slot, const CardRevision& base, const Card& mine,
                              const std::vector<CardRevision>& since)
{
    CardConflict conflict;
    conflict.slot = slot;
    conflict.base = base;
    conflict.theirs = since.empty() ? base : since.back();
    conflict.mine = mine;
    conflict.merge = mergeCards(base.card, conflict.theirs.card, mine);
    for (const CardField* field : changedFields(base.card, conflict.theirs.card)) {
        // Revisions that went there and back leave nothing to tell.
        const std::optional<FieldChangeBy> change = lastChangeOf(*field, base.card, since);
        // Should no single step show the change, it is put down to the newest revision, so the
        // field is still listed.
        conflict.changedByOthers.push_back(change.value_or(FieldChangeBy{
            field, conflict.theirs.number, conflict.theirs.savedBy, conflict.theirs.savedUtc}));
    }
    return conflict;
}

QString changedByText(const FieldChangeBy& change)
{
    const QString who = change.by.isEmpty() ? QStringLiteral("неизвестно кто") : change.by;
    // The time brings its own leading space, so an unknown time leaves no double space in the
    // text.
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
    for (const CardField* field : conflict.merge.conflicts) {
        const FieldChangeBy* change = conflict.othersChange(*field);
        lines << QStringLiteral("  поле %1 уже изменил %2")
                     .arg(QString::fromLatin1(field->name),
                          change ? changedByText(*change) : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QString theirsKeptText(const CardConflict& conflict)
{
    QStringList fields;
    for (const CardField* field : conflict.merge.conflicts) {
        const FieldChangeBy* change = conflict.othersChange(*field);
        fields << QStringLiteral("%1 (изменил %2)")
                      .arg(QString::fromLatin1(field->name),
                           change ? changedByText(*change) : QString());
    }
    return QStringLiteral(
               "Карточку в строке %1 изменили и вы, и другие. В их версии оставлены "
               "поля: %2. Остальные ваши изменения сохранены.")
        .arg(rowOfSlot(conflict.slot))
        .arg(fields.join(QStringLiteral(", ")));
}

std::vector<ConflictRow> conflictRows(const CardConflict& conflict)
{
    std::vector<ConflictRow> rows;
    const auto& conflicts = conflict.merge.conflicts;
    // Conflicting fields go first, in the order the merge lists them.
    for (const CardField* field : conflicts)
        addRows(conflict, *field, true, rows);
    for (const CardField& field : cardFields()) {
        const bool changed = conflict.othersChange(field) != nullptr
                             || !sameFieldValue(field, conflict.base.card, conflict.mine);
        // The search keeps a field already shown as a conflict from appearing twice. A field that
        // both sides changed without the merge calling it a conflict gets its rows here.
        if (changed && std::find(conflicts.begin(), conflicts.end(), &field) == conflicts.end())
            addRows(conflict, field, false, rows);
    }
    return rows;
}

}  // namespace k5t
