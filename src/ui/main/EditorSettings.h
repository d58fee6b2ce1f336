#pragma once

// Fixed values the editor fills in; the program has no settings file, so they live here.
namespace k5t {

inline constexpr int kUpdateHostMaxLength = 18;  // the width of `ipUpdateEdit`

// Where devices look for firmware updates unless the installer says otherwise.
inline constexpr char kDefaultUpdateServerHost[] = "update.k5t.local";
inline constexpr char kDefaultUpdateServerPort[] = "25001";
inline constexpr char kDefaultParamsServerPort[] = "25002";

static_assert(sizeof(kDefaultUpdateServerHost) - 1 <= kUpdateHostMaxLength,
              "the default host must fit the card's update-server field");

}  // namespace k5t
