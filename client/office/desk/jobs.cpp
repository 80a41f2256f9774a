// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs after their registration: 事务处理 (the registered jobs, handled with an advice and
// a result type), 事务审核 (the handled jobs, approved) and 事务查询 (the jobs of a period,
// deleted there). All three list query 125 and send their step as one bill save of
// family 6: kind 0 handles, 1 approves, 2 deletes; the server keeps the states.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/otheroperations.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/session/appsrvdisp.h"
#include "common/text.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

namespace vendrel::client::office {

namespace {

using frames::Column;
using frames::Command;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;
using frames::PagedListDecl;
using frames::SearchMode;
using frames::WriteAnswer;

const QString kNoRight = QStringLiteral("您没有此项权限，请联系管理员！");
const QString kAdviceTooLong = QStringLiteral("处理意见太长！");
const QString kHandleAsk = QStringLiteral("该事务单是否确定【处理完成】？");
const QString kHandleFailed = QStringLiteral("处理完成失败！");
const QString kHandled = QStringLiteral("【处理完成】成功，转入【事务审核】中！");
const QString kApproveAsk = QStringLiteral("该事务单是否确定【审核通过】？");
const QString kApproveFailed = QStringLiteral("审核通过失败！");
const QString kApproved = QStringLiteral("【审核通过】成功！");
const QString kDeleteAsk = QStringLiteral("该事务单是否确定【删除】？");
const QString kDeleteFailed = QStringLiteral("该事务单【删除】失败！");
const QString kDeleted = QStringLiteral("【删除】成功！");
constexpr int kAdviceBytes = 100;
constexpr int kJobLogKind = 19;

QString like(const QString &column) { return likeColumn(column); }
QString nameLike(const QString &alias)
{
    return QStringLiteral(" (") + like(alias + QStringLiteral(".name")) + QStringLiteral(" or ") +
           like(alias + QStringLiteral(".namecode")) + QStringLiteral(") ");
}
QString columnLike(const QString &column) { return QLatin1Char(' ') + like(column) + QLatin1Char(' '); }

const QStringList kStates = {QStringLiteral("已登记"), QStringLiteral("已处理"), QStringLiteral("已审核")};

PagedList &listOf(FrameWindow &w) { return static_cast<PagedList &>(w); }

QVector<Column> stepColumns()
{
    return {{.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "by_jobtype", .title = "事务类别", .width = 70},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "linkman", .title = "联系人", .width = 80},
            {.field = "phone", .title = "联系电话", .width = 80},
            {.field = "adr", .title = "地址", .width = 100},
            {.field = "by_department", .title = "业务部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 80},
            {.field = "by_op", .title = "制单人", .width = 80},
            {.field = "billdate", .title = "登记时间", .width = 125, .display = Display::DateTime},
            {.field = "remark", .title = "备注", .width = 150}};
}

QVector<Column> queryColumns()
{
    return {{.field = "by_billstate", .title = "单据状态", .width = 60},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "by_jobtype", .title = "事务类别", .width = 70},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "linkman", .title = "联系人", .width = 80},
            {.field = "phone", .title = "联系电话", .width = 80},
            {.field = "adr", .title = "地址", .width = 100},
            {.field = "advice", .title = "处理建议", .width = 150},
            {.field = "by_telresult", .title = "处理结果", .width = 80},
            {.field = "by_result", .title = "处理人", .width = 80},
            {.field = "resultdate", .title = "处理时间", .width = 125, .display = Display::DateTime},
            {.field = "by_department", .title = "业务部门", .width = 80},
            {.field = "by_salesman", .title = "业务员", .width = 80},
            {.field = "by_op", .title = "制单人", .width = 80},
            {.field = "billdate", .title = "登记时间", .width = 125, .display = Display::DateTime},
            {.field = "by_emp", .title = "审核人", .width = 80},
            {.field = "empdate", .title = "审核时间", .width = 125, .display = Display::DateTime},
            {.field = "content", .title = "事务内容", .width = 150},
            {.field = "remark", .title = "备注", .width = 150}};
}

// The bill save of one job step: kind 0 handle (header changed by `change`, or unchanged
// when empty), 1 approve, 2 delete; always with the step flag.
WriteAnswer jobStep(int kind, qint64 id, const QString &change)
{
    return frames::callServer([&](AppSrvDisp &d, QVariant &result) {
        QVariant master = requestOf({QStringLiteral("6"), QString::number(kind),
                                     change.isEmpty() ? QStringLiteral("0") : QStringLiteral("2"), QString::number(id),
                                     QStringLiteral("jobdetailid"), QString(), change, QStringLiteral("0"),
                                     QStringLiteral("0"), QStringLiteral("0"),
                                     QString::number(clientContext().currentStaffId()), QStringLiteral("1"), QString()});
        QVariant none = requestArray({});
        QVariant n2 = none, n3 = none;
        return d.AA_EditBill(master, none, n2, n3, result);
    });
}

