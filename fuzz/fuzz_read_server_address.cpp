// Any text as a card base's address: either refused, or read into a connection string in which
// libpq finds exactly the parameters the reading gave it, each with the value given, so that no
// part of an address can name a parameter of its own (a weaker sslmode, a password, a host).
#include "server/ServerAddress.h"

#include <QString>

#include <libpq-fe.h>

#include <cstdint>
#include <map>

namespace {

// What libpq reads from the connection string Qt's driver is given (its options are separated by
// ';', which the driver hands to libpq as white space).
std::map<QString, QString> readByLibpq(const QString& options)
{
    std::map<QString, QString> read;
    QString conninfo = options;
    conninfo.replace(QLatin1Char(';'), QLatin1Char(' '));
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (parsed == nullptr) {
        PQfreemem(error);
        __builtin_trap();  // our own quoting must always read back
    }
    for (PQconninfoOption* option = parsed; option->keyword != nullptr; ++option)
        if (option->val != nullptr)
            read[QString::fromUtf8(option->keyword)] = QString::fromUtf8(option->val);
    PQconninfoFree(parsed);
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Most inputs should reach past the scheme.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QStringLiteral("postgresql://"));
    const k5t::ServerAddressReading reading = k5t::readServerAddress(text);
    if (!reading.address)
        return 0;
    std::map<QString, QString> given;
    for (const k5t::ConnectionParameter& parameter : reading.address->connectionParameters())
        given[parameter.key] = parameter.value;
    if (readByLibpq(reading.address->connectOptions()) != given)
        __builtin_trap();
    if (given[QStringLiteral("sslmode")] != reading.address->sslMode || given.count("password"))
        __builtin_trap();
    return 0;
}
