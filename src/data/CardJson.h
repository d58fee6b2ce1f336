#pragma once

#include "Card.h"

#include <QJsonObject>
#include <QJsonValue>

// A card as JSON for scripts: every field by its name, texts as Unicode strings, dates as ISO-8601
// local date-times (null for "never"), key codes in the console card's typed form.
namespace k5t {

[[nodiscard]] QJsonObject cardToJson(const Card& card);
[[nodiscard]] QJsonValue dayDateToJson(double days);

}  // namespace k5t
