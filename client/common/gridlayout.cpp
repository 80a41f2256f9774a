/*
 * Turns rows saved on the server into a DataGrid's columns, along two paths. LoadGridColumns
 * replaces the whole column list by a form's layout, while ConfigureGridColumns changes only
 * widths and visibility by the operator's choice, at once or through the dialog, which sends the
 * list and then reads the choice back. The layout has to come first: it makes each column it
 * places visible again and would undo a choice applied before it. Both reads fill the same shared
 * row set, cltCDS4, so what one read is used up before the next begins.
 */
#include "gridlayout.h"

#include "clientcontext.h"
#include "datagrid.h"
#include "messages.h"
#include "queryhelpers.h"
#include "textutil.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client {

namespace {
// Looked up without regard to case by layoutColumns, which sums these fields in the footer for
// forms 18 and 19 only.
const QString kStockFooterFields[] = {QStringLiteral("goodstock"), QStringLiteral("by_total"),
                                      QStringLiteral("by_usedstock"), QStringLiteral("by_orderstock"),
                                      QStringLiteral("wastestock")};

// Takes ASCII digits only, so "-5", "8.0" and " 80" fail. A number beyond int, such as
// "2147483648", passes the digit test and fails in toInt. For an empty or non-digit text, *out is
// left untouched.
bool wholeNumber(const QString &s, int *out = nullptr)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const int v = s.toInt(&ok);
    if (out)
        *out = v;
    return ok;
}
} // namespace

// Both values joined into the condition are numbers, so nothing needs quoting here, unlike the
// texts in ownColumnChoiceRequest.
QVariantList gridLayoutRequest(int formNumber)
{
    const QString cond = QStringLiteral(" a.isvisible=1 and b.formid=") + QString::number(formNumber) +
                         QStringLiteral(" and c.opid=") + QString::number(clientContext().currentStaffId());
    return queryRequest(0, 0, 145, 1, cond);
}

namespace {
// The grid's columns by the layout rows of query 145 (rs), in their order. Only the
// form's designed columns are placed (any field, for a grid designed without columns):
// a row naming a field the form does not have (an older layout, a column since taken
// off the list) is passed over, as is a row without a field or one naming a field
// placed already. A width of 0 or less and an empty title are the designed column's,
// so that no column of the layout is shown without width or under its bare field name.
// Empty when no row places a column.
QVector<GridColumn> layoutColumns(const DataGrid &grid, const RowSet &rs, int formNumber)
{
    // An index below 0 means the answer lacks that field. Without "fieldenname" the loop never
    // runs and the result is empty, which LoadGridColumns takes as no layout; without the title or
    // width field the designed values stay.
    const int ff = rs.fieldIndex(u"fieldenname"), tf = rs.fieldIndex(u"userdefname"),
              wf = rs.fieldIndex(u"fielduserwidth");
    QVector<GridColumn> cols;
    QSet<QString> placed;
    for (int r = 0; ff >= 0 && r < rs.rowCount(); ++r) {
        const QString field = rs.value(r, ff).toString().trimmed();
        const int designed = field.isEmpty() ? -1 : grid.findColumn(field);
        if (field.isEmpty() || (designed < 0 && grid.columnCount() > 0) || placed.contains(field.toLower()))
            continue;
        // Kept in lower case, so that rows naming "Price" and "price" place one column, the first
        // of them.
        placed.insert(field.toLower());
        // A designed column keeps its format and editing; the layout places it, and
        // only the stock lists get footers.
        GridColumn c = designed >= 0 ? grid.column(designed) : GridColumn::of(field);
        c.visible = true;
        c.footer = FooterKind::None;
        c.footerText.clear();
        c.footerBold = false;
        c.footerAlignment = {};
        if (const QString title = tf >= 0 ? rs.value(r, tf).toString() : QString(); !title.trimmed().isEmpty())
            c.title = title;
        if (const int width = wf >= 0 ? rs.value(r, wf).toInt() : 0; width > 0)
            c.width = width;
        c.titleAlignment = Qt::AlignCenter;
        // The label goes to the first column placed, not to the first row, since rows passed over
        // leave cols empty. If that first column is itself a stock field, the loop below turns its
        // footer into a sum, still bold and centred.
        if (formNumber == 18 || formNumber == 19) {
            if (cols.isEmpty()) {
                c.footer = FooterKind::Text;
                c.footerText = QStringLiteral("合计");
                c.footerBold = true;
                c.footerAlignment = Qt::AlignCenter;
            }
            for (const QString &s : kStockFooterFields)
                if (c.field.compare(s, Qt::CaseInsensitive) == 0)
                    c.footer = FooterKind::Sum;
        }
        cols.append(c);
    }
    return cols;
}
} // namespace

