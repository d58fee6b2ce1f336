/*
 * Turns a failed open into user text, singling out a missing cable.
 */
#include "JobOutcome.h"

#include "JobTexts.h"
#include "LinkResults.h"

namespace k5t {

QString openFailureReason(int openResult)
{
    return openResult == OPEN_NO_CABLE ? JobText::NoCable : JobText::DriverNotResponding;
}

}  // namespace k5t
