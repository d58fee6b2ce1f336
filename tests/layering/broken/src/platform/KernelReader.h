/*
 * Empty final class on top of OneWire, which its include supplies.
 */
#pragma once
#include "platform/OneWire.h"
class KernelReader final : public OneWire
{
};
