#pragma once

#include "ui/common/MessageService.h"

#include <QList>

#include <deque>

namespace k5t::test {

// Records every message and answers from a script; with the script empty it answers Yes to a
// question and Ok to anything else.
class ScriptedMessageService final : public MessageService {
public:
    QList<Message> shown;
    std::deque<MessageAnswer> answers;

    MessageAnswer ask(const Message& message) override
    {
        shown.append(message);
        if (!answers.empty()) {
            const MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }

    [[nodiscard]] QString lastText() const
    {
        return shown.isEmpty() ? QString() : shown.last().text;
    }
    [[nodiscard]] QString lastTitle() const
    {
        return shown.isEmpty() ? QString() : shown.last().title;
    }
};

}  // namespace k5t::test
