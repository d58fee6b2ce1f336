#include "JournalTables.h"

#include <vector>

namespace k5t {

namespace {

enum class Kind {
    Id,          // the row's number
    Integer,     // fits 32 bits
    BigInteger,  // moments in milliseconds, device codes
    Text,
    Bytes,
    Card,        // a card's 932 bytes
    Session,     // the check a row belongs to
    SessionKey,  // the same, as the row's key: one row per check
};

struct Column {
    const char* name;
    Kind kind;
    const char* rest;  // constraints, the same in both homes
};

struct Table {
    const char* name;
    std::vector<Column> columns;
    std::vector<const char*> indexes;  // "name (columns)"
    bool rowOfACheck = false;          // numbered in the order added
    bool signedByServer = false;       // done_by
};

QString prefixed(RecordsHome home, const char* name)
{
    return (home == RecordsHome::Server ? QStringLiteral("k5t.") : QString())
           + QString::fromLatin1(name);
}

QString typeOf(RecordsHome home, Kind kind)
{
    const bool file = home == RecordsHome::File;
    switch (kind) {
    case Kind::Id:
        return file ? QStringLiteral("INTEGER PRIMARY KEY")
                    : QStringLiteral("bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    case Kind::Integer: return file ? QStringLiteral("INTEGER") : QStringLiteral("integer");
    case Kind::BigInteger: return file ? QStringLiteral("INTEGER") : QStringLiteral("bigint");
    case Kind::Text: return file ? QStringLiteral("TEXT") : QStringLiteral("text");
    case Kind::Bytes: return file ? QStringLiteral("BLOB") : QStringLiteral("bytea");
    case Kind::Card:
        return file ? QStringLiteral("BLOB NOT NULL CHECK (length(card) = 932)")
                    : QStringLiteral("bytea NOT NULL CHECK (octet_length(card) = 932)");
    case Kind::Session:
        return typeOf(home, Kind::BigInteger) + QStringLiteral(" NOT NULL REFERENCES ")
               + prefixed(home, "control_sessions") + QStringLiteral(" (id)");
    case Kind::SessionKey:
        return typeOf(home, Kind::BigInteger) + QStringLiteral(" PRIMARY KEY REFERENCES ")
               + prefixed(home, "control_sessions") + QStringLiteral(" (id)");
    }
    return {};
}

QString columnText(RecordsHome home, const Column& column)
{
    QString text = QString::fromLatin1(column.name) + QLatin1Char(' ') + typeOf(home, column.kind);
    if (*column.rest != '\0')
        text += QLatin1Char(' ') + QString::fromUtf8(column.rest);
    return text;
}

QStringList statementsOf(RecordsHome home, const Table& table)
{
    QStringList columns;
    const bool server = home == RecordsHome::Server;
    if (server && table.rowOfACheck)
        columns << QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    for (const Column& column : table.columns)
        columns << columnText(home, column);
    if (server && table.signedByServer)
        columns << QStringLiteral("done_by text NOT NULL DEFAULT current_user");
    QStringList statements{
        QStringLiteral("CREATE TABLE %1 ( %2)")
            .arg(prefixed(home, table.name), columns.join(QStringLiteral(", ")))};
    for (const char* index : table.indexes) {
        const QString text = QString::fromLatin1(index);
        statements << QStringLiteral("CREATE INDEX %1 ON %2 %3")
                          .arg(text.section(QLatin1Char(' '), 0, 0), prefixed(home, table.name),
                               text.section(QLatin1Char(' '), 1));
    }
    return statements;
}

// One row per programming or read-back, whatever its outcome. `image` holds the device image as it
// was written or received (301, 342 or 387 bytes), NULL when there was none; `image_id` is its CRC
// as four hex digits, '' when unknown.
const Table& deviceJobs()
{
    static const Table table{
        "device_jobs",
        {{"id", Kind::Id, ""},
         {"time_utc", Kind::Text, "NOT NULL"},
         {"time_local", Kind::Text, "NOT NULL"},
         {"operation", Kind::Text, "NOT NULL CHECK (operation IN ('program', 'read'))"},
         {"row", Kind::Integer, ""},
         {"card_number", Kind::Text, "NOT NULL"},
         {"device_code", Kind::BigInteger, ""},
         {"object_name", Kind::Text, "NOT NULL"},
         {"outcome", Kind::Text, "NOT NULL CHECK (outcome IN ('ok', 'failed', 'stopped'))"},
         {"reason", Kind::Text, "NOT NULL"},
         {"image", Kind::Bytes, ""},
         {"image_id", Kind::Text, "NOT NULL"},
         {"firmware_version", Kind::Text, "NOT NULL"},
         {"cable", Kind::Text, "NOT NULL"}},
        {"device_jobs_by_code (device_code, id)", "device_jobs_by_row (row, id)"},
        false,
        true};
    return table;
}

// A check keeps only changes of the loops and of the SIM, every outputs command with the moment a
// state answer confirmed it (NULL: never), every key seen with the subscriber it is bound to on
// the card (0: bound to none), and each error or time-out text with its count. Moments are
// milliseconds since the epoch, UTC.
const std::vector<Table>& controlSessions()
{
    static const std::vector<Table> tables{
        {"control_sessions",
         {{"id", Kind::Id, ""},
          {"started_utc", Kind::Text, "NOT NULL"},
          {"started_ms", Kind::BigInteger, "NOT NULL"},
          {"ended_ms", Kind::BigInteger, "NOT NULL"},
          {"row", Kind::Integer, "NOT NULL"},
          {"card_number", Kind::Text, "NOT NULL"},
          {"device_code", Kind::BigInteger, "NOT NULL"},
          {"object_name", Kind::Text, "NOT NULL"},
          {"answers", Kind::Integer, "NOT NULL"}},
         {"control_sessions_by_code (device_code, id)"},
         false,
         true},
        {"control_loop_changes",
         {{"session_id", Kind::Session, ""},
          {"at_ms", Kind::BigInteger, "NOT NULL"},
          {"loop1_ohms", Kind::Integer, "NOT NULL"},
          {"loop2_ohms", Kind::Integer, "NOT NULL"}},
         {"control_loop_changes_by_session (session_id)"},
         true},
        {"control_sim_changes",
         {{"session_id", Kind::Session, ""},
          {"at_ms", Kind::BigInteger, "NOT NULL"},
          {"sim", Kind::Integer, "NOT NULL CHECK (sim IN (1, 2))"}},
         {"control_sim_changes_by_session (session_id)"},
         true},
        {"control_output_commands",
         {{"session_id", Kind::Session, ""},
          {"at_ms", Kind::BigInteger, "NOT NULL"},
          {"outputs", Kind::Integer, "NOT NULL"},
          {"bits", Kind::Integer, "NOT NULL"},
          {"confirmed_ms", Kind::BigInteger, ""}},
         {"control_output_commands_by_session (session_id)"},
         true},
        {"control_keys_seen",
         {{"session_id", Kind::Session, ""},
          {"at_ms", Kind::BigInteger, "NOT NULL"},
          {"code", Kind::Text, "NOT NULL"},
          {"subscriber", Kind::Integer, "NOT NULL"}},
         {"control_keys_seen_by_session (session_id)"},
         true},
        {"control_link_problems",
         {{"session_id", Kind::Session, ""},
          {"text", Kind::Text, "NOT NULL"},
          {"timeout", Kind::Integer, "NOT NULL"},
          {"count", Kind::Integer, "NOT NULL"}},
         {"control_link_problems_by_session (session_id)"},
         true},
    };
    return tables;
}

// What a check's report states beyond the check itself, fixed when the check ended: the card as
// it stood then, and the device's latest read-back compared with it (null when the journal held
// none). A report made later reads these instead of today's card and journal.
const Table& checkFacts()
{
    static const Table table{"control_session_facts",
                             {{"session_id", Kind::SessionKey, ""},
                              {"card", Kind::Card, ""},
                              {"read_back_ms", Kind::BigInteger, ""},
                              {"read_back_differences", Kind::Integer, ""},
                              {"read_back_version", Kind::Text, ""}},
                             {}};
    return table;
}

}  // namespace

QStringList deviceJobTables(RecordsHome home)
{
    return statementsOf(home, deviceJobs());
}

QStringList controlSessionTables(RecordsHome home)
{
    QStringList statements;
    for (const Table& table : controlSessions())
        statements += statementsOf(home, table);
    return statements;
}

QStringList checkFactTables(RecordsHome home)
{
    return statementsOf(home, checkFacts());
}

QStringList checkRowTables()
{
    QStringList tables;
    for (const Table& table : controlSessions())
        if (table.rowOfACheck)
            tables << QString::fromLatin1(table.name);
    tables << QString::fromLatin1(checkFacts().name);
    return tables;
}

}  // namespace k5t
