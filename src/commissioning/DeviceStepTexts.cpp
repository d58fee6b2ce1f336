/*
 * Builds the Russian lines that tell the installer how the exchange with the device stands. The
 * functions keep no state: each text follows from the arguments alone. The two silence hints
 * differ only in the jumper, which must be fitted for programming and removed for the walk test.
 */
#include "DeviceStepTexts.h"

#include "data/FirmwareGeneration.h"

#include <QStringList>

namespace k5t {

QString silenceHint()
{
    return QStringLiteral(
        "УОО не отвечает. Проверьте, что перемычка программирования установлена, 1-й вывод "
        "кабеля FTDI соответствует 1-му контакту на плате УОО K5T и питание УОО включено.");
}

QString walkSilenceHint()
{
    return QStringLiteral(
        "УОО не отвечает. Проверьте, что перемычка программирования снята, 1-й вывод "
        "кабеля FTDI соответствует 1-му контакту на плате УОО K5T и питание УОО включено.");
}

QString deviceVersionLine(const QString& versionText)
{
    const std::optional<int> generation = generationOfVersionText(versionText);
    if (!generation)
        return QStringLiteral("Версия прошивки УОО: %1 (УОО её не сообщило)").arg(versionText);
    // Both values go in through one arg call, so a percent sign inside the version text is not
    // taken for a placeholder.
    return QStringLiteral("Версия прошивки УОО: %1 (%2)")
        .arg(versionText, firmwareGenerationText(*generation));
}

QString writeVerdict(const std::vector<FieldDifference>& differences)
{
    // No differences means the read-back matched the card, the one case that counts as verified.
    if (differences.empty())
        return QStringLiteral("Записано и проверено");
    QStringList fields;
    for (const FieldDifference& difference : differences)
        fields << difference.part->label;
    return QStringLiteral("Считанное из УОО отличается от карточки: %1")
        .arg(fields.join(QStringLiteral(", ")));
}

}  // namespace k5t
