// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 of the sale bills (TForm_SS_Sale_GroupCondition): 23 criteria on sale bills,
// answered as one condition over query 59 (a the bill, d the customer, k the shop) in the
// property "ConditionText": " a.saleid>0", the header parts joined by and, then the row
// parts joined by or inside one exists over the bill's rows (x) and their goods (y).
// Empty after 取消(&C), Esc and the close box. A caller fixes boxes through its arguments
// FixedBillState and FixedBillType (the item's position; the box is ticked and locked).
//
// Rules: dates compare whole days (from the start of the first day to before the day
// after the last); a start after the end is refused ("开始日期不能大于结束日期！") and
// the dialog stays; a ticked box without an input, or a fixed list without a choice,
// adds nothing; typed % and _ match themselves.
// Written by hand like the repair lists' 高级查询: no frame answers a condition text from
// a grid of criteria.
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/querydesk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::sales {

namespace {

const QString kCaption = QStringLiteral("高级查询");
const QString kStart = QStringLiteral(" a.saleid>0");
const QString kBadRange = QStringLiteral("开始日期不能大于结束日期！");

enum class Input { Dates, Text, List, Fixed, Flag };
enum class Part { Header, Row };

struct Criterion {
    const char *checkBox;
    const char *caption;
    Input input;
    const char *control; // the edit or list; for dates the first picker's number
    Part part;
    const char *fragment; // %1 the input (dates: the column's range condition)
};

// The criteria in the order their parts are appended, laid out two to a row.
const Criterion kCriteria[] = {
    {"CheckBox1", "制单日期", Input::Dates, "1", Part::Header, "a.billdate"},
    {"CheckBox2", "审核日期", Input::Dates, "3", Part::Header, "a.empdate"},
    {"CheckBox3", "单据编号", Input::Text, "Edit2", Part::Header, " and (a.billcode like '%%1%' escape '\\')"},
    {"CheckBox4", "单据状态", Input::Fixed, "BoxBillState", Part::Header, " and (a.billstate=%1)"},
    {"CheckBox15", "单据属性", Input::Fixed, "BoxTypeflag", Part::Header, " and (a.typeflag=%1)"},
    {"CheckBox6", "单据类别", Input::Fixed, "BoxBillType", Part::Header, " and (a.billtype=%1)"},
    {"CheckBox17", "销售类型", Input::Fixed, "BoxSaleType", Part::Header, " and (a.saletype=%1)"},
    {"CheckBox7", "客户名称", Input::Text, "Edit1", Part::Header,
     " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
    {"CheckBox18", "联系人", Input::Text, "Edit4", Part::Header, " and (a.linkman like '%%1%' escape '\\')"},
    {"CheckBox19", "联系电话", Input::Text, "Edit5", Part::Header, " and (a.phone like '%%1%' escape '\\')"},
    {"CheckBox5", "仓库名称", Input::List, "BoxStore", Part::Row, " x.storeid=%1 or"},
    {"CheckBox12", "产品编号", Input::Text, "Edit7", Part::Row, " y.tablecode like '%%1%' escape '\\' or"},
    {"CheckBox13", "产品名称", Input::Text, "Edit8", Part::Row,
     " (y.name like '%%1%' escape '\\' or y.namecode like '%%1%' escape '\\') or"},
    {"CheckBox9", "规格型号", Input::Text, "Edit3", Part::Row, " y.goodsmodal like '%%1%' escape '\\' or"},
    {"CheckBox16", "制单人", Input::List, "BoxOP", Part::Header, " and (a.opid=%1)"},
    {"CheckBox23", "审核人", Input::List, "BoxEMP", Part::Header, " and (a.empid=%1)"},
    {"CheckBox24", "购买商场", Input::Text, "BoxShop", Part::Header,
     " and (k.name like '%%1%' escape '\\' or k.namecode like '%%1%' escape '\\')"},
    {"CheckBox11", "业务部门", Input::List, "BoxDepartment", Part::Header, " and (a.departmentid=%1)"},
    {"CheckBox14", "业务员", Input::List, "BoxSalesman", Part::Header,
     " and (a.salesmanid=%1 or exists(select 1 from ss_saledetail x where a.saleid=x.saleid and x.salesmanid=%1))"},
    {"CheckBox8", "单据备注", Input::Text, "Edit6", Part::Header, " and (a.remark like '%%1%' escape '\\')"},
    {"CheckBox10", "需送货", Input::Flag, "", Part::Row, " x.deliver=1 or"},
    {"CheckBox20", "需安装", Input::Flag, "", Part::Row, " x.install=1 or"},
    {"CheckBox21", "赠品", Input::Flag, "", Part::Row, " x.qift=1 or"},
};

struct ListSource {
    const char *control;
    int query;
    const char *condition;
    const char *id;
};
const ListSource kLists[] = {
    {"BoxStore", 24, " a.useflag=0", "storeid"},
    {"BoxOP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxEMP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
    {"BoxDepartment", 25, "", "departmentid"},
    {"BoxSalesman", 35, " a.useflag=0 and a.salesman=1", "staffid"},
    {"BoxShop", 44, " a.useflag=0 and a.shop=1 and a.companyid>1", "companyid"},
};

struct Fixed {
    const char *control;
    QVector<frames::Choice> items;
};
const Fixed kFixed[] = {
    {"BoxBillState", {{"待审核", 0}, {"已审核", 1}}},
    {"BoxTypeflag", {{"零售", 0}, {"批发", 1}}},
    {"BoxBillType", {{"销售出库", 0}, {"销售退货", 1}}},
    {"BoxSaleType", {{"普通销售", 0}, {"家电下乡", 1}, {"以旧换新", 2}, {"节能补贴", 5}}},
};

QString name(const char *latin) { return QString::fromLatin1(latin); }
QString pickerName(int n) { return QStringLiteral("DateTimePicker%1").arg(n); }

class SaleFilter : public frames::FrameWindow {
public:
    explicit SaleFilter(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_SS_Sale_GroupCondition"));
        setWindowTitle(kCaption);
        setProperty("ConditionText", QString());
        auto *grid = new QGridLayout;
        int cell = 0;
        for (const Criterion &c : kCriteria) {
            // Dates and the flags take a row of their own; the others go two to a row.
            const bool wide = c.input == Input::Dates;
            if (wide && cell % 2)
                ++cell;
            const int row = cell / 2, column = (cell % 2) * 3;
            auto *box = new QCheckBox(QString::fromUtf8(c.caption), this);
            box->setObjectName(name(c.checkBox));
            grid->addWidget(box, row, column);
            addInput(c, grid, row, column + 1);
            cell += wide ? 2 : 1;
        }
        findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
        for (const Fixed &f : kFixed) {
            auto *l = findChild<QComboBox *>(name(f.control));
            for (const frames::Choice &c : f.items)
                l->addItem(c.text, c.value);
            l->setCurrentIndex(-1);
        }
        for (const ListSource &s : kLists)
            FillComboFromQuery(0, findChild<QComboBox *>(name(s.control)), s.query, QString::fromLatin1(s.condition),
                               QStringLiteral("name"), name(s.id));
        findChild<QComboBox *>(QStringLiteral("BoxShop"))->setEditable(true);

        auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
        ok->setObjectName(QStringLiteral("BitBtn2"));
        auto *no = new QPushButton(QStringLiteral("取消(&C)"), this);
        no->setObjectName(QStringLiteral("BitBtn3"));
        connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
        connect(no, &QPushButton::clicked, this, [this] {
            setProperty("ConditionText", QString());
            reject();
        });
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(no);
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(grid);
        lay->addLayout(buttons);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        fix("FixedBillState", "CheckBox4", "BoxBillState");
        fix("FixedBillType", "CheckBox6", "BoxBillType");
        const QDate today = frames::deskToday()();
        for (int n : {1, 3}) {
            findChild<QDateEdit *>(pickerName(n))->setDate(QDate(today.year(), today.month(), 1));
            findChild<QDateEdit *>(pickerName(n + 1))->setDate(today);
        }
    }

private:
    void addInput(const Criterion &c, QGridLayout *grid, int row, int column)
    {
        switch (c.input) {
        case Input::Dates: {
            const int first = QString::fromLatin1(c.control).toInt();
            for (int k = 0; k < 2; ++k) {
                auto *d = new QDateEdit(this);
                d->setObjectName(pickerName(first + k));
                d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                d->setCalendarPopup(true);
                grid->addWidget(d, row, column + k);
            }
            break;
        }
        case Input::Text:
            if (QString::fromLatin1(c.control).startsWith(QLatin1String("Box"))) {
                auto *l = new QComboBox(this);
                l->setObjectName(name(c.control));
                grid->addWidget(l, row, column, 1, 2);
                break;
            }
            [[fallthrough]];
        default:
            if (c.input == Input::Flag)
                break;
            QWidget *w = c.input == Input::Text ? static_cast<QWidget *>(new QLineEdit(this))
                                                : static_cast<QWidget *>(new QComboBox(this));
            w->setObjectName(name(c.control));
            grid->addWidget(w, row, column, 1, 2);
            break;
        }
    }

    void fix(const char *argument, const char *checkBox, const char *list)
    {
        const QVariant v = property(argument);
        if (!v.isValid() || v.toInt() < 0)
            return;
        auto *box = findChild<QCheckBox *>(name(checkBox));
        auto *l = findChild<QComboBox *>(name(list));
        box->setChecked(true);
        box->setEnabled(false);
        l->setCurrentIndex(v.toInt());
        l->setEnabled(false);
    }

    QString typedText(const Criterion &c) const
    {
        if (auto *e = findChild<QLineEdit *>(name(c.control)))
            return e->text();
        auto *l = findChild<QComboBox *>(name(c.control));
        return l ? l->currentText() : QString();
    }

    // The condition, or nothing when a date range runs backwards.
    std::optional<QString> condition() const
    {
        QString out = kStart, rows;
        for (const Criterion &c : kCriteria) {
            if (!findChild<QCheckBox *>(name(c.checkBox))->isChecked())
                continue;
            const QString fragment = QString::fromUtf8(c.fragment);
            QString part;
            switch (c.input) {
            case Input::Dates: {
                const int first = QString::fromLatin1(c.control).toInt();
                const QDate from = findChild<QDateEdit *>(pickerName(first))->date();
                const QDate to = findChild<QDateEdit *>(pickerName(first + 1))->date();
                if (from > to)
                    return std::nullopt;
                part = QStringLiteral(" and (") + frames::dateRangeCondition(fragment, from, to).mid(1) +
                       QLatin1Char(')');
                break;
            }
            case Input::Text:
                if (const QString typed = typedText(c); !typed.isEmpty())
                    part = QString(fragment).replace(QStringLiteral("%1"), frames::likeText(typed));
                break;
            case Input::List: {
                const QComboBox *l = findChild<QComboBox *>(name(c.control));
                if (!l->currentText().isEmpty())
                    part = QString(fragment).replace(QStringLiteral("%1"), QString::number(ComboItemId(l)));
                break;
            }
            case Input::Fixed: {
                const QComboBox *l = findChild<QComboBox *>(name(c.control));
                if (l->currentIndex() >= 0)
                    part = fragment.arg(l->currentData().toInt());
                break;
            }
            case Input::Flag: part = fragment; break;
            }
            (c.part == Part::Header ? out : rows) += part;
        }
        if (!rows.isEmpty())
            out += QStringLiteral(" and exists(select 1 from ss_saledetail x left join aa_goods y on "
                                  "x.goodsid=y.goodsid where a.saleid=x.saleid and (") +
                   rows.chopped(2) + QStringLiteral("))");
        return out;
    }

    void confirm()
    {
        const std::optional<QString> c = condition();
        if (!c) {
            ShowMessage(this, kBadRange);
            return;
        }
        setProperty("ConditionText", *c);
        accept();
    }
};

const frames::DialogRegistrar<SaleFilter> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_SS_Sale_GroupCondition");
    info.caption = kCaption;
    info.reachedFrom = QStringLiteral("TForm_SS_Sale_Select1, TForm_SS_Sale_Select3");
    return info;
}());

} // namespace

} // namespace vendrel::client::sales
