#pragma once

#include "CliCommand.h"

// A card base on a PostgreSQL server: creating or updating its schema, and moving a whole base
// between a card file and the server.
namespace k5t::cli {

int dbCommand(CliContext& context);  // db init URL | db import FILE URL | db export URL FILE

}  // namespace k5t::cli
