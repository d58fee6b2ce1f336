#pragma once

#include "CommissioningReport.h"
#include "SessionSummary.h"

#include <QString>
#include <QUrl>

namespace k5t {

[[nodiscard]] QString reportHtml(const CommissioningFacts& facts);
// The name under which the document holds the loop chart picture.
[[nodiscard]] QUrl loopChartResource();

// "4,7 кОм", or ">60 кОм" for an open loop: one unit in the whole report.
[[nodiscard]] QString loopValueText(std::uint16_t ohms);
// "подтверждено", "не подтверждено", "подтверждено 1 из 3", or "—" when never commanded.
[[nodiscard]] QString switchCountText(const SwitchCount& count);

}  // namespace k5t
