#pragma once
#include "control/Worker.h"
#include "platform/D2xx.h"
