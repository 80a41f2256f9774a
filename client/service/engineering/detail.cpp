// SPDX-License-Identifier: GPL-3.0-or-later
// 工程明细 (TForm_EP_Detail): one engineering order read-only, on six pages loaded when
// they are shown (基本信息 with its goods lines, 工单信息 with the current work order's
// service items and parts, 结算信息, 提成明细, 奖惩明细, 操作日志); 刷新 reloads the page
// shown. Argument EngineeringId (or billId, as the viewers are opened). Written by hand:
// pages of boxes and grids fit none of the frames.
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/viewerbar.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::engineering {

namespace {

using frames::Column;
using frames::viewerColumns;

// Shows one engineering order read-only in a tabbed window and queries a page's data when that
// page is shown or refreshed. The constructor creates the named RowSets, then the grids that look
// them up by name, and connects the tab and row signals last. loadPage picks datasets from
// pageQueries by tab index, so the order of the tabs and of that table must agree. The header row
// fetched with page 0 also fills the settlement boxes, and a change of the current work order
// reloads the service items or parts below it.
const QString kCaption = QStringLiteral("工程明细");

// The datasets of a page: object name, query, condition before the order id, after it.
struct PageQuery {
    const char *rows;
    int query;
    const char *condition;
    // Text put behind the order id. The operation log uses it: for order 42 its condition becomes
    // " billid=42 and logflag=29".
    const char *after = "";
};
// Page index -> its datasets, in loading order.
const QVector<QVector<PageQuery>> &pageQueries()
{
    // ClientDataSet7 and ClientDataSet8 are absent because they hang on the current work order,
    // not on the order id; loadWorkOrderLines fills them. Query 87 serves two pages, told apart by
    // billtype 0 and 1.
    static const QVector<QVector<PageQuery>> q = {
        {{"ClientDataSet1", 193, " a.engineeringid="}, {"ClientDataSet10", 194, " a.engineeringid="}},
        {{"ClientDataSet2", 195, " a.billtype=2 and a.referbillid="}},
        {{"ClientDataSet3", 198, " a.engineeringid="}},
        {{"ClientDataSet4", 87, " a.billtype=0 and a.referbilltype=3 and a.referbillid="}},
        {{"ClientDataSet5", 87, " a.billtype=1 and a.referbilltype=3 and a.referbillid="}},
        {{"ClientDataSet6", 47, " billid=", " and logflag=29"}},
    };
    return q;
}

using Boxes = QVector<QPair<const char *, const char *>>;

// Pairs of caption and field name, read from the row in ClientDataSet1. showEvent looks for a line
// edit named billdate, so a change to that entry can cost the window its starting focus without an
// error.
const Boxes kBasic = {{"登记时间：", "billdate"},      {"单据编号：", "billcode"},     {"单据状态：", "by_billstate"},
                      {"服务进度：", "by_serviceplan"}, {"进度备注：", "serviceplanremark"},
                      {"客户名称：", "by_customer"},    {"联系人：", "linkman"},       {"联系电话：", "phone"},
                      {"地址：", "adr"},                {"业务部门：", "by_department"}, {"业务员：", "by_salesman"},
                      {"完工时间：", "enddate2"},       {"完工审核人：", "by_endemp"},  {"审核时间：", "empdate"},
                      {"审核人：", "by_emp2"},          {"取消原因：", "by_cancel"},    {"备注：", "remark"},
                      {"制单人：", "by_op"},            {"发票号码：", "invoiceno"}};

// One titled frame on 结算信息 with its boxes. The pointers refer to string literals, so copies of a
// group stay valid.
struct Group {
    const char *title;
    Boxes boxes;
};
// These fields come from the same header row as kBasic, and by_customer and invoiceno occur in
// both lists.
const QVector<Group> &settlementGroups()
{
    static const QVector<Group> g = {
        {"合同结算",
         {{"结算对象：", "by_customer"},
          {"合计应收：", "factamount"},
          {"补贴金额：", "subsidyamount"},
          {"优惠金额：", "discamount"},
          {"发票类别：", "by_invoice"},
          {"发票号码：", "invoiceno"},
          {"结算方式：", "by_chargetype"},
          {"结算日期：", "chargedate"}}},
        {"工程结算",
         {{"合计应收：", "customertotalamount"},
          {"服务费用：", "customerserviceamount"},
          {"材料费用：", "customergoodsamount"}}},
        {"信息费结算", {{"结算对象：", "by_providerinfo"}, {"信息费：", "providerinfoamount"}}},
        {"其它信息",
         {{"额外成本：", "othercostamount"}, {"材料成本：", "sumgoodscostamount"}, {"毛利：", "totalmargin"}}},
    };
    return g;
}

// One layout for both 提成明细 and 奖惩明细, whose rows come from the same query. An entry reads
// caption|field, with an optional width as the third part.
QVector<Column> staffLines()
{
    return viewerColumns(
        {"工号|by_staffno", "姓名|by_staff", "日期|billdate|125", "角色|by_roletype", "金额|amount", "备注|remark|150"},
        {"amount"});
}

// The RowSets are children of the window and are reached by object name instead of through
// members, so a name in pageQueries, in a grid call and in the constructor's list must be spelled
// alike.
class EngineeringDetail : public frames::FrameWindow {
public:
    // An EngineeringId argument wins whenever it is present, even with the value 0; billOpening is
    // asked only when it is absent.
    EngineeringDetail(const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_id(args.contains(QStringLiteral("EngineeringId"))
                                       ? args.value(QStringLiteral("EngineeringId")).toLongLong()
                                       : frames::billOpening(args).id)
    {
        setObjectName(QStringLiteral("TForm_EP_Detail"));
        setWindowTitle(kCaption);
        setMinimumSize(850, 500);
        // These must exist before the first grid() call below, since that call looks its RowSet up
        // by name and binds the grid to it.
        for (const char *name : {"ClientDataSet1", "ClientDataSet2", "ClientDataSet3", "ClientDataSet4",
                                 "ClientDataSet5", "ClientDataSet6", "ClientDataSet7", "ClientDataSet8",
                                 "ClientDataSet10"}) {
            auto *r = new RowSet(this);
            r->setObjectName(QString::fromLatin1(name));
        }
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));

        // 基本信息: the header's boxes over the goods lines.
        auto *basic = new QWidget(m_pages);
        auto *basicLay = new QVBoxLayout(basic);
        // The boxes are collected in m_boxes, which fillBoxes later walks through with the header
        // row.
        basicLay->addLayout(frames::viewerBoxes(kBasic, basic, &m_boxes));
        basicLay->addWidget(
            grid("DBGridEh1", "ClientDataSet10",
                 viewerColumns({"预约日期|ordertime|85", "仓库|by_goodsstore", "编号|by_goodsno",
                                "名称|by_goodsname|120", "数量|qty|60", "序列号1|sn1|100", "序列号2|sn2|100",
                                "机器外观|face|100", "随机附件|affix|100", "备注|remark|150"},
                               {"qty"}),
                 basic),
            1);
        m_pages->addTab(basic, QStringLiteral("基本信息"));

        // 工单信息, with the current work order's service items and parts.
        auto *work = new QSplitter(Qt::Vertical, m_pages);
        grid("DBGridEh2", "ClientDataSet2",
             viewerColumns({"派工单号|billcode|125", "工单状态|by_billstate|60", "工单类别|by_worktype",
                            "派工时间|billdate|125", "技术员|by_technician|100", "派工人|by_op", "完工时间|enddate|125",
                            "施工日志|repairmeasure|150", "取消原因|by_cancel", "备注|remark|150"}),
             work);
        m_workPages = new QTabWidget(work);
        m_workPages->setObjectName(QStringLiteral("PageControl2"));
        m_workPages->addTab(
            grid("DBGridEh7", "ClientDataSet7",
                 viewerColumns({"编号|by_serviceno", "名称|by_servicename|120", "结算方式|by_chargeflag",
                                "原服务费|oldamount", "折扣|disc", "现服务费|newamount", "备注|remark|150"},
                               {"oldamount", "newamount"}),
                 m_workPages),
            QStringLiteral("服务项目"));
        m_workPages->addTab(
            grid("DBGridEh8", "ClientDataSet8",
                 viewerColumns({"仓库|by_goodsstore", "编号|by_goodsno", "名称|by_goodsname|120",
                                "规格型号|by_goodsmodal", "单位|by_goodsunit|50", "结算方式|by_chargeflag",
                                "使用数量|qty", "原始单价|oldprice", "折扣|disc", "业务单价|newprice", "金额|amount",
                                "税率|taxrate", "税额|taxamount", "价税合计|goodsamount", "备注|remark|150"},
                               {"qty", "amount", "taxamount", "goodsamount"}),
                 m_workPages),
            QStringLiteral("使用配件"));
        m_pages->addTab(work, QStringLiteral("工单信息"));

        // 结算信息: the header's settlement boxes (as 基本信息 loaded them) over the records.
        auto *charge = new QWidget(m_pages);
        auto *chargeLay = new QVBoxLayout(charge);
        auto *groups = new QHBoxLayout;
        for (const Group &g : settlementGroups()) {
            auto *box = new QGroupBox(QString::fromUtf8(g.title), charge);
            // Added to the same m_boxes as the boxes of 基本信息, so a single fillBoxes call serves
            // both pages. The Charge_ argument marks this second set, which repeats two of the
            // first set's fields.
            box->setLayout(frames::viewerBoxes(g.boxes, box, &m_boxes, 1, QStringLiteral("Charge_")));
            groups->addWidget(box);
        }
        chargeLay->addLayout(groups);
        chargeLay->addWidget(
            grid("DBGridEh3", "ClientDataSet3",
                 viewerColumns({"制单日期|billdate|125", "本期结算金额|customerpayamount|90",
                                "本期优惠金额|customerdiscamount|90", "发票类型|by_invoice", "发票号码|invoiceno|100",
                                "结算方式|by_chargetype", "结算日期|chargedate|85"}),
                 charge),
            1);
        m_pages->addTab(charge, QStringLiteral("结算信息"));

        // This tab and the two after it get the indexes 3, 4 and 5 and must keep them: loadPage(3)
        // fills ClientDataSet4, loadPage(4) ClientDataSet5 and loadPage(5) ClientDataSet6.
        m_pages->addTab(grid("DBGridEh4", "ClientDataSet4", staffLines(), m_pages), QStringLiteral("提成明细"));
        m_pages->addTab(grid("DBGridEh5", "ClientDataSet5", staffLines(), m_pages), QStringLiteral("奖惩明细"));
        m_pages->addTab(grid("DBGridEh6", "ClientDataSet6",
                             viewerColumns({"操作员|by_op", "操作时间|opdate|140", "操作事件|opcontent|300"}), m_pages),
                        QStringLiteral("操作日志"));

        // The index is read when the command runs, so a refresh requeries the page then in front
        // and leaves the others as they were.
        addStandardCommand(frames::cmd::refresh, [this] { loadPage(m_pages->currentIndex()); });
        frames::placeViewerPages(this, m_pages, [this] { loadPage(m_pages->currentIndex()); });
        // Connected after the tabs are added, because QTabWidget emits currentChanged when it
        // receives its first tab; connected earlier, that would start queries during construction.
        connect(m_pages, &QTabWidget::currentChanged, this, [this](int i) { loadPage(i); });
        connect(m_workPages, &QTabWidget::currentChanged, this, [this](int i) { loadWorkOrderLines(i); });
        RowSet &workOrders = rows(QStringLiteral("ClientDataSet2"));
        // Both signals are needed. Moving to another work order and reloading the list can each
        // leave the lower grids with lines of a work order that is no longer current.
        connect(&workOrders, &RowSet::currentChanged, this,
                [this] { loadWorkOrderLines(m_workPages->currentIndex()); });
        connect(&workOrders, &RowSet::resetDone, this, [this] { loadWorkOrderLines(m_workPages->currentIndex()); });
        // Qt holds a widget's size within its minimum, so the window opens at 850 by 500.
        resize(842, 492);
    }

    // The result of findChild is dereferenced unchecked, so the name must be one from the
    // constructor's list.
    RowSet &rows(const QString &name) const { return *findChild<RowSet *>(name); }

    // QTabWidget reports index -1 when it has no current tab, hence the lower bound. For order 42,
    // page 1 asks for " a.billtype=2 and a.referbillid=42".
    void loadPage(int index)
    {
        if (index < 0 || index >= pageQueries().size())
            return;
        for (const PageQuery &q : pageQueries()[index])
            frames::loadViewerRows(rows(QString::fromLatin1(q.rows)), q.query,
                                   QString::fromLatin1(q.condition) + QString::number(m_id) +
                                       QString::fromLatin1(q.after));
        // Page 0 is the one that loads ClientDataSet1, so the boxes change here and on no other
        // page. Reloading 结算信息 renews its grid but not the boxes above it.
        if (index == 0)
            fillBoxes();
    }

    // Takes the index of the inner tab, 0 for 服务项目 and 1 for 使用配件. The frames:: prefix is needed
    // because this method hides the free function of the same name.
    void loadWorkOrderLines(int index)
    {
        frames::loadWorkOrderLines(rows(QStringLiteral("ClientDataSet2")), rows(QStringLiteral("ClientDataSet7")),
                                   rows(QStringLiteral("ClientDataSet8")), index);
    }

protected:
    // A window can be shown more than once, so m_started limits the first load and the initial
    // focus to the first time; later reloads come from the tabs and the refresh command.
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_started)
            return;
        m_started = true;
        loadPage(0);
        if (auto *first = findChild<QLineEdit *>(QStringLiteral("billdate")))
            first->setFocus();
    }

