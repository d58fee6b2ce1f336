#include "KiloOhmsText.h"

#include "ControlSession.h"

#include <QLocale>

namespace k5t {

QString kiloOhmsText(std::uint16_t ohms)
{
    if (ohms >= kOpenLoopOhms)
        return QStringLiteral(">60 кОм");
    // Whole ohms are three decimals of a kilo-ohm; the zeros after the last digit say nothing.
    QString number = QLocale(QLocale::Russian).toString(ohms / 1000.0, 'f', 3);
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(QLatin1Char(',')))
        number.chop(1);
    return number + QStringLiteral(" кОм");
}

}  // namespace k5t
