#pragma once

#include "records/RecordsSchema.h"

#include <vector>

// The layout of a card base on a server, as numbered steps like the records file's (see
// RecordsSchema.h for the rules: append, never edit a released step). Everything lives in the
// schema k5t; k5t.schema_version says how many steps the base has had.
//
// The base holds the 9000 slots of a card file, each the card's 932 bytes with a revision that
// the server counts up at every save, and who saved it (the server's current_user) and when. The
// group role k5t_installers may read and save cards; an administrator grants it to each
// installer's own login role.
//
// The journal of device work and the checks of running devices have the records file's tables
// and columns, and beside them who did the work, named by the server. Installers add to them;
// a check's own installer alone brings it up to date as it goes; nobody removes anything.
namespace k5t {

class ServerConnection;

[[nodiscard]] const std::vector<MigrationStep>& serverMigrationSteps();
[[nodiscard]] int latestServerSchemaVersion();
// The first version that keeps the journal of device work and the checks of running devices.
[[nodiscard]] int firstServerSchemaWithRecords();

// The base's schema version; 0 for a database without one, -1 when it cannot be read
// (connection.problem() says why).
[[nodiscard]] int serverSchemaVersion(ServerConnection& connection);

// Brings the base up to `version` (the latest by default) in one transaction, creating it in an
// empty database. False with connection.problem() saying why; a base of a newer program is left
// as it is.
bool migrateServerBase(ServerConnection& connection, int version = latestServerSchemaVersion());

}  // namespace k5t
