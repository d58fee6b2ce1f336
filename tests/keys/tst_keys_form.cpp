/*
 * Works the key table form against a real database file in a temporary directory, with both key
 * dialogs driven by scripts. A test typically prepares the current card in memory, opens partition
 * 1, selects a row, and queues message answers and dialog scripts before the click that uses them.
 * The click returns when the dialog it opened is closed, and the test then compares the card in
 * memory, the stored bytes, the table and the messages.
 */
#include "DrivingDialogRunner.h"
#include "KeyFixtures.h"
#include "KeyWindowHelpers.h"
#include "ScriptedMessageService.h"

#include "data/CardDatabase.h"
#include "data/DayDate.h"
#include "emulator/OneWireEmulator.h"
#include "platform/Clock.h"
#include "platform/OneWireIdentifier.h"
#include "ui/keys/TenterKeyDialog.h"
#include "ui/keys/TkeysForm.h"
#include "ui/keys/TmanualKeyDlg.h"

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

constexpr int kSlot = 4;             // the current card
// Used with kCardSize to find the keys in the file: the current card's keys start at 4 * kCardSize
// + 802.
constexpr qint64 kKeysOffset = 802;  // of the keys within a card record
constexpr std::uint32_t kPartitionSupport = 1U << 8;

const QString kTitle = QStringLiteral("Внимание");
const QString kOverwriteQuestion =
    QStringLiteral("Ключ уже установлен. Хотите перезаписать текущий ключ?");
const QString kDeleteQuestion = QStringLiteral("Удалить текущий ключ?");

// The key table as the program creates it: the database with a current card, the two dialogs
// (the reader one on an emulated reader) and the table, all sharing one message service.
struct KeyTableFixture {
    QTemporaryDir dir;
    CardDatabase database{dir.filePath(QStringLiteral("ProgInfo_20.K5T"))};
    ScriptedMessageService messages;
    DrivingDialogRunner runner;
    VirtualClock clock{QDateTime(QDate(2024, 3, 7), QTime(14, 25, 30))};
    EmulatedOneWire reader;
    TenterKeyDialog enterKeyDialog{reader, clock, messages, runner};
    TmanualKeyDlg manualKeyDlg{messages, runner, clock};
    // Built last and destroyed first, since it is given the database, both dialogs and the message
    // service above.
    TkeysForm keysForm{database, enterKeyDialog, manualKeyDlg, messages};

    KeyTableFixture()
    {
        // The card is changed in memory only. Nothing is saved here, so a test can take a missing
        // database file as proof that no save took place.
        Card& card = this->card();
        card.changedAt = 45000.25;
        card.optionFlags = kPartitionSupport;
        database.currentIndex = kSlot;
    }

    Card& card() { return *database.cardInSlot(kSlot); }

    // Partition 1 is the default because the table and its buttons are visible only there.
    void open(int tab = 1)
    {
        keysForm.show();
        control<QTabWidget>(keysForm, "TabControl1").setCurrentIndex(tab);
    }
    // Row 0 holds the headings, so rows 1 to 6 stand for keys[0] to keys[5].
    void selectRow(int row) { control<QTableWidget>(keysForm, "keysTab").setCurrentCell(row, 1); }
    void click(const char* button)
    {
        QTest::mouseClick(&control<QPushButton>(keysForm, button), Qt::LeftButton);
    }
    QString cell(int row, int column)
    {
        return control<QTableWidget>(keysForm, "keysTab").item(row, column)->text();
    }
    QString dateLine() { return control<QLabel>(keysForm, "KeyLastDateLabel").text(); }
    bool noteShown() { return control<QLabel>(keysForm, "Label2").isVisible(); }

    // The key entries of the current card as the database file holds them.
    QByteArray storedKeys()
    {
        QFile file(database.databaseFileName);
        // An unreadable file gives an empty array, which cannot equal the 96 bytes of
        // keysInMemory.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(kSlot * qint64{kCardSize} + kKeysOffset);
        return file.read(kKeysPerCard * sizeof(KeyEntry));
    }
    QByteArray keysInMemory()
    {
        return QByteArray(reinterpret_cast<const char*>(card().keys.data()),
                          kKeysPerCard * sizeof(KeyEntry));
    }