// The step on the current row: right, question, request; a success drops the row from
// the list without asking the server again. A step whose answer never came may have
// been taken: the list is read again and shows what the server holds.
bool runStep(FrameWindow &w, int kind, const QString &right, const QString &ask, const QString &change,
             const QString &failed, const QString &done)
{
    PagedList &list = listOf(w);
    RowSet &rows = list.rows();
    if (rows.isEmpty() || rows.currentRow() < 0)
        return false;
    if (!HasRight(right)) {
        ShowMessage(&w, kNoRight);
        return false;
    }
    if (!AskYesNo(&w, ask))
        return false;
    const WriteAnswer a = jobStep(kind, rows.fieldValue(u"jobdetailid").toLongLong(), change);
    if (!frames::reportWrite(&w, a, failed)) {
        if (a.unanswered)
            list.refresh();
        return false;
    }
    rows.deleteRow(rows.currentRow());
    rows.acceptChanges();
    ShowMessage(&w, done);
    return true;
}

void handle(FrameWindow &w)
{
    PagedList &list = listOf(w);
    if (list.rows().isEmpty())
        return;
    if (!HasRight(QStringLiteral("2400807"))) {
        ShowMessage(&w, kNoRight);
        return;
    }
    // 处理完成's key leaves the focus in the box: a result typed and not picked is settled
    // first, never sent as no result while the box shows it.
    if (!frames::settlePickers(&w))
        return;
    auto *advice = w.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *result = w.findChild<frames::PickerCombo *>(QStringLiteral("ComboBox2"));
    const QString text = advice ? advice->toPlainText() : QString();
    if (vendrel::textWidth(text) > kAdviceBytes) {
        ShowMessage(&w, kAdviceTooLong);
        if (advice)
            advice->setFocus();
        return;
    }
    const qint64 resultId = result ? result->chosenId() : 0;
    if (!runStep(w, 0, QStringLiteral("2400807"), kHandleAsk, jobHandlingText(text, resultId), kHandleFailed, kHandled))
        return;
    if (advice)
        advice->clear();
    if (result)
        result->setChosen(0, QString());
}

Command logCommand()
{
    return {.name = "N3",
            .caption = "操作日志",
            .shortcut = QKeySequence(Qt::CTRL | Qt::Key_L),
            .run = [](FrameWindow &w) {
                ShowOperationLog(listOf(w).rows().fieldValue(u"jobdetailid").toLongLong(), kJobLogKind);
            }};
}

QLabel *label(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    return l;
}

QPlainTextEdit *rowMemo(const QString &name, QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setReadOnly(true);
    return m;
}

// The current row's texts on the side panel, written as the grids write them (a time
// "yyyy-MM-dd HH:mm:ss").
void showRow(PagedList &list, const QVector<std::pair<QString, QString>> &fields)
{
    const RowSet &rows = list.rows();
    for (const auto &[name, field] : fields) {
        const int f = rows.fieldIndex(field);
        const QString text =
            rows.isEmpty() || f < 0 ? QString() : valueText(rows.fieldValue(field), rows.field(f).type);
        if (auto *m = list.findChild<QPlainTextEdit *>(name))
            m->setPlainText(text);
        else if (auto *l = list.findChild<QLineEdit *>(name))
            l->setText(text);
    }
}

// The panel right of the list that holds the side buttons: the form's own controls go
// over them (built once, before the first load).
QVBoxLayout *sidePanel(PagedList &list)
{
    auto *panel = list.findChild<QWidget *>(QStringLiteral("Panel8"));
    panel->setFixedWidth(180);
    return static_cast<QVBoxLayout *>(panel->layout());
}

// The side buttons, the help link and the stretch the frame put first (the first `head`
// items) go under the controls added since.
void moveButtonsDown(QVBoxLayout *side, int head)
{
    QList<QLayoutItem *> first;
    for (int i = 0; i < head && side->count() > 0; ++i)
        first << side->takeAt(0);
    for (QLayoutItem *item : first)
        side->addItem(item);
}

