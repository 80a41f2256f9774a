// SPDX-License-Identifier: GPL-3.0-or-later
// 促销拜访: the promotional-visit bills and their reminders.
// - TForm_AA_VisitPromotional: the paged list of the bills (query 190) with its search
//   modes, 新增 修改 删除 (0200803 / 04 / 05) and 导出Excel (0200806);
// - TForm_AA_VisitPromotional_Edit1: the editor of one bill (the list's rows), saved
//   through AA_Insert1 and AA_Update1 (the changed columns only);
// - TForm_AA_VisitPromotional_Detail2 ("到/超期促销拜访"): the reminders of the
//   navigation page (query 192, the caller's condition), confirmed one at a time by
//   TForm_AA_VisitPromotional_Detail1 ("拜访确认");
// - TForm_AA_VisitPromotional_Query1 ("促销拜访信息"): a customer's confirmed visits, and
//   TForm_AA_VisitPromotional_New ("促销拜访新增"), a visit made without a reminder.
//
// Rules of this file:
// - the server keeps a bill's date, author, trigger date and state, and makes its visit
//   days and reminders; the editor sends none of them and shows the days (query 191, or
//   the picked programme's steps, query 189) read-only;
// - a typed customer, programme, department or salesman counts only once a row of its
//   picker is taken; leaving the box without one empties it;
// - a save without a change sends nothing; a change sends only what changed;
// - 制单日期 shows the saving day of a new bill, which is what the server stores;
// - a new bill of a clerk whose list keeps him to his own bills (2700202) starts with
//   him as its salesman and his department, one of a clerk bound to departments with
//   his department: the server keeps a new bill in the list of its writer, so that a
//   bill without them would be refused; everyone else's starts without either;
// - the rows the editor saves are written into the list's rows, which are not read again;
// - the three lists paint an ended bill (billstate not 0) red, an ended fixed-cycle bill
//   silver.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/customerchoice.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/recorddialog.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"
#include "client/session/clientsession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::catalogues {

namespace {

using namespace vendrel::client::frames;

// These constants are built at program start in the order they stand here, as are the registrar
// objects further down that read them. A registrar placed above the names it uses would read
// strings not yet constructed, so new names belong up here.
const QString kListClass = QStringLiteral("TForm_AA_VisitPromotional");
const QString kEditorClass = QStringLiteral("TForm_AA_VisitPromotional_Edit1");
const QString kRemindersClass = QStringLiteral("TForm_AA_VisitPromotional_Detail2");
const QString kConfirmClass = QStringLiteral("TForm_AA_VisitPromotional_Detail1");
const QString kVisitsClass = QStringLiteral("TForm_AA_VisitPromotional_Query1");
const QString kNewVisitClass = QStringLiteral("TForm_AA_VisitPromotional_New");
const QString kCaption = QStringLiteral("促销拜访");
const QString kRemindersCaption = QStringLiteral("到/超期促销拜访");
const QString kConfirmCaption = QStringLiteral("拜访确认");
const QString kVisitsCaption = QStringLiteral("促销拜访信息");
const QString kNewVisitCaption = QStringLiteral("促销拜访新增");
const QString kTable = QStringLiteral("aa_visitpromotional");
const QString kKey = QStringLiteral("visitpromotionalid");
const QString kRightItem = QStringLiteral("02008");
const QString kExportRight = QStringLiteral("0200806");

const QString kNoCustomer = QStringLiteral("客户名称不能为空！");
const QString kNoCode = QStringLiteral("编号不能为空！");
const QString kNoType = QStringLiteral("单据类型不能为空！");
const QString kRemarkTooLong = QStringLiteral("备注太长！");
const QString kNoStart = QStringLiteral("开始日期不能为空！");
const QString kNoEnd = QStringLiteral("截至日期不能为空！");
const QString kBadDates = QStringLiteral("日期选择不正确！");
const QString kNoSteps = QStringLiteral("明细不能为空，请新增！");
const QString kOpinionTooLong = QStringLiteral("意见太长！");
const QString kNoOpinion = QStringLiteral("确认意见不能为空！");
const QString kNewVisitMark = QStringLiteral("【新建拜访】");

constexpr int kBillList = 190;
constexpr int kBillSteps = 191;
constexpr int kProgrammeSteps = 189;
constexpr int kReminders = 192;
// The three limits are compared with codePageBytes(), so they count encoded bytes and not
// characters. A text of wide characters reaches them with fewer characters than a plain Latin one.
constexpr int kRemarkBytes = 500;
constexpr int kOpinionBytes = 500;
constexpr int kNewVisitBytes = 490;
// Positions in kTypes, and so values of billtype. typeChanged() and check() test the first,
// repairRemind() the second.
constexpr int kStaged = 1;
constexpr int kFixedDay = 2;

// The position in this list is the number kept in billtype, since the editor saves the combo box's
// index. A new type has to go at the end: inserting one earlier would give stored bills another
// name and shift kStaged and kFixedDay, the 0 tested in visitPainter() and the upper bound 2 in
// loadRow().
const QStringList kTypes = {QStringLiteral("固定周期"), QStringLiteral("阶段策略"), QStringLiteral("固定日期")};

// Year first with padded month and day, so that comparing two such texts as strings orders them
// like the dates. check() relies on this for its start and end test, and the same text goes into
// the SQL.
QString dayText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// ---------------------------------------------------------------- the lists

// Ended bills red, ended fixed-cycle bills silver; the selection keeps red text.
RowPainter visitPainter()
{
    // An empty billstate converts to 0 and so counts as a running bill. The helper is copied into
    // both colour functions below, because they live on in the painter after visitPainter() has
    // returned.
    auto ended = [](const RowSet &rows, int row) { return rows.value(row, u"billstate").toInt() != 0; };
    return {.stripe = listStripe(),
            .text =
                [ended](const RowSet &rows, int row) {
                    if (!ended(rows, row))
                        return QColor();
                    // A row with billstate 1 and billtype 0 gets silver, one with billstate 1 and
                    // billtype 2 gets red. The selection colour does not look at the type, so a
                    // silver row turns red while it is selected.
                    return rows.value(row, u"billtype").toInt() == 0 ? QColor(192, 192, 192) : QColor(Qt::red);
                },
            .selectionText = [ended](const RowSet &rows,
                                     int row) { return ended(rows, row) ? QColor(Qt::red) : QColor(); }};
}

// Shorthand for plain text columns. Date columns are written out in full in the lists below
// because they also need Display::Date.
Column col(const char *field, const char *title, int width = 80)
{
    return {.field = field, .title = title, .width = width};
}

// The columns of the bill list and the reminder list, in their order.
QVector<Column> billColumns()
{
    // Shared by queries 190 and 192, so both have to deliver these fields. The by_ fields are the
    // display texts; ids such as customerid stay out of the grid but are still read from the rows
    // by the editor.
    return {col("by_billstate", "单据状态", 60),
            col("by_billtype", "单据类型", 60),
            col("billcode", "促销拜访编号", 90),
            col("by_op", "制单人", 60),
            {.field = "billdate", .title = "制单日期", .width = 80, .display = Display::Date},
            col("by_customerno", "客户编号"),
            col("by_customer", "客户名称", 120),
            col("linkman", "联系人"),
            col("phone", "联系电话"),
            col("adr", "地址", 120),
            {.field = "startdate", .title = "开始日期", .width = 80, .display = Display::Date},
            {.field = "enddate", .title = "截至日期", .width = 80, .display = Display::Date},
            col("remind", "固定日期天"),
            col("by_visitprogramme", "拜访方案"),
            col("by_department", "业务部门"),
            col("by_salesman", "业务员"),
            col("remark", "备注", 120)};
}

// The confirmed visits of one customer: compared with billColumns() the opinion comes in, while
// the customer's number, the day count, the programme, department, salesman and remark drop out.
QVector<Column> visitColumns()
{
    return {col("by_billstate", "单据状态", 60),
            col("by_billtype", "单据类型", 60),
            col("billcode", "促销拜访编号", 90),
            col("opinion", "确认意见", 120),
            col("by_op", "制单人", 60),
            {.field = "billdate", .title = "制单日期", .width = 80, .display = Display::Date},
            col("by_customer", "客户名称", 120),
            col("linkman", "联系人"),
            col("phone", "联系电话"),
            col("adr", "地址", 120),
            {.field = "startdate", .title = "开始日期", .width = 80, .display = Display::Date},
            {.field = "enddate", .title = "截至日期", .width = 80, .display = Display::Date}};
}

// The search modes of the bill list, over the bill (a), its customer (c), department
// (d), salesman (e) and programme (f).
QVector<SearchMode> billSearches()
{
    // In each pattern the first and last percent signs are SQL wildcards and %1 between them is
    // the place of the typed text, so AB in the first mode becomes a.billcode like '%AB%'. The
    // date mode compares text: style 23 yields year-month-day, so a typed year and month finds the
    // bills ending in that month. The last mode has no condition and therefore narrows nothing.
    return {{.caption = "按拜访编号查询", .condition = " a.billcode like '%%1%'"},
            {.caption = "按客户名称查询",
             .condition = " (c.name like '%%1%' or c.namecode like '%%1%' or c.fullname like '%%1%')"},
            {.caption = "按联系人查询", .condition = " c.linkman like '%%1%'"},
            {.caption = "按联系电话查询", .condition = " c.phone like '%%1%'"},
            {.caption = "按地址查询", .condition = " c.adr like '%%1%'"},
            {.caption = "按截至日期查询", .condition = " convert(varchar,a.enddate,23) like '%%1%'"},
            {.caption = "按拜访方案查询", .condition = " f.name like '%%1%'"},
            {.caption = "按业务部门查询", .condition = " (d.name like '%%1%' or d.namecode like '%%1%')"},
            {.caption = "按业务员查询", .condition = " (e.name like '%%1%' or e.namecode like '%%1%')"},
            {.caption = "按备注查询", .condition = " a.remark like '%%1%'"},
            {.caption = "显示全部"}};
}

// Nothing refers to this object by name; constructing it at program start hands over the
// description of the list. The editor is tied to it by its class name, which has to equal the one
// registered with billEditor below.
const PagedListRegistrar billList({
    .formClass = kListClass,
    .caption = kCaption,
    .query = kBillList,
    .table = kTable,
    .key = kKey,
    .codeField = "billcode",
    .rightItem = kRightItem,
    .columns = billColumns(),
    .searchModes = billSearches(),
    .markField = "",
    .editorClass = kEditorClass,
    .painter = visitPainter(),
});

// 拜访确认 of the current reminder; the list is read again unless it was cancelled.
void confirmReminder(FrameWindow &form)
{
    // The cast holds because this function is registered solely as a command of reminderList,
    // which is a PagedList. Registering it with another kind of window would make the cast
    // invalid.
    auto &list = static_cast<PagedList &>(form);
    // The dialog gets the list's own row set, not a copy, and reads the reminder from its current
    // row while it is being constructed.
    const auto w = runRegisteredForm(&list, kConfirmClass,
                                     {{QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&list.rows())}},
                                     kConfirmCaption);
    // The test is for an explicit cancel, not for a successful save. Closing with Esc leaves
    // Cancelled false, so the list is read again then too, which costs a query but changes
    // nothing.
    if (w && !w->property("Cancelled").toBool())
        list.refresh();
}

