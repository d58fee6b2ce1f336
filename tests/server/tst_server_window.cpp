/*
 * Drives the real main window, logged in as ivan, against a live database server while a second
 * client, petr, writes to the same base. Before each test a new base is made, petr stores one card
 * in it, and a window is opened on it through a card database with server storage. The tests then
 * call the window's click handlers directly, let petr save in between, and compare list cells,
 * edit boxes, the notice and the rows in the base. A conflict found during a save travels from the
 * storage's resolver to the scripted dialog runner, whose return code decides the outcome. Petr's
 * save has to come after the window is in editing and before Ivan's own save, otherwise the two
 * edits never meet.
 */
#include "common/RecordingMessageSink.h"
#include "common/ScriptedMessageService.h"
#include "data/CardDatabase.h"
#include "data/Text1251.h"
#include "platform/Clock.h"
#include "server/InstallersServer.h"
#include "server/ServerAddress.h"
#include "server/ServerCardStorage.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"
#include "ui/common/DialogRunner.h"
#include "ui/main/TForm1.h"
#include "ui/records/ConflictDialog.h"
#include "ui_main/MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace k5t;

namespace {

// Answers the conflict window as the installer would, after the test has looked at it.
class ConflictAnswers final : public DialogRunner {
public:
    // Its result is the dialog's result: Accepted writes Ivan's values, Rejected keeps Petr's.
    std::function<int(ConflictDialog&)> answer;
    // Counts every dialog passed to run(), whatever its type, so zero proves that the save asked
    // nothing.
    int opened = 0;

