// SPDX-License-Identifier: GPL-3.0-or-later
// 缺勤审核: the open attendance rows (billstate 0) of a range of days, each approved
// with an absence type, a deduction and a remark in the approval dialog
// (TForm_OA_Checkingin_absencefinish2), or deleted.
//
// Rules: the server approves and deletes (OA_Checkingin modes 2 and 3) and checks the
// rights and the row's state; a refusal is shown with the server's text and the row
// stays. A success removes the row locally at once (no reload), and the dialog stays
// open for the next row. Days are [from, to + 1 day), so rows carrying a time count.
#include "client/attendance/attendancerows.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/session/appsrvdisp.h"
#include "common/text.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::attendance {
namespace {

using namespace vendrel::client::frames;

const QString kApproveClass = QStringLiteral("TForm_OA_Checkingin_absencefinish2");
const QString kCaption = QStringLiteral("缺勤审核");
const QString kNothingOpen = QStringLiteral("当前没有需要审核的缺勤，请退出！");
const QString kNoType = QStringLiteral("缺勤类别不能为空，请重新输入！");
const QString kNotNumber = QStringLiteral("扣款金额应为数字！");
const QString kNegative = QStringLiteral("扣款金额应为大于等于【0】的数字！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长，请重新输入！");
const QString kApproveFailed = QStringLiteral("缺勤审核失败！");
const QString kApproveRaised = QStringLiteral("该缺勤明细【审核】失败！");
const QString kAskDeleteRow = QStringLiteral("是否确定【删除】该缺勤明细？");
const QString kDeleteFailed = QStringLiteral("缺勤删除失败！");
const QString kDeleteRaised = QStringLiteral("该缺勤明细【删除】失败！");

WriteAnswer checkingin(const QVariantList &request)
{
    return callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = request;
        return d.OA_Checkingin(in, res);
    });
}

// Shows a refused approval or delete; true when the server succeeded.
bool reported(QWidget *w, const WriteAnswer &a, const QString &failed, const QString &raised)
{
    return reportWrite(w, a, raised, failed);
}

// Drops the current row after the server removed it from the open rows.
void dropCurrent(RowSet &rows)
{
    rows.deleteRow(rows.currentRow());
    rows.acceptChanges();
}

// A frame window for its keys: Enter on the focused 确定(&O) presses it, Esc closes.
class ApprovalDialog : public FrameWindow {
public:
    ApprovalDialog(const QVariantMap &args, QWidget *owner) : FrameWindow(owner)
    {
        m_rows = qobject_cast<RowSet *>(args.value(QStringLiteral("listRows")).value<QObject *>());
        setObjectName(kApproveClass);
        setWindowTitle(kCaption);
        m_type = new QComboBox(this);
        m_type->setObjectName(QStringLiteral("ComboBox1"));
        m_amount = new QLineEdit(QStringLiteral("0"), this);
        m_amount->setObjectName(QStringLiteral("Edit1"));
        m_remark = new QLineEdit(this);
        m_remark->setObjectName(QStringLiteral("Edit2"));
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("缺勤类别："), m_type);
        form->addRow(QStringLiteral("缺勤扣款："), m_amount);
        form->addRow(QStringLiteral("备注："), m_remark);
        const struct {
            const char *name, *caption;
        } shown[] = {{"SpeedButton1", "前一记录(&B)"},
                     {"SpeedButton2", "后一记录(&N)"},
                     {"BitBtn1", "确定(&O)"},
                     {"BitBtn2", "退出(&C)"}};
        auto *buttons = new QHBoxLayout;
        QPushButton *made[4];
        int n = 0;
        for (const auto &s : shown) {
            made[n] = new QPushButton(QString::fromUtf8(s.caption), this);
            made[n]->setObjectName(QString::fromLatin1(s.name));
            made[n]->setAutoDefault(false);
            buttons->addWidget(made[n++]);
        }
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(buttons);
        connect(made[0], &QPushButton::clicked, this, [this] { step(-1); });
        connect(made[1], &QPushButton::clicked, this, [this] { step(1); });
        connect(made[2], &QPushButton::clicked, this, [this] { approve(); });
        connect(made[3], &QPushButton::clicked, this, &QDialog::reject);
        connect(m_type, &QComboBox::activated, this, [this] { typeChosen(); });
        // Enter walks the type, the deduction and the remark to 确定(&O).
        (new EnterChain(this))->chain({m_type, m_amount, m_remark, made[2]});
        FillComboFromQuery(0, m_type, 121, QString(), QStringLiteral("name"), QStringLiteral("checkingin_absenceid"));
        m_type->setCurrentIndex(0);
    }

