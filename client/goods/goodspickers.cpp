// SPDX-License-Identifier: GPL-3.0-or-later
// The goods pickers of the bills: TForm_AA_GoodsItem_Select1 (goods in use, ticked,
// with the store each bill line will use and the stock per store), _Select2 (the
// stock rows of one store, ticked) and _Select3 (one goods, the current row).
// Written by hand over the frames' pieces: paged like the paged list, but with ticks
// in the rows' own columns, a picked flag that needs no ticked row, one fuzzy search
// box and, in Select1, a store panel and use-store tools the paged list does not have.
// A row is ticked by a click on its tick or by Space on the current row; Down in the
// search box goes into the rows, and Enter there confirms as 确定 does.
//
// The caller protocol: open the picker by class (arguments below), run it, read the
// dialog's "picked" property (also "saved") and the rows of its row set
// "ClientDataSet1": the ticked ones or the current one.
// - Select1: goodsFilter (0 all goods in use; -1 goods with stock, no store panel; a
//   brand id: that brand at the first show only), useStore (false: the bill needs no
//   store; the "使用仓库" column and the store tools are hidden).
// - Select2: storeId, stockBillKind (1 and 5 hide zero or negative stock as the
//   account set's settings say).
// - Select3: brandId (that brand at the first show only).
// The operator's own stores are the server's: queries 24, 37 and 100 answer only
// those for a restricted operator, whatever the condition.
// Select1's use store of each row after a load: none when the account set's
// selectstore asks for a choice each time, else a store-bound operator's default
// store, else the goods' own. The use-store features (the store tools, the store of a
// tick, the stock panel's double click, the confirm's store test) are on only while
// the "使用仓库" column is shown: the caller's useStore and the operator's own columns
// ("我的配置列", saved per operator under the caption "选择产品") both decide it.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/nodechoice.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/statuspanels.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/main/sessionsettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::goods {

using frames::Column;
using frames::Display;
using frames::FrameWindow;
using frames::Paging;

