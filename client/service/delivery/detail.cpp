// SPDX-License-Identifier: GPL-3.0-or-later
// 配送明细 (TForm_EX_Detail): one delivery order read-only, on four pages each loaded when
// it is shown (基本信息, 产品明细, 回访信息, 操作日志); 刷新 reloads the page shown.
// Argument ExpressId (or billId, as the viewers are opened). Written by hand: pages of
// boxes and grids fit none of the frames.
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/viewerbar.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vendrel::client::delivery {

namespace {

using frames::Column;
using frames::viewerColumns;

const QString kCaption = QStringLiteral("配送明细");

// The page's dataset, query and condition around the order id.
struct PageQuery {
    // The object name of the row set this page loads into: the constructor creates one row set
    // under each of these names, and rows() finds it again by the same name.
    const char *rows;
    int query;
    // The condition ends right before the order id, which loadPage appends as a number; `after`
    // holds what has to follow the id.
    const char *condition;
    const char *after = "";
};
// The position in this table is the tab index, since loadPage uses the index it gets from the tab
// widget as the subscript. A page added, removed or moved here needs the same change in the order
// of the constructor's addTab calls, or a tab would load the row set of another page.
const PageQuery kPages[] = {
    {"ClientDataSet1", 61, " a.expressid="},
    {"ClientDataSet2", 63, " a.expressid="},
    {"ClientDataSet3", 65, " a.billtype=0 and a.referbillid="},
    {"ClientDataSet4", 47, " billid=", " and logflag=6"},
};

// The header's boxes, four to a line; an empty field leaves its place free.
const QVector<QPair<const char *, const char *>> kBoxes = {
    {"单据类型：", "by_billtype"},  {"登记时间：", "billdate"},       {"单据编号：", "billcode"},
    {"单据状态：", "by_billstate"}, {"服务进度：", "by_serviceplan"}, {"进度备注：", "serviceplanremark"},
    {"已处理时间：", "by_workhours"}, {"客户名称：", "by_customer"},  {"联系人：", "linkman"},
    {"联系电话：", "phone"},        {"地址：", "adr"},                {"", ""},
    {"配送时间：", "deliverytime"}, {"预约时间：", "ordertime"},      {"购买商场：", "by_shop"},
    {"商场单号：", "shopno"},       {"购买日期：", "buydate"},        {"发票号码：", "invoiceno"},
    {"物流公司：", "by_delivery"},  {"物流代收：", "replaceamount"},  {"车牌号码：", "carno"},
    {"自编号：", "myno"},           {"优先级：", "by_priority"},      {"业务部门：", "by_department"},
    {"业务员：", "by_salesman"},    {"制单人：", "by_op"},            {"备注：", "remark"},
    {"", ""},                       {"调度人：", "by_endemp"},        {"调度时间：", "enddate"},
    {"签收人：", "by_signman"},     {"签收时间：", "signtime"},       {"送达时间：", "checktime"},
    {"取消原因：", "by_cancel"},    {"商场结算：", "shopamount"},     {"物流结算：", "deliveryamount"},
    {"审核人：", "by_emp"},         {"审核时间：", "empdate"},
};
const QVector<QPair<const char *, const char *>> kFlags = {{"需回访客户标志", "needvisit"},
                                                           {"已回访客户标志", "visited"},
                                                           {"回单已签收标志", "signflag"},
                                                           {"商场已结算标志", "shopchargeflag"},
                                                           {"物流已结算标志", "deliverychargeflag"}};

// The constructor creates the row sets, the widgets that show them and the signal connections, but
// does not call loadPage itself. The first show event, a change of tab and the refresh command all
// go through loadPage. No page is marked as loaded, so going back to a tab queries it again.
class DeliveryDetail : public frames::FrameWindow {
public:
    // ExpressId wins whenever the argument is present, whatever its value; only without it is the
    // id taken from the bill opening arguments.
    DeliveryDetail(const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_id(args.contains(QStringLiteral("ExpressId"))
                                       ? args.value(QStringLiteral("ExpressId")).toLongLong()
                                       : frames::billOpening(args).id)
    {
        setObjectName(QStringLiteral("TForm_EX_Detail"));
        setWindowTitle(kCaption);
        setMinimumSize(850, 500);
        // The row sets come before any widget because grid() and rows() look them up by name and
        // need them to exist already. The window is their parent and deletes them.
        for (const PageQuery &q : kPages)
            (new RowSet(this))->setObjectName(QString::fromLatin1(q.rows));
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));

        auto *basic = new QWidget(m_pages);
        auto *basicLay = new QVBoxLayout(basic);
        basicLay->addLayout(frames::viewerBoxes(kBoxes, basic, &m_boxes));
        auto *flags = new QHBoxLayout;
        for (const auto &[caption, field] : kFlags) {
            auto *box = new QCheckBox(QString::fromUtf8(caption), basic);
            // The field name serves as the object name, and fillBoxes reads it back to know which
            // field of the order the box shows.
            box->setObjectName(QString::fromLatin1(field));
            box->setEnabled(false);
            flags->addWidget(box);
            m_flags << box;
        }
        basicLay->addLayout(flags);
        basicLay->addStretch();
        m_pages->addTab(basic, QStringLiteral("基本信息"));

        m_pages->addTab(
            grid("DBGridEh2", "ClientDataSet2",
                 viewerColumns({"仓库|by_goodsstore", "编号|by_goodsno", "名称|by_goodsname|120",
                                "规格型号|by_goodsmodal|100", "单位|by_goodsunit|50", "开单数量|qty|70",
                                "已出库数量|outqty|70", "已入库数量|inqty|70", "需返库数量|factqty|70",
                                "需出入库|outinflag|60", "备注|remark|150", "引用单号|by_referbillcode|125"},
                               {"qty", "outqty", "inqty", "factqty"}),
                 m_pages),
            QStringLiteral("产品明细"));

        auto *visits = new QWidget(m_pages);
        auto *visitLay = new QVBoxLayout(visits);
        visitLay->addWidget(grid("DBGridEh3", "ClientDataSet3",
                                 viewerColumns({"回访单号|billcode|125", "回访日期|billdate|125",
                                                "回访部门|by_department", "回访员|by_visitman", "回访形式|by_visittype",
                                                "被回访人|linkman", "客户建议|advice|150", "备注|remark|150"}),
                                 visits),
                            1);
        auto *content = new QTabWidget(visits);
        m_visitContent = new QPlainTextEdit(content);
        m_visitContent->setObjectName(QStringLiteral("DBMemo1"));
        m_visitContent->setReadOnly(true);
        content->addTab(m_visitContent, QStringLiteral("回访内容"));
        visitLay->addWidget(content);
        m_pages->addTab(visits, QStringLiteral("回访信息"));

        m_pages->addTab(grid("DBGridEh4", "ClientDataSet4",
                             viewerColumns({"操作员|by_op", "操作时间|opdate|140", "操作事件|opcontent|300"}), m_pages),
                        QStringLiteral("操作日志"));

        addStandardCommand(frames::cmd::refresh, [this] { loadPage(m_pages->currentIndex()); });
        frames::placeViewerPages(this, m_pages, [this] { loadPage(m_pages->currentIndex()); });
        // Connected after the last addTab: a QTabWidget emits currentChanged when its first tab is
        // added, which would otherwise start a load from within the constructor.
        connect(m_pages, &QTabWidget::currentChanged, this, [this](int i) { loadPage(i); });
        // The slot may keep this reference after the constructor has returned, since the row set
        // is a child of the window.
        RowSet &visitRows = rows(QStringLiteral("ClientDataSet3"));
        auto showContent = [this, &visitRows] {
            // Without a current visit the memo is emptied, so that the text of a visit shown
            // earlier does not stay under an empty list.
            const bool any = visitRows.isActive() && !visitRows.isEmpty() && visitRows.currentRow() >= 0;
            m_visitContent->setPlainText(any ? visitRows.fieldValue(u"by_visitcontent").toString() : QString());
        };
        // One signal covers a move to another visit, the other a reload of the list; both have to
        // bring the memo up to date.
        connect(&visitRows, &RowSet::currentChanged, this, showContent);
        connect(&visitRows, &RowSet::resetDone, this, showContent);
        resize(850, 500);
    }

    RowSet &rows(const QString &name) const { return *findChild<RowSet *>(name); }

    void loadPage(int index)
    {
        // A QTabWidget without a current tab reports -1, which must not reach the table.
        if (index < 0 || index >= int(std::size(kPages)))
            return;
        const PageQuery &q = kPages[index];
        // For order 812 page 0 asks query 61 with " a.expressid=812", and page 3 asks query 47
        // with " billid=812 and logflag=6".
        frames::loadViewerRows(rows(QString::fromLatin1(q.rows)), q.query,
                               QString::fromLatin1(q.condition) + QString::number(m_id) + QString::fromLatin1(q.after));
        // Only page 0 has boxes to fill by hand, and only after its load, as fillBoxes reads what
        // ClientDataSet1 then holds. The other pages show their row sets through grids.
        if (index == 0)
            fillBoxes();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        // A window gets a show event each time it is shown again after being hidden; the first
        // load and the initial focus belong to the first one only.
        if (m_started)
            return;
        // Set before the load, so that a show event arriving while the page loads does not start a
        // second one.
        m_started = true;
        // Page 0 is the current tab from the start, so no currentChanged will come to load it.
        loadPage(0);
        if (auto *first = findChild<QLineEdit *>(QStringLiteral("by_billtype")))
            first->setFocus();
    }

private:
    DataGrid *grid(const char *name, const char *rowsName, const QVector<Column> &columns, QWidget *parent)
    {
        return frames::viewerGrid(name, rows(QString::fromLatin1(rowsName)), columns, parent);
    }

    // The boxes and flags show the header as page 0 loaded it; empty when there is none.
    void fillBoxes()
    {
        const RowSet &order = rows(QStringLiteral("ClientDataSet1"));
        const bool any = order.isActive() && !order.isEmpty();
        frames::fillViewerBoxes(m_boxes, order, frames::ViewerNumbers::AsHeld);
        // `any` is tested first, so row 0 is not read when there is no order. A flag held as 1
        // ticks its box; 0 or NULL converts to 0 and clears it.
        for (QCheckBox *box : std::as_const(m_flags))
            box->setChecked(any && order.value(0, box->objectName()).toInt() != 0);
    }

    qint64 m_id;
    QTabWidget *m_pages;
    QPlainTextEdit *m_visitContent;
    frames::ViewerBoxes m_boxes;
    QVector<QCheckBox *> m_flags;
    bool m_started = false;
};

const frames::DialogRegistrar<DeliveryDetail> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_EX_Detail");
    info.caption = kCaption;
    info.query = 61;
    // This condition goes into the registered form data; the window's own loads take theirs from
    // kPages and m_id.
    info.condition = QStringLiteral(" a.expressid=0");
    info.reachedFrom = QStringLiteral("the delivery desks and batch dialogs, the customer history (配送明细, a double click)");
    info.args = frames::billArguments({.viewOnly = true});
    return info;
}());

} // namespace

} // namespace vendrel::client::delivery
