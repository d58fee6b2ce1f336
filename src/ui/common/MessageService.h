#pragma once

#include "data/MessageSink.h"

#include <QString>

class QWidget;

namespace k5t {

enum class MessageButtons {
    Ok,
    YesNo,
    OkCancel
};
enum class MessageAnswer {
    Ok,
    Yes,
    No,
    Cancel
};
enum class MessageIcon {
    None,
    Information,
    Warning,
    Error,
    Question
};

struct Message {
    QString title;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

// Every message box of the program goes through here: the windows get one passed in, the program
// shows real boxes, tests script the answers and read back what was said.
class MessageService : public MessageSink {
public:
    [[nodiscard]] virtual MessageAnswer ask(const Message& message) = 0;

    void showMessage(const QString& title, const QString& text) override
    {
        (void)ask(Message{title, text, MessageButtons::Ok, MessageIcon::None});
    }
    void inform(const QString& title, const QString& text, MessageIcon icon = MessageIcon::None)
    {
        (void)ask(Message{title, text, MessageButtons::Ok, icon});
    }
    [[nodiscard]] bool confirm(const QString& title, const QString& text)
    {
        return ask(Message{title, text, MessageButtons::YesNo, MessageIcon::Question})
               == MessageAnswer::Yes;
    }
};

// Modal QMessageBox over the active window.
class QtMessageService final : public MessageService {
public:
    [[nodiscard]] MessageAnswer ask(const Message& message) override;
};

}  // namespace k5t
