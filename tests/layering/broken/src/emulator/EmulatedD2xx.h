#pragma once
#include "platform/D2xx.h"
#include "platform/SerialD2xx.h"
