#pragma once

#include "records/JournalEntry.h"

#include <QJsonArray>

#include <vector>

namespace k5t::cli {

// Journal entries for scripts: every field, the image as upper-case hex, no value as null.
[[nodiscard]] QJsonArray historyToJson(const std::vector<JournalEntry>& entries);

}  // namespace k5t::cli