// The reminder list reads the caller's condition (" a.awoke=0 ..." from the navigation page).
void takeCondition(PagedList &list)
{
    // Without a condition from the caller the registered one, a.awoke=0, stays in force. A given
    // text replaces it as a whole, so the caller has to include the awoke test itself if it wants
    // open reminders.
    const QString given = list.property("condition").toString();
    if (!given.isEmpty())
        list.setCondition(given);
}

// The key here is callconfirmid, the reminder, and not the bill: one bill can have several
// reminders, and they share its billcode. Confirming sets awoke to 1, so under the default
// condition the reminder is gone after the refresh.
const PagedListRegistrar reminderList({
    .formClass = kRemindersClass,
    .caption = kRemindersCaption,
    .query = kReminders,
    .condition = " a.awoke=0",
    .key = "callconfirmid",
    .codeField = "billcode",
    .columns = billColumns(),
    .markField = "",
    .commands = {{.name = "confirmVisit", .caption = "拜访确认", .run = confirmReminder}},
    .child = false,
    .readOnly = true,
    .modeBox = false,
    .opening = takeCondition,
    .reachedFrom = "TForm_Welcome (到/超期促销拜访)",
    .extendTop =
        [](PagedList &list, QBoxLayout *bar) {
            bar->addWidget(
                list.commandButton(QStringLiteral("confirmVisit"), QStringLiteral("SpBtConfirm"), bar->parentWidget()));
            bar->addWidget(list.commandButton(cmd::exportRows, QStringLiteral("SpBtExport"), bar->parentWidget()));
        },
    .painter = visitPainter(),
});

// 新增 of the customer's visits: a visit made without a reminder; the list is read
// again unless it was cancelled.
void recordVisit(FrameWindow &form)
{
    // Unlike a confirmation this needs no current row, so the list passes on the CustomerId it was
    // opened with instead of its rows. The command is registered with needsRow false for the same
    // reason: a customer's first visit is entered from an empty list.
    auto &list = static_cast<PagedList &>(form);
    const auto w = runRegisteredForm(&list, kNewVisitClass,
                                     {{QStringLiteral("CustomerId"), list.property("CustomerId")}}, kNewVisitCaption);
    if (w && !w->property("Cancelled").toBool())
        list.refresh();
}

void customerCondition(PagedList &list)
{
    // A missing CustomerId converts to 0, which gives the same condition as the registered
    // default. The number is appended from an integer, so no text of the caller gets into the SQL.
    list.setCondition(QStringLiteral(" a.awoke=1 and a.customerid=") +
                      QString::number(list.property("CustomerId").toLongLong()));
}

// The same query as the reminders, seen from the other side: awoke=1 selects the confirmed ones.
// The registered condition with customer 0 stands until customerCondition() puts in the customer
// of this opening.
const PagedListRegistrar customerVisits({
    .formClass = kVisitsClass,
    .caption = kVisitsCaption,
    .query = kReminders,
    .condition = " a.awoke=1 and a.customerid=0",
    .key = "callconfirmid",
    .codeField = "billcode",
    .columns = visitColumns(),
    .markField = "",
    .commands = {{.name = "newVisit", .caption = "新增", .needsRow = false, .run = recordVisit}},
    .child = false,
    .readOnly = true,
    .modeBox = false,
    .opening = customerCondition,
    .reachedFrom = "TForm_AA_CustomerItem (促销拜访信息)",
    .exportRight = kExportRight,
    .extendTop =
        [](PagedList &list, QBoxLayout *bar) {
            bar->addWidget(
                list.commandButton(QStringLiteral("newVisit"), QStringLiteral("SpBtAdd"), bar->parentWidget()));
            bar->addWidget(list.commandButton(cmd::exportRows, QStringLiteral("SpBtExport"), bar->parentWidget()));
        },
    .painter = visitPainter(),
});

// ---------------------------------------------------------------- the bill editor

// The values of a bill the change test and the SET list compare.
struct BillValues {
    // The dates are kept as the text that goes into the SQL, empty while their box is unticked. An
    // id of 0 means that nothing is chosen.
    QString code;
    qint64 customer = 0;
    int type = 0;
    int remind = 0;
    qint64 programme = 0;
    QString start, end;
    qint64 department = 0, salesman = 0;
    QString remark;
    // A member added to this struct is compared here without further work, but billSet(),
    // billInsert(), values() and written() have to be extended by hand. If billSet() were
    // forgotten, the editor would see a change, find an empty SET list, and change() would report
    // success without sending anything.
    bool operator==(const BillValues &) const = default;
};

