#pragma once

#include "records/CardBase.h"

#include <QString>

#include <memory>

namespace k5t {

struct CardBaseOpening {
    std::unique_ptr<CardBase> base;  // none when `name` cannot be used
    QString problem;  // why, in Russian; never quotes the name (it may hold a password)
};

// The one place that decides which base stands behind the program, as HardwareRoot decides the
// hardware: `name` is a card file, or a postgresql:// address of a base on a server. The window
// and the command line both take their base from here, so a programming stamp a server could not
// take waits in the same outbox whichever of them made it.
[[nodiscard]] CardBaseOpening openCardBase(const QString& name);

}  // namespace k5t
