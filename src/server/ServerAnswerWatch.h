#pragma once

#include <chrono>

// A limit on how long a window's thread waits for the server's answer. libpq waits for an
// answer as long as the socket stays open, and a server process that is stopped (or a network
// path that drops every packet while the kernel still holds the connection) never closes it:
// the statement timeout cannot fire in a process that does not run. While a watch is alive, a
// watching thread shuts the connection's socket down once its deadline has passed; libpq then
// returns at once with the connection lost, which the caller meets as a server gone away.
//
// The watch keeps a duplicate of the socket: libpq may close its own descriptor when the
// connection fails, and the number may then be given to a new connection; the duplicate keeps
// the old socket, and only it, for the watch to shut down.
//
//     const ServerAnswerWatch watch(socket, steady_clock::now() + 2s);
//     query.exec(...);   // ends by the deadline, answered or not
namespace k5t {

class ServerAnswerWatch {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // `socket` < 0 watches nothing.
    ServerAnswerWatch(int socket, Deadline deadline);
    ~ServerAnswerWatch();
    ServerAnswerWatch(const ServerAnswerWatch&) = delete;
    ServerAnswerWatch& operator=(const ServerAnswerWatch&) = delete;

private:
    int m_id = 0;
};

}  // namespace k5t
