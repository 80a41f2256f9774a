// SPDX-License-Identifier: GPL-3.0-or-later
// 工期反结算 (TForm_AA_CustomerHedge): undoes settlement records of an engineering order
// under construction that is settled with the customer. The current order of the
// customer's settled orders (query 193, not shown) fills a read-only header; its
// settlement records (query 198) fill the grid; each ticked record is undone by its own
// ISRP_EditBill [2, 0, record, "", operator, 8], in list order, and the run stops at the
// first refusal. Processed is set as soon as one record was undone, so that the desk
// reloads whatever the run's end. Hand-written over the frame window: the grid shows
// the records of an order that the list itself never shows, which the service batch
// dialog (one list, ticked by its order key) does not model.
//
// Arguments: "OrderId" (the desk's engineeringid, 0 when none), "CurrentCustomerId",
// "DepartmentScopeOn". Opened without order and customer, the lists stay empty until a
// customer is chosen.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/nodechoice.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/rowstyle.h"
#include "client/frames/servicebatch.h"
#include "client/main/sessionsettings.h"
#include "client/session/appsrvdisp.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace vendrel::client::steps {

namespace {

using frames::Column;
using frames::Display;

const QString kCaption = QStringLiteral("工期反结算");
// Opens each condition of the orders and of the customer tree. It has no leading "and", so it must
// come first, and the further parts bring their own " and ".
const QString kSettled = QStringLiteral(" a.billstate=2 and a.customerchargeflag=1");
const QString kNoCustomer = QStringLiteral("请选择待结算客户！");
const QString kNoRecord = QStringLiteral("您还未选择结算单！");
const QString kFailed = QStringLiteral("反结算失败！");
const QString kGoOn = QStringLiteral("结算成功，是否继续？");
// The grid column, the row colours, the ticking and undo all go by this field name.
const QString kMark = QStringLiteral("by_selectflag");

QString settledSearch(const QString &t)
{
    const QString like = frames::likeContains(t);
    QString s = QStringLiteral(" and (a.billcode") + like;
    // These aliases belong to the joins of query 193, the query this text is used with.
    for (const char *c : {"b.name", "b.namecode", "a.linkman", "a.phone", "a.adr", "h.name", "h.namecode", "j.name",
                          "j.namecode", "k.name", "k.namecode", "a.remark"})
        s += QStringLiteral(" or ") + QString::fromLatin1(c) + like;
    return s + QLatin1Char(')');
}

// A choice in the tree or a search writes m_listCondition, and loadOrders turns it into m_orders.
// Row 0 of m_orders fills the header and decides which records m_records holds. undo then works
// from the ticks in m_records, so those records must always belong to the order in the header.
class SettlementReversal : public frames::FrameWindow {
public:
    SettlementReversal(const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_orders(new RowSet(this)), m_records(new RowSet(this)), m_grid(new DataGrid(this)),
          m_tree(new QTreeWidget(this)), m_search(new QLineEdit(this))
    {
        setObjectName(QStringLiteral("TForm_AA_CustomerHedge"));
        setWindowTitle(kCaption);
        setMinimumSize(835, 500);
        // A missing argument reads as 0, which the tests below treat as not given.
        m_orderId = args.value(QStringLiteral("OrderId")).toLongLong();
        m_customerId = args.value(QStringLiteral("CurrentCustomerId")).toLongLong();
        m_departmentScope = args.value(QStringLiteral("DepartmentScopeOn")).toBool();
        // Gives the desk an answer even when the window is closed without a run.
        setProperty("Processed", false);
        m_orders->setObjectName(QStringLiteral("ClientDataSet1"));
        m_records->setObjectName(QStringLiteral("ClientDataSet2"));
        build();
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        // Showing the window again must not reset the chosen customer, the search or the ticks.
        if (m_shown)
            return;
        m_shown = true;
        // The order of these steps matters: the condition first, then reloadTree, which may set
        // m_node, and loadOrders last, since it reads both.
        m_listCondition = kSettled;
        // Narrows the first list to the desk's order. Choosing a customer or searching replaces
        // the condition, and this part goes with it; a refresh keeps it.
        if (m_orderId > 0)
            m_listCondition += QStringLiteral(" and a.engineeringid=%1").arg(m_orderId);
        reloadTree(m_customerId);
        loadOrders();
        m_search->setFocus();
    }

private:
    void build()
    {
        addCommand(QStringLiteral("confirm"), QStringLiteral("确定"), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { undo(); });
        addStandardCommand(frames::cmd::refresh, [this] { loadOrders(); });
        addPopupSeparator();
        addStandardCommand(frames::cmd::markAll, [this] { markAll(true); });
        addStandardCommand(frames::cmd::clearMarks, [this] { markAll(false); });
        addPopupSeparator();
        addCommand(frames::cmd::close, QStringLiteral("退出"), QKeySequence(Qt::Key_Escape), [this] { close(); });

        auto *bar = new QHBoxLayout;
        // Pairs each command name with the object name of its button; the names are those the
        // commands were added under above.
        const std::pair<QString, QString> buttons[] = {{QStringLiteral("confirm"), QStringLiteral("ToolButton1")},
                                                       {frames::cmd::refresh, QStringLiteral("ToolButton2")},
                                                       {frames::cmd::markAll, QStringLiteral("ToolButton5")},
                                                       {frames::cmd::clearMarks, QStringLiteral("ToolButton6")}};
        for (const auto &[name, objectName] : buttons)
            bar->addWidget(commandButton(name, objectName, this));
        bar->addStretch();
        QToolButton *quit = commandButton(frames::cmd::close, QStringLiteral("ToolButton4"), this);
        quit->setText(QStringLiteral("    退出    "));
        bar->addWidget(quit);

        // The current order, read-only.
        auto *header = new QGridLayout;
        // loadOrders finds these boxes by their object names and uses them without a test, so a
        // name changed here must be changed there too.
        const std::pair<const char *, const char *> boxes[] = {
            {"单据编号：", "Edit3"}, {"客户名称：", "Edit4"}, {"联系人：", "Edit5"}, {"单据备注：", "Edit2"}, {"客户欠款：", "Edit6"}};
        QLineEdit *previous = nullptr;
        int i = 0;
        for (const auto &[label, name] : boxes) {
            auto *box = new QLineEdit(QStringLiteral("0"), this);
            box->setObjectName(QString::fromLatin1(name));
            box->setReadOnly(true);
            box->setStyleSheet(QStringLiteral("QLineEdit { background: palette(button); }"));
            // Three boxes to a row, each with a label and a field: the fifth box (i = 4) has its
            // label in row 1, column 2 and its field in column 3.
            header->addWidget(new QLabel(QString::fromUtf8(label), this), i / 3, (i % 3) * 2);
            header->addWidget(box, i / 3, (i % 3) * 2 + 1);
            // Enter moves on to the next box in the order of the list above.
            if (previous)
                connect(previous, &QLineEdit::returnPressed, box, qOverload<>(&QWidget::setFocus));
            previous = box;
            ++i;
        }
        // previous is now the last box, so the Enter chain ends in the search field, where Enter
        // starts the search.
        connect(previous, &QLineEdit::returnPressed, m_search, qOverload<>(&QWidget::setFocus));

        auto *searchBar = new QHBoxLayout;
        searchBar->addWidget(new QLabel(QStringLiteral("模糊查询服务单："), this));
        m_search->setObjectName(QStringLiteral("Edit1"));
        searchBar->addWidget(m_search, 1);
        auto *find = new QPushButton(QStringLiteral("查询(&F)"), this);
        find->setObjectName(QStringLiteral("BitBtn1"));
        find->setAutoDefault(false);
        searchBar->addWidget(find);
        connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
        connect(find, &QPushButton::clicked, this, [this] { search(); });

        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_records);
        // The mark has to stay column 0: the row colours and the mouse handler below test for that
        // number, not for the field.
        m_grid->setColumns(frames::gridColumns(
            {{.field = kMark, .title = QStringLiteral("选中"), .width = 40, .display = Display::Check},
             {.field = "billdate", .title = "制单日期", .width = 125, .display = Display::DateTime},
             {.field = "customerpayamount", .title = "本期结算金额", .width = 90, .display = Display::Number},
             {.field = "customerdiscamount", .title = "本期优惠金额", .width = 90, .display = Display::Number,
              .sortable = false},
             {.field = "by_invoice", .title = "发票类型", .width = 80},
             {.field = "invoiceno", .title = "发票号码", .width = 90, .sortable = false},
             {.field = "by_chargetype", .title = "结算方式", .width = 80},
             {.field = "chargedate", .title = "结算日期", .width = 90, .display = Display::Date}}));
        // The colours of the settlement grids: only the check column is changed in place.
        frames::EditedRowStyle::install(
            m_grid, [this](int row) { return m_records->value(row, kMark).toBool(); },
            [](int column) { return column == 0; });
        // A press in the mark column flips the tick of that row; the other columns leave the ticks
        // alone.
        connect(m_grid->view(), &QAbstractItemView::pressed, this, [this](const QModelIndex &at) {
            if (at.column() == 0 && !m_records->isEmpty())
                setMark(at.row(), !m_records->value(at.row(), kMark).toBool());
        });
        // Space ticks the current record as a click on its 选中 does.
        m_grid->setMarkKey(true);
        connect(m_grid, &DataGrid::markKeyPressed, this, [this](int row) {
            // With an empty list rowCount is 0, so row 0 fails this test too.
            if (row < m_records->rowCount())
                setMark(row, !m_records->value(row, kMark).toBool());
        });
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] { openViewer(); });
        attachPopup(m_grid->view());