QVector<SearchMode> modesOf(bool queryWindow)
{
    QVector<SearchMode> out;
    for (const JobMode &m : jobModes(queryWindow))
        // The state search is built by the query window's own search (its condition here
        // only keeps the mode from counting as 显示全部).
        out.append({.caption = m.caption, .condition = m.condition.isEmpty() ? QStringLiteral("%1") : m.condition});
    out.append({.caption = QStringLiteral("显示全部")});
    return out;
}

PagedListDecl stepList(const char *formClass, const char *caption, int state, const char *item)
{
    const QString base = QStringLiteral(" (a.billstate=%1)").arg(state);
    return {.formClass = QString::fromLatin1(formClass),
            .caption = QString::fromUtf8(caption),
            .query = 125,
            .condition = base,
            .searchSuffix = QStringLiteral(" and (a.billstate=%1) ").arg(state),
            .table = QStringLiteral("oa_jobdetail"),
            .key = QStringLiteral("jobdetailid"),
            .codeField = QStringLiteral("billcode"),
            .rightItem = QString::fromLatin1(item),
            .columns = stepColumns(),
            .searchModes = modesOf(false),
            .markField = QString(),
            .readOnly = true,
            .likeEscape = true,
            .painter = {.stripe = QColor(231, 242, 245)},
            .popupName = QStringLiteral("AutoResfreshPop1"),
            // 其它操作 just before 退出: the list's popup menu under it.
            .topButtons = {{frames::kOtherOperations, QStringLiteral("SpdOperator")}}};
}

PagedListDecl handlingList()
{
    PagedListDecl d = stepList("TForm_OA_Job_Result", "事务处理", 0, "24008");
    d.exportRight = QStringLiteral("2400809"); // the office area's 06 is 打印, 09 导出
    d.commands = {{.name = "N1", .caption = "处理完成", .run = handle}, logCommand(), frames::helpCommand()};
    d.sideButtons = {{QStringLiteral("N1"), QStringLiteral("BitBtn1")}};
    d.sideHelpLink = QStringLiteral("Label5");
    d.opening = [](PagedList &list) {
        QVBoxLayout *side = sidePanel(list);
        const int head = side->count();
        QWidget *p = side->parentWidget();
        side->addWidget(label(QStringLiteral("事务内容："), p));
        side->addWidget(rowMemo(QStringLiteral("DBMemo1"), p));
        side->addWidget(label(QStringLiteral("处理意见："), p));
        auto *advice = new QPlainTextEdit(p);
        advice->setObjectName(QStringLiteral("Memo1"));
        side->addWidget(advice);
        side->addWidget(label(QStringLiteral("处理结果："), p));
        auto *result = new frames::PickerCombo(
            frames::PickerProfile::oneColumn(18, QStringLiteral("telresultid"), QStringLiteral("该处理结果不存在，请重新选择！")),
            p);
        result->setObjectName(QStringLiteral("ComboBox2"));
        side->addWidget(result);
        moveButtonsDown(side, head);
        // A pick keeps the focus in the box; Enter with the list hidden goes on to 处理完成.
        QObject::connect(result, &frames::PickerCombo::picked, result,
                         [result] { result->setProperty("picked", true); });
        result->setNextField([result, &list]() -> QWidget * {
            if (result->property("picked").toBool()) {
                result->setProperty("picked", false);
                return result;
            }
            return list.findChild<QWidget *>(QStringLiteral("BitBtn1"));
        });
    };
    d.rowChanged = [](PagedList &list) { showRow(list, {{QStringLiteral("DBMemo1"), QStringLiteral("content")}}); };
    return d;
}

