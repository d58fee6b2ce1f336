/*
 * Loads Qt's Russian "qtbase" translation and installs it; the application owns the translator as
 * its child, and one that fails to load is deleted at once.
 */
#include "ToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace k5t {

void installToolkitTexts(QCoreApplication& application)
{
    auto* texts = new QTranslator(&application);
    if (texts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                    QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(texts);
    else
        delete texts;
}

}  // namespace k5t