        auto *side = new QWidget(this);
        auto *sideLay = new QVBoxLayout(side);
        sideLay->setContentsMargins(0, 0, 0, 0);
        auto *pages = new QTabWidget(side);
        pages->setObjectName(QStringLiteral("PageControl1"));
        m_tree->setObjectName(QStringLiteral("TreeView1"));
        m_tree->setHeaderHidden(true);
        m_tree->setStyleSheet(QStringLiteral("QTreeWidget { background: #ffffe1; }"));
        pages->addTab(m_tree, QStringLiteral("已结算客户"));
        sideLay->addWidget(pages, 1);
        auto *hint = new QLabel(QStringLiteral("刷新已结算客户"), side);
        hint->setObjectName(QStringLiteral("Panel_HintCustomer"));
        hint->setAlignment(Qt::AlignCenter);
        // Selects the customer of the order now in the header again, if the refilled tree still
        // has it. With no order listed it passes 0, which selects nothing.
        InstallHintPanel(hint, [this] {
            reloadTree(m_orders->isActive() && !m_orders->isEmpty() ? m_orders->value(0, u"customerid").toLongLong() : 0);
        });
        InstallHintBalloon(hint, QStringLiteral("点击刷新已结算客户"), this);
        sideLay->addWidget(hint);
        chooseByCurrentNode(m_tree, [this](QTreeWidgetItem *item) {
            // m_node is set first because nodeCondition reads it. The new condition replaces an
            // earlier search or the desk's order, so the customer's whole list comes up.
            m_node = item->data(0, Qt::UserRole).toLongLong();
            m_listCondition = nodeCondition();
            loadOrders();
        });

