#pragma once

#include "records/CardHistorySource.h"

#include <functional>

namespace k5t {

class Clock;
class ServerConnection;

// The history of the cards of a server base: the revisions the server keeps, read and restored
// through the same functions as k5t-cli's revisions and revert. A restore is an optimistic save
// from the revision the installer saw: if another installer saved the card since, nothing is
// written and he is named.
class ServerCardHistory final : public CardHistorySource {
public:
    // `connection` gives the connection to use now, nullptr when there is none.
    ServerCardHistory(std::function<ServerConnection*()> connection, const Clock& clock);

    [[nodiscard]] CardHistory history(int slot) override;
    [[nodiscard]] CardRestore restore(int slot, int number, int fromRevision) override;

private:
    std::function<ServerConnection*()> m_connection;
    const Clock& m_clock;
};

}  // namespace k5t
