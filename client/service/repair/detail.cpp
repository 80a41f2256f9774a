// SPDX-License-Identifier: GPL-3.0-or-later
// 维修明细 (TForm_RP_Detail). Written by hand: eight tabs of boxes, grids and a picture
// box, each loaded on its own, fit none of the frames.
//
// A picture that cannot be shown (no answer, no file on the server, bytes that are no
// JPEG picture) clears the picture box and leaves the name panel without a name, so
// that the box never shows the former picture under another picture's counters.
#include "client/service/repair/detail.h"

#include <array>

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/statuspanels.h"
#include "client/common/textutil.h"
#include "client/frames/viewerbar.h"
#include "client/service/repair/repairlist.h"
#include "client/session/appsrvdisp.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::repair {

using frames::Column;
using frames::viewerColumns;

namespace {

const QString kTotal = QStringLiteral("总张数：");
const QString kCurrent = QStringLiteral("当前张：");
const QString kName = QStringLiteral("名称：");

// The values are at once the page indexes of m_pages and the indexes into the two TabQueries
// arrays, so the addTab calls in the constructor and both arrays must keep this order. Log, for
// example, is 7: the eighth page added and the eighth array entry.
enum Tab { Basic, WorkOrders, Visits, Settlement, Commission, Rewards, Pictures, Log };

// The datasets of the tabs: object name, query, condition before the order id.
struct TabQuery {
    // Null marks a page without a query of its own; loadTab returns early on it.
    const char *rows;
    int query;
    // loadTab joins condition, order id and after into one text and adds no blanks itself, so each
    // part brings its own leading blank. For repair order 42 the log page asks with " billid=42
    // and logflag=11".
    const char *condition;
    const char *after = "";
};
using TabQueries = std::array<TabQuery, 8>;
// One entry for each Tab value. The object names must be among those the constructor creates,
// because rows() dereferences what it finds without a check. ClientDataSet7 and ClientDataSet8 are
// absent because they depend on the current work order, not on the order id; loadWorkOrderItems
// deals with them.
const TabQueries kRepairTabs = {{
    {"ClientDataSet1", kRepairList, " a.repairid="},
    {"ClientDataSet2", 91, " a.billtype=1 and a.referbillid="}, // the repair work orders
    {"ClientDataSet3", 65, " a.billtype=2 and a.referbillid="},
    {nullptr, 0, ""},
    {"ClientDataSet4", 87, " a.billtype=0 and a.referbilltype=2 and a.referbillid="},
    {"ClientDataSet5", 87, " a.billtype=1 and a.referbilltype=2 and a.referbillid="},
    {"ClientDataSet9", 88, " a.repairid="},
    {"ClientDataSet6", 47, " billid=", " and logflag=11"},
}};
// The object names are the same as for repairs, so both kinds share the pages and grids and only
// queries and conditions change. The type numbers are not interchangeable: visits have billtype 1
// here and 2 for repairs, commissions and rewards referbilltype 1 against 2, log lines logflag 10
// against 11. The pictures use query 88 in both and differ only in the key column.
const TabQueries kInstallTabs = {{
    {"ClientDataSet1", 75, " a.installid="},
    {"ClientDataSet2", 78, " a.billtype=0 and a.referbillid="}, // the installation work orders
    {"ClientDataSet3", 65, " a.billtype=1 and a.referbillid="},
    {nullptr, 0, ""},
    {"ClientDataSet4", 87, " a.billtype=0 and a.referbilltype=1 and a.referbillid="},
    {"ClientDataSet5", 87, " a.billtype=1 and a.referbilltype=1 and a.referbillid="},
    {"ClientDataSet9", 88, " a.installid="},
    {"ClientDataSet6", 47, " billid=", " and logflag=10"},
}};

using Boxes = QVector<QPair<const char *, const char *>>;

// Tab 基本信息, line by line: caption, column.
const Boxes &basicBoxes()
{
    // The first entry counts for more than the layout: showEvent looks for a QLineEdit with that
    // column as its object name and gives it the focus. The columns belong to the order row in
    // ClientDataSet1.
    static const Boxes b = {{"维修方式：", "by_repairmode"},
                            {"登记时间：", "billdate"},
                            {"单据编号：", "billcode"},
                            {"单据状态：", "by_billstate"},
                            {"服务进度：", "by_serviceplan"},
                            {"进度备注：", "serviceplanremark"},
                            {"已处理时间：", "by_workhours"},
                            {"客户名称：", "by_customer"},
                            {"联系人：", "linkman"},
                            {"联系电话：", "phone"},
                            {"地址：", "adr"},
                            {"维修类别：", "by_billtype"},
                            {"预约时间：", "ordertime"},
                            {"自编号：", "myno"},
                            {"单据来源：", "by_source"},
                            {"优先级：", "by_priority"},
                            {"业务部门：", "by_department"},
                            {"业务员：", "by_salesman"},
                            {"备注：", "remark"},
                            {"机器品牌：", "by_brand"},
                            {"机器类别：", "by_repairtype"},
                            {"机器型号：", "by_repairmodal"},
                            {"机器外观：", "face"},
                            {"序列号1：", "sn1"},
                            {"序列2：", "sn2"},
                            {"报称故障：", "trouble"},
                            {"附件：", "affix"},
                            {"购买商场：", "by_shop"},
                            {"厂商单号：", "shopno"},
                            {"购买日期：", "buydate"},
                            {"发票号码：", "buyinvoiceno"},
                            {"生产日期：", "producedate"},
                            {"安装日期：", "installdate"},
                            {"时限(天)：", "timelimit"},
                            {"业绩点：", "performancepoint"},
                            {"返厂状态：", "by_backstate"},
                            {"完工审核人：", "by_endemp"},
                            {"完工时间：", "enddate"},
                            {"质检员：", "by_qc"},
                            {"质检日期：", "qcdate"},
                            {"质检建议：", "qcadvice"},
                            {"技术员：", "by_technician"},
                            {"上门里程：", "road"},
                            {"取消原因：", "by_cancel"},
                            {"审核人：", "by_emp"},
                            {"审核时间：", "empdate"},
                            {"制单人：", "by_op"},
                            {"取消备注：", "uncomment"}};
    return b;
}

// Kept apart from the repair list because the columns differ: installcontent stands in the place
// of trouble, and the columns by_backstate, by_qc, qcdate, qcadvice and uncomment do not occur
// here.
const Boxes &installBoxes()
{
    static const Boxes b = {{"安装方式：", "by_installmode"},
                            {"登记时间：", "billdate"},
                            {"单据编号：", "billcode"},
                            {"单据状态：", "by_billstate"},
                            {"服务进度：", "by_serviceplan"},
                            {"进度备注：", "serviceplanremark"},
                            {"已处理时间：", "by_workhours"},
                            {"客户名称：", "by_customer"},
                            {"联系人：", "linkman"},
                            {"联系电话：", "phone"},
                            {"地址：", "adr"},
                            {"安装类别：", "by_billtype"},
                            {"预约时间：", "ordertime"},
                            {"自编号：", "myno"},
                            {"单据来源：", "by_source"},
                            {"优先级：", "by_priority"},
                            {"业务部门：", "by_department"},
                            {"业务员：", "by_salesman"},
                            {"备注：", "remark"},
                            {"机器品牌：", "by_brand"},
                            {"机器类别：", "by_repairtype"},
                            {"机器型号：", "by_repairmodal"},
                            {"机器外观：", "face"},
                            {"序列号1：", "sn1"},
                            {"序列2：", "sn2"},
                            {"安装内容：", "installcontent"},
                            {"附件：", "affix"},
                            {"购买商场：", "by_shop"},
                            {"商场单号：", "shopno"},
                            {"购买日期：", "buydate"},
                            {"发票号码：", "buyinvoiceno"},
                            {"生产日期：", "producedate"},
                            {"安装日期：", "installdate"},
                            {"时限(天)：", "timelimit"},
                            {"业绩点：", "performancepoint"},
                            {"完工时间：", "enddate"},
                            {"完工审核人：", "by_endemp"},
                            {"技术员：", "by_technician"},
                            {"上门里程：", "road"},
                            {"取消原因：", "by_cancel"},
                            {"审核人：", "by_emp"},
                            {"审核时间：", "empdate"},
                            {"制单人：", "by_op"}};
    return b;
}

const Boxes &installFlags()
{
    static const Boxes f = {{"需回访客户标志", "needvisit"},
                            {"已回访客户标志", "visited"},
                            {"保外已结算标志", "customerchargeflag"},
                            {"保内已结算标志", "providerchargeflag"},
                            {"信息费已结算标志", "providerinfoamountchargeflag"}};
    return f;
}

// The five installation flags plus four that only repairs have: repeatrepair, backchargeflag,
// needdelivery and deliveryed.
const Boxes &basicFlags()
{
    static const Boxes f = {{"返修标志", "repeatrepair"},
                            {"送修已结算标志", "backchargeflag"},
                            {"需回访客户标志", "needvisit"},
                            {"已回访客户标志", "visited"},
                            {"需取机标志", "needdelivery"},
                            {"已取机标志", "deliveryed"},
                            {"保外已结算标志", "customerchargeflag"},
                            {"保内已结算标志", "providerchargeflag"},
                            {"信息费已结算标志", "providerinfoamountchargeflag"}};
    return f;
}

// Tab 结算信息: the five groups.
struct Group {
    // UTF-8 text. The constructor recognises 送修结算 by comparing this title, so a change of that
    // title has to be made in both places.
    const char *title;
    Boxes boxes;
};
const QVector<Group> &settlementGroups()
{
    // The columns also make the object names, behind the prefixes Label_ and Charge_. by_provider
    // occurs in two groups, so a lookup of Charge_by_provider cannot tell those two boxes apart;
    // filling does not depend on it, as it works on the pairs in m_boxes.
    static const QVector<Group> g = {
        {"保外结算",
         {{"结算对象：", "by_customer"},
          {"合计应收：", "customertotalamount"},
          {"服务费用：", "customerserviceamount"},
          {"材料费用：", "customergoodsamount"},
          {"其它费用：", "customerotheramount"},
          {"本次现结：", "customerpayamount"},
          {"优惠金额：", "customerdiscamount"},
          {"发票类别：", "by_invoice"},
          {"发票号码：", "invoiceno"},
          {"结算方式：", "by_chargetype"},
          {"结算日期：", "chargedate"}}},
        {"保内结算",
         {{"结算对象：", "by_provider"},
          {"合计应收：", "providertotalamount"},
          {"服务费用：", "providerserviceamount"},
          {"材料费用：", "providergoodsamount"},
          {"其它费用：", "providerotheramount"},
          {"里程补贴：", "providerroadsubsidyamount"},
          {"交通费：", "providercarfareamount"}}},
        {"信息费结算", {{"结算对象：", "by_providerinfo"}, {"信息费：", "providerinfoamount"}}},
        {"送修结算", {{"结算对象：", "by_provider"}, {"送修费用：", "backamount"}}},
        {"其它信息",
         {{"额外成本：", "othercostamount"}, {"材料成本：", "goodscostamount"}, {"毛利：", "profitamount"}}},
    };
    return g;
}

// What the two order kinds' viewers differ in.
struct DetailKind {
    const char *formClass;
    QString caption;
    // This and the next two members are references, so they must be bound to objects that live as
    // long as the program, as the arrays above and the function-local statics do.
    const TabQueries &tabs;
    const Boxes &boxes;
    const Boxes &flags;
    bool returnGroup; // 送修结算
    QString workTab;
    QVector<Column> workColumns;
    int pictureKind;            // AA_ViewPic's [0]
    QString profitRestriction;  // hides the costs and profit boxes
    // Each name must be a column of settlementGroups in a group this kind shows, because showEvent
    // uses the widgets it finds under these names without a null check.
    QStringList hiddenUnder;    // the boxes it hides
};

// Both kinds are built together on the first call and stay until the program ends, so callers may
// keep the reference. Every family other than Installation gets the repair kind.
const DetailKind &detailKind(OrderFamily family)
{
    static const DetailKind repair{
        "TForm_RP_Detail",
        QStringLiteral("维修明细"),
        kRepairTabs,
        basicBoxes(),
        basicFlags(),
        true,
        QStringLiteral("维修工单"),
        viewerColumns({"派工单号|billcode|125", "工单状态|by_billstate|60", "工单类别|by_worktype",
                       "派工时间|billdate|125", "技术员|by_technician|100", "派工人|by_op", "完工时间|enddate|125",
                       "检测故障|checktrouble|120", "维修措施|repairmeasure|120", "取消原因|by_cancel",
                       "备注|remark|150"}),
        0,
        QStringLiteral("2702002"),
        {"othercostamount", "goodscostamount", "profitamount"}};
    static const DetailKind install{
        "TForm_IS_Detail",
        QStringLiteral("安装明细"),
        kInstallTabs,
        installBoxes(),
        installFlags(),
        false,
        QStringLiteral("安装工单"),
        viewerColumns({"派工单号|billcode|125", "工单状态|by_billstate|60", "工单类别|by_worktype",
                       "派工时间|billdate|125", "技术员|by_technician|100", "派工人|by_op", "完工时间|enddate|125",
                       "施工日志|repairmeasure|120", "取消原因|by_cancel", "备注|remark|150"}),
        1,
        QStringLiteral("2701902"),
        {"profitamount"}};
    return family == OrderFamily::Installation ? install : repair;
}

// Lets the constructor describe a grid in one braced value. rows is the name of a row set that
// must already exist when the grid is made.
struct GridDecl {
    const char *grid;
    const char *rows;
    QVector<Column> columns;
};

// Commissions and rewards share these columns because both come from query 87, told apart by
// billtype 0 and 1.
const QVector<Column> &staffLineColumns()
{
    static const QVector<Column> c = viewerColumns(
        {"工号|by_staffno", "姓名|by_staff", "日期|billdate|125", "角色|by_roletype", "金额|amount", "备注|remark|150"},
        {"amount"});
    return c;
}

} // namespace

