#include "link/Job.h"
#include "ui/control/Window.h"
#include "../emulator/EmulatedD2xx.h"
