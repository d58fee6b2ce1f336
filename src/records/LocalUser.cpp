#include "LocalUser.h"

#include <pwd.h>
#include <unistd.h>

#include <array>

namespace k5t {

// The password database, not $USER: the environment is whatever the caller set.
QString localUserName()
{
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(::getuid());
}

}  // namespace k5t
