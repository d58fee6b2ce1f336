/*
 * Turns the text of the reader option into a backend kind with its argument, and supplies the
 * option's help and error texts.
 */
#include "OneWireBackendChoice.h"

namespace k5t {

namespace {

const QString kKernel = QStringLiteral("kernel");
const QString kKernelPrefix = QStringLiteral("kernel:");
const QString kOwfsPrefix = QStringLiteral("owfs:");

}  // namespace

std::optional<OneWireBackendChoice> parseOneWireBackendChoice(const QString& text)
{
    using Kind = OneWireBackendChoice::Kind;
    if (text.isEmpty())
        return OneWireBackendChoice{};
    if (text == kKernel)
        return OneWireBackendChoice{Kind::Kernel, {}};
    // The size test refuses a bare `kernel:`; the root after the prefix is kept untrimmed.
    if (text.startsWith(kKernelPrefix) && text.size() > kKernelPrefix.size())
        return OneWireBackendChoice{Kind::Kernel, text.mid(kKernelPrefix.size())};
    // Cut before the prefix is tested, which is harmless: mid() past the end gives an empty
    // string. `owfs: -u ` yields `-u`, while `owfs:` followed by blanks alone names no backend.
    const QString owfsArguments = text.mid(kOwfsPrefix.size()).trimmed();
    if (text.startsWith(kOwfsPrefix) && !owfsArguments.isEmpty())
        return OneWireBackendChoice{Kind::Owfs, owfsArguments};
    return std::nullopt;
}

QString oneWireOptionDescription()
{
    return QStringLiteral(
        "Считыватель 1-Wire: kernel, kernel:КАТАЛОГ или owfs:ПАРАМЕТРЫ_OWFS "
        "(по умолчанию kernel, если в системе есть шина 1-Wire, иначе owfs:-u).");
}

QString oneWireSpecError(const QString& text)
{
    return QStringLiteral(
               "Неверный считыватель 1-Wire «%1»: укажите kernel, kernel:КАТАЛОГ или "
               "owfs:ПАРАМЕТРЫ_OWFS.")
        .arg(text);
}

}  // namespace k5t