// Turns a box without a choice into an SQL NULL, so that emptying programme, department or
// salesman clears the column instead of storing 0. The customer does not go through here because
// check() refuses a bill without one.
QString idOrNull(qint64 id) { return id > 0 ? QString::number(id) : QStringLiteral("NULL"); }

// The SET list of a change: each changed value, in the editor's order; empty when
// nothing changed.
QString billSet(const BillValues &was, const BillValues &now)
{
    // For example, a bill whose type goes from 0 to 2 and whose remark becomes b gives
    // billtype=2,remark='b'. Free texts pass through QuoteSql(); dates do not need it, as they
    // come from dayText(), and check() has already refused empty ones. A remark that was emptied
    // is written as an empty text.
    QStringList set;
    if (now.code != was.code)
        set << QStringLiteral("billcode='%1'").arg(QuoteSql(now.code));
    if (now.customer != was.customer)
        set << QStringLiteral("customerid=%1").arg(now.customer);
    if (now.type != was.type)
        set << QStringLiteral("billtype=%1").arg(now.type);
    if (now.remind != was.remind)
        set << QStringLiteral("remind=%1").arg(now.remind);
    if (now.programme != was.programme)
        set << QStringLiteral("visitprogrammeid=") + idOrNull(now.programme);
    if (now.start != was.start)
        set << QStringLiteral("startdate='%1'").arg(now.start);
    if (now.end != was.end)
        set << QStringLiteral("enddate='%1'").arg(now.end);
    if (now.department != was.department)
        set << QStringLiteral("departmentid=") + idOrNull(now.department);
    if (now.salesman != was.salesman)
        set << QStringLiteral("salesmanid=") + idOrNull(now.salesman);
    if (now.remark != was.remark)
        set << QStringLiteral("remark='%1'").arg(QuoteSql(now.remark));
    return set.join(QLatin1Char(','));
}

// The column and value lists of a new bill.
InsertLists billInsert(const BillValues &v)
{
    // Columns without a value are left out instead of being sent as NULL or 0, so they take
    // whatever the table gives a column that is not named. Code, customer, type and both dates are
    // added without a test because check() has made sure of them before.
    InsertListBuilder b;
    b.add(QStringLiteral("billcode"), QLatin1Char('\'') + QuoteSql(v.code) + QLatin1Char('\''));
    b.add(QStringLiteral("customerid"), QString::number(v.customer));
    b.add(QStringLiteral("billtype"), QString::number(v.type));
    // 0 stands for no day count, so the column is left out then. A later change back to 0 does
    // send remind=0 through billSet().
    if (v.remind > 0)
        b.add(QStringLiteral("remind"), QString::number(v.remind));
    if (v.programme > 0)
        b.add(QStringLiteral("visitprogrammeid"), QString::number(v.programme));
    if (v.department > 0)
        b.add(QStringLiteral("departmentid"), QString::number(v.department));
    if (v.salesman > 0)
        b.add(QStringLiteral("salesmanid"), QString::number(v.salesman));
    if (!v.remark.isEmpty())
        b.add(QStringLiteral("remark"), QLatin1Char('\'') + QuoteSql(v.remark) + QLatin1Char('\''));
    b.add(QStringLiteral("startdate"), QLatin1Char('\'') + v.start + QLatin1Char('\''));
    b.add(QStringLiteral("enddate"), QLatin1Char('\'') + v.end + QLatin1Char('\''));
    return b.lists(false);
}

PickerProfile customerProfile()
{
    // Picks a customer by name, name code or table code.
    PickerProfile p =
        PickerProfile::companies(CompanyColumns::Customer, QString(), QStringLiteral("该客户名称不存在，请重新选择！"));
    // The id already chosen is looked up first and without the filters, so that a bill keeps
    // showing a customer who has since gone out of use. An empty text lists all customers in use.
    // With typed text the pattern comes first and the fixed part after it: AB gives (a.name like
    // '%AB%' or ...) and a.useflag=0 and the rest.
    p.condition = [](const QString &typed, qint64 chosen) {
        const QString customers = QStringLiteral("a.useflag=0 and a.customer=1 and a.companyid>1");
        if (chosen > 0)
            return QStringLiteral("(a.companyid=%1)").arg(chosen);
        if (typed.isEmpty())
            return customers;
        return frames::likeFilled(
                   QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like '%%1%') and "),
                   typed) +
               customers;
    };
    return p;
}

PickerProfile programmeProfile()
{
    PickerProfile p = PickerProfile::oneColumn(188, QStringLiteral("visitprogrammeid"),
                                               QStringLiteral("该策略名称不存在，请重新选择！"));
    // The drop-down lists every programme, stopped ones too; typing (an emptied box too)
    // only those in use.
    p.emptiedCondition = QStringLiteral(" a.useflag=0");
    // The order of the tests matters: a chosen programme is found by its id even if it has been
    // stopped, so that an old bill can still be shown. The empty condition serves the drop-down,
    // while the useflag test is part of the typed search.
    p.condition = [](const QString &typed, qint64 chosen) {
        if (chosen > 0)
            return QStringLiteral("(visitprogrammeid=%1)").arg(chosen);
        if (typed.isEmpty())
            return QString();
        return frames::likeFilled(QStringLiteral(" a.useflag=0 and (name like '%%1%' or namecode like '%%1%')"), typed);
    };
    return p;
}

PickerProfile departmentProfile()
{
    PickerProfile p =
        PickerProfile::oneColumn(25, QStringLiteral("departmentid"), QStringLiteral("该业务部门不存在，请重新选择！"));
    // The same three steps as for the programme, but without a test for use: neither an empty nor
    // a typed search leaves out a department for being stopped.
    p.condition = [](const QString &typed, qint64 chosen) {
        if (chosen > 0)
            return QStringLiteral("(departmentid=%1)").arg(chosen);
        if (typed.isEmpty())
            return QString();
        return frames::likeFilled(QStringLiteral("(name like '%%1%' or namecode like '%%1%')"), typed);
    };
    return p;
}

class VisitBillEditor : public RecordDialog {
public:
    // The row set of the steps is created before build() runs, because build() connects the grid
    // to it. As a child of the dialog it is deleted along with it.
    VisitBillEditor(const QVariantMap &args, QWidget *owner)
        : RecordDialog(recordOpening(args).rows, recordOpening(args).editMode, owner), m_steps(new RowSet(this))
    {
        setObjectName(kEditorClass);
        setWindowTitle(kCaption);
        build();
        setFixedSize(640, 430);
    }

    // Compares what the boxes hold now with the values read back after the last loadRow() or
    // resetNew(). A value typed and then put back therefore counts as no change.
    bool isChanged() const override { return values() != m_loaded; }

    // Mode 0 writes a new bill, any other mode changes the loaded one. False means that nothing
    // was saved and that the reason has already been shown, either by check() or by refused().
    bool saveRecord(int mode) override
    {
        // Has to come before values(), which reads the day count as a number but does not limit
        // it. With 固定日期 and 31 in the box, the repair makes it 28 before it is checked and sent.
        repairRemind();
        if (const QString why = check(); !why.isEmpty())
            return false;
        // Read once, after the repair and the checks, so that the SQL and the row written into the
        // list come from the same values.
        const BillValues now = values();
        if (mode == 0)
            return insert(now);
        return change(now);
    }

protected:
    // A new bill asks for the right to add in both places. For an existing bill the second right
    // is the one to change, 0200804, so a clerk who may change but not add still gets that one.
    void prepare() override
    {
        setSaveRights(HasRight(QStringLiteral("0200803")),
                      HasRight(m_editMode == 0 ? QStringLiteral("0200803") : QStringLiteral("0200804")));
    }

    // Without a current row there is nothing to load, so the editor falls back to an empty bill.
    // loadRow() depends on this test, since it dereferences m_rows without checking it again.
    void showRecord(int mode) override
    {
        if (mode == 0 || !m_rows || m_rows->isEmpty() || m_rows->currentRow() < 0)
            resetNew();
        else
            loadRow();
    }

