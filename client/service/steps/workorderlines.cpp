// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/steps/workorderlines.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/framecore.h"
#include "client/main/sessionsettings.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::steps {

namespace {

// Holds the tab widget that edits the lines of a work order: technicians, services and goods in
// three grids, plus the free texts. Rows come in through open from the server or through the
// append methods from pickers, and changes hands back the edits for saving. Price edits pass
// through postRow, which compares a line with its last snapshot, applies the amount rule and, for
// goods, works out the totals again. Snapshots, item records and hand-set marks are kept per list
// under the storage row, not the visible row, so they have to be looked up through storageRow and
// rowOfStorage. A host sets the settings, including the order kind and the price callbacks, before
// lines are added or priced.
const QString kAskDelete = QStringLiteral("是否确定删除数据？");
const QString kAskDeleteAll = QStringLiteral("是否确定删除所有数据？");
const QString kPriceRestriction = QStringLiteral("2702102");
const QString kTroubleTooLong = QStringLiteral("检测故障太长，请重新输入！");
const QString kMeasureTooLong = QStringLiteral("维修措施太长，请重新输入！");
const QString kLogTooLong = QStringLiteral("施工日志太长，请重新输入！");
// Counted in encoded bytes, not characters, and applied to each text box separately by checkTexts.
constexpr int kTextBytes = 500;
// Tab positions, which follow the order of the addTab calls in the constructor. A tab inserted
// before these two moves both numbers.
constexpr int kLogPage = 3;
constexpr int kTroublePage = 4;

// What differs between the three lists when they are read, priced and saved. A null base marks a
// list without prices, and snapshot returns at once for it.
struct ListInfo {
    int query;
    const char *key;
    const char *base, *disc, *discounted; // price fields (none for technicians)
};
// Indexed by the integer value of LineList, so the order has to stay technicians, services, goods.
// Services and goods name their price fields differently but share the one amount rule through
// these entries.
const ListInfo kLists[] = {{79, "worktechnicianid", nullptr, nullptr, nullptr},
                           {81, "servicedetailid", "oldamount", "disc", "newamount"},
                           {82, "goodsdetailid", "oldprice", "disc", "newprice"}};

QString f(const char *name) { return QString::fromLatin1(name); }

// A null or non-numeric field reads as 0 here, so a caller that must tell an empty field from a
// zero has to ask isNull itself.
double num(const RowSet &rs, int row, const char *field) { return rs.value(row, f(field)).toDouble(); }

GridColumn col(const char *field, const char *title, int width, bool readOnly = false)
{
    GridColumn c = GridColumn::of(f(field), QString::fromUtf8(title), width);
    c.readOnly = readOnly;
    return c;
}

} // namespace

// Turns the ticked rows of a closed picker into maps keyed by lower-case field name. A null
// picker, a cancelled one and one without the expected row set give an empty list, so callers can
// pass the result straight to the append methods.
QVector<QVariantMap> pickedRows(QWidget *picker)
{
    QVector<QVariantMap> out;
    // Pickers report acceptance under one of two property names; either one will do.
    if (!picker || !(picker->property("picked").toBool() || picker->property("Confirmed").toBool()))
        return out;
    const RowSet *rs = picker->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rs)
        return out;
    // Without a selectflag column the index is negative and the loop below skips each row, so
    // nothing counts as picked.
    const int tick = rs->fieldIndex(QStringLiteral("selectflag"));
    for (int r = 0; r < rs->rowCount(); ++r) {
        if (tick < 0 || !rs->value(r, tick).toBool())
            continue;
        QVariantMap row;
        // The keys are lowered because price looks up its column in lower case, and the append
        // methods use lower-case names too.
        for (int i = 0; i < rs->fieldCount(); ++i)
            row.insert(rs->field(i).name.toLower(), rs->value(r, i));
        out << row;
    }
    return out;
}