namespace {

enum class Kind { Bills, StoreStock, One };

// The caption of every picker, also the key of the operator's own columns.
const QString kCaption = QStringLiteral("选择产品");

// One picker: what it lists and how it narrows its list.
struct PickerDecl {
    Kind kind;
    QString formClass;
    QString tick; // the rows' tick column; empty: the current row is picked
    int query;
    QString goods;        // alias of the goods in the query ("a", or "c" for stock rows)
    QString classAlias;   // alias of the goods class
    QStringList searched; // the columns of the fuzzy search, in order
    QVector<Column> columns;
    QString confirmCaption;
};

// The name's initials followed by the model's, which the database computes.
QString nameAndModel(const char *alias)
{
    return QString::fromLatin1(alias) + QStringLiteral(".namecode+dbo.aa_getnamecode(") + QString::fromLatin1(alias) +
           QStringLiteral(".goodsmodal)");
}

const Column kTick{.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false};

QVector<PickerDecl> pickers()
{
    return {
        {Kind::Bills,
         "TForm_AA_GoodsItem_Select1",
         "selectflag",
         43,
         "a",
         "b",
         {"a.tablecode", "a.name", "a.providerno", "a.barcode", "a.goodsmodal", "a.userdef1", "a.userdef2", "a.userdef3",
          "a.userdef4", "a.userdef5", nameAndModel("a"), "a.namecode"},
         {kTick,
          {.field = "by_goodsstore", .title = "使用仓库", .width = 80},
          {.field = "tablecode", .title = "编号", .width = 90},
          {.field = "providerno", .title = "原厂编号", .width = 90},
          {.field = "name", .title = "名称", .width = 140},
          {.field = "goodsmodal", .title = "规格型号", .width = 100},
          {.field = "by_goodsunit", .title = "单位", .width = 50},
          {.field = "by_goodscolor", .title = "颜色", .width = 50},
          {.field = "barcode", .title = "条码", .width = 100},
          {.field = "usedevice", .title = "适用机型", .width = 100},
          {.field = "userdef1", .title = "自定义1", .width = 70},
          {.field = "userdef2", .title = "自定义2", .width = 70},
          {.field = "userdef3", .title = "自定义3", .width = 70},
          {.field = "userdef4", .title = "自定义4", .width = 70},
          {.field = "userdef5", .title = "自定义5", .width = 70},
          {.field = "remark", .title = "备注", .width = 120}},
         "确定"},
        {Kind::StoreStock,
         "TForm_AA_GoodsItem_Select2",
         "by_selectflag",
         100,
         "c",
         "e",
         {"c.tablecode", "c.name", "c.providerno", "c.goodsmodal", nameAndModel("c"), "c.namecode"},
         {{.field = "by_selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
          {.field = "by_store", .title = "仓库", .width = 90},
          {.field = "by_storearea", .title = "仓位", .width = 80},
          {.field = "by_goodsno", .title = "编号", .width = 90},
          {.field = "by_goodsname", .title = "名称", .width = 140},
          {.field = "stock", .title = "库存", .width = 60, .display = Display::Number},
          {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
          {.field = "by_unit", .title = "单位", .width = 50}},
         "选定"},
        {Kind::One,
         "TForm_AA_GoodsItem_Select3",
         "",
         43,
         "a",
         "b",
         {"a.tablecode", "a.name", "a.goodsmodal", "a.namecode+a.goodsmodal", "a.namecode"},
         {{.field = "tablecode", .title = "编号", .width = 90},
          {.field = "providerno", .title = "原厂编号", .width = 90},
          {.field = "name", .title = "名称", .width = 140},
          {.field = "goodsmodal", .title = "规格型号", .width = 100},
          {.field = "by_goodsunit", .title = "单位", .width = 50},
          {.field = "barcode", .title = "条码", .width = 100},
          {.field = "usedevice", .title = "适用机型", .width = 100},
          {.field = "remark", .title = "备注", .width = 120}},
         "确定"},
    };
}

class GoodsPicker : public FrameWindow {
public:
    GoodsPicker(const PickerDecl &decl, const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_decl(decl), m_rows(new RowSet(this)), m_panels(new StatusPanels(3, this, 105))
    {
        setObjectName(decl.formClass);
        setWindowTitle(kCaption);
        setMinimumSize(835, 500);
        m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
        m_panels->setObjectName(QStringLiteral("StatusBar1"));
        m_filter = args.value(QStringLiteral("goodsFilter"), args.value(QStringLiteral("brandId"))).toLongLong();
        m_useStore = decl.kind == Kind::Bills && args.value(QStringLiteral("useStore"), true).toBool();
        m_storeId = args.value(QStringLiteral("storeId")).toLongLong();
        m_stockKind = args.value(QStringLiteral("stockBillKind")).toInt();
        setProperty("followStock", true);

        addCommand(QStringLiteral("confirm"), decl.confirmCaption, QKeySequence(Qt::CTRL | Qt::Key_O), [this] { confirm(); });
        addStandardCommand(frames::cmd::refresh, [this] { load(); });
        if (!decl.tick.isEmpty()) {
            addStandardCommand(frames::cmd::markAll, [this] { tickAll(true); });
            addStandardCommand(frames::cmd::clearMarks, [this] { tickAll(false); });
        }
        if (decl.kind == Kind::Bills) {
            addStandardCommand(frames::cmd::add, [this] { openEditor(0); });
            addStandardCommand(frames::cmd::edit, [this] { openEditor(1); });
        }
        if (decl.kind != Kind::StoreStock)
            addCommand(QStringLiteral("picture"), QStringLiteral("浏览图片"), {}, [this] { showPicture(); });
        if (decl.kind == Kind::Bills)
            addCommand(QStringLiteral("ownColumns"), QStringLiteral("我的配置列"), {}, [this] { configureColumns(); });
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);
        for (const auto &[name, caption, action] :
             {std::tuple{"first", "首页", Paging::Action::First}, std::tuple{"prior", "上一页", Paging::Action::Prior},
              std::tuple{"next", "下一页", Paging::Action::Next}, std::tuple{"last", "尾页", Paging::Action::Last},
              std::tuple{"all", "全部", Paging::Action::All}})
            addCommand(
                QString::fromLatin1(name), QString::fromUtf8(caption), {}, [this, a = action] { page(a); }, false);
        addCommand(
            QStringLiteral("search"), QStringLiteral("查询(&F)"), {}, [this] { search(); }, false);
        readAhead();
        build();
        if (decl.kind == Kind::Bills)
            ConfigureGridColumns(0, kCaption, m_grid, this);
        if (!m_useStore)
            m_grid->setColumnVisible(1, m_decl.kind != Kind::Bills);
    }

    RowSet &rows() { return *m_rows; }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        // What was read ahead serves this opening alone.
        const std::unique_ptr<ReadAhead> ahead = std::move(m_opening);
        setProperty("saved", false);
        setProperty("picked", false);
        m_condition = baseCondition(true);
        if (m_decl.kind == Kind::Bills && m_filter == -1)
            m_stockPage->hide();
        showStoreTools();
        restartAndLoad();
        m_search->setFocus();
    }

private:
    // The use-store features are on while the bill needs a store and the "使用仓库"
    // column is shown (the caller or the operator's saved layout may hide it).
    bool usesStore() const { return m_useStore && m_grid->isColumnVisible(1); }

    // The tree, the operator's columns, the stores of the store box and the first page
    // wait for no answer of one another: they go together, kept for the first showing
    // (a picker shown after the event loop ran on reads anew). The stores go ahead
    // wherever the box may show: an operator's columns that hide the use store leave
    // them unread.
    void readAhead()
    {
        QList<ListRead> reads{queryRead(categoryTreeRequest(28))};
        if (m_decl.kind == Kind::Bills)
            reads << queryRead(ownColumnChoiceRequest(kCaption, QStringLiteral("DBGridEh1")));
        if (m_useStore)
            reads << queryRead(storesRequest());
        m_condition = baseCondition(true);
        reads << queryRead(pageRequest(Paging()));
        m_opening = std::make_unique<ReadAhead>(std::move(reads));
        if (m_opening->waiting() > 0)
            QTimer::singleShot(0, this, [this] { m_opening.reset(); });
    }
    static QVariantList storesRequest() { return queryRequest(0, 1, 24, 1, QStringLiteral(" a.useflag=0")); }
    QVariantList pageRequest(const Paging &p) const
    {
        return queryRequest(p.pagingOn ? 1 : 0, 0, m_decl.query, p.page, loadCondition());
    }

    // The store combo filled while the features are on, else the store tools hidden.
    void showStoreTools()
    {
        if (!m_storeTools)
            return;
        m_storeTools->setVisible(usesStore());
        if (usesStore() && m_storeBox->count() == 0)
            FillComboFromQuery(1, m_storeBox, 24, QStringLiteral(" a.useflag=0"), QStringLiteral("name"),
                               QStringLiteral("storeid"));
    }

    // 我的配置列: the operator's own columns of the list, saved and applied at once.
    void configureColumns()
    {
        if (ConfigureGridColumns(1, kCaption, m_grid, this))
            showStoreTools();
    }

    void build()
    {
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QHBoxLayout;
        for (const auto &[name, object] :
             {std::pair{QStringLiteral("confirm"), "SpBtOk"}, std::pair{frames::cmd::refresh, "SpBtRefresh"},
              std::pair{frames::cmd::markAll, "SpBtMarkAll"}, std::pair{frames::cmd::clearMarks, "SpBtClearMarks"},
              std::pair{frames::cmd::add, "SpBtAdd"}, std::pair{frames::cmd::edit, "SpBtEdit"},
              std::pair{QStringLiteral("picture"), "SpBtPicture"}, std::pair{frames::cmd::close, "SpBtClose"}})
            if (command(name)) {
                QToolButton *b = commandButton(name, QString::fromLatin1(object), this);
                if (name == frames::cmd::close)
                    b->defaultAction()->setText(QStringLiteral("    退出    "));
                // The stock rows' picker reads 选定 in its menu, 确定 on its tool button.
                if (name == QLatin1String("confirm"))
                    b->defaultAction()->setIconText(QStringLiteral("确定"));
                bar->addWidget(b);
            }
        bar->addWidget(new QLabel(QStringLiteral("模糊查询："), this));
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("Edit3"));
        m_search->setToolTip(QStringLiteral(
            "输入产品编号/名称/首拼码/规格型号/原厂编号/名称首拼码+规格型号首拼码/条码等进行模糊查询"));
        connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
        // Room for a goods code and a few characters of a name at the window's least width.
        m_search->setMinimumWidth(m_search->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20);
        bar->addWidget(m_search, 1);
        auto *go = new QPushButton(QStringLiteral("查询(&F)"), this);
        go->setObjectName(QStringLiteral("BitBtn1"));
        go->setAutoDefault(false);
        connect(go, &QPushButton::clicked, this, [this] { search(); });
        bar->addWidget(go);
        if (m_decl.kind == Kind::Bills) {
            m_storeTools = new QWidget(this);
            auto *h = new QHBoxLayout(m_storeTools);
            h->setContentsMargins(0, 0, 0, 0);
            m_useStoreBox = new QCheckBox(QStringLiteral("本次使用仓库："), m_storeTools);
            m_useStoreBox->setObjectName(QStringLiteral("CheckBox1"));
            m_storeBox = new QComboBox(m_storeTools);
            m_storeBox->setObjectName(QStringLiteral("ComboBox2"));
            h->addWidget(m_useStoreBox);
            h->addWidget(m_storeBox);
            auto *hint = new QLabel(QStringLiteral("双击分仓库存可直接修改产品使用仓库"), m_storeTools);
            hint->setObjectName(QStringLiteral("Panel_HintCustomer"));
            h->addWidget(hint);
            connect(m_storeBox, &QComboBox::activated, this, [this] { storeChosen(); });
        }
        lay->addLayout(bar);
        // The use-store tools on a line of their own: beside the commands and the search
        // they ran past the picker's edge, the store box and its hint cut off.
        if (m_storeTools) {
            auto *storeLine = new QHBoxLayout;
            storeLine->addWidget(m_storeTools);
            storeLine->addStretch();
            lay->addLayout(storeLine);
        }

        auto *split = new QSplitter(this);
        auto *treePages = new QTabWidget(split);
        m_tree = new QTreeWidget(treePages);
        m_tree->setObjectName(QStringLiteral("TreeView1"));
        m_tree->setHeaderHidden(true);
        treePages->addTab(m_tree, QStringLiteral("类别"));
        FillCategoryTree(true, m_tree, 28, QStringLiteral("goodstypeid"));
        chooseByCurrentNode(m_tree, [this](QTreeWidgetItem *) { classClicked(); });
        split->addWidget(treePages);
        // Made after the class tree, which stands left of it and comes first in Tab.
        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(frames::gridColumns(m_decl.columns));
        m_grid->setTitleClickSort(false);
        m_grid->setToolTip(frames::kGridHint);
        if (m_decl.kind == Kind::StoreStock)
            m_grid->setFrozenColumns(6);
        frames::RowStyle::install(m_grid, {}, [this](int row) { return ticked(row); });
        attachPopup(m_grid->view());
        connect(m_grid->view(), &QAbstractItemView::pressed, this, [this](const QModelIndex &i) {
            m_cellClicked = true;
            if (!m_decl.tick.isEmpty() && i.column() == 0 && !m_rows->isEmpty())
                toggle(i.row());
        });
        m_grid->setMarkKey(!m_decl.tick.isEmpty());
        connect(m_grid, &DataGrid::markKeyPressed, this, [this](int row) {
            if (!m_rows->isEmpty())
                toggle(row);
        });
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
            if (m_cellClicked)
                confirm();
        });
        m_grid->enterRowsFrom(m_search);
        m_grid->setChooseKey(true); // Enter in the rows confirms as 确定 does
        connect(m_grid, &DataGrid::chooseKeyPressed, this, [this] { confirm(); });
        connect(m_grid, &DataGrid::titleClicked, this, [this](int c) {
            m_cellClicked = false;
            if (c >= 0 && c < m_decl.columns.size() && m_decl.columns[c].sortable)
                SortGridByColumn(m_grid, c);
        });