    void enterPressed(QWidget *w) override
    {
        // The read-only boxes of the customer are passed over together: Enter in any of them goes
        // on to the type.
        if (w == m_customerNo || w == m_linkman || w == m_phone || w == m_adr) {
            m_type->setFocus();
            return;
        }
        if (w == m_remark) {
            focusSaveButton();
            return;
        }
        if (w == m_remind)
            repairRemind();
        // A tick goes on into its date once ticked, else past it.
        if (w == m_startTick || w == m_endTick) {
            // The date box follows its tick, so isEnabled() tells whether it is ticked. Unticked,
            // the search goes on from the date and not from the tick, because the ticks have no
            // entry in the order table of focusAfter().
            QDateEdit *date = w == m_startTick ? m_start : m_end;
            if (date->isEnabled())
                date->setFocus();
            else
                focusAfter(date);
            return;
        }
        focusAfter(w);
    }

private:
    // The name given here becomes the object name, and focusAfter() finds the fields by it.
    // Renaming a field therefore also means changing the table there.
    QLineEdit *line(const QString &name, bool readOnly = false)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        return e;
    }
    // Returns the date box and hands its tick back through the second argument. Whether the box is
    // enabled is not settled here: setDate() does that for each bill shown, and the tick's signal
    // afterwards.
    QDateEdit *dateBox(const QString &name, QCheckBox **tick)
    {
        auto *d = new QDateEdit(this);
        d->setObjectName(name);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        *tick = new QCheckBox(this);
        (*tick)->setObjectName(name + QStringLiteral("Check"));
        return d;
    }
    PickerCombo *picker(const QString &name, const PickerProfile &p)
    {
        auto *b = new PickerCombo(p, this);
        b->setObjectName(name);
        return b;
    }

    // Builds the whole window once. Every box has to exist before connectFields() and the Enter
    // chain at the end, which use the member pointers directly.
    void build()
    {
        auto *outer = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        m_code = line(QStringLiteral("billcode"));
        m_billdate = new QDateEdit(this);
        m_billdate->setObjectName(QStringLiteral("billdate"));
        m_billdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_billdate->setReadOnly(true);
        m_op = line(QStringLiteral("by_op"), true);
        for (const auto &[label, w] : QList<QPair<QString, QWidget *>>{{QStringLiteral("单据编号："), m_code},
                                                                       {QStringLiteral("制单日期："), m_billdate},
                                                                       {QStringLiteral("制单人："), m_op}}) {
            top->addWidget(new QLabel(label, this));
            top->addWidget(w, 1);
        }
        outer->addLayout(top);

        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));
        auto *basic = new QWidget(m_pages);
        basic->setObjectName(QStringLiteral("TabSheet1"));
        auto *grid = new QGridLayout(basic);
        m_customer = picker(QStringLiteral("BoxCustomer"), customerProfile());
        m_customerNo = line(QStringLiteral("by_customerno"), true);
        m_linkman = line(QStringLiteral("linkman"), true);
        m_phone = line(QStringLiteral("phone"), true);
        m_adr = line(QStringLiteral("adr"), true);
        m_type = new QComboBox(this);
        m_type->setObjectName(QStringLiteral("billtype"));
        m_type->addItems(kTypes);
        m_remind = line(QStringLiteral("remind"));
        m_programme = picker(QStringLiteral("BoxProgramme"), programmeProfile());
        m_start = dateBox(QStringLiteral("startdate"), &m_startTick);
        m_end = dateBox(QStringLiteral("enddate"), &m_endTick);
        m_department = picker(QStringLiteral("BoxDepartment"), departmentProfile());
        // The function is kept and asked for the department when the picker needs it, so it sees
        // the department chosen at that moment and not the one at building time.
        m_salesman =
            picker(QStringLiteral("BoxSalesman"), PickerProfile::salesmen([this] { return m_department->chosenId(); }));
        m_remark = line(QStringLiteral("remark"));
        // Places a label and its field as a pair, so that column 0 covers grid columns 0 and 1,
        // and column 1 covers 2 and 3. place(5, 1, ...) thus puts the label into column 2 and the
        // field into 3. With a tick, both boxes share the field's cell. Address and remark are
        // added by hand because they span three columns.
        auto place = [&](int row, int column, const QString &label, QWidget *w, QCheckBox *tick = nullptr) {
            grid->addWidget(new QLabel(label, basic), row, column * 2);
            if (!tick) {
                grid->addWidget(w, row, column * 2 + 1);
                return;
            }
            auto *box = new QHBoxLayout;
            box->addWidget(tick);
            box->addWidget(w, 1);
            grid->addLayout(box, row, column * 2 + 1);
        };
        place(0, 0, QStringLiteral("客户名称："), m_customer);
        place(0, 1, QStringLiteral("客户编号："), m_customerNo);
        place(1, 0, QStringLiteral("联系人："), m_linkman);
        place(1, 1, QStringLiteral("联系电话："), m_phone);
        grid->addWidget(new QLabel(QStringLiteral("客户地址："), basic), 2, 0);
        grid->addWidget(m_adr, 2, 1, 1, 3);
        place(3, 0, QStringLiteral("单据类型："), m_type);
        place(3, 1, QStringLiteral("固定日期天："), m_remind);
        place(4, 0, QStringLiteral("拜访方案："), m_programme);
        place(5, 0, QStringLiteral("开始日期："), m_start, m_startTick);
        place(5, 1, QStringLiteral("截至日期："), m_end, m_endTick);
        place(6, 0, QStringLiteral("业务部门："), m_department);
        place(6, 1, QStringLiteral("业务员："), m_salesman);
        grid->addWidget(new QLabel(QStringLiteral("备注："), basic), 7, 0);
        grid->addWidget(m_remark, 7, 1, 1, 3);
        grid->setRowStretch(8, 1);
        m_pages->addTab(basic, QStringLiteral("基本信息"));

        auto *steps = new QWidget(m_pages);
        steps->setObjectName(QStringLiteral("TabSheet2"));
        auto *stepsLayout = new QVBoxLayout(steps);
        m_steps->setObjectName(QStringLiteral("ClientDataSet2"));
        m_stepGrid = new DataGrid(steps);
        m_stepGrid->setObjectName(QStringLiteral("DBGridEh1"));
        m_stepGrid->setRowSet(m_steps);
        m_stepGrid->setColumns(gridColumns({{.field = "reminderdate", .title = "阶段列表", .width = 100},
                                            {.field = "remark", .title = "备注", .width = 120}}));
        PaintedRowStyle::install(m_stepGrid, {.stripe = listStripe()});
        stepsLayout->addWidget(m_stepGrid);
        m_pages->addTab(steps, QStringLiteral("方案明细"));
        outer->addWidget(m_pages, 1);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        addStepButton(buttons, QStringLiteral("prior"), false);
        addStepButton(buttons, QStringLiteral("next"), true);
        addSaveButtons(buttons, QStringLiteral("saveNew"), QStringLiteral("saveExit"), QStringLiteral("cancelExit"));
        outer->addLayout(buttons);
        addStandardCommand(
            cmd::close, [this] { close(); }, false);

        connectFields();
        // The four pickers are missing from this list because they move on by themselves, through
        // the next fields set below.
        for (QWidget *w : QList<QWidget *>{m_code, m_billdate, m_op, m_customerNo, m_linkman, m_phone, m_adr, m_type,
                                           m_remind, m_start, m_end, m_remark, m_startTick, m_endTick})
            addToEnterChain(w);
        m_customer->setNextField([this] { return static_cast<QWidget *>(m_type); });
        m_programme->setNextField([this] { return static_cast<QWidget *>(m_start); });
        m_department->setNextField([this] { return static_cast<QWidget *>(m_salesman); });
        m_salesman->setNextField([this] { return static_cast<QWidget *>(m_remark); });
    }

    void connectFields()
    {
        // Fills the read-only boxes from the picked row, which saves another query. These boxes
        // are not part of BillValues: they are for display and for the list's row, and a change of
        // customer is sent as customerid alone.
        connect(m_customer, &PickerCombo::picked, this, [this] {
            const QVariantMap row = m_customer->chosenRow();
            m_customerNo->setText(row.value(QStringLiteral("tablecode")).toString());
            m_linkman->setText(row.value(QStringLiteral("linkman")).toString());
            m_phone->setText(customerPhoneText(row.value(QStringLiteral("phone")).toString(),
                                               row.value(QStringLiteral("mobile")).toString()));
            m_adr->setText(row.value(QStringLiteral("adr")).toString());
        });
        // Shows the steps of the picked programme before the bill is saved. check() counts these
        // rows, so a staged bill cannot be saved with a programme that has none.
        connect(m_programme, &PickerCombo::picked, this,
                [this](qint64 id) { loadSteps(kProgrammeSteps, QStringLiteral(" a.visitprogrammeid=%1").arg(id)); });
        // The salesman decides the department: picking one overwrites the department box with his
        // own, even if another was chosen before. Both then appear as changes in billSet().
        connect(m_salesman, &PickerCombo::picked, this, [this] {
            const QVariantMap row = m_salesman->chosenRow();
            m_department->setChosen(row.value(QStringLiteral("departmentid")).toLongLong(),
                                    row.value(QStringLiteral("by_department")).toString());
        });
        connect(m_type, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
        connect(m_remind, &QLineEdit::editingFinished, this, [this] { repairRemind(); });
        // The signal is sent only when the tick changes its state. For that reason setDate() also
        // sets the enabled state directly.
        connect(m_startTick, &QCheckBox::toggled, m_start, &QWidget::setEnabled);
        connect(m_endTick, &QCheckBox::toggled, m_end, &QWidget::setEnabled);
    }

    // Enter on a field of the chain: the next enabled one (固定日期天 or 拜访方案 by the type),
    // an unticked date by its tick.
    void focusAfter(QWidget *w)
    {
        // The table gives the order across both kinds of fields, pickers included. The outer loop
        // finds the field left, the inner one the first enabled field after it. With 阶段策略, Enter
        // in billtype skips the disabled remind and lands in BoxProgramme. Fields that are not
        // listed, and BoxDepartment as the last one, go on through nextInChain().
        static const char *const order[] = {"billcode", "billdate",     "by_op",     "BoxCustomer", "billtype",
                                            "remind",   "BoxProgramme", "startdate", "enddate",     "BoxDepartment"};
        for (size_t i = 0; i + 1 < std::size(order); ++i)
            if (w->objectName() == QLatin1String(order[i]))
                for (size_t j = i + 1; j < std::size(order); ++j)
                    if (QWidget *next = dateOrTick(findChild<QWidget *>(QLatin1String(order[j])));
                        next && next->isEnabled()) {
                        next->setFocus();
                        return;
                    }
        nextInChain(w);
    }

    // A date box, or its tick while it is unticked (the box is disabled then); any other
    // field as it is.
    QWidget *dateOrTick(QWidget *w) const
    {
        // A disabled widget cannot take the focus. Going to the tick instead lets the user switch
        // the date on from the keyboard.
        if (w == m_start && !m_start->isEnabled())
            return m_startTick;
        if (w == m_end && !m_end->isEnabled())
            return m_endTick;
        return w;
    }

    // 阶段策略 takes its days from a programme, the other types from the day count, so exactly one of
    // the two boxes is enabled. An unknown type, index -1, behaves like the types with a day
    // count.
    void typeChanged()
    {
        const bool staged = m_type->currentIndex() == kStaged;
        m_remind->setEnabled(!staged);
        m_programme->setEnabled(staged);
        // Needed here because the limit depends on the type: 31 is accepted under 固定周期 and becomes
        // 28 as soon as 固定日期 is selected.
        repairRemind();
    }

    // 固定日期天 holds a whole number: a text that is none becomes 0, a fixed day above 28 is 28.
    void repairRemind()
    {
        const int n = typedInt(m_remind->text());
        m_remind->setText(QString::number(m_type->currentIndex() == kFixedDay && n > 28 ? 28 : n));
    }

    BillValues values() const
    {
        // An unticked date becomes an empty text even though its box still shows a day. This is
        // how check() recognises a missing date.
        return {.code = m_code->text(),
                .customer = m_customer->chosenId(),
                .type = m_type->currentIndex(),
                .remind = typedInt(m_remind->text()),
                .programme = m_programme->chosenId(),
                .start = m_startTick->isChecked() ? dayText(m_start->date()) : QString(),
                .end = m_endTick->isChecked() ? dayText(m_end->date()) : QString(),
                .department = m_department->chosenId(),
                .salesman = m_salesman->chosenId(),
                .remark = m_remark->text()};
    }

    // The first check the record fails, shown with the focus on its field; empty when none.
    QString check()
    {
        // All tests are evaluated when the table is built, and the first one that fails is
        // reported, so the order of the rows is the order in which the user sees the messages. The
        // test of start against end can rely on both being filled, because the rows above it catch
        // empty dates. Equal days are refused as well.
        const BillValues v = values();
        struct Check {
            bool fails;
            // A reference is enough because the messages are constants of this file. A text put
            // together in the table itself would be gone by the time the loop shows it.
            const QString &message;
            QWidget *field; // null: the focus stays
        };
        const Check checks[] = {
            {v.customer == 0, kNoCustomer, m_customer},
            {v.code.isEmpty(), kNoCode, m_code},
            {v.type < 0, kNoType, m_type},
            {codePageBytes(v.remark) > kRemarkBytes, kRemarkTooLong, m_remark},
            {v.start.isEmpty(), kNoStart, m_start},
            {v.end.isEmpty(), kNoEnd, m_end},
            {v.start >= v.end, kBadDates, m_start},
            {v.type == kStaged && m_steps->rowCount() == 0, kNoSteps, nullptr},
        };
        for (const Check &c : checks) {
            if (!c.fails)
                continue;
            ShowMessage(this, c.message);
            if (c.field) {
                // The page has to be in front before the focus is set, since the field may lie on
                // the tab that is hidden at the moment.
                m_pages->setCurrentIndex(0);
                dateOrTick(c.field)->setFocus();
            }
            return c.message;
        }
        return QString();
    }

    bool insert(const BillValues &v)
    {
        const InsertLists lists = billInsert(v);
        // The key held in m_newRecordKey goes along with the call, which the change of an existing
        // bill does without. The server reads the list by position, so the empty last entry has to
        // stay.
        const WriteAnswer a = callServer(m_newRecordKey, [&](AppSrvDisp &d, QVariant &res) {
            QVariant in = QVariantList{kTable,
                                       lists.columns,
                                       lists.values,
                                       QStringLiteral("billcode='%1'").arg(QuoteSql(v.code)),
                                       QStringLiteral("编号"),
                                       kKey,
                                       QString()};
            return d.AA_Insert1(in, res);
        });
        if (!refused(a))
            return false;
        const QDate today = savingDay();
        // The list is not read again, so the row must get everything the grid and a later
        // loadRow() need: the boxes' values, plus the new id from the answer, the customer's id,
        // the day and the state that the server sets itself.
        QVector<QPair<QString, QVariant>> row = written(v);
        row << qMakePair(kKey, QVariant(a.number(1))) << qMakePair(QStringLiteral("customerid"), QVariant(v.customer))
            << qMakePair(QStringLiteral("billdate"), QVariant(today))
            << qMakePair(QStringLiteral("by_billtype"), QVariant(m_type->currentText())) << state(v, today);
        writeIntoCallerRow(0, row);
        showAfterSave(0);
        return true;
    }

    bool change(const BillValues &v)
    {
        // Nothing changed means success without a call to the server. The list's row is left alone
        // as well, since it already holds these values.
        const QString set = billSet(m_loaded, v);
        if (set.isEmpty())
            return true;
        // The condition that picks out this one bill by its id. It is used twice in the call; the
        // fourth entry, visitpromotionalid<0, is a condition that no positive id meets.
        const QString own = kKey + QLatin1Char('=') + QString::number(m_id);
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in =
                QVariantList{kTable, set, own, kKey + QStringLiteral("<0"), own, QStringLiteral("0"), QString()};
            return d.AA_Update1(in, res);
        });
        if (!refused(a))
            return false;
        QVector<QPair<QString, QVariant>> row = written(v);
        if (v.customer != m_loaded.customer)
            row << qMakePair(QStringLiteral("customerid"), QVariant(v.customer));
        // The state is worked out again on every change, because a moved end date can end a bill
        // or set it running again. The type's name is written each time too, as written() supplies
        // just its number.
        row << qMakePair(QStringLiteral("by_billtype"), QVariant(m_type->currentText())) << state(v, savingDay());
        writeIntoCallerRow(1, row);
        showAfterSave(1);
        return true;
    }

    // False after a refusal (shown, the focus on 单据编号).
    bool refused(const WriteAnswer &a)
    {
        // True means that the write went through, which is why the callers leave on !refused(a).
        // After a failure the boxes keep their contents, so the user can correct them and save
        // again.
        if (reportWrite(this, a, kSaveFailed))
            return true;
        m_pages->setCurrentIndex(0);
        m_code->setFocus();
        return false;
    }

    // The saving day as the server counts it: its day stamps a new bill and ends a bill,
    // whatever the workstation's clock says (the workstation's only when the server's
    // cannot be read).
    static QDate savingDay() { return serverToday().value_or(workstationToday()); }

    // The state the server gives the bill at every save: ended once its end date is not
    // later than the saving day.
    static QVector<QPair<QString, QVariant>> state(const BillValues &v, const QDate &savingDay)
    {
        // The comparison is strict: a bill that ends on the saving day itself gets state 1 and
        // 已结束, one that ends a day later gets 0 and 执行中.
        const bool running = QDate::fromString(v.end, Qt::ISODate) > savingDay;
        return {{QStringLiteral("billstate"), running ? 0 : 1},
                {QStringLiteral("by_billstate"), running ? QStringLiteral("执行中") : QStringLiteral("已结束")}};
    }

    // What a save writes into the list's row.
    QVector<QPair<QString, QVariant>> written(const BillValues &v) const
    {
        // Dates go into the row as dates and not as text, so that the grid can format them and
        // setDate() can read them back. An empty text becomes an empty value.
        auto date = [](const QString &t) {
            return t.isEmpty() ? QVariant() : QVariant(QDate::fromString(t, Qt::ISODate));
        };
        // Ids and their display texts are written together. With the ids alone the grid would go
        // on showing the old names; with the names alone loadRow() would reopen the bill with the
        // old choices. The field names have to match the ones loadRow() reads.
        return {{QStringLiteral("billcode"), v.code},
                {QStringLiteral("by_op"), m_op->text()},
                {QStringLiteral("by_customer"), m_customer->currentText()},
                {QStringLiteral("by_customerno"), m_customerNo->text()},
                {QStringLiteral("linkman"), m_linkman->text()},
                {QStringLiteral("phone"), m_phone->text()},
                {QStringLiteral("adr"), m_adr->text()},
                {QStringLiteral("remind"), v.remind},
                {QStringLiteral("by_visitprogramme"), m_programme->currentText()},
                {QStringLiteral("startdate"), date(v.start)},
                {QStringLiteral("enddate"), date(v.end)},
                {QStringLiteral("by_department"), m_department->currentText()},
                {QStringLiteral("by_salesman"), m_salesman->currentText()},
                {QStringLiteral("remark"), v.remark},
                {QStringLiteral("visitprogrammeid"), v.programme},
                {QStringLiteral("departmentid"), v.department},
                {QStringLiteral("salesmanid"), v.salesman},
                {QStringLiteral("billtype"), v.type}};
    }

    void setDate(QDateEdit *box, QCheckBox *tick, const QVariant &value)
    {
        // The value is read as a date first and as a date with time second. If neither gives a
        // valid day, the bill has no such date: the tick is off and the box shows today as a
        // starting point, which values() ignores.
        const QDate d = value.toDate().isValid() ? value.toDate() : value.toDateTime().date();
        tick->setChecked(d.isValid());
        // Not left to the tick's signal, because setChecked() sends none when the state stays the
        // same. On a first new bill the tick is already off, and without this line the date box
        // would stay enabled beside it.
        box->setEnabled(d.isValid());
        box->setDate(d.isValid() ? d : workstationToday());
    }

    void loadRow()
    {
        RowSet &r = *m_rows;
        m_id = r.fieldValue(kKey).toLongLong();
        m_code->setText(r.fieldValue(u"billcode").toString());
        const QVariant billdate = r.fieldValue(u"billdate");
        m_billdate->setDate(billdate.toDate().isValid() ? billdate.toDate() : billdate.toDateTime().date());
        m_op->setText(r.fieldValue(u"by_op").toString());
        m_customer->setChosen(r.fieldValue(u"customerid").toLongLong(), r.fieldValue(u"by_customer").toString());
        m_customerNo->setText(r.fieldValue(u"by_customerno").toString());
        m_linkman->setText(r.fieldValue(u"linkman").toString());
        m_phone->setText(r.fieldValue(u"phone").toString());
        m_adr->setText(r.fieldValue(u"adr").toString());
        // Keeps a stored type within the indexes of the box. -1 leaves the box without a choice,
        // and check() then asks for one before the bill can be saved.
        m_type->setCurrentIndex(qBound(-1, r.fieldValue(u"billtype").toInt(), 2));
        m_remind->setText(QString::number(r.fieldValue(u"remind").toInt()));
        m_programme->setChosen(r.fieldValue(u"visitprogrammeid").toLongLong(),
                               r.fieldValue(u"by_visitprogramme").toString());
        setDate(m_start, m_startTick, r.fieldValue(u"startdate"));
        setDate(m_end, m_endTick, r.fieldValue(u"enddate"));
        m_department->setChosen(r.fieldValue(u"departmentid").toLongLong(), r.fieldValue(u"by_department").toString());
        m_salesman->setChosen(r.fieldValue(u"salesmanid").toLongLong(), r.fieldValue(u"by_salesman").toString());
        m_remark->setText(r.fieldValue(u"remark").toString());
        // Called directly because the box sends no signal when its index stays the same, as with a
        // bill of type 0 loaded first. It also repairs the day count, which was filled in after
        // the type.
        typeChanged();
        // Read back from the boxes, and after typeChanged(), so that a text the boxes show
        // differently from the row does not count as a change. Taken any earlier, merely opening a
        // bill could make the editor ask whether to save.
        m_loaded = values();
        // The bill's own steps as the server keeps them, by query 191. The programme's steps,
        // query 189, take their place in the tab once another programme is picked.
        loadSteps(kBillSteps, QStringLiteral(" a.visitpromotionalid=%1").arg(m_id));
        m_pages->setCurrentIndex(0);
        m_code->setFocus();
        // Puts the cursor behind the code without selecting it, so that the first key typed does
        // not replace the code.
        m_code->end(false);
    }

    void resetNew()
    {
        m_id = 0;
        for (QLineEdit *e : {m_code, m_customerNo, m_linkman, m_phone, m_adr, m_remark})
            e->clear();
        m_op->setText(clientContext().op().name);
        for (PickerCombo *b : {m_customer, m_programme, m_department, m_salesman})
            b->setChosen(0, QString());
        // Has to follow the loop that empties the pickers, which would otherwise wipe out the
        // preset, and come before m_loaded is taken, so that the preset alone does not count as an
        // entry of the user.
        chooseOwnBusiness();
        m_type->setCurrentIndex(0);
        m_remind->setText(QStringLiteral("0"));
        typeChanged();
        m_billdate->setDate(savingDay());
        // An empty value leaves both ticks off, so the user has to choose the dates of a new bill
        // deliberately; check() refuses the bill until he has.
        setDate(m_start, m_startTick, QVariant());
        setDate(m_end, m_endTick, QVariant());
        m_loaded = values();
        // Query 191 for bill 0 instead of the last bill's number, so that the steps of the bill
        // shown before do not stay in the tab and get counted by check().
        loadSteps(kBillSteps, QStringLiteral(" a.visitpromotionalid=0"));
        m_code->setFocus();
    }

    // The operator's own salesman and department boxes of a new bill, where his scope
    // needs them (see the file's head); the department stays empty while his staff
    // record names none.
    void chooseOwnBusiness()
    {
        // If the server object is of another kind, or missing, the cast gives null and the bill
        // starts without a preset.
        auto *session = dynamic_cast<ClientSession *>(clientContext().server);
        if (!session)
            return;
        const OperatorState &op = session->state().op;
        const bool ownBills = RestrictionApplies(QStringLiteral("2700202"));
        // Three outcomes: a clerk kept to his own bills gets salesman and department, one merely
        // bound to departments gets the department alone, and everyone else gets neither. These
        // are proposals in ordinary boxes, which the user can still change.
        if (!ownBills && !op.departmentScoped)
            return;
        if (op.departmentId > 0)
            m_department->setChosen(op.departmentId, op.departmentName);
        if (ownBills)
            m_salesman->setChosen(clientContext().currentStaffId(), clientContext().op().name);
    }

    // The rows of the 方案明细 tab; a failed query leaves the tab empty.
    void loadSteps(int query, const QString &condition)
    {
        // The old sorting is taken off before the rows are replaced. The controls are switched off
        // while the set is closed and reopened, so that the grid does not follow each step; they
        // have to be switched on again after a failure too, so no early return belongs between the
        // two calls.
        ClearGridSort(*m_steps);
        m_steps->disableControls();
        m_steps->close();
        if (!OpenQuery(*m_steps, queryRequest(0, 0, query, 1, condition)))
            m_steps->close();
        m_steps->enableControls();
    }

    // The pointers are filled in build() and not deleted by hand, because each widget has a Qt
    // parent that owns it.
    QLineEdit *m_code = nullptr, *m_op = nullptr, *m_customerNo = nullptr, *m_linkman = nullptr, *m_phone = nullptr,
              *m_adr = nullptr, *m_remind = nullptr, *m_remark = nullptr;
    QDateEdit *m_billdate = nullptr, *m_start = nullptr, *m_end = nullptr;
    QCheckBox *m_startTick = nullptr, *m_endTick = nullptr;
    QComboBox *m_type = nullptr;
    PickerCombo *m_customer = nullptr, *m_programme = nullptr, *m_department = nullptr, *m_salesman = nullptr;
    RowSet *m_steps;
    DataGrid *m_stepGrid = nullptr;
    // The id of the loaded bill, 0 for a new one. change() builds its condition from it, so it has
    // to be set together with the boxes.
    qint64 m_id = 0;
    // The state of the boxes right after loading. isChanged() compares with it, and billSet() uses
    // it to find out which columns to send.
    BillValues m_loaded;
};

