#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace k5t {

// Turns SIGINT and SIGTERM into a clean quit of the event loop: the handler only writes a byte
// into a socket pair, and the loop reads it like any other event.
class QuitOnSignal final : public QObject {
public:
    QuitOnSignal();
    ~QuitOnSignal() override;

    [[nodiscard]] bool isInstalled() const { return m_notifier != nullptr; }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace k5t
