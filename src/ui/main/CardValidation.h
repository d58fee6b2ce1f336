#pragma once

#include "CardControls.h"
#include "data/CardChecks.h"

#include <array>

namespace k5t {

// The edit boxes of the "Основные" sheet in their order on the sheet, which is the order of
// every list built from it (see kMainSheetEditControls).
inline constexpr std::array<QLineEdit * CardControls::*, 12> kMainSheetEditOrder{
    &CardControls::Pin1Edit,      &CardControls::Ip1GsmEdit,    &CardControls::Port1GsmEdit,
    &CardControls::APN1Edit,      &CardControls::LoginGsm1Edit, &CardControls::PassGsm1Edit,
    &CardControls::Pin2Edit,      &CardControls::Ip2GsmEdit,    &CardControls::PassGsm2Edit,
    &CardControls::LoginGsm2Edit, &CardControls::APN2Edit,      &CardControls::Port2GsmEdit,
};

}  // namespace k5t
