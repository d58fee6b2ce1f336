/*
 * Puts two emulated devices behind one cable. Each incoming write is routed as a whole to one of
 * them, judged by its first two bytes or by a control packet still in progress. A lone header byte
 * is kept until the next write settles where it belongs. On the way out the two answer streams are
 * merged, control first.
 */
#include "ControlAndProgrammingDevice.h"

#include <algorithm>

namespace k5t {

namespace {

constexpr char kControlCommandHeader = 0x52;
// Command codes are small binary numbers; the keyword "READ" shares the header's letter but
// follows it with a printable one.
constexpr std::uint8_t kFirstPrintable = 0x20;

// The view borrows the array's bytes, so the array must live until the receiving call returns.
std::span<const std::uint8_t> chunkBytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

}  // namespace

ControlAndProgrammingDevice::ControlAndProgrammingDevice(ControlDevice& control,
                                                         EmulatedDevice& programming)
    : m_control(control), m_programming(programming)
{}

void ControlAndProgrammingDevice::receive(std::span<const std::uint8_t> bytes)
{
    m_undecided.append(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<qsizetype>(bytes.size()));
    if (m_undecided.isEmpty())
        return;
    // The rest of a split control packet may start with any byte, so an unfinished packet is asked
    // about before the header is looked at.
    bool toControl = m_control.hasPartialInput();
    if (!toControl && m_undecided.front() == kControlCommandHeader) {
        if (m_undecided.size() < 2)
            return;
        // Bytes 0x52 0x01 go to control, while 0x52 0x45, the start of "READ", goes to
        // programming. The cast matters where char is signed: a byte from 0x80 up would be
        // negative and pass as a command code.
        toControl = static_cast<std::uint8_t>(m_undecided[1]) < kFirstPrintable;
    }
    // Empties the buffer before passing the bytes on, so the next write is judged afresh.
    const QByteArray chunk = std::exchange(m_undecided, {});
    if (toControl)
        m_control.receive(chunkBytes(chunk));
    else
        m_programming.receive(chunkBytes(chunk));
}

std::size_t ControlAndProgrammingDevice::bytesReady() const
{
    return m_control.bytesReady() + m_programming.bytesReady();
}

QByteArray ControlAndProgrammingDevice::takeReady(std::size_t maxBytes)
{
    QByteArray taken = m_control.takeReady(maxBytes);
    // Programming answers get only the room that control answers left.
    if (static_cast<std::size_t>(taken.size()) < maxBytes)
        taken += m_programming.takeReady(maxBytes - static_cast<std::size_t>(taken.size()));
    return taken;
}

std::optional<std::int64_t> ControlAndProgrammingDevice::nextAnswerAtMs() const
{
    const std::optional<std::int64_t> control = m_control.nextAnswerAtMs();
    const std::optional<std::int64_t> programming = m_programming.nextAnswerAtMs();
    if (control && programming)
        return std::min(*control, *programming);
    // At most one of the two has a time here; with neither, the result is empty.
    return control ? control : programming;
}

bool ControlAndProgrammingDevice::isGone() const
{
    return m_programming.isGone();
}

}  // namespace k5t