// Only takes the order id out of the arguments, so a window opened by form class and one opened
// directly with an id are built by the same constructor.
RepairDetail::RepairDetail(const QVariantMap &args, QWidget *owner, OrderFamily family)
    : RepairDetail(frames::billOpening(args).id, owner, family)
{
}

// Builds widgets and connections; the first query waits for showEvent. The order of the steps
// matters: the row sets come first because grids and connections look them up by name, then the
// pages in Tab order, and the signals last so that adding pages loads nothing.
RepairDetail::RepairDetail(qint64 repairId, QWidget *owner, OrderFamily family)
    : FrameWindow(owner), m_repairId(repairId), m_family(family)
{
    const DetailKind &kind = detailKind(family);
    setObjectName(QString::fromLatin1(kind.formClass));
    setWindowTitle(kind.caption);
    setMinimumSize(850, 530);

    // The window as parent owns the row set and also makes it findable by rows(), which is why the
    // loop below can drop the returned pointer.
    auto makeRows = [this](const char *name) {
        auto *r = new RowSet(this);
        r->setObjectName(QString::fromLatin1(name));
        return r;
    };
    for (const char *name : {"ClientDataSet1", "ClientDataSet2", "ClientDataSet3", "ClientDataSet4", "ClientDataSet5",
                             "ClientDataSet6", "ClientDataSet7", "ClientDataSet8", "ClientDataSet9"})
        makeRows(name);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto grid = [this](const GridDecl &d, QWidget *parent) {
        return frames::viewerGrid(d.grid, rows(QString::fromLatin1(d.rows)), d.columns, parent, frames::TitleSort::Off);
    };

    // 基本信息
    auto *basic = infoTab(kind.boxes, QString(), m_pages);
    auto *flagsBox = new QWidget(basic);
    auto *flagLine = new QGridLayout(flagsBox);
    // Five flags go on a line: the sixth (n = 5) lands in row 1, column 0. The nine repair flags
    // thus take two lines, the five installation flags one.
    int n = 0;
    for (const auto &[caption, field] : kind.flags) {
        auto *c = new QCheckBox(caption, flagsBox);
        c->setObjectName(QStringLiteral("Flag_") + field);
        // The boxes only display the order's state; fillBoxes sets them and the user cannot.
        c->setEnabled(false);
        flagLine->addWidget(c, n / 5, n % 5);
        m_flags << qMakePair(field, c);
        ++n;
    }
    // The cast holds only because infoTab gives its page a QVBoxLayout as top layout; a different
    // layout there would have to be followed here.
    static_cast<QVBoxLayout *>(basic->layout())->addWidget(flagsBox);
    m_pages->addTab(basic, QStringLiteral("基本信息"));

    // 维修工单 / 安装工单, with the current work order's service items and parts
    auto *work = new QSplitter(Qt::Vertical, m_pages);
    grid({"DBGridEh2", "ClientDataSet2", kind.workColumns}, work);
    // Service items must stay index 0 and parts index 1, since the index of this inner tab is what
    // loadWorkOrderItems hands on to choose between the two.
    m_workPages = new QTabWidget(work);
    m_workPages->setObjectName(QStringLiteral("PageControl2"));
    m_workPages->addTab(
        grid({"DBGridEh7", "ClientDataSet7",
              viewerColumns({"编号|by_serviceno", "名称|by_servicename|120", "结算方式|by_chargeflag",
                             "原服务费|oldamount", "折扣|disc", "现服务费|newamount", "备注|remark|150"},
                            {"oldamount", "newamount"})},
             m_workPages),
        QStringLiteral("服务项目"));
    m_workPages->addTab(
        grid({"DBGridEh8", "ClientDataSet8",
              viewerColumns({"仓库|by_goodsstore", "编号|by_goodsno", "名称|by_goodsname|120", "规格型号|by_goodsmodal",
                             "单位|by_goodsunit|50", "结算方式|by_chargeflag", "使用数量|qty", "原始单价|oldprice",
                             "折扣|disc", "业务单价|newprice", "金额|amount", "税率|taxrate", "税额|taxamount",
                             "价税合计|goodsamount", "外购|outbuy|50", "外购成本单价|costprice", "预警日期|warningdate",
                             "备注|remark|150"},
                            {"qty", "amount", "taxamount", "goodsamount"})},
             m_workPages),
        QStringLiteral("使用配件"));
    m_pages->addTab(work, kind.workTab);

    // 回访信息
    auto *visits = new QSplitter(Qt::Vertical, m_pages);
    grid({"DBGridEh3", "ClientDataSet3",
          viewerColumns({"回访单号|billcode|125", "回访日期|billdate|125", "回访部门|by_department",
                         "回访员|by_visitman", "回访形式|by_visittype", "被回访人|linkman", "客户建议|advice|150",
                         "备注|remark|150"})},
         visits);
    auto *contentPages = new QTabWidget(visits);
    m_visitContent = new QPlainTextEdit(contentPages);
    m_visitContent->setObjectName(QStringLiteral("DBMemo1"));
    m_visitContent->setReadOnly(true);
    contentPages->addTab(m_visitContent, QStringLiteral("回访内容"));
    m_pages->addTab(visits, QStringLiteral("回访信息"));

    // 结算信息
    auto *settlement = new QWidget(m_pages);
    auto *groups = new QGridLayout(settlement);
    int g = 0;
    for (const Group &group : settlementGroups()) {
        // Both titles are wrapped as QLatin1String only to compare their bytes; the readable text
        // is made by fromUtf8 below.
        if (!kind.returnGroup && QLatin1String(group.title) == QLatin1String("送修结算"))
            continue;
        auto *box = new QGroupBox(QString::fromUtf8(group.title), settlement);
        auto *lay = new QGridLayout(box);
        int r = 0;
        for (const auto &[caption, field] : group.boxes) {
            auto *label = new QLabel(caption, box);
            label->setObjectName(QStringLiteral("Label_") + field);
            auto *edit = new QLineEdit(box);
            edit->setObjectName(QStringLiteral("Charge_") + field);
            edit->setReadOnly(true);
            lay->addWidget(label, r, 0);
            lay->addWidget(edit, r, 1);
            // These boxes join the same list as those of 基本信息, so one call of fillBoxes fills both
            // pages from the same order row. That is why the settlement page has no query.
            m_boxes << qMakePair(field, edit);
            ++r;
        }
        // g counts only the groups really built, so a skipped one leaves no gap: 其它信息 stands at
        // row 1, column 1 for repairs (g = 4) and at row 1, column 0 for installations (g = 3).
        groups->addWidget(box, g / 3, g % 3);
        ++g;
    }
    m_pages->addTab(settlement, QStringLiteral("结算信息"));

    m_pages->addTab(grid({"DBGridEh4", "ClientDataSet4", staffLineColumns()}, m_pages), QStringLiteral("提成明细"));
    m_pages->addTab(grid({"DBGridEh5", "ClientDataSet5", staffLineColumns()}, m_pages), QStringLiteral("奖惩明细"));

    // 图片信息
    auto *pictures = new QWidget(m_pages);
    auto *pictureLay = new QVBoxLayout(pictures);
    m_image = new QLabel(pictures);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setStyleSheet(QStringLiteral("background: #808080"));
    pictureLay->addWidget(m_image, 1);
    auto *pictureBar = new QHBoxLayout;
    m_pictureStatus = new StatusPanels(3, pictures);
    m_pictureStatus->setObjectName(QStringLiteral("StatusBar1"));
    pictureBar->addWidget(m_pictureStatus, 1);
    const QString links[] = {QStringLiteral("首张"), QStringLiteral("上一张"), QStringLiteral("下一张"),
                             QStringLiteral("尾张")};
    const char *const linkNames[] = {"SpBtFirst", "SpBtPrior", "SpBtNext", "SpBtLast"};
    // i is both the button's place in m_pictureButtons and the step pagePictures takes, from 0 for
    // the first picture to 3 for the last, so links, names and that switch share one order. The
    // buttons stay disabled until showPictureCounters has seen the list.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(pictures);
        b->setText(links[i]);
        b->setObjectName(QString::fromLatin1(linkNames[i]));
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, i] { pagePictures(i); });
        pictureBar->addWidget(b);
        m_pictureButtons << b;
    }
    pictureLay->addLayout(pictureBar);
    m_pages->addTab(pictures, QStringLiteral("图片信息"));

    m_pages->addTab(grid({"DBGridEh6", "ClientDataSet6",
                          viewerColumns({"操作员|by_op", "操作时间|opdate|125", "操作事件|opcontent|300"})},
                         m_pages),
                    QStringLiteral("操作日志"));

    // The callback loads whichever page is in front at the time of the call, not the one in front
    // now.
    frames::placeViewerPages(this, m_pages, [this] { loadTab(m_pages->currentIndex()); });
    // Connected only once all pages are in. QTabWidget emits currentChanged when its first page is
    // added, so an earlier connection would send a query from within the constructor.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int i) { loadTab(i); });
    connect(m_workPages, &QTabWidget::currentChanged, this, [this](int i) { loadWorkOrderItems(i); });
    RowSet &workOrders = rows(QStringLiteral("ClientDataSet2"));
    // loadTab loads only the work orders themselves. The service items and parts follow through
    // these two signals, one for a move to another work order and one for a reload of the list,
    // and through a change of the inner tab.
    connect(&workOrders, &RowSet::currentChanged, this, [this] { loadWorkOrderItems(m_workPages->currentIndex()); });
    connect(&workOrders, &RowSet::resetDone, this, [this] { loadWorkOrderItems(m_workPages->currentIndex()); });
    RowSet &visitRows = rows(QStringLiteral("ClientDataSet3"));
    // The captured reference stays valid after the constructor because the row set is a child of
    // this window. An empty list clears the memo; without that the text of a former visit would
    // remain under an empty grid.
    auto showVisit = [this, &visitRows] {
        m_visitContent->setPlainText(visitRows.isEmpty() ? QString()
                                                         : visitRows.fieldValue(u"by_visitcontent").toString());
    };
    connect(&visitRows, &RowSet::currentChanged, this, showVisit);
    connect(&visitRows, &RowSet::resetDone, this, showVisit);
    resize(842, 516);
}

