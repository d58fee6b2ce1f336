/*
 * Finds an icon for a standard pixmap, from Qt's own PNG files where the style would use them and
 * from the style otherwise. stylePicture looks up the table, checks the style and hands the files
 * to a PngPictureEngine, which reads them later. stylePictureFile builds its paths from the same
 * table and function, because a picture read ahead is found again only by an equal path.
 */
#include "StylePicture.h"

#include "PngPicture.h"
#include "PngPictureEngine.h"

#include <QFile>
#include <QGuiApplication>
#include <QProxyStyle>

#include <algorithm>
#include <array>

namespace k5t {

namespace {

struct BuiltInPicture {
    QStyle::StandardPixmap which;
    const char* name;
    std::array<int, 3> sides;  // 0: no such size
};

// Qt's own files for the pictures this program shows, as its common style picks them.
constexpr std::array kBuiltInPictures{
    BuiltInPicture{QStyle::SP_ComputerIcon, "computer", {16, 0, 0}},
    BuiltInPicture{QStyle::SP_ArrowForward, "right", {16, 32, 128}},
    BuiltInPicture{QStyle::SP_FileDialogDetailedView, "viewdetailed", {16, 32, 128}},
    BuiltInPicture{QStyle::SP_DialogSaveButton, "standardbutton-save", {16, 32, 128}},
    BuiltInPicture{QStyle::SP_TrashIcon, "trash", {16, 32, 128}},
    BuiltInPicture{QStyle::SP_DialogCloseButton, "standardbutton-close", {16, 32, 128}},
};

QString builtInPath(const char* name, int side)
{
    // For example, "viewdetailed" and 32 give "viewdetailed-32.png".
    return builtInPicturePath(QStringLiteral("%1-%2.png").arg(QLatin1String(name)).arg(side));
}

// Fusion and Windows draw Qt's built-in pictures; other styles and icon themes have their own.
bool styleTakesBuiltInPictures(const QStyle& style)
{
    const auto* proxy = qobject_cast<const QProxyStyle*>(&style);
    // A proxy is judged by the style beneath it, so FusionFrames counts as Fusion.
    const QString name = proxy != nullptr ? proxy->baseStyle()->name() : style.name();
    // In right-to-left layouts the style turns the forward arrow round, which the table's fixed
    // "right" files could not follow.
    return (name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0)
           && QIcon::themeName().isEmpty() && QGuiApplication::layoutDirection() == Qt::LeftToRight;
}

const BuiltInPicture* builtInPicture(QStyle::StandardPixmap which)
{
    for (const BuiltInPicture& picture : kBuiltInPictures) {
        if (picture.which == which)
            return &picture;
    }
    return nullptr;
}

// Null when Qt's resources do not hold the files where they were looked for.
QIcon readLazily(const BuiltInPicture& picture)
{
    QList<PngPictureEngine::File> files;
    for (const int side : picture.sides) {
        if (side == 0)
            continue;
        QString path = builtInPath(picture.name, side);
        // One missing file gives up the whole icon, so that the style supplies it instead of an
        // engine lacking a size. Only existence is tested here; nothing is decoded yet.
        if (!QFile::exists(path))
            return {};
        files.append(PngPictureEngine::File{side, std::move(path)});
    }
    // The icon takes ownership of the engine.
    return QIcon(new PngPictureEngine(std::move(files)));
}

}  // namespace

QIcon stylePicture(const QStyle& style, QStyle::StandardPixmap which)
{
    const BuiltInPicture* builtIn = builtInPicture(which);
    if (builtIn != nullptr && styleTakesBuiltInPictures(style)) {
        QIcon icon = readLazily(*builtIn);
        if (!icon.isNull())
            return icon;
    }
    return style.standardIcon(which);
}

QString stylePictureFile(QStyle::StandardPixmap which, int side)
{
    const BuiltInPicture* builtIn = builtInPicture(which);
    if (builtIn == nullptr
        || std::find(builtIn->sides.begin(), builtIn->sides.end(), side) == builtIn->sides.end())
        return {};
    return builtInPath(builtIn->name, side);
}

}  // namespace k5t
