#pragma once

#include "RecordsPlace.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Where the cards live for the run: a card file, or a base on a server that installers share. The
// program picks one at start (app/common/CardBases.h) and asks it whatever differs between the two,
// so that no caller asks which one it has.
namespace k5t {

class CardDatabase;
class CardHistorySource;
class Clock;
class MessageSink;
class RevisionKeeper;
struct CardConflict;

// What becomes of the fields both installers changed; the fields only one changed are joined
// either way.
enum class ConflictChoice {
    KeepTheirs,
    WriteMine
};

class CardBase : public QObject {
    Q_OBJECT
public:
    // Asked when the installer's save met another's on a shared base that changed some of the
    // same fields.
    using ConflictResolver = std::function<ConflictChoice(const CardConflict& conflict)>;

    ~CardBase() override;

    // Puts the base behind `database`: from now on it loads and saves there.
    virtual void attach(CardDatabase& database) = 0;
    // The base as the user knows it; never holds a password.
    [[nodiscard]] virtual QString shownName() const = 0;
    // Where the journal of device work and the checks go.
    [[nodiscard]] virtual RecordsPlace recordsPlace() const = 0;
    // Whether the program itself keeps the revisions of the cards and backs the base up before a
    // save. A server keeps every revision itself, and is backed up there (pg_dump).
    [[nodiscard]] virtual bool keepsOwnRevisionsAndBackups() const = 0;
    // The revisions of the cards as the history window and the command line read and restore
    // them. `keeper` and `messages` serve a file base, which saves a restore as any other save.
    [[nodiscard]] virtual std::unique_ptr<CardHistorySource> historySource(
        CardDatabase& database, RevisionKeeper& keeper, const Clock& clock,
        MessageSink& messages) const = 0;
    // How many programming stamps wait on this computer for a base that could not take them; a
    // file takes a stamp or fails, so none waits for it.
    [[nodiscard]] virtual int waitingStamps() const { return 0; }

    // What only a base behind a connection knows; a file is always there and needs no password.
    [[nodiscard]] virtual bool isReachable() const { return true; }
    [[nodiscard]] virtual bool needsPassword() const { return false; }
    [[nodiscard]] virtual QString problem() const { return {}; }
    // Kept in memory for this run only, never written or shown.
    virtual void setSessionPassword(const QString& /*password*/) {}
    // Without one, a conflict keeps theirs and says so. A file base meets no conflicts.
    virtual void setConflictResolver(ConflictResolver /*resolver*/) {}

signals:
    void reachabilityChanged(bool reachable, const QString& problem);
    // How many stamps wait; `note` says what became of one that could not be written as it was.
    void waitingStampsChanged(int waiting, const QString& note);
};

}  // namespace k5t
