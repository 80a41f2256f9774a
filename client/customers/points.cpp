// SPDX-License-Identifier: GPL-3.0-or-later
// A member customer's points: TForm_AA_Integralnorm_Query1 ("积分明细"), the paged
// ledger of one customer (query 62) with the rows' total in the footer and the rows that
// take points away in red, and TForm_AA_Integralnorm_Edit ("调整积分"), a manual
// increase or decrease sent with AA_Insert3. The customer directory opens the history
// with CustomerId, CustomerName and MemberCode; the history hands the same three and its
// rows ("listRows") to the adjustment, which appends the row it made, so the history
// shows it (and its total) without a second read. The server decides the adjustment:
// the customer right, the sign of the type, its own day and a balance that stays at or
// above zero; the dialog shows only "调整积分失败！" when it refuses.
//
// The adjustment is written by hand: a list, a box and one call fit none of the frames.
#include "client/customers/points.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"
#include "common/decimal.h"
#include "platform/net/socketconnection.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vendrel::client::customers {

double signedPoints(PointsAdjustment type, double typed)
{
    // The ledger keeps points to two places, rounded half up as the server stores them, so
    // that the row shown and the footer's sum are what the next read brings.
    const double points = Decimal::fromVariant(std::fabs(typed)).rounded(Decimal::kQuantityPlaces).toDouble();
    return type == PointsAdjustment::Increase ? points : -points;
}

QVariantList pointsAdjustmentRequest(PointsAdjustment type, qint64 customerId, double typed, const QDate &day,
                                     qint64 operatorId)
{
    const QString kind = QString::number(int(type));
    QVariantList r = requestArray(8);
    r[0] = kind;
    r[1] = QString::number(customerId);
    r[2] = kind;
    r[3] = QStringLiteral("0");
    r[4] = frames::numberText(typed);
    r[5] = QString();
    r[6] = day.toString(QStringLiteral("yyyy-MM-dd"));
    r[7] = QString::number(operatorId);
    return r;
}

namespace {

using frames::Column;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;

const QString kHistoryClass = QStringLiteral("TForm_AA_Integralnorm_Query1");
const QString kAdjustClass = QStringLiteral("TForm_AA_Integralnorm_Edit");
const QString kAdjustCaption = QStringLiteral("调整积分");
const QString kZeroPoints = QStringLiteral("调整积分不能为0！");
const QString kAdjustFailed = QStringLiteral("调整积分失败！");
// What the server answers a save carried out before the connection broke; AA_Insert3
// brings back no text, so the dialog says it itself.
const QString kDoneBefore = QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！");
const QString kTypeTexts[] = {QStringLiteral("手工增加"), QStringLiteral("手工减少")};

// The three values the history and its adjustment share, with the caller's names.
const char *const kCustomerArgs[] = {"CustomerId", "CustomerName", "MemberCode"};

bool takesPoints(const RowSet &rows, int row) { return rows.value(row, u"qty").toDouble() < 0; }

// ---------------------------------------------------------------- 调整积分

class AdjustDialog : public FrameWindow {
public:
    AdjustDialog(const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_customerId(args.value(QStringLiteral("CustomerId")).toLongLong()),
          m_customerName(args.value(QStringLiteral("CustomerName")).toString()),
          m_memberCode(args.value(QStringLiteral("MemberCode")).toString()),
          m_rows(qobject_cast<RowSet *>(args.value(QStringLiteral("listRows")).value<QObject *>()))
    {
        setObjectName(kAdjustClass);
        setWindowTitle(kAdjustCaption);
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        m_type = new QComboBox(this);
        m_type->setObjectName(QStringLiteral("ComboBox1"));
        m_type->setEditable(false);
        for (int t : {0, 1})
            m_type->addItem(kTypeTexts[t], t);
        m_points = new QLineEdit(QStringLiteral("0"), this);
        m_points->setObjectName(QStringLiteral("Edit1"));
        auto *grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("调整类型："), this), 0, 0);
        grid->addWidget(m_type, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("积分："), this), 1, 0);
        grid->addWidget(m_points, 1, 1);
        const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("BitBtn1"), QStringLiteral("BitBtn2"));
        m_ok = buttons.ok;
        connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(grid);
        lay->addLayout(buttons.row);
        m_type->installEventFilter(this);
        m_points->installEventFilter(this);
        resize(260, 120);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        m_type->setCurrentIndex(0);
        m_points->setText(QStringLiteral("0"));
        focusPoints();
    }

    // Enter moves on (the list to the box, the box to 确定) and never confirms by itself;
    // leaving the box repairs a text that is no number.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if ((o == m_type || o == m_points) && e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (o == m_type)
                    m_points->setFocus();
                else
                    m_ok->setFocus();
                return true;
            }
        }
        if (o == m_points && e->type() == QEvent::FocusOut)
            repairPoints();
        return FrameWindow::eventFilter(o, e);
    }

