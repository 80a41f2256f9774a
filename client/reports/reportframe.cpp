// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/reports/reportframe.h"

#include "client/reports/reportchart.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/loadingwindow.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
#include "client/frames/savefile.h"
#include "common/protocol.h"
#include "platform/widgets/busycursor.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace vendrel::client::reports {

namespace {

const QString kSavePicture = QStringLiteral("保存");
const QString kPictureFilter = QStringLiteral("位图文件 (*.bmp)");
const QString kTotal = QStringLiteral("合计");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// These five name dynamic properties of the window. They hold the state of the last request:
// query, openDefaults and the opener's arguments write them, rowsRead reads them, and drillDown
// hands two of the names on as arguments of the next form.
const QString kCondition = QStringLiteral("ReportCondition");
const QString kCondition2 = QStringLiteral("ReportCondition2");
const QString kFrom = QStringLiteral("ReportFrom");
const QString kTo = QStringLiteral("ReportTo");
const QString kReportNo = QStringLiteral("ReportNo");
const QString kPartnerNotFound = QStringLiteral("该往来单位不存在，请重新选择！");
const char *const kLevelcode = "levelcode"; // a class box's picked class

// Command names: the actions, their buttons and their popup entries.
const QString kDetail = QStringLiteral("detail");
// Added only for a window with a filter panel that does not choose a record, so other code has to
// expect command(kQuery) to answer null.
const QString kQuery = QStringLiteral("query");
const QString kAdvanced = QStringLiteral("advancedSearch");
const QString kChoose = QStringLiteral("chooseRecord");

// A grid title of two levels ("产品|编号") over two lines.
QString titleOf(const QString &title) { return QString(title).replace(QLatin1Char('|'), QLatin1Char('\n')); }

// A column of dates shows the date alone (a bill date comes as the midnight of its day;
// the grid makes a date or time column as wide as its texts need). A column shows
// dates by its display or, where it leaves them to the field, by its title.
void fitDateColumns(QVector<GridColumn> &columns, const QVector<frames::Column> &decl)
{
    // Columns and declarations are paired by position, so columns must still stand in declared
    // order. A title ending in 时间 keeps its time even when its display is Date. A title such as
    // "单据|日期" counts as a date because only its end is looked at. A format that is already set
    // wins.
    for (int i = 0; i < columns.size() && i < decl.size(); ++i) {
        const frames::Column &c = decl[i];
        const bool time = c.display == frames::Display::DateTime || c.title.endsWith(QStringLiteral("时间"));
        if (!time && (c.display == frames::Display::Date || c.title.endsWith(QStringLiteral("日期"))) &&
            columns[i].dateFormat.isEmpty())
            columns[i].dateFormat = kDateFormat;
    }
}

QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// The filter with another fragment (its ReportCondition2 text).
ReportFilter withFragment(const ReportFilter &f, const QString &fragment)
{
    // The copy keeps the kind and the control names, so fragmentOf fills the other text from the
    // same boxes as the filter's own fragment.
    ReportFilter out = f;
    out.fragment = fragment;
    return out;
}

// Enter or Return in a partner box while nothing drops down runs the action (查询).
class EnterRuns : public QObject {
public:
    // The box is the parent, so the filter object goes when the box goes and the caller need not
    // keep it.
    EnterRuns(frames::PickerCombo *box, std::function<void()> run) : QObject(box), m_box(box), m_run(std::move(run))
    {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // While the list is dropped down the key is left to the box, where Enter belongs to the
        // entry in the list.
        if (o == m_box && e->type() == QEvent::KeyPress && !m_box->frameVisible()) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_run();
                // Answering true swallows the key, so the box does not act on the same Enter after
                // the action has run.
                return true;
            }
        }
        return false;
    }

private:
    frames::PickerCombo *m_box;
    std::function<void()> m_run;
};

// The partners a partner box lists (query 44): those in use, searched by name,
// initials, code, address, phones, and name or initials run together with a phone.
QString partnerCondition(const QString &typed)
{
    // With nothing typed the condition is the bare useflag test, which lists the partners in use.
    // With text it is the name search on %text% followed by that same test, so a partner out of
    // use is not offered by typing either.
    if (typed.isEmpty())
        return QStringLiteral("a.useflag=0");
    return frames::companyTextSearch(QLatin1Char('%') + frames::likeText(typed) + QLatin1Char('%')) +
           QStringLiteral(" and a.useflag=0");
}

// The partner boxes of a 查询 (查询 and Enter leave the focus in the box): a partner typed
// and not picked is the partner in use of exactly that name, so that 查询 never asks
// for the rows of no partner while the box shows a name. With none (or more than one)
// of that name the box's own message is shown, the box emptied and focused, and false
// answered.
bool choosePartnersByName(QWidget &window, const QVector<ReportFilter> &filters)
{
    for (const ReportFilter &f : filters) {
        auto *box = window.findChild<frames::PickerCombo *>(f.control);
        // A box with a picked partner keeps it, and an empty box means no partner. Only text
        // without an id behind it is looked up.
        if (f.kind != FilterKind::Partner || !box || box->chosenId() != 0 || box->currentText().isEmpty())
            continue;
        RowSet found;
        const QString condition = QStringLiteral(" a.name='%1' and a.useflag=0").arg(QuoteSql(box->currentText()));
        // A query that fails, finds nothing or finds two partners of the same name ends the same
        // way: the text is not taken. One row exactly fills the box with its id and its stored
        // name, and the loop goes on to the next box.
        if (OpenQuery(found, queryRequest(0, 0, 44, 1, condition)) && found.rowCount() == 1) {
            box->setChosen(found.value(0, u"companyid").toLongLong(), found.value(0, u"name").toString());
            continue;
        }
        box->hidePopup();
        ShowMessage(&window, kPartnerNotFound);
        // The box is emptied after the message, so the name in question stays in sight while the
        // message is read. Boxes resolved earlier in the loop keep their partner.
        box->setChosen(0, QString());
        box->setFocus();
        return false;
    }
    return true;
}

// The filter panel in a scroll area of its width, which grows by the scroll bar when
// the filters are taller than the window: at the window's minimum height the radio
// groups at the bottom would otherwise be squeezed to their titles. 查询 and 更多条件
// stand under the scroll area, in sight however tall the filters are (a report of a dozen
// filters in a child window of a laptop hid them under its last filters).
QWidget *scrolledPanel(QWidget *panel)
{
    auto *side = new QWidget(panel->parentWidget());
    side->setObjectName(QStringLiteral("Panel1Side"));
    auto *lay = new QVBoxLayout(side);
    // The margins are read from the panel's own layout and given to the button lines below, so the
    // buttons stay in line with the filters although they leave that layout.
    const QMargins inner = panel->layout()->contentsMargins();
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(panel->layout()->spacing());
    auto *scroll = new QScrollArea(side);
    scroll->setObjectName(QStringLiteral("Panel1Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel stretches to the height of the view when it is shorter, which lets its stretch
    // items work as they would without the scroll area.
    scroll->setWidgetResizable(true);
    // Reads the fixed width the constructor has put on the panel. Called before that width is set,
    // this would take the panel's bare minimum and fix the whole side to it.
    const int width = panel->minimumWidth();
    lay->addWidget(scroll, 1);
    for (const char *name : {"SpeedButton3", "SpeedButton4"})
        if (auto *button = panel->findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly)) {
            // The button leaves the old layout before it gets its new parent, so two layouts never
            // manage it at once. Only direct children of the panel are looked for, and a window
            // without 更多条件 just has one line fewer.
            panel->layout()->removeWidget(button);
            button->setParent(side);
            auto *line = new QHBoxLayout;
            line->setContentsMargins(inner.left(), 0, inner.right(), 0);
            line->addWidget(button);
            lay->addLayout(line);
        }
    // The scroll area itself is the first item, so a count above 1 means that at least one button
    // was moved. Without buttons no gap is left at the bottom.
    if (lay->count() > 1)
        lay->addSpacing(inner.bottom());
    scroll->setWidget(panel);
    side->setFixedWidth(width);
    QScrollBar *bar = scroll->verticalScrollBar();
    // A maximum above 0 means the filters are taller than the view. With a panel of 200 and a bar
    // of 16 the side becomes 216, so the bar stands beside the filters and not over them; when
    // they fit again the side returns to 200.
    QObject::connect(bar, &QScrollBar::rangeChanged, side, [side, bar, width](int, int max) {
        side->setFixedWidth(width + (max > 0 ? bar->sizeHint().width() : 0));
    });
    return side;
}

} // namespace

// The month is not padded: 2026 and 3 give "20263", 2026 and 11 give "202611".
QString monthText(int year, int month) { return QString::number(year) + QString::number(month); }

