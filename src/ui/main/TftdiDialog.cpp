/*
 * Offers a list of cable serials in a fixed-size window centred on the screen and hands back the
 * one shown.
 */
#include "TftdiDialog.h"

#include "ui_TftdiDialog.h"

#include <QScreen>

namespace k5t {

TftdiDialog::TftdiDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TftdiDialog>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
    connect(m_ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

TftdiDialog::~TftdiDialog() = default;

void TftdiDialog::offerSerials(const QStringList& serials)
{
    m_ui->devCombo->clear();
    m_ui->devCombo->addItems(serials);
    m_ui->devCombo->setCurrentIndex(0);
}

// An empty list leaves the combo box without a current entry, and this returns an empty string.
QString TftdiDialog::chosenSerial() const
{
    return m_ui->devCombo->currentText();
}

}  // namespace k5t
