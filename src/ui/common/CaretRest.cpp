/*
 * Switches the application's caret flash time between the system's value and 0. A single-shot
 * timer measures the quiet time, and an application-wide event filter restarts it at each input
 * and wakes the caret.
 */
#include "CaretRest.h"

#include <QApplication>
#include <QEvent>

namespace k5t {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin: return true;
    default: return false;
    }
}

}  // namespace

// The system's flash time is read here, before rest() can overwrite it.
CaretRest::CaretRest(int restAfterMs, QObject* parent)
    : QObject(parent), m_systemFlashTime(QApplication::cursorFlashTime())
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(restAfterMs);
    connect(&m_quiet, &QTimer::timeout, this, &CaretRest::rest);
    qApp->installEventFilter(this);
    m_quiet.start();
}

CaretRest::~CaretRest()
{
    qApp->removeEventFilter(this);
    // Without this the application would keep a caret that never blinks.
    wake();
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event)
{
    if (isUserInput(event->type())) {
        wake();
        m_quiet.start();
    }
    // The event is only observed and still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void CaretRest::rest()
{
    // A flash time of 0 keeps the caret shown without blinking.
    m_resting = true;
    QApplication::setCursorFlashTime(0);
}

void CaretRest::wake()
{
    if (!m_resting)
        return;
    m_resting = false;
    QApplication::setCursorFlashTime(m_systemFlashTime);
}

}  // namespace k5t