// Hands m_boxes to frames::viewerBoxes so that the new boxes are collected for fillBoxes. The
// outer vertical layout leaves room for the caller to append more below, as the constructor does
// with the flags.
QWidget *RepairDetail::infoTab(const Boxes &boxes, const QString &prefix, QWidget *parent)
{
    auto *tab = new QWidget(parent);
    auto *outer = new QVBoxLayout(tab);
    outer->addLayout(frames::viewerBoxes(boxes, tab, &m_boxes, 4, prefix));
    return tab;
}

// Searches the window's children by object name. The name must be one of the nine created in the
// constructor; there is no null check.
RowSet &RepairDetail::rows(const QString &name) const { return *findChild<RowSet *>(name); }

void RepairDetail::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // A window gets a show event each time it is shown again, but the first load, the focus and
    // the hiding of boxes belong to the first one only.
    if (m_started)
        return;
    // Set before the query runs, so that another show event arriving meanwhile cannot start the
    // first load twice.
    m_started = true;
    loadTab(Basic);
    const DetailKind &kind = detailKind(m_family);
    if (auto *first = findChild<QLineEdit *>(kind.boxes.first().second))
        first->setFocus();
    // Caption and box are hidden as a pair so that no lone label remains. How many pairs go
    // depends on the kind: three for repairs, only profitamount for installations.
    if (RestrictionApplies(kind.profitRestriction))
        for (const QString &field : kind.hiddenUnder) {
            findChild<QWidget *>(QStringLiteral("Label_") + field)->hide();
            findChild<QWidget *>(QStringLiteral("Charge_") + field)->hide();
        }
}