// The month after the given one, for use as an upper bound that lies outside the range. 2026 and 6
// give "20267"; December rolls over, so 2026 and 12 give "20271".
QString monthBound(int year, int month) { return month >= 12 ? monthText(year + 1, 1) : monthText(year, month + 1); }

// Counts from the first month to the second and is negative when they run backwards: 2025/11 to
// 2026/2 is 1 * 12 + (2 - 11) = 3, and the same month twice is 0.
int monthsBetween(int year, int month, int year2, int month2) { return (year2 - year) * 12 + (month2 - month); }

// ---------------------------------------------------------------- the window

ReportWindow::ReportWindow(const ReportDecl &decl, QWidget *owner)
    : FrameWindow(owner), m_d(decl), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
{
    // The constructor builds the controls and commands from the declaration but reads no rows. The
    // factory sets the opener's arguments after it returns, so whatever depends on them waits for
    // showEvent.
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    // The properties start out empty here, before the opener's arguments are set over them, so a
    // request built from an argument that was not given sends empty text.
    for (const QString &p : {kCondition, kCondition2, kFrom, kTo})
        setProperty(p.toLatin1().constData(), QString());
    setProperty(kReportNo.toLatin1().constData(), 0);
    // A declared picker makes this a window for one chosen record: the panel lies across the top
    // with a choose button in place of 查询, there is no detail command in sight, and load does
    // nothing until a record is picked.
    const bool chosen = !decl.recordChoice.picker.isEmpty();
    // Each pair is a field of the picked row and the property that receives it. They start at 0,
    // and chooseRecord overwrites them.
    for (const auto &t : decl.recordChoice.take)
        setProperty(t.second.toLatin1().constData(), 0);

    // Decides once what the detail command does. Rows that stand for bills open their bill, and so
    // do the rows of a modal window that declares no further form; other windows drill down to
    // another report. The default caption follows the same choice.
    const bool lines = !decl.source.typeField.isEmpty() || !decl.source.otherwise.isEmpty() || decl.source.open ||
                       (decl.modal && decl.drill.formClass.isEmpty());
    const QString detailCaption = !decl.detailCaption.isEmpty() ? decl.detailCaption
                                  : lines                       ? QStringLiteral("单据")
                                                                : QStringLiteral("明细");
    addCommand(kDetail, detailCaption, QKeySequence(Qt::CTRL | Qt::Key_M),
               [this, lines] { lines ? openSource() : drillDown(); });
    addPopupSeparator();
    // A chart's window saves its picture where the others export their rows.
    const bool chart = decl.chart.enabled();
    addCommand(frames::cmd::exportRows, chart ? kSavePicture : QStringLiteral("导出"),
               QKeySequence(Qt::CTRL | Qt::Key_O), [this, chart] { chart ? saveChart() : exportRows(); });
    addPopupSeparator();
    // Unless the declaration asks for a new query, F5 repeats the request with the properties of
    // the last one. Changes made in the filter boxes since then do not count until 查询 is pressed.
    addCommand(frames::cmd::refresh, QStringLiteral("刷新"), QKeySequence(Qt::Key_F5),
               [this] { m_d.refreshQueries ? query() : load(); });
    addPopupSeparator();
    addCommand(frames::cmd::close, QStringLiteral("退出"), QKeySequence(Qt::Key_Escape), [this] { close(); });

    auto *outer = new QBoxLayout(chosen ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // A modal window is a drill-down that lives on its arguments, so it gets neither a filter
    // panel nor the command to query.
    if (!decl.modal) {
        if (chosen)
            addCommand(
                kChoose, decl.recordChoice.caption, {}, [this] { chooseRecord(); }, false);
        else
            addCommand(
                kQuery, QStringLiteral("查询"), {}, [this] { query(); }, false);
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel1"));
        // The query or choose command has to be added before this call, because the panel makes
        // the button of that command.
        buildFilterPanel(panel);
        // The declared width, or more where the font needs it: a date cut off to
        // "2026-06-" cannot be read.
        if (!chosen)
            panel->setFixedWidth(qMax(decl.panelWidth, panel->sizeHint().width()));
        outer->addWidget(chosen ? static_cast<QWidget *>(panel) : scrolledPanel(panel));
    }
    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("Panel2"));
    auto *col = new QVBoxLayout(right);
    col->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(right);
    bar->setObjectName(QStringLiteral("Panel3"));
    bar->setFixedHeight(36);
    auto *barLayout = new QHBoxLayout(bar);
    // The row command is built hidden and disabled. Whether it is offered depends on an argument
    // that is not yet set here, so showEvent switches it on.
    if (!decl.rowCommand.name.isEmpty()) {
        addCommand(
            decl.rowCommand.name, decl.rowCommand.caption, {}, [this] { runRowCommand(); }, false);
        QToolButton *b = commandButton(decl.rowCommand.name, decl.rowCommand.button, bar);
        b->setVisible(false);
        command(decl.rowCommand.name)->setEnabled(false);
        barLayout->addWidget(b);
    }
    barLayout->addStretch(1);
    auto *buttons = new QWidget(bar);
    buttons->setObjectName(QStringLiteral("Panel4"));
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(commandButton(kDetail, QStringLiteral("SpeedButton1"), buttons));
    buttonLayout->addWidget(commandButton(frames::cmd::exportRows, QStringLiteral("SpeedButton2"), buttons));
    buttonLayout->addWidget(commandButton(frames::cmd::close, QStringLiteral("SpBtClose"), buttons));
    barLayout->addWidget(buttons);
    col->addWidget(bar);
    // Both the command and its button are put away: the command also has a shortcut and a popup
    // entry, and hiding the button alone would leave those working.
    if (chosen || decl.noDocument) {
        command(kDetail)->setVisible(false);
        command(kDetail)->setEnabled(false);
        findChild<QWidget *>(QStringLiteral("SpeedButton1"))->setVisible(false);
    }

    if (!decl.note.isEmpty()) {
        auto *note = new QLabel(decl.note, right);
        note->setObjectName(QStringLiteral("Label1"));
        note->setStyleSheet(QStringLiteral("color: red"));
        col->addWidget(note);
    }
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setRowSet(m_rows);
    // The grid is for reading only, so the columns are locked one by one and the grid as a whole
    // as well. The date formats must be in place before setColumns hands the columns over.
    QVector<GridColumn> columns = frames::gridColumns(decl.columns);
    for (GridColumn &c : columns)
        c.readOnly = true;
    fitDateColumns(columns, decl.columns);
    // The word 合计 takes the footer of the first column, so that column cannot show a sum of its
    // own. A report whose first column should do so turns totalText off.
    if (!columns.isEmpty() && decl.footer && decl.totalText) {
        columns[0].footer = FooterKind::Text;
        columns[0].footerText = kTotal;
        columns[0].footerBold = true;
        columns[0].footerAlignment = Qt::AlignCenter;
    }
    m_grid->setColumns(columns);
    m_grid->setEditable(false);
    m_grid->setEvenRowColour(true);
    m_grid->setFooterColour(QColor(255, 128, 128));
    if (decl.redText)
        frames::RowStyle::install(m_grid, decl.redText)->setStripe(frames::listStripe());
    if (!chart && decl.gridHint)
        m_grid->setToolTip(frames::kGridHint);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    attachPopup(m_grid->view());
    if (decl.windowPopup) {
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { popup()->popup(mapToGlobal(p)); });
    }
    // A double click goes through the command, so it does the same as the button, the shortcut and
    // the popup entry, whichever action was chosen for this window above.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] { command(kDetail)->trigger(); });
    // The chart object is made in this branch alone, which is why the other methods test m_chart
    // before they use it.
    if (chart) {
        auto *split = new QSplitter(Qt::Horizontal, right);
        split->setObjectName(QStringLiteral("Splitter1"));
        split->addWidget(m_grid);
        m_chart = new PieChart(split);
        split->addWidget(m_chart);
        // Extra width is shared two parts to the grid and three to the chart, on top of the widths
        // the two start from.
        split->setStretchFactor(0, 2);
        split->setStretchFactor(1, 3);
        col->addWidget(split, 1);
    } else {
        col->addWidget(m_grid, 1);
    }
    outer->addWidget(right, 1);

    setMinimumSize(835, 500);
    resize(835, 500);
}