bool LoadGridColumns(DataGrid *grid, int formNumber)
{
    // A reference to the shared set, not a copy: the columns and "fixedcols" must be read from it
    // before another query fills it.
    RowSet &rs = clientContext().cltCDS4;
    if (!OpenQuery(rs, gridLayoutRequest(formNumber)) || rs.rowCount() == 0 || !grid)
        return false;
    const QVector<GridColumn> cols = layoutColumns(*grid, rs, formNumber);
    if (cols.isEmpty())
        return false;
    // Only the first row's "fixedcols" counts for the whole grid.
    const int xf = rs.fieldIndex(u"fixedcols");
    const int fixed = xf >= 0 ? rs.value(0, xf).toInt() : 0;
    // Unfrozen before the columns change, so that the old count never meets a shorter new list.
    grid->setFrozenColumns(0);
    grid->setColumns(cols);
    // At least one column must stay free to scroll. With 5 columns a count of 4 is kept, while 5,
    // 7 or -1 gives 0.
    grid->setFrozenColumns(fixed < int(cols.size()) ? std::max(0, fixed) : 0);
    return true;
}

// The caption and the grid's name are texts set between quotes in the condition, so each goes
// through QuoteSql; a quote in a caption would otherwise end the text early.
QVariantList ownColumnChoiceRequest(const QString &formCaption, const QString &gridName)
{
    const QString cond = QStringLiteral(" a.formname='") + QuoteSql(formCaption) +
                         QStringLiteral("' and a.gridname='") + QuoteSql(gridName) + QStringLiteral("' and a.opid=") +
                         QString::number(clientContext().currentStaffId());
    return queryRequest(0, 0, 1147, 1, cond);
}

// Empties *out first, so a failed query leaves no rows of an earlier read. Without a grid the
// answer is true with an empty list, since no column can be found shown.
bool ReadOwnColumnChoice(const QString &formCaption, const DataGrid *grid, QVector<ColumnChoice> *out)
{
    out->clear();
    RowSet &rs = clientContext().cltCDS4;
    if (!OpenQuery(rs, ownColumnChoiceRequest(formCaption, grid ? grid->objectName() : QString())))
        return false;
    const int xf = rs.fieldIndex(u"indexid"), lf = rs.fieldIndex(u"length"), nf = rs.fieldIndex(u"fieldname"),
              cf = rs.fieldIndex(u"savedcount"), hf = rs.fieldIndex(u"hideflag");
    for (int r = 0; r < rs.rowCount(); ++r) {
        // A "hideflag" of 0 means shown and any other value hidden, matching the "0" and "-1" that
        // save sends. When the answer has no such field, each row counts as shown.
        const ColumnChoice row{rs.value(r, xf).toInt(), rs.value(r, lf).toInt(),
                               nf >= 0 ? rs.value(r, nf).toString().trimmed() : QString(),
                               hf < 0 || rs.value(r, hf).toInt() == 0};
        // A row without a name fits by position only a grid of the choice's columns.
        if (row.field.isEmpty() && cf >= 0 && (!grid || rs.value(r, cf).toInt() != grid->columnCount()))
            continue;
        out->append(row);
    }
    // A choice that shows no column of the grid is none: it would hide them all.
    bool any = false;
    // Only columns named by a row count here. If a grid has columns A, B and C and the rows hide A
    // and B, the list is emptied although C would have stayed visible.
    for (int c = 0; grid && c < grid->columnCount() && !any; ++c) {
        const ColumnChoice *row = choiceFor(*out, grid, c);
        any = row && row->shown;
    }
    if (!any)
        out->clear();
    return true;
}