// Builds the five pages, then the columns, then the editing rules. The order counts: the grids
// must exist before listPage hangs actions on them, and the tabs before setOrderKind hides one.
WorkOrderLines::WorkOrderLines(LineSettings settings, QWidget *parent)
    : QTabWidget(parent), m_settings(std::move(settings)), m_log(new QPlainTextEdit(this)),
      m_trouble(new QPlainTextEdit(this)), m_measure(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("PageControl2"));
    // Read once here; it makes the price columns read-only below and makes setPickedPrice refuse a
    // chosen price.
    m_pricesLocked = RestrictionApplies(kPriceRestriction);
    for (int i = 0; i < 3; ++i) {
        m_rows[i] = new RowSet(this);
        m_grids[i] = new DataGrid(this);
        m_grids[i]->setRowSet(m_rows[i]);
    }
    // The page order matches LineList (0, 1, 2), and the log and trouble pages follow as 3 and 4.
    addTab(listPage(LineList::Technicians, QStringLiteral("TabSheet2"), QStringLiteral("技术员")),
           QStringLiteral("技术员"));
    addTab(listPage(LineList::Services, QStringLiteral("TabSheet3"), QStringLiteral("服务项目")),
           QStringLiteral("服务项目"));
    addTab(listPage(LineList::Goods, QStringLiteral("TabSheet4"), QStringLiteral("使用配件")),
           QStringLiteral("使用配件"));
    m_log->setObjectName(QStringLiteral("Memo1"));
    m_trouble->setObjectName(QStringLiteral("Memo2"));
    m_measure->setObjectName(QStringLiteral("Memo3"));
    auto *logPage = new QWidget(this);
    logPage->setObjectName(QStringLiteral("TabSheet5"));
    (new QVBoxLayout(logPage))->addWidget(m_log);
    auto *textPage = new QWidget(this);
    textPage->setObjectName(QStringLiteral("TabSheet6"));
    auto *texts = new QHBoxLayout(textPage);
    // The first button fills both boxes from the chosen faults, the second the measures box alone;
    // the flag in the tuple is what pickTroubles receives.
    for (auto [memo, button, caption, measuresOnly] : {std::tuple{m_trouble, "SpeedButton7", "选择检测故障", false},
                                                       std::tuple{m_measure, "SpeedButton8", "选择维修措施", true}}) {
        auto *half = new QVBoxLayout;
        auto *b = new QPushButton(QString::fromUtf8(caption), textPage);
        b->setObjectName(f(button));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, only = measuresOnly] { pickTroubles(only); });
        half->addWidget(b);
        half->addWidget(memo);
        texts->addLayout(half);
    }
    addTab(logPage, QStringLiteral("施工日志"));
    addTab(textPage, QStringLiteral("检测故障与维修措施"));
    // Runs after the addTab calls because it shows and hides tabs by position.
    setOrderKind(m_settings.orderKind);

    m_grids[0]->setColumns({col("by_tablecode", "工号", 80, true), col("by_technician", "技术员", 105, true)});
    QVector<GridColumn> services = {col("by_serviceno", "编号", 80, true),
                                    col("by_servicename", "名称", 120, true),
                                    col("by_chargeflag", "结算方式", 70, true),
                                    col("oldamount", "原服务费", 80),
                                    col("disc", "折扣", 60),
                                    col("newamount", "现服务费", 80),
                                    col("remark", "备注", 200)};
    // Columns are addressed by position: 3 is oldamount and 5 is newamount. A column inserted
    // earlier in the list shifts these numbers and those in the locked-price block.
    services[3].footer = services[5].footer = FooterKind::Sum;
    QVector<GridColumn> goods = {col("by_goodsstore", "仓库", 80, true),
                                 col("by_goodsno", "编号", 80, true),
                                 col("by_goodsname", "名称", 120, true),
                                 col("by_goodsmodal", "规格型号", 80, true),
                                 col("by_goodsunit", "单位", 50, true),
                                 col("by_chargeflag", "结算方式", 70, true),
                                 col("qty", "数量", 60),
                                 col("oldprice", "原始单价", 80),
                                 col("disc", "折扣", 60),
                                 col("newprice", "业务单价", 80),
                                 col("amount", "金额", 80, true),
                                 col("taxrate", "税率", 60),
                                 col("taxamount", "税额", 80, true),
                                 col("goodsamount", "价税合计", 80, true),
                                 col("outbuy", "外购", 50),
                                 col("costprice", "外购成本单价", 90),
                                 col("warningdate", "预警日期", 90),
                                 col("remark", "备注", 150)};
    // The summed columns are qty (6), amount (10), taxamount (12) and goodsamount (13). Unit
    // prices and rates get no footer, since their sum would mean nothing.
    goods[6].footer = goods[10].footer = goods[12].footer = goods[13].footer = FooterKind::Sum;
    // Locks base price, discount and discounted price together: any one of them left open would
    // let the others be changed through the amount rule. This has to happen before setColumns
    // takes the lists.
    if (m_pricesLocked) {
        for (int i : {3, 4, 5})
            services[i].readOnly = true;
        for (int i : {7, 8, 9})
            goods[i].readOnly = true;
    }
    m_grids[1]->setColumns(services);
    m_grids[2]->setColumns(goods);
    // The choosers of a line, as buttons in its cells.
    const QString chooseFlag = QStringLiteral("选择结算方式"), choosePrice = QStringLiteral("选择单价");
    // The settlement column is read-only text, so this button is how the operator changes it. The
    // handlers ignore the row they are given and work on the current row.
    frames::CellButtons::install(m_grids[1], {{QStringLiteral("by_chargeflag"), chooseFlag,
                                               [this](int) { pickChargeFlag(LineList::Services); }}});
    frames::CellButtons::install(
        m_grids[2], {{QStringLiteral("by_goodsstore"), QStringLiteral("选择仓库"), [this](int) { pickStore(); }},
                     {QStringLiteral("by_chargeflag"), chooseFlag, [this](int) { pickChargeFlag(LineList::Goods); }},
                     {QStringLiteral("oldprice"), choosePrice, [this](int) { pickGoodsPrice(false); }},
                     {QStringLiteral("newprice"), choosePrice, [this](int) { pickGoodsPrice(true); }}});
    // Store, number and name stay in view while the many goods columns scroll.
    m_grids[2]->setFrozenColumns(3);
    // Starts at 1: technicians have no amounts, so their grid gets neither cell editing nor the
    // posting rules.
    for (int i = 1; i < 3; ++i) {
        m_grids[i]->setEditable(true);
        QTableView *view = m_grids[i]->view();
        new EnterMovesToNextCell(view);
        // Leaving a cell posts its line: the amount rule follows each value as it is
        // typed, so a discounted value typed after the base value stands.
        connect(view->itemDelegate(), &QAbstractItemDelegate::commitData, this, [this, i] {
            const RowSet &rs = *m_rows[i];
            if (rs.currentRow() >= 0)
                postRow(LineList(i), rs.storageRow(rs.currentRow()));
        });
        // The shown text is derived from chargeflag, so code that changes a line's settlement sets
        // the number and leaves the text alone. The callback gets a storage row and must read with
        // storageValue; a row set without the field yields null.
        m_rows[i]->addCalculatedField(
            {QStringLiteral("by_chargeflag"), FieldType::String}, [](const RowSet &rs, int storage) -> QVariant {
                const int fl = rs.fieldIndex(QStringLiteral("chargeflag"));
                return fl < 0 ? QVariant() : chargeFlagText(rs.storageValue(storage, fl).toInt());
            });
        // Leaving a line posts it.
        connect(m_rows[i], &RowSet::currentChanged, this, [this] { post(); });
    }
}

