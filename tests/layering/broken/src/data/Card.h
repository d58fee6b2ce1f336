#pragma once
#include "platform/D2xx.h"
#include <QString>