// The controls get the object names of the declaration, and the other methods find them again by
// those names with findChild. Names must therefore be unique within the window. The order inside
// matters as well: check boxes first, then the links between them, then the radio groups that tick
// them.
void ReportWindow::buildFilterPanel(QWidget *panel)
{
    const bool across = !m_d.recordChoice.picker.isEmpty();
    auto *lay = new QBoxLayout(across ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, panel);
    lay->setContentsMargins(6, 6, 6, 6);
    QList<ComboFill> lists; // the combos' lookups, asked together once the panel stands
    for (const ReportFilter &f : m_d.filters) {
        if (f.check.isEmpty()) {
            lay->addWidget(new QLabel(f.caption, panel));
        } else {
            auto *box = new QCheckBox(f.caption, panel);
            box->setObjectName(f.check);
            // A fixed filter is ticked and greyed, so it applies to every request and the user
            // cannot take it out.
            box->setChecked(f.ticked || f.fixed);
            box->setEnabled(!f.fixed);
            lay->addWidget(box);
        }
        switch (f.kind) {
        case FilterKind::DateRange: {
            auto *row = new QHBoxLayout;
            for (const QString &name : {f.control, f.control2}) {
                auto *d = new QDateEdit(panel);
                d->setObjectName(name);
                d->setDisplayFormat(kDateFormat);
                d->setCalendarPopup(true);
                row->addWidget(d, 1);
                // The word between the two dates is placed after the first one, which is
                // recognised by its name; the two controls need different names.
                if (name == f.control)
                    row->addWidget(new QLabel(QStringLiteral("至"), panel));
            }
            lay->addLayout(row);
            break;
        }
        case FilterKind::Text: {
            auto *e = new QLineEdit(panel);
            e->setObjectName(f.control);
            // Enter runs 查询, as in a partner box (a window that chooses a record has none).
            connect(e, &QLineEdit::returnPressed, this, [this] {
                if (QAction *run = command(kQuery))
                    run->trigger();
            });
            lay->addWidget(e);
            break;
        }
        case FilterKind::Day: {
            auto *d = new QDateEdit(panel);
            d->setObjectName(f.control);
            d->setDisplayFormat(kDateFormat);
            d->setCalendarPopup(true);
            lay->addWidget(d);
            break;
        }
        case FilterKind::Partner: {
            frames::PickerProfile profile = frames::PickerProfile::companies(
                frames::CompanyColumns::Customer, partnerCondition(QString()), kPartnerNotFound);
            profile.idColumn = QStringLiteral("a.companyid");
            profile.widthTimes = 2;
            // Once a partner is picked the list is looked up by its id alone, without the useflag
            // test, so a chosen partner that is no longer in use is still found. With nothing
            // picked the typed text searches among those in use.
            profile.condition = [](const QString &typed, qint64 chosen) {
                return chosen > 0 ? QStringLiteral("(a.companyid=%1)").arg(chosen) : partnerCondition(typed);
            };
            auto *box = new frames::PickerCombo(profile, panel);
            box->setObjectName(f.control);
            // Picking a partner runs the query at once, while typed text waits for Enter or 查询.
            connect(box, &frames::PickerCombo::picked, this, [this] { query(); });
            new EnterRuns(box, [this] { query(); });
            lay->addWidget(box);
            break;
        }
        case FilterKind::ClassBox: {
            auto *row = new QHBoxLayout;
            auto *e = new QLineEdit(panel);
            e->setObjectName(f.control);
            // The box cannot be typed in because its text is only the name of the class. The
            // levelcode that the condition needs is set beside it by pickClass, and typed text
            // would leave the two apart.
            e->setReadOnly(true);
            row->addWidget(e, 1);
            auto *b = new QToolButton(panel);
            b->setObjectName(f.control + QStringLiteral("Button"));
            b->setText(QStringLiteral("..."));
            connect(b, &QToolButton::clicked, this, [this, f] { pickClass(f); });
            row->addWidget(b);
            lay->addLayout(row);
            break;
        }
        case FilterKind::Combo: {
            auto *c = new QComboBox(panel);
            c->setObjectName(f.control);
            c->setMaxVisibleItems(20);
            // A combo with a lookup is only noted here and filled later. One with declared items
            // gets an empty first item with id 0, so that index 0 means no choice in fragmentOf
            // and rangesInOrder.
            if (f.list.query > 0) {
                lists.append({c, 0, f.list.query, f.list.condition, f.list.textField, f.list.idField});
            } else {
                c->addItem(QString(), QVariant(qint64(0)));
                for (const ComboItem &i : f.items)
                    c->addItem(i.text, QVariant(qint64(i.id)));
            }
            lay->addWidget(c);
            break;
        }
        case FilterKind::MonthRange: {
            auto *row = new QHBoxLayout;
            // The four boxes run year, month, year, month, so an odd index is a month. The stretch
            // and the label after each box follow from that, and 至 comes after the second one.
            const QString names[] = {f.control, f.control2, f.control3, f.control4};
            for (int i = 0; i < 4; ++i) {
                auto *s = new QSpinBox(panel);
                s->setObjectName(names[i]);
                // A month box takes 1 to 12; a year box the years the data can hold.
                if (i % 2)
                    s->setRange(1, 12);
                else
                    s->setRange(1998, 2099);
                row->addWidget(s, i % 2 ? 1 : 2);
                row->addWidget(new QLabel(i % 2 ? QStringLiteral("月") : QStringLiteral("年"), panel));
                if (i == 1)
                    row->addWidget(new QLabel(QStringLiteral("至"), panel));
            }
            lay->addLayout(row);
            break;
        }
        case FilterKind::Year: {
            auto *s = new QSpinBox(panel);
            s->setObjectName(f.control);
            // The upper end is this year. On a workstation whose clock stands before 1998 the
            // range shrinks to that single year and does not turn upside down.
            s->setRange(1998, qMax(1998, workstationToday().year()));
            lay->addWidget(s);
            break;
        }
        case FilterKind::CheckList: {
            auto *list = new QListWidget(panel);
            list->setObjectName(f.control);
            for (const ComboItem &i : f.items) {
                auto *item = new QListWidgetItem(i.text, list);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // The list opens with every entry ticked. The ticks are not part of the text that
                // fragmentOf builds.
                item->setCheckState(Qt::Checked);
            }
            lay->addWidget(list, 1);
            break;
        }
        case FilterKind::Flag:
            break;
        }
    }
    // When the rows may go out together with the lookups, the list is kept for showEvent, which
    // sends both at once. Otherwise the combos are filled here, before the window is seen.
    if (rowsGoWithLookups())
        m_lookups = lists;
    else
        FillCombosFromQueries(lists);
    // A second pass, because the partner box may belong to a later filter and must exist to be
    // found. The links are made after the opening ticks were set, so those ticks do not disturb
    // each other.
    for (const ReportFilter &f : m_d.filters) {
        if (f.exclusive.isEmpty())
            continue;
        auto *box = findChild<QCheckBox *>(f.check);
        auto *other = findChild<QCheckBox *>(f.exclusive);
        // Each change puts the other box to the opposite, so unticking one ticks the other. When
        // the two name each other the exchange ends by itself, since setting a box to the state it
        // already has sends no signal.
        if (box && other)
            connect(box, &QCheckBox::toggled, other, [other](bool on) { other->setChecked(!on); });
    }
    for (const ReportRadio &r : m_d.radios) {
        auto *group = new QGroupBox(r.caption, panel);
        group->setObjectName(r.name);
        auto *grid = new QGridLayout(group);
        auto *buttons = new QButtonGroup(group);
        buttons->setObjectName(r.name + QStringLiteral("Buttons"));
        for (int i = 0; i < r.items.size(); ++i) {
            auto *b = new QRadioButton(r.items[i], group);
            b->setObjectName(r.name + QLatin1Char('_') + QString::number(i));
            b->setChecked(i == 0);
            // The id of a button is its position in the items. radioIndex, statisticIndex and
            // applyFixes rely on that.
            buttons->addButton(b, i);
            // With 2 columns, item 3 goes to row 1, column 1. A declaration without a column count
            // is laid out in one column, which also avoids dividing by 0.
            grid->addWidget(b, i / qMax(1, r.columns), i % qMax(1, r.columns));
        }
        lay->addWidget(group);
        if (!r.fixes.isEmpty()) {
            // The group reports the button that goes off as well as the one that goes on, and only
            // the latter is acted on. The lambda holds a reference into the declaration's radios,
            // so that vector must stay unchanged while the window lives.
            connect(buttons, &QButtonGroup::idToggled, this, [this, &r](int id, bool on) {
                if (on)
                    applyFixes(r, id);
            });
            // The first button was checked before the connection was made, so its effect on the
            // check boxes has to be applied by hand.
            applyFixes(r, 0);
        }
    }
    if (across) {
        lay->addWidget(commandButton(kChoose, m_d.recordChoice.button, panel));
        lay->addStretch(1);
        return;
    }
    lay->addStretch(1);
    auto *search = commandButton(kQuery, QStringLiteral("SpeedButton3"), panel);
    lay->addWidget(search);
    if (!m_d.advancedSearch.isEmpty()) {
        addCommand(
            kAdvanced, QStringLiteral("更多条件..."), {}, [this] { advancedQuery(); }, false);
        lay->addWidget(commandButton(kAdvanced, QStringLiteral("SpeedButton4"), panel));
    }
}

