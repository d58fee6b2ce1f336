/*
 * Settles which cable a job uses by listing what the driver sees: one cable is taken directly,
 * several are left to the user.
 */
#include "CableChoice.h"

#include "CableOpening.h"

#include <algorithm>

namespace k5t {

CableChoice chooseCableStep(D2xx& driver, const QString& cableSerial)
{
    std::uint32_t count = 0;
    if (driver.FT_CreateDeviceInfoList(count) != FtOk || count == 0 || !cableSerial.isEmpty())
        return {};
    DeviceList list(std::max<std::size_t>(kDeviceListRoom, count));
    std::uint32_t listed = count;
    // The driver updates listed, and the result follows that number, not the earlier count or the
    // padded list size.
    if (driver.FT_GetDeviceInfoList(list, listed) != FtOk || listed == 0)
        return {};
    if (listed == 1)
        return {
            CableChoice::Step::UseSerial, QString::fromLatin1(serialNumberOf(list.front())), {}};
    CableChoice choice{CableChoice::Step::AskUser, {}, {}};
    for (std::uint32_t i = 0; i < listed; ++i)
        choice.serials.append(QString::fromLatin1(serialNumberOf(list[i])));
    return choice;
}

}  // namespace k5t
