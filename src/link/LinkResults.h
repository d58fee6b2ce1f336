#pragma once

namespace k5t {

// What opening the cable gives; the jobs and the control worker turn these into messages.
enum OpenResult {
    OPEN_OK = 0,
    OPEN_DRIVER_ERROR = 1,
    OPEN_NO_CABLE = 2,
};

// How a programming or reading sequence ended.
enum ExchangeResult {
    EXCHANGE_OK = 0,
    EXCHANGE_LINK_ERROR = 1,
    EXCHANGE_STOPPED = 2,
    EXCHANGE_DEVICE_ERROR = 3,
};

}  // namespace k5t