// The first fitting row wins. A row with a field name is never matched by position, so after a
// reorder it follows its field and not its old place. The pointer leads into choice and holds only
// while that list lives unchanged.
const ColumnChoice *choiceFor(const QVector<ColumnChoice> &choice, const DataGrid *grid, int c)
{
    const QString field = grid && c >= 0 && c < grid->columnCount() ? grid->column(c).field : QString();
    for (const ColumnChoice &x : choice) {
        if (!x.field.isEmpty() ? x.field.compare(field, Qt::CaseInsensitive) == 0 : x.indexid == c)
            return &x;
    }
    return nullptr;
}

void ApplyOwnColumnChoice(DataGrid *grid, const QVector<ColumnChoice> &choice)
{
    if (!grid)
        return;
    // This also drops the frozen columns that LoadGridColumns set, and nothing here sets them
    // again.
    grid->setFrozenColumns(0);
    for (int i = 0; i < grid->columnCount(); ++i) {
        const ColumnChoice *row = choiceFor(choice, grid, i);
        // A hidden column keeps the width it had. One the choice does not know came to the
        // list after the save: it stays as the form has it.
        if (row && row->shown && row->length > 0)
            grid->setColumnWidth(i, row->length);
        // For a column the choice does not know, this writes back the visibility it already has.
        grid->setColumnVisible(i, row ? row->shown : grid->column(i).visible);
    }
}

bool ConfigureGridColumns(int mode, const QString &formCaption, DataGrid *grid, QWidget *parent)
{
    if (!grid)
        return false;
    // Mode 0 asks for no right, so an operator bound by the restriction below still gets the
    // choice saved earlier. Any other mode opens the dialog.
    if (mode == 0) {
        QVector<ColumnChoice> choice;
        if (!ReadOwnColumnChoice(formCaption, grid, &choice) || choice.isEmpty())
            return false;
        ApplyOwnColumnChoice(grid, choice);
        return true;
    }
    if (RestrictionApplies(QStringLiteral("2700802"))) {
        ShowMessage(parent, kNoRightText);
        return false;
    }
    ColConfigDialog dlg(formCaption, grid, parent);
    return RunDialog(&dlg) == QDialog::Accepted;
}

// ---------------------------------------------------------------- the dialog

ColConfigDialog::ColConfigDialog(const QString &formCaption, DataGrid *grid, QWidget *parent)
    : QDialog(parent), m_caption(formCaption), m_grid(grid)
{
    setObjectName(QStringLiteral("Form_AA_ColConfig"));
    setWindowTitle(QStringLiteral("我的配置列"));
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("显示"), QStringLiteral("列名"), QStringLiteral("长度")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_width = new QLineEdit(QStringLiteral("80"), this);
    // QLineEdit has no signal for gaining the focus, so eventFilter watches for it.
    m_width->installEventFilter(this);
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    save->setObjectName(QStringLiteral("BitBtn1"));
    cancel->setObjectName(QStringLiteral("BitBtn2"));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("长度："), this));
    row->addWidget(m_width);
    row->addStretch(1);
    row->addWidget(save);
    row->addWidget(cancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_list, 1);
    lay->addLayout(row);
    resize(360, 420);

    // Loads the new row's width and remembers it as the text to fall back to. cur is null when the
    // list has no current row, as after clear().
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) {
        if (cur) {
            m_width->setText(cur->text(2));
            m_remembered = m_width->text();
        }
    });
    // textEdited comes from typing only, so the setText here does not call this again. An empty
    // text is let through, so that the old number can be deleted before a new one is typed. The
    // fallback is the last remembered text, not the last valid one: from "80", typing "12" and
    // then "12a" brings back "80".
    connect(m_width, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (!t.isEmpty() && !wholeNumber(t))
            m_width->setText(m_remembered);
    });
    // Comes on Enter or when the focus leaves the field, so a width still being typed reaches its
    // row when the operator moves on to the save button.
    connect(m_width, &QLineEdit::editingFinished, this, &ColConfigDialog::commitWidth);
    connect(save, &QPushButton::clicked, this, &ColConfigDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    fill();
    m_list->setFocus();
}

