// SPDX-License-Identifier: GPL-3.0-or-later
// The quoting picker (quotepicker.h).
#include "client/frames/quotepicker.h"

#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/session/appsrvdisp.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <deque>

namespace vendrel::client::frames {

namespace {

// The box is given this name in headerList() and looked up by it in rangeOf(), so both must use
// the same constant.
const QString kRangeBox = QStringLiteral("ComboBox2");
const QString kTick = QStringLiteral("by_selectflag");

// Without a range box the answer is 0, which quoteRangeSuffix reads as today.
int rangeOf(const PagedList &list)
{
    const auto *box = list.findChild<QComboBox *>(kRangeBox);
    return box ? box->currentIndex() : 0;
}

// Shows bills above and the rows of the current bill below. Its result stays on the window for the
// caller: the properties Picked, Confirmed and Chosen, and the ticks in the lower row set. Callers
// reach the two lists by object name through quoteHeaders and quoteRows, so those names must not
// change.
class QuotePicker : public FrameWindow {
public:
    QuotePicker(const QuotePickerDecl &d, const QVariantMap &args, QWidget *owner) : FrameWindow(owner), m_decl(d)
    {
        setObjectName(d.formClass);
        setWindowTitle(d.caption);
        setMinimumSize(835, 500);
        setArguments(this, args);
        // The three properties start as not confirmed, so closing the window without confirm()
        // leaves that answer.
        setProperty("Picked", 0);
        setProperty("Confirmed", false);
        setProperty("Chosen", false);

        auto *split = new QSplitter(Qt::Vertical, this);
        m_headers = new PagedList(headerList(), split);
        m_headers->setObjectName(QStringLiteral("Headers"));
        embedList(m_headers);
        m_headers->rows().setObjectName(QStringLiteral("ClientDataSet1"));
        split->addWidget(m_headers);
        // buildRows also creates m_rows and must therefore run before currentChanged is connected
        // below, since loadRows uses m_rows at once.
        split->addWidget(buildRows(split));
        // The bills above take what the rows below (246 high) leave; neither can be
        // dragged away, or the rows with 确定 would be lost.
        split->setChildrenCollapsible(false);
        split->setStretchFactor(0, 1);
        split->setSizes({254, 246});

        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(split);
        addStandardCommand(
            cmd::close, [this] { close(); }, false);

        // Moving to another bill reads its rows; the ticks go with the old rows. A list read
        // anew tells its current bill too, right after its reset: the rows are read once.
        connect(&m_headers->rows(), &RowSet::currentChanged, this, [this] { loadRows(); });
        resize(835, 500);
    }

    void loadRows()
    {
        RowSet &h = m_headers->rows();
        // With no current bill the id is 0, and the rows are asked for with 0 in the condition.
        const qint64 id = h.isActive() && !h.isEmpty() ? h.fieldValue(m_decl.headers.key).toLongLong() : 0;
        // Closing first drops the old rows with their ticks, so ticks of one bill cannot be taken
        // for those of another.
        m_rows->close();
        const QString part = m_decl.rowsPart ? m_decl.rowsPart(*this) : QString();
        // The id is filled into rowsCondition alone, before the two texts are joined, so a % in
        // the text from rowsPart is left untouched. A query that fails leaves the row set closed,
        // which confirm() treats as nothing picked.
        if (!OpenQuery(*m_rows, queryRequest(0, 0, m_decl.rowsQuery, 1, part + m_decl.rowsCondition.arg(id))))
            m_rows->close();
    }

