/*
 * Checks the base choice and login dialogs by filling in their widgets directly and reading back
 * the result. The address tests work in both directions: a given text must survive setChoice() and
 * choice(), and separately filled fields must add up to the expected address. The other tests
 * cover labels, the refusal of incomplete input and text that wraps. Each test builds its own
 * dialogs, so none depends on another's order.
 */
#include "ui/records/BaseChoiceDialog.h"
#include "ui/records/LoginDialog.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace k5t;

namespace {

// Every edit box and drop-down list of `window` is some label's buddy.
QStringList boxesWithoutLabel(QWidget& window)
{
    // A label without a buddy adds a null pointer, which does no harm, as no box in the search
    // below is null.
    QList<QWidget*> buddies;
    for (const QLabel* label : window.findChildren<QLabel*>())
        buddies << label->buddy();
    QStringList missing;
    QList<QWidget*> boxes;
    // findChildren() also descends into spin boxes and editable lists, whose inner line edits have
    // no label of their own. They are skipped here, and the outer box is checked instead.
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) == nullptr
            && qobject_cast<QComboBox*>(edit->parentWidget()) == nullptr)
            boxes << edit;
    for (QAbstractSpinBox* spin : window.findChildren<QAbstractSpinBox*>())
        boxes << spin;
    for (QComboBox* list : window.findChildren<QComboBox*>())
        boxes << list;
    for (QWidget* box : boxes)
        if (!buddies.contains(box))
            missing << QString::fromLatin1(box->metaObject()->className());
    return missing;
}

}  // namespace

// «База карточек…» and the login window: what the installer fills in becomes the address --db
// takes, and back; nothing can be left without its label.
class BaseChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void everyBoxHasItsLabel();
    void aChoiceReadsBackAsItWasGiven_data();
    void aChoiceReadsBackAsItWasGiven();
    void anIncompleteServerIsNotAccepted();
    void theFieldsMakeTheAddress();
    void theLoginWindowShowsItsWholeText();
};

void BaseChoiceTest::everyBoxHasItsLabel()
{
    BaseChoiceDialog choice;
    QCOMPARE(boxesWithoutLabel(choice), QStringList());
    LoginDialog login;
    QCOMPARE(boxesWithoutLabel(login), QStringList());
    QCOMPARE(login.passwordEdit().echoMode(), QLineEdit::Password);
}

void BaseChoiceTest::aChoiceReadsBackAsItWasGiven_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("server");
    // The comparison is of exact text, so each row must be spelled as choice() writes it: with the
    // port, even 5432, and with the space in a role as %20.
    QTest::newRow("file") << "/home/ivan/K5T/ProgInfo_20.K5T" << false;
    QTest::newRow("server, default protection") << "postgresql://ivan@db.example:5433/k5t" << true;
    QTest::newRow("server, certificate checked")
        << "postgresql://ivan@db.example:5432/k5t?sslmode=verify-full" << true;
    QTest::newRow("local socket") << "postgresql://%2Fvar%2Frun%2Fpostgresql:5432/cards" << true;
    QTest::newRow("role with a space") << "postgresql://ivan%20p@db.example:5432/k5t" << true;
}

void BaseChoiceTest::aChoiceReadsBackAsItWasGiven()
{
    QFETCH(QString, base);
    QFETCH(bool, server);
    BaseChoiceDialog dialog;
    dialog.setChoice(base);
    QCOMPARE(dialog.serverChoice().isChecked(), server);
    QCOMPARE(dialog.choice(), base);
}

void BaseChoiceTest::anIncompleteServerIsNotAccepted()
{
    BaseChoiceDialog dialog;
    dialog.serverChoice().setChecked(true);
    dialog.databaseEdit().setText(QStringLiteral("k5t"));
    // done() is called directly, so no event loop or button is needed. A refused dialog keeps its
    // initial result, Rejected; once the host is filled in, the same call succeeds, though no role
    // was given.
    dialog.done(QDialog::Accepted);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY2(dialog.problemText().contains(QStringLiteral("не указан сервер")),
             qPrintable(dialog.problemText()));
    dialog.hostEdit().setText(QStringLiteral("db.example"));
    dialog.done(QDialog::Accepted);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void BaseChoiceTest::theFieldsMakeTheAddress()
{
    BaseChoiceDialog dialog;
    dialog.serverChoice().setChecked(true);
    QVERIFY(!dialog.fileEdit().isEnabled());
    // The spaces around the host must vanish from the address, and 5432 must appear although the
    // port is never set.
    dialog.hostEdit().setText(QStringLiteral(" db.example "));
    dialog.roleEdit().setText(QStringLiteral("petr"));
    dialog.databaseEdit().setText(QStringLiteral("k5t"));
    dialog.sslModeCombo().setCurrentIndex(1);
    QCOMPARE(dialog.choice(),
             QStringLiteral("postgresql://petr@db.example:5432/k5t?sslmode=require"));
}

// The server's reason, two lines long and more, stands above the password box uncut.
void BaseChoiceTest::theLoginWindowShowsItsWholeText()
{
    LoginDialog login;
    login.ask(QStringLiteral("ivan@db.example:5432/k5t"),
              QStringLiteral("Сервер ivan@db.example:5432/k5t не принял вход: неверное имя "
                             "пользователя или пароль (пароль берётся из ~/.pgpass, PGPASSFILE "
                             "или файла служб)."));
    // The labels get their final sizes from the layout only once the window is shown, so measuring
    // has to wait for that.
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    for (const QLabel* label : login.findChildren<QLabel*>()) {
        if (!label->wordWrap())
            continue;
        // A label 300 wide that needs 54 of height but got 36 is cut off, and the test fails with
        // "36 < 54".
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))));
        QVERIFY(label->geometry().top() >= 0);
    }
}

// The dialogs need an application object before they are built, and QTEST_MAIN creates it.
QTEST_MAIN(BaseChoiceTest)
#include "tst_base_choice.moc"
