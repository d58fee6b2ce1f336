#include "emulator/EmulatedD2xx.h"
#include "platform/KernelReader.h"
#include "platform/SerialD2xx.h"
#include "ui/keys/KeyWindows.h"
