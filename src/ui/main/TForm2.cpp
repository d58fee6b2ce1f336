/*
 * Spreads a record read from a device over the dialog's controls and, on request, marks those that
 * differ from a card. The constructor lays out the form and gathers its controls into m_controls,
 * through which filling and comparison reach them. A fill first drops the marks of the previous
 * comparison, so a comparison has to be shown after the fill it belongs to. m_marked remembers the
 * tinted controls, so they can be restored without searching the form.
 */
#include "TForm2.h"

#include "ui_TForm2.h"

#include "CardControlBindings.h"
#include "data/Card.h"
#include "data/CardOptions.h"
#include "data/ReadBackFields.h"
#include "data/Text1251.h"
#include "records/ReadBackMatch.h"

#include <QScreen>
#include <QStyle>

namespace k5t {

namespace {

constexpr int kViewClientWidth = 1058;
constexpr int kViewClientHeight = 408;
constexpr int kViewVisibleOutputPages = 2;

// Numbers are not padded: day 5, month 3, year 24 at 7 hours, 5 minutes and 9 seconds reads
// "5.3.24 7:5:9".
QString stampText(const ReadBackStamp& stamp)
{
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(stamp.day)
        .arg(stamp.month)
        .arg(stamp.yearsSince2000)
        .arg(stamp.hour)
        .arg(stamp.minute)
        .arg(stamp.second);
}

// The form must have been through setupUi(), which creates the controls collected here.
CardControls readBackCardControls(const Ui::TForm2& form)
{
    CardControls controls;
    takeCardControls(controls, form);
    return controls;
}

// A control that differs from the card: tinted and framed, whatever its kind, and readable while
// disabled.
const QString kDifferenceStyle = QStringLiteral(
    "*[differsFromCard=\"true\"] { background-color: #ffd0d0; border: 1px solid #c00000; }");
// The selector in kDifferenceStyle spells this name too; the two must stay the same.
const char* const kDiffersProperty = "differsFromCard";

void setDiffers(QWidget& control, bool differs)
{
    control.setProperty(kDiffersProperty, differs);
    // A style sheet does not re-evaluate a property selector when the property changes, so the
    // control is unpolished and polished again to gain or lose the tint.
    control.style()->unpolish(&control);
    control.style()->polish(&control);
}

QString crcText(const ReadBackRecord& record)
{
    return QStringLiteral("%1").arg(readBackCrc(record), 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TForm2>())
{
    // Laid out, as the main window, for a narrow face of 8 points: a condensed one keeps the labels
    // whole. It is set before the controls exist, so that none is laid out in another face first.
    QFont narrow = font();
    narrow.setPointSize(8);
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);
    m_ui->setupUi(this);
    m_controls = readBackCardControls(*m_ui);
    // Customised hints with a title alone leave out the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kViewClientWidth, kViewClientHeight);
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
    m_ui->GroupBox7->setVisible(true);
    QTabWidget& outputs = *m_ui->PageControl2;
    for (int page = 0; page < outputs.count(); ++page) {
        outputs.setTabVisible(page, page < kViewVisibleOutputPages);
        // Hidden or not, each output page is disabled, so its contents can't be changed by hand.
        outputs.widget(page)->setEnabled(false);
    }
    connect(m_ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    setStyleSheet(kDifferenceStyle);
    QFont bold = m_ui->matchLabel->font();
    bold.setBold(true);
    m_ui->matchLabel->setFont(bold);
}

TForm2::~TForm2() = default;

// QDialog brings Escape and a close event here, so the empty body leaves accept(), wired to
// Button1, as the way out.
void TForm2::reject() {}

QLineEdit& TForm2::versionEdit()
{
    return *m_ui->versionEdit;
}

void TForm2::fillReadBackView(const ReadBackRecord& record)
{
    clearComparison();
    Card fields = readBackCardFields(record);
    fillTextBoxes(m_controls, fields);
    fillHeader(record);
    m_ui->CodeUoo->setText(QString::number(fields.deviceCode));
    // The CRC of the record goes into this box, not a programming identifier from the card fields.
    m_ui->ProgID1->setText(crcText(record));
    tickFlags(m_controls, fields, "optionFlags");
    m_ui->Cord1->setCurrentIndex(fields.loopType[0]);
    m_ui->Cord1Part->setCurrentIndex(fields.loopPartition[0]);
    m_ui->Cord2->setCurrentIndex(fields.loopType[1]);
    m_ui->Cord2Part->setCurrentIndex(fields.loopPartition[1]);
    tickFlags(m_controls, fields, "reserveFlags");
    fillOutputs(fields);
    tickFlags(m_controls, fields, "smsFlags");
    m_ui->timePassEdit->setText(QString::number(fields.entryDelay));
}

void TForm2::clearComparison()
{
    for (QWidget* control : m_marked) {
        setDiffers(*control, false);
        control->setToolTip({});
    }
    m_marked.clear();
    m_ui->matchLabel->clear();
}

void TForm2::showComparison(const ReadBackMatch& match)
{
    clearComparison();
    for (const FieldDifference& difference : match.differences) {
        QWidget* control = m_controls.widget(difference.part->control);
        if (control == nullptr)
            continue;  // the view does not show this part (the firmware generation, keys)
        setDiffers(*control, true);
        // The card's text goes in last, so a "%1" inside it is not taken for a placeholder.
        control->setToolTip(
            QStringLiteral("В карточке строки %1: %2").arg(match.row).arg(difference.cardText));
        m_marked.push_back(control);
    }
    m_ui->matchLabel->setText(match.status);
}

QString TForm2::comparisonText() const
{
    return m_ui->matchLabel->text();
}

void TForm2::fillHeader(const ReadBackRecord& record)
{
    m_ui->NCardEdit->setText(fieldText(readBackCardNumber(record)));
    m_ui->Label17->setText(stampText(readBackStamp(record)));
}

void TForm2::fillOutputs(const Card& fields)
{
    m_ui->RelayComboBox1->setCurrentIndex(fields.outputProfile[0]);
    m_ui->RelayComboBox2->setCurrentIndex(fields.outputProfile[1]);
}

}  // namespace k5t
