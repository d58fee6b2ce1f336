/*
 * Lays out and upgrades the card base kept in a PostgreSQL server, as an ordered list of steps
 * whose count is the schema version. The version lies in the one row of k5t.schema_version, which
 * is read to see what a base has had and rewritten after the missing steps have run. A migration
 * is one transaction, so a base has either the version asked for or what it had before. Errors go
 * to the ServerConnection, and callers get only false or -1.
 */
#include "ServerSchema.h"

#include "ServerConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace k5t {

namespace {

// Step 1: the slots and the new-card template, each as the card file holds them, and the group
// role whose members work with them.
MigrationStep cardSlots()
{
    // Roles belong to the whole server, not to one base, so the role may already be there and is
    // made only when missing. All 9000 rows exist from the start, at revision 0, so saving a card
    // is an UPDATE: installers get no right to insert or delete slots, and of the columns may set
    // only `card` and `used`. The primary key with its CHECK lets `only_row` be nothing but true,
    // which holds the template table to one row.
    return {"card slots, the new-card template, the installers' role",
            {QStringLiteral("DO $$ BEGIN"
                            " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'k5t_installers')"
                            " THEN CREATE ROLE k5t_installers NOLOGIN; END IF;"
                            " END $$"),
             QStringLiteral("CREATE TABLE k5t.cards ("
                            " slot integer PRIMARY KEY CHECK (slot BETWEEN 0 AND 8999),"
                            " card bytea NOT NULL CHECK (octet_length(card) = 932),"
                            " used boolean NOT NULL DEFAULT false,"
                            " revision bigint NOT NULL DEFAULT 0,"
                            " changed_by text NOT NULL DEFAULT current_user,"
                            " changed_at timestamptz NOT NULL DEFAULT now())"),
             QStringLiteral("INSERT INTO k5t.cards (slot, card)"
                            " SELECT slot, decode(repeat('00', 932), 'hex')"
                            " FROM generate_series(0, 8999) AS slot"),
             QStringLiteral("CREATE INDEX cards_free ON k5t.cards (slot) WHERE NOT used"),
             QStringLiteral("CREATE TABLE k5t.new_card_template ("
                            " only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),"
                            " card bytea NOT NULL CHECK (octet_length(card) = 932))"),
             QStringLiteral("INSERT INTO k5t.new_card_template (card)"
                            " VALUES (decode(repeat('00', 932), 'hex'))"),
             QStringLiteral("GRANT USAGE ON SCHEMA k5t TO k5t_installers"),
             QStringLiteral("GRANT SELECT ON k5t.schema_version TO k5t_installers"),
             QStringLiteral("GRANT SELECT, UPDATE (card, used) ON k5t.cards TO k5t_installers"),
             QStringLiteral("GRANT SELECT, UPDATE ON k5t.new_card_template TO k5t_installers")}};
}

// Step 2: every save kept. The server, not the client, counts the revision and names who saved:
// a save can only change a card's bytes, the trigger does the rest, and installers may read the
// revisions but not write them. Each save is announced on the channel k5t_cards as "slot
// revision".
MigrationStep cardRevisions()
{
    // The BEFORE trigger runs as whoever saves, so current_user there is his login; a first save
    // turns revision 0 into 1. The AFTER trigger is SECURITY DEFINER: it runs as the function's
    // owner, which lets it insert where installers cannot, and so it must copy NEW.changed_by
    // rather than ask current_user again. Its fixed search_path keeps the caller's own from
    // deciding what names mean. An update of `used` alone fires both triggers too and makes a
    // revision. Listeners hear the notification only once the save commits.
    return {"revisions of every card, counted and signed by the server",
            {QStringLiteral("CREATE TABLE k5t.card_revisions ("
                            " slot integer NOT NULL REFERENCES k5t.cards (slot),"
                            " revision bigint NOT NULL,"
                            " card bytea NOT NULL CHECK (octet_length(card) = 932),"
                            " changed_by text NOT NULL,"
                            " changed_at timestamptz NOT NULL,"
                            " PRIMARY KEY (slot, revision))"),
             QStringLiteral("CREATE FUNCTION k5t.card_saving() RETURNS trigger LANGUAGE plpgsql"
                            " AS $$ BEGIN"
                            " NEW.slot := OLD.slot;"
                            " NEW.revision := OLD.revision + 1;"
                            " NEW.changed_by := current_user;"
                            " NEW.changed_at := clock_timestamp();"
                            " RETURN NEW; END $$"),
             QStringLiteral("CREATE TRIGGER card_saving BEFORE UPDATE ON k5t.cards"
                            " FOR EACH ROW EXECUTE FUNCTION k5t.card_saving()"),
             QStringLiteral("CREATE FUNCTION k5t.card_saved() RETURNS trigger LANGUAGE plpgsql"
                            " SECURITY DEFINER SET search_path = k5t, pg_temp"
                            " AS $$ BEGIN"
                            " INSERT INTO k5t.card_revisions"
                            " VALUES (NEW.slot, NEW.revision, NEW.card, NEW.changed_by,"
                            " NEW.changed_at);"
                            " PERFORM pg_notify('k5t_cards', NEW.slot || ' ' || NEW.revision);"
                            " RETURN NULL; END $$"),
             QStringLiteral("CREATE TRIGGER card_saved AFTER UPDATE ON k5t.cards"
                            " FOR EACH ROW EXECUTE FUNCTION k5t.card_saved()"),
             QStringLiteral("REVOKE ALL ON FUNCTION k5t.card_saved() FROM PUBLIC"),
             QStringLiteral("GRANT SELECT ON k5t.card_revisions TO k5t_installers")}};
}

// Hands the error to `connection` at once, so that callers can chain statements with && and the
// first failure is the one reported.
bool exec(QSqlQuery& query, const QString& statement, ServerConnection& connection)
{
    if (query.exec(statement))
        return true;
    connection.fail(query.lastError());
    return false;
}

// The version the base has: 0 when it has no version table, -1 when a query failed, with the error
// left in `query` for the caller to report. to_regclass gives NULL for a missing table where a
// plain SELECT would fail, and a failed statement would spoil the transaction a migration runs in.
int versionIn(QSqlQuery& query)
{
    if (!query.exec(QStringLiteral("SELECT to_regclass('k5t.schema_version') IS NOT NULL"))
        || !query.next())
        return -1;
    if (!query.value(0).toBool())
        return 0;
    if (!query.exec(QStringLiteral("SELECT max(version) FROM k5t.schema_version")) || !query.next())
        return -1;
    // max() over an empty table is NULL, which toInt() turns into 0: a version table just created
    // counts as no steps done.
    return query.value(0).toInt();
}

// Runs the steps after version `from` up to version `to`. Version n has had steps[0] to steps[n -
// 1], so going from 1 to 2 runs steps[1] alone. `to` must not exceed the number of steps, as it
// bounds the index.
bool runSteps(QSqlQuery& query, int from, int to, ServerConnection& connection)
{
    const auto& steps = serverMigrationSteps();
    for (int step = from; step < to; ++step)
        for (const QString& statement : steps[static_cast<std::size_t>(step)].statements)
            if (!exec(query, statement, connection))
                return false;
    // The old row goes first so that the table keeps a single row, the new version.
    return exec(query, QStringLiteral("DELETE FROM k5t.schema_version"), connection)
           && exec(query, QStringLiteral("INSERT INTO k5t.schema_version VALUES (%1)").arg(to),
                   connection);
}

}  // namespace