// Reached from the first show, from a page change and from the callback given to placeViewerPages.
// Every page with a query asks the server afresh each time, except the pictures, which are listed
// once per window.
void RepairDetail::loadTab(int index)
{
    const TabQueries &tabs = detailKind(m_family).tabs;
    // The range check also covers -1, the index QTabWidget reports when no page is current.
    if (index < 0 || index >= int(tabs.size()) || !tabs[index].rows)
        return; // 结算信息 shows the order row of 基本信息
    if (index == Pictures) {
        // Once the list is there, coming back to the page keeps the picture and the position the
        // user had paged to.
        if (!m_picturesLoaded)
            loadPictureList();
        return;
    }
    const TabQuery &t = tabs[index];
    frames::loadViewerRows(rows(QString::fromLatin1(t.rows)), t.query,
                           QString::fromLatin1(t.condition) + QString::number(m_repairId) +
                               QString::fromLatin1(t.after));
    // The boxes are plain widgets that do not follow the row set, so the loaded row has to be
    // copied into them here.
    if (index == Basic)
        fillBoxes();
}

// Serves two pages: m_boxes holds the boxes of 基本信息 and 结算信息. The settlement figures are therefore
// as fresh as the last load of 基本信息, and opening 结算信息 does not renew them.
void RepairDetail::fillBoxes()
{
    const RowSet &order = rows(QStringLiteral("ClientDataSet1"));
    const bool any = order.isActive() && !order.isEmpty();
    frames::fillViewerBoxes(m_boxes, order);
    // any is tested first, so row 0 is not read from a closed or empty set; in that case all flags
    // end up unchecked. Any number other than 0 counts as set.
    for (const auto &[field, box] : m_flags)
        box->setChecked(any && order.value(0, field).toInt() != 0);
}

