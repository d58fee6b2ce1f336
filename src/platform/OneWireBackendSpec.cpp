/*
 * Parses a reader specification by exact, case-sensitive match into a backend kind and argument,
 * and words the matching help and error messages.
 */
#include "OneWireBackendSpec.h"

namespace k5t {

namespace {

const QString kKernel = QStringLiteral("kernel");
const QString kKernelPrefix = QStringLiteral("kernel:");
const QString kOwfsPrefix = QStringLiteral("owfs:");

}  // namespace

std::optional<OneWireBackendSpec> parseOneWireBackendSpec(const QString& text)
{
    using Kind = OneWireBackendSpec::Kind;
    // An empty text gives the default value, whose kind is Automatic; that differs from
    // std::nullopt, which means the text was not understood.
    if (text.isEmpty())
        return OneWireBackendSpec{};
    if (text == kKernel)
        return OneWireBackendSpec{Kind::Kernel, {}};
    if (text.startsWith(kKernelPrefix) && text.size() > kKernelPrefix.size())
        return OneWireBackendSpec{Kind::Kernel, text.mid(kKernelPrefix.size())};
    // Trimming comes before the emptiness test, so arguments made of blanks alone are refused like
    // a bare `owfs:`.
    const QString owfsArguments = text.mid(kOwfsPrefix.size()).trimmed();
    if (text.startsWith(kOwfsPrefix) && !owfsArguments.isEmpty())
        return OneWireBackendSpec{Kind::Owfs, owfsArguments};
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
