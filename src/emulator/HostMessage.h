#pragma once

#include <QByteArray>

#include <cstdint>

namespace k5t {

// One thing the host said in programming mode, as the device makes it out of the byte stream.
enum class HostMessageKind {
    Knock,
    Write,
    Device,
    Read,
    Next,
    Ok,
    Error,
    Frame,
    Garbage
};

struct HostMessage {
    HostMessageKind kind = HostMessageKind::Garbage;
    QByteArray bytes;  // the message as received: a keyword, a whole frame or the garbage
};

// The device's request log: what it was asked, and when.
struct ProgrammingRequest {
    std::int64_t atMs = 0;
    HostMessageKind kind = HostMessageKind::Garbage;
    int frameDataLength = -1;  // n of a frame; -1 for anything else
};

}  // namespace k5t