    void typeManualKey(int subscriberItem, const QString& code)
    {
        // Captured by value: the script runs after this method has returned, when its parameters
        // are gone.
        runner.scripts.push_back([=](QDialog& dialog) {
            control<QComboBox>(dialog, "subsCombo").setCurrentIndex(subscriberItem);
            QTest::keyClicks(&control<QLineEdit>(dialog, "keyEdit"), code);
            QTest::mouseClick(&control<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        });
    }
};

}  // namespace

class TestKeysForm : public QObject {
    Q_OBJECT

private slots:
    void openingShowsPartition0AndTabsSwitchTheControls()
    {
        KeyTableFixture f;
        f.keysForm.show();
        auto& tabs = control<QTabWidget>(f.keysForm, "TabControl1");
        QCOMPARE(f.keysForm.windowTitle(), QStringLiteral("Привязка ключей к разделам"));
        QCOMPARE(tabs.tabText(0), QStringLiteral("Раздел 0"));
        QCOMPARE(tabs.tabText(1), QStringLiteral("Раздел 1"));
        // The last element is negated, so all four values read alike: true on partition 1, false
        // on partition 0, where Label1 is the one shown.
        const auto partition1Controls = [&] {
            return QList<bool>{control<QTableWidget>(f.keysForm, "keysTab").isVisible(),
                               control<QGroupBox>(f.keysForm, "keyManageBox").isVisible(),
                               control<QLabel>(f.keysForm, "Label44").isVisible(),
                               !control<QLabel>(f.keysForm, "Label1").isVisible()};
        };
        QCOMPARE(tabs.currentIndex(), 0);
        QCOMPARE(partition1Controls(), (QList<bool>{false, false, false, false}));
        QVERIFY(!f.noteShown());

        tabs.setCurrentIndex(1);
        QCOMPARE(partition1Controls(), (QList<bool>{true, true, true, true}));
        for (int row = 1; row <= 6; ++row) {
            QCOMPARE(f.cell(row, 0), QString::number(row));
            QCOMPARE(f.cell(row, 1), QString());
            QCOMPARE(f.cell(row, 2), QStringLiteral("Свободно"));
        }
        QCOMPARE(f.cell(0, 1), QStringLiteral("Абонент"));
        QCOMPARE(f.cell(0, 2), QStringLiteral("Состояние"));
        QCOMPARE(f.dateLine(), QStringLiteral("---"));

        // A change, then the window is opened again: partition 0, note hidden.
        f.typeManualKey(0, QStringLiteral("00112233445F"));
        f.click("keyManualBtn");
        QVERIFY(f.noteShown());
        // The same form object is shown again, so the tab and the note must be reset on showing
        // and not only on construction.
        f.keysForm.hide();
        f.keysForm.show();
        QCOMPARE(tabs.currentIndex(), 0);
        QVERIFY(!f.noteShown());
        QCOMPARE(partition1Controls(), (QList<bool>{false, false, false, false}));
    }

    void tableShowsEachEntry_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("subscriber");
        QTest::addColumn<QString>("subscriberText");
        QTest::addColumn<QString>("stateText");

