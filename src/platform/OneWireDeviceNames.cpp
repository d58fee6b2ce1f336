/*
 * Turns the device names of two 1-Wire stacks into identifiers by matching the whole name, reading
 * family and serial from it and letting makeOneWireIdentifier add the check byte.
 */
#include "OneWireDeviceNames.h"

#include "OneWireIdentifier.h"

#include <QRegularExpression>

namespace k5t {

namespace {

const QRegularExpression& kernelNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-fA-F]{2})-([0-9a-fA-F]{12})$"));
    return pattern;
}

const QRegularExpression& owfsNamePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9a-fA-F]{2})\\.([0-9a-fA-F]{12})$"));
    return pattern;
}

// The digits come from a pattern match, two hex digits at a time, so the conversion cannot fail or
// exceed 255.
std::uint8_t hexByte(QStringView digits)
{
    return static_cast<std::uint8_t>(digits.toUInt(nullptr, 16));
}

}  // namespace

std::optional<OneWireId> identifierFromKernelName(const QString& name)
{
    const QRegularExpressionMatch match = kernelNamePattern().match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return makeOneWireIdentifier(hexByte(match.capturedView(1)),
                                 match.capturedView(2).toULongLong(nullptr, 16));
}

std::optional<OneWireId> identifierFromOwfsName(const QString& name)
{
    const QRegularExpressionMatch match = owfsNamePattern().match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringView wireOrder = match.capturedView(2);
    std::uint64_t serial = 0;
    // The first pair is the lowest byte: `4D3C2B1A0000` gives 0x4D, then 0x3C << 8, 0x2B << 16 and
    // 0x1A << 24, so 0x1A2B3C4D. Widening to 64 bits comes first because the shift reaches 40.
    for (qsizetype byte = 0; byte < 6; ++byte)
        serial |= std::uint64_t{hexByte(wireOrder.mid(2 * byte, 2))} << (8 * byte);
    return makeOneWireIdentifier(hexByte(match.capturedView(1)), serial);
}

}  // namespace k5t