// The chosen item's check box ticked and locked, the others of the group cleared and freed.
void ReportWindow::applyFixes(const ReportRadio &r, int index)
{
    // Entry i of fixes names the check box that belongs to item i. An index past the end of fixes
    // ticks none of them and frees them all. Locking a box stops the user only; the code can still
    // change its tick.
    for (int i = 0; i < r.fixes.size(); ++i)
        if (auto *box = findChild<QCheckBox *>(r.fixes[i])) {
            box->setChecked(i == index);
            box->setEnabled(i != index);
        }
}

void ReportWindow::advancedQuery()
{
    const auto dialog =
        frames::runRegisteredForm(this, m_d.advancedSearch, m_d.advancedArgs, QStringLiteral("高级查询"));
    // An empty condition covers both a dialog that was cancelled and one that set nothing; the
    // rows on show then stay as they are.
    const QString condition = dialog ? dialog->property("ConditionText").toString() : QString();
    if (condition.isEmpty())
        return;
    // The dialog's condition replaces the one from the filter panel as a whole. The panel is not
    // read, so the range and ReportCondition2 stay as the last request left them.
    setProperty(kCondition.toLatin1().constData(), condition);
    load();
}

int ReportWindow::radioIndex(const QString &name) const
{
    const auto *buttons = findChild<QButtonGroup *>(name + QStringLiteral("Buttons"));
    // A group that is missing or has no checked button (id -1) counts as its first item, so the
    // result can be used as an index without a test for negatives.
    return buttons ? qMax(0, buttons->checkedId()) : 0;
}

int ReportWindow::statisticIndex() const { return m_d.statistic.radio.isEmpty() ? 0 : radioIndex(m_d.statistic.radio); }

// The sources of the number are tried in a fixed order, and the first that applies wins: the row
// command, the ticked check box, ReportNo itself, a pair chosen by ReportNo, and last the declared
// number plus the statistic. A declared 10 with the third statistic picked gives 12.
int ReportWindow::reportNumber() const
{
    if (m_rowCommandOn)
        return m_d.rowCommand.number;
    // A negative m_checkNumber means that no ticked box has supplied a number yet; the first entry
    // then stands in.
    if (!m_d.numbersByCheck.isEmpty())
        return m_checkNumber >= 0 ? m_checkNumber : m_d.numbersByCheck.first().number;
    if (m_d.numberIsReportNo)
        return property(kReportNo.toLatin1().constData()).toInt();
    if (!m_d.numbersByReportNo.isEmpty()) {
        const int no = property(kReportNo.toLatin1().constData()).toInt();
        // ReportNo only chooses between two numbers here: with 7 and 8 declared, 0 gives 7 and any
        // other value gives 8. If one number is declared it serves both cases.
        return m_d.numbersByReportNo.value(no != 0 ? 1 : 0, m_d.numbersByReportNo.first());
    }
    return m_d.number + statisticIndex();
}

// Fills the placeholders of a filter's fragment from its controls as they stand now. It does not
// look at the check box; the callers decide whether the filter applies. A control that cannot be
// found counts as empty or 0.
QString ReportWindow::fragmentOf(const ReportFilter &f) const
{
    QString out = f.fragment;
    switch (f.kind) {
    case FilterKind::DateRange: {
        const auto *from = findChild<QDateEdit *>(f.control);
        const auto *to = findChild<QDateEdit *>(f.control2);
        out.replace(QStringLiteral("{from}"), from ? from->date().toString(kDateFormat) : QString());
        out.replace(QStringLiteral("{to}"), to ? to->date().toString(kDateFormat) : QString());
        return out;
    }
    case FilterKind::Text: {
        const auto *e = findChild<QLineEdit *>(f.control);
        // A filter that needs text drops out when the box is empty. Without needsText the empty
        // text is filled in, and a pattern like '%{text}%' then becomes '%%'.
        if (f.needsText && (!e || e->text().isEmpty()))
            return QString();
        // Within a like pattern the text is escaped and the pattern followed by its
        // escape, so that a typed %, _ or \ finds itself; elsewhere its quotes doubled.
        return frames::likeFilled(out.replace(QStringLiteral("{text}"), QStringLiteral("%1")),
                                  e ? e->text() : QString());
    }
    case FilterKind::Combo: {
        const auto *c = findChild<QComboBox *>(f.control);
        // Index 0 is the empty item and -1 a combo without items. Both mean that nothing is
        // chosen, which may still have a text of its own in emptyFragment.
        if (!c || c->currentIndex() <= 0)
            return f.emptyFragment;
        out.replace(QStringLiteral("{item}"), QuoteSql(c->currentText()));
        return out.replace(QStringLiteral("{id}"), QString::number(ComboItemId(c)));
    }
    case FilterKind::Flag:
        return out.replace(QStringLiteral("{flag}"), QStringLiteral("1"));
    // A single day can serve as a range too: {from} takes the day and {to} becomes empty, so in
    // takeRange the day travels as ReportFrom with an empty ReportTo.
    case FilterKind::Day: {
        const auto *d = findChild<QDateEdit *>(f.control);
        const QString day = d ? d->date().toString(kDateFormat) : QString();
        out.replace(QStringLiteral("{date}"), day);
        out.replace(QStringLiteral("{from}"), day);
        return out.replace(QStringLiteral("{to}"), QString());
    }
    case FilterKind::Partner: {
        const auto *box = findChild<frames::PickerCombo *>(f.control);
        // A box without a picked partner gives id 0. query refuses earlier where a partner is
        // required.
        return out.replace(QStringLiteral("{id}"), QString::number(box ? box->chosenId() : 0));
    }
    // The fragment goes out as declared, with nothing in it replaced.
    case FilterKind::CheckList:
        return out;
    case FilterKind::Year: {
        const auto *s = findChild<QSpinBox *>(f.control);
        return out.replace(QStringLiteral("{year}"), QString::number(s ? s->value() : 0));
    }
    case FilterKind::ClassBox: {
        const auto *e = findChild<QLineEdit *>(f.control);
        const QString levelcode = e ? e->property(kLevelcode).toString() : QString();
        // The name and the levelcode must both be there. A box emptied by the tree's 全部 has
        // neither and falls back to the text for no choice.
        if (!e || e->text().isEmpty() || levelcode.isEmpty())
            return f.emptyFragment;
        return out.replace(QStringLiteral("{levelcode}"), QuoteSql(levelcode));
    }
    case FilterKind::MonthRange: {
        const auto value = [this](const QString &name) {
            const auto *s = findChild<QSpinBox *>(name);
            return s ? s->value() : 0;
        };
        // The lower bound is the first month itself, the upper one the month after the last. For
        // 2026/11 to 2026/12 the texts are "202611" and "20271".
        out.replace(QStringLiteral("{from}"), monthText(value(f.control), value(f.control2)));
        out.replace(QStringLiteral("{to}"), monthBound(value(f.control3), value(f.control4)));
        return out;
    }
    }
    return QString();
}

bool ReportWindow::partnersChosen()
{
    for (const ReportFilter &f : m_d.filters) {
        auto *box = findChild<frames::PickerCombo *>(f.control);
        // Only a partner filter with a message of its own is required, and its check box plays no
        // part. This runs after choosePartnersByName, so a name typed in full already has its id
        // by now.
        if (f.kind != FilterKind::Partner || f.requiredMessage.isEmpty() || !box || box->chosenId() > 0)
            continue;
        ShowMessage(this, f.requiredMessage);
        box->setFocus();
        return false;
    }
    return true;
}

bool ReportWindow::rangesInOrder()
{
    for (const ReportFilter &f : m_d.filters) {
        const auto *box = findChild<QCheckBox *>(f.check);
        // A ticked combo filter that declares a message must have a choice; index 0 is the empty
        // item. An unticked one is left alone, as it adds nothing to the condition.
        if (const auto *c = findChild<QComboBox *>(f.control);
            !f.emptyMessage.isEmpty() && box && box->isChecked() && c && c->currentIndex() <= 0) {
            ShowMessage(this, f.emptyMessage);
            findChild<QWidget *>(f.control)->setFocus();
            return false;
        }
        // An unticked range is not checked unless orderAlways is set, so wrong dates in a range
        // that is not used do not stop the query.
        if (f.orderMessage.isEmpty() || !box || (!box->isChecked() && !f.orderAlways))
            continue;
        bool inOrder = true;
        if (f.kind == FilterKind::DateRange) {
            const auto *from = findChild<QDateEdit *>(f.control);
            const auto *to = findChild<QDateEdit *>(f.control2);
            // The same day at both ends is in order, and a missing control is not held against the
            // range.
            inOrder = !from || !to || from->date() <= to->date();
        } else if (f.kind == FilterKind::MonthRange) {
            const auto value = [this](const QString &name) {
                const auto *s = findChild<QSpinBox *>(name);
                return s ? s->value() : 0;
            };
            inOrder = monthsBetween(value(f.control), value(f.control2), value(f.control3), value(f.control4)) > 0;
        }
        if (!inOrder) {
            ShowMessage(this, f.orderMessage);
            if (auto *first = findChild<QWidget *>(f.control))
                first->setFocus();
            return false;
        }
    }
    return true;
}

