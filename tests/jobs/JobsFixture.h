#pragma once

#include "HeldClock.h"
#include "common/ScriptedMessageService.h"
#include "data/CardDatabase.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "keys/DrivingDialogRunner.h"
#include "platform/SerializedD2xx.h"
#include "ui/main/TForm1.h"
#include "ui/main/TForm2.h"
#include "ui/main/TftdiDialog.h"

#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace k5t::test {

// The main window with its jobs wired to emulated devices in virtual time: one cable "FT123456"
// leads to `device`; a second one, "FT999999" to `otherDevice`, is attached on request. Message
// boxes are scripted, the cable dialog and the read-back view driven.
class JobsFixture {
public:
    explicit JobsFixture(const std::vector<std::pair<int, Card>>& cardsBySlot = {});
    ~JobsFixture();

    void attachSecondCable();
    // Every job stops at the third frame it writes or the third frame it asks for, until released.
    void holdJobsMidTransfer() { m_holdMidTransfer = true; }

    template <class T>
    [[nodiscard]] T& control(const char* name) const;
    void click(const char* button) const;
    void selectRow(int row) const;
    [[nodiscard]] QString cell(int row, int column) const;  // list row 1..9000
    // Processes events until every job thread has ended; false if one never did.
    [[nodiscard]] bool waitForJobsToEnd() const;
    // The next read-back view shown is closed with its button once its texts are noted.
    void closeNextReadBackView();
    [[nodiscard]] QString databasePath() const;
    [[nodiscard]] Card storedCard(int slot) const;  // as the database file holds it

    QTemporaryDir dir;
    ScriptedMessageService messages;
    HeldClock clock;
    ProgrammingDevice device{clock};
    ProgrammingDevice otherDevice{clock};
    EmulatedD2xx driver{clock};
    SerializedD2xx cable{driver};
    DrivingDialogRunner dialogs;
    std::unique_ptr<CardDatabase> database;
    std::unique_ptr<TForm1> window;
    std::unique_ptr<TftdiDialog> ftdiDialog;
    std::unique_ptr<TForm2> form2;
    QString versionShown;  // versionEdit of the last read-back view, while it was shown

private:
    void observe(ProgrammingDevice& target);

    std::atomic<bool> m_holdMidTransfer{false};
    std::mutex m_countMutex;
    std::map<std::thread::id, int> m_transferCounts;
};

template <class T>
T& JobsFixture::control(const char* name) const
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("no control %s", name);
    return *found;
}

// A card every generation can be built from, with fields the view shows.
[[nodiscard]] Card viewedCard(int generation);

}  // namespace k5t::test
