#include "link/Job.h"
#include "platform/SerialD2xx.h"
#include "control/Worker.h"