// The ticked range that travels as ReportFrom, ReportTo, and the report number of the
// ticked check box.
void ReportWindow::takeRange()
{
    const auto ticked = [this](const QString &check) {
        const auto *box = findChild<QCheckBox *>(check);
        return box && box->isChecked();
    };
    bool taken = false;
    // The stored texts are rebuilt as a whole, so they belong to one reading of the boxes.
    m_rangeTexts.clear();
    for (const ReportFilter &f : m_d.filters) {
        if (!f.sendsRange)
            continue;
        // A year goes as ReportFrom alone.
        const QString both = fragmentOf(ReportFilter{
            .kind = f.kind,
            .fragment = f.kind == FilterKind::Year ? QStringLiteral("{year}|") : QStringLiteral("{from}|{to}"),
            .control = f.control,
            .control2 = f.control2,
            .control3 = f.control3,
            .control4 = f.control4});
        const QStringList texts{both.section(QLatin1Char('|'), 0, 0), both.section(QLatin1Char('|'), 1, 1)};
        // The texts are kept for unticked filters too, because takeTickedNumber may switch to
        // another box later without reading the date controls again.
        m_rangeTexts.insert(f.check, texts);
        // The first ticked range in declared order is the one that travels. With none ticked,
        // ReportFrom and ReportTo keep what they held.
        if (taken || !ticked(f.check))
            continue;
        setProperty(kFrom.toLatin1().constData(), texts[0]);
        setProperty(kTo.toLatin1().constData(), texts[1]);
        taken = true;
    }
    // Keeps the ticked date ranges as texts of this moment, keyed by check box, apart from what is
    // changed in the date boxes afterwards.
    m_loadedRanges.clear();
    for (const ReportFilter &f : m_d.filters)
        if (f.kind == FilterKind::DateRange && ticked(f.check)) {
            const auto *from = findChild<QDateEdit *>(f.control);
            const auto *to = findChild<QDateEdit *>(f.control2);
            if (from && to)
                m_loadedRanges.insert(f.check, {from->date().toString(kDateFormat), to->date().toString(kDateFormat)});
        }
    // The first ticked box decides the number. If none is ticked the number of the previous query
    // stays.
    for (const CheckNumber &n : m_d.numbersByCheck)
        if (ticked(n.check)) {
            m_checkNumber = n.number;
            break;
        }
}

// The report number of the box of numbersByCheck ticked now, with that box's range as
// the last 查询 read it.
void ReportWindow::takeTickedNumber()
{
    for (const CheckNumber &n : m_d.numbersByCheck) {
        const auto *box = findChild<QCheckBox *>(n.check);
        // A box whose number is already in use is passed over, so the first ticked box with a
        // different number takes effect. If there is none, number and range stay as they are.
        if (!box || !box->isChecked() || n.number == m_checkNumber)
            continue;
        m_checkNumber = n.number;
        // The list has two entries only if takeRange has stored this box's range. A box without
        // one changes the number and leaves ReportFrom and ReportTo alone.
        if (const QStringList texts = m_rangeTexts.value(n.check); texts.size() == 2) {
            setProperty(kFrom.toLatin1().constData(), texts[0]);
            setProperty(kTo.toLatin1().constData(), texts[1]);
        }
        return;
    }
}

// The classification tree in pick mode; a confirmed class fills the box (its name shown,
// its levelcode kept), the tree's 全部 empties it, a cancelled pick changes nothing.
void ReportWindow::pickClass(const ReportFilter &f)
{
    auto *e = findChild<QLineEdit *>(f.control);
    if (!e)
        return;
    const std::unique_ptr<QWidget> tree = frames::runRegisteredForm(
        this, QStringLiteral("TForm_AA_Tree"),
        {{QStringLiteral("pickMode"), true}, {QStringLiteral("treeKind"), f.treeKind}}, f.caption);
    if (!tree || !tree->property("confirmed").toBool())
        return;
    const auto node = tree->property("selectedNode").value<CategoryNodeData>();
    // A negative id or a node without a levelcode stands for the whole tree, which is no
    // restriction at all.
    const bool all = node.id < 0 || node.levelcode.isEmpty();
    // The shown name and the levelcode change together; fragmentOf takes the class only when both
    // are filled.
    e->setText(all ? QString() : node.name);
    e->setProperty(kLevelcode, all ? QString() : node.levelcode);
}

QString ReportWindow::filterCondition() const { return conditionOf(false); }

QString ReportWindow::filterCondition2() const { return conditionOf(true); }

bool ReportWindow::splitsConditions() const
{
    // True when some filter or radio group writes to the second condition. query fills
    // ReportCondition2 only then; otherwise a value that came as an argument is left in place.
    return std::any_of(m_d.filters.begin(), m_d.filters.end(),
                       [](const ReportFilter &f) { return f.second || !f.fragment2.isEmpty(); }) ||
           std::any_of(m_d.radios.begin(), m_d.radios.end(), [](const ReportRadio &r) { return r.second; });
}

QString ReportWindow::conditionOf(bool second) const
{
    // The declared base condition belongs to the first text alone, so it is not sent twice.
    QString out = second ? QString() : m_d.baseCondition;
    QHash<QString, QStringList> alternatives;
    for (const ReportFilter &f : m_d.filters) {
        const auto *box = findChild<QCheckBox *>(f.check);
        // A plain filter applies when ticked, an inverted one when not ticked. Equal values mean
        // skip: unticked with inverted false, or ticked with inverted true.
        if (!box || box->isChecked() == f.inverted)
            continue;
        // A filter marked second writes its fragment to the second text only. An unmarked one
        // writes its fragment to the first and, if it has a fragment2, that one to the second.
        if (f.second == second) {
            const QString fragment = fragmentOf(f);
            if (f.group.isEmpty())
                out += fragment;
            else if (!fragment.isEmpty())
                alternatives[f.group] << fragment;
        } else if (second && !f.fragment2.isEmpty()) {
            out += fragmentOf(withFragment(f, f.fragment2));
        }
    }
    // The fragments of a group are alternatives and are joined with " or". No blank follows the
    // word, so each fragment has to begin with one: " a.x=1" and " a.y=2" become " a.x=1 or
    // a.y=2", which then fills the group's text. A group without an applied filter adds nothing.
    if (!second)
        for (const FilterGroup &g : m_d.groups)
            if (alternatives.contains(g.name))
                out += QString(g.text).replace(QStringLiteral("{alternatives}"),
                                               alternatives[g.name].join(QStringLiteral(" or")));
    for (const ReportRadio &r : m_d.radios)
        if (r.second == second && !r.fragment.isEmpty())
            out += QString(r.fragment).replace(QStringLiteral("{index}"), QString::number(radioIndex(r.name)));
    return out;
}

void ReportWindow::query()
{
    // The order counts. Typed names are turned into partners first, so that the test for required
    // partners sees their ids. The chain stops at the first check that fails, and nothing has been
    // changed in the request's properties by then.
    if (!choosePartnersByName(*this, m_d.filters) || !frames::settlePickers(this) || !partnersChosen() ||
        !rangesInOrder())
        return;
    // The range is stored before a report's own query runs, so that function finds ReportFrom,
    // ReportTo and the number up to date.
    takeRange();
    // A report with its own query is responsible for its conditions. Answering false leaves the
    // rows on show as they were.
    if (m_d.ownQuery) {
        if (m_d.ownQuery(*this))
            load();
        return;
    }
    setProperty(kCondition.toLatin1().constData(), filterCondition());
    if (splitsConditions())
        setProperty(kCondition2.toLatin1().constData(), filterCondition2());
    load();
}

QString ReportWindow::condition() const { return property(kCondition.toLatin1().constData()).toString(); }

void ReportWindow::applyStatistic(int index)
{
    if (m_d.statistic.radio.isEmpty() || m_grid->columnCount() == 0)
        return;
    // The first column names what the rows are grouped by, so its title follows the statistic. An
    // index without a declared title keeps the title it has.
    if (index < m_d.statistic.titles.size())
        m_grid->setColumnTitle(0, titleOf(m_d.statistic.titles[index]));
    // Two sets of columns take turns: the goods columns show for the goods statistic, the amount
    // columns for the others. Positions past the end of the grid are skipped.
    const bool goods = index == m_d.statistic.goodsIndex;
    for (int c : m_d.statistic.goodsColumns)
        if (c < m_grid->columnCount())
            m_grid->setColumnVisible(c, goods);
    for (int c : m_d.statistic.amountColumns)
        if (c < m_grid->columnCount())
            m_grid->setColumnVisible(c, !goods);
}

