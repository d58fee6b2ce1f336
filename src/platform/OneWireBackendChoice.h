#pragma once

#include <QString>

#include <optional>

namespace k5t {

// Which 1-Wire reader backend the program uses, as `--w1` names it:
//   `kernel`       the kernel's w1 subsystem under /sys/bus/w1/devices;
//   `kernel:DIR`   the same under another root (a fake tree in tests);
//   `owfs:ARGS`    OWFS started with ARGS (`owfs:-u`, `owfs:localhost:4304`, `owfs:--fake 01,81`).
// Without `--w1` the choice is automatic: the kernel when it has a bus master, else OWFS on USB.
struct OneWireBackendChoice {
    enum class Kind {
        Automatic,
        Kernel,
        Owfs
    };

    Kind kind = Kind::Automatic;
    QString argument;  // Kernel: the sysfs root, empty for the system's; Owfs: OWFS's arguments

    friend bool operator==(const OneWireBackendChoice&, const OneWireBackendChoice&) = default;
};

// None when the text names no backend; an empty text is the automatic choice.
[[nodiscard]] std::optional<OneWireBackendChoice> parseOneWireBackendChoice(const QString& text);

// The help line of `--w1`, and what to say of a text that names no backend.
[[nodiscard]] QString oneWireOptionDescription();
[[nodiscard]] QString oneWireSpecError(const QString& text);

}  // namespace k5t
