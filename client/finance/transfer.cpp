// SPDX-License-Identifier: GPL-3.0-or-later
// 账户转账 (TForm_AC_Bankmove): money moved from a paying to a receiving settlement
// account, saved (and audited) as a receipt and a payment in one AC_EditBill request.
// Written by hand: its two bills fit no bill frame.
#include "client/finance/cash.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/helplink.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::finance {

namespace {

using namespace frames;

// One dialog serves one transfer after another. The constructor builds the boxes and ends in
// newBill, which puts them in their starting state. The save and audit buttons go through
// saveAndReport, which checks the right, lets save validate and send, and calls newBill again
// after a success. A failed save leaves the entries in place for correction. Id 0 in a picker
// means that nothing is chosen.
class TransferDialog : public QDialog {
public:
    explicit TransferDialog(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_AC_Bankmove"));
        setWindowTitle(QStringLiteral("账户转账"));
        auto *form = new QFormLayout;
        // Builds the picker for either account; the two differ in object name and in the message
        // for an unknown name.
        auto account = [this](const char *name, const char *notFound) {
            PickerProfile p =
                PickerProfile::oneColumn(22, QStringLiteral("chargeaccountid"), QString::fromUtf8(notFound));
            // Both conditions limit the picker to accounts with useflag 0. The base condition is
            // replaced, while the search condition is extended, hence its leading " and": the
            // profile's own search text has to stay in front of it.
            p.baseCondition = QStringLiteral(" useflag=0");
            p.searchCondition += QStringLiteral(" and useflag=0");
            auto *box = new PickerCombo(p, this);
            box->setObjectName(QString::fromLatin1(name));
            return box;
        };
        // Made in the order the form shows them, which Tab follows.
        m_date = new QDateEdit(this);
        m_date->setObjectName(QStringLiteral("DateTimePicker1"));
        m_date->setCalendarPopup(true);
        m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_out = account("BoxOutChargeaccount", "该付款账户不存在，请重新选择！");
        // Read-only, but a read-only QLineEdit can still take the focus, so the balance boxes need
        // an Enter link of their own further down.
        m_outBalance = line("Edit6", true);
        m_in = account("BoxInChargeaccount", "该收款账户不存在，请重新选择！");
        m_inBalance = line("Edit7", true);
        m_amount = line("Edit4");
        m_method = new PickerCombo(PickerProfile::oneColumn(23, QStringLiteral("chargetypeid"),
                                                            QStringLiteral("该结算方式不存在，请重新选择！")),
                                   this);
        m_method->setObjectName(QStringLiteral("BoxChargetype"));
        m_item = new PickerCombo(PickerProfile::oneColumn(21, QStringLiteral("chargeitemid"),
                                                          QStringLiteral("该结算项目不存在，请重新选择！")),
                                 this);
        m_item->setObjectName(QStringLiteral("BoxChargeitem"));
        m_checkno = line("Edit8");
        m_docno = line("Edit9");
        m_department = new PickerCombo(PickerProfile::oneColumn(25, QStringLiteral("departmentid"),
                                                                QStringLiteral("该业务部门不存在，请重新选择！")),
                                       this);
        m_department->setObjectName(QStringLiteral("BoxDepartment"));
        // The department is read through the callback when the picker asks for it, not fixed here,
        // so a later change of department counts. m_department is made first, so the pointer is
        // set before the callback can run.
        m_salesman =
            new PickerCombo(frames::PickerProfile::salesmen([this] { return m_department->chosenId(); }), this);
        m_salesman->setObjectName(QStringLiteral("BoxSalesman"));
        m_op = line("EditOP", true);
        m_remark = line("Edit2");
        // The captions of the boxes a transfer needs are red.
        const auto needed = [this](const char *text) {
            auto *caption = new QLabel(QString::fromUtf8(text), this);
            frames::markNeeded(caption);
            return caption;
        };
        form->addRow(QStringLiteral("制单日期："), m_date);
        form->addRow(needed("付款账户："), m_out);
        form->addRow(QStringLiteral("账户余款："), m_outBalance);
        form->addRow(needed("收款账户："), m_in);
        form->addRow(QStringLiteral("账户余款："), m_inBalance);
        form->addRow(needed("转账金额："), m_amount);
        form->addRow(QStringLiteral("结算方式："), m_method);
        form->addRow(QStringLiteral("结算项目："), m_item);
        form->addRow(QStringLiteral("支票号码："), m_checkno);
        form->addRow(QStringLiteral("凭证号码："), m_docno);
        form->addRow(QStringLiteral("业务部门："), m_department);
        form->addRow(QStringLiteral("业务员："), m_salesman);
        form->addRow(QStringLiteral("制单人："), m_op);
        form->addRow(QStringLiteral("备注："), m_remark);
        // Enter (and a pick) moves on down the form, from the remark back to the date;
        // the read-only balances lead on to the box after their account.
        const std::pair<PickerCombo *, QWidget *> afterPick[] = {
            {m_out, m_in},        {m_in, m_amount},          {m_method, m_item},
            {m_item, m_checkno},  {m_department, m_salesman}, {m_salesman, m_op}};
        // The lambda copies the pointer, because the afterPick table is gone once the constructor
        // returns.
        for (const auto &[box, next] : afterPick)
            box->setNextField([next] { return next; });
        // The chains cover the stretches between the pickers, and the pickers' next fields join
        // them up. The whole round is date, paying account, receiving account, amount, method,
        // item, cheque number, voucher number, department, salesman, operator, remark, and the
        // date again. A box added to the form has to be fitted into both tables.
        auto *enter = new EnterChain(this);
        enter->chain({m_date, m_out});
        enter->chain({m_amount, m_method});
        enter->chain({m_checkno, m_docno, m_department});
        enter->chain({m_op, m_remark, m_date});
        enter->link(m_outBalance, m_in);
        enter->link(m_inBalance, m_amount);
        // A balance belongs to the account picked in its box: an edited text picks none.
        for (const auto &[box, balance] : {std::pair{m_out, m_outBalance}, std::pair{m_in, m_inBalance}}) {
            QObject::connect(box, &PickerCombo::picked, this, [box, balance] { showBalance(box, balance); });
            // The text also changes when a row is picked, so the test is on the chosen id: the
            // balance drops to 0 when the box holds no account, and is left alone while one is
            // chosen.
            QObject::connect(box, &QComboBox::editTextChanged, this, [box, balance] {
                if (box->chosenId() == 0)
                    balance->setText(QStringLiteral("0"));
            });
        }
        linkDepartment(m_salesman, m_department);
        // Runs when the box is left or Enter is pressed. Text that is no number, or a negative one
        // such as "-5", becomes "0"; an accepted amount stays exactly as typed, since the trimmed
        // copy is used just for the check. Zero passes here.
        QObject::connect(m_amount, &QLineEdit::editingFinished, this, [this] {
            const std::optional<Decimal> d = Decimal::fromText(m_amount->text().trimmed());
            if (!d || d->isNegative())
                m_amount->setText(QStringLiteral("0"));
        });

        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto button = [&](const char *name, const char *caption, auto run) {
            auto *b = new QPushButton(QString::fromUtf8(caption), this);
            b->setObjectName(QString::fromLatin1(name));
            // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a
            // line edit would then click one of them instead of moving to the next box.
            b->setAutoDefault(false);
            buttons->addWidget(b);
            QObject::connect(b, &QPushButton::clicked, this, run);
        };
        button("BitBtn4", "新单(&N)", [this] { newBill(); });
        // The flag is the audit choice: false saves the pair, true saves and audits it in the same
        // request.
        button("BitBtn1", "保存新增(&S)", [this] { saveAndReport(false); });
        button("BitBtn2", "审核(&O)", [this] { saveAndReport(true); });
        button("BitBtn3", "退出(&C)", [this] { reject(); });
        // 在线帮助？ searches the knowledge base for the form's caption.
        auto *help =
            NewHelpLink(this, QStringLiteral("Label5"), [] { ShowKnowledgeRetrieval(QStringLiteral("账户转账")); });
        // Index 0 is in front of the stretch, so the link sits at the left edge and the buttons
        // stay at the right.
        buttons->insertWidget(0, help);
        auto *layout = new QVBoxLayout(this);
        auto *title = new QLabel(QStringLiteral("账户转账"), this);
        title->setObjectName(QStringLiteral("Label25"));
        layout->addWidget(title);
        layout->addLayout(form);
        layout->addLayout(buttons);
        // Has to come after all the boxes are made, since newBill writes to them through the
        // member pointers.
        newBill();
    }