void ColConfigDialog::fill()
{
    QVector<ColumnChoice> choice;
    ReadOwnColumnChoice(m_caption, m_grid, &choice);
    m_list->clear();
    if (!m_grid)
        return;
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        const GridColumn &c = m_grid->column(i);
        const ColumnChoice *row = choiceFor(choice, m_grid, i);
        // With no saved choice every column starts ticked, even one hidden in the grid at present.
        const bool ticked = choice.isEmpty() || (row ? row->shown : c.visible);
        // One item per column in column order, hidden ones included: save sends the item's place
        // as the column's index.
        auto *item = new QTreeWidgetItem(m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        item->setText(1, c.title.isEmpty() ? c.field : c.title);
        // The width shown is the grid's present one, not the length saved in the choice.
        item->setText(2, QString::number(c.width));
    }
}

// Only watches: each event goes on to QDialog, so the field still handles it.
bool ColConfigDialog::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_width) {
        if (e->type() == QEvent::FocusIn)
            m_remembered = m_width->text();
    }
    return QDialog::eventFilter(o, e);
}

// Also catches what typing lets through, an empty text. "0" is accepted and saved, but
// ApplyOwnColumnChoice passes over a length of 0 and leaves the column's width alone.
void ColConfigDialog::commitWidth()
{
    if (!wholeNumber(m_width->text())) {
        m_width->setText(m_remembered); // never keeps a text that is not a whole number
        return;
    }
    QTreeWidgetItem *cur = m_list->currentItem();
    if (cur && m_width->text() != m_remembered)
        cur->setText(2, m_width->text());
    m_remembered = m_width->text();
}

bool ColConfigDialog::save()
{
    ClientContext &ctx = clientContext();
    const int n = m_list->topLevelItemCount();
    QStringList fields;
    for (int i = 0; m_grid && i < m_grid->columnCount(); ++i)
        fields << m_grid->column(i).field;
    // The third element counts the values in detail without its closing empty one: 5 columns give
    // "15" while detail holds 16 elements.
    QVariantList master{m_caption, m_grid ? m_grid->objectName() : QString(), QString::number(3 * n),
                        QString::number(ctx.currentStaffId()), fields.join(QLatin1Char(','))};
    QVariantList detail;
    detail.reserve(3 * n + 1);
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem *it = m_list->topLevelItem(i);
        // Three values per column, in the order place, hide flag, width: the third column,
        // unticked and 80 wide, goes out as "2", "-1", "80".
        detail << QString::number(i) << (it->checkState(0) == Qt::Checked ? QStringLiteral("0") : QStringLiteral("-1"))
               << it->text(2);
    }
    detail << QString();
    QVariantList args{QVariant(master), QVariant(detail), QVariant()};
    // The call puts its answer into the third argument, taken out below. Without a server the
    // status is Unsent, which ends in a message with the dialog still open.
    const CallStatus s = ctx.server ? ctx.server->call(AA_ColConfig, args) : CallStatus::Unsent;
    ctx.srvResult = args.value(2);
    ctx.lastSrvResult = statusCode(s);
    if (s == CallStatus::Refused) {
        // A refusal may come as a list, whose first element is the message, or as the message
        // itself.
        const QVariant r = ctx.srvResult;
        const QString msg = r.typeId() == QMetaType::QVariantList ? r.toList().value(0).toString() : r.toString();
        ShowMessage(this, msg.isEmpty() ? QStringLiteral("保存失败！") : msg);
        return false;
    }
    if (s != CallStatus::Ok) {
        ShowMessage(this, unansweredWriteText(s, QStringLiteral("保存失败！")));
        return false;
    }
    // Read back instead of taken from the list, so the grid gets the ticks and widths the server
    // now answers.
    QVector<ColumnChoice> choice;
    ReadOwnColumnChoice(m_caption, m_grid, &choice);
    if (m_grid) {
        if (choice.isEmpty()) {
            for (int i = 0; i < m_grid->columnCount(); ++i)
                m_grid->setColumnVisible(i, false);
        } else {
            ApplyOwnColumnChoice(m_grid, choice);
        }
    }
    // Makes RunDialog answer Accepted, from which ConfigureGridColumns tells its caller that a
    // choice was saved.
    accept();
    return true;
}

} // namespace vendrel::client
