// Any bytes as the file of journal entries and checks waiting for the server: opened and read
// back without a crash; a file that is not whole is reported and left untouched.
#include "records/ControlSessionJournal.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("waiting.k5tj"));
    QFile::remove(path);
    for (const char* tail : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QString::fromLatin1(tail));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return 0;
    file.close();
    k5t::RecordsDatabase records(path, 0);
    if (!records.isOpen())
        return 0;
    (void)k5t::ProgrammingJournal(records).entries();
    k5t::ControlSessionJournal checks(records);
    for (const k5t::ControlSession& check : checks.everyCheck())
        (void)checks.fixedFacts(check.id);
    return 0;
}