        QTest::newRow("responsible person") << 1 << 1 << "Абонент 1 (Ответственный)"
                                            << "Установлен (05 31 ff 0a 00 7f )";
        QTest::newRow("trusted person") << 1 << 2 << "Абонент 2 (Дов. лицо)"
                                        << "Установлен (05 31 ff 0a 00 7f )";
        QTest::newRow("subscriber 17") << 1 << 17 << "Абонент 17"
                                       << "Установлен (05 31 ff 0a 00 7f )";
        QTest::newRow("state 2 is free") << 2 << 17 << ""
                                         << "Свободно";
    }

    void tableShowsEachEntry()
    {
        QFETCH(int, state);
        QFETCH(int, subscriber);
        QFETCH(QString, subscriberText);
        QFETCH(QString, stateText);

        KeyTableFixture f;
        // keys[2] is row 3. Its code is shown from the last byte to the first, so {7f, 00, 0a, ff,
        // 31, 05} reads 05 31 ff 0a 00 7f.
        KeyEntry& entry = f.card().keys[2];
        entry = installedKey(static_cast<std::uint8_t>(subscriber),
                             {0x7f, 0x00, 0x0a, 0xff, 0x31, 0x05});
        // Set afterwards, because installedKey gives the entry state 1.
        entry.state = static_cast<std::uint8_t>(state);
        f.open();
        QCOMPARE(f.cell(3, 1), subscriberText);
        QCOMPARE(f.cell(3, 2), stateText);
        // The row above stays free, so the entry has not landed one row off.
        QCOMPARE(f.cell(2, 2), QStringLiteral("Свободно"));
    }

    void manualKeyGoesIntoTheSelectedRowAndTheFile()
    {
        KeyTableFixture f;
        // Subscriber 1 is taken, which leaves 31 of 32 to offer, starting with 2. Item 15 is
        // therefore subscriber 2 + 15 = 17.
        f.card().keys[0] = installedKey(1, {1, 2, 3, 4, 5, 6});
        f.open();
        f.selectRow(4);
        QStringList offered;
        f.runner.scripts.push_back([&](QDialog& dialog) {
            offered = comboItems(control<QComboBox>(dialog, "subsCombo"));
            control<QComboBox>(dialog, "subsCombo").setCurrentIndex(15);  // Абонент 17
            QTest::keyClicks(&control<QLineEdit>(dialog, "keyEdit"),
                             QStringLiteral("0a1B2c3D4e5F"));
            QTest::mouseClick(&control<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        });
        f.click("keyManualBtn");

        QVERIFY(f.messages.shown.isEmpty());  // a free row: no question
        QCOMPARE(offered.size(), 31);
        QCOMPARE(offered.first(), QStringLiteral("Абонент 2 (Дов. лицо)"));
        const KeyEntry& entry = f.card().keys[3];
        QCOMPARE(entry.state, 1);
        QCOMPARE(int(entry.subscriber), 17);
        // The typed code mixes upper and lower case; both give the same bytes, with the first pair
        // typed in code[5].
        QCOMPARE(codeHex(entry.code), QByteArray("0a1b2c3d4e5f"));
        QCOMPARE(double{entry.entered}, daysFromDateTime(f.clock.now()));
        QCOMPARE(f.cell(4, 1), QStringLiteral("Абонент 17"));
        QCOMPARE(f.cell(4, 2), QStringLiteral("Установлен (0a 1b 2c 3d 4e 5f )"));
        QCOMPARE(f.dateLine(), dateTimeText(f.clock.now()));
        QVERIFY(f.noteShown());
        // The change is written to the file at once, without a separate save.
        QCOMPARE(f.storedKeys(), f.keysInMemory());

        // Choosing another row moves the highlight only: the date line stays.
        f.selectRow(2);
        QCOMPARE(f.dateLine(), dateTimeText(f.clock.now()));
        // Coming back to partition 1 resets the date line, though both keys are still on the card.
        control<QTabWidget>(f.keysForm, "TabControl1").setCurrentIndex(0);
        control<QTabWidget>(f.keysForm, "TabControl1").setCurrentIndex(1);
        QCOMPARE(f.dateLine(), QStringLiteral("---"));
    }

    void overwriteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("overwritten");
        QTest::newRow("No keeps the key") << int(MessageAnswer::No) << false;
        QTest::newRow("Yes opens the dialog") << int(MessageAnswer::Yes) << true;
    }

    void overwriteAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, overwritten);

        KeyTableFixture f;
        // Subscribers 1 and 3 are taken, so the list starts with 2 and leaves out 3. Row 2,
        // keys[1], is the one to be overwritten.
        f.card().keys[1] = installedKey(1, {1, 2, 3, 4, 5, 6});
        f.card().keys[4] = installedKey(3, {1, 1, 1, 1, 1, 1});
        const QByteArray before = f.keysInMemory();
        f.open();
        f.selectRow(2);
        f.messages.answers.push_back(static_cast<MessageAnswer>(answer));
        QStringList offered;
        // On No this script stays in the queue unused: runs at 0 shows that the dialog did not
        // open.
        f.runner.scripts.push_back([&](QDialog& dialog) {
            offered = comboItems(control<QComboBox>(dialog, "subsCombo"));
            QTest::keyClicks(&control<QLineEdit>(dialog, "keyEdit"),
                             QStringLiteral("7f7f7f7f7f7f"));
            QTest::mouseClick(&control<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        });
        f.click("keyManualBtn");

        QCOMPARE(f.messages.shown.size(), 1);
        QCOMPARE(f.messages.lastTitle(), kTitle);
        QCOMPARE(f.messages.lastText(), kOverwriteQuestion);
        QCOMPARE(f.messages.shown.last().buttons, MessageButtons::YesNo);
        if (!overwritten) {
            QCOMPARE(f.runner.runs, 0);
            QCOMPARE(f.keysInMemory(), before);
            QVERIFY(!QFile::exists(f.database.databaseFileName));
            QVERIFY(!f.noteShown());
            return;
        }
        // The key being overwritten still holds its subscriber while the list is built.
        QCOMPARE(offered.first(), QStringLiteral("Абонент 2 (Дов. лицо)"));
        QVERIFY(!offered.contains(QStringLiteral("Абонент 3")));
        // The script chose no subscriber, so the first item offered, 2, was taken.
        QCOMPARE(int(f.card().keys[1].subscriber), 2);
        QCOMPARE(codeHex(f.card().keys[1].code), QByteArray("7f7f7f7f7f7f"));
        QCOMPARE(f.storedKeys(), f.keysInMemory());
    }

    void deleteAsksOnlyForAnInstalledKey_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");

        QTest::newRow("free row") << 0 << int(MessageAnswer::Yes) << false << false;
        QTest::newRow("state 2 counts as free") << 2 << int(MessageAnswer::Yes) << false << false;
        QTest::newRow("installed, No") << 1 << int(MessageAnswer::No) << true << false;
        QTest::newRow("installed, Yes") << 1 << int(MessageAnswer::Yes) << true << true;
    }

    void deleteAsksOnlyForAnInstalledKey()
    {
        QFETCH(int, state);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);

        KeyTableFixture f;
        f.card().keys[5] = installedKey(9, {9, 9, 9, 9, 9, 9});
        f.card().keys[5].state = static_cast<std::uint8_t>(state);
        const QByteArray before = f.keysInMemory();
        f.open();
        f.selectRow(6);
        // Where no question is expected the answer stays unused. A Yes there makes sure that a
        // question asked by mistake would delete the key and be noticed.
        f.messages.answers.push_back(static_cast<MessageAnswer>(answer));
        f.click("keyDelBtn");

        QCOMPARE(f.messages.shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(f.messages.lastTitle(), kTitle);
            QCOMPARE(f.messages.lastText(), kDeleteQuestion);
        }
        QCOMPARE(f.noteShown(), deleted);
        if (!deleted) {
            // An entry of state 2 counts as free but is left byte for byte as it was, not cleared.
            QCOMPARE(f.keysInMemory(), before);
            QVERIFY(!QFile::exists(f.database.databaseFileName));
            return;
        }
        // Deleting clears the whole 16-byte entry: the subscriber, code and time as well as the
        // state.
        QCOMPARE(entryBytes(f.card().keys[5]), QByteArray(16, '\0'));
        QCOMPARE(f.cell(6, 2), QStringLiteral("Свободно"));
        QCOMPARE(f.dateLine(), QStringLiteral("---"));
        QCOMPARE(f.storedKeys(), f.keysInMemory());
    }

    void failedSaveKeepsTheChange()
    {
        KeyTableFixture f;
        // The directory `missing` is not created, so opening the file for writing must fail.
        f.database.databaseFileName = f.dir.filePath(QStringLiteral("missing/ProgInfo_20.K5T"));
        f.open();
        // No row is selected here: the newly opened table already stands on row 1, which is
        // keys[0].
        f.typeManualKey(0, QStringLiteral("000000000001"));
        f.click("keyManualBtn");
        QCOMPARE(f.messages.shown.size(), 1);
        QCOMPARE(f.messages.lastTitle(), QStringLiteral("Ошибка"));
        QCOMPARE(f.messages.lastText(), QStringLiteral("Ошибка записи на диск"));
        // The entry is kept in memory and the note shown as after a successful save; only the
        // message tells of the failure.
        QCOMPARE(f.card().keys[0].state, 1);
        QVERIFY(f.noteShown());
    }

    void readerKeyGoesIntoTheSelectedRow()
    {
        KeyTableFixture f;
        f.open();
        f.selectRow(1);
        const OneWireId key = makeOneWireIdentifier(0x01, 0x0000'1A2B'3C4DULL);
        f.runner.scripts.push_back([&](QDialog& dialog) {
            for (int touch = 0; touch < 4; ++touch) {
                // Each touch waits until the worker is in a read, and the number of reads is taken
                // before the touch so that the start of the next read cannot be missed.
                QTRY_VERIFY(f.reader.readPending());
                const int started = f.reader.readsStarted();
                // 400 ms exceeds the spacing of 300 ms, so each of the four touches counts.
                f.clock.advanceMs(400);
                f.reader.touch(key);
                // After each of the first three touches a new read starts; after the fourth the
                // key is confirmed and OK is enabled instead, so either one ends the wait.
                QTRY_VERIFY(f.reader.readsStarted() > started
                            || control<QPushButton>(dialog, "okButton").isEnabled());
            }
            QTRY_VERIFY(control<QPushButton>(dialog, "okButton").isEnabled());
            QTest::mouseClick(&control<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        });
        f.click("keyEnterBtn");
        // Cutting 0x1A2B3C4D into groups of 7 bits from the low end gives 4d, 78, 2c, 51, 01 and
        // 00; the table shows them from the last to the first.
        QCOMPARE(f.cell(1, 2), QStringLiteral("Установлен (00 01 51 2c 78 4d )"));
        // No subscriber was chosen and none was taken, so the first one, 1, is used.
        QCOMPARE(f.cell(1, 1), QStringLiteral("Абонент 1 (Ответственный)"));
        QCOMPARE(f.storedKeys(), f.keysInMemory());
    }

    void cancelledDialogsStoreNothing()
    {
        KeyTableFixture f;
        f.open();
        // A complete code is typed, so that only Cancel keeps it from being stored.
        f.runner.scripts.push_back([](QDialog& dialog) {
            QTest::keyClicks(&control<QLineEdit>(dialog, "keyEdit"),
                             QStringLiteral("000000000001"));
            QTest::mouseClick(&control<QPushButton>(dialog, "cancelBtn"), Qt::LeftButton);
        });
        f.click("keyManualBtn");
        f.runner.scripts.push_back([&](QDialog& dialog) {
            QTRY_VERIFY(f.reader.readPending());
            QTest::mouseClick(&control<QPushButton>(dialog, "cancelBtn"), Qt::LeftButton);
        });
        f.click("keyEnterBtn");
        // Both dialogs did open, so the empty card below is due to Cancel and not to a click that
        // did nothing.
        QCOMPARE(f.runner.runs, 2);
        // Six entries of 16 zero bytes, as the card began.
        QCOMPARE(f.keysInMemory(), QByteArray(96, '\0'));
        QVERIFY(!QFile::exists(f.database.databaseFileName));
        QVERIFY(!f.noteShown());
    }
};

QTEST_MAIN(TestKeysForm)
#include "tst_keys_form.moc"