// Repair orders (kind 1) show the trouble and measures page, the other kinds the construction log.
// The three boxes keep their contents when the kind changes, as only the tabs are switched.
void WorkOrderLines::setOrderKind(int kind)
{
    m_settings.orderKind = kind;
    setTabVisible(kLogPage, kind != 1);
    setTabVisible(kTroublePage, kind == 1);
}

// Checks the boxes the current order kind shows and stops at the first that is too long, leaving
// the operator in it. Text in a hidden box is not checked.
bool WorkOrderLines::checkTexts()
{
    const bool repair = m_settings.orderKind == 1;
    const std::pair<QPlainTextEdit *, const QString *> texts[] = {
        {m_trouble, &kTroubleTooLong}, {m_measure, &kMeasureTooLong}, {m_log, &kLogTooLong}};
    // Repair orders check entries 0 and 1, other kinds entry 2 alone.
    for (int i = repair ? 0 : 2; i < (repair ? 2 : 3); ++i) {
        if (frames::codePageBytes(texts[i].first->toPlainText()) > kTextBytes) {
            // The page is brought forward before the message, so the text complained of is in view
            // and can take the focus.
            setCurrentIndex(repair ? kTroublePage : kLogPage);
            ShowMessage(this, *texts[i].second);
            texts[i].first->setFocus();
            return false;
        }
    }
    return true;
}

// Builds one list page with its commands, which are shared as actions by the grid's shortcuts, the
// context menu and the buttons. It also fills m_menus, which the column layout methods rely on
// later.
QWidget *WorkOrderLines::listPage(LineList list, const QString &name, const QString &caption)
{
    // One pair per list, the add button first and the delete button second.
    static const char *const buttons[3][2] = {
        {"SpeedButton1", "SpeedButton4"}, {"SpeedButton2", "SpeedButton3"}, {"SpeedButton5", "SpeedButton6"}};
    const int i = int(list);
    auto *page = new QWidget(this);
    page->setObjectName(name);
    page->setAccessibleName(caption);
    auto *lay = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    auto *menu = new QMenu(page);
    // Menus and grids are numbered from 3: the services list (1) gets PopupMenu4 and DBGridEh4.
    // The grid name also goes into the saved column layout request, so renaming a grid changes
    // which layout is asked for.
    menu->setObjectName(QStringLiteral("PopupMenu%1").arg(i + 3));
    m_menus[i] = menu;
    auto command = [&](const QString &objectName, const QString &text, const QKeySequence &key,
                       std::function<void()> run) {
        auto *a = new QAction(text, page);
        a->setObjectName(objectName);
        a->setShortcut(key);
        // The three lists use the same keys. This context ties a key to the focused list; with a
        // window-wide one Ctrl+N would be ambiguous between three actions.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, std::move(run));
        m_grids[i]->addAction(a);
        menu->addAction(a);
        return a;
    };
    const QString prefix = QStringList{"technician", "service", "goods"}[i];
    QAction *add = command(prefix + QStringLiteral("Add"), QStringLiteral("新增明细"),
                           QKeySequence(Qt::CTRL | Qt::Key_N), [this, list] { addFromPicker(list); });
    QAction *del = command(prefix + QStringLiteral("Delete"), QStringLiteral("删除明细"),
                           QKeySequence(Qt::CTRL | Qt::Key_D), [this, list] { removeCurrent(list); });
    command(prefix + QStringLiteral("DeleteAll"), QStringLiteral("全部删除"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
            [this, list] { removeAll(list); });
    // Deleting all lines gets no button and is reached through the menu or its key.
    for (auto [action, objectName] : {std::pair{add, buttons[i][0]}, std::pair{del, buttons[i][1]}}) {
        auto *b = new QToolButton(page);
        b->setObjectName(f(objectName));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
    }
    bar->addStretch();
    lay->addLayout(bar);
    m_grids[i]->setObjectName(QStringLiteral("DBGridEh%1").arg(i + 3));
    m_grids[i]->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grids[i]->view(), &QWidget::customContextMenuRequested, this,
            [this, menu, i](const QPoint &p) { menu->popup(m_grids[i]->view()->viewport()->mapToGlobal(p)); });
    lay->addWidget(m_grids[i]);
    return page;
}