// index is the inner tab: 0 for service items, 1 for parts. The master row set and both targets
// are passed each time, so a tab change and a change of work order can use the same call.
void RepairDetail::loadWorkOrderItems(int index)
{
    frames::loadWorkOrderLines(rows(QStringLiteral("ClientDataSet2")), rows(QStringLiteral("ClientDataSet7")),
                               rows(QStringLiteral("ClientDataSet8")), index);
}

void RepairDetail::loadPictureList()
{
    RowSet &pics = rows(QStringLiteral("ClientDataSet9"));
    const TabQuery &t = detailKind(m_family).tabs[Pictures];
    frames::loadViewerRows(pics, t.query, QString::fromLatin1(t.condition) + QString::number(m_repairId));
    // Set whatever the load brought, so an empty list also counts as loaded and is not asked for
    // again in this window.
    m_picturesLoaded = true;
    showPictureCounters();
    // The bare caption is what remains for an empty list; with at least one picture
    // showCurrentPicture replaces it by caption and name.
    m_pictureStatus->setPanelText(2, QStringLiteral("图片名称："));
    if (pics.isActive() && !pics.isEmpty())
        showCurrentPicture();
}

// The counters and the buttons are always derived together from the row set, so they cannot drift
// apart. With 3 pictures at number 1, only next and last are enabled; at 2 all four, at 3 only
// first and prior. With one picture or none, all four are off.
void RepairDetail::showPictureCounters()
{
    const RowSet &pics = rows(QStringLiteral("ClientDataSet9"));
    const int count = pics.isActive() ? pics.rowCount() : 0;
    // A closed or empty set shows 0 as the current number, which also keeps back and forward false
    // below.
    const int no = count > 0 ? pics.recNo() : 0;
    m_pictureStatus->setPanelText(0, kTotal + QString::number(count));
    m_pictureStatus->setPanelText(1, kCurrent + QString::number(no));
    const bool back = count > 1 && no > 1;
    const bool forward = count > 1 && no < count;
    m_pictureButtons[0]->setEnabled(back);
    m_pictureButtons[1]->setEnabled(back);
    m_pictureButtons[2]->setEnabled(forward);
    m_pictureButtons[3]->setEnabled(forward);
}