    // The dialog is never executed modally, so a test cannot hang on it. Another kind of dialog,
    // or a missing answer, counts as Rejected.
    int run(QDialog& dialog) override
    {
        ++opened;
        auto* conflict = qobject_cast<ConflictDialog*>(&dialog);
        return conflict && answer ? answer(*conflict) : QDialog::Rejected;
    }
};

// Where screenshots go when the one running the tests asks for them.
void keepShot(QWidget& widget, const char* name)
{
    // With the variable unset the folder is empty and nothing is grabbed or written.
    const QString folder = qEnvironmentVariable("K5T_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

}  // namespace

// The main window on a server base while another installer saves the same card: the list follows
// at once, the card being edited stays as the installer typed it, and his save shows the conflict
// window, whose answer decides what the base holds.
class ServerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theListFollowsAnotherInstallersSave();
    void anEditedCardMeetsTheConflictWindow_data();
    void anEditedCardMeetsTheConflictWindow();
    void theNoticeIsTheWindowsLastLine();
    void aNewCardWhoseRowWasTakenIsShownWhereItWent();

private:
    // A failed statement does not fail the test here: the error is logged and whatever output
    // there is goes back to the caller's comparison.
    QString sql(const QString& statement)
    {
        QString output;
        if (!m_server->psql(m_base, statement, &output))
            qWarning("%s", qPrintable(m_server->error()));
        return output;
    }
    void petrSaves(int slot, const QString& objectName, const QString& remark = {});
    QString url(const char* role) const { return m_server->url(m_base, QString::fromLatin1(role)); }
    // Rows count from 1 and columns from 0, so the card in slot 0 is row 1, and listCell(6, 3)
    // reads model row 5, which is slot 5.
    QString listCell(int row, int column) const
    {
        const auto* grid = m_window->findChild<QTableView*>(QStringLiteral("SetsGrid"));
        return grid->model()->index(row - 1, column).data().toString();
    }
    // The name must belong to a line edit that exists in the window, because the result is
    // dereferenced at once.
    QLineEdit& box(const char* name) const
    {
        return *m_window->findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<InstallersServer> m_installers;
    // Not owned: taken from m_installers in initTestCase() and used by sql() and url().
    PgCluster* m_server = nullptr;
    QString m_base;
    test::ScriptedMessageService m_messages;
    VirtualClock m_clock;
    ConflictAnswers m_dialogs;
    std::unique_ptr<CardDatabase> m_database;
    // Declared after m_database, to which it holds a reference, so that it is also destroyed
    // first.
    std::unique_ptr<TForm1> m_window;
};

void ServerWindowTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_installers = std::make_unique<InstallersServer>();
    QVERIFY2(m_installers->isReady(), qPrintable(m_installers->error()));
    m_server = &m_installers->cluster();
}

// Ivan's window on a new base that holds one card, the one Petr will change.
void ServerWindowTest::init()
{
    // A base per test keeps revision numbers predictable: petr's save below is the first, so his
    // next save of slot 0 is the "редакция 2" that the conflict test expects.
    m_base = m_installers->newBase(QStringLiteral("window"));
    QVERIFY2(!m_base.isEmpty(), qPrintable(m_installers->error()));
    petrSaves(0, QStringLiteral("Склад"));

    m_database = std::make_unique<CardDatabase>(m_dir.filePath(QStringLiteral("records.K5T")));
    auto storage = std::make_unique<ServerCardStorage>(*readServerAddress(url("ivan")).address);
    // Taken before the move, which empties the pointer; the object itself lives on in the
    // database, and the resolver is set through this reference.
    ServerCardStorage& ivan = *storage;
    m_database->setStorage(std::move(storage));
    m_window = std::make_unique<TForm1>(*m_database, m_messages, m_clock);
    // Called later, in the middle of a save, so the window is looked up at that moment. Passing
    // m_dialogs as the runner is what brings the question to ConflictAnswers.
    ivan.setConflictResolver([this](const CardConflict& conflict) {
        return askAboutConflict(m_dialogs, m_window.get(), conflict);
    });
    m_window->show();
    // Nothing here calls load(), so this also checks that the window has filled its list by the
    // time show() returns.
    QCOMPARE(listCell(1, 3), QStringLiteral("Склад"));
}

void ServerWindowTest::cleanup()
{
    // The window goes before the database it refers to.
    m_window.reset();
    m_database.reset();
    // Without this the count would run on between data rows: the second conflict row would see 2
    // where it expects 1.
    m_dialogs.opened = 0;
}

// Petr's program, as a separate client: the card as it is on the server with its object changed.
void ServerWindowTest::petrSaves(int slot, const QString& objectName, const QString& remark)
{
    // A new database on each call, with its own local file, loads the current state first, so petr
    // always saves on top of the latest revision and never meets a conflict himself.
    CardDatabase petr(m_dir.filePath(QStringLiteral("petr.K5T")));
    petr.setStorage(std::make_unique<ServerCardStorage>(*readServerAddress(url("petr")).address));
    QCOMPARE(petr.load().status, LoadStatus::Loaded);
    // An empty slot gets the complete sample card, as slot 0 does in init(); an occupied one keeps
    // all fields except those set below.
    Card card = petr.holdsCard(slot) ? petr.card(slot) : test::fullCard();
    setFieldText(card.objectName, objectName);
    // An empty remark means "leave it as it is", so this helper cannot clear one.
    if (!remark.isEmpty())
        setFieldText(card.remark, remark);
    petr.store(slot, card);
    test::RecordingMessageSink messages;
    QVERIFY(petr.save(messages));
}

void ServerWindowTest::theListFollowsAnotherInstallersSave()
{
    petrSaves(0, QStringLiteral("Склад №2"));
    QTRY_COMPARE_WITH_TIMEOUT(listCell(1, 3), QStringLiteral("Склад №2"), 1000);
    // Compared without waiting, so the box must already be up to date when the list cell changes.
    QCOMPARE(box("Edit1").text(), QStringLiteral("Склад №2"));  // viewed, so shown anew
    petrSaves(5, QStringLiteral("Новый объект"));
    QTRY_COMPARE_WITH_TIMEOUT(listCell(6, 3), QStringLiteral("Новый объект"), 1000);
}

void ServerWindowTest::anEditedCardMeetsTheConflictWindow_data()
{
    QTest::addColumn<QString>("ivansBox");
    QTest::addColumn<QString>("ivansText");
    QTest::addColumn<bool>("writeMine");
    // The expected number of conflict windows; the columns after it describe the card once the
    // save is over.
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("savedBy");
    const QString remark = QStringLiteral("ключ у охраны");
    // Nothing of Ivan's is written, so the base still names petr as the last to change the card.
    QTest::newRow("keep theirs") << "Edit1"
                                 << "Склад Ивана" << false << 1 << "Склад Петра" << remark
                                 << "petr";
    QTest::newRow("write mine over the object only, their remark kept")
        << "Edit1"
        << "Склад Ивана" << true << 1 << "Склад Ивана" << remark << "ivan";
    // No window opens, so writeMine is not consulted. The joined card is Ivan's save, hence his
    // name beside Petr's object.
    QTest::newRow("different fields joined without a question")
        << "RemarkEdit"
        << "звонить заранее" << false << 0 << "Склад Петра"
        << "звонить заранее"
        << "ivan";
}

void ServerWindowTest::anEditedCardMeetsTheConflictWindow()
{
    QFETCH(QString, ivansBox);
    QFETCH(QString, ivansText);
    QFETCH(bool, writeMine);
    // False only when Ivan edits the remark himself; Petr then changes just the object, and the
    // two edits share no field.
    const bool petrsRemark = ivansBox != QStringLiteral("RemarkEdit");
    m_window->BitBtn1Click();
    box(qPrintable(ivansBox)).setText(ivansText);
    petrSaves(0, QStringLiteral("Склад Петра"),
              petrsRemark ? QStringLiteral("ключ у охраны") : QString());
    const auto* notice = m_window->findChild<QLabel*>(QStringLiteral("baseNotice"));
    // Waiting for the notice makes sure the window has learned of Petr's save before Ivan presses
    // save.
    QTRY_VERIFY_WITH_TIMEOUT(notice->text().contains(QStringLiteral("только что изменил")), 1000);
    QCOMPARE(box(qPrintable(ivansBox)).text(), ivansText);  // his edit untouched
    keepShot(*m_window, "server-window-notice.png");

    QString status;
    QStringList rows;
    // Only collects texts; the checks come after the save, since QVERIFY returns without a value
    // and cannot stand in a function that returns int.
    m_dialogs.answer = [&](ConflictDialog& dialog) {
        status = dialog.statusText();
        for (const ConflictRow& row : dialog.rows())
            rows << QStringList{row.label,     row.base,
                                row.theirs,    row.mine,
                                row.changedBy, row.inConflict ? QStringLiteral("!") : QString()}
                        .join(QLatin1Char('|'));
        dialog.show();
        keepShot(dialog, "conflict-window.png");
        return writeMine ? QDialog::Accepted : QDialog::Rejected;
    };
    m_window->BitBtn2Click();
    QTEST(m_dialogs.opened, "asked");
    if (m_dialogs.opened > 0) {
        QVERIFY2(status.contains(QStringLiteral("petr"))
                     && status.contains(QStringLiteral("редакция 2"))
                     && status.contains(QStringLiteral("Объект")),
                 qPrintable(status));
        // The joined rows serve as the failure message, and value(0) gives an empty string instead
        // of crashing when there are none.
        const QString all = rows.join(QLatin1Char('\n'));
        // Before both edits, Petr's, Ivan's, and who changed it; the one field both changed first.
        QVERIFY2(
            rows.value(0).startsWith(QStringLiteral("Объект|Склад|Склад Петра|Склад Ивана|petr "))
                && rows.value(0).endsWith(QStringLiteral("(редакция 2); вы|!")),
            qPrintable(all));
        // Petr alone changed the remark, so the row is listed with empty "before" and "mine" parts
        // and without the "!" mark.
        QVERIFY2(
            rows.filter(QRegularExpression(QStringLiteral(
                            "^Примечание\\|\\|ключ у охраны\\|\\|petr .*\\(редакция 2\\)\\|$")))
                    .size()
                == 1,
            qPrintable(all));
    }

    QFETCH(QString, object);
    QFETCH(QString, remark);
    QFETCH(QString, savedBy);
    QCOMPARE(box("Edit1").text(), object);
    QCOMPARE(box("RemarkEdit").text(), remark);
    QCOMPARE(listCell(1, 3), object);
    QVERIFY(m_window->findChild<QPushButton*>(QStringLiteral("BitBtn1"))
                ->text()
                .startsWith(QStringLiteral("Включить")));  // the edit is decided: viewing again
    QCOMPARE(sql(QStringLiteral("SELECT changed_by FROM k5t.cards WHERE slot = 0")), savedBy);
    // The remark is cut out of the stored card's bytes by the field's place in Card. SQL counts
    // bytes from 1, hence the + 1: a field at offset 10 starts at position 11. Hex carries the
    // bytes unchanged through psql's text output.
    const QByteArray remarkOnServer = QByteArray::fromHex(
        sql(QStringLiteral("SELECT encode(substring(card FROM %1 FOR %2), 'hex') FROM k5t.cards "
                           "WHERE slot = 0")
                .arg(offsetof(Card, remark) + 1)
                .arg(sizeof(Card::remark)))
            .toLatin1());
    QCOMPARE(fieldText(std::span<const char>(remarkOnServer.constData(),
                                             std::size_t(remarkOnServer.size()))),
             remark);
    // The notice was about that edit; decided, it no longer stands.
    QVERIFY2(!notice->text().contains(QStringLiteral("изменил")), qPrintable(notice->text()));
    QVERIFY(notice->styleSheet().isEmpty());
}

void ServerWindowTest::theNoticeIsTheWindowsLastLine()
{
    // An empty opener is enough, as the button is only measured and never clicked.
    m_window->setCommissioningWindowOpener([] {});
    const auto* notice = m_window->findChild<QLabel*>(QStringLiteral("baseNotice"));
    const auto* button = m_window->findChild<QPushButton*>(QStringLiteral("commissioningBtn"));
    QVERIFY(notice != nullptr && button != nullptr);
    // A widget's geometry is relative to its parent, so the button is mapped to window coordinates
    // before the two are compared.
    const QRect buttonInWindow(button->mapTo(m_window.get(), QPoint(0, 0)), button->size());
    QVERIFY(!notice->geometry().intersects(buttonInWindow));
    QVERIFY(notice->geometry().top() > buttonInWindow.bottom());
    QVERIFY(notice->geometry().bottom() < m_window->height());
}

void ServerWindowTest::aNewCardWhoseRowWasTakenIsShownWhereItWent()
{
    const auto* grid = m_window->findChild<QTableView*>(QStringLiteral("SetsGrid"));
    // Model row 1 is slot 1, still free because init() fills only slot 0. The click handler is
    // then called directly, as no mouse event takes place.
    grid->selectionModel()->setCurrentIndex(
        grid->model()->index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_window->SetsGridClick();
    m_window->BitBtn1Click();
    // The first pair is spelled out so that the list's element type can be deduced; the braces
    // after it convert to that type.
    for (const auto& [name, text] : {std::pair{"NCardEdit", "N2"},
                                     {"CodeUoo", "102"},
                                     {"Edit1", "Кафе Ивана"},
                                     {"Pin1Edit", "1234"},
                                     {"Pin2Edit", "4321"},
                                     {"Ip1GsmEdit", "10.0.0.1"},
                                     {"Ip2GsmEdit", "10.0.0.2"},
                                     {"Port1GsmEdit", "5000"},
                                     {"Port2GsmEdit", "5001"},
                                     {"APN1Edit", "internet"},
                                     {"APN2Edit", "internet"}})
        box(name).setText(QString::fromUtf8(text));
    // Petr takes the very slot in which Ivan is typing his new card.
    petrSaves(1, QStringLiteral("Аптека Петра"));
    const auto* notice = m_window->findChild<QLabel*>(QStringLiteral("baseNotice"));
    QTRY_VERIFY_WITH_TIMEOUT(notice->text().contains(QStringLiteral("только что изменил")), 1000);
    m_window->BitBtn2Click();
    // Petr's card stays in slot 1 and Ivan's lands in slot 2: list row 3, model row 2. The
    // selection and the boxes have to follow it there.
    QCOMPARE(listCell(2, 3), QStringLiteral("Аптека Петра"));
    QCOMPARE(listCell(3, 3), QStringLiteral("Кафе Ивана"));
    QCOMPARE(grid->currentIndex().row(), 2);
    QCOMPARE(box("Edit1").text(), QStringLiteral("Кафе Ивана"));
}

QTEST_MAIN(ServerWindowTest)
#include "tst_server_window.moc"
