#pragma once

#include "ui/main/CardList.h"
#include "ui/main/TForm1.h"

#include <QString>
#include <QTimer>

namespace k5t {

class D2xx;
class DialogRunner;
class TForm2;
class TftdiDialog;

// What the tests read of the main window's state, through its public parts wherever they tell it,
// and the job windows they hand in already made.
struct TForm1TestAccess {
    [[nodiscard]] static bool editMode(const TForm1& window) { return window.isEditing(); }
    // Whether leaving writes the cards once more; nothing public tells it before the window closes.
    [[nodiscard]] static bool databaseChanged(const TForm1& window)
    {
        return window.m_databaseChanged;
    }
    [[nodiscard]] static int searchPosition(const TForm1& window)
    {
        return window.cardList().searchPosition();
    }
    [[nodiscard]] static bool searchIsPrepared(const TForm1& window)
    {
        return window.cardList().searchIsPrepared();
    }
    [[nodiscard]] static QTimer& progressTimer(const TForm1& window)
    {
        return *window.findChild<QTimer*>(QStringLiteral("Timer1"));
    }
    [[nodiscard]] static const QString& cableSerial(const TForm1& window)
    {
        return window.jobs().cableSerial();
    }
    [[nodiscard]] static bool programmingActive(const TForm1& window)
    {
        return window.jobs().state() == JobState::Programming;
    }
    [[nodiscard]] static bool readingActive(const TForm1& window)
    {
        return window.jobs().state() == JobState::Reading;
    }
    // Job threads not yet ended, stopped ones included.
    [[nodiscard]] static int jobThreadCount(const TForm1& window)
    {
        return window.jobs().threadCount();
    }
    static void setJobWindows(TForm1& window, D2xx& jobCable, TftdiDialog& ftdiDialog,
                              TForm2& form2, DialogRunner& dialogs)
    {
        window.setJobWindows(
            jobCable, [&ftdiDialog]() -> TftdiDialog& { return ftdiDialog; },
            [&form2]() -> TForm2& { return form2; }, dialogs);
    }
};

}  // namespace k5t
