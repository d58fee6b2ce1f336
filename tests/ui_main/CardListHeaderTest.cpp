// The card list's titles look as under Qt's own header, and showing them loads no bold face.
#include "ui/main/CardListHeader.h"

#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace k5t;

namespace {

constexpr int kRowHeight = 20;

// The list's columns as the window sets them up: fixed widths and a header of one row's height.
std::unique_ptr<QTableView> cardList(QHeaderView* header, QStandardItemModel& model)
{
    auto view = std::make_unique<QTableView>();
    if (header != nullptr)
        view->setHorizontalHeader(header);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->hide();
    view->setModel(&model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setFixedHeight(kRowHeight);
    for (int column = 0; column < model.columnCount(); ++column)
        view->setColumnWidth(column, 60 + 20 * column);
    view->resize(420, 120);
    return view;
}

void fill(QStandardItemModel& model)
{
    model.setHorizontalHeaderLabels({QStringLiteral("Код УО"), QStringLiteral("№ карточки"),
                                     QStringLiteral("Объект"), QStringLiteral("Дата изменений")});
    model.appendRow({new QStandardItem(QStringLiteral("4241")),
                     new QStandardItem(QStringLiteral("0815")),
                     new QStandardItem(QStringLiteral("Аптека № 5")), new QStandardItem()});
}

bool boldFaceMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("Bold");
}

}  // namespace

class CardListHeaderTest : public QObject {
    Q_OBJECT
private slots:
    // Runs first: once a bold face is loaded, nothing can tell who loaded it.
    void measuringLoadsNoBoldFace();
    void looksAsQtsOwnHeader();
};

void CardListHeaderTest::measuringLoadsNoBoldFace()
{
    QVERIFY(!boldFaceMapped());
    QStandardItemModel model;
    fill(model);
    const std::unique_ptr<QTableView> view = cardList(new CardListHeader, model);
    view->selectRow(0);
    (void)view->grab();
    QCOMPARE(view->horizontalHeader()->height(), kRowHeight);
    QVERIFY(view->horizontalHeader()->sectionsClickable());
    QVERIFY(!boldFaceMapped());
}

void CardListHeaderTest::looksAsQtsOwnHeader()
{
    QStandardItemModel model;
    fill(model);
    const std::unique_ptr<QTableView> ours = cardList(new CardListHeader, model);
    const std::unique_ptr<QTableView> qts = cardList(nullptr, model);
    for (QTableView* view : {ours.get(), qts.get()})
        view->selectRow(0);
    QCOMPARE(ours->grab().toImage(), qts->grab().toImage());
}

QTEST_MAIN(CardListHeaderTest)
#include "CardListHeaderTest.moc"