FormInfo editorInfo()
{
    // Names the list as the place the editor is reached from and its query 190 as the source of
    // the rows, since the editor runs no query of its own for the bill.
    FormInfo info = recordDialogInfo(kEditorClass, kCaption, kTable, kKey, kListClass);
    info.query = kBillList;
    return info;
}

const DialogRegistrar<VisitBillEditor> billEditor(editorInfo());

// ---------------------------------------------------------------- the confirmation and the new visit

// One opinion box under read-only boxes of the caller's row, 确定(&O) and a cancel
// button that sets Cancelled; Esc closes without setting it.
class OpinionDialog : public FrameWindow {
public:
    // The base class lays out the frame and the buttons; a subclass fills the upper part with
    // shown() and then calls addOpinion(). save() is pure virtual and is called from a click, by
    // which time the subclass is fully constructed.
    OpinionDialog(QWidget *owner, const QString &formClass, const QString &caption, const QString &cancelCaption)
        : FrameWindow(owner), m_opinion(new QLineEdit(this))
    {
        setObjectName(formClass);
        setWindowTitle(caption);
        // Set at the start so that callers find a definite value whichever way the dialog ends.
        // Only the cancel button turns it to true.
        setProperty("Cancelled", false);
        m_form = new QGridLayout;
        auto *outer = new QVBoxLayout(this);
        outer->addLayout(m_form);
        m_opinion->setObjectName(QStringLiteral("opinion"));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
        m_ok->setObjectName(QStringLiteral("BitBtn1"));
        // Otherwise Qt could make one of the buttons the default of the dialog, and Enter in a box
        // would press it. Here Enter is meant to walk through the boxes first.
        m_ok->setAutoDefault(false);
        auto *cancel = new QPushButton(cancelCaption, this);
        cancel->setObjectName(QStringLiteral("BitBtn2"));
        cancel->setAutoDefault(false);
        buttons->addWidget(m_ok);
        buttons->addWidget(cancel);
        outer->addLayout(buttons);
        // The dialog closes only after save() has succeeded. After a refusal it stays open with
        // the typed opinion still in place.
        connect(m_ok, &QPushButton::clicked, this, [this] {
            if (save())
                accept();
        });
        connect(cancel, &QPushButton::clicked, this, [this] {
            // Set before the dialog closes, because the lists read it as soon as the dialog has
            // returned.
            setProperty("Cancelled", true);
            reject();
        });
        m_opinion->installEventFilter(this);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        m_opinion->setFocus();
    }
    // A read-only box of the form's top part.
    QLineEdit *shown(const QString &label, const QString &name, const QString &text)
    {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(name);
        e->setReadOnly(true);
        // Each box adds two items to the grid, its label and itself, so half the count is the
        // number of boxes so far. Two pairs fit in a row: the fourth box has n = 3 and goes to row
        // 1, columns 2 and 3. The sum holds only while the grid contains nothing but such pairs,
        // so all calls of shown() belong before addOpinion().
        const int n = m_form->count() / 2;
        m_form->addWidget(new QLabel(label, this), n / 2, (n % 2) * 2);
        m_form->addWidget(e, n / 2, (n % 2) * 2 + 1);
        m_chain << e;
        e->installEventFilter(this);
        return e;
    }
    void addOpinion(const QString &label)
    {
        // Takes the next free row below the boxes and lets the opinion run across the remaining
        // three columns.
        const int row = m_form->rowCount();
        m_form->addWidget(new QLabel(label, this), row, 0);
        m_form->addWidget(m_opinion, row, 1, 1, 3);
        m_opinion->setFocus();
    }
    // 确定: true when saved.
    virtual bool save() = 0;
    // Returns false in every case, so that save() can show the reason and give up in a single
    // statement.
    bool refusedOpinion(const QString &why)
    {
        ShowMessage(this, why);
        m_opinion->setFocus();
        return false;
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                // The position is -1 for the opinion box, which is not in the chain. Enter goes
                // from one read-only box to the next, from the last of them to the opinion, and
                // from there to the 确定 button, where another key press is needed to save.
                const int i = int(m_chain.indexOf(static_cast<QWidget *>(o)));
                if (o == m_opinion)
                    m_ok->setFocus();
                else if (i >= 0 && i + 1 < m_chain.size())
                    m_chain[i + 1]->setFocus();
                else
                    m_opinion->setFocus();
                // The key is used up here. Passed on, it would reach the dialog as well and could
                // trigger its own handling of Enter.
                return true;
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

    // Both are used by the subclasses: they read the opinion in save(), and the confirmation
    // disables the button when there is no reminder.
    QLineEdit *m_opinion;
    QPushButton *m_ok;

private:
    QGridLayout *m_form;
    // The boxes made by shown(), in the order they were added, which is the order Enter follows.
    // The new visit has none.
    QList<QWidget *> m_chain;
};

// Gives the day of a field as text, whether it holds a plain date or one with time, and an empty
// text when there is none, so that the box stays blank.
QString dateField(const RowSet &rows, const char16_t *field)
{
    const QVariant v = rows.fieldValue(field);
    const QDate d = v.toDate().isValid() ? v.toDate() : v.toDateTime().date();
    return d.isValid() ? dayText(d) : QString();
}

// 拜访确认: the reminder of the list's current row, confirmed with the opinion typed.
class ConfirmDialog : public OpinionDialog {
public:
    ConfirmDialog(const QVariantMap &args, QWidget *owner)
        : OpinionDialog(owner, kConfirmClass, kConfirmCaption, QStringLiteral("退出(&C)")),
          m_rows(recordOpening(args).rows)
    {
        // An empty row set to read from when the dialog is opened without a list, so that the
        // lines below need no test of their own. It is static because creating it again for each
        // opening would serve nothing.
        static RowSet none;
        const RowSet &r = m_rows ? *m_rows : none;
        // The id is taken once, at opening. The save refers to this reminder even if the current
        // row of the list moves while the dialog is open.
        m_id = r.isEmpty() ? 0 : r.fieldValue(u"callconfirmid").toLongLong();
        shown(QStringLiteral("制单日期："), QStringLiteral("billdate"), dateField(r, u"billdate"))->setReadOnly(false);
        shown(QStringLiteral("单据编号："), QStringLiteral("billcode"), r.fieldValue(u"billcode").toString());
        shown(QStringLiteral("制单人："), QStringLiteral("by_op"), r.fieldValue(u"by_op").toString());
        shown(QStringLiteral("编号："), QStringLiteral("code"), r.fieldValue(u"billcode").toString());
        shown(QStringLiteral("类型："), QStringLiteral("by_billtype"), r.fieldValue(u"by_billtype").toString());
        shown(QStringLiteral("开始日期："), QStringLiteral("startdate"), dateField(r, u"startdate"));
        shown(QStringLiteral("截至日期："), QStringLiteral("enddate"), dateField(r, u"enddate"));
        shown(QStringLiteral("客户名称："), QStringLiteral("by_customer"), r.fieldValue(u"by_customer").toString());
        shown(QStringLiteral("联系人："), QStringLiteral("linkman"), r.fieldValue(u"linkman").toString());
        shown(QStringLiteral("客户地址："), QStringLiteral("adr"), r.fieldValue(u"adr").toString());
        shown(QStringLiteral("联系电话："), QStringLiteral("phone"), r.fieldValue(u"phone").toString());
        addOpinion(QStringLiteral("确认意见："));
        // Without a reminder m_id is 0 and there is nothing to confirm, so the button stays off
        // and save() cannot be reached through it.
        m_ok->setEnabled(m_id > 0);
        resize(520, 260);
    }

protected:
    bool save() override
    {
        const QString opinion = m_opinion->text();
        // The length is tested before the emptiness, both without asking the server. Trimming
        // serves the test alone: an opinion of blanks is refused, but any other is stored exactly
        // as typed.
        if (codePageBytes(opinion) > kOpinionBytes)
            return refusedOpinion(kOpinionTooLong);
        if (opinion.trimmed().isEmpty())
            return refusedOpinion(kNoOpinion);
        const QString own = QStringLiteral("callconfirmid=%1").arg(m_id);
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
            // Opinion and awoke are set in one statement, so a reminder cannot end up confirmed
            // without its opinion or keep an opinion while still open.
            QVariant in = QVariantList{QStringLiteral("aa_callconfirm"),
                                       QStringLiteral("opinion='%1',awoke=1").arg(QuoteSql(opinion)),
                                       own,
                                       QStringLiteral("callconfirmid<0"),
                                       own,
                                       QStringLiteral("0"),
                                       QString()};
            return d.AA_Update1(in, res);
        });
        // After a failure the dialog stays open with the opinion typed so far. After a success
        // nothing is written into the caller's rows; confirmReminder() reads the list again
        // instead.
        if (!reportWrite(this, a, kSaveFailed)) {
            m_opinion->setFocus();
            return false;
        }
        return true;
    }

