/*
 * Builds installed key entries and turns entries and codes into bytes or hex, so that tests can
 * compare them exactly.
 */
#pragma once

#include "data/Card.h"
#include "data/KeyCode.h"

#include <QByteArray>

namespace k5t::test {

inline KeyEntry installedKey(std::uint8_t subscriber, KeyCode code, double entered = 45000.5)
{
    KeyEntry entry;
    entry.state = 1;
    entry.subscriber = subscriber;
    entry.code = code;
    entry.entered = entered;
    return entry;
}

inline QByteArray entryBytes(const KeyEntry& entry)
{
    // Covers the whole object, so a cleared entry must be zero in each of its bytes.
    return QByteArray(reinterpret_cast<const char*>(&entry), sizeof(KeyEntry));
}

// Code groups as typed, code[5] first: "0a1b2c3d4e5f".
inline QByteArray codeHex(const KeyCode& code)
{
    QByteArray bytes;
    for (std::size_t i = code.size(); i-- > 0;)
        bytes.append(static_cast<char>(code[i]));
    return bytes.toHex();
}

}  // namespace k5t::test