RowSet &WorkOrderLines::rows(LineList list) const { return *m_rows[int(list)]; }

DataGrid *WorkOrderLines::grid(LineList list) const { return m_grids[int(list)]; }

namespace {
// Shared by openReads and open, so the request sent ahead and the one opened later stay identical.
QVariantList listRequest(int list, qint64 workDetailId)
{
    return queryRequest(0, 0, kLists[list].query, 1, QStringLiteral(" a.workdetailid=%1").arg(workDetailId));
}
} // namespace

// Lets a host send the three list reads together with its own, as the work order editor does with
// its header query, before it calls open.
QList<ListRead> WorkOrderLines::openReads(qint64 workDetailId)
{
    QList<ListRead> reads;
    for (int i = 0; i < 3; ++i)
        reads.append(queryRead(listRequest(i, workDetailId)));
    return reads;
}

// Loads the three lists and returns true only if all of them could be read. Can be called again on
// the same widget: what was remembered about the earlier rows is cleared first, since storage rows
// of the new data would otherwise meet old snapshots.
bool WorkOrderLines::open(qint64 workDetailId)
{
    const ReadAhead lists(openReads(workDetailId)); // the three together
    m_open = true;
    for (int i = 0; i < 3; ++i) {
        m_items[i].clear();
        m_before[i].clear();
        m_byHand[i].clear();
        // OpenQuery stands on the left of && so that it runs even after an earlier list failed. If
        // services fail and goods succeed, the goods are still loaded and the result stays false.
        m_open = OpenQuery(*m_rows[i], listRequest(i, workDetailId)) && m_open;
        // Each loaded line needs a starting snapshot, because postRow ignores lines without one.
        for (int r = 0; r < m_rows[i]->rowCount(); ++r)
            snapshot(LineList(i), m_rows[i]->storageRow(r));
    }
    return m_open;
}

// Remembers the base, discount and discounted value a line has now, as the point the next postRow
// compares with. Technicians have no prices and are passed over.
void WorkOrderLines::snapshot(LineList list, int storageRow)
{
    const ListInfo &info = kLists[int(list)];
    if (!info.base)
        return;
    const RowSet &rs = *m_rows[int(list)];
    const int row = rs.rowOfStorage(storageRow);
    if (row < 0)
        return;
    m_before[int(list)][storageRow] = {num(rs, row, info.base), num(rs, row, info.disc), num(rs, row, info.discounted)};
}

// Settles one line after an edit: takes the values before and now, lets applyAmountRule decide the
// result, and writes back what differs. A line that has left the row set, or has no snapshot yet
// because it is still being built, is left alone.
void WorkOrderLines::postRow(LineList list, int storageRow)
{
    const ListInfo &info = kLists[int(list)];
    RowSet &rs = *m_rows[int(list)];
    const int row = rs.rowOfStorage(storageRow);
    if (row < 0 || !m_before[int(list)].contains(storageRow))
        return;
    const Amounts now{num(rs, row, info.base), num(rs, row, info.disc), num(rs, row, info.discounted)};
    const Amounts before = m_before[int(list)].value(storageRow);
    const Amounts out = applyAmountRule(before, now);
    // The base value is not written back; the rule's outcome lands in the discount and the
    // discounted value. Writing only on a difference avoids touching a line that was merely
    // visited.
    if (!(out == now)) {
        rs.setValue(row, f(info.disc), out.disc);
        rs.setValue(row, f(info.discounted), out.discounted);
    }
    // Goods totals follow every edit of a line; a line as loaded keeps its own.
    if (list == LineList::Goods && rs.status(storageRow) != RowStatus::Unchanged) {
        // Totals use the discounted price from the rule, not the value read before it, so they
        // match what has just been written.
        const GoodsTotals t = goodsTotals(out.discounted, num(rs, row, "qty"), num(rs, row, "taxrate"));
        const std::pair<const char *, double> totals[] = {
            {"amount", t.amount}, {"taxamount", t.tax}, {"goodsamount", t.total}};
        // The null test matters for zero totals: num reads an empty field as 0, so a free item's
        // amount of 0 would look equal and the field would stay null.
        for (const auto &[field, value] : totals)
            if (num(rs, row, field) != value || rs.value(row, f(field)).isNull())
                rs.setValue(row, f(field), value);
    }
    // Comes last, so that the next edit is compared with the settled values and not with those
    // before this one.
    snapshot(list, storageRow);
}

// Settles the priced lists in full. Methods that add, reprice or collect lines call it first, so
// that a half-typed value is neither lost nor compared with the wrong snapshot.
void WorkOrderLines::post()
{
    for (LineList list : {LineList::Services, LineList::Goods}) {
        // A price still being typed in its cell is part of the line (确定 and 保存 keep
        // the focus where it is).
        m_grids[int(list)]->commitOpenEditor();
        RowSet &rs = *m_rows[int(list)];
        for (int r = 0; r < rs.rowCount(); ++r)
            postRow(list, rs.storageRow(r));
    }
}