private:
    RowSet *m_rows;
    qint64 m_id = 0;
};

// Describes the dialog for the registry. Its table is aa_callconfirm, where the reminders are, not
// the table of the bills.
FormInfo confirmInfo()
{
    FormInfo info;
    info.formClass = kConfirmClass;
    info.caption = kConfirmCaption;
    info.table = QStringLiteral("aa_callconfirm");
    info.key = QStringLiteral("callconfirmid");
    info.reachedFrom = kRemindersClass;
    return info;
}

const DialogRegistrar<ConfirmDialog> confirmDialog(confirmInfo());

// 促销拜访新增: a visit of the customer made without a reminder, confirmed at once under
// the next code of the visits (bill kind 36).
class NewVisitDialog : public OpinionDialog {
public:
    // The customer comes as a bare id in the arguments and not through a row set, because the
    // visit list may be empty. There are no boxes above the opinion, as there is no reminder to
    // show.
    NewVisitDialog(const QVariantMap &args, QWidget *owner)
        : OpinionDialog(owner, kNewVisitClass, kNewVisitCaption, QStringLiteral("取消(&C)")),
          m_customer(args.value(QStringLiteral("CustomerId")).toLongLong())
    {
        addOpinion(QStringLiteral("确认意见："));
        resize(420, 120);
    }

protected:
    bool save() override
    {
        const QString opinion = m_opinion->text();
        if (codePageBytes(opinion) > kNewVisitBytes)
            return refusedOpinion(kOpinionTooLong);
        // The server draws the visit's code in the save: the one sent is its preview,
        // so that a refused save spends no number.
        const QString code = PreviewBillCode(36);
        const WriteAnswer a = callServer(m_newVisitKey, [&](AppSrvDisp &d, QVariant &res) {
            // All five values are filled in by one call of arg(), which replaces the places in a
            // single pass. With chained calls, a typed text such as %4 would be taken for a place
            // itself and filled with the next value. The constant 1 between them is awoke: the
            // visit is stored as already confirmed, and so appears in the customer's list at the
            // next read.
            QVariant in =
                QVariantList{QStringLiteral("aa_callconfirm"),
                             QStringLiteral("billdate,opid,billcode,awoke,customerid,opinion"),
                             QStringLiteral("'%1',%2,'%3',1,%4,'%5'")
                                 .arg(dayText(workstationToday()), QString::number(clientContext().currentStaffId()),
                                      QuoteSql(code), QString::number(m_customer), QuoteSql(kNewVisitMark + opinion)),
                             QStringLiteral("callconfirmid<0"),
                             QStringLiteral("编号"),
                             QStringLiteral("callconfirmid"),
                             QString()};
            return d.AA_Insert1(in, res);
        });
        // After a failure the dialog and its m_newVisitKey stay alive, so a second press of 确定
        // makes its call with the same key object.
        if (!reportWrite(this, a, kSaveFailed)) {
            m_opinion->setFocus();
            return false;
        }
        return true;
    }

private:
    // Comes from the list's CustomerId and is written into the new row as it is. A missing
    // argument gives 0.
    qint64 m_customer;
    net::NewRecordKey m_newVisitKey; // the visit's save's key, kept while its answer is lost
};

FormInfo newVisitInfo()
{
    FormInfo info;
    info.formClass = kNewVisitClass;
    info.caption = kNewVisitCaption;
    info.table = QStringLiteral("aa_callconfirm");
    info.key = QStringLiteral("callconfirmid");
    info.reachedFrom = kVisitsClass;
    // Declares the argument the dialog expects, with 0 as its default. The name has to be the same
    // as in recordVisit() and in the constructor above.
    info.args = {{QStringLiteral("CustomerId"), 0}};
    return info;
}

const DialogRegistrar<NewVisitDialog> newVisitDialog(newVisitInfo());

} // namespace

} // namespace vendrel::client::catalogues
