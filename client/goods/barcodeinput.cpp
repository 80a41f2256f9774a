// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/goods/barcodeinput.h"

#include "client/common/clientcontext.h"
#include "client/common/gridsort.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "common/text.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace vendrel::client::goods {

namespace {

// A quantity the box keeps: a number above 0, else "1".
QString keptQuantity(const QString &typed)
{
    double v = 0;
    return frames::toNumber(typed, &v) && v > 0 ? frames::typedNumberText(typed) : QStringLiteral("1");
}

// The code a scan or a paste leaves in the box, without the blanks at its end (the
// goods' barcodes are kept without them): "6901 " is the code 6901, and one of blanks
// only is no code.
QString scannedCode(const QString &typed)
{
    qsizetype n = typed.size();
    while (n > 0 && (typed.at(n - 1) == QLatin1Char(' ') || typed.at(n - 1) == QChar(0x3000)))
        --n;
    return typed.left(n);
}

} // namespace

BarcodeInput::BarcodeInput(QWidget *parent)
    : QWidget(parent), m_rows(new RowSet(this)), m_qty(new QLineEdit(QStringLiteral("1"), this)),
      m_code(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TForm_AA_Barcode_Input"));
    setFixedSize(200, 80);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xff, 0xff, 0xe1));
    setPalette(p);
    m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
    m_qty->setObjectName(QStringLiteral("Edit_Qty"));
    m_code->setObjectName(QStringLiteral("Edit_Barcode"));
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("SpdClose"));
    close->setText(QStringLiteral("X"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    auto *grid = new QGridLayout(this);
    auto *qtyLabel = new QLabel(QStringLiteral("数量："), this);
    qtyLabel->setObjectName(QStringLiteral("Label7"));
    auto *codeLabel = new QLabel(QStringLiteral("条码："), this);
    codeLabel->setObjectName(QStringLiteral("Label22"));
    grid->addWidget(qtyLabel, 0, 0);
    grid->addWidget(m_qty, 0, 1);
    grid->addWidget(close, 0, 2, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(codeLabel, 1, 0);
    grid->addWidget(m_code, 1, 1, 1, 2);
    connect(m_qty, &QLineEdit::editingFinished, this, [this] { m_qty->setText(keptQuantity(m_qty->text())); });
    m_qty->installEventFilter(this);
    m_code->installEventFilter(this);
    hide();
}

QString BarcodeInput::quantity() const { return m_qty->text(); }

void BarcodeInput::lookUp()
{
    const QString typed = scannedCode(m_code->text());
    if (typed.isEmpty())
        return;
    ClearGridSort(*m_rows);
    m_rows->disableControls();
    auto find = [this](const QString &code) {
        OpenQuery(*m_rows,
                  queryRequest(0, 0, 43, 1,
                               QStringLiteral(" a.barcode='") + QuoteSql(code) + QStringLiteral("' and a.useflag=0")));
    };
    find(typed);
    // A scanner behind an input method left in full width types ６９０１２３: the code on
    // file is its half-width form, when nothing holds the code as typed.
    if (const QString half = vendrel::halfWidth(typed); m_rows->isEmpty() && half != typed)
        find(half);
    m_rows->enableControls();
    takeOperatorStore();
    m_code->clear();
    m_code->setFocus();
    emit lookedUp();
}

void BarcodeInput::takeOperatorStore()
{
    const OperatorInfo &op = clientContext().op();
    if (!op.storeRestricted || m_rows->isEmpty() || m_rows->currentRow() < 0)
        return;
    m_rows->setValue(m_rows->currentRow(), u"storeid", op.defaultStoreId);
    m_rows->setValue(m_rows->currentRow(), u"by_goodsstore", op.defaultStoreName);
}

bool BarcodeInput::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // A scanner set to end its code with Tab: the code is looked up as with Enter, and
        // the focus stays for the next scan (an empty box lets Tab move on).
        if (o == m_code && k == Qt::Key_Tab && !m_code->text().trimmed().isEmpty()) {
            lookUp();
            return true;
        }
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (o == m_qty) {
                m_code->setFocus();
                return true;
            }
            if (o == m_code) {
                lookUp();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

namespace {

struct Registration {
    Registration()
    {
        frames::FormInfo info;
        info.formClass = QStringLiteral("TForm_AA_Barcode_Input");
        info.frame = QStringLiteral("embedded");
        info.caption = QStringLiteral("条码扫描");
        info.reachedFrom = QStringLiteral("the bill forms' 条码扫描");
        info.factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new BarcodeInput(owner); };
        frames::registerDeclaredForm(info);
    }
} const registration;

} // namespace

} // namespace vendrel::client::goods
