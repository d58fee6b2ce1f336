#pragma once

#include "data/ReadBack.h"

#include <QJsonObject>
#include <QStringList>

namespace k5t::cli {

// A configuration read back from a device, named as `show` names a card's fields; only the fields
// the device stores are there, plus the programming stamp and the image's CRC as `progId`.
[[nodiscard]] QJsonObject readBackToJson(const ReadBackRecord& record, int generation);

// The same, one "name: value" line per field, for people.
[[nodiscard]] QStringList readBackLines(const QJsonObject& configuration);

}  // namespace k5t::cli
