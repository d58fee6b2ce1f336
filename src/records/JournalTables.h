#pragma once

#include <QStringList>

// The tables of the journal of device work and of the checks of running devices, described once
// for both places that keep them: the records file (SQLite) and a base on a server (PostgreSQL).
// Their SQL agrees but for these differences, stated here and nowhere else:
// - types: SQLite's INTEGER, TEXT and BLOB; the server's integer or bigint, text and bytea;
// - ids: SQLite numbers its rows itself (INTEGER PRIMARY KEY, and a rowid in every table); the
//   server numbers them by an identity column, and gives the rows of a check one of their own so
//   that they read back in the order they were added, as SQLite's rowid does;
// - the server's tables live in the schema k5t, and the journal and each check name who did the
//   work (done_by), which only the server can tell.
namespace k5t {

enum class RecordsHome {
    File,
    Server
};

// The device work journal's table and indexes.
[[nodiscard]] QStringList deviceJobTables(RecordsHome home);
// The checks' tables and indexes, without the facts fixed when a check ends.
[[nodiscard]] QStringList controlSessionTables(RecordsHome home);
// The facts fixed when a check ends.
[[nodiscard]] QStringList checkFactTables(RecordsHome home);

// The tables that hold the rows of one check, each row naming its check in `session_id`.
[[nodiscard]] QStringList checkRowTables();

}  // namespace k5t
