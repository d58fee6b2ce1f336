#pragma once

#include "data/Card.h"

#include <QByteArray>

namespace k5t {

// A card as the 932 bytes a records file or a server base keeps of it: the file's own layout.
[[nodiscard]] inline QByteArray cardBlob(const Card& card)
{
    const auto bytes = cardBytes(card);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

}  // namespace k5t
