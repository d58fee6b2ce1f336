#pragma once

#include "records/RecordsPlace.h"

#include <QString>

// What a base on a server could not take when it was written waits on this computer, in the
// records file its place names (RecordsPlace::file), and moves to the server once the server takes
// it: journal entries, and checks whole with their facts. The same file held a server base's
// journal before the server kept one; its entries move the same way, once.
//
// A move adds to the server, then clears the file; a program stopped in between leaves in the file
// what the server already holds, and the next move finds it there rather than adding it twice.
namespace k5t {

class RecordsDatabase;
struct JournalEntry;
struct ControlSession;

struct WaitingMove {
    int moved = 0;    // entries and checks now on the server
    int refused = 0;  // entries and checks the server refused: they stay in the file
    QString problem;  // why some still wait, in Russian; empty when none does
};

// Moves whatever waits for the place's server. A file's place has nothing waiting. An entry or
// check the server refuses (not one it could not be asked about) stays in the file and the move
// goes on with the rest, so that one entry the server will never take does not hold back the
// others.
WaitingMove moveWaitingRecords(const RecordsPlace& place);

// What to tell the installer of a move, in Russian; empty when there is nothing he must know:
// refusals are told, a server that went away again is not (the move is tried again when it is
// back).
[[nodiscard]] QString waitingMoveText(const WaitingMove& move);

// Adds `entry` to the records, or, when they are a server's that did not take it, to the waiting
// file; `keptHere` tells which, and `problem` then says so for the installer. False when it is in
// neither, with `problem` saying why.
bool addJournalEntryOrKeepIt(RecordsDatabase& records, const RecordsPlace& place,
                             JournalEntry& entry, QString& problem, bool& keptHere);

// A check being recorded into the waiting file stays there, unmoved, while it is held: its
// recorder still brings it up to date there.
void holdWaitingCheck(const QString& file, qint64 localId);
void releaseWaitingCheck(const QString& file, qint64 localId);

// The text that tells the installer his work waits on this computer.
[[nodiscard]] QString keptHereText(const QString& what, const QString& serverProblem);

}  // namespace k5t
