/*
 * Sets up a main window over a database file for the tests and gives them short ways to work it.
 * The constructor writes the file if there are cards to store, and only then makes the database
 * and the window on top of it. Controls are found by name, and rows are counted from 1 while
 * models and slots count from 0. usedCard() and fullCard() make cards that can be stored or
 * compared.
 */
#include "MainWindowFixture.h"

#include "common/RecordingMessageSink.h"
#include "data/CardDatabaseFile.h"
#include "data/CardOptions.h"
#include "data/DayDate.h"
#include "data/Text1251.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace k5t::test {

// With no cards given, no file is written. Otherwise the file gets all kSlotCount slots, the
// unnamed ones holding empty cards. Slot numbers are not checked and must lie between 0 and
// kSlotCount - 1; of two entries for one slot the later wins.
MainWindowFixture::MainWindowFixture(const std::vector<std::pair<int, Card>>& cardsBySlot)
{
    if (!cardsBySlot.empty()) {
        std::vector<Card> cards(kSlotCount);
        for (const auto& [slot, card] : cardsBySlot)
            cards[static_cast<std::size_t>(slot)] = card;
        RecordingMessageSink sink;
        if (!saveCardDatabase(databasePath(), cards, Card{}, sink))
            qFatal("could not write the test database");
    }
    database = std::make_unique<CardDatabase>(databasePath());
    window = std::make_unique<TForm1>(*database, messages, clock);
}

QString MainWindowFixture::databasePath() const
{
    return dir.filePath(QStringLiteral("ProgInfo_20.K5T"));
}

bool MainWindowFixture::databaseFileExists() const
{
    return QFile::exists(databasePath());
}

void MainWindowFixture::removeDatabaseFile() const
{
    QFile::remove(databasePath());
}

QString MainWindowFixture::text(const char* name) const
{
    return control<QLineEdit>(name).text();
}

// Row 1 is row 0 of the model. A row or column outside the model gives an invalid index and so an
// empty string.
QString MainWindowFixture::cell(int row, int column) const
{
    const auto& grid = control<QTableView>("SetsGrid");
    return grid.model()->index(row - 1, column).data().toString();
}

// Takes texts of the form name=value and carries them out in order. The first equals sign splits
// the text, so "ipUpdateEdit=" empties that field and a value may itself contain an equals sign.
void MainWindowFixture::apply(const QStringList& assignments) const
{
    for (const QString& assignment : assignments) {
        const qsizetype equals = assignment.indexOf(u'=');
        const QString name = assignment.left(equals);
        const QString value = assignment.mid(equals + 1);
        QObject* target = &control<QObject>(qPrintable(name));
        if (auto* edit = qobject_cast<QLineEdit*>(target)) {
            edit->setText(value);
        } else if (auto* box = qobject_cast<QCheckBox*>(target)) {
            // Only the value 1 ticks the box; any other value unticks it.
            box->setChecked(value == QLatin1String("1"));
        } else if (auto* list = qobject_cast<QComboBox*>(target)) {
            list->setCurrentIndex(value.toInt());
            // Qt emits activated() when the user picks an item, not on setCurrentIndex(). Emitting
            // it here makes the choice count as the user's, even if the item was already current.
            emit list->activated(value.toInt());
        } else {
            qFatal("cannot assign to %s", qPrintable(name));
        }
    }
}

void MainWindowFixture::selectRow(int row) const
{
    auto& grid = control<QTableView>("SetsGrid");
    grid.setCurrentIndex(grid.model()->index(row - 1, 1));
}

void MainWindowFixture::openEveryTab() const
{
    for (const char* name : {"PageControl1", "PageControl2"}) {
        auto* pages = window->findChild<QTabWidget*>(QString::fromLatin1(name));
        // The open page is remembered and restored at the end, so each page has been in front once
        // but the window looks as before.
        const int open = pages->currentIndex();
        for (int page = 0; page < pages->count(); ++page)
            pages->setCurrentIndex(page);
        pages->setCurrentIndex(open);
    }
}

void MainWindowFixture::startValidNewCard(int row) const
{
    selectRow(row);
    window->BitBtn1Click();
    // The row number keeps cards from different rows apart: row 3 gives card number N3, code 103
    // and its own object name.
    apply({
        QStringLiteral("NCardEdit=N%1").arg(row),
        QStringLiteral("CodeUoo=%1").arg(100 + row),
        QStringLiteral("Edit1=Объект %1").arg(row),
        QStringLiteral("Pin1Edit=1234"),
        QStringLiteral("Pin2Edit=4321"),
        QStringLiteral("Ip1GsmEdit=10.0.0.1"),
        QStringLiteral("Ip2GsmEdit=10.0.0.2"),
        QStringLiteral("Port1GsmEdit=5000"),
        QStringLiteral("Port2GsmEdit=65535"),
        QStringLiteral("APN1Edit=internet"),
        QStringLiteral("APN2Edit=internet2"),
    });
}

Card usedCard(std::uint32_t code, const QString& cardNumber, const QString& object)
{
    Card card{};
    card.deviceCode = code;
    setFieldText(card.cardNumber, cardNumber);
    setFieldText(card.objectName, object);
    card.firmwareVersion = 2;
    // A fixed moment instead of the current time, so the card's date is the same in every run.
    card.changedAt = daysFromDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    return card;
}

Card fullCard()
{
    Card card = usedCard(200, QStringLiteral("К-200"), QStringLiteral("Склад"));
    // The addresses, ports and PINs below all differ from one another, so a value that lands in
    // the wrong field can be noticed.
    setFieldText(card.serverAddress1, QStringLiteral("srv1.example"));
    setFieldText(card.serverPort1, QStringLiteral("7001"));
    setFieldText(card.apn1, QStringLiteral("apn.one"));
    setFieldText(card.simPin1, QStringLiteral("1111"));
    setFieldText(card.simPin2, QStringLiteral("2222"));
    setFieldText(card.serverAddress2, QStringLiteral("srv2.example"));
    setFieldText(card.serverPort2, QStringLiteral("7002"));
    setFieldText(card.apn2, QStringLiteral("apn.two"));
    setFieldText(card.reserveAddress2, QStringLiteral("192.168.0.2"));
    setFieldText(card.smsNumber1, QStringLiteral("89001112233"));
    setFieldText(card.smsObjectName, QStringLiteral("Склад"));
    setFieldText(card.updateServerAddress, QStringLiteral("upd.example"));
    setFieldText(card.updateServerPort, QStringLiteral("31000"));
    setFieldText(card.paramsServerPort, QStringLiteral("31001"));
    setFieldText(card.reserveAddress1, QStringLiteral("192.168.0.1"));
    setFieldText(card.reservePort1, QStringLiteral("6000"));
    setFieldText(card.reservePort2, QStringLiteral("6001"));
    // An entry loop with a pass-through loop behind it, a pair the editor's rules keep in
    // partition 0, hence the zeros that follow.
    card.loopType = {4, 5};
    card.loopPartition = {0, 0};
    card.outputProfile = {8, 2};
    card.entryDelay = 45;
    // Sending is switched on for number 1 alone, the only SMS number filled in above.
    card.smsFlags = SmsFlag::SendToNumber1 | SmsFlag::Fire;
    card.optionFlags = OptionFlag::AutoUpdateAllowed;
    card.reserveFlags = ReserveFlag::DuplicationOn;
    return card;
}

}  // namespace k5t::test
