#include "ProgrammedCard.h"

#include "data/CardDatabase.h"

namespace k5t {

namespace {

ProgrammedCardRecord savedOrNot(bool saved)
{
    return saved ? ProgrammedCardRecord::Saved : ProgrammedCardRecord::NotSaved;
}

}  // namespace

ProgrammedCardRecord recordProgrammedCard(CardDatabase& database, int slot,
                                          const CardAtRevision& programmed, std::uint16_t imageCrc,
                                          const QDateTime& now, MessageSink& sink,
                                          const std::function<void()>& announce)
{
    if (!database.stampProgrammed(slot, programmed, imageCrc, now)) {
        if (announce)
            announce();
        // As a shared base answers a stamp whose card changed meanwhile: the device holds the
        // earlier revision, and the journal says so.
        sink.showMessage(
            QStringLiteral("Внимание"),
            QStringLiteral("Карточку в строке %1 изменили, пока шло программирование. Отметка о "
                           "программировании не перенесена на новую редакцию: УОО "
                           "запрограммировано прежней редакцией, запись есть в журнале.")
                .arg(rowOfSlot(slot)));
        return ProgrammedCardRecord::CardChanged;
    }
    // Other installers watch a shared base live, and the announcement waits for the installer's
    // OK: there the stamp is written first, so that nobody sees the device as unprogrammed, nor
    // loses the stamp to a program ended while the message is open.
    if (database.storage()) {
        const bool saved = database.save(sink);
        if (announce)
            announce();
        return savedOrNot(saved);
    }
    if (announce)
        announce();
    return savedOrNot(database.save(sink));
}

}  // namespace k5t
