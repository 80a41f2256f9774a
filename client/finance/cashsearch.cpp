// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 of the cash bill list (TForm_AC_Cash_GroupCondition): twenty criteria, each a
// tick box with its input, in two columns; 确定(&O) puts the condition of the ticked
// ones (cashGroupCondition) in the property ConditionText, 取消(&C), Esc and the close
// box leave it empty. A ticked criterion without a usable value (an empty text, a box
// left on its empty item or on no choice) adds nothing; blanks around a text are no
// part of it. Written by hand: a dialog of criteria fits no frame.
#include "client/finance/cash.h"

#include "client/common/clock.h"
#include "client/common/queryhelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/querydesk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::finance {

namespace {

using namespace frames;

// One choice of a fixed combo. The number is stored as the item's data and is what criteria()
// reads back, so the order of the items may change freely but their values may not.
struct Fixed {
    const char *text;
    int value;
};

// The dialog hands over only a string: the caller runs it, then reads the property ConditionText,
// and treats an empty one as cancelled. Each input is tied to its tick box by object name, so the
// names used in build() and in criteria() must stay the same.
class CashSearchDialog : public QDialog {
public:
    explicit CashSearchDialog(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_AC_Cash_GroupCondition"));
        setWindowTitle(QStringLiteral("高级查询"));
        setProperty("ConditionText", QString());
        m_grid = new QGridLayout;
        // build() needs m_grid and only queues the lookup combos in m_fills, so it has to run
        // after the grid is made and before the queue is filled.
        build();
        FillCombosFromQueries(m_fills); // the lookups together, one round trip
        auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
        ok->setObjectName(QStringLiteral("BitBtn2"));
        auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
        cancel->setObjectName(QStringLiteral("BitBtn3"));
        // A push button in a QDialog is an auto default one unless told otherwise, and Enter in a
        // text box would then press it and close the dialog.
        for (QPushButton *b : {ok, cancel})
            b->setAutoDefault(false);
        connect(ok, &QPushButton::clicked, this, [this] {
            // The condition is stored before accept(), so it is already there when the dialog
            // reports that it has finished. The inputs are read at this moment only.
            setProperty("ConditionText", cashGroupCondition(criteria()));
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, [this] {
            // Esc and the close box do not pass through here; they rely on the empty string set at
            // the start of the constructor.
            setProperty("ConditionText", QString());
            reject();
        });
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(m_grid);
        layout->addLayout(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        // Found by the name place() gave it, hence after build(). The billing date is the one
        // criterion ticked at the start.
        findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
        // Both ranges run from the first of the month to today: on 17 March they show 1 March to
        // 17 March. The audit range is preset too, though its box is not ticked, so ticking it
        // gives a sensible period at once.
        const QDate today = workstationToday();
        for (QDateEdit *from : {m_billFrom, m_auditFrom})
            from->setDate(QDate(today.year(), today.month(), 1));
        for (QDateEdit *to : {m_billTo, m_auditTo})
            to->setDate(today);
    }

    // Reads the inputs into a fresh CashCriteria. An input counts only while its box is ticked;
    // what was typed beside an unticked box stays on screen but is left out.
    CashCriteria criteria() const
    {
        CashCriteria c;
        // The name must be one given to place(): findChild returns null for an unknown name, and
        // the result is used without a test.
        auto on = [this](const char *box) { return findChild<QCheckBox *>(QString::fromLatin1(box))->isChecked(); };
        // Blanks around a typed or pasted text are no part of what is sought.
        auto text = [&](const char *box, QLineEdit *e) { return on(box) ? e->text().trimmed() : QString(); };
        // Zero is a real choice here (待审核, 收款单 and 应收款 all have the value 0), so "no criterion"
        // needs its own state, nullopt. Ticked with 待审核 gives 0; ticked with nothing chosen gives
        // nullopt.
        auto choice = [&](const char *box, QComboBox *b) -> std::optional<int> {
            if (!on(box) || b->currentIndex() < 0)
                return std::nullopt;
            return b->currentData().toInt();
        };
        // Unlike choice(), an unticked box gives plain 0, so 0 has to mean "no criterion" for the
        // looked-up ids.
        auto id = [&](const char *box, QComboBox *b) { return on(box) ? ComboItemId(b) : 0; };
        // Both texts go through searchAmount again instead of trusting what the box shows. A
        // ticked pair left untouched gives 0 and 0, not nullopt.
        auto bounds = [&](const char *box, QLineEdit *lower,
                          QLineEdit *upper) -> std::optional<std::pair<Decimal, Decimal>> {
            if (!on(box))
                return std::nullopt;
            return std::pair{searchAmount(lower->text()), searchAmount(upper->text())};
        };
        if (on("CheckBox1")) {
            c.billFrom = m_billFrom->date();
            c.billTo = m_billTo->date();
        }
        if (on("CheckBox2")) {
            c.auditFrom = m_auditFrom->date();
            c.auditTo = m_auditTo->date();
        }
        c.code = text("CheckBox3", m_code);
        c.state = choice("CheckBox4", m_state);
        c.kind = choice("CheckBox15", m_kind);
        c.type = choice("CheckBox6", m_type);
        c.company = text("CheckBox7", m_company);
        c.received = bounds("CheckBox19", m_receivedFrom, m_receivedTo);
        c.paid = bounds("CheckBox17", m_paidFrom, m_paidTo);
        c.chargetype = id("CheckBox18", m_chargetype);
        c.chargeaccount = id("CheckBox5", m_chargeaccount);
        c.invoice = id("CheckBox12", m_invoice);
        c.invoiceno = text("CheckBox13", m_invoiceno);
        c.chargeitem = id("CheckBox9", m_chargeitem);
        c.op = id("CheckBox16", m_op);
        c.emp = id("CheckBox23", m_emp);
        c.department = id("CheckBox11", m_department);
        c.salesman = id("CheckBox14", m_salesman);
        c.remark = text("CheckBox8", m_remark);
        // This tick is itself the value; it has no input beside it.
        c.withOffsetBills = on("CheckBox10");
        return c;
    }

private:
    // The criteria in rows of two, left then right, as the clerk reads them.
    void build()
    {
        // Shared by the 制单人 and 审核人 lookups; 业务员 has its own condition, on a.salesman instead of
        // a.loginflag.
        const QString staff = QStringLiteral(" a.useflag=0 and a.loginflag=1");
        // The member pointers come in by reference because they are set here, before pair() puts
        // the two boxes together.
        auto dates = [this](QDateEdit *&from, QDateEdit *&to, const char *fromName, const char *toName) {
            from = date(fromName);
            to = date(toName);
            return pair(from, to);
        };
        auto amounts = [this](QLineEdit *&lower, QLineEdit *&upper, const char *lowerName, const char *upperName) {
            lower = amount(lowerName);
            upper = amount(upperName);
            return pair(lower, upper);
        };
        // place() calls each of these functions before it returns, so capturing the local helpers
        // by reference is sound. The two date rows leave the right side empty.
        place(0, 0, "CheckBox1", "制单日期",
              [&] { return dates(m_billFrom, m_billTo, "DateTimePicker1", "DateTimePicker2"); });
        place(1, 0, "CheckBox2", "审核日期",
              [&] { return dates(m_auditFrom, m_auditTo, "DateTimePicker3", "DateTimePicker4"); });
        place(2, 0, "CheckBox3", "单据编号", [&] { return m_code = edit("Edit2"); });
        place(2, 1, "CheckBox4", "单据状态", [&] {
            return m_state = fixed("BoxBillState", {{"待审核", 0}, {"已审核", 1}});
        });
        place(3, 0, "CheckBox15", "单据属性", [&] {
            return m_kind = fixed("BoxTypeflag", {{"收款单", 0}, {"付款单", 1}});
        });
        // The values 0 to 2 are kinds of receipt and 3 to 5 kinds of payment, a different
        // numbering from the 0 and 1 of 单据属性.
        place(3, 1, "CheckBox6", "帐款类别", [&] {
            return m_type = fixed(
                       "BoxBillType",
                       {{"应收款", 0}, {"预收款", 1}, {"其它收款", 2}, {"应付款", 3}, {"预付款", 4}, {"其它付款", 5}});
        });
        place(4, 0, "CheckBox7", "往来单位", [&] { return m_company = edit("Edit1"); });
        // The object names do not follow the order on screen: Edit5 is the lower bound and Edit4
        // the upper.
        place(4, 1, "CheckBox19", "实收金额", [&] { return amounts(m_receivedFrom, m_receivedTo, "Edit5", "Edit4"); });
        place(5, 0, "CheckBox17", "实付金额", [&] { return amounts(m_paidFrom, m_paidTo, "Edit9", "Edit10"); });
        place(5, 1, "CheckBox18", "结算方式",
              [&] { return m_chargetype = lookup("BoxChargetype", 23, {}, "chargetypeid"); });
        place(6, 0, "CheckBox5", "结算账户", [&] {
            return m_chargeaccount = lookup("BoxChargeaccount", 22, QStringLiteral(" a.useflag=0"), "chargeaccountid");
        });
        place(6, 1, "CheckBox12", "发票类别", [&] { return m_invoice = lookup("BoxInvoice", 13, {}, "invoiceid"); });
        place(7, 0, "CheckBox13", "发票号码", [&] { return m_invoiceno = edit("Edit8"); });
        place(7, 1, "CheckBox9", "结算项目",
              [&] { return m_chargeitem = lookup("BoxChargeitem", 21, {}, "chargeitemid"); });
        place(8, 0, "CheckBox16", "制单人", [&] { return m_op = lookup("BoxOP", 35, staff, "staffid"); });
        place(8, 1, "CheckBox23", "审核人", [&] { return m_emp = lookup("BoxEMP", 35, staff, "staffid"); });
        place(9, 0, "CheckBox11", "业务部门",
              [&] { return m_department = lookup("BoxDepartment", 25, {}, "departmentid"); });
        place(9, 1, "CheckBox14", "业务员", [&] {
            return m_salesman = lookup("BoxSalesman", 35, QStringLiteral(" a.useflag=0 and a.salesman=1"), "staffid");
        });
        place(10, 0, "CheckBox8", "单据备注", [&] { return m_remark = edit("Edit6"); });
        // A null input makes place() add the tick box alone.
        place(10, 1, "CheckBox10", "显示对冲收付款单", [] { return nullptr; });
    }

    // The tick is made before its input, which it precedes in Tab as on the page.
    template <typename MakeInput>
    void place(int row, int side, const char *box, const char *caption, MakeInput makeInput)
    {
        auto *tick = new QCheckBox(QString::fromUtf8(caption), this);
        tick->setObjectName(QString::fromLatin1(box));
        // Each side takes two grid columns, tick then input: side 0 uses columns 0 and 1, side 1
        // uses 2 and 3.
        m_grid->addWidget(tick, row, side * 2);
        if (QWidget *input = makeInput())
            m_grid->addWidget(input, row, side * 2 + 1);
    }
    // Two inputs with "至" between them.
    QWidget *pair(QWidget *left, QWidget *right)
    {
        // The container lets two inputs share one grid cell. They were created under the dialog
        // and now belong to the container; findChild searches nested children, so their names can
        // still be found.
        auto *w = new QWidget(this);
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        left->setParent(w);
        right->setParent(w);
        l->addWidget(left);
        l->addWidget(new QLabel(QStringLiteral("至"), w));
        l->addWidget(right);
        return w;
    }
    QDateEdit *date(const char *name)
    {
        auto *d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        return d;
    }
    QLineEdit *edit(const char *name)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    }
    // An amount box: left with no number or a negative one, it shows 0.
    QLineEdit *amount(const char *name)
    {
        QLineEdit *e = edit(name);
        e->setText(QStringLiteral("0"));
        // Fires on Enter or when the box loses focus. The comparison is with the trimmed text, so
        // blanks alone do not cause a rewrite. It only tidies the display, as criteria() converts
        // the text itself.
        connect(e, &QLineEdit::editingFinished, e, [e] {
            if (searchAmount(e->text()).toString() != e->text().trimmed())
                e->setText(searchAmount(e->text()).toString());
        });
        return e;
    }
    QComboBox *fixed(const char *name, std::initializer_list<Fixed> items)
    {
        auto *b = new QComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        for (const Fixed &f : items)
            b->addItem(QString::fromUtf8(f.text), f.value);
        // Adding the first item to an empty combo selects it. Without this reset, a ticked but
        // untouched 单据状态 would search for 待审核 instead of adding nothing.
        b->setCurrentIndex(-1);
        b->setMaxVisibleItems(20);
        return b;
    }
    // The combo comes back empty: this only queues what is to be fetched. A call made after the
    // constructor has filled the queue would leave its combo without items.
    QComboBox *lookup(const char *name, int query, const QString &condition, const char *idColumn)
    {
        auto *b = new QComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMaxVisibleItems(20);
        m_fills.append({b, 0, query, condition, QStringLiteral("name"), QString::fromLatin1(idColumn)});
        return b;
    }

    QGridLayout *m_grid;
    QList<ComboFill> m_fills; // the lookup combos, filled once the grid is built
    // These pointers have no value until build() sets them, so nothing may read them earlier. The
    // widgets themselves are owned through their Qt parents.
    QDateEdit *m_billFrom, *m_billTo, *m_auditFrom, *m_auditTo;
    QLineEdit *m_code, *m_company, *m_receivedFrom, *m_receivedTo, *m_paidFrom, *m_paidTo, *m_invoiceno, *m_remark;
    QComboBox *m_state, *m_kind, *m_type, *m_chargetype, *m_chargeaccount, *m_invoice, *m_chargeitem, *m_op, *m_emp,
        *m_department, *m_salesman;
};

// Built during static initialisation, which makes the dialog known under its form class. The 高级查询
// button of the cash list opens it by that same string, so the two must match.
const DialogRegistrar<CashSearchDialog> registration([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_AC_Cash_GroupCondition");
    info.caption = QStringLiteral("高级查询");
    info.reachedFrom = QStringLiteral("TForm_AC_Cash_Query1");
    return info;
}());

} // namespace

} // namespace vendrel::client::finance
