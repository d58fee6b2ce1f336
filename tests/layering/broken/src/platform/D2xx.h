/*
 * Empty base class for SerialD2xx; data/Card.h includes this header in turn.
 */
#pragma once
#include "data/Card.h"
#include <cstdint>
class D2xx {};
