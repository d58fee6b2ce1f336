#pragma once

#include <QString>

namespace k5t {

// Where the data layer reports a failure the user must see: the windows show a message box, the
// command-line program prints it, tests record it.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString& title, const QString& text) = 0;
};

}  // namespace k5t
