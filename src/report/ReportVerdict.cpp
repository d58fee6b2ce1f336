/*
 * Words the overall result of a check: no failures reads as passed, otherwise russianCountText
 * declines the noun, so 21 failures give "21 пункт".
 */
#include "ReportVerdict.h"

#include "RussianCount.h"

namespace k5t {

QString checkVerdictText(std::size_t failedCount)
{
    if (failedCount == 0)
        return QStringLiteral("Проверка пройдена");
    static const RussianNounForms items{QStringLiteral("пункт"), QStringLiteral("пункта"),
                                        QStringLiteral("пунктов")};
    return QStringLiteral("Проверка не пройдена: ")
           + russianCountText(static_cast<long long>(failedCount), items);
}

}  // namespace k5t
