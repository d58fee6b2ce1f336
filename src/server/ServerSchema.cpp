#include "ServerSchema.h"

#include "ServerConnection.h"
#include "data/Card.h"
#include "records/JournalTables.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstddef>

namespace k5t {

namespace {

constexpr int kDeviceCodeOffset = int(offsetof(Card, deviceCode));

// Step 1: the slots and the new-card template, each as the card file holds them, and the group
// role whose members work with them.
MigrationStep cardSlots()
{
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

// The statements of a check's own rows: an installer brings only his own checks up to date.
QStringList ownChecksOnly(const QString& table, const QString& sessionOfRow)
{
    const QString own = QStringLiteral(
                            "EXISTS (SELECT FROM k5t.control_sessions s"
                            " WHERE s.id = %1 AND s.done_by = current_user)")
                            .arg(sessionOfRow);
    return {
        QStringLiteral("ALTER TABLE k5t.%1 ENABLE ROW LEVEL SECURITY").arg(table),
        QStringLiteral("CREATE POLICY %1_read ON k5t.%1 FOR SELECT USING (true)").arg(table),
        QStringLiteral("CREATE POLICY %1_add ON k5t.%1 FOR INSERT WITH CHECK (%2)").arg(table, own),
        QStringLiteral("CREATE POLICY %1_change ON k5t.%1 FOR UPDATE USING (%2)").arg(table, own),
        QStringLiteral("CREATE POLICY %1_rewrite ON k5t.%1 FOR DELETE USING (%2)").arg(table, own)};
}

// Step 3: the journal of device work and the checks of running devices, the same tables as the
// records file's (JournalTables.h says what differs), so that every installer sees who programmed
// which device and every device's checks. The server names who did the work (done_by), whatever a
// client sends. A check's commands and link problems are rewritten as it goes; rows of other
// installers' checks are out of reach for that.
MigrationStep deviceRecords()
{
    QStringList statements{
        QStringLiteral("CREATE FUNCTION k5t.done_by_current_user() RETURNS trigger"
                       " LANGUAGE plpgsql AS $$ BEGIN"
                       " NEW.done_by := current_user; RETURN NEW; END $$")};
    statements += deviceJobTables(RecordsHome::Server);
    statements += controlSessionTables(RecordsHome::Server);
    statements += checkFactTables(RecordsHome::Server);
    statements += QStringList{
        QStringLiteral("CREATE TRIGGER device_jobs_done_by BEFORE INSERT ON k5t.device_jobs"
                       " FOR EACH ROW EXECUTE FUNCTION k5t.done_by_current_user()"),
        QStringLiteral("CREATE TRIGGER control_sessions_done_by BEFORE INSERT"
                       " ON k5t.control_sessions"
                       " FOR EACH ROW EXECUTE FUNCTION k5t.done_by_current_user()"),
        QStringLiteral("ALTER TABLE k5t.control_sessions ENABLE ROW LEVEL SECURITY"),
        QStringLiteral("CREATE POLICY control_sessions_read ON k5t.control_sessions"
                       " FOR SELECT USING (true)"),
        QStringLiteral("CREATE POLICY control_sessions_add ON k5t.control_sessions"
                       " FOR INSERT WITH CHECK (true)"),
        QStringLiteral("CREATE POLICY control_sessions_change ON k5t.control_sessions"
                       " FOR UPDATE USING (done_by = current_user)"),
        QStringLiteral("GRANT SELECT, INSERT ON k5t.device_jobs TO k5t_installers"),
        // lastval(), which tells a client the id its row was given, asks for it.
        QStringLiteral("GRANT SELECT ON SEQUENCE k5t.device_jobs_id_seq,"
                       " k5t.control_sessions_id_seq TO k5t_installers"),
        QStringLiteral("GRANT SELECT, INSERT, UPDATE (ended_ms, answers)"
                       " ON k5t.control_sessions TO k5t_installers"),
        QStringLiteral("GRANT SELECT, INSERT ON k5t.control_loop_changes, k5t.control_sim_changes,"
                       " k5t.control_keys_seen, k5t.control_session_facts TO k5t_installers"),
        QStringLiteral("GRANT SELECT, INSERT, DELETE ON k5t.control_output_commands,"
                       " k5t.control_link_problems TO k5t_installers"),
    };
    for (const QString& table : checkRowTables())
        statements += ownChecksOnly(table, QStringLiteral("session_id"));
    return {"journal of device work and checks of running devices, signed by the server",
            statements};
}

// Step 4: the installer's answer for each output held on during a check, as in a records file.
MigrationStep installerAnswers()
{
    return {"the installer's answer for each output held on during a check",
            {QStringLiteral("ALTER TABLE k5t.control_output_commands"
                            " ADD COLUMN installer_answer integer")}};
}

// The policies of step 3 that name a check's installer, as they read with `who` for him.
QStringList ownChecksBy(const QString& who)
{
    const QString own = QStringLiteral(
                            "EXISTS (SELECT FROM k5t.control_sessions s"
                            " WHERE s.id = session_id AND s.done_by = %1)")
                            .arg(who);
    QStringList statements{
        QStringLiteral("ALTER POLICY control_sessions_change ON k5t.control_sessions"
                       " USING (done_by = %1)")
            .arg(who)};
    for (const char* table :
         {"control_loop_changes", "control_sim_changes", "control_output_commands",
          "control_keys_seen", "control_link_problems", "control_session_facts"}) {
        const QString name = QString::fromLatin1(table);
        statements << QStringLiteral("ALTER POLICY %1_add ON k5t.%1 WITH CHECK (%2)").arg(name, own)
                   << QStringLiteral("ALTER POLICY %1_change ON k5t.%1 USING (%2)").arg(name, own)
                   << QStringLiteral("ALTER POLICY %1_rewrite ON k5t.%1 USING (%2)").arg(name, own);
    }
    return statements;
}

// Step 5: who did it is the login that connected (session_user), not the role it switched to:
// an installer's SET ROLE k5t_installers no longer hides him. And two used cards never share a
// device code: the server refuses the save that would make a second (SQLSTATE K5D01), and saves
// of one code wait for each other, so two at once cannot both pass. A base imported with such
// cards keeps them (the import says which); a card that keeps its code may still be saved.
MigrationStep signedByLoginOneCodePerDevice()
{
    QStringList statements{
        QStringLiteral("CREATE OR REPLACE FUNCTION k5t.card_saving() RETURNS trigger"
                       " LANGUAGE plpgsql AS $$ BEGIN"
                       " NEW.slot := OLD.slot;"
                       " NEW.revision := OLD.revision + 1;"
                       " NEW.changed_by := session_user;"
                       " NEW.changed_at := clock_timestamp();"
                       " RETURN NEW; END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION k5t.done_by_current_user() RETURNS trigger"
                       " LANGUAGE plpgsql AS $$ BEGIN"
                       " NEW.done_by := session_user; RETURN NEW; END $$"),
        QStringLiteral("ALTER TABLE k5t.cards ALTER changed_by SET DEFAULT session_user"),
        QStringLiteral("ALTER TABLE k5t.device_jobs ALTER done_by SET DEFAULT session_user"),
        QStringLiteral("ALTER TABLE k5t.control_sessions ALTER done_by SET DEFAULT session_user"),
        QStringLiteral("CREATE FUNCTION k5t.device_code(card bytea) RETURNS bigint"
                       " LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT get_byte(card, %1)::bigint"
                       " + (get_byte(card, %2)::bigint << 8) + (get_byte(card, %3)::bigint << 16)"
                       " + (get_byte(card, %4)::bigint << 24) $$")
            .arg(kDeviceCodeOffset)
            .arg(kDeviceCodeOffset + 1)
            .arg(kDeviceCodeOffset + 2)
            .arg(kDeviceCodeOffset + 3),
        QStringLiteral("CREATE INDEX cards_by_device_code ON k5t.cards (k5t.device_code(card))"
                       " WHERE used"),
        // The lock makes a second save of the same code wait until the first has committed;
        // the look that follows then sees it (each statement of a function reads anew).
        QStringLiteral(
            "CREATE FUNCTION k5t.one_card_per_device_code() RETURNS trigger"
            " LANGUAGE plpgsql SECURITY DEFINER SET search_path = k5t, pg_temp AS $$"
            " DECLARE code bigint := k5t.device_code(NEW.card);"
            " BEGIN"
            " IF NOT NEW.used OR (OLD.used AND k5t.device_code(OLD.card) = code) THEN"
            " RETURN NEW; END IF;"
            " IF OLD.revision = 0"
            " AND current_setting('k5t.import_keeps_duplicate_codes', true) = 'on' THEN"
            " RETURN NEW; END IF;"
            " PERFORM pg_advisory_xact_lock(hashtext('k5t.device_code'),"
            " (code - 2147483648)::integer);"
            " IF EXISTS (SELECT FROM k5t.cards WHERE used AND slot <> NEW.slot"
            " AND k5t.device_code(card) = code) THEN"
            " RAISE EXCEPTION 'device code % is already used', code USING ERRCODE = 'K5D01';"
            " END IF;"
            " RETURN NEW; END $$"),
        QStringLiteral("REVOKE ALL ON FUNCTION k5t.one_card_per_device_code() FROM PUBLIC"),
        QStringLiteral("CREATE TRIGGER card_device_code BEFORE UPDATE ON k5t.cards"
                       " FOR EACH ROW EXECUTE FUNCTION k5t.one_card_per_device_code()"),
    };
    statements += ownChecksBy(QStringLiteral("session_user"));
    return {"the login signs every change; one used card per device code", statements};
}

bool exec(QSqlQuery& query, const QString& statement, ServerConnection& connection)
{
    if (query.exec(statement))
        return true;
    connection.fail(query.lastError());
    return false;
}

int versionIn(QSqlQuery& query)
{
    if (!query.exec(QStringLiteral("SELECT to_regclass('k5t.schema_version') IS NOT NULL"))
        || !query.next())
        return -1;
    if (!query.value(0).toBool())
        return 0;
    if (!query.exec(QStringLiteral("SELECT max(version) FROM k5t.schema_version")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool runSteps(QSqlQuery& query, int from, int to, ServerConnection& connection)
{
    const auto& steps = serverMigrationSteps();
    for (int step = from; step < to; ++step)
        for (const QString& statement : steps[static_cast<std::size_t>(step)].statements)
            if (!exec(query, statement, connection))
                return false;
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
        deviceRecords(),
        installerAnswers(),
        signedByLoginOneCodePerDevice(),
    };
    return steps;
}

int firstServerSchemaWithRecords()
{
    // A check is written with the installer's answers, which step 4 gives a place.
    return 4;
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
               return found >= version || runSteps(query, found, version, connection);
           }();
    if (!done) {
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
