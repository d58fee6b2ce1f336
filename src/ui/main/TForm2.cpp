#include "TForm2.h"

#include "ui_TForm2.h"

#include "CardControlBindings.h"
#include "FindControl.h"
#include "data/Card.h"
#include "data/CardOptions.h"
#include "data/Text1251.h"
#include "records/ReadBackMatch.h"

#include <QScreen>
#include <QStyle>

#include <cstring>

namespace k5t {

namespace {

constexpr int kViewClientWidth = 1058;
constexpr int kViewClientHeight = 408;
constexpr int kViewVisibleOutputPages = 2;

// The record keeps the card's fields from deviceCode to reserveFlags at the card's own offsets;
// before them come the card number and the programming stamp, after them key codes and CRC.
constexpr std::size_t kCardNumberBytes = 11;
constexpr std::size_t kStampOffset = 12;
constexpr std::size_t kCardFieldsBegin = 18;
constexpr std::size_t kCardFieldsEnd = 347;
constexpr std::size_t kCrcOffset = 385;
static_assert(offsetof(Card, deviceCode) == kCardFieldsBegin);
static_assert(offsetof(Card, reserveFlags) + 1 == kCardFieldsEnd);

Card cardFieldsOf(const ReadBackRecord& record)
{
    Card fields{};
    std::memcpy(reinterpret_cast<char*>(&fields) + kCardFieldsBegin,
                record.data() + kCardFieldsBegin, kCardFieldsEnd - kCardFieldsBegin);
    return fields;
}

QString stampText(const ReadBackRecord& record)
{
    const std::uint8_t* stamp = record.data() + kStampOffset;
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(stamp[0])
        .arg(stamp[1])
        .arg(stamp[2])
        .arg(stamp[3])
        .arg(stamp[4])
        .arg(stamp[5]);
}

// A control that differs from the card: tinted and framed, whatever its kind, and readable while
// disabled.
const QString kDifferenceStyle = QStringLiteral(
    "*[differsFromCard=\"true\"] { background-color: #ffd0d0; border: 1px solid #c00000; }");
const char* const kDiffersProperty = "differsFromCard";

void setDiffers(QWidget& control, bool differs)
{
    control.setProperty(kDiffersProperty, differs);
    control.style()->unpolish(&control);
    control.style()->polish(&control);
}

QString crcText(const ReadBackRecord& record)
{
    const unsigned crc = record[kCrcOffset] | (record[kCrcOffset + 1] << 8);
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TForm2>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kViewClientWidth, kViewClientHeight);
    // Laid out, as the main window, for a narrow face: a condensed one keeps the labels whole.
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
    m_ui->GroupBox7->setVisible(true);
    QTabWidget& outputs = *m_ui->PageControl2;
    for (int page = 0; page < outputs.count(); ++page) {
        outputs.setTabVisible(page, page < kViewVisibleOutputPages);
        outputs.widget(page)->setEnabled(false);
    }
    connect(m_ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    setStyleSheet(kDifferenceStyle);
    QFont bold = m_ui->matchLabel->font();
    bold.setBold(true);
    m_ui->matchLabel->setFont(bold);
}

TForm2::~TForm2() = default;

void TForm2::reject() {}

QLineEdit& TForm2::versionEdit()
{
    return *m_ui->versionEdit;
}

void TForm2::fillReadBackView(const ReadBackRecord& record, int /*firmwareGeneration*/)
{
    clearComparison();
    Card fields = cardFieldsOf(record);
    fillHeader(record);
    m_ui->CodeUoo->setText(QString::number(fields.deviceCode));
    m_ui->ProgID1->setText(crcText(record));
    tickAll(*this, optionChecks, fields.optionFlags);
    m_ui->Cord1->setCurrentIndex(fields.loopType[0]);
    m_ui->Cord1Part->setCurrentIndex(fields.loopPartition[0]);
    m_ui->Cord2->setCurrentIndex(fields.loopType[1]);
    m_ui->Cord2Part->setCurrentIndex(fields.loopPartition[1]);
    fillEdits(*this, pinTexts, fields);
    fillEdits(*this, channelTexts, fields);
    tickAll(*this, reserveChecks, fields.reserveFlags);
    fillEdits(*this, reserveTexts, fields);
    fillOutputs(fields);
    tickAll(*this, smsChecks, fields.smsFlags);
    fillEdits(*this, smsTexts, fields);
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
        if (difference.part->control == nullptr)
            continue;
        auto* control = findChild<QWidget*>(QString::fromLatin1(difference.part->control));
        if (control == nullptr)
            continue;  // the view does not show this part (the firmware generation, keys)
        setDiffers(*control, true);
        control->setToolTip(QStringLiteral("В карточке строки %1: %2")
                                .arg(match.row)
                                .arg(difference.cardText));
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
    m_ui->NCardEdit->setText(fieldText(
        std::span<const char>(reinterpret_cast<const char*>(record.data()), kCardNumberBytes)));
    m_ui->Label17->setText(stampText(record));
}

void TForm2::fillOutputs(const Card& fields)
{
    QTabWidget& outputs = *m_ui->PageControl2;
    for (int page = 0; page < 2 && page < outputs.count(); ++page) {
        const QByteArray name = "RelayComboBox" + QByteArray::number(page + 1);
        findControl<QComboBox>(*outputs.widget(page), name.constData())
            .setCurrentIndex(fields.outputProfile[static_cast<std::size_t>(page)]);
    }
}

}  // namespace k5t