// which is the index of the clicked button. The move changes the current row of ClientDataSet9,
// and both calls at the end read their state from that row, so they must come after it.
void RepairDetail::pagePictures(int which)
{
    RowSet &pics = rows(QStringLiteral("ClientDataSet9"));
    if (!pics.isActive() || pics.isEmpty())
        return;
    switch (which) {
    case 0:
        pics.first();
        break;
    case 1:
        pics.prior();
        break;
    case 2:
        pics.next();
        break;
    default:
        pics.last();
        break;
    }
    showPictureCounters();
    showCurrentPicture();
}

// Fetches and shows the picture of the current row. The list must be open and not empty; both
// callers check this before they call.
void RepairDetail::showCurrentPicture()
{
    const RowSet &pics = rows(QStringLiteral("ClientDataSet9"));
    QImage image;
    try {
        AppSrvDisp disp(clientContext().server);
        // [0] the pictures' kind (0 repair, 1 installation), [1] the picture
        QVariant in = requestOf({detailKind(m_family).pictureKind, pics.fieldValue(u"picid")});
        QVariant bytes, result;
        const qint32 st = disp.AA_ViewPic(in, bytes, result);
        // Status and result go into the shared client context for refused requests as well. If the
        // call throws a ServerCallError instead, these lines are skipped and the context keeps its
        // former values.
        clientContext().lastSrvResult = st;
        clientContext().srvResult = result;
        // Two answers must agree before the bytes are decoded: call status 0 and a first result
        // field that is not 0. Otherwise image stays null, the same state as after a failed call
        // or undecodable bytes, so one test below covers all these cases.
        if (st == 0 && resultText(result, 0).toInt() != 0)
            image = QImage::fromData(bytes.toByteArray(), "JPEG");
    } catch (const ServerCallError &) {
        // No answer: shown as a picture that cannot be loaded.
    }
    // A picture that cannot be shown empties the box (the former one would pass for it) and
    // is still named, so that the clerk knows which one to upload again.
    if (image.isNull())
        m_image->clear();
    else
        m_image->setPixmap(QPixmap::fromImage(image).scaled(m_image->size(), Qt::KeepAspectRatio));
    // Stands after both branches, so the panel follows the current row whether or not a picture
    // could be drawn.
    m_pictureStatus->setPanelText(2, kName + pics.fieldValue(u"name").toString());
}

