#include "RussianCount.h"

namespace k5t {

QString russianCountText(long long count, const RussianNounForms& noun)
{
    const long long lastTwo = (count < 0 ? -count : count) % 100;
    const long long last = lastTwo % 10;
    // Eleven to fourteen end in one to four but take the form for many.
    const bool teens = lastTwo >= 11 && lastTwo <= 14;
    const QString& form = teens                    ? noun.many
                          : last == 1              ? noun.one
                          : last >= 2 && last <= 4 ? noun.few
                                                   : noun.many;
    return QStringLiteral("%1 %2").arg(count).arg(form);
}

}  // namespace k5t
