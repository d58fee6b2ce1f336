/*
 * Keeps one label at the bottom of the window and decides which notice it holds. Texts pass
 * through show(), which also forgets any card-change notice, so showCardChanged sets that flag
 * after calling it. The count of waiting stamps is remembered between calls: it picks the resting
 * text, keeps a restored connection from hiding the outbox notice and lets the outbox report when
 * it has emptied.
 */
#include "BaseNoticeLine.h"

#include "ui/common/MessageService.h"

#include <QLabel>
#include <QWidget>

#include <utility>

namespace k5t {

namespace {

// Two lines: a notice about another installer's save is longer than the window is wide.
constexpr int kSharedNoticeHeight = 34;

}  // namespace

// The label is a child of `window`, which deletes it. The old height is read before the window
// grows, because it becomes the top of the line: a window 600 high becomes 634, with the label at
// 600 and 32 high.
BaseNoticeLine::BaseNoticeLine(QWidget& window, QString baseName, MessageService& messages)
    : m_label(new QLabel(&window)), m_baseName(std::move(baseName)), m_messages(messages)
{
    const int noticeTop = window.height();
    window.setFixedSize(window.width(), noticeTop + kSharedNoticeHeight);
    m_label->setObjectName(QStringLiteral("baseNotice"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setGeometry(6, noticeTop, window.width() - 12, kSharedNoticeHeight - 2);
    showAtRest();
}

QString BaseNoticeLine::text() const
{
    return m_label->text();
}

// Moves the label alone; making the window taller is up to the caller.
void BaseNoticeLine::moveDown(int by)
{
    m_label->move(m_label->x(), m_label->y() + by);
}

void BaseNoticeLine::show(const QString& text, bool alarming)
{
    m_label->setText(text);
    m_label->setStyleSheet(alarming ? QStringLiteral("color: #a00000; font-weight: bold")
                                    : QString());
    // Whatever is shown now has replaced a card-change notice, so endCardChangeNotice must not
    // clear it later.
    m_cardChangeShown = false;
}

void BaseNoticeLine::showProblem(const QString& text)
{
    show(text, true);
}

// What the line says when nothing is going on: which base, or the stamps still waiting for it.
void BaseNoticeLine::showAtRest()
{
    // Passing the same count and no note repeats the waiting text without raising a message.
    if (m_stampsWaiting > 0) {
        showOutbox(m_stampsWaiting, {});
        return;
    }
    show(QStringLiteral("База карточек на сервере %1").arg(m_baseName), false);
}

// A notice that the installer's open card was changed elsewhere is about that edit only.
void BaseNoticeLine::endCardChangeNotice()
{
    // If another notice has taken the line since, it stays; the end of the edit does not concern
    // it.
    if (m_cardChangeShown)
        showAtRest();
}

void BaseNoticeLine::showBaseState(bool reachable, const QString& problem)
{
    if (reachable) {
        if (m_stampsWaiting > 0)
            return;  // the outbox tells of itself
        show(QStringLiteral("Связь с сервером базы карточек восстановлена."), false);
        return;
    }
    // Only the first line of the problem fits here: "A\nB" shows A. The remark about waiting
    // stamps is added only when the count is above zero.
    show(problem.section(QLatin1Char('\n'), 0, 0)
             + QStringLiteral(" Несохранённые изменения остаются в окне.")
             + (m_stampsWaiting > 0
                    ? QStringLiteral(" Отметки о программировании ждут записи на сервер.")
                    : QString()),
         true);
}

void BaseNoticeLine::showOutbox(int waiting, const QString& note)
{
    // The old count is needed to tell "just emptied" from "was empty all along": going from 2 to 0
    // announces that the stamps are written, while 0 to 0 leaves the current notice alone.
    const bool wasWaiting = std::exchange(m_stampsWaiting, waiting) > 0;
    if (!note.isEmpty())
        m_messages.inform(QStringLiteral("Внимание"), note, MessageIcon::Warning);
    if (waiting > 0)
        show(QStringLiteral("Ожидают записи на сервер (сохранены на этом компьютере): "
                            "отметок о программировании — %1.")
                 .arg(waiting),
             true);
    else if (wasWaiting)
        show(QStringLiteral("Отметки о программировании записаны на сервер."), false);
}

void BaseNoticeLine::showCardChanged(int row, bool taken)
{
    // With the other version already on screen there is no edit left to settle, so the flag stays
    // clear and endCardChangeNotice leaves this notice standing.
    if (taken) {
        show(QStringLiteral("Карточку в строке %1 изменил другой монтажник; показана её новая "
                            "версия.")
                 .arg(row),
             false);
        return;
    }
    show(QStringLiteral("Карточку в строке %1 только что изменил другой монтажник. Ваша версия "
                        "на экране не тронута; при сохранении будет показано, чем они "
                        "различаются.")
             .arg(row),
         true);
    // Must follow show(), which clears the flag.
    m_cardChangeShown = true;
}

}  // namespace k5t
