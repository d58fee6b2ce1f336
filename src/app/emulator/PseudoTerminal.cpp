/*
 * Sets up a raw pseudo-terminal and moves bytes over its master side. open follows the order the
 * platform asks for: get a master, grant and unlock the slave, find its name, then open it. A
 * failure after the first step closes what was opened and returns the reason. From then on
 * readAvailable and writeAll use the master alone; it is non-blocking, so one drains what has
 * arrived and the other waits in poll when there is no room.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace k5t {

namespace {

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool makeRaw(int descriptor)
{
    termios settings{};
    if (tcgetattr(descriptor, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    cfsetispeed(&settings, B19200);
    cfsetospeed(&settings, B19200);
    return tcsetattr(descriptor, TCSANOW, &settings) == 0;
}

}  // namespace

PseudoTerminal::~PseudoTerminal()
{
    close();
}

QString PseudoTerminal::open()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return systemError("posix_openpt");
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        // The text is built before close, whose own system calls may change errno.
        const QString why = systemError("grantpt/unlockpt");
        close();
        return why;
    }
    const char* name = ptsname(m_master);
    if (name == nullptr) {
        const QString why = systemError("ptsname");
        close();
        return why;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_heldSlave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_heldSlave < 0 || !makeRaw(m_heldSlave)) {
        const QString why = systemError("slave");
        close();
        return why;
    }
    // Without O_NONBLOCK the loop in readAvailable would hang in read once the terminal is empty.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    return {};
}

void PseudoTerminal::close()
{
    if (m_heldSlave >= 0)
        ::close(m_heldSlave);
    if (m_master >= 0)
        ::close(m_master);
    // With -1 in both, a later close, such as the destructor's, does nothing, and isOpen returns
    // false.
    m_heldSlave = -1;
    m_master = -1;
}

QByteArray PseudoTerminal::readAvailable()
{
    QByteArray bytes;
    char chunk[512];
    for (;;) {
        const ssize_t got = ::read(m_master, chunk, sizeof chunk);
        if (got <= 0)
            break;
        bytes.append(chunk, got);
    }
    return bytes;
}

bool PseudoTerminal::writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(m_master, bytes.constData() + done,
                                    static_cast<std::size_t>(bytes.size() - done));
        if (put > 0) {
            done += put;
            continue;
        }
        // A full terminal or an interrupted call is no failure: poll waits up to 100 ms for room,
        // then the rest is tried again.
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd writable{m_master, POLLOUT, 0};
        ::poll(&writable, 1, 100);
    }
    return true;
}

}  // namespace k5t