// Sets the base value and discount of a line for a settlement flag, from the partner's own price
// or from the item record. It does not set the discounted value: callers follow with postRow, or
// work it out themselves as appendServices does.
void WorkOrderLines::price(LineList list, int row, int flag, const QVariantMap &item)
{
    const ListInfo &info = kLists[int(list)];
    RowSet &rs = *m_rows[int(list)];
    LinePrice p;
    const QString id = list == LineList::Services ? QStringLiteral("serviceid") : QStringLiteral("goodsid");
    // Goods callers must have set m_goodsColumn before they come here; with no column the price
    // taken from the item is 0.
    const QString column = list == LineList::Services ? QString() : m_goodsColumn;
    // Before any goods add the host's column is in effect (the work-order editor's is
    // the customer's price kind from the start): a customer on his last prices gets them
    // for service lines too.
    const QString inEffect = m_goodsColumn.isEmpty() ? m_settings.goodsPriceColumn(flag) : m_goodsColumn;
    if (normalFlag(flag) == 0 && inEffect == QLatin1String("historyprice")) {
        // The partner's own price; without an answer the line keeps what it had.
        p = {num(rs, row, info.base), num(rs, row, info.disc)};
        // The answer arrives in the shared data set cltCDS2, so it is read at once, before another
        // query can replace it. A failed or empty answer leaves p at the line's present values,
        // which are 0 for a line just added.
        if (QueryGoodsPrices(list == LineList::Services ? 1 : 0, 4, 0, rs.value(row, id).toLongLong(),
                             m_settings.partnerId) &&
            !clientContext().cltCDS2.isEmpty())
            p = {clientContext().cltCDS2.value(0, QStringLiteral("price")).toDouble(),
                 clientContext().cltCDS2.value(0, QStringLiteral("disc")).toDouble()};
    } else if (list == LineList::Services) {
        // Services are given both the customer's and the provider's amount, and the flag decides
        // in servicePrice how they are used.
        p = servicePrice(flag, item.value(QStringLiteral("customeramount")).toDouble(),
                         item.value(QStringLiteral("provideramount")).toDouble(), m_settings.serviceDisc);
    } else {
        // Item maps have lower-case keys, so the column name is lowered to match. A column the
        // item lacks gives 0.
        const double columnPrice = column.isEmpty() ? 0.0 : item.value(column.toLower()).toDouble();
        p = goodsPrice(flag, m_settings.orderKind, columnPrice, item.value(QStringLiteral("providerprice")).toDouble(),
                       m_settings.goodsDisc);
    }
    rs.setValue(row, f(info.base), p.base);
    rs.setValue(row, f(info.disc), p.disc);
}

// Adds the picked staff, leaving out those already listed. As the search runs again for each pick,
// the same person ticked twice in one go is also added once.
void WorkOrderLines::appendTechnicians(const QVector<QVariantMap> &picked)
{
    RowSet &rs = *m_rows[0];
    // Paired with enableControls after the loop. Leave the loop with continue, not return, or the
    // controls stay disabled.
    rs.disableControls();
    for (const QVariantMap &p : picked) {
        const QVariant staff = p.value(QStringLiteral("staffid"));
        if (rs.find(rs.fieldIndex(QStringLiteral("technicianid")), staff) >= 0)
            continue;
        const int r = rs.appendRow();
        rs.setValue(r, QStringLiteral("technicianid"), staff);
        rs.setValue(r, QStringLiteral("by_technician"), p.value(QStringLiteral("name")));
        rs.setValue(r, QStringLiteral("by_tablecode"), p.value(QStringLiteral("tablecode")));
    }
    rs.enableControls();
}

// Adds the picked services at the settlement the host's default flag and contract give. A service
// already on the order is skipped, and its line stays as it is.
void WorkOrderLines::appendServices(const QVector<QVariantMap> &picked)
{
    post();
    const int flag = addChargeFlag(m_settings.defaultFlag(), m_settings.contractType, LineKind::Service);
    RowSet &rs = *m_rows[1];
    m_appending = true;
    rs.disableControls();
    for (const QVariantMap &p : picked) {
        const QVariant item = p.value(QStringLiteral("serviceid"));
        if (rs.find(rs.fieldIndex(QStringLiteral("serviceid")), item) >= 0)
            continue;
        const int r = rs.appendRow();
        rs.setValue(r, QStringLiteral("chargeflag"), flag);
        rs.setValue(r, QStringLiteral("serviceid"), item);
        rs.setValue(r, QStringLiteral("by_serviceno"), p.value(QStringLiteral("tablecode")));
        rs.setValue(r, QStringLiteral("by_servicename"), p.value(QStringLiteral("name")));
        // The picker's row is kept under the storage row, so a later change of settlement can
        // reprice the line without asking the server.
        const int storage = rs.storageRow(r);
        m_items[1][storage] = p;
        price(LineList::Services, r, flag, p);
        // The discount is a factor: 200 at 0.8 gives 160. It is worked out here directly and then
        // recorded as the starting snapshot, so the amount rule first applies at the operator's
        // next edit.
        rs.setValue(r, QStringLiteral("newamount"), num(rs, r, "oldamount") * num(rs, r, "disc"));
        snapshot(LineList::Services, storage);
    }
    rs.enableControls();
    m_appending = false;
}