private:
    bool anyRow() const { return m_rows && !m_rows->isEmpty() && m_rows->currentRow() >= 0; }
    void step(int by)
    {
        if (!anyRow())
            return;
        const int to = m_rows->currentRow() + by;
        if (to >= 0 && to < m_rows->rowCount())
            m_rows->setCurrentRow(to);
    }
    // The chosen type's own deduction is proposed; the reviewer may type another.
    void typeChosen()
    {
        const qint64 id = ComboItemId(m_type);
        if (m_type->currentIndex() <= 0 || id <= 0)
            return;
        RowSet one;
        if (OpenQuery(one, queryRequest(0, 0, 121, 1, QStringLiteral(" (checkingin_absenceid=%1)").arg(id))) &&
            !one.isEmpty())
            m_amount->setText(numberText(one.value(0, one.fieldIndex(u"amount")).toDouble()));
        m_amount->setFocus();
    }
    // The first refusal of the typed values, focusing its box; empty when they pass.
    QString refusal(double *amount)
    {
        if (!anyRow())
            return kNothingOpen;
        if (m_type->currentIndex() <= 0 || ComboItemId(m_type) <= 0) {
            m_type->setFocus();
            return kNoType;
        }
        if (!toNumber(m_amount->text().trimmed(), amount)) {
            m_amount->setFocus();
            return kNotNumber;
        }
        if (*amount < 0) {
            m_amount->setFocus();
            return kNegative;
        }
        if (vendrel::textWidth(m_remark->text()) > 100) {
            m_remark->setFocus();
            return kRemarkTooLong;
        }
        return {};
    }
    void approve()
    {
        double amount = 0;
        if (const QString why = refusal(&amount); !why.isEmpty()) {
            ShowMessage(this, why);
            return;
        }
        const WriteAnswer a = checkingin({2, m_rows->fieldValue(u"checkingindetailid").toLongLong(), ComboItemId(m_type),
                                          numberText(amount), m_remark->text(),
                                          clientContext().currentStaffId()});
        if (!reported(this, a, kApproveFailed, kApproveRaised)) {
            m_type->setFocus();
            return;
        }
        dropCurrent(*m_rows);
        m_type->setCurrentIndex(0);
        m_amount->setText(QStringLiteral("0"));
        m_remark->clear();
        m_type->setFocus();
    }

    QPointer<RowSet> m_rows;
    QComboBox *m_type;
    QLineEdit *m_amount, *m_remark;
};

void approve(FrameWindow &w)
{
    PagedList &list = static_cast<PagedList &>(w);
    runRegisteredForm(&w, kApproveClass,
                      {{QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&list.rows())}}, kCaption);
}

void deleteRow(FrameWindow &w)
{
    RowSet &rows = static_cast<PagedList &>(w).rows();
    if (!AskYesNo(&w, kAskDeleteRow))
        return;
    const WriteAnswer a =
        checkingin({3, rows.fieldValue(u"checkingindetailid").toLongLong(), clientContext().currentStaffId()});
    if (reported(&w, a, kDeleteFailed, kDeleteRaised))
        dropCurrent(rows);
}

PagedListDecl absenceList()
{
    PagedListDecl d = attendanceRowList({.formClass = QStringLiteral("TForm_OA_Checkingin_absencefinish1"),
                                         .caption = kCaption,
                                         .filter = QStringLiteral(" and a.billstate=0"),
                                         .withTree = false,
                                         .columns = RowColumns::Approval});
    d.commands = {{.name = "N1",
                   .caption = "审核",
                   .shortcut = QKeySequence(QStringLiteral("Ctrl+A")),
                   .right = QStringLiteral("2400303"),
                   .run = approve},
                  {.name = "N2",
                   .caption = "删除",
                   .shortcut = QKeySequence(QStringLiteral("Ctrl+D")),
                   .right = QStringLiteral("2400305"),
                   .run = deleteRow},
                  helpCommand()};
    d.sideButtons = {{QStringLiteral("N1"), QStringLiteral("BitBtn1")}, {QStringLiteral("N2"), QStringLiteral("BitBtn2")}};
    d.sideHelpLink = QStringLiteral("Label3");
    d.minimumSize = QSize(820, 500);
    d.exitInPopup = true;
    return d;
}

const PagedListRegistrar absences(absenceList());

const DialogRegistrar<ApprovalDialog> approvalDialog([] {
    FormInfo info;
    info.formClass = kApproveClass;
    info.caption = kCaption;
    info.query = 121;
    info.reachedFrom = QStringLiteral("TForm_OA_Checkingin_absencefinish1");
    return info;
}());

} // namespace
} // namespace vendrel::client::attendance