        auto *right = new QWidget(this);
        auto *rightLay = new QVBoxLayout(right);
        rightLay->setContentsMargins(0, 0, 0, 0);
        rightLay->addLayout(header);
        rightLay->addLayout(searchBar);
        rightLay->addWidget(m_grid, 1);
        auto *split = new QSplitter(this);
        split->addWidget(side);
        split->addWidget(right);
        split->setStretchFactor(1, 1);
        frames::keepSideTreeNarrow(split);
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(bar);
        lay->addWidget(split, 1);
        resize(835, 500);
    }

    // Needs a chosen customer: with m_node still at -1 it would ask for customer -1.
    QString nodeCondition() const { return kSettled + QStringLiteral(" and a.customerid=%1").arg(m_node); }

    // Refills the customer tree and selects the given customer, if it is there. The orders are not
    // loaded, so a caller that wants them calls loadOrders itself. When the customer is not found,
    // m_node keeps the value it had.
    void reloadTree(qint64 select)
    {
        const QSignalBlocker quiet(m_tree); // the refill lists nothing
        m_tree->clear();
        RowSet nodes;
        // When the query fails the tree stays empty, as it was cleared before.
        if (OpenQuery(nodes, queryRequest(0, 0, 196, 1, kSettled)))
            for (int r = 0; r < nodes.rowCount(); ++r) {
                auto *item = new QTreeWidgetItem(m_tree, {nodes.value(r, u"by_customer").toString()});
                const qint64 id = nodes.value(r, u"customerid").toLongLong();
                item->setData(0, Qt::UserRole, id);
                // Takes the first match only, and none for a customer of 0.
                if (id == select && select > 0 && !m_tree->currentItem()) {
                    m_tree->setCurrentItem(item);
                    // The tree's signals are blocked here, so the handler that normally sets
                    // m_node does not run.
                    m_node = id;
                }
            }
    }

    // The settled orders; the first is the current one, with its records.
    void loadOrders()
    {
        // Either a chosen customer or the desk's order is enough to list; only without both is the
        // list closed.
        if (m_node < 0 && m_orderId <= 0) {
            m_orders->close(); // no customer yet: nothing to show
        } else {
            // The scope part is added for this query and not stored in m_listCondition, so
            // repeated refreshes do not pile it up, and each load asks for the restriction and the
            // current staff member again.
            OpenQuery(*m_orders, queryRequest(0, 0, 193, 1,
                                              m_listCondition +
                                                  frames::orderScopePart(RestrictionApplies(QStringLiteral("2700202")),
                                                                         m_departmentScope,
                                                                         clientContext().currentStaffId())));
        }
        // Covers a closed list, a failed query that leaves it closed, and a query without rows; in
        // each case the boxes fall back to "0", the text they were built with.
        const bool any = m_orders->isActive() && !m_orders->isEmpty();
        const std::pair<const char *, const char16_t *> fields[] = {{"Edit3", u"billcode"},
                                                                     {"Edit4", u"by_customer"},
                                                                     {"Edit5", u"linkman"},
                                                                     {"Edit2", u"remark"}};
        for (const auto &[box, field] : fields)
            findChild<QLineEdit *>(QString::fromLatin1(box))->setText(any ? m_orders->value(0, QStringView(field)).toString()
                                                                           : QStringLiteral("0"));
        findChild<QLineEdit *>(QStringLiteral("Edit6"))
            ->setText(frames::numberText(any ? m_orders->value(0, u"by_customerbalance").toDouble() : 0));
        // The records of the previous order must go as well, or undo could still reverse the ones
        // ticked there.
        if (!any) {
            m_records->close();
            return;
        }
        // If several orders match, only the records of the first are loaded; the operator reaches
        // another one by narrowing the search. The new set also replaces the ticks made before.
        OpenQuery(*m_records,
                  queryRequest(0, 0, 198, 1, QStringLiteral(" a.engineeringid=%1").arg(currentOrder())));
    }

    // Reads row 0 without a test, so a caller has to make sure first that the list is open and not
    // empty, as loadOrders and openViewer do.
    qint64 currentOrder() const { return m_orders->value(0, u"engineeringid").toLongLong(); }

    void search()
    {
        // A search runs within one customer. Opening with just an order whose customer was not
        // found in the tree is not enough, because m_node is then still -1.
        if (m_node < 0) {
            ShowMessage(this, kNoCustomer);
            return;
        }
        // Trimmed before quoting, so a box of blanks counts as empty and brings back the
        // customer's whole list.
        const QString quoted = QuoteSql(m_search->text().trimmed());
        m_listCondition = nodeCondition() + (quoted.isEmpty() ? QString() : settledSearch(quoted));
        loadOrders();
    }

    // The one place that writes a tick: the mouse, the key and the mark-all commands all end up
    // here.
    void setMark(int row, bool on)
    {
        m_records->setValue(row, kMark, on ? 1 : 0);
        m_records->acceptChanges(); // the mark lives in the client's copy only
    }

    void markAll(bool on)
    {
        if (!m_records->isActive())
            return;
        // Must be paired with the enableControls below, so nothing between the two may return
        // early.
        m_records->disableControls();
        for (int r = 0; r < m_records->rowCount(); ++r)
            setMark(r, on);
        m_records->enableControls();
    }

    void openViewer()
    {
        // A double click can come while no order is listed, and currentOrder needs a row.
        if (!m_orders->isActive() || m_orders->isEmpty())
            return;
        // Whichever record was clicked, the order in the header is opened, and for viewing only.
        const qint64 id = currentOrder();
        frames::openBill(this, QStringLiteral("TForm_EP_Detail"), {.id = id, .viewOnly = true},
                         QStringLiteral("单据明细"));
    }

    // Each ticked record undone in list order; the first refusal ends the run.
    void undo()
    {
        if (!m_records->isActive() || m_records->isEmpty())
            return;
        if (m_node < 0) {
            ShowMessage(this, kNoCustomer);
            return;
        }
        // The keys are copied out before the first call to the server, so the run does not depend
        // on m_records staying as it is.
        QVector<qint64> ticked;
        for (int r = 0; r < m_records->rowCount(); ++r)
            if (m_records->value(r, kMark).toBool())
                ticked << m_records->value(r, u"engineeringsettlementid").toLongLong();
        if (ticked.isEmpty()) {
            ShowMessage(this, kNoRecord);
            return;
        }
        // Each record is a write of its own, and there is no rollback. With three ticked and the
        // second refused, the first stays undone, Processed is true and the third is not sent.
        for (qint64 record : ticked) {
            const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
                QVariant in = requestOf({2, 0, record, QString(), clientContext().currentStaffId(), 8});
                return disp.ISRP_EditBill(in, result);
            });
            ClearBatch();
            // Leaves the method at the first failure, so the closing question below is reached
            // only when every ticked record was undone.
            if (!frames::reportWrite(this, a, kFailed)) {
                // One whose answer never came may have undone the record: the desk reads
                // its list again, and the records here show what the server holds.
                if (a.unanswered) {
                    setProperty("Processed", true);
                    setProperty("saved", true);
                    loadOrders();
                }
                return;
            }
            setProperty("Processed", true); // the desk reloads: this record is undone
            setProperty("saved", true);
        }
        // The window stays open only when the prompt is switched on and the operator says yes; in
        // the other cases the run ends by closing it. The reload is needed because the records on
        // screen have just been undone.
        if (sessionSettings().showprompt && AskYesNo(this, kGoOn)) {
            loadOrders();
            m_search->clear();
            return;
        }
        close();
    }

    RowSet *m_orders;
    RowSet *m_records;
    DataGrid *m_grid;
    QTreeWidget *m_tree;
    QLineEdit *m_search;
    // The condition of the list as last chosen, without the scope part; a refresh repeats it.
    QString m_listCondition;
    // m_node is the customer in force, and below 0 means none was chosen. m_customerId only serves
    // the first selection in the tree, and m_orderId also lets loadOrders run without a customer.
    qint64 m_orderId = 0, m_customerId = 0, m_node = -1;
    bool m_departmentScope = false;
    bool m_shown = false;
};

// Runs while the statics are initialised. It uses kCaption, so that constant has to stay above it:
// statics of one source file are initialised from top to bottom.
const frames::DialogRegistrar<SettlementReversal> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_CustomerHedge");
    info.caption = kCaption;
    info.query = 198;
    info.condition = QStringLiteral(" a.engineeringid=0");
    info.columns = {"engineeringsettlementid", "billdate", "customerpayamount", "customerdiscamount", "by_invoice",
                    "invoiceno", "by_chargetype", "chargedate", "by_selectflag"};
    info.reachedFrom = QStringLiteral("TForm_EP_Control");
    return info;
}());

} // namespace

} // namespace vendrel::client::steps