const std::vector<MigrationStep>& serverMigrationSteps()
{
    // Append new steps at the end; see the header.
    static const std::vector<MigrationStep> steps{
        cardSlots(),
        cardRevisions(),
    };
    return steps;
}

int latestServerSchemaVersion()
{
    return static_cast<int>(serverMigrationSteps().size());
}

int serverSchemaVersion(ServerConnection& connection)
{
    QSqlQuery query(connection.database());
    const int version = versionIn(query);
    if (version < 0)
        connection.fail(query.lastError());
    return version;
}

// Brings the base up to `version`, which must be at most latestServerSchemaVersion(). The version
// table has to exist before it can be locked, hence the two IF NOT EXISTS statements first; on a
// new base they are rolled back with the rest if a later step fails.
bool migrateServerBase(ServerConnection& connection, int version)
{
    QSqlDatabase& db = connection.database();
    if (!db.transaction()) {
        connection.fail(db.lastError());
        return false;
    }
    QSqlQuery query(db);
    // The lock makes a second administrator's migration wait, then find the work done.
    const bool done =
        exec(query, QStringLiteral("CREATE SCHEMA IF NOT EXISTS k5t"), connection)
        && exec(query,
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS k5t.schema_version (version integer NOT NULL)"),
                connection)
        && exec(query, QStringLiteral("LOCK TABLE k5t.schema_version IN EXCLUSIVE MODE"),
                connection)
        && [&] {
               // The version is read only under the lock: one read earlier could be out of date by
               // now.
               const int found = versionIn(query);
               if (found < 0) {
                   connection.fail(query.lastError());
                   return false;
               }
               if (found > latestServerSchemaVersion()) {
                   connection.fail(
                       QStringLiteral("База карточек на сервере создана более новой "
                                      "версией программы; она оставлена как есть."));
                   return false;
               }
               // A base already at or past `version` is left as it is and counts as success: found
               // 2, asked for 1, no step runs.
               return found >= version || runSteps(query, found, version, connection);
           }();
    if (!done) {
        // PostgreSQL undoes CREATE, GRANT and the like with the transaction, so no half-made
        // layout stays behind. The reason was handed to `connection` before this point.
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        connection.fail(db.lastError());
        return false;
    }
    return true;
}

}  // namespace k5t
