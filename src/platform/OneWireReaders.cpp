/*
 * Turns a backend spec into a reader object owned by the caller.
 */
#include "OneWireReaders.h"

#include "OneWireAutomatic.h"
#include "OneWireKernel.h"
#include "OneWireOwfs.h"

namespace k5t {

namespace {

// A USB adapter of the DS2490 kind, the reader most people have.
const QString kOwfsOnUsb = QStringLiteral("-u");

}  // namespace

std::unique_ptr<OneWire> createOneWireReader(const OneWireBackendSpec& spec)
{
    switch (spec.kind) {
    case OneWireBackendSpec::Kind::Kernel:
        // An empty argument selects the kernel backend's default root instead of an empty path.
        return std::make_unique<KernelOneWire>(spec.argument.isEmpty() ? KernelOneWire::defaultRoot()
                                                                        : spec.argument);
    case OneWireBackendSpec::Kind::Owfs:
        return std::make_unique<OwfsOneWire>(spec.argument);
    case OneWireBackendSpec::Kind::Automatic:
        // Leaves the switch for the shared return below, which also gives a kind outside the
        // enumerators a reader.
        break;
    }
    return std::make_unique<AutomaticOneWire>(std::make_unique<KernelOneWire>(),
                                              std::make_unique<OwfsOneWire>(kOwfsOnUsb));
}

}  // namespace k5t