    // Confirmed means that the current bill has rows, not that any are ticked; the caller finds
    // the ticks with tickedRows. The window closes in either case.
    void confirm()
    {
        const bool picked = m_rows->isActive() && !m_rows->isEmpty();
        setProperty("Picked", picked ? 1 : 0);
        setProperty("Confirmed", picked);
        setProperty("Chosen", picked);
        close();
    }

private:
    PagedListDecl headerList()
    {
        // Works on a copy, so m_decl keeps the headers as declared. The fields set below override
        // whatever the declaration holds for them.
        PagedListDecl h = m_decl.headers;
        h.formClass = m_decl.formClass;
        h.caption = m_decl.caption;
        h.condition = QStringLiteral(" 1=1");
        h.readOnly = true;
        h.markField.clear();
        h.child = false;
        h.codeField = QStringLiteral("billcode");
        if (m_decl.pickOnHeaderDoubleClick)
            h.doubleClicked = [this](PagedList &) { confirm(); };
        else
            h.doubleClicked = [](PagedList &) {}; // a bill is taken with its rows, below
        // The key, base clause and callbacks are copied out so that the lambdas below hold their
        // own values and do not depend on this object.
        const QString key = h.key;
        const QString base = m_decl.baseClause;
        const auto clause = m_decl.clause;
        // Joins the range, the fixed base clause and the optional clause of the window. The range
        // and the date are read at each call, so a changed box or a new day counts the next time
        // the list is asked. For range 2 and the key "billid" the text starts with " and
        // a.billid>0".
        auto suffix = [key, base, clause](const PagedList &list) {
            return quoteRangeSuffix(rangeOf(list), key, workstationToday()) + base +
                   (clause ? clause(*list.window()) : QString());
        };
        const auto advanced = m_decl.advanced;
        h.extendTop = [advanced](PagedList &list, QBoxLayout *bar) {
            auto *box = new QComboBox(bar->parentWidget());
            box->setObjectName(kRangeBox);
            box->addItems(quoteRanges());
            // Index 0 puts the range box before whatever the bar already holds.
            bar->insertWidget(0, box);
            // Choosing a range reads the list at once and then moves the focus to the search mode
            // box, if the list has one.
            QObject::connect(box, &QComboBox::activated, &list, [&list] {
                list.reload();
                if (auto *mode = list.findChild<QWidget *>(QStringLiteral("ComboBox1")))
                    mode->setFocus();
            });
            leadToSearchModes(list, box); // Enter, too, goes on to the search mode
            if (advanced) {
                auto *more = new QToolButton(bar->parentWidget());
                more->setObjectName(QStringLiteral("SpeedButton4"));
                more->setText(QStringLiteral("高级查询"));
                more->setStyleSheet(QStringLiteral("font-weight: bold; color: blue"));
                QObject::connect(more, &QToolButton::clicked, &list, [&list, advanced] { advanced(list); });
                bar->addWidget(more);
            }
        };
        h.conditionSuffix = suffix;
        // The suffix starts with " and", so it needs a condition before it; the " 1=1" set above
        // serves as one even when nothing else narrows the list, as in " 1=1 and a.billid>0".
        h.opening = [suffix](PagedList &list) { list.setCondition(list.declaration().condition + suffix(list)); };
        return h;
    }

    // Builds the lower half and, as a side effect, sets m_rows and m_grid. The row set belongs to
    // the picker itself, not to the page.
    QWidget *buildRows(QWidget *parent)
    {
        auto *tabs = new QTabWidget(parent);
        tabs->setObjectName(QStringLiteral("PageControl1"));
        auto *page = new QWidget(tabs);
        page->setObjectName(QStringLiteral("TabSheet1"));
        auto *lay = new QVBoxLayout(page);
        auto *bar = new QHBoxLayout;
        auto button = [&](const QString &name, const QString &caption, std::function<void()> run) {
            auto *b = new QToolButton(page);
            b->setObjectName(name);
            b->setText(caption);
            connect(b, &QToolButton::clicked, this, std::move(run));
            bar->addWidget(b);
        };
        button(QStringLiteral("SpeedButton5"), QStringLiteral("全选"), [this] { tickRows(*m_rows, Tick::All); });
        button(QStringLiteral("SpeedButton6"), QStringLiteral("全清"), [this] { tickRows(*m_rows, Tick::None); });
        button(QStringLiteral("SpeedButton7"), QStringLiteral("反选"), [this] { tickRows(*m_rows, Tick::Invert); });
        button(QStringLiteral("SpeedButton8"), QStringLiteral("确定"), [this] { confirm(); });
        button(QStringLiteral("SpeedButton9"), QStringLiteral("取消"), [this] { close(); });
        // The declared buttons do nothing while there are no rows, so their run functions can
        // count on an open, non-empty row set.
        for (const RowsButton &r : m_decl.buttons)
            button(r.name, r.caption, [this, run = r.run] {
                if (m_rows->isActive() && !m_rows->isEmpty())
                    run(*this);
            });
        bar->addStretch();
        lay->addLayout(bar);

        m_rows = new RowSet(this);
        m_rows->setObjectName(QStringLiteral("ClientDataSet2"));
        m_grid = new DataGrid(page);
        m_grid->setObjectName(QStringLiteral("DBGridEh2"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(gridColumns(m_decl.rowColumns));
        m_grid->setFrozenColumns(m_decl.rowsFrozen);
        lay->addWidget(m_grid, 1);
        // A click on the tick column flips the row's tick, and so does Space on the current
        // row; a double click takes the rows.
        connect(m_grid->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
            // The column is recognised by its field, not its position, so the tick column may
            // stand anywhere in the declared columns.
            if (i.isValid() && m_grid->column(i.column()).field == kTick)
                flipCurrentTick();
        });
        m_grid->setMarkKey(true);
        connect(m_grid, &DataGrid::markKeyPressed, this, [this] { flipCurrentTick(); });
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] { confirm(); });
        tabs->addTab(page, m_decl.rowsCaption);
        return tabs;
    }

    void flipCurrentTick()
    {
        // A current row below 0 means there is none to flip. A tick that was never set reads as
        // false, so the first flip sets it.
        if (m_rows->currentRow() >= 0)
            m_rows->setValue(m_rows->currentRow(), kTick, !m_rows->value(m_rows->currentRow(), kTick).toBool());
    }

    QuotePickerDecl m_decl;
    PagedList *m_headers = nullptr;
    RowSet *m_rows = nullptr;
    DataGrid *m_grid = nullptr;
};

} // namespace

