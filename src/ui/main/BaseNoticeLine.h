#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace k5t {

class MessageService;

// The main window's last line on a base shared on a server: which base, whether its server can be
// reached, the programming stamps waiting on this computer for it, and other installers' saves of
// the open card.
class BaseNoticeLine final {
public:
    // Grows `window` by the line and shows which base it is.
    BaseNoticeLine(QWidget& window, QString baseName, MessageService& messages);

    [[nodiscard]] QString text() const;
    // Keeps the line last when the window grows above it.
    void moveDown(int by);
    // A problem with the base, in red.
    void showProblem(const QString& text);
    void showBaseState(bool reachable, const QString& problem);
    // `note` tells of a stamp that could not be written.
    void showOutbox(int waiting, const QString& note);
    // Another installer saved the card of list row `row`, which is open: `taken` when the window
    // shows their version now, else the installer's own stays on screen.
    void showCardChanged(int row, bool taken);
    // The edit the card-change notice was about is over: saved, settled or given up.
    void endCardChangeNotice();

private:
    void show(const QString& text, bool alarming);
    void showAtRest();

    QLabel* m_label;
    QString m_baseName;
    MessageService& m_messages;
    int m_stampsWaiting = 0;
    bool m_cardChangeShown = false;  // it tells of another's save of the open card
};

}  // namespace k5t