// 保存: the chart's title as the offered name, made a bare file name; nothing is written when cancelled, and a
// file that could not be written is said so.
void ReportWindow::saveChart()
{
    if (!m_chart)
        return;
    // The title may run over several lines, and only the first is offered as the name.
    const QString file = frames::chooseSaveFile(this, kSavePicture, m_chart->title().section(QLatin1Char('\n'), 0, 0),
                                                QStringLiteral(".bmp"), kPictureFilter);
    if (!file.isEmpty() && !m_chart->savePicture(file))
        ShowMessage(this, frames::kSaveFailed);
}

void ReportWindow::load()
{
    // A window for one record has nothing to ask for until chooseRecord has succeeded once, so F5
    // before that does nothing.
    if (!m_d.recordChoice.picker.isEmpty() && !m_picked)
        return;
    ClearGridSort(*m_rows);
    const int statistic = statisticIndex();
    applyStatistic(statistic);
    // The message waits until loadRows has returned. By then its loading window is gone and the
    // grid's controls are enabled again, so the message does not stand over a locked window.
    const QString refusal = loadRows(statistic);
    if (!refusal.isEmpty())
        ShowMessage(this, refusal);
}

QString ReportWindow::loadRows(int statistic)
{
    QString refusal;
    LoadingWindow loading;
    // Paired with enableControls at the end. The code between has no early return; one added there
    // would leave the rows' controls disabled.
    m_rows->disableControls();
    // The old rows and the old pie go before the request, so a load that fails shows an empty
    // report and not the rows of an earlier condition.
    m_rows->close();
    if (m_chart)
        m_chart->clear();
    ClientContext &ctx = clientContext();
    if (m_d.query > 0) {
        // The optional has a value here because a declared query number makes rowsRead answer in
        // any case. The request is the single element of the arguments.
        const QVariantList request = rowsRead()->args.at(0).toList();
        // The rows come in the call's answer. A list closed to the operator answers its
        // refusal as [0]; other failures nothing.
        if (!OpenQuery(*m_rows, request) && ctx.lastSrvResult != S_OK_)
            refusal = ctx.srvResult.toList().value(0).toString();
    } else if (ctx.server) {
        // Must come before rowsRead, which takes the report number and the range from what this
        // call may change.
        if (m_d.numberOnRefresh)
            takeTickedNumber();
        const QVariantList request = rowsRead()->args.at(0).toList();
        // A refusal (a report or a condition closed to the operator) is shown once the
        // rows are given up; a failed load shows nothing else.
        if (OpenReport(*m_rows, request, &refusal))
            m_loadedStatistic = statistic;
        // The pie is rebuilt from the row set just read. A statistic without a title of its own
        // uses the first title, so a chart has to declare at least one.
        if (m_chart)
            m_chart->setSlices(m_d.chart.titles.value(statistic, m_d.chart.titles.first()),
                               pieSlices(*m_rows, m_d.chart.labelField, m_d.chart.countField));
    }
    // Comes after the rows because the columns depend on what was read, and before the controls
    // are enabled so that the grid does not show the new rows under the old columns.
    if (m_d.fieldColumns)
        columnsFromFields();
    m_rows->enableControls();
    return refusal;
}

// Builds the request without sending it. showEvent uses it to ask ahead and loadRows to ask for
// good, so both get the same request as long as the properties are the same.
std::optional<ListRead> ReportWindow::rowsRead()
{
    if (m_d.query > 0)
        return queryRead(QVariantList{QStringLiteral("0"), QStringLiteral("0"), QString::number(m_d.query),
                                      QStringLiteral("1"), condition(), QString()});
    // Without a connection a report cannot be asked for; the callers test for that or for the
    // empty answer.
    if (!clientContext().server)
        return std::nullopt;
    const auto text = [this](const QString &p) { return property(p.toLatin1().constData()).toString(); };
    // Writes the property and not just the request, so later readers of ReportCondition2 see the
    // copied condition as well.
    if (m_d.conditionTwice)
        setProperty(kCondition2.toLatin1().constData(), text(kCondition));
    // The places in the list are fixed: family, number, from, to, the two conditions, and an empty
    // last text. The numbers go as text too.
    QVariantList request{QString::number(m_d.family),
                         QString::number(reportNumber()),
                         text(kFrom),
                         text(kTo),
                         text(kCondition),
                         text(kCondition2),
                         QString()};
    // A chosen record supplies its own four texts for places 2 to 5, from the range to the second
    // condition. A shorter list leaves the remaining places empty and does not keep the window's
    // texts.
    if (m_d.recordChoice.request) {
        const QStringList own = m_d.recordChoice.request(*this);
        for (int i = 0; i < 4; ++i)
            request[2 + i] = own.value(i);
    }
    // Family 2 takes two more texts, which makes nine in all.
    if (m_d.family == 2)
        request << QString() << QString();
    ListRead r;
    r.dispid = RE_AllReport;
    // The request is wrapped in one QVariant, so it stays a single argument that loadRows takes
    // out with args.at(0), and is not spread over the argument list.
    r.args = QVariantList{QVariant(request)};
    return r;
}

bool ReportWindow::rowsGoWithLookups() const
{
    // The rows can be asked ahead only when nothing between the opening and the load may change
    // the request: no preparation, no picked record, no late switch of number, no row command. The
    // answer rests on the declaration alone, so the constructor and showEvent get the same one.
    return !m_d.modal && m_d.loadsOnOpen && !m_d.prepare && m_d.recordChoice.picker.isEmpty() &&
           !m_d.recordChoice.request && !m_d.numberOnRefresh && m_d.rowCommand.name.isEmpty();
}

void ReportWindow::columnsFromFields()
{
    // Replaces the columns the constructor has set, so read-only state, date formats and the total
    // have to be applied again.
    const QVector<frames::Column> declared = m_d.fieldColumns(*this);
    QVector<GridColumn> columns = frames::gridColumns(declared);
    for (GridColumn &c : columns)
        c.readOnly = true;
    fitDateColumns(columns, declared);
    // The first column is hidden, so the word 合计 moves to the second one, which must exist for
    // that.
    if (!columns.isEmpty())
        columns[0].visible = false;
    if (columns.size() > 1 && m_d.footer) {
        columns[1].footer = FooterKind::Text;
        columns[1].footerText = kTotal;
        columns[1].footerBold = true;
        columns[1].footerAlignment = Qt::AlignCenter;
    }
    m_grid->setColumns(columns);
}

// Puts the boxes to their opening values and, for a report that loads on opening, writes the
// matching conditions. showEvent may run it twice, so it must give the same result both times.
void ReportWindow::openDefaults()
{
    const QDate today = workstationToday();
    for (const ReportFilter &f : m_d.filters) {
        if (f.kind == FilterKind::DateRange) {
            // A range normally opens on the first of this month up to today, so on 2026-06-17 it
            // is 2026-06-01 to 2026-06-17; opensToday narrows it to the one day.
            if (auto *from = findChild<QDateEdit *>(f.control))
                from->setDate(f.opensToday ? today : firstOfMonth(today));
            if (auto *to = findChild<QDateEdit *>(f.control2))
                to->setDate(today);
        } else if (f.kind == FilterKind::Combo) {
            // Goes back to the empty item, or to no item in a combo that has none.
            if (auto *c = findChild<QComboBox *>(f.control))
                c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        } else if (f.kind == FilterKind::Day) {
            if (auto *d = findChild<QDateEdit *>(f.control))
                d->setDate(today);
        } else if (f.kind == FilterKind::Partner) {
            if (auto *box = findChild<frames::PickerCombo *>(f.control))
                box->setChosen(f.chosenId, f.chosenText);
        } else if (f.kind == FilterKind::Year) {
            if (auto *s = findChild<QSpinBox *>(f.control))
                s->setValue(today.year());
        } else if (f.kind == FilterKind::MonthRange) {
            // From this month a year ago to this month.
            const int values[] = {today.year() - 1, today.month(), today.year(), today.month()};
            const QString names[] = {f.control, f.control2, f.control3, f.control4};
            for (int i = 0; i < 4; ++i)
                if (auto *s = findChild<QSpinBox *>(names[i]))
                    s->setValue(values[i]);
        }
    }
    // Runs after the boxes are set, since it reads them, and also for a report that does not load
    // on opening, so the range properties are filled either way.
    takeRange();
    if (!m_d.loadsOnOpen)
        return;
    const bool split = splitsConditions();
    // The opening base is an extra restriction for the first load only; query does not add it. It
    // goes to the second condition when the report uses two.
    QString condition = m_d.baseCondition + (split ? QString() : m_d.openingBase);
    QString condition2 = split ? m_d.openingBase : QString();
    for (const ReportFilter &f : m_d.filters) {
        // The same test as in conditionOf, but on the declared ticks and not on the boxes.
        if ((f.ticked || f.fixed) == f.inverted)
            continue;
        (f.second ? condition2 : condition) += fragmentOf(f);
        if (!f.second && !f.fragment2.isEmpty())
            condition2 += fragmentOf(withFragment(f, f.fragment2));
    }
    setProperty(kCondition.toLatin1().constData(), condition);
    if (split)
        setProperty(kCondition2.toLatin1().constData(), condition2);
}

