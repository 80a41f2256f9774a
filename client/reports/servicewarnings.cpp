// SPDX-License-Identifier: GPL-3.0-or-later
// 预警服务配件 (TForm_RE_SE_Detail2): the due service-plan warnings, one goods line of an
// installation or repair order a row (RE_AllReport family 10; the navigation page opens
// it modally). 单据 opens the order in the viewer of its kind; 更多操作 acts on the
// current warning through RE_Detail2: 终止 stops it, 转事务登记 turns it into a job of the
// type 待办 (made once when missing), 转维修登记 and 转安装登记 into a repair or an
// installation order with the choices of 基本选项 (TForm_AA_BasicChoice). A successful
// action reloads the list and stays on the order the current row was of (of its kind:
// an installation and a repair order may share a number).
//
// The lists sent name the new record's columns as the registration forms do; the server
// takes only the choices from them (the job type, the mode, category, priority, time
// limit and points) and the rest from the warning's order (server/procs/service_warnings.cpp).
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/reports/reportframe.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace vendrel::client::reports {

namespace {

using frames::Column;

const QString kJobType = QStringLiteral("待办");

// One action of 更多操作.
struct Action {
    const char *command; // the menu item
    const char *caption;
    int code;          // RE_Detail2's action
    const char *right; // empty: none
    const char *success;
    const char *failure;
    int choiceKind = -1; // 基本选项's OrderKind; -1 none
};
const Action kActions[] = {
    {"MenuItem1", "终止", 0, "", "", "终止失败！"},
    {"N7", "转事务登记", 1, "2400703", "转事务登记成功！", "转事务登记失败！"},
    {"N8", "转维修登记", 2, "1400103", "转维修登记成功！", "转维修登记失败！", 0},
    {"N9", "转安装登记", 3, "0900103", "转安装登记成功！", "转安装登记失败！", 1},
};

// A column and value list in the manner of AA_Insert1.
class Lists {
public:
    void text(const char *column, const QVariant &v)
    {
        add(column, QLatin1Char('\'') + QuoteSql(v.toString()) + QLatin1Char('\''));
    }
    void number(const char *column, const QString &v) { add(column, v); }
    void id(const char *column, qint64 v)
    {
        if (v != 0)
            add(column, QString::number(v));
    }
    QString columns() const { return m_columns.join(QLatin1Char(',')); }
    QString values() const { return m_values.join(QLatin1Char(',')); }

private:
    void add(const char *column, const QString &value)
    {
        m_columns << QString::fromLatin1(column);
        m_values << value;
    }
    QStringList m_columns, m_values;
};

qint64 idOf(const RowSet &rows, const char *field) { return rows.fieldValue(QString::fromLatin1(field)).toLongLong(); }
QVariant fieldOf(const RowSet &rows, const char *field) { return rows.fieldValue(QString::fromLatin1(field)); }

// The job type 待办: found by name, else added; 0 when neither worked (the message shown).
qint64 jobType(ReportWindow &w)
{
    RowSet found;
    if (RunQuery({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("54"), QStringLiteral("1"),
                  QStringLiteral(" name='%1'").arg(kJobType)}) == 0 &&
        OpenDataset(found) && !found.isEmpty())
        return found.value(0, u"jobtypeid").toLongLong();
    const frames::WriteAnswer a = frames::callServer([](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({QStringLiteral("aa_jobtype"), QStringLiteral("name,namecode"),
                                 QStringLiteral("'%1','DB'").arg(kJobType), QStringLiteral("name='%1'").arg(kJobType),
                                 QStringLiteral("事务类别"), QStringLiteral("jobtypeid")});
        return d.AA_Insert1(in, res);
    });
    return frames::reportWrite(&w, a, QStringLiteral("保存失败！")) ? a.number(1) : 0;
}

// The lists of a job from the current row.
Lists jobLists(ReportWindow &w)
{
    const RowSet &r = w.rows();
    Lists l;
    l.text("billdate", workstationStamp());
    l.number("billstate", QStringLiteral("0"));
    l.number("opid", QString::number(clientContext().currentStaffId()));
    const qint64 type = jobType(w);
    l.id("jobtypeid", type);
    l.id("customerid", idOf(r, "customerid"));
    l.text("linkman", fieldOf(r, "by_linkman"));
    l.text("phone", fieldOf(r, "by_phone"));
    l.text("adr", fieldOf(r, "by_adr"));
    l.id("departmentid", idOf(r, "departmentid"));
    l.id("salesmanid", idOf(r, "salesmanid"));
    return l;
}

// The lists of an order from the current row and the choices of 基本选项; nothing when
// the dialog was left without 确定.
std::optional<Lists> orderLists(ReportWindow &w, int kind)
{
    const auto choice = frames::runRegisteredForm(&w, QStringLiteral("TForm_AA_BasicChoice"),
                                                  {{QStringLiteral("OrderKind"), kind}}, QStringLiteral("基本选项"));
    if (!choice || !choice->property("Confirmed").toBool())
        return std::nullopt;
    const RowSet &r = w.rows();
    const auto decimal = [](double v) { return QString::number(v, 'g', 15); };
    Lists l;
    l.number(kind == 0 ? "repairmodeid" : "installmodeid",
             QString::number(choice->property("ServiceModeId").toLongLong()));
    l.text("billdate", workstationStamp());
    l.number("customerid", QString::number(idOf(r, "customerid")));
    l.number("opid", QString::number(clientContext().currentStaffId()));
    l.text("linkman", fieldOf(r, "by_linkman"));
    l.text("phone", fieldOf(r, "by_phone"));
    l.text("adr", fieldOf(r, "by_adr"));
    l.number("billtype", QString::number(choice->property("BillType").toInt()));
    l.id("priorityid", choice->property("PriorityId").toLongLong());
    for (const char *c : {"departmentid", "salesmanid", "brandid", "repairtypeid", "repairmodalid"})
        l.id(c, idOf(r, c));
    l.text("sn1", fieldOf(r, "by_sn1"));
    l.text("sn2", fieldOf(r, "by_sn2"));
    l.text("affix", fieldOf(r, "by_affix"));
    if (const double days = choice->property("TimeLimit").toDouble(); days > 0)
        l.number("timelimit", decimal(days));
    if (const double points = choice->property("Points").toDouble(); points > 0)
        l.number("performancepoint", decimal(points));
    return l;
}

// Reloads and moves to the first row of the order the current row was of, when the
// list no longer starts with it. An order is known by its kind and its id: an
// installation and a repair order may have one number, each in its own table.
void reloadKeepingOrder(ReportWindow &w)
{
    const auto orderOf = [](const RowSet &rows, int row) {
        return std::pair(rows.value(row, u"by_billstate").toString(), rows.value(row, u"workdetailid").toLongLong());
    };
    const auto order = orderOf(w.rows(), w.rows().currentRow());
    w.load();
    RowSet &rows = w.rows();
    if (rows.isEmpty() || orderOf(rows, 0) == order)
        return;
    for (int i = 0; i < rows.rowCount(); ++i)
        if (orderOf(rows, i) == order) {
            rows.setCurrentRow(i);
            return;
        }
}

// The key of the last action's call on a warning, kept while its answer is lost: the
// warning's next action sends it again, whatever it is now, until an answer comes or an
// action goes to another warning.
struct ActionKey : QObject {
    using QObject::QObject;
    qint64 line = 0;
    net::NewRecordKey key;
};

void run(ReportWindow &w, const Action &a, ActionKey &key)
{
    if (w.rows().isEmpty())
        return;
    if (*a.right && !CheckRight(QString::fromLatin1(a.right), &w))
        return;
    if (!AskYesNo(&w, QStringLiteral("是否确定【%1】该预警服务配件单？").arg(QString::fromUtf8(a.caption))))
        return;
    // A stop sends the lists the last conversion left: the server reads none for it.
    Lists l;
    if (a.code == 1) {
        l = jobLists(w);
    } else if (a.choiceKind >= 0) {
        const std::optional<Lists> chosen = orderLists(w, a.choiceKind);
        if (!chosen)
            return;
        l = *chosen;
    }
    if (a.code != 0) {
        w.setProperty("ActionColumns", l.columns());
        w.setProperty("ActionValues", l.values());
    }
    const qint64 lineId = idOf(w.rows(), "goodsdetailid");
    if (lineId != key.line) {
        key.key.forget(); // an action whose answer was lost is not another warning's
        key.line = lineId;
    }
    const QString line = QString::number(lineId);
    const frames::WriteAnswer answer = frames::callServer(key.key, [&](AppSrvDisp &d, QVariant &res) {
        QVariant in =
            requestOf({QString::number(a.code), line, QString::number(clientContext().currentStaffId()),
                       w.property("ActionColumns").toString(), w.property("ActionValues").toString(), QString()});
        return d.RE_Detail2(in, res);
    });
    if (!frames::reportWrite(&w, answer, QString::fromUtf8(a.failure)))
        return;
    if (*a.success)
        ShowMessage(&w, QString::fromUtf8(a.success));
    reloadKeepingOrder(w);
}

// 更多操作 at the left of the button bar, with the four actions.
void addActions(ReportWindow &w)
{
    w.setProperty("ActionColumns", QString());
    w.setProperty("ActionValues", QString());
    auto *bar = w.findChild<QWidget *>(QStringLiteral("Panel3"));
    auto *layout = bar ? qobject_cast<QHBoxLayout *>(bar->layout()) : nullptr;
    if (!layout)
        return;
    auto *menu = new QMenu(&w);
    menu->setObjectName(QStringLiteral("AutoResfreshPop1"));
    auto *key = new ActionKey(&w);
    for (const Action &a : kActions)
        menu->addAction(w.addCommand(
            QString::fromLatin1(a.command), QString::fromUtf8(a.caption), {}, [&w, &a, key] { run(w, a, *key); },
            false));
    auto *more = new QToolButton(bar);
    more->setObjectName(QStringLiteral("SpdOperator"));
    more->setText(QStringLiteral("更多操作"));
    more->setAutoRaise(true);
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    layout->insertWidget(0, more);
}

Column plain(const char *field, const char *title, int width = 90)
{
    return {.field = QString::fromLatin1(field), .title = QString::fromUtf8(title), .width = width};
}

const ReportRegistrar warnings({
    .formClass = "TForm_RE_SE_Detail2",
    .caption = "预警服务配件",
    .family = 10,
    .columns = {plain("by_billstate", "单据类型", 70),
                {.field = "warningdate", .title = "预警日期", .width = 80, .display = frames::Display::Date},
                plain("by_billcode", "服务单号", 110),
                plain("by_goodsno", "编号"),
                plain("by_goodsname", "名称", 120),
                plain("by_goodsmodal", "规格型号"),
                plain("by_goodsunit", "单位", 50),
                plain("by_customer", "客户名称", 120),
                plain("by_linkman", "联系人", 70),
                plain("by_phone", "联系电话", 100),
                plain("by_adr", "地址", 150),
                plain("by_brand", "机器品牌"),
                plain("by_repairtype", "机器类别"),
                plain("by_repairmodal", "机器型号"),
                plain("by_sn1", "序列号1", 110),
                plain("by_sn2", "序列号2", 110),
                plain("by_face", "机器外观"),
                plain("by_affix", "附件"),
                plain("by_department", "业务部门"),
                plain("by_salesman", "业务员", 70),
                plain("remark", "备注", 150)},
    .source = {.typeField = QStringLiteral("by_billstate"),
               .forms = {{QStringLiteral("安装业务"), QStringLiteral("TForm_IS_Detail"), 12},
                         {QStringLiteral("维修业务"), QStringLiteral("TForm_RP_Detail"), 13}},
               .idField = QStringLiteral("workdetailid")},
    .modal = true,
    .reachedFrom = "TForm_Welcome (预警服务配件)",
    .footer = false,
    .prepare = addActions,
});

} // namespace

} // namespace vendrel::client::reports
