// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 of the cash bill list (TForm_AC_Cash_GroupCondition): the criteria of a
// search, each adding its clause only when given, the offset bills listed only when
// asked; the condition goes back in the property ConditionText (empty: cancelled).
// Written by hand: a dialog of criteria fits no frame.
#include "client/finance/cash.h"

#include "client/frames/framecore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::finance {

namespace {

using namespace frames;

class CashSearchDialog : public QDialog {
public:
    explicit CashSearchDialog(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_AC_Cash_GroupCondition"));
        setWindowTitle(QStringLiteral("高级查询"));
        auto *form = new QFormLayout;
        m_byDate = new QCheckBox(QStringLiteral("制单日期"), this);
        m_byDate->setObjectName(QStringLiteral("CheckBox1"));
        m_from = date("DateTimePicker1");
        m_to = date("DateTimePicker2");
        auto *dates = new QHBoxLayout;
        dates->addWidget(m_byDate);
        dates->addWidget(m_from);
        dates->addWidget(m_to);
        form->addRow(dates);
        m_state = choice("ComboBox1", {QStringLiteral("全部"), QStringLiteral("未审核"), QStringLiteral("已审核")});
        m_kind = choice("ComboBox2", {QStringLiteral("全部"), QStringLiteral("收款单"), QStringLiteral("付款单")});
        m_type = choice("ComboBox3", {QStringLiteral("全部"), QStringLiteral("应收款"), QStringLiteral("预收款"),
                                      QStringLiteral("其它收款"), QStringLiteral("应付款"), QStringLiteral("预付款"),
                                      QStringLiteral("其它付款")});
        form->addRow(QStringLiteral("单据状态："), m_state);
        form->addRow(QStringLiteral("单据类别："), m_kind);
        form->addRow(QStringLiteral("帐款类别："), m_type);
        const std::pair<const char *, const char *> texts[] = {
            {"billcode", "单据编号："},   {"company", "往来单位："},     {"op", "制单人："},
            {"emp", "审核人："},          {"chargetype", "结算方式："},   {"chargeaccount", "结算账户："},
            {"chargeitem", "结算项目："}, {"invoice", "发票类别："},     {"invoiceno", "发票号码："},
            {"checkno", "支票号码："},    {"docno", "凭证号码："},       {"department", "业务部门："},
            {"salesman", "业务员："},     {"remark", "备注："}};
        for (const auto &[name, label] : texts) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(name));
            form->addRow(QString::fromUtf8(label), e);
            m_texts << e;
        }
        m_offset = new QCheckBox(QStringLiteral("显示对冲收付款单"), this);
        m_offset->setObjectName(QStringLiteral("CheckBox10"));
        form->addRow(m_offset);
        auto *buttons = new QDialogButtonBox(this);
        auto *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        ok->setObjectName(QStringLiteral("BitBtn1"));
        auto *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("BitBtn2"));
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            setProperty("ConditionText", cashGroupCondition(criteria()));
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
        setProperty("ConditionText", QString());
    }

    CashCriteria criteria() const
    {
        CashCriteria c;
        if (m_byDate->isChecked()) {
            c.dateFrom = m_from->date().toString(QStringLiteral("yyyy-MM-dd"));
            c.dateTo = m_to->date().toString(QStringLiteral("yyyy-MM-dd"));
        }
        // A box left on 全部 adds nothing.
        if (m_state->currentIndex() > 0)
            c.state = m_state->currentIndex() - 1;
        if (m_kind->currentIndex() > 0)
            c.kind = m_kind->currentIndex() - 1;
        if (m_type->currentIndex() > 0)
            c.type = m_type->currentIndex() - 1;
        QString *fields[] = {&c.code,    &c.company,   &c.op,      &c.emp,        &c.chargetype,
                             &c.chargeaccount, &c.chargeitem, &c.invoice, &c.invoiceno, &c.checkno,
                             &c.docno,   &c.department, &c.salesman, &c.remark};
        for (int i = 0; i < m_texts.size(); ++i)
            *fields[i] = m_texts[i]->text().trimmed();
        c.withOffsetBills = m_offset->isChecked();
        return c;
    }

private:
    QDateEdit *date(const char *name)
    {
        auto *d = new QDateEdit(QDate::currentDate(), this);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        return d;
    }
    QComboBox *choice(const char *name, const QStringList &items)
    {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        return c;
    }

    QCheckBox *m_byDate, *m_offset;
    QDateEdit *m_from, *m_to;
    QComboBox *m_state, *m_kind, *m_type;
    QList<QLineEdit *> m_texts;
};

const DialogRegistrar<CashSearchDialog> registration([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_AC_Cash_GroupCondition");
    info.caption = QStringLiteral("高级查询");
    info.reachedFrom = QStringLiteral("TForm_AC_Cash_Query1");
    return info;
}());

} // namespace

} // namespace vendrel::client::finance
