#pragma once

#include "data/MessageSink.h"

#include <QString>

// The command-line program speaks UTF-8 whatever the locale says: its output is read by scripts.
namespace k5t::cli {

void printLine(const QString& text);
void printError(const QString& text);

class StderrMessageSink final : public MessageSink {
public:
    void showMessage(const QString& title, const QString& text) override;
};

}  // namespace k5t::cli