namespace {

// Runs during static initialisation, before any window exists, so it states its texts itself and
// does not go through detailKind. Form class and caption must match the repair entry there.
const frames::DialogRegistrar<RepairDetail> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_RP_Detail");
    info.caption = QStringLiteral("维修明细");
    info.query = kRepairList;
    // Names the same key column that the first entry of kRepairTabs puts before the order id;
    // together with the query it should change whenever that entry does.
    info.condition = QStringLiteral(" a.repairid=0");
    info.reachedFrom = QStringLiteral("TForm_RP_Query1, TForm_RP_Query2 and the forms showing repair orders");
    info.args = frames::billArguments({.viewOnly = true});
    return info;
}());

// The installation kind, made by its own factory (the registrar above makes the repair one).
class InstallDetail : public RepairDetail {
public:
    // Fixes the family and adds nothing else, so the registrar can make it from arguments and
    // owner alone while all behaviour stays in RepairDetail.
    InstallDetail(const QVariantMap &args, QWidget *owner) : RepairDetail(args, owner, OrderFamily::Installation) {}
};
const frames::DialogRegistrar<InstallDetail> installRegistration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_IS_Detail");
    info.caption = QStringLiteral("安装明细");
    // The same query number as the first entry of kInstallTabs, written out in both places; the
    // two have to be changed together, as does the key column in the condition.
    info.query = 75;
    info.condition = QStringLiteral(" a.installid=0");
    info.reachedFrom = QStringLiteral("the installation desks and the forms showing installation orders");
    info.args = frames::billArguments({.viewOnly = true});
    return info;
}());

} // namespace

} // namespace vendrel::client::repair