// Adds the picked goods with store, tax rate and warning date. Goods already on the order raise
// the quantity of their line instead, keeping its price and settlement.
void WorkOrderLines::appendGoods(const QVector<QVariantMap> &picked)
{
    post();
    const int flag = addChargeFlag(m_settings.defaultFlag(), m_settings.contractType, LineKind::Goods);
    // Set before the loop because price reads the column from the member. It stays in effect after
    // this call, for service lines as well.
    m_goodsColumn = m_settings.goodsPriceColumn(flag);
    RowSet &rs = *m_rows[2];
    m_appending = true;
    rs.disableControls();
    for (const QVariantMap &p : picked) {
        const QVariant goods = p.value(QStringLiteral("goodsid"));
        if (const int there = rs.find(rs.fieldIndex(QStringLiteral("goodsid")), goods); there >= 0) {
            // A line with quantity 2 goes to 3, and postRow then brings its totals along. Goods
            // ticked twice in one pick end up as one line with quantity 2.
            rs.setValue(there, QStringLiteral("qty"), num(rs, there, "qty") + 1);
            postRow(LineList::Goods, rs.storageRow(there));
            continue;
        }
        const int r = rs.appendRow();
        const int storage = rs.storageRow(r);
        rs.setValue(r, QStringLiteral("chargeflag"), flag);
        for (const char *same : {"storeid", "goodsid", "by_goodsstore"})
            rs.setValue(r, f(same), p.value(f(same)));
        rs.setValue(r, QStringLiteral("by_goodsno"), p.value(QStringLiteral("tablecode")));
        rs.setValue(r, QStringLiteral("by_goodsname"), p.value(QStringLiteral("name")));
        rs.setValue(r, QStringLiteral("by_goodsmodal"), p.value(QStringLiteral("goodsmodal")));
        rs.setValue(r, QStringLiteral("by_goodsunit"), p.value(QStringLiteral("by_goodsunit")));
        rs.setValue(r, QStringLiteral("qty"), 1);
        // Zero or missing warning days leave the date empty. With 30 days, goods added on 1 June
        // get 1 July, stored as the start of that day.
        if (const int days = p.value(QStringLiteral("warningdays")).toInt(); days != 0)
            rs.setValue(r, QStringLiteral("warningdate"), workstationToday().addDays(days).startOfDay());
        m_items[2][storage] = p;
        // A new line has no snapshot, and without one postRow would return at once and leave the
        // discounted price and totals empty.
        m_before[2][storage] = {};
        price(LineList::Goods, r, flag, p);
        // Quantity and tax rate must be in the row before postRow below, which reads both for the
        // totals.
        rs.setValue(r, QStringLiteral("taxrate"), sessionSettings().salerate);
        rs.setValue(r, QStringLiteral("outbuy"), false);
        rs.setValue(r, QStringLiteral("costprice"), 0);
        postRow(LineList::Goods, storage);
    }
    rs.enableControls();
    m_appending = false;
}

// Gives the item record behind a line: from memory if it was picked or fetched before, otherwise
// by a query on the line's item id. An empty map means the query failed or found nothing; that is
// not remembered, so the next call asks again.
QVariantMap WorkOrderLines::itemOf(LineList list, int row)
{
    RowSet &rs = *m_rows[int(list)];
    const int storage = rs.storageRow(row);
    if (m_items[int(list)].contains(storage))
        return m_items[int(list)].value(storage);
    const bool service = list == LineList::Services;
    const QString id = service ? QStringLiteral("serviceid") : QStringLiteral("goodsid");
    RowSet record;
    if (!OpenQuery(record, queryRequest(0, 0, service ? 53 : 43, 1,
                                        QStringLiteral(" a.") + id + QLatin1Char('=') +
                                            QString::number(rs.value(row, id).toLongLong()))) ||
        record.isEmpty())
        return {};
    // Keys are lower case as in pickedRows, so price can use either source.
    QVariantMap item;
    for (int i = 0; i < record.fieldCount(); ++i)
        item.insert(record.field(i).name.toLower(), record.value(0, i));
    m_items[int(list)][storage] = item;
    return item;
}

// Changes the settlement of one line at the operator's wish and reprices it. Rows out of range are
// ignored.
void WorkOrderLines::setChargeFlag(LineList list, int row, int flag)
{
    RowSet &rs = *m_rows[int(list)];
    if (row < 0 || row >= rs.rowCount())
        return;
    post();
    const int storage = rs.storageRow(row);
    rs.setValue(row, QStringLiteral("chargeflag"), flag);
    // Marked before the item is looked up, so repriceFor respects the choice even when the record
    // could not be had.
    m_byHand[int(list)].insert(storage);
    // Without the item's record the line keeps its prices.
    const QVariantMap item = itemOf(list, row);
    if (item.isEmpty())
        return;
    // Only fills in a missing column. One chosen by an earlier goods add or repricing is kept, so
    // this line is priced from the same column as the others.
    if (list == LineList::Goods && m_goodsColumn.isEmpty())
        m_goodsColumn = m_settings.goodsPriceColumn(flag);
    price(list, row, flag, item);
    postRow(list, storage);
}

// Enters a chosen price as if it had been typed; postRow then settles the discount and totals
// against the last snapshot. With prices locked it does nothing, which also covers the chooser
// buttons in the read-only cells.
void WorkOrderLines::setPickedPrice(int row, bool discounted, double value)
{
    RowSet &rs = *m_rows[2];
    if (m_pricesLocked || row < 0 || row >= rs.rowCount())
        return;
    rs.setValue(row, discounted ? QStringLiteral("newprice") : QStringLiteral("oldprice"), value);
    postRow(LineList::Goods, rs.storageRow(row));
}

