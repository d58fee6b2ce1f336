/*
 * Reads whole decimal numbers strictly, checking the characters before Qt converts them.
 */
#include "WholeNumber.h"

namespace k5t {

std::optional<qint64> wholeNumber(const QString& text)
{
    const qsizetype digitsFrom = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    if (text.size() == digitsFrom)
        return std::nullopt;
    // Needed because toLongLong alone would accept blanks around the number.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Only a number beyond 64 bits can still fail here.
    if (!ok)
        return std::nullopt;
    return value;
}

qint64 wholeNumberOr(const QString& text, qint64 fallback)
{
    return wholeNumber(text).value_or(fallback);
}

}  // namespace k5t
