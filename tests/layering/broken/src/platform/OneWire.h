/*
 * Empty base class from which KernelReader in the same directory derives.
 */
#pragma once
class OneWire {};
