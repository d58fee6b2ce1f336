#pragma once

#include "data/Card.h"
#include "records/CardRevision.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One card of a server base read and saved. Saving is optimistic: a save names the revision it
// started from and changes nothing when the slot has moved on since; the caller then has the
// card as it is now, with who saved it and when, to show the installer. Nothing is overwritten
// without the installer having seen it.
namespace k5t {

class ServerConnection;

struct ServerCard {
    int slot = -1;
    qint64 revision = 0;  // 0: never saved
    QString changedBy;    // the server's current_user of that save
    QDateTime changedAt;
    Card card{};
};

struct ServerSave {
    enum class Outcome {
        Saved,     // `now` is the card as saved, at its new revision
        Conflict,  // another save came first: `now` is the card as that save left it
        Failed,    // nothing known: the connection's problem() says why
    };
    Outcome outcome = Outcome::Failed;
    ServerCard now;
};

[[nodiscard]] std::optional<ServerCard> readServerCard(ServerConnection& connection, int slot);

// The cards that hold device code `code`, for the check that a code is used once; nothing with
// connection.problem() set when they cannot be read.
[[nodiscard]] std::optional<std::vector<ServerCard>> serverCardsWithDeviceCode(
    ServerConnection& connection, std::uint32_t code);

// Saves `card` into `slot` if the slot is still at `fromRevision`. One statement: the save is
// whole or not done, whatever happens to the connection.
[[nodiscard]] ServerSave saveServerCard(ServerConnection& connection, int slot, const Card& card,
                                        qint64 fromRevision);

// Saves a new card into the first free slot no other client is taking at the same moment.
// Outcome Conflict with slot -1 when the base is full.
[[nodiscard]] ServerSave saveNewServerCard(ServerConnection& connection, const Card& card);

// The revisions the server kept of a slot, oldest first; empty with connection.problem() set when
// they cannot be read.
[[nodiscard]] std::vector<CardRevision> serverCardRevisions(ServerConnection& connection, int slot);

// What the installer is told when his save met another's.
[[nodiscard]] QString conflictText(const ServerCard& theirs);

}  // namespace k5t