    // Used for the first transfer and after each successful save, as well as by the new-bill
    // button. It discards what is typed without asking.
    void newBill()
    {
        for (PickerCombo *b : {m_out, m_in, m_method, m_item, m_department, m_salesman})
            b->setChosen(0, QString());
        m_op->setText(clientContext().op().name);
        // Set outright, so that the balances are right whatever signals the cleared pickers gave.
        m_outBalance->setText(QStringLiteral("0"));
        m_inBalance->setText(QStringLiteral("0"));
        m_amount->setText(QStringLiteral("0"));
        for (QLineEdit *e : {m_checkno, m_docno, m_remark})
            e->clear();
        m_date->setDate(workstationToday());
        m_newPairKey.forget(); // a lost save of the last transfer is not the new one's
        m_out->setFocus();
    }

    // Returns true when the server has accepted the pair. The order matters: pickers are settled,
    // the values are read, the local check runs, and then the request goes out. The caller has to
    // check the right beforehand, as this method does not.
    bool save(bool audit)
    {
        // A name typed and not picked (保存新增's key leaves the focus in the box) is settled
        // first, never sent as no account or salesman while the box shows it.
        if (!frames::settlePickers(this))
            return false;
        // Read after settling, so the ids match what the boxes show. An empty picker gives 0, and
        // the amount travels as text, not as a floating-point number. Designated initialisers must
        // keep the order in which Transfer declares its members.
        const Transfer t{.outAccount = m_out->chosenId(),
                         .inAccount = m_in->chosenId(),
                         .chargetype = m_method->chosenId(),
                         .chargeitem = m_item->chosenId(),
                         .department = m_department->chosenId(),
                         .salesman = m_salesman->chosenId(),
                         .amount = m_amount->text(),
                         .date = m_date->date().toString(QStringLiteral("yyyy-MM-dd")),
                         .checkno = m_checkno->text(),
                         .docno = m_docno->text(),
                         .remark = m_remark->text()};
        // Checked before a request is built: a refusal carries the message and the name of the
        // field to correct, and nothing is sent.
        if (const auto refused = transferRefusal(t)) {
            ShowMessage(this, refused->text);
            focusOn(refused->field);
            return false;
        }
        const QVariantList request = transferRequest(t, clientContext().currentStaffId(), audit);
        // Saved again after its answer was lost, changed or not, the pair is the one the
        // server may have written already: the same key, so that it is not moved twice.
        const WriteAnswer a = callServer(m_newPairKey, [&](AppSrvDisp &d, QVariant &result) {
            // Each call works on a fresh copy of the request, so the one built above stays
            // unchanged. The detail part is an empty array, as the transfer has no detail rows.
            QVariant master = request, detail = requestArray({});
            return d.AC_EditBill(master, detail, result);
        });
        // On failure the entries stay and newBill is not called, so the key is not forgotten here
        // and a retry can go out under it.
        if (!reportWrite(this, a, audit ? QStringLiteral("审核失败！") : QStringLiteral("保存失败！"))) {
            m_out->setFocus();
            return false;
        }
        return true;
    }

private:
    QLineEdit *line(const char *name, bool readOnly = false)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    }
    // Shows the amount column of the row chosen in the picker, so the figure is as fresh as that
    // row. Being static, it can be called from the picked handler without capturing the dialog.
    static void showBalance(PickerCombo *box, QLineEdit *balance)
    {
        balance->setText(Decimal::fromVariant(box->chosenRow().value(QStringLiteral("amount"))).toString());
    }
    // The names must match those transferRefusal puts in its field. A name not listed here sends
    // the focus to the remark.
    void focusOn(const QString &field)
    {
        if (field == QLatin1String("outchargeaccountid"))
            m_out->setFocus();
        else if (field == QLatin1String("inchargeaccountid"))
            m_in->setFocus();
        else if (field == QLatin1String("amount"))
            m_amount->setFocus();
        else if (field == QLatin1String("checkno"))
            m_checkno->setFocus();
        else if (field == QLatin1String("docno"))
            m_docno->setFocus();
        else
            m_remark->setFocus();
    }
    // The right is checked first, and the short circuit means save does not run without it.
    // Auditing asks for 2300707 and plain saving for 2300703, both under the item 23007 registered
    // below. The form is cleared after a success and not otherwise.
    void saveAndReport(bool audit)
    {
        if (!CheckRight(audit ? QStringLiteral("2300707") : QStringLiteral("2300703"), this) || !save(audit))
            return;
        ShowMessage(this, audit ? QStringLiteral("审核成功！") : QStringLiteral("保存成功！"));
        newBill();
    }

    // The boxes are children of the dialog, which deletes them; the constructor sets all these
    // pointers.
    PickerCombo *m_out, *m_in, *m_method, *m_item, *m_department, *m_salesman;
    // The two balances and the operator name are for display: save does not put them into the
    // Transfer.
    QLineEdit *m_outBalance, *m_inBalance, *m_amount, *m_checkno, *m_docno, *m_remark, *m_op;
    QDateEdit *m_date;
    net::NewRecordKey m_newPairKey; // the pair's save's key, kept while its answer is lost
};

// Built during static initialisation, with the lambda called on the spot to fill in the details.
// The form class is the name by which the dialog is opened, and it equals the object name set in
// the constructor.
const DialogRegistrar<TransferDialog> registration([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_AC_Bankmove");
    info.caption = QStringLiteral("账户转账");
    info.query = 22;
    info.rightItem = QStringLiteral("23007");
    return info;
}());

} // namespace

} // namespace vendrel::client::finance
