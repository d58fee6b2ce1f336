#pragma once

#include "common/ScriptedMessageService.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"
#include "ui/main/TForm1.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class QLineEdit;

namespace k5t::test {

// A main window over a database file in a temporary directory, with scripted message boxes and
// a virtual clock.
class MainWindowFixture {
public:
    // Writes `cardsBySlot` (slot index -> card) to the file first when any are given.
    explicit MainWindowFixture(const std::vector<std::pair<int, Card>>& cardsBySlot = {});

    [[nodiscard]] QString databasePath() const;
    [[nodiscard]] bool databaseFileExists() const;
    void removeDatabaseFile() const;

    template <class T>
    [[nodiscard]] T& control(const char* name) const;
    [[nodiscard]] QString text(const char* name) const;
    [[nodiscard]] QString cell(int row, int column) const;  // list row 1..9000

    // "name=value" pairs: edit boxes get the text, check boxes tick on "1", drop-down lists take
    // the item as the user would choose it.
    void apply(const QStringList& assignments) const;
    void selectRow(int row) const;
    // Opens every tab of the window in turn, as a user would, and goes back to the tab that was
    // open.
    void openEveryTab() const;
    // Edit mode on an empty slot, filled so that every check passes.
    void startValidNewCard(int row) const;

    QTemporaryDir dir;
    ScriptedMessageService messages;
    VirtualClock clock;
    std::unique_ptr<CardDatabase> database;
    std::unique_ptr<TForm1> window;
};

// A used card with the identifying fields set.
[[nodiscard]] Card usedCard(std::uint32_t code, const QString& cardNumber, const QString& object);
// A used card with every setting the checks want, loops, outputs, SMS and reserve console set.
[[nodiscard]] Card fullCard();

template <class T>
T& MainWindowFixture::control(const char* name) const
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no control %s", name);
    return *found;
}

}  // namespace k5t::test
