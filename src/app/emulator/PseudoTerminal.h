#pragma once

#include <QByteArray>
#include <QString>

namespace k5t {

// The master side of a pseudo-terminal in raw mode; the program under test opens the slave side
// as its serial port. A slave descriptor is held open here too, so the master sees no hang-up in
// the gaps between one client closing the port and the next opening it.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Empty on success, otherwise why it failed.
    [[nodiscard]] QString open();
    void close();

    [[nodiscard]] bool isOpen() const { return m_master >= 0; }
    [[nodiscard]] int masterDescriptor() const { return m_master; }
    [[nodiscard]] const QString& slavePath() const { return m_slavePath; }

    [[nodiscard]] QByteArray readAvailable();
    [[nodiscard]] bool writeAll(const QByteArray& bytes);

private:
    int m_master = -1;
    int m_heldSlave = -1;
    QString m_slavePath;
};

}  // namespace k5t