private:
    DataGrid *grid(const char *name, const char *rowsName, const QVector<Column> &columns, QWidget *parent)
    {
        return frames::viewerGrid(name, rows(QString::fromLatin1(rowsName)), columns, parent);
    }

    // The boxes of 基本信息 and 结算信息 show the header as page 0 loaded it.
    void fillBoxes() { frames::fillViewerBoxes(m_boxes, rows(QStringLiteral("ClientDataSet1"))); }

    // Set once from the arguments; every condition built in loadPage ends its comparison with this
    // id.
    qint64 m_id;
    QTabWidget *m_pages;
    QTabWidget *m_workPages;
    frames::ViewerBoxes m_boxes;
    bool m_started = false;
};

// Runs during static initialisation. kCaption can be read here because objects in one source file
// are initialised in the order of their definition; moved below this one, it would be read before
// it is constructed.
const frames::DialogRegistrar<EngineeringDetail> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_EP_Detail");
    info.caption = kCaption;
    info.query = 193;
    info.condition = QStringLiteral(" a.engineeringid=0");
    info.reachedFrom = QStringLiteral("the engineering desks and step dialogs (工程明细, a double click)");
    info.args = frames::billArguments({.viewOnly = true});
    return info;
}());

} // namespace

} // namespace vendrel::client::engineering
