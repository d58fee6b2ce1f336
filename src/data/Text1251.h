#pragma once

#include "Card.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <span>

// Card texts are single-byte Windows-1251, zero-terminated inside zero-filled fields.
namespace k5t {

[[nodiscard]] QString decode1251(QByteArrayView bytes);
[[nodiscard]] QByteArray encode1251(const QString& text);

// The text up to the first zero byte (or the whole field when it has none).
[[nodiscard]] QString fieldText(std::span<const char> field);

// Zero-fills the field and writes at most size - 1 bytes, so the terminator always fits.
void setFieldText(std::span<char> field, const QString& text);

template <std::size_t N>
[[nodiscard]] QString fieldText(const Text<N>& field)
{
    return fieldText(std::span<const char>(field));
}

template <std::size_t N>
void setFieldText(Text<N>& field, const QString& text)
{
    setFieldText(std::span<char>(field), text);
}

}  // namespace k5t