QStringList quoteRanges()
{
    // The position in this list is the range number quoteRangeSuffix takes: 0 today, 1 this month,
    // 2 all.
    return {QStringLiteral("今日业务"), QStringLiteral("本月业务"), QStringLiteral("全部业务")};
}

// Each result starts with " and" so that it can follow another condition. On 2024-03-15 range 1
// gives " and a.billdate>='2024-03-01' and a.billdate<'2024-04-01'". Any number other than 0 or 1
// sets no date limit and asks only for a key above 0.
QString quoteRangeSuffix(int range, const QString &key, const QDate &today)
{
    switch (range) {
    case 0: return QStringLiteral(" and") + todayCondition(QStringLiteral("a.billdate"), today);
    case 1: return QStringLiteral(" and") + monthCondition(QStringLiteral("a.billdate"), today);
    default: return QStringLiteral(" and a.") + key + QStringLiteral(">0");
    }
}

QString nameSearch(const char *alias)
{
    const QString a = QLatin1String(alias);
    // The alias is joined with + so that %1 stays open for the search text. QString::arg has no %%
    // escape: in '%%1%' it replaces just the %1, so "ab" gives '%ab%', in both places with a
    // single call.
    return QStringLiteral(" (") + a + QStringLiteral(".name like '%%1%' or ") + a + QStringLiteral(".namecode like '%%1%')");
}

void tickRows(RowSet &rows, Tick how, const QString &field)
{
    if (!rows.isActive() || rows.isEmpty())
        return;
    // The current row is remembered and set again after the loop, so ticking many rows does not
    // lose the user's place.
    const int current = rows.currentRow();
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Only Invert reads the old value; a row whose tick was never set counts as unticked and
        // becomes ticked.
        const bool on = how == Tick::All ? true : how == Tick::None ? false : !rows.value(r, field).toBool();
        rows.setValue(r, field, on);
    }
    rows.setCurrentRow(current);
}

// Gives row positions in ascending order, not keys, so they hold only until the row set is read
// again. A closed row set gives an empty list.
QVector<int> tickedRows(const RowSet &rows, const QString &field)
{
    QVector<int> out;
    if (!rows.isActive())
        return out;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, field).toBool())
            out << r;
    return out;
}

// The search goes by type and name through all children; a window without such a list gives null,
// which callers have to check.
PagedList *quoteHeaders(FrameWindow &picker) { return picker.findChild<PagedList *>(QStringLiteral("Headers")); }

RowSet *quoteRows(FrameWindow &picker) { return picker.findChild<RowSet *>(QStringLiteral("ClientDataSet2")); }

void reloadQuotePicker(FrameWindow &picker)
{
    PagedList *headers = quoteHeaders(picker);
    if (!headers)
        return;
    headers->refresh();
    // QuotePicker has no Q_OBJECT, so qobject_cast cannot tell it apart and dynamic_cast is used.
    // The rows are read explicitly here, and their ticks are gone afterwards.
    if (auto *p = dynamic_cast<QuotePicker *>(&picker))
        p->loadRows();
}

void closeTickedRows(FrameWindow &picker, const QString &table, const QString &key)
{
    RowSet *rows = quoteRows(picker);
    if (!rows)
        return;
    bool closed = false;
    // The ticked positions are collected once, before the first call. The picker must not be
    // reloaded while the loop goes on, since the positions would then point into other rows; each
    // reload below is followed by leaving the function or comes after the loop.
    for (int r : tickedRows(*rows)) {
        // The key is read as a number, so the condition has the form "id=42".
        const QString cond = QStringLiteral("%1=%2").arg(key).arg(rows->value(r, key).toLongLong());
        const WriteAnswer a = callServer([&](AppSrvDisp &disp, QVariant &result) {
            // One call is made for each row, setting escqty to that row's own notqty. The rows are
            // thus closed one by one, not all together.
            QVariant in = requestOf({table, QStringLiteral("escqty=notqty"), cond, QString(), cond, QStringLiteral("0")});
            return disp.AA_Update1(in, result);
        });
        if (!reportWrite(&picker, a, QStringLiteral("保存失败！"))) {
            // The rows closed before the refusal are closed on the server, and one whose
            // answer was lost may be: the picker shows what the server keeps.
            if (closed || a.unanswered)
                reloadQuotePicker(picker);
            // The remaining ticked rows are not tried after a failure. When the very first one is
            // plainly refused nothing is reloaded, so the ticks stay for another attempt.
            return;
        }
        closed = true;
    }
    // This also runs when no row was ticked, so the call then simply reads the picker again.
    reloadQuotePicker(picker);
}

QuotePickerRegistrar::QuotePickerRegistrar(QuotePickerDecl decl)
{
    FormInfo info;
    info.formClass = decl.formClass;
    info.caption = decl.caption;
    info.query = decl.headers.query;
    info.condition = QStringLiteral(" 1=1");
    info.reachedFrom = decl.reachedFrom;
    info.args = decl.walkerArgs;
    // The declaration is moved away here, so the fields of info have to be copied from it before
    // this line.
    DialogRegistrar<QuotePicker>(info, std::move(decl));
}

} // namespace vendrel::client::frames
