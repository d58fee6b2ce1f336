// The charts module's one entry point: the program finds everything else through it.
#include "LoopChart.h"
#include "LoopChartPicture.h"
#include "PrintPreview.h"
#include "report/ChartsModule.h"

namespace {

k5t::LiveLoopChart* makeLiveLoopChart(QWidget* parent)
{
    return new k5t::LoopChart(parent);
}

}  // namespace

extern "C" Q_DECL_EXPORT const k5t::ChartsModuleFunctions* k5t_charts_module()
{
    static const k5t::ChartsModuleFunctions functions{k5t::kChartsModuleVersion, makeLiveLoopChart,
                                                      k5t::loopChartPicture, k5t::showPrintPreview};
    return &functions;
}
