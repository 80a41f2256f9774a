// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand: one number box and two buttons over the caller's row fit none of the
// frames.
#include "client/partners/amounteditor.h"

#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/session/appsrvdisp.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::partners {

const AmountKind &amountKind(int kind)
{
    static const AmountKind kinds[] = {{"上门里程", "上门里程：", "road"},
                                       {"信息费", "信息费：", "providerinfoamount"},
                                       {"额外成本", "额外成本：", "othercostamount"}};
    return kinds[kind >= 2 && kind <= 4 ? kind - 2 : 0];
}

QString repairedAmount(const QString &typed)
{
    double v = 0;
    if (!frames::toNumber(typed, &v) || v < 0)
        return QStringLiteral("0");
    return frames::typedNumberText(typed);
}

QString shownColumn(int orderType, int kind)
{
    if (orderType < 1 || orderType > 3)
        return QString();
    if (orderType == 3 && kind == 2)
        return QStringLiteral("by_road");
    return amountKind(kind).column;
}

QVariantList amountRequest(int orderType, int kind, qint64 orderId, const QString &value, qint64 staffId)
{
    double v = 0;
    frames::toNumber(value, &v);
    return requestOf({QString::number(orderType - 1), "2", QString::number(orderId),
                      amountKind(kind).column + QLatin1Char('=') + frames::numberText(v), QString::number(staffId),
                      QString::number(kind)});
}

namespace {

using frames::FrameWindow;

QString keyColumn(int orderType)
{
    switch (orderType) {
    case 1:
        return QStringLiteral("installid");
    case 2:
        return QStringLiteral("repairid");
    case 3:
        return QStringLiteral("engineeringid");
    default:
        return QStringLiteral("expressid");
    }
}

class AmountEditor : public FrameWindow {
public:
    explicit AmountEditor(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_AA_ISRP_Edit1"));
        setWindowTitle(QStringLiteral("上门里程、信息费、额外成本"));
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
        auto *lay = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        m_label = new QLabel(QStringLiteral("上门里程："), this);
        m_label->setObjectName(QStringLiteral("Label4"));
        m_box = new QLineEdit(this);
        m_box->setObjectName(QStringLiteral("Edit1"));
        m_box->installEventFilter(this);
        form->addRow(m_label, m_box);
        const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("BitBtn1"), QStringLiteral("BitBtn2"),
                                                        QStringLiteral("确定(&O)"), false);
        m_ok = buttons.ok;
        lay->addLayout(form);
        lay->addLayout(buttons.row);
        connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
        resize(347, 165);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        m_type = property("OrderType").toInt();
        m_kind = property("AmountKind").toInt();
        const AmountKind &k = amountKind(m_kind);
        setWindowTitle(k.caption);
        m_label->setText(k.label);
        RowSet *rows = callerRows();
        if (rows && rows->currentRow() >= 0) {
            m_id = rows->fieldValue(keyColumn(m_type)).toLongLong();
            // A caller whose rows name the amount otherwise says which column holds it.
            const QString asked = property("ShownColumn").toString();
            const QString shown = asked.isEmpty() ? shownColumn(m_type, m_kind) : asked;
            if (!shown.isEmpty()) {
                m_opened = rows->fieldValue(shown).toDouble();
                m_box->setText(frames::numberText(m_opened));
            }
        }
        m_box->setFocus();
        m_box->end(false);
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_box && e->type() == QEvent::FocusOut)
            m_box->setText(repairedAmount(m_box->text()));
        if (o == m_box && e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_ok->setFocus();
                return true;
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

private:
    RowSet *callerRows() const { return qobject_cast<RowSet *>(property("listRows").value<QObject *>()); }

    void save()
    {
        m_box->setText(repairedAmount(m_box->text()));
        double v = 0;
        frames::toNumber(m_box->text(), &v);
        if (v == m_opened) {
            close();
            return;
        }
        if (m_type < 1 || m_type > 3) {
            ShowMessage(this, frames::kSaveFailed);
            return;
        }
        QVariant in = amountRequest(m_type, m_kind, m_id, m_box->text(), clientContext().currentStaffId());
        const frames::WriteAnswer a =
            frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.ISRP_EditBill(in, res); });
        ClearBatch();
        if (!frames::reportWrite(this, a, frames::kSaveFailed))
            return;
        writeBack(v);
        setProperty("Changed", true);
        setProperty("saved", true);
        close();
    }

    // The caller's copy of the order takes the value the server accepted.
    void writeBack(double v)
    {
        RowSet *rows = callerRows();
        if (!rows || rows->currentRow() < 0)
            return;
        if (m_type == 3 && m_kind != 4)
            return;
        const QString column = amountKind(m_kind).column;
        if (rows->fieldIndex(column) < 0)
            return;
        rows->setValue(rows->currentRow(), column, v);
        rows->acceptChanges();
    }

    QLabel *m_label;
    QLineEdit *m_box;
    QPushButton *m_ok;
    int m_type = 0;
    int m_kind = 2;
    qint64 m_id = 0;
    double m_opened = 0;
    bool m_shown = false;
};

const frames::DialogRegistrar<AmountEditor> amountEditor([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_ISRP_Edit1");
    info.caption = QStringLiteral("上门里程、信息费、额外成本");
    info.args = {{QStringLiteral("OrderType"), 2}, {QStringLiteral("AmountKind"), 2}};
    info.reachedFrom = QStringLiteral("安装、维修、工程管理台与我的工单（上门里程、信息费、额外成本）");
    return info;
}());

} // namespace
} // namespace vendrel::client::partners
