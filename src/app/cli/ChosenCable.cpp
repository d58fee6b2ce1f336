/*
 * Picks the driver and cable serial a device command works with, and rewords a failed open when
 * the user named a port. Both functions read the same --port option from the parser, so the second
 * knows which choice the first made without any shared state.
 */
#include "ChosenCable.h"

#include "CliOutput.h"
#include "link/JobTexts.h"
#include "platform/FtdiPortListing.h"
#include "platform/SerialCable.h"
#include "platform/SerialD2xx.h"

namespace k5t::cli {

namespace {

const QString kPort = QStringLiteral("port");
const QString kCable = QStringLiteral("cable");

}  // namespace

ChosenCable chooseCable(const CliContext& context)
{
    const bool portGiven = context.parser.isSet(kPort);
    const bool cableGiven = context.parser.isSet(kCable);
    if (portGiven && cableGiven)
        throw UsageError{QStringLiteral("Укажите что-то одно: --port или --cable.")};
    // The serial stays empty here, because the port alone picks the device.
    if (portGiven)
        return {std::make_unique<SerialD2xx>(context.parser.value(kPort)), {}};
    if (cableGiven)
        return {std::make_unique<SerialD2xx>(), context.parser.value(kCable)};

    const std::vector<FtdiPort> ports = listFtdiPorts();
    // Several cables are refused, not guessed between: with two attached, both serials are printed
    // and the command ends as a usage error.
    if (ports.size() > 1) {
        printError(QStringLiteral("Обнаружено более 1го FTDI кабеля:"));
        for (const FtdiPort& port : ports)
            printError(QStringLiteral("  %1\t%2")
                           .arg(QString::fromLatin1(port.serialNumber), port.portPath));
        throw UsageError{QStringLiteral("Укажите кабель: --cable СЕРИЙНЫЙ_НОМЕР.")};
    }
    // With none attached the job's open says so in its own words.
    const QString serial =
        ports.empty() ? QString() : QString::fromLatin1(ports.front().serialNumber);
    return {std::make_unique<SerialD2xx>(), serial};
}

QString openFailureReason(const CliContext& context, const QString& reason)
{
    // Only these two reasons can hide a port trouble; without --port nothing is reworded.
    if (!context.parser.isSet(kPort)
        || (reason != JobText::NoCable && reason != JobText::DriverNotResponding))
        return reason;
    const QString port = context.parser.value(kPort);
    const QString problem = portOpenProblem(port);
    // An empty problem means the port has nothing to add, so the link's own reason stands.
    if (problem.isEmpty())
        return reason;
    return QStringLiteral("Порт %1 не открывается: %2").arg(port, problem);
}

}  // namespace k5t::cli