PagedListDecl approvalList()
{
    PagedListDecl d = stepList("TForm_OA_Job_Finish", "事务审核", 1, "24009");
    d.exportRight = QStringLiteral("2400909"); // the office area's 06 is 打印, 09 导出
    d.commands = {{.name = "N1",
                   .caption = "审核通过",
                   .run = [](FrameWindow &w) {
                       runStep(w, 1, QStringLiteral("2400907"), kApproveAsk, QString(), kApproveFailed, kApproved);
                   }},
                  logCommand(),
                  frames::helpCommand()};
    d.sideButtons = {{QStringLiteral("N1"), QStringLiteral("BitBtn1")}};
    d.opening = [](PagedList &list) {
        QVBoxLayout *side = sidePanel(list);
        const int head = side->count();
        QWidget *p = side->parentWidget();
        const std::pair<const char *, const char *> fields[] = {
            {"事务内容：", "DBMemo1"}, {"处理意见：", "DBMemo2"}, {"处理结果：", "DBEdit1"},
            {"处理人：", "DBEdit2"},   {"处理时间：", "DBEdit3"}};
        for (const auto &[text, name] : fields) {
            side->addWidget(label(QString::fromUtf8(text), p));
            if (QByteArray(name).startsWith("DBMemo")) {
                side->addWidget(rowMemo(QString::fromLatin1(name), p));
            } else {
                auto *e = new QLineEdit(p);
                e->setObjectName(QString::fromLatin1(name));
                e->setReadOnly(true);
                side->addWidget(e);
            }
        }
        moveButtonsDown(side, head);
    };
    d.rowChanged = [](PagedList &list) {
        showRow(list, {{QStringLiteral("DBMemo1"), QStringLiteral("content")},
                       {QStringLiteral("DBMemo2"), QStringLiteral("advice")},
                       {QStringLiteral("DBEdit1"), QStringLiteral("by_telresult")},
                       {QStringLiteral("DBEdit2"), QStringLiteral("by_result")},
                       {QStringLiteral("DBEdit3"), QStringLiteral("resultdate")}});
    };
    return d;
}


QString modeOf(const PagedList &list)
{
    const auto *box = list.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    return box ? box->currentText() : QString();
}

PagedListDecl queryList()
{
    PagedListDecl d{.formClass = QStringLiteral("TForm_OA_Job_Query1"),
                    .caption = QStringLiteral("事务查询"),
                    .query = 125,
                    .condition = QStringLiteral(" 1=1"),
                    .table = QStringLiteral("oa_jobdetail"),
                    .key = QStringLiteral("jobdetailid"),
                    .codeField = QStringLiteral("billcode"),
                    .rightItem = QStringLiteral("24011"),
                    .columns = queryColumns(),
                    .searchModes = modesOf(true),
                    .markField = QString(),
                    .readOnly = true,
                    .likeEscape = true,
                    .painter = {.stripe = QColor(231, 242, 245)},
                    .popupName = QStringLiteral("AutoResfreshPop1")};
    d.commands = {{.name = "MenuItem1",
                   .caption = "删除",
                   .run = [](FrameWindow &w) {
                       runStep(w, 2, QStringLiteral("2401105"), kDeleteAsk, QString(), kDeleteFailed, kDeleted);
                   }},
                  logCommand(), frames::helpCommand()};
    d.exportRight = QStringLiteral("2401109");
    d.topButtons = {{frames::kOtherOperations, QStringLiteral("SpdOperator")}};
    d.opening = [](PagedList &list) { list.setCondition(QStringLiteral(" 1=1 and") + jobPeriodCondition(0)); };
    d.extendTop = addPeriodBox;
    // A period alone (its choice, 显示全部) is " 1=1" and the period.
    d.conditionSuffix = [](PagedList &list) { return QStringLiteral(" and") + jobPeriodCondition(periodOf(list)); };
    d.searchCondition = [](const PagedList &list, const QString &text, const frames::TreeNode *) {
        const QString typed = list.findChild<QLineEdit *>(QStringLiteral("Edit1"))
                                  ? list.findChild<QLineEdit *>(QStringLiteral("Edit1"))->text()
                                  : QString();
        return jobSearchCondition(modeOf(list), text, typed.isEmpty()) + QStringLiteral(" and") +
               jobPeriodCondition(periodOf(list));
    };
    d.rowChanged = [](PagedList &list) { showRow(list, {{QStringLiteral("DBMemo1"), QStringLiteral("content")}}); };
    d.lowerTabs = {};
    // The current job's content on the one page 事务内容 under the list.
    d.below = [](PagedList &, QWidget *parent) -> QWidget * {
        auto *pages = new QTabWidget(parent);
        pages->setObjectName(QStringLiteral("PageControl2"));
        pages->setFixedHeight(200);
        auto *m = rowMemo(QStringLiteral("DBMemo1"), pages);
        m->setFrameShape(QFrame::NoFrame);
        pages->addTab(m, QStringLiteral("事务内容"));
        return pages;
    };
    return d;
}

const frames::PagedListRegistrar handling(handlingList());
const frames::PagedListRegistrar approval(approvalList());
const frames::PagedListRegistrar query(queryList());

} // namespace