void ReportWindow::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // A window gets this event again whenever it is shown after being hidden, and its filters and
    // rows must not be reset then.
    if (m_shown)
        return;
    m_shown = true;
    // The argument that allows the row command was set after the constructor, so this is the first
    // point where it can be read. From here on reportNumber answers the row command's number.
    if (!m_d.rowCommand.name.isEmpty() && property(m_d.rowCommand.argument.toLatin1().constData()).toBool()) {
        m_rowCommandOn = true;
        if (auto *b = findChild<QToolButton *>(m_d.rowCommand.button))
            b->setVisible(true);
        command(m_d.rowCommand.name)->setEnabled(true);
    }
    // The lookups and the rows of the boxes' defaults at once: a combo's default is its
    // empty item, which names nothing of its lookup, so the rows' request is the same
    // before the lookups came as after.
    std::optional<ReadAhead> opening;
    if (rowsGoWithLookups()) {
        // The defaults have to be set first, because rowsRead builds the rows' request from the
        // properties they fill.
        openDefaults();
        QList<ListRead> reads;
        for (const ComboFill &f : std::as_const(m_lookups)) {
            const ListRead lookup = queryRead(queryRequest(0, f.mode, f.queryNo, 1, f.condition));
            // Two combos with the same lookup ask for it once.
            if (std::none_of(reads.begin(), reads.end(), [&](const ListRead &r) { return r.args == lookup.args; }))
                reads << lookup;
        }
        if (const std::optional<ListRead> rows = rowsRead())
            reads << *rows;
        // The rows are read under the loading window, as loadRows reads them.
        const LoadingWindow loading;
        // The reads go out before the combos are filled. The object is declared outside this block
        // so that it still stands when load asks for the rows further down.
        opening.emplace(std::move(reads));
        // The list is taken out of the member as it is used, so no lookup remains waiting.
        FillCombosFromQueries(std::exchange(m_lookups, {}));
    }
    // After the early reads this runs a second time, because filling the combos may have moved
    // their current item. A modal window is left out: its conditions and range came as arguments
    // and must not be overwritten.
    if (!m_d.modal)
        openDefaults();
    // The report's own preparation comes after the defaults, so it can change them, and before the
    // first load, so the change takes effect.
    if (m_d.prepare)
        m_d.prepare(*this);
    if (!m_d.recordChoice.picker.isEmpty())
        chooseRecord();
    else if (m_d.loadsOnOpen)
        load();
}

void ReportWindow::chooseRecord()
{
    const RecordChoice &c = m_d.recordChoice;
    const auto picker = frames::runRegisteredForm(this, c.picker, c.pickerArgs, c.caption);
    // A cancelled choice keeps the record and the rows of the one before.
    if (!picker || !picker->property("picked").toBool())
        return;
    // The picked record is the current row of the picker's row set. The picker is held until this
    // method ends, so the row can still be read after its window has closed.
    const RowSet *rows = picker->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows || rows->isEmpty())
        return;
    // The ids are stored before load, because the declaration's request function reads them from
    // this window.
    for (const auto &t : c.take)
        setProperty(t.second.toLatin1().constData(), rows->fieldValue(t.first).toLongLong());
    m_picked = true;
    load();
}

void ReportWindow::runRowCommand()
{
    if (!m_rowCommandOn || m_rows->isEmpty() || !m_d.rowCommand.run)
        return;
    // The rows are read again only when the command answers true; otherwise the grid is left as it
    // is.
    if (m_d.rowCommand.run(*this))
        load();
}

void ReportWindow::drillDown()
{
    if (m_rows->isEmpty() || m_d.drill.formClass.isEmpty())
        return;
    // A declaration with ownFields supplies the complete arguments; no condition or ReportNo is
    // added to them.
    if (m_d.drill.ownFields) {
        frames::runRegisteredForm(this, m_d.drill.formClass, m_d.drill.ownFields(*this), m_d.drill.caption);
        return;
    }
    QString condition;
    if (m_d.drill.condition) {
        condition = m_d.drill.condition(*this);
    } else {
        const QStringList &keys = m_d.drill.fragments;
        // Each statistic groups by another key, so the fragment is chosen by the statistic of the
        // rows on show. A list too short for it falls back to its first entry, and without any
        // fragment only the id is appended.
        const QString key = keys.isEmpty() ? QString() : keys.value(m_loadedStatistic, keys.first());
        // The details are narrowed by the condition of this report plus the key of the current
        // row, so they cover the same filter as the line they belong to.
        condition = property(kCondition.toLatin1().constData()).toString() +
                    keyCondition(key, m_rows->fieldValue(m_d.drill.keyField).toLongLong());
    }
    QVariantMap args = m_d.drill.arguments ? m_d.drill.arguments(*this) : QVariantMap();
    // Inserted after the declaration's own arguments, so these two win over entries of the same
    // name.
    args.insert(kCondition, condition);
    args.insert(kReportNo, m_d.drill.reportNoOf ? m_d.drill.reportNoOf(*this) : m_d.drill.reportNo);
    frames::runRegisteredForm(this, m_d.drill.formClass, args, m_d.drill.caption);
}

void ReportWindow::openSource()
{
    if (m_rows->isEmpty())
        return;
    // A report with its own way to open a bill takes over completely; type, id and form are not
    // looked at.
    if (m_d.source.open) {
        m_d.source.open(*this);
        return;
    }
    const QString type = m_rows->fieldValue(m_d.source.typeField).toString();
    QString form = m_d.source.otherwise;
    int kind = m_d.source.kind;
    // The loop does not stop at a match, so the last entry for a type decides. An entry with kind
    // 0 takes the kind of the source, and a type without an entry keeps the form in otherwise.
    for (const BillForm &b : m_d.source.forms)
        if (b.typeText == type) {
            form = b.formClass;
            kind = b.kind != 0 ? b.kind : m_d.source.kind;
        }
    const qint64 id = m_rows->fieldValue(m_d.source.idField).toLongLong();
    // Rows without a bill behind them, with an id of 0 or less, and types without a form open
    // nothing.
    if (form.isEmpty() || id <= 0)
        return;
    frames::openBill(this, form, {.kind = kind, .id = id, .viewOnly = true}, m_d.source.caption);
}

void ReportWindow::exportRows()
{
    // The right is asked for only where the declaration names one.
    if (!m_d.exportRight.isEmpty() && !CheckRight(m_d.exportRight, this))
        return;
    exportGrid(m_grid);
}

// ---------------------------------------------------------------- registration

ReportRegistrar::ReportRegistrar(ReportDecl decl)
{
    // Being local, the store is made at the first registration. Registrars in other files run at
    // program start in no set order, and a store at file level might not exist yet when they do.
    static std::deque<ReportDecl> kept; // addresses stay valid as declarations are added
    kept.push_back(std::move(decl));
    const ReportDecl *d = &kept.back();
    frames::FormInfo info;
    info.formClass = d->formClass;
    info.frame = QStringLiteral("report");
    info.caption = d->caption;
    info.reachedFrom = d->reachedFrom;
    // A drill-down is opened by its report with the range of the rows on show.
    // (The argument names are written out: reports of other files register at the
    // program's start, maybe before this file's texts are made.)
    if (d->modal)
        info.args = {{QStringLiteral("ReportFrom"), QStringLiteral("2026-01-01")},
                     {QStringLiteral("ReportTo"), QStringLiteral("2026-01-31")}};
    // The factory keeps a pointer to the stored declaration, so every window of this form is built
    // from the same one and the store must never drop an entry.
    info.factory = [d](const FormRequest &r, QWidget *owner) -> QWidget * {
        auto *w = new ReportWindow(*d, owner);
        // The navigation page hands a reminder's condition to the form it opens as
        // "condition"; a report window holds it as its ReportCondition.
        QVariantMap args = r.args;
        // The entry is renamed only when no ReportCondition was given; one that was given
        // explicitly wins.
        if (const auto it = args.constFind(QStringLiteral("condition"));
            it != args.constEnd() && !args.contains(kCondition)) {
            args.insert(kCondition, *it);
            args.remove(QStringLiteral("condition"));
        }
        // The arguments are set after the constructor has made the properties and before the
        // window is shown, when showEvent reads them.
        frames::setArguments(w, args);
        return w;
    };
    frames::registerDeclaredForm(info);
}

