#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace k5t {

// OWFS's C library keeps its whole state in the process: one set of adapters opened by OW_init,
// one cache, closed by OW_finish. So the process has at most one session at a time, and it alone
// calls the library; its calls take one process-wide lock, so that the reader's worker and anything
// else never enter the library at once.
class OwfsSession {
public:
    // Starts OWFS with its command-line arguments ("-u", "localhost:4304", "--fake 01,81", ...).
    // None when the library would not start, or while another session lives.
    [[nodiscard]] static std::unique_ptr<OwfsSession> start(const QString& arguments);

    ~OwfsSession();
    OwfsSession(const OwfsSession&) = delete;
    OwfsSession& operator=(const OwfsSession&) = delete;

    // What OW_get gives for `path`: a directory as comma-separated entries, or a property's value.
    // None when the library reports an error.
    [[nodiscard]] std::optional<QByteArray> get(const QByteArray& path);

private:
    OwfsSession() = default;
};

}  // namespace k5t