QVector<JobMode> jobModes(bool queryWindow)
{
    QVector<JobMode> m;
    if (queryWindow)
        m.append({QStringLiteral("按单据状态查询"), QString()});
    m += {{QStringLiteral("按单据编号查询"), columnLike(QStringLiteral("a.billcode"))},
          {QStringLiteral("按事务类别查询"), nameLike(QStringLiteral("b"))},
          {QStringLiteral("按客户名称查询"), nameLike(QStringLiteral("c"))},
          {QStringLiteral("按联系人查询"), columnLike(QStringLiteral("a.linkman"))},
          {QStringLiteral("按常用电话查询"), columnLike(QStringLiteral("a.phone"))},
          {QStringLiteral("按手机号码查询"), columnLike(QStringLiteral("c.mobile"))},
          {QStringLiteral("按传真查询"), columnLike(QStringLiteral("c.fax"))},
          {QStringLiteral("按地址查询"), columnLike(QStringLiteral("a.adr"))},
          {QStringLiteral("按制单人查询"), nameLike(QStringLiteral("d"))}};
    if (queryWindow)
        m += {{QStringLiteral("按处理人查询"), nameLike(QStringLiteral("e"))},
              {QStringLiteral("按审核人查询"), nameLike(QStringLiteral("f"))}};
    m.append({QStringLiteral("按事务内容查询"), columnLike(QStringLiteral("a.content"))});
    if (queryWindow)
        m += {{QStringLiteral("按处理意见查询"), columnLike(QStringLiteral("a.advice"))},
              {QStringLiteral("按处理结果查询"), nameLike(QStringLiteral("g"))}};
    m.append({QStringLiteral("按备注查询"), columnLike(QStringLiteral("a.remark"))});
    return m;
}

QString jobSearchCondition(const QString &mode, const QString &escapedText, bool empty)
{
    if (empty)
        return QStringLiteral(" 1=1");
    if (mode == QStringLiteral("按单据状态查询")) {
        // The escaped text holds \% \_ \\ for the typed characters; they match no state name.
        QStringList states;
        for (int i = 0; i < kStates.size(); ++i)
            if (kStates[i].contains(QString(escapedText).replace(QStringLiteral("''"), QStringLiteral("'"))))
                states << QString::number(i);
        return states.isEmpty() ? QStringLiteral(" 1=0") : QStringLiteral(" a.billstate in (%1)").arg(states.join(','));
    }
    for (const JobMode &m : jobModes(true))
        if (m.caption == mode && !m.condition.isEmpty())
            return QString(m.condition).replace(QStringLiteral("%1"), escapedText);
    return QStringLiteral(" 1=1");
}

int periodOf(const frames::PagedList &list)
{
    const auto *box = list.findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    return box ? box->currentIndex() : 0;
}

void addPeriodBox(frames::PagedList &list, QBoxLayout *bar)
{
    auto *period = new QComboBox(bar->parentWidget());
    period->setObjectName(QStringLiteral("ComboBox2"));
    period->addItems(jobPeriods());
    bar->insertWidget(0, period);
    QObject::connect(period, &QComboBox::activated, &list, [&list] { list.reload(); });
    // Enter or a choice in the period box goes on to the search modes.
    frames::leadToSearchModes(list, period);
}

QStringList jobPeriods()
{
    return {QStringLiteral("今日业务"), QStringLiteral("本月业务"), QStringLiteral("处理中业务"),
            QStringLiteral("已结束业务"), QStringLiteral("全部业务")};
}

QString jobPeriodCondition(int period)
{
    return periodCondition(period, QStringLiteral("jobdetailid"), QStringLiteral(" a.billstate<>2"),
                           QStringLiteral(" a.billstate=2"));
}

QString likeColumn(const QString &column) { return column + QStringLiteral(" like '%%1%' escape '\\'"); }

QString periodCondition(int period, const QString &key, const QString &open, const QString &finished)
{
    // Today and this month are the server's day and month (getdate() is its clock), also
    // for a window left open across midnight.
    switch (period) {
    case 0:
        return QStringLiteral(" convert(varchar(20),a.billdate,23)=convert(varchar(20),getdate(),23)");
    case 1:
        return QStringLiteral(" convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)");
    case 2:
        return open;
    case 3:
        return finished;
    default:
        return QStringLiteral(" a.") + key + QStringLiteral(">0");
    }
}

QString jobHandlingText(const QString &advice, qint64 resultTypeId)
{
    QString out;
    if (!advice.isEmpty())
        out += QStringLiteral("advice='") + QuoteSql(advice) + QStringLiteral("',");
    if (resultTypeId > 0)
        out += QStringLiteral("telresultid=") + QString::number(resultTypeId) + QLatin1Char(',');
    out.chop(1);
    return out;
}

} // namespace vendrel::client::office
