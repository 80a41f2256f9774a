// SPDX-License-Identifier: GPL-3.0-or-later
// 服务进度 (TForm_AA_Serviceplan_Select1): the service progress and its remark of the
// current order of a desk's list. Arguments: "orderKind" (0 delivery, 1 installation,
// 2 repair, 3 engineering), "progressAction" (the desk's action code) and "listRows"
// (the desk's rows; the current row is the order). Installation, repair and
// engineering orders are written through their step service (ISRP_EditBill mode 2),
// delivery orders through the bill save of family 4 with no detail rows; only what
// changed is sent, and on success the desk's row gets the new values. Hand-written:
// a picker box and a remark fit none of the list frames.
#include "client/pickers/pickerforms.h"

#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/session/appsrvdisp.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::frames {

QString progressSetList(qint64 chosenId, qint64 shownId, const QString &remark, const QString &shownRemark)
{
    QString set;
    if (chosenId != shownId)
        set += QStringLiteral("serviceplanid=") + QString::number(chosenId) + QLatin1Char(',');
    if (remark != shownRemark)
        set += QStringLiteral("serviceplanremark=") + SqlLiteral(remark) + QLatin1Char(',');
    set.chop(set.isEmpty() ? 0 : 1);
    return set;
}

QVariantList progressStepRequest(int orderKind, qint64 orderId, const QString &set, qint64 staffId, int action)
{
    return requestOf({orderKind - 1, 2, orderId, set, staffId, action});
}

QVariantList progressDeliveryRequest(qint64 orderId, const QString &set, qint64 staffId, int action)
{
    return requestOf({4, action, 2, orderId, QStringLiteral("expressid"), QString(), set, 0, 0, 0, staffId, 1});
}

QString orderKeyColumn(int orderKind)
{
    static const QString keys[] = {QStringLiteral("expressid"), QStringLiteral("installid"), QStringLiteral("repairid"),
                                   QStringLiteral("engineeringid")};
    return orderKind >= 0 && orderKind <= 3 ? keys[orderKind] : QString();
}

namespace {

const QString kCaption = QStringLiteral("服务进度");
const QString kPlanNotFound = QStringLiteral("该服务进度不存在，请重新选择！");
const QString kPlanEmpty = QStringLiteral("服务进度不能为空，请重新选择！");
const QString kUpdateFailed = QStringLiteral("更新服务进度失败！");
constexpr int kServicePlanQuery = 19;

class ProgressDialog : public FrameWindow {
public:
    ProgressDialog(const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_kind(args.value(QStringLiteral("orderKind")).toInt()),
          m_action(args.value(QStringLiteral("progressAction")).toInt()),
          m_rows(qobject_cast<RowSet *>(args.value(QStringLiteral("listRows")).value<QObject *>())),
          m_plan(new PickerCombo(
              PickerProfile::oneColumn(kServicePlanQuery, QStringLiteral("serviceplanid"), kPlanNotFound), this)),
          m_remark(new QLineEdit(this))
    {
        setObjectName(QStringLiteral("TForm_AA_Serviceplan_Select1"));
        setWindowTitle(kCaption);
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
        m_plan->setObjectName(QStringLiteral("ComboBox1"));
        m_remark->setObjectName(QStringLiteral("Edit1"));
        auto *lay = new QVBoxLayout(this);
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("服务进度："), m_plan);
        form->addRow(QStringLiteral("进度备注："), m_remark);
        lay->addLayout(form);
        const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("BitBtn1"), QStringLiteral("BitBtn2"),
                                                        QStringLiteral("确定(&O)"), false);
        m_ok = buttons.ok;
        lay->addLayout(buttons.row);
        connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
        // A pick, and Enter with the list hidden, go on to the remark (the box moves the focus itself).
        m_plan->setPickedField([this] { return m_remark; });
        m_plan->setNextField([this] { return m_remark; });
        m_remark->installEventFilter(this);
        addStandardCommand(
            cmd::close, [this] { close(); }, false);
        resize(320, 120);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        if (m_rows && m_rows->currentRow() >= 0) {
            m_orderId = m_rows->fieldValue(orderKeyColumn(m_kind)).toLongLong();
            m_shownId = m_rows->fieldValue(u"serviceplanid").toLongLong();
            m_shownRemark = m_rows->fieldValue(u"serviceplanremark").toString();
            m_plan->setChosen(m_shownId, m_rows->fieldValue(u"by_serviceplan").toString());
            m_remark->setText(m_shownRemark);
        }
        m_plan->setFocus();
        m_plan->lineEdit()->end(false);
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_remark && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_ok->setFocus();
                return true;
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

private:
    void confirm()
    {
        // 确定's key leaves the focus in the box: a progress typed and not picked is settled
        // first, never taken for the one the order shows.
        if (!settlePickers(this))
            return;
        if (m_plan->chosenId() == 0) {
            ShowMessage(this, kPlanEmpty);
            m_plan->setFocus();
            return;
        }
        const QString set = progressSetList(m_plan->chosenId(), m_shownId, m_remark->text(), m_shownRemark);
        if (set.isEmpty()) {
            close();
            return;
        }
        const qint64 staff = clientContext().currentStaffId();
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            if (OrderKind(m_kind) == OrderKind::Delivery) {
                QVariant master = progressDeliveryRequest(m_orderId, set, staff, m_action);
                QVariant ins = requestArray({}), upd = requestArray({}), del = requestArray({});
                return d.AA_EditBill(master, ins, upd, del, res);
            }
            QVariant in = progressStepRequest(m_kind, m_orderId, set, staff, m_action);
            return d.ISRP_EditBill(in, res);
        });
        ClearBatch();
        if (!reportWrite(this, a, kUpdateFailed))
            return;
        writeBack();
        close();
    }

    // The desk's row takes the saved values, so that the desk needs no reload.
    void writeBack()
    {
        if (!m_rows || m_rows->currentRow() < 0)
            return;
        const int row = m_rows->currentRow();
        m_rows->setValue(row, u"by_serviceplan", m_plan->currentText());
        m_rows->setValue(row, u"serviceplanid", m_plan->chosenId());
        m_rows->setValue(row, u"serviceplanremark", m_remark->text());
        m_rows->acceptChanges();
        setProperty("saved", true);
    }

    int m_kind;
    int m_action;
    QPointer<RowSet> m_rows;
    PickerCombo *m_plan;
    QLineEdit *m_remark;
    QPushButton *m_ok = nullptr;
    qint64 m_orderId = 0;
    qint64 m_shownId = 0;
    QString m_shownRemark;
    bool m_shown = false;
};

const DialogRegistrar<ProgressDialog> progress([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_Serviceplan_Select1");
    info.caption = kCaption;
    info.reachedFrom = QStringLiteral("the 服务进度 entries of the delivery, installation, repair and "
                                      "engineering desks");
    info.args = {{QStringLiteral("orderKind"), 2}, {QStringLiteral("progressAction"), 1}};
    return info;
}());

} // namespace
} // namespace vendrel::client::frames
