#pragma once

#include <QString>

namespace k5t {

// The forms a Russian noun takes after a number: one ("пункт"), a few ("пункта"), many ("пунктов").
struct RussianNounForms {
    QString one;
    QString few;
    QString many;
};

// The number with the noun in the form it asks for: "1 пункт", "3 пункта", "11 пунктов",
// "21 пункт".
[[nodiscard]] QString russianCountText(long long count, const RussianNounForms& noun);

}  // namespace k5t
