// SPDX-License-Identifier: GPL-3.0-or-later
// 高级查询 of the engineering lists (TForm_EP_Engineering_GroupCondition): criteria on
// engineering orders answered as one condition of the order list (query 193) that begins
// with " a.engineeringid>0"; the caller appends its own state part. Arguments DeskKind
// (0 confirm desk, 1 construction, 2 audit, any other the query desk: which states the
// state box offers) and HideGoodsFlags (1: no 需送货, 需安装, 赠品); answers the property
// "ConditionText" (empty after 取消(&C), Esc and the close box). The goods criteria make
// one exists clause joined by or: an order matches when one of its goods rows meets one of
// them. Dates compare by day, so that the last day's orders are listed whatever their time;
// a typed % or _ matches itself.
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

namespace vendrel::client::engineering {

namespace {

const QString kCaption = QStringLiteral("高级查询");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

enum class Input { Dates, Text, List, State, Flag };

struct Criterion {
    const char *checkBox;
    const char *caption;
    Input input;
    const char *control; // the edit or list; for dates the first picker's number
    const char *fragment;
    bool goods = false; // a piece of the goods rows' exists clause
};

// In the order their fragments are appended; the goods pieces in their own order.
const Criterion kCriteria[] = {
    {"CheckBox1", "制单日期", Input::Dates, "1",
     " and (convert(varchar,a.billdate,23)>='%1' and convert(varchar,a.billdate,23)<='%2')"},
    {"CheckBox2", "审核日期", Input::Dates, "3",
     " and (convert(varchar,a.empdate,23)>='%1' and convert(varchar,a.empdate,23)<='%2')"},
    {"CheckBox3", "单据编号", Input::Text, "Edit2", " and (a.billcode like '%%1%' escape '\\')"},
    {"CheckBox4", "单据状态", Input::State, "BoxBillState", " and (a.billstate=%1)"},
    {"CheckBox7", "客户名称", Input::Text, "Edit1",
     " and (d.name like '%%1%' escape '\\' or d.namecode like '%%1%' escape '\\')"},
    {"CheckBox18", "联系人", Input::Text, "Edit4", " and (a.linkman like '%%1%' escape '\\')"},
    {"CheckBox19", "联系电话", Input::Text, "Edit5", " and (a.phone like '%%1%' escape '\\')"},
    {"CheckBox16", "制单人", Input::List, "BoxOP", " and (a.opid=%1)"},
    {"CheckBox23", "审核人", Input::List, "BoxEMP", " and (a.empid=%1)"},
    {"CheckBox11", "业务部门", Input::List, "BoxDepartment", " and (a.departmentid=%1)"},
    // Engineering orders have no sale rows: the salesman is the order's.
    {"CheckBox14", "业务员", Input::List, "BoxSalesman", " and (a.salesmanid=%1)"},
    {"CheckBox8", "单据备注", Input::Text, "Edit6", " and (a.remark like '%%1%' escape '\\')"},
    {"CheckBox5", "仓库名称", Input::List, "BoxStore", " x.storeid=%1 or", true},
    {"CheckBox12", "产品编号", Input::Text, "Edit7", " y.tablecode like '%%1%' escape '\\' or", true},
    {"CheckBox13", "产品名称", Input::Text, "Edit8",
     " (y.name like '%%1%' escape '\\' or y.namecode like '%%1%' escape '\\') or", true},
    {"CheckBox9", "规格型号", Input::Text, "Edit3", " y.goodsmodal like '%%1%' escape '\\' or", true},
    {"CheckBox10", "需送货", Input::Flag, "", " x.deliver=1 or", true},
    {"CheckBox20", "需安装", Input::Flag, "", " x.install=1 or", true},
    {"CheckBox21", "赠品", Input::Flag, "", " x.qift=1 or", true},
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
};

// The states a desk kind offers, with the bill state each stands for.
QVector<frames::Choice> statesOf(int deskKind)
{
    switch (deskKind) {
    case 0: return {{QStringLiteral("待确认"), 0}, {QStringLiteral("已确认"), 1}};
    case 1: return {{QStringLiteral("待施工"), 2}};
    case 2: return {{QStringLiteral("待审核"), 3}};
    default:
        return {{QStringLiteral("待确认"), 0}, {QStringLiteral("已确认"), 1}, {QStringLiteral("待施工"), 2},
                {QStringLiteral("待审核"), 3}, {QStringLiteral("已结束"), 4}, {QStringLiteral("取消"), 20}};
    }
}

QString name(const char *latin) { return QString::fromLatin1(latin); }
QString pickerName(int n) { return QStringLiteral("DateTimePicker%1").arg(n); }

class EngineeringGroupCondition : public frames::FrameWindow {
public:
    explicit EngineeringGroupCondition(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_EP_Engineering_GroupCondition"));
        setWindowTitle(kCaption);
        auto *grid = new QGridLayout;
        int row = 0;
        for (const Criterion &c : kCriteria) {
            auto *box = new QCheckBox(QString::fromUtf8(c.caption), this);
            box->setObjectName(name(c.checkBox));
            grid->addWidget(box, row, 0);
            switch (c.input) {
            case Input::Dates:
                for (int k = 0; k < 2; ++k) {
                    auto *d = new QDateEdit(this);
                    d->setObjectName(pickerName(QString::fromLatin1(c.control).toInt() + k));
                    d->setDisplayFormat(kDateFormat);
                    d->setCalendarPopup(true);
                    grid->addWidget(d, row, 1 + k);
                }
                break;
            case Input::Text: {
                auto *e = new QLineEdit(this);
                e->setObjectName(name(c.control));
                grid->addWidget(e, row, 1, 1, 2);
                break;
            }
            case Input::List:
            case Input::State: {
                auto *l = new QComboBox(this);
                l->setObjectName(name(c.control));
                l->setMaxVisibleItems(20);
                grid->addWidget(l, row, 1, 1, 2);
                break;
            }
            case Input::Flag:
                break;
            }
            ++row;
        }
        findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
        for (const ListSource &s : kLists)
            FillComboFromQuery(0, findChild<QComboBox *>(name(s.control)), s.query, QString::fromLatin1(s.condition),
                               QStringLiteral("name"), name(s.id));
        auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
        ok->setObjectName(QStringLiteral("BitBtn2"));
        auto *no = new QPushButton(QStringLiteral("取消(&C)"), this);
        no->setObjectName(QStringLiteral("BitBtn3"));
        connect(ok, &QPushButton::clicked, this, [this] {
            setProperty("ConditionText", buildCondition());
            accept();
        });
        connect(no, &QPushButton::clicked, this, [this] {
            setProperty("ConditionText", QString());
            reject();
        });
        auto *buttons = new QVBoxLayout;
        buttons->addWidget(ok);
        buttons->addWidget(no);
        buttons->addStretch();
        auto *lay = new QHBoxLayout(this);
        lay->addLayout(grid, 1);
        lay->addLayout(buttons);
        setProperty("ConditionText", QString());
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        auto *states = findChild<QComboBox *>(QStringLiteral("BoxBillState"));
        for (const frames::Choice &s : statesOf(property("DeskKind").toInt()))
            states->addItem(s.text, s.value);
        states->setCurrentIndex(-1);
        if (property("HideGoodsFlags").toInt() == 1)
            for (const char *f : {"CheckBox10", "CheckBox20", "CheckBox21"}) {
                auto *b = findChild<QCheckBox *>(name(f));
                b->setChecked(false);
                b->hide();
            }
        const QDate today = frames::deskToday()();
        for (int n : {1, 3}) {
            findChild<QDateEdit *>(pickerName(n))->setDate(QDate(today.year(), today.month(), 1));
            findChild<QDateEdit *>(pickerName(n + 1))->setDate(today);
        }
    }

private:
    QString buildCondition() const
    {
        QString out = QStringLiteral(" a.engineeringid>0"), goods;
        for (const Criterion &c : kCriteria) {
            const auto *box = findChild<QCheckBox *>(name(c.checkBox));
            if (!box->isChecked())
                continue;
            const QString fragment = QString::fromUtf8(c.fragment);
            QString piece;
            switch (c.input) {
            case Input::Dates: {
                const int first = QString::fromLatin1(c.control).toInt();
                piece = fragment.arg(findChild<QDateEdit *>(pickerName(first))->date().toString(kDateFormat),
                                     findChild<QDateEdit *>(pickerName(first + 1))->date().toString(kDateFormat));
                break;
            }
            case Input::Text:
                if (const QString typed = findChild<QLineEdit *>(name(c.control))->text(); !typed.isEmpty())
                    piece = QString(fragment).replace(QStringLiteral("%1"), frames::likeText(typed));
                break;
            case Input::List:
                if (const QComboBox *l = findChild<QComboBox *>(name(c.control)); !l->currentText().isEmpty())
                    piece = fragment.arg(ComboItemId(l));
                break;
            case Input::State:
                // A state ticked without a chosen one adds nothing.
                if (const QComboBox *l = findChild<QComboBox *>(name(c.control)); l->currentIndex() >= 0)
                    piece = fragment.arg(l->currentData().toInt());
                break;
            case Input::Flag:
                piece = fragment;
                break;
            }
            (c.goods ? goods : out) += piece;
        }
        if (!goods.isEmpty()) {
            goods.chop(2); // the last "or"
            out += QStringLiteral(" and exists(select 1 from ep_engineeringdetail x left join aa_goods y on "
                                  "x.goodsid=y.goodsid where a.engineeringid=x.engineeringid and (") +
                   goods + QStringLiteral("))");
        }
        return out;
    }

    bool m_shown = false;
};

const frames::DialogRegistrar<EngineeringGroupCondition> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_EP_Engineering_GroupCondition");
    info.caption = kCaption;
    info.args = {{QStringLiteral("DeskKind"), 0}, {QStringLiteral("HideGoodsFlags"), 0}};
    info.reachedFrom = QStringLiteral("the engineering desks and TForm_EP_Control_Finish (高级查询)");
    return info;
}());

} // namespace

} // namespace vendrel::client::engineering
