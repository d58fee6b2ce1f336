#include "KeyWindows.h"
#include <QtWidgets/QDialog>
#include "emulator/EmulatedD2xx.h"
#include "platform/KernelReader.h"
#include "platform/OneWire.h"
#include "app/Root.h"