private:
    // A text that is no number becomes "0"; a negative number stays.
    void repairPoints()
    {
        if (!frames::toNumber(m_points->text().trimmed()))
            m_points->setText(QStringLiteral("0"));
    }

    void focusPoints()
    {
        m_points->setFocus();
        m_points->setCursorPosition(int(m_points->text().size()));
    }

    void confirm()
    {
        repairPoints();
        double typed = 0;
        frames::toNumber(m_points->text().trimmed(), &typed);
        if (typed == 0) {
            ShowMessage(this, kZeroPoints);
            focusPoints();
            return;
        }
        const auto type = PointsAdjustment(m_type->currentData().toInt());
        const QDate today = workstationToday();
        const qint64 me = clientContext().currentStaffId();
        // An adjustment whose answer was lost is sent again with its key, whatever the
        // points are now. Refused then, it may have been carried out before: the server
        // says so only in the result this method lacks. The dialog keeps the key, so that
        // no later 确定 of it becomes a second adjustment, and says the first may stand.
        const net::NewRecordKey lost = m_newKey;
        const frames::WriteAnswer a = frames::callServer(m_newKey, [&](AppSrvDisp &d, QVariant &) {
            QVariant in = pointsAdjustmentRequest(type, m_customerId, typed, today, me);
            return d.AA_Insert3(in);
        });
        if (!a.ok && !a.raised && lost.unknown()) {
            m_newKey = lost;
            ShowMessage(this, a.message.isEmpty() ? kDoneBefore : a.message);
            focusPoints();
            return;
        }
        if (!frames::reportWrite(this, a, kAdjustFailed, kAdjustFailed)) {
            focusPoints();
            return;
        }
        appendRow(type, signedPoints(type, typed), today);
        setProperty("saved", true);
        accept();
    }

    // The history shows the adjustment at once; its id and the values the server keeps
    // come with the next read.
    void appendRow(PointsAdjustment type, double points, const QDate &today)
    {
        if (!m_rows || !m_rows->isActive())
            return;
        const int row = m_rows->appendRow();
        const std::pair<const char16_t *, QVariant> values[] = {
            {u"customerid", m_customerId},
            {u"by_customer", m_customerName},
            {u"by_membercode", m_memberCode},
            {u"referbilltype", int(type)},
            {u"referbillid", 0},
            {u"qty", points},
            {u"billdate", today.startOfDay()},
            {u"billcode", QString()},
            {u"opid", clientContext().currentStaffId()},
            {u"by_op", clientContext().op().name},
            {u"by_billtype", kTypeTexts[int(type)]},
        };
        for (const auto &[field, value] : values)
            if (m_rows->fieldIndex(field) >= 0)
                m_rows->setValue(row, field, value);
        // The server holds the row already: the list keeps it as loaded.
        m_rows->acceptChanges();
        m_rows->setCurrentRow(m_rows->rowOfStorage(m_rows->storageRow(row)));
    }

    qint64 m_customerId;
    QString m_customerName, m_memberCode;
    RowSet *m_rows;
    QComboBox *m_type;
    QLineEdit *m_points;
    QPushButton *m_ok;
    bool m_shown = false;
    net::NewRecordKey m_newKey; // the adjustment's key, kept while its answer is lost
};

const frames::DialogRegistrar<AdjustDialog> adjustment([] {
    frames::FormInfo info;
    info.formClass = kAdjustClass;
    info.caption = kAdjustCaption;
    info.args = {{QStringLiteral("CustomerId"), 0},
                 {QStringLiteral("CustomerName"), QString()},
                 {QStringLiteral("MemberCode"), QString()}};
    info.reachedFrom = QStringLiteral("积分明细 (TForm_AA_Integralnorm_Query1, 调整积分)");
    return info;
}());

// ---------------------------------------------------------------- 积分明细

void adjust(FrameWindow &form)
{
    QVariantMap args;
    for (const char *name : kCustomerArgs)
        args.insert(QString::fromLatin1(name), form.property(name));
    args.insert(QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&static_cast<PagedList &>(form).rows()));
    frames::runRegisteredForm(&form, kAdjustClass, args, kAdjustCaption);
}

QString customerCondition(const QObject &form)
{
    return QStringLiteral(" a.customerid=") + QString::number(form.property("CustomerId").toLongLong());
}

frames::RowPainter pointsPainter()
{
    const auto red = [](const RowSet &rows, int row) { return takesPoints(rows, row) ? QColor(Qt::red) : QColor(); };
    return {.stripe = frames::listStripe(), .text = red, .selectionText = red};
}

const frames::PagedListRegistrar history({
    .formClass = kHistoryClass,
    .caption = "积分明细",
    .query = 62,
    .condition = " a.customerid=0",
    .key = "integraldetailid",
    .columns =
        {{.field = "by_customer", .title = "客户名称", .width = 180, .footer = FooterKind::Text, .footerText = "合计"},
         {.field = "by_membercode", .title = "会员卡号", .width = 120},
         {.field = "by_billtype", .title = "单据类型", .width = 80},
         {.field = "billcode", .title = "单据编号", .width = 125},
         {.field = "billdate", .title = "单据日期", .width = 75, .display = Display::Date},
         {.field = "by_op", .title = "制单人", .width = 80},
         {.field = "qty", .title = "积分", .width = 80, .display = Display::Number, .footer = FooterKind::Sum}},
    .markField = "",
    .commands = {{.name = "adjust",
                  .caption = "调整积分",
                  .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N),
                  .needsRow = false,
                  .run = adjust}},
    .child = false,
    .readOnly = true,
    .opening = [](PagedList &list) { list.setCondition(customerCondition(list)); },
    .reachedFrom = "客户目录 (TForm_AA_CustomerItem, 积分明细)",
    .extendTop =
        [](PagedList &list, QBoxLayout *bar) {
            bar->addWidget(
                list.commandButton(QStringLiteral("adjust"), QStringLiteral("SpBtAdd"), bar->parentWidget()));
        },
    .painter = pointsPainter(),
});

} // namespace

} // namespace vendrel::client::customers