// Sets the store id together with its displayed name, so the two cannot drift apart. A line
// without goods or a store id of 0 or less changes nothing.
void WorkOrderLines::setStore(int row, qint64 storeId, const QString &name)
{
    RowSet &rs = *m_rows[2];
    if (row < 0 || row >= rs.rowCount() || rs.value(row, QStringLiteral("goodsid")).toLongLong() <= 0 || storeId <= 0)
        return;
    rs.setValue(row, QStringLiteral("storeid"), storeId);
    rs.setValue(row, QStringLiteral("by_goodsstore"), name);
    postRow(LineList::Goods, rs.storageRow(row));
}

namespace {
// These object names double as the mark that a list's layout has been offered: both methods below
// look for the action in the menu.
const char *const kColumnsActions[3] = {"technicianColumns", "serviceColumns", "goodsColumns"};
} // namespace

// The reads offerColumnLayouts is about to need, for sending ahead. Call it before that method:
// once the menu actions exist, the result is empty.
QList<ListRead> WorkOrderLines::columnLayoutReads(const QString &layoutName) const
{
    QList<ListRead> reads;
    for (int i = 0; i < 3; ++i)
        if (m_menus[i] && !m_menus[i]->findChild<QAction *>(f(kColumnsActions[i])))
            reads << queryRead(ownColumnChoiceRequest(layoutName, m_grids[i]->objectName()));
    return reads;
}

// Adds the column command to each menu and runs the layout call once for the grid. It may be
// repeated, as when the editor reads an order again: lists that have the command are skipped, so
// no second entry appears.
void WorkOrderLines::offerColumnLayouts(const QString &layoutName)
{
    static const char *const captions[3] = {"我的配置列", "配置我的列", "配置我的列"};
    const char *const *names = kColumnsActions;
    for (int i = 0; i < 3; ++i) {
        if (!m_menus[i] || m_menus[i]->findChild<QAction *>(f(names[i])))
            continue;
        m_menus[i]->addSeparator();
        auto *a = new QAction(QString::fromUtf8(captions[i]), m_menus[i]);
        a->setObjectName(f(names[i]));
        connect(a, &QAction::triggered, this,
                [this, i, layoutName] { ConfigureGridColumns(1, layoutName, m_grids[i], this); });
        m_menus[i]->addAction(a);
        ConfigureGridColumns(0, layoutName, m_grids[i], this);
    }
}

// Moves the lines to the settlement that follows from a new default flag or contract, and reprices
// those that change.
void WorkOrderLines::repriceFor(int defaultFlag, int contractType)
{
    post();
    for (LineList list : {LineList::Services, LineList::Goods}) {
        RowSet &rs = *m_rows[int(list)];
        const LineKind kind = list == LineList::Services ? LineKind::Service : LineKind::Goods;
        // Worked out per list, because the contract is weighed by line kind and can give services
        // and goods different flags.
        const int flag = addChargeFlag(defaultFlag, contractType, kind);
        for (int r = 0; r < rs.rowCount(); ++r) {
            const int storage = rs.storageRow(r);
            // Lines set by hand keep the operator's choice. Lines already at the flag are skipped
            // too, so prices typed into them survive.
            if (m_byHand[int(list)].contains(storage) || rs.value(r, QStringLiteral("chargeflag")).toInt() == flag)
                continue;
            rs.setValue(r, QStringLiteral("chargeflag"), flag);
            // The price column depends on the flag, so it has to be renewed before price reads it.
            if (list == LineList::Goods)
                m_goodsColumn = m_settings.goodsPriceColumn(flag);
            const QVariantMap item = itemOf(list, r);
            if (item.isEmpty())
                continue;
            price(list, r, flag, item);
            postRow(list, storage);
        }
    }
}

// Collects the inserted, changed and deleted lines for saving. Not a plain getter: it posts first,
// so a value still in an open cell and the totals that follow from it are included.
DispatchRows WorkOrderLines::changes()
{
    post();
    DispatchRows out;
    for (int i = 0; i < 3; ++i)
        out.add(i, buildChangeLists(*m_rows[i], f(kLists[i].key)));
    return out;
}

// Runs the picker that belongs to the list and hands its ticked rows on. The form is held in w
// until its rows have been copied, and a cancelled picker adds no lines.
void WorkOrderLines::addFromPicker(LineList list)
{
    switch (list) {
    case LineList::Technicians: {
        auto w =
            frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Staff_Select2"), {}, QStringLiteral("选择技术员"));
        appendTechnicians(pickedRows(w.get()));
        break;
    }
    case LineList::Services: {
        // The chooser offers the items of its BillTypeFlag and those of both: repairs
        // (1) the repair items, installations and engineering (0) the installation items.
        const int itemKind = m_settings.orderKind == 1 ? 1 : 0;
        auto w = frames::runRegisteredForm(
            this, QStringLiteral("TForm_AA_ServiceItem_Select1"),
            {{QStringLiteral("BillTypeFlag"), itemKind}, {QStringLiteral("OrderKind"), m_settings.orderKind}},
            QStringLiteral("选择项目"));
        appendServices(pickedRows(w.get()));
        break;
    }
    case LineList::Goods: {
        auto w = frames::runRegisteredForm(this, QStringLiteral("TForm_AA_GoodsItem_Select1"),
                                           {{QStringLiteral("goodsFilter"), m_settings.goodsBrandFilter}},
                                           QStringLiteral("选择产品"));
        appendGoods(pickedRows(w.get()));
        break;
    }
    }
}

