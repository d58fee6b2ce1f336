/*
 * Shows a Message as a modal QMessageBox and turns the button pressed into a MessageAnswer. The
 * helpers map the program's own enums to Qt's on the way in and back on the way out, so callers of
 * ask need no Qt button codes.
 */
#include "MessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace k5t {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

MessageAnswer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return MessageAnswer::Ok;
    }
}

}  // namespace

MessageAnswer QtMessageService::ask(const Message& message)
{
    QMessageBox box(boxIcon(message.icon), message.title, message.text, boxButtons(message.buttons),
                    QApplication::activeWindow());
    // button() gives null for a button the box was not made with, so only those present are
    // renamed; Ok keeps Qt's text.
    if (auto* yes = box.button(QMessageBox::Yes))
        yes->setText(QStringLiteral("Да"));
    if (auto* no = box.button(QMessageBox::No))
        no->setText(QStringLiteral("Нет"));
    if (auto* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("Отмена"));
    // Escape counts as No in a Yes/No box and as Cancel in an Ok/Cancel box, because QMessageBox
    // takes those as its escape buttons.
    return answerOf(box.exec());
}

}  // namespace k5t
