#pragma once

#include "platform/D2xx.h"

#include <QString>
#include <QStringList>

namespace k5t {

// What choosing the cable before a job comes to. The window acts on it: it stores the serial, or
// shows its cable dialog with the serials listed (the first one selected) and stores the one
// picked.
struct CableChoice {
    enum class Step {
        KeepAsIs,
        UseSerial,
        AskUser
    };
    Step step = Step::KeepAsIs;
    QString serial;       // UseSerial: the only cable attached
    QStringList serials;  // AskUser: every attached cable in driver order
};

// The choice is made once per run: a serial already chosen is kept whatever is attached now, and
// with no cable attached nothing is chosen, so the next job start tries again.
[[nodiscard]] CableChoice chooseCableStep(D2xx& driver, const QString& cableSerial);

}  // namespace k5t