        auto *right = new QSplitter(Qt::Vertical, split);
        right->addWidget(m_grid);
        if (m_decl.kind == Kind::Bills)
            right->addWidget(buildStockPanel(right));
        split->addWidget(right);
        split->setStretchFactor(1, 1);
        frames::keepSideTreeNarrow(split);
        lay->addWidget(split, 1);

        auto *pages = new QHBoxLayout;
        for (const auto &[name, object] : {std::pair{"first", "SpBtFirst"}, std::pair{"prior", "SpBtPrior"},
                                           std::pair{"next", "SpBtNext"}, std::pair{"last", "SpBtLast"},
                                           std::pair{"all", "SpBtAll"}})
            pages->addWidget(commandButton(QString::fromLatin1(name), QString::fromLatin1(object), this));
        pages->addWidget(m_panels, 1);
        lay->addLayout(pages);
        resize(835, 500);
    }

    QWidget *buildStockPanel(QWidget *parent)
    {
        auto *tabs = new QTabWidget(parent);
        m_stockPage = tabs;
        auto *page = new QWidget(tabs);
        auto *h = new QHBoxLayout(page);
        m_stock = new RowSet(this);
        m_stock->setObjectName(QStringLiteral("ClientDataSet2"));
        m_stockGrid = new DataGrid(page);
        m_stockGrid->setObjectName(QStringLiteral("DBGridEh2"));
        m_stockGrid->setRowSet(m_stock);
        m_stockGrid->setToolTip(QStringLiteral("双击修改产品使用仓库"));
        m_stockGrid->setColumns(frames::gridColumns({
            {.field = "by_storetype", .title = "属性1", .width = 50},
            {.field = "by_companyflag", .title = "属性2", .width = 60},
            {.field = "by_store", .title = "仓库", .width = 120},
            {.field = "by_storearea", .title = "仓位", .width = 90},
            {.field = "stock", .title = "实际库存", .width = 70, .display = Display::Number},
            {.field = "by_usedstock", .title = "占用库存", .width = 70, .display = Display::Number},
        }));
        m_stockGrid->setTitleClickSort(false);
        frames::RowStyle::install(m_stockGrid, [](const RowSet &rs, int row) {
            return rs.value(row, u"by_storetype").toString() == QStringLiteral("废品");
        });
        connect(m_stockGrid->view(), &QAbstractItemView::pressed, this, [this] { m_stockCellClicked = true; });
        connect(m_stockGrid, &DataGrid::titleClicked, this, [this](int c) {
            m_stockCellClicked = false;
            SortGridByColumn(m_stockGrid, c);
        });
        connect(m_stockGrid->view(), &QAbstractItemView::doubleClicked, this, [this] {
            if (m_stockCellClicked)
                takeStockStore();
        });
        h->addWidget(m_stockGrid, 1);
        auto *radios = new QVBoxLayout;
        const std::pair<const char *, QStringList> groups[] = {
            {"RadioGroup1", {QStringLiteral("全部"), QStringLiteral("良品"), QStringLiteral("废品")}},
            {"RadioGroup2", {QStringLiteral("全部"), QStringLiteral("公司库"), QStringLiteral("员工库")}},
        };
        int g = 0;
        for (const auto &[name, items] : groups) {
            auto *box = new QGroupBox(g == 0 ? QStringLiteral("属性1") : QStringLiteral("属性2"), page);
            box->setObjectName(QString::fromLatin1(name));
            auto *v = new QVBoxLayout(box);
            auto *group = new QButtonGroup(box);
            for (int i = 0; i < items.size(); ++i) {
                auto *r = new QRadioButton(items[i], box);
                r->setObjectName(QString::fromLatin1(name) + QString::number(i));
                r->setChecked(i == 0);
                group->addButton(r, i);
                v->addWidget(r);
            }
            (g == 0 ? m_kindGroup : m_ownerGroup) = group;
            connect(group, &QButtonGroup::idClicked, this, [this] { loadStock(); });
            radios->addWidget(box);
            ++g;
        }
        h->addLayout(radios);
        tabs->addTab(page, QStringLiteral("分仓库存"));
        connect(m_rows, &RowSet::currentChanged, this, [this] {
            if (property("followStock").toBool())
                loadStock();
        });
        return tabs;
    }

    // ------------------------------------------------------------ conditions

    QString classPart() const
    {
        const QTreeWidgetItem *item = m_tree->currentItem();
        if (!item || (CategoryNode(item).id == -1 && m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) == 0))
            return {};
        return m_decl.classAlias + QStringLiteral(".levelcode like '") + QuoteSql(CategoryNode(item).levelcode) +
               QStringLiteral("%'");
    }

    QString stockStore() const
    {
        return QStringLiteral("b.useflag=0 and c.useflag=0 and a.storeid=") + QString::number(m_storeId);
    }

    // The list's condition with no class: at the first show a brand narrows it too.
    QString baseCondition(bool first) const
    {
        if (m_decl.kind == Kind::StoreStock)
            return QStringLiteral(" ") + stockStore();
        QString c = QStringLiteral(" a.useflag=0");
        if (first && m_filter > 0)
            c += QStringLiteral(" and a.brandid=") + QString::number(m_filter);
        return c;
    }

    void classClicked()
    {
        const QString cls = classPart();
        if (cls.isEmpty())
            m_condition = baseCondition(false);
        else if (m_decl.kind == Kind::StoreStock)
            m_condition = QStringLiteral(" (") + cls + QStringLiteral(") and ") + stockStore();
        else
            m_condition = QStringLiteral(" a.useflag=0 and (") + cls + QLatin1Char(')');
        restartAndLoad();
    }

    void search()
    {
        const QString cls = classPart();
        QString c;
        if (m_decl.kind == Kind::StoreStock)
            c = cls.isEmpty() ? baseCondition(false)
                              : QStringLiteral(" (") + cls + QStringLiteral(") and ") + stockStore();
        else
            c = cls.isEmpty() ? baseCondition(false) : QStringLiteral(" (") + cls + QStringLiteral(" and a.useflag=0)");
        // The blanks around the text are no part of what is sought: a code copied from a
        // sheet's cell comes with its line break.
        const QString t = QuoteSql(m_search->text().trimmed());
        QStringList parts;
        for (const QString &col : m_decl.searched)
            parts << col + frames::likeContains(t);
        m_condition = c + QStringLiteral(" and (") + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
        restartAndLoad();
        m_search->setFocus();
        m_search->end(false);
    }

    // What every load adds: goods with stock only; the stock settings of the stock bills.
    QString loadCondition() const
    {
        QString c = m_condition;
        if (m_decl.kind == Kind::Bills && m_filter == -1)
            c += QStringLiteral(" and a.goodstock>0");
        if (m_decl.kind == Kind::StoreStock && (m_stockKind == 1 || m_stockKind == 5)) {
            if (sessionSettings().hidezerostock)
                c += QStringLiteral(" and a.stock<>0");
            if (sessionSettings().hidenegativestock)
                c += QStringLiteral(" and a.stock>=0");
        }
        return c;
    }

    // ------------------------------------------------------------ loading

    void restartAndLoad()
    {
        m_paging.restart();
        load();
    }

    void page(Paging::Action a)
    {
        if (m_paging.press(a))
            load();
        if (a == Paging::Action::All)
            m_paging.first = m_paging.prior = m_paging.next = m_paging.last = false;
        updatePaging();
    }

    void updatePaging()
    {
        setCommandEnabled(QStringLiteral("first"), m_paging.first);
        setCommandEnabled(QStringLiteral("prior"), m_paging.prior);
        setCommandEnabled(QStringLiteral("next"), m_paging.next);
        setCommandEnabled(QStringLiteral("last"), m_paging.last);
        setCommandEnabled(QStringLiteral("all"), m_paging.all);
    }

    void load()
    {
        ClearGridSort(*m_rows);
        m_grid->clearSortIndicator();
        setProperty("followStock", false);
        m_rows->disableControls();
        const int paging = m_paging.pagingOn ? 1 : 0;
        const int pages = RunPagedQuery(pageRequest(m_paging), m_panels, paging, m_paging.page, m_rows);
        m_paging.answered(pages);
        updatePaging();
        presetUseStores();
        m_rows->enableControls();
        setProperty("followStock", true);
        if (m_stock) {
            if (m_rows->isEmpty())
                m_stock->close();
            else
                loadStock();
        }
    }

    // The use store of every row: none when the account set asks for a choice each time,
    // else a store-bound operator's default store, else the goods' own default store.
    void presetUseStores()
    {
        if (!usesStore())
            return;
        const OperatorInfo &op = clientContext().op();
        const bool choose = sessionSettings().selectstore;
        if (!choose && !op.storeRestricted)
            return;
        for (int r = 0; r < m_rows->rowCount(); ++r) {
            m_rows->setValue(r, u"storeid", choose ? 0 : op.defaultStoreId);
            m_rows->setValue(r, u"by_goodsstore", choose ? QString() : op.defaultStoreName);
        }
    }

    void loadStock()
    {
        if (!m_stock || !m_stockPage->isVisible() || m_rows->isEmpty() || m_rows->currentRow() < 0)
            return;
        static const char *const kinds[] = {" a.goodsid>0", " b.typeflag=0", " b.typeflag=1"};
        static const char *const owners[] = {"", " and b.companyflag=0", " and b.companyflag=1"};
        const QString c = QString::fromLatin1(kinds[qMax(0, m_kindGroup->checkedId())]) +
                          QString::fromLatin1(owners[qMax(0, m_ownerGroup->checkedId())]) +
                          QStringLiteral(" and b.useflag=0 and a.goodsid=") +
                          QString::number(m_rows->fieldValue(u"goodsid").toLongLong());
        m_stock->disableControls();
        OpenQuery(*m_stock, queryRequest(0, 0, 37, 1, c));
        m_stock->enableControls();
    }

    // ------------------------------------------------------------ ticks and stores

    bool ticked(int row) const
    {
        return !m_decl.tick.isEmpty() && row >= 0 && row < m_rows->rowCount() &&
               m_rows->value(row, m_decl.tick).toBool();
    }

    void toggle(int row)
    {
        const bool on = !ticked(row);
        m_rows->setValue(row, m_decl.tick, on);
        if (on && usesStore() && m_useStoreBox->isChecked())
            giveStore(row);
        m_grid->view()->viewport()->update();
    }

    void giveStore(int row)
    {
        m_rows->setValue(row, u"storeid", ComboItemId(m_storeBox));
        m_rows->setValue(row, u"by_goodsstore", m_storeBox->currentText());
    }

    void tickAll(bool on)
    {
        if (m_rows->isEmpty())
            return;
        const int current = m_rows->currentRow();
        setProperty("followStock", false);
        m_rows->disableControls();
        for (int r = 0; r < m_rows->rowCount(); ++r) {
            m_rows->setValue(r, m_decl.tick, on);
            if (on && usesStore() && m_useStoreBox->isChecked())
                giveStore(r);
        }
        m_rows->enableControls();
        m_rows->setCurrentRow(current);
        setProperty("followStock", true);
    }

    void storeChosen()
    {
        if (!usesStore() || !m_useStoreBox->isChecked())
            return;
        setProperty("followStock", false);
        for (int r = 0; r < m_rows->rowCount(); ++r)
            if (ticked(r))
                giveStore(r);
        setProperty("followStock", true);
    }

    void takeStockStore()
    {
        if (!usesStore() || m_stock->isEmpty() || m_rows->isEmpty() || m_rows->currentRow() < 0)
            return;
        m_rows->setValue(m_rows->currentRow(), u"storeid", m_stock->fieldValue(u"storeid"));
        m_rows->setValue(m_rows->currentRow(), u"by_goodsstore", m_stock->fieldValue(u"by_store"));
    }

    // ------------------------------------------------------------ commands

    void confirm()
    {
        if (usesStore()) {
            setProperty("followStock", false);
            for (int r = 0; r < m_rows->rowCount(); ++r) {
                if (!ticked(r) || m_rows->value(r, u"storeid").toLongLong() != 0)
                    continue;
                m_rows->setCurrentRow(r);
                setProperty("followStock", true);
                ShowMessage(this, QStringLiteral("编号【") + m_rows->value(r, u"tablecode").toString() +
                                      QStringLiteral("】名称【") + m_rows->value(r, u"name").toString() +
                                      QStringLiteral("】使用仓库不能为空，请双击分仓库存中的仓库！"));
                return;
            }
            setProperty("followStock", true);
        }
        const bool picked = !m_rows->isEmpty();
        setProperty("saved", picked);
        setProperty("picked", picked);
        if (picked)
            accept();
        else
            close();
    }

    void openEditor(int mode)
    {
        if (!allowed(mode == 0 ? QStringLiteral("2200203") : QStringLiteral("2200204")))
            return;
        if (mode == 1 && m_rows->isEmpty())
            return;
        QVariantMap args{{QStringLiteral("editMode"), mode},
                         {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_rows)}};
        if (mode == 0) {
            const QTreeWidgetItem *item = m_tree->currentItem();
            args.insert(QStringLiteral("treeNodeId"), classPart().isEmpty() ? 0 : CategoryNode(item).id);
        }
        frames::runRegisteredForm(this, QStringLiteral("TForm_AA_GoodsItem_Edit"), args, QStringLiteral("选择产品"));
    }

    void showPicture()
    {
        if (m_rows->isEmpty())
            return;
        frames::runRegisteredForm(this, QStringLiteral("TForm_AA_GoodsItem_Pic1"),
                                  {{QStringLiteral("goodsId"), m_rows->fieldValue(u"goodsid")}},
                                  QStringLiteral("产品图片"));
    }

    PickerDecl m_decl;
    RowSet *m_rows;
    DataGrid *m_grid = nullptr;
    StatusPanels *m_panels;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_storeTools = nullptr;
    QCheckBox *m_useStoreBox = nullptr;
    QComboBox *m_storeBox = nullptr;
    QTabWidget *m_stockPage = nullptr;
    RowSet *m_stock = nullptr;
    DataGrid *m_stockGrid = nullptr;
    QButtonGroup *m_kindGroup = nullptr, *m_ownerGroup = nullptr;
    Paging m_paging;
    QString m_condition;
    qint64 m_filter = 0;
    bool m_useStore = false;
    qint64 m_storeId = 0;
    int m_stockKind = 0;
    bool m_cellClicked = false;
    bool m_stockCellClicked = false;
    bool m_shown = false;
    std::unique_ptr<ReadAhead> m_opening; // what the opening read ahead, until it is shown
};

const bool registered = [] {
    for (const PickerDecl &d : pickers()) {
        frames::FormInfo info;
        info.formClass = d.formClass;
        info.caption = kCaption;
        info.query = d.query == 43 ? 43 : 0; // the stock rows of 100 need a store
        info.condition = QStringLiteral(" a.useflag=0");
        for (const Column &c : d.columns)
            if (c.field != d.tick)
                info.columns << c.field;
        info.reachedFrom = QStringLiteral("TForm_AA_GoodsItem_Edit");
        frames::DialogRegistrar<GoodsPicker>(info, d);
    }
    return true;
}();

} // namespace

} // namespace vendrel::client::goods
