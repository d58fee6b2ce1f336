#pragma once

#include <QString>

namespace k5t {

// The login this program runs under, as a file base's revisions name who saved a card.
[[nodiscard]] QString localUserName();

}  // namespace k5t
