/*
 * Drives the manual key dialog by script: a test pushes a lambda onto the runner, then calls
 * ShowModalFor, and the lambda types, clicks and reads widgets while the dialog is shown. What it
 * sees goes into locals captured by reference and is checked after the call, together with the
 * return value, resultEntry and the recorded messages. The script therefore has to be pushed
 * before the call. Services, clock and dialog are built anew for each data row, so no row depends
 * on another.
 */
#include "DrivingDialogRunner.h"
#include "KeyFixtures.h"
#include "KeyWindowHelpers.h"
#include "ScriptedMessageService.h"

#include "data/DayDate.h"
#include "platform/Clock.h"
#include "ui/keys/TmanualKeyDlg.h"

#include <QLineEdit>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

class TestManualKeyDialog : public QObject {
    Q_OBJECT

private slots:
    void typedCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("code");  // code[5] first

        // The first pair typed is the highest byte: 0A belongs in code[5] and 5F in code[0]. Both
        // spellings expect the same lower-case hex.
        QTest::newRow("upper case") << "0A1B2C3D4E5F" << true << QByteArray("0a1b2c3d4e5f");
        QTest::newRow("lower case") << "0a1b2c3d4e5f" << true << QByteArray("0a1b2c3d4e5f");
        QTest::newRow("twelve F: groups above 7F are kept")
            << "FFFFFFFFFFFF" << true << QByteArray("ffffffffffff");
        QTest::newRow("11 characters") << "0A1B2C3D4E5" << false << QByteArray();
        QTest::newRow("empty after an edit") << "" << false << QByteArray();
        // This row and the next two are a full 12 characters long, so only the wrong character can
        // be the reason for the refusal. Here the fourth pair is " 3".
        QTest::newRow("blank in a pair") << "0A1B2C 34E5F" << false << QByteArray();
        QTest::newRow("G in the fourth pair") << "0A1B2C3G4E5F" << false << QByteArray();
        // A lenient number parser would read "+A" as 10; a pair has to be two hex digits.
        QTest::newRow("sign in the first pair") << "+A1B2C3D4E5F" << false << QByteArray();
        // The edit keeps the first 12 of these 18 characters, "0a 1b 2c 3d ", whose second pair is
        // " 1".
        QTest::newRow("display form") << "0a 1b 2c 3d 4e 5f " << false << QByteArray();
    }

    void typedCodes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, code);

        ScriptedMessageService messages;
        DrivingDialogRunner runner;
        VirtualClock clock;
        TmanualKeyDlg dialog(messages, runner, clock);
        QString left;
        runner.scripts.push_back([&](QDialog& shown) {
            auto& edit = control<QLineEdit>(shown, "keyEdit");
            // OK is disabled until the text changes, so the empty case types a character and
            // deletes it again to make the button clickable.
            QTest::keyClicks(&edit, typed.isEmpty() ? QStringLiteral("1") : typed);
            if (typed.isEmpty())
                QTest::keyClick(&edit, Qt::Key_Backspace);
            QTest::mouseClick(&control<QPushButton>(shown, "okButton"), Qt::LeftButton);
            left = edit.text();
            // After a refusal the dialog is still visible, and Cancel gives the Rejected result
            // expected below. An accepted code has already closed it.
            if (shown.isVisible())
                QTest::mouseClick(&control<QPushButton>(shown, "cancelBtn"), Qt::LeftButton);
        });

        const int result = dialog.ShowModalFor(PartitionKeys{});
        QCOMPARE(result, accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (accepted) {
            QVERIFY(messages.shown.isEmpty());
            QCOMPARE(codeHex(dialog.resultEntry().code), code);
            QCOMPARE(dialog.resultEntry().state, 1);
        } else {
            QCOMPARE(messages.shown.size(), 1);
            QCOMPARE(messages.lastTitle(), QStringLiteral("Внимание"));
            QCOMPARE(messages.lastText(), QStringLiteral("Введен неверный код ключа!"));
            // The dialog stayed open with the text as typed (cut to the edit's 12 characters).
            QCOMPARE(left, typed.left(12));
            QCOMPARE(dialog.resultEntry().state, 0);
        }
    }

    void okIsEnabledByTheFirstChangeOfEachShowing()
    {
        ScriptedMessageService messages;
        DrivingDialogRunner runner;
        VirtualClock clock;
        // One dialog object serves both showings, so the second pass fails if text or an enabled
        // OK button is left over from the first.
        TmanualKeyDlg dialog(messages, runner, clock);
        for (int showing = 0; showing < 2; ++showing) {
            runner.scripts.push_back([&](QDialog& shown) {
                auto& edit = control<QLineEdit>(shown, "keyEdit");
                auto& ok = control<QPushButton>(shown, "okButton");
                QVERIFY(edit.text().isEmpty());
                QVERIFY(!ok.isEnabled());
                QCOMPARE(edit.maxLength(), 12);
                QTest::keyClicks(&edit, QStringLiteral("0A1B2C3D4E5F"));
                QVERIFY(ok.isEnabled());
                QTest::mouseClick(&control<QPushButton>(shown, "cancelBtn"), Qt::LeftButton);
            });
            QCOMPARE(dialog.ShowModalFor(PartitionKeys{}), int(QDialog::Rejected));
        }
        QVERIFY(!runner.leftOpen);
    }

    void subscriberListLeavesOutInstalledKeys_data()
    {
        QTest::addColumn<QList<int>>("installedSubscribers");
        QTest::addColumn<int>("freeEntrySubscriber");  // an entry of state 2: free after all
        QTest::addColumn<QStringList>("firstItems");
        QTest::addColumn<int>("count");

        QTest::newRow("all free") << QList<int>{} << 0
                                  << QStringList{"Абонент 1 (Ответсвенный)",
                                                 "Абонент 2 (Дов. лицо)", "Абонент 3"}
                                  << 32;
        // 32 less the two installed keys is 30; the state 2 entry of subscriber 5 takes nothing
        // away, so 5 stays in the list.
        QTest::newRow("1 and 2 taken")
            << QList<int>{1, 2} << 5 << QStringList{"Абонент 3", "Абонент 4", "Абонент 5"} << 30;
        QTest::newRow("six rows taken")
            << QList<int>{2, 4, 6, 8, 31, 32} << 0
            << QStringList{"Абонент 1 (Ответсвенный)", "Абонент 3", "Абонент 5"} << 26;
    }

    void subscriberListLeavesOutInstalledKeys()
    {
        QFETCH(QList<int>, installedSubscribers);
        QFETCH(int, freeEntrySubscriber);
        QFETCH(QStringList, firstItems);
        QFETCH(int, count);

        PartitionKeys keys{};
        std::size_t row = 0;
        for (int subscriber : installedSubscribers)
            keys[row++] = installedKey(static_cast<std::uint8_t>(subscriber), {});
        // Zero means no such entry. Row 5 is free only while fewer than six keys are installed, so
        // the six-key row has to pass 0.
        if (freeEntrySubscriber) {
            keys[5].state = 2;
            keys[5].subscriber = static_cast<std::uint8_t>(freeEntrySubscriber);
        }

        ScriptedMessageService messages;
        DrivingDialogRunner runner;
        VirtualClock clock;
        TmanualKeyDlg dialog(messages, runner, clock);
        QStringList items;
        int selected = -1;
        runner.scripts.push_back([&](QDialog& shown) {
            auto& combo = control<QComboBox>(shown, "subsCombo");
            items = comboItems(combo);
            selected = combo.currentIndex();
            // With six keys taken the last index is 25 but the subscriber is 30, so a result
            // worked out from the index alone would be wrong.
            combo.setCurrentIndex(combo.count() - 1);  // the last: Абонент 32 or the highest free
            QTest::keyClicks(&control<QLineEdit>(shown, "keyEdit"), QStringLiteral("00000000007f"));
            QTest::mouseClick(&control<QPushButton>(shown, "okButton"), Qt::LeftButton);
        });
        QCOMPARE(dialog.ShowModalFor(keys), int(QDialog::Accepted));
        QCOMPARE(items.size(), count);
        QCOMPARE(items.mid(0, 3), firstItems);
        QCOMPARE(selected, 0);
        const int last = installedSubscribers.contains(32) ? 30 : 32;
        QCOMPARE(int(dialog.resultEntry().subscriber), last);
        // Exact equality is possible because the clock is virtual; a real one would have moved on
        // since the click.
        QCOMPARE(double{dialog.resultEntry().entered}, daysFromDateTime(clock.now()));
    }
};

QTEST_MAIN(TestManualKeyDialog)
#include "tst_manual_key_dialog.moc"