// ---------------------------------------------------------------- filters

ReportFilter billDate(const QString &check)
{
    // Both ends are inclusive. The dates are compared directly, which suits a bill date without a
    // time of day. The fragment expects the bills under the alias a.
    return {.check = check,
            .caption = QStringLiteral("制单日期："),
            .kind = FilterKind::DateRange,
            .fragment = QStringLiteral(" and a.billdate>='{from}' and a.billdate<='{to}'"),
            .control = QStringLiteral("DateTimePicker1"),
            .control2 = QStringLiteral("DateTimePicker2"),
            .ticked = true};
}

ReportFilter auditDate(const QString &check)
{
    // The audit time has a time of day, so it is cut to yyyy-MM-dd text (style 23) before the
    // comparison; otherwise everything after midnight of the last day would fall out. The control
    // names differ from those of billDate, so one window can hold both.
    return {.check = check,
            .caption = QStringLiteral("审核日期："),
            .kind = FilterKind::DateRange,
            .fragment = QStringLiteral(
                " and convert(varchar,a.empdate,23)>='{from}' and convert(varchar,a.empdate,23)<='{to}'"),
            .control = QStringLiteral("DateTimePicker3"),
            .control2 = QStringLiteral("DateTimePicker4")};
}

ReportFilter dayRange(const char *check, const char *caption, const char *from, const char *to, const char *other,
                      bool ticked, const QString &fragment)
{
    // Without a fragment the range cannot be part of the condition, so it is marked to travel as
    // ReportFrom and ReportTo. The name in other is the check box that is switched against this
    // one.
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::DateRange,
            .fragment = fragment,
            .control = QString::fromLatin1(from),
            .control2 = QString::fromLatin1(to),
            .ticked = ticked,
            .orderMessage = QStringLiteral("制单日期错误，请重新选择！"),
            .exclusive = QString::fromLatin1(other),
            .sendsRange = fragment.isEmpty()};
}

ReportFilter monthRange(const char *check, const char *caption, int firstBox, const char *other, bool ticked)
{
    // The four boxes are numbered from firstBox: 1 gives CSpinEdit1 to CSpinEdit4, so a second
    // month range in the same window has to start at 5 or later.
    const auto box = [firstBox](int i) { return QStringLiteral("CSpinEdit%1").arg(firstBox + i); };
    return {.check = QString::fromLatin1(check),
            .caption = QString::fromUtf8(caption),
            .kind = FilterKind::MonthRange,
            .control = box(0),
            .control2 = box(1),
            .ticked = ticked,
            .control3 = box(2),
            .control4 = box(3),
            .orderMessage = QStringLiteral("无效时间段，请重新选择！"),
            .exclusive = QString::fromLatin1(other),
            .sendsRange = true};
}

ReportFilter fixedBillDays()
{
    // The fragment is cleared because the range is sent as ReportFrom and ReportTo; left in, it
    // would restrict the rows a second time through the condition.
    ReportFilter f = billDate();
    f.fragment.clear();
    f.fixed = true;
    f.sendsRange = true;
    f.orderMessage = QStringLiteral("制单日期错误，请重新选择！");
    return f;
}

ReportFilter fixedBillMonths()
{
    // The filter is declared unticked, but fixed alone ticks and locks the box. The empty name
    // means that no other box is linked to it.
    ReportFilter f = monthRange("CheckBox1", "制单日期：", 1, "", false);
    f.fixed = true;
    return f;
}

ReportFilter partnerName(const QString &check, const QString &caption, const QString &edit)
{
    // The alternatives stand in brackets, so the or between them does not reach into the
    // conditions before and after. The text is put in all three places, and the partners need the
    // alias c.
    return {.check = check,
            .caption = caption,
            .kind = FilterKind::Text,
            .fragment = QStringLiteral(
                " and (c.name like '%{text}%' or c.fullname like '%{text}%' or c.namecode like '%{text}%')"),
            .control = edit};
}

ReportFilter goodsCode(const QString &check, const QString &edit)
{
    return {.check = check,
            .caption = QStringLiteral("产品编号："),
            .kind = FilterKind::Text,
            .fragment = QStringLiteral(" and f.tablecode like '%{text}%'"),
            .control = edit};
}

ReportFilter goodsName(const QString &check, const QString &edit)
{
    return {.check = check,
            .caption = QStringLiteral("产品名称："),
            .kind = FilterKind::Text,
            .fragment = QStringLiteral(" and (f.name like '%{text}%' or f.namecode like '%{text}%')"),
            .control = edit};
}

ReportFilter department(const QString &check, const QString &fragment)
{
    // The id is written straight behind the fragment, so the fragment must end where a number can
    // follow: " and a.departmentid=" with id 7 gives " and a.departmentid=7". The control name is
    // fixed, which allows one such filter in a window.
    return {.check = check,
            .caption = QStringLiteral("业务部门："),
            .kind = FilterKind::Combo,
            .fragment = fragment + QStringLiteral("{id}"),
            .control = QStringLiteral("BoxDepartment"),
            .list = {.query = 25, .idField = QStringLiteral("departmentid")}};
}

ReportFilter salesman(const QString &check, const QString &fragment)
{
    // The lookup lists only staff in use who are marked as salesmen, so bills of anyone else
    // cannot be singled out with this filter.
    return {.check = check,
            .caption = QStringLiteral("业务员："),
            .kind = FilterKind::Combo,
            .fragment = fragment + QStringLiteral("{id}"),
            .control = QStringLiteral("BoxSalesman"),
            .list = {.query = 36,
                     .condition = QStringLiteral(" a.useflag=0 and salesman=1"),
                     .idField = QStringLiteral("staffid")}};
}

ReportFilter store(const QString &check, const QString &fragment)
{
    return {.check = check,
            .caption = QStringLiteral("仓库："),
            .kind = FilterKind::Combo,
            .fragment = fragment + QStringLiteral("{id}"),
            .control = QStringLiteral("BoxStore"),
            .list = {.query = 24, .condition = QStringLiteral(" a.useflag=0"), .idField = QStringLiteral("storeid")}};
}

ReportFilter choice(const QString &check, const QString &caption, const QString &box, const QString &fragment,
                    const QVector<ComboItem> &items)
{
    // The items come from the declaration and no lookup is named, so the combo is complete as soon
    // as the panel is built.
    return {.check = check,
            .caption = caption,
            .kind = FilterKind::Combo,
            .fragment = fragment + QStringLiteral("{id}"),
            .control = box,
            .items = items};
}

ReportFilter flag(const QString &check, const QString &caption, const QString &fragment)
{
    // A ticked box always writes 1 behind the fragment; unticked, the filter adds nothing and does
    // not ask for 0.
    return {
        .check = check, .caption = caption, .kind = FilterKind::Flag, .fragment = fragment + QStringLiteral("{flag}")};
}

QString groupOf(const QString &column, qint64 id)
{
    // Id 5 for a.storeid gives " and a.storeid=5". An id of 0 or less stands for the line of rows
    // without a group and selects those with null or 0.
    return id > 0 ? QStringLiteral(" and %1=%2").arg(column).arg(id) : noGroup(column);
}

QString keyCondition(const QString &fragment, qint64 id)
{
    // Matches only a plain comparison such as " and a.storeid=", from which the column name can be
    // taken. The expression is built once and kept for later calls.
    static const QRegularExpression equals(QStringLiteral("^ and ([A-Za-z_][A-Za-z0-9_.]*)=$"));
    const QRegularExpressionMatch m = equals.match(fragment);
    // With " and a.storeid=" an id of 0 becomes " and (a.storeid is null or a.storeid=0)", so the
    // line without a group finds its details. A fragment of another shape gets the number appended
    // whatever it is.
    if (id <= 0 && m.hasMatch())
        return noGroup(m.captured(1));
    return fragment + QString::number(id);
}

// The one argument fills both places of %1. The brackets keep the or together when further
// conditions follow.
QString noGroup(const QString &column) { return QStringLiteral(" and (%1 is null or %1=0)").arg(column); }

frames::Column summed(const char *field, const char *title, int width)
{
    // A number column whose footer shows the sum of its values.
    return {.field = QString::fromUtf8(field),
            .title = QString::fromUtf8(title),
            .width = width,
            .display = frames::Display::Number,
            .footer = FooterKind::Sum};
}

} // namespace vendrel::client::reports