// Asks first, then deletes the current line; if no line is current, the first one goes. An empty
// list returns without a question.
void WorkOrderLines::removeCurrent(LineList list)
{
    RowSet &rs = *m_rows[int(list)];
    if (rs.isEmpty() || !AskYesNo(this, kAskDelete))
        return;
    rs.deleteRow(rs.currentRow() >= 0 ? rs.currentRow() : 0);
}

// Asks once for the whole list, then deletes from the end, so the rows still to go keep their
// positions.
void WorkOrderLines::removeAll(LineList list)
{
    RowSet &rs = *m_rows[int(list)];
    if (rs.isEmpty() || !AskYesNo(this, kAskDeleteAll))
        return;
    rs.disableControls();
    while (!rs.isEmpty())
        rs.deleteRow(rs.rowCount() - 1);
    rs.enableControls();
}

// Lets the operator choose the settlement of the current line. Lines without an item are passed
// over, as there would be nothing to price.
void WorkOrderLines::pickChargeFlag(LineList list)
{
    RowSet &rs = *m_rows[int(list)];
    const int row = rs.currentRow();
    const QString id = list == LineList::Services ? QStringLiteral("serviceid") : QStringLiteral("goodsid");
    if (row < 0 || rs.value(row, id).toLongLong() <= 0)
        return;
    auto w = frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Chargeflag_Select1"), {},
                                       QStringLiteral("选择结算方式"));
    // PickedRow counts from 1 and flags from 0, so the first row of the chooser gives flag 0.
    if (w && w->property("Picked").toBool())
        setChargeFlag(list, row, w->property("PickedRow").toInt() - 1);
}

// Offers prices for the current goods line, for this partner and bill kind. The flag decides both
// the column the chooser is told about and the field that receives the price: newprice if true,
// oldprice if false.
void WorkOrderLines::pickGoodsPrice(bool discounted)
{
    RowSet &rs = *m_rows[2];
    const int row = rs.currentRow();
    if (row < 0 || rs.value(row, QStringLiteral("goodsid")).toLongLong() <= 0)
        return;
    auto w = frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Price_Select1"),
                                       {{QStringLiteral("goodsId"), rs.value(row, QStringLiteral("goodsid"))},
                                        {QStringLiteral("mode"), 0},
                                        {QStringLiteral("priceBillKind"), m_settings.priceKind},
                                        {QStringLiteral("priceColumn"), discounted ? 1 : 0},
                                        {QStringLiteral("partnerId"), m_settings.partnerId}},
                                       QStringLiteral("选择价格"));
    if (w && w->property("Confirmed").toBool())
        setPickedPrice(row, discounted, w->property("chosenRow").toMap().value(QStringLiteral("price")).toDouble());
}

void WorkOrderLines::pickStore()
{
    RowSet &rs = *m_rows[2];
    const int row = rs.currentRow();
    if (row < 0 || rs.value(row, QStringLiteral("goodsid")).toLongLong() <= 0)
        return;
    auto w = frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Store_Select1"), {}, QStringLiteral("选择仓库"));
    // Property names are case-sensitive in Qt, so both spellings of the confirmation are asked
    // for.
    if (!w || !(w->property("confirmed").toBool() || w->property("Confirmed").toBool()))
        return;
    const QVariantMap chosen = w->property("chosenRow").toMap();
    // A chosen row without a store id converts to 0, which setStore turns away.
    setStore(row, chosen.value(QStringLiteral("storeid")).toLongLong(),
             chosen.value(QStringLiteral("name")).toString());
}

// Appends the chosen faults and their measures to the text boxes, or the measures alone. The
// length is not checked here; checkTexts does that.
void WorkOrderLines::pickTroubles(bool measuresOnly)
{
    auto w = frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Trouble_Select1"),
                                       {{QStringLiteral("repairtypeid"), 0}}, QStringLiteral("选择故障与措施"));
    QStringList faults, measures;
    const QVector<QVariantMap> rows = pickedRows(w.get());
    for (const QVariantMap &r : rows) {
        faults << r.value(QStringLiteral("name")).toString();
        // A fault without a measure is left out, so the joined text has no empty entries between
        // its separators.
        if (const QString m = r.value(QStringLiteral("repairmeasure")).toString(); !m.isEmpty())
            measures << m;
    }
    auto append = [](QPlainTextEdit *memo, const QStringList &parts) {
        const QString text = parts.join(QStringLiteral("、"));
        if (text.isEmpty())
            return;
        // Adds to what is there: a box holding A with B and C chosen becomes A、B、C. An empty box
        // takes the text without a leading separator.
        memo->setPlainText(memo->toPlainText().isEmpty() ? text : memo->toPlainText() + QStringLiteral("、") + text);
    };
    if (!measuresOnly)
        append(m_trouble, faults);
    append(m_measure, measures);
    if (!rows.isEmpty())
        m_measure->setFocus();
}

} // namespace vendrel::client::steps
