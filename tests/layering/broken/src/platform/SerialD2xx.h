/*
 * Empty final class derived from D2xx, whose full definition it needs.
 */
#pragma once
#include "platform/D2xx.h"
class SerialD2xx final : public D2xx {};
