#pragma once

#include <QObject>
#include <QTimer>

// Lets the text caret rest once the user has left the program alone for a while: it stops
// blinking and stays shown, as GTK and GNOME programs do after ten seconds, and blinks again at the
// next key or click. A blinking caret wakes the program twice a second for as long as it runs,
// which on a laptop in the field costs battery for nothing.
namespace k5t {

class CaretRest final : public QObject {
    Q_OBJECT
public:
    static constexpr int kRestAfterMs = 10'000;

    // Watches every input of the application; the caret blinks as the system says until
    // `restAfterMs` have passed without any.
    explicit CaretRest(int restAfterMs = kRestAfterMs, QObject* parent = nullptr);
    ~CaretRest() override;

    [[nodiscard]] bool resting() const { return m_resting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();
    void wake();

    QTimer m_quiet;
    int m_systemFlashTime;
    bool m_resting = false;
};

}  // namespace k5t
