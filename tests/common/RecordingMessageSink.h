#pragma once

#include "data/MessageSink.h"

#include <QList>
#include <QPair>

namespace k5t::test {

// For data-layer tests that have no widgets: keeps (title, text) of every message.
class RecordingMessageSink final : public MessageSink {
public:
    QList<QPair<QString, QString>> messages;

    void showMessage(const QString& title, const QString& text) override
    {
        messages.append({title, text});
    }
};

}  // namespace k5t::test
