// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/recordeditor.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/categorytree.h"
#include "client/frames/detailgrid.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/pickers.h"
#include "client/session/appsrvdisp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <deque>
#include <optional>

namespace vendrel::client::frames {

namespace {


// Kinds whose value stands in the SQL text without quotes. A new FieldKind not listed here reaches
// the end of sqlValue and goes out as a quoted literal.
bool isNumeric(FieldKind k)
{
    return k == FieldKind::Number || k == FieldKind::Integer || k == FieldKind::Check || k == FieldKind::Choice ||
           k == FieldKind::Lookup || k == FieldKind::Tree;
}

// The text of these kinds is an item's id, so blank and "0" both mean no choice, and two texts are
// compared as integers.
bool isPick(FieldKind k) { return k == FieldKind::Lookup || k == FieldKind::Tree; }

// The field's name in refusal messages: the declared caption, or one made from the label when no
// caption is given.
QString fieldCaption(const EditorField &f) { return f.caption.isEmpty() ? captionOfLabel(f.label) : f.caption; }

bool isNumberKind(FieldKind k) { return k == FieldKind::Number || k == FieldKind::Integer; }

// Names match without regard to case and the first match wins. An unknown name gives -1, which the
// callers here treat as "no such field" and skip.
int indexOf(const EditorDecl &e, const QString &field)
{
    for (int i = 0; i < e.fields.size(); ++i)
        if (e.fields[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Nothing in the box: blanks, an unticked check box, the empty item of a list.
bool isEmptyValue(const EditorField &f, const QString &t)
{
    if (f.kind == FieldKind::Check)
        return t.isEmpty() || t == QLatin1String("0");
    // toLongLong gives 0 for text that is not an integer, so such text counts as no choice too.
    if (isPick(f.kind))
        return t.isEmpty() || t.toLongLong() == 0;
    return t.trimmed().isEmpty();
}

// Whether two values of a field are the same record value: numbers by their value
// ("5" and "5.0"), a list's missing item as its empty one; a local control never
// counts.
bool sameValue(const EditorField &f, const QString &a, const QString &b)
{
    // Reporting a local control as the same keeps it out of change detection and out of the set
    // list, whatever it shows.
    if (f.local)
        return true;
    if (isNumberKind(f.kind)) {
        // When either side does not parse as a number, the comparison falls through to the exact
        // text, so a box with unreadable text still differs from its old value.
        double x = 0, y = 0;
        if (toNumber(a, &x) && toNumber(b, &y))
            return x == y;
    }
    // A blank pick and one holding "0" both convert to 0 and are the same value.
    if (isPick(f.kind))
        return a.toLongLong() == b.toLongLong();
    return a == b;
}

// Whether an insert leaves a field out: empty where the declaration says so, or the
// value the table's default stands for.
bool omittedFromInsert(const EditorField &f, const QString &t)
{
    if (f.omitWhenEmpty && isEmptyValue(f, t))
        return true;
    // The comparison goes by value: with insertOmits "0", a number box holding "0.0" is left out
    // as well, and the table's default applies.
    return !f.insertOmits.isEmpty() && sameValue(f, t, f.insertOmits);
}

// The fields in a declared order, or in field order.
QVector<int> ordered(const EditorDecl &e, const QStringList &order)
{
    QVector<int> out;
    if (order.isEmpty()) {
        for (int i = 0; i < e.fields.size(); ++i)
            out << i;
        return out;
    }
    // A declared order also selects: a field it does not name is absent from the insert or the set
    // list. Names that match no field are skipped.
    for (const QString &name : order)
        if (const int i = indexOf(e, name); i >= 0)
            out << i;
    return out;
}

// The value and its column for an insert; false when the column is left out.
bool insertItem(const EditorDecl &e, int i, const QStringList &values, bool draw, QString *value)
{
    const EditorField &f = e.fields[i];
    // When the server draws the code, its column is left out here because insertRequest adds it at
    // the very end, after the fixed values. Sending it here too would name the column twice.
    if (f.local || f.readOnly || (draw && f.field == e.codeField))
        return false;
    if (omittedFromInsert(f, values.value(i)))
        return false;
    // A derived field goes the way of its source: if a blank source is left out through
    // omitWhenEmpty, the text derived from it is left out too.
    if (!f.derivedFrom.isEmpty()) {
        const int source = indexOf(e, f.derivedFrom);
        if (source >= 0 && e.fields[source].omitWhenEmpty && isEmptyValue(e.fields[source], values.value(source)))
            return false;
    }
    *value = sqlValue(f, values.value(i));
    // Puts quotes around a value that sqlValue wrote bare, so 5 becomes '5'.
    if (f.quoteInInsert)
        *value = QLatin1Char('\'') + *value + QLatin1Char('\'');
    return true;
}

} // namespace

// ---------------------------------------------------------------- requests

QString sqlValue(const EditorField &f, const QString &text)
{
    // The text is an id here and goes out bare. Blank and 0 become the declared nullText, so an
    // unset reference is not stored as an id.
    if (isPick(f.kind))
        return isEmptyValue(f, text) ? f.nullText : text.trimmed();
    if (isNumberKind(f.kind)) {
        // Numbers leave the client in the C locale, written from their parsed value.
        double v = 0;
        // Text that does not parse drops through to the next test and is sent as typed.
        // checkFields therefore has to refuse such text before a request is built.
        if (toNumber(text, &v))
            return numberText(v);
    }
    // A kind that is not numeric gets in here only with blank text and emptyIsNull set, so it can
    // only yield nullText. The bare trimmed text is returned for numeric kinds alone.
    if (isNumeric(f.kind) || (f.emptyIsNull && text.trimmed().isEmpty()))
        return text.trimmed().isEmpty() ? f.nullText : text.trimmed();
    if (f.kind == FieldKind::Date && text.trimmed().isEmpty())
        return f.nullText; // a cleared date
    return SqlLiteral(text);
}

// Decides whether the server numbers the record. Without a series or a code field it does not;
// with a series and no numbering box it does, whatever the code box holds. With a numbering box,
// the box must be ticked and the code blank: series 3, box ticked and code "" draws a number,
// while code "A01" is kept as typed.
bool drawsCode(const EditorDecl &e, const QStringList &values)
{
    if (e.numberingSeries <= 0 || e.codeField.isEmpty())
        return false;
    if (e.numberingField.isEmpty())
        return true;
    const int code = indexOf(e, e.codeField), box = indexOf(e, e.numberingField);
    return code >= 0 && box >= 0 && values.value(code).trimmed().isEmpty() &&
           !isEmptyValue(e.fields[box], values.value(box));
}

// Returns the values with each derived field recomputed from its source by GetNameCode. Whatever
// text was passed in for a derived field is overwritten when the source is found, so its own
// control does not matter.
QStringList withDerived(const QVector<EditorField> &fields, QStringList values)
{
    // Pads a short list with empty texts, so that the indexing below stays in range for every
    // field.
    while (values.size() < fields.size())
        values << QString();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].derivedFrom.isEmpty())
            continue;
        for (int j = 0; j < fields.size(); ++j)
            if (fields[j].field == fields[i].derivedFrom)
                values[i] = GetNameCode(values[j]);
    }
    return values;
}

namespace {

// A fixed column's value as SQL.
QString fixedValue(const FixedValue &v)
{
    // The declared value goes into the statement as it stands, so a text constant has to carry its
    // own quotes in the declaration.
    if (!v.today)
        return v.value;
    return QLatin1Char('\'') + workstationToday().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

} // namespace

namespace {

// " and field=value" of each field the unique field is unique with.
QString uniqueWithPart(const EditorDecl &e, const QStringList &values)
{
    // With kind as a companion field holding 3, the result is " and kind=3". The leading " and "
    // means it can only follow another condition; with no companion fields it is empty.
    QString out;
    for (const QString &name : e.uniqueWith)
        if (const int i = indexOf(e, name); i >= 0)
            out += QStringLiteral(" and ") + e.fields[i].field + QLatin1Char('=') + sqlValue(e.fields[i], values.value(i));
    return out;
}

} // namespace

// Builds the arguments of an insert: table, columns, values, duplicate condition, the caption that
// goes with it, and key name. Columns and values are matched by position, so whatever adds to one
// list must add to the other in the same step; the drawn code is the one exception.
QVariantList insertRequest(const EditorDecl &e, const QString &table, const QString &key, const QStringList &values)
{
    const bool draw = drawsCode(e, values);
    QStringList cols, vals;
    for (const int i : ordered(e, e.insertOrder)) {
        QString v;
        if (!insertItem(e, i, values, draw, &v))
            continue;
        cols << e.fields[i].field;
        vals << v;
    }
    // The loop stops once dup is filled, so just the first unique field is tested on an insert. A
    // unique code A1 with companion kind 3 gives code='A1' and kind=3, and the field's caption
    // goes along.
    QString dup, dupCaption;
    for (int i = 0; i < e.fields.size() && dup.isEmpty(); ++i)
        if (e.fields[i].unique) {
            dup = e.fields[i].field + QLatin1Char('=') + sqlValue(e.fields[i], values.value(i)) +
                  uniqueWithPart(e, values);
            dupCaption = fieldCaption(e.fields[i]);
        }
    // Fixed values follow the fields whatever insertOrder says, and they are sent for each new
    // record.
    for (const FixedValue &v : e.insertValues) {
        cols << v.field;
        vals << fixedValue(v);
    }
    // The code drawn by the server is appended to the values as the last column.
    if (draw)
        cols << e.codeField;
    // The positions matter beyond this method: sendInsert takes the last item, the key, off again
    // for the numbering variant of the call.
    return requestOf({table, cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')), dup, dupCaption, key});
}

// Compares field by field under the rules of sameValue. A list that is too short reads as empty
// texts, so an unfilled remembered list equals a record of blank fields.
bool sameRecord(const QVector<EditorField> &fields, const QStringList &a, const QStringList &b)
{
    for (int i = 0; i < fields.size(); ++i)
        if (!sameValue(fields[i], a.value(i), b.value(i)))
            return false;
    return true;
}

// Builds the assignments of an update from the fields that differ from the remembered values, so
// columns the user left alone are not overwritten with what this dialog loaded earlier.
QString setList(const EditorDecl &e, const QStringList &now, const QStringList &remembered)
{
    QStringList parts;
    for (const int i : ordered(e, e.setOrder)) {
        const EditorField &f = e.fields[i];
        // A derived field is passed over on its own account because it is added right after its
        // source below. Treating it here as well would assign the same column twice.
        if (f.readOnly || f.local || !f.derivedFrom.isEmpty() || sameValue(f, now.value(i), remembered.value(i)))
            continue;
        parts << f.field + QLatin1Char('=') + sqlValue(f, now.value(i));
        // A derived field (the name's pinyin initials) goes with its source.
        for (int j = 0; j < e.fields.size(); ++j)
            if (e.fields[j].derivedFrom.compare(f.field, Qt::CaseInsensitive) == 0)
                parts << e.fields[j].field + QLatin1Char('=') + sqlValue(e.fields[j], now.value(j));
    }
    // These are added even when no field changed. The list is therefore empty only if nothing
    // changed and no update values are declared, which sendMultiTable uses to tell whether the
    // main row needs writing.
    for (const FixedValue &v : e.updateValues)
        parts << v.field + QLatin1Char('=') + fixedValue(v);
    return parts.join(QLatin1Char(','));
}

// Builds the condition that finds another record clashing with this one. Only tested fields whose
// value changed take part, since an unchanged value would match the record's own row.
QString duplicateCondition(const EditorDecl &e, const QString &key, const QStringList &now,
                           const QStringList &remembered)
{
    // A declared list replaces the unique flags altogether; the flags count only when the list is
    // empty.
    QStringList tested = e.updateDuplicates;
    if (tested.isEmpty())
        for (const EditorField &f : e.fields)
            if (f.unique)
                tested << f.field;
    QStringList parts;
    for (const QString &name : tested) {
        const int i = indexOf(e, name);
        if (i >= 0 && !sameValue(e.fields[i], now.value(i), remembered.value(i)))
            parts << e.fields[i].field + QLatin1Char('=') + sqlValue(e.fields[i], now.value(i));
    }
    // Nothing to test still needs a valid condition. A key below zero matches no row with a
    // positive id, so no duplicate is reported.
    if (parts.isEmpty())
        return key + QStringLiteral("<0");
    const QString with = uniqueWithPart(e, now);
    // AND binds tighter than OR in SQL, so several alternatives need brackets before the companion
    // part: (code='A' or name='B') and kind=3. Without them kind would restrict the last
    // alternative alone. A single test, or no companion part, reads the same without brackets.
    if (with.isEmpty() || parts.size() == 1)
        return parts.join(QStringLiteral(" or ")) + with;
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')') + with;
}

// Builds the arguments of an update. The row's own condition, such as id=12, fills the third and
// fifth places, on either side of the duplicate condition.
QVariantList updateRequest(const EditorDecl &e, const QString &table, const QString &key, qint64 id,
                           const QStringList &now, const QStringList &remembered)
{
    const QString own = key + QLatin1Char('=') + QString::number(id);
    return requestOf({table, setList(e, now, remembered), own, duplicateCondition(e, key, now, remembered), own,
                      QStringLiteral("0")});
}

// The limit counts bytes in the code page, not characters: in a double-byte code page ten Chinese
// characters take 20 bytes and fail a limit of 15. A limit of 0 or less means none, and an empty
// result means the text is accepted.
QString tooLongRefusal(const EditorField &f, const QString &text)
{
    if (f.maxBytes <= 0 || codePageBytes(text) <= f.maxBytes)
        return {};
    return f.tooLongText.isEmpty() ? fieldCaption(f) + QStringLiteral("太长，请重新输入！") : f.tooLongText;
}

// Returns the first refusal, or an empty text when the record may be saved. *field tells the
// caller where to put the focus: the index of the refused field, or -1 when the checks pass or the
// whole-record check names no field.
QString checkFields(const EditorDecl &e, const QStringList &values, int *field, int mode,
                    const std::function<QString(int *field)> &whole)
{
    // A new record's blank code is the server's to draw when the numbering box is ticked.
    const bool drawn = mode == 0 && !e.numberingField.isEmpty() && drawsCode(e, values);
    // Fields named in checkOrder come first and the rest follow in declaration order, so that the
    // user meets the refusals in the intended order. A field already placed is not checked twice.
    QVector<int> order;
    for (const QString &name : e.checkOrder)
        for (int i = 0; i < e.fields.size(); ++i)
            if (e.fields[i].field == name && !order.contains(i))
                order << i;
    for (int i = 0; i < e.fields.size(); ++i)
        if (!order.contains(i))
            order << i;
    // With no whole-record check it counts as already run, so the empty function is not called.
    bool wholeRun = !whole;
    for (const int i : order) {
        const EditorField &f = e.fields[i];
        // The whole-record check runs just before the checks of the field beforeSaveAt names. It
        // can then rely on the fields earlier in the order, but not yet on this one or those after
        // it.
        if (!wholeRun && f.field == e.beforeSaveAt) {
            wholeRun = true;
            if (QString why = whole(field); !why.isEmpty())
                return why;
        }
        if (!f.derivedFrom.isEmpty() || f.readOnly || f.local)
            continue;
        const QString t = values.value(i);
        const QString caption = fieldCaption(f);
        *field = i;
        // A list's empty item (id 0) is no choice.
        const bool empty = f.blankIsEmpty ? t.trimmed().isEmpty() : isPick(f.kind) ? isEmptyValue(f, t) : t.isEmpty();
        // The code may be blank when the server is going to draw it; the length check below still
        // applies to it.
        if (f.required && empty && !(drawn && f.field == e.codeField))
            return f.emptyText.isEmpty() ? caption + QStringLiteral("不能为空！") : f.emptyText;
        if (QString why = tooLongRefusal(f, t); !why.isEmpty())
            return why;
        if (isNumberKind(f.kind) && !(f.omitWhenEmpty && t.isEmpty())) {
            // For an Integer field 3.0 passes, 2.5 fails because it does not survive the round
            // trip through qint64, and 2147483648 fails on the range.
            double v = 0;
            bool ok = toNumber(t, &v);
            // Whole numbers are stored in 32-bit integer columns.
            ok = ok && (f.kind == FieldKind::Number || (v == double(qint64(v)) && qAbs(v) <= 2147483647.0));
            if (!ok)
                return f.notNumberText.isEmpty() ? caption + QStringLiteral("应为数字，请重新输入！") : f.notNumberText;
            // A negative number is refused only where the declaration supplies a text for it.
            if (v < 0 && !f.negativeText.isEmpty())
                return f.negativeText;
        }
    }
    *field = -1;
    // If beforeSaveAt matched no checked field, the whole-record check is still due and runs last,
    // when the single fields have passed. It may then replace the -1 with a field of its own.
    return wholeRun ? QString() : whole(field);
}

// ---------------------------------------------------------------- the editor

RecordEditor::RecordEditor(const EditorDecl &decl, const ListBinding &list, int editMode, QWidget *owner)
    : RecordDialog(list.rows, editMode, owner), m_decl(decl), m_list(list)
{
    setObjectName(decl.formClass.isEmpty() ? QStringLiteral("RecordEditor") : decl.formClass);
    setWindowTitle(decl.caption.isEmpty() ? list.caption : decl.caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The controls are made once, here. Moving to another record refills them through showRecord
    // and does not rebuild them.
    build();
}

// The editor lives on the stack and is gone when this returns, so the caller sees the outcome
// through list.rows, which has to outlive the call.
void RecordEditor::run(const EditorDecl &decl, const ListBinding &list, int editMode, QWidget *owner)
{
    RecordEditor editor(decl, list, editMode, owner);
    RunDialog(&editor);
}

// An unknown or empty name gives -1. value() passes that straight on to the list lookup, which
// answers with an empty text for an index out of range.
int RecordEditor::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_decl.fields.size(); ++i)
        if (m_decl.fields[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The box with its insert buttons below it, four to a line.
QWidget *RecordEditor::insertButtons(const EditorField &f, QPlainTextEdit *box)
{
    auto *row = new QWidget(box->parentWidget());
    auto *lay = new QVBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    box->setParent(row);
    lay->addWidget(box, 1);
    auto *buttons = new QGridLayout;
    for (int i = 0; i < f.insertTexts.size(); ++i) {
        auto *b = new QPushButton(f.insertTexts[i], row);
        b->setObjectName(QStringLiteral("insertText%1").arg(i + 1));
        b->setAutoDefault(false);
        // The box keeps the focus while a button is clicked. Otherwise leaving it would raise
        // FocusOut and make eventFilter fill dependent fields halfway through the typing.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, box, [box, text = f.insertTexts[i]] {
            // The text goes in at the cursor, so a phrase can be added in the middle of what is
            // already typed.
            box->insertPlainText(text);
            box->setFocus();
        });
        // Buttons fill row by row: the sixth, i = 5, stands in row 1, column 1.
        buttons->addWidget(b, i / 4, i % 4);
    }
    lay->addLayout(buttons);
    return row;
}

// Lays out the dialog from the declaration: pages, one control per field, the detail grids as
// further tabs, then the navigation and save buttons. m_controls ends up parallel to
// m_decl.fields, and the rest of the class relies on that to find a field's control by index.
void RecordEditor::build()
{
    auto *outer = new QVBoxLayout(this);
    QVector<QFormLayout *> forms;
    // A page of more lines than one column keeps within the screen stands in two
    // columns, the first half of its lines at the left, its runs of flags under both.
    constexpr int kLinesPerColumn = 12;
    struct Columns {
        QFormLayout *right = nullptr;
        QVBoxLayout *below = nullptr;
        int leftLines = 0, placed = 0;
    };
    QVector<Columns> columns;
    const auto linesOf = [this](int page) {
        int n = 0;
        // Check boxes do not count as lines, since a long run of them goes into a grid of its own.
        for (const EditorField &f : m_decl.fields)
            n += f.page == page && f.kind != FieldKind::Check ? 1 : 0;
        return n;
    };
    const auto addPage = [&](QWidget *w) {
        // The page number is the count of forms made so far, so pages must be added in their
        // declared order. forms and columns grow together and share this index.
        const int page = int(forms.size());
        const int lines = linesOf(page);
        if (!w || lines <= kLinesPerColumn) {
            forms << (w ? new QFormLayout(w) : new QFormLayout);
            columns << Columns{};
            return;
        }
        auto *lay = new QVBoxLayout(w);
        auto *sides = new QHBoxLayout;
        lay->addLayout(sides);
        forms << new QFormLayout;
        // An odd line goes to the left: 15 lines give leftLines = 8 and leave 7 for the right
        // column.
        Columns c{.right = new QFormLayout, .below = new QVBoxLayout, .leftLines = (lines + 1) / 2};
        sides->addLayout(forms.last(), 1);
        sides->addLayout(c.right, 1);
        lay->addLayout(c.below);
        lay->addStretch();
        columns << c;
    };
    // Detail grids need a tab control to sit in, so a declaration with details gets one even if it
    // names no pages. Its fields then share a single page titled like the window.
    if (!m_decl.pages.isEmpty() || !m_decl.details.isEmpty()) {
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));
        outer->addWidget(m_pages);
        const QStringList pages = m_decl.pages.isEmpty() ? QStringList{QString()} : m_decl.pages;
        for (const QString &p : pages) {
            auto *w = new QWidget(m_pages);
            addPage(w);
            m_pages->addTab(w, p.isEmpty() ? windowTitle() : p);
        }
    } else {
        addPage(nullptr);
        outer->addLayout(forms[0]);
    }
    // The column a field's line goes to.
    const auto formFor = [&](const EditorField &f) -> QFormLayout * {
        // A page number outside the declared pages puts the field on the first page.
        const int page = f.page >= 0 && f.page < forms.size() ? f.page : 0;
        Columns &c = columns[page];
        if (!c.right)
            return forms[page];
        // This counts lines as it goes, so it must be called once for each field and in field
        // order. With leftLines = 8 the ninth line is the first at the right. A check box adds
        // nothing and stays in the column of the line before it.
        if (f.kind != FieldKind::Check)
            ++c.placed;
        return c.placed > c.leftLines ? c.right : forms[page];
    };
    // A run of more check boxes than fit one line stands three to a line, so that a
    // record with many flags keeps the dialog within the screen.
    constexpr int kChecksPerLine = 3;
    QGridLayout *checks = nullptr;
    int checksPlaced = 0;
    // The number of check boxes that follow one another from field i on the same page; 0 when
    // field i is not a check box.
    const auto checkRun = [this](qsizetype i) {
        qsizetype n = 0;
        while (i + n < m_decl.fields.size() && m_decl.fields[i + n].kind == FieldKind::Check &&
               m_decl.fields[i + n].page == m_decl.fields[i].page)
            ++n;
        return n;
    };
    // The lookups are requested before the loop makes the controls, and the object stays in scope
    // until the dialog is built.
    const std::unique_ptr<ReadAhead> lookups = readLookupsAhead(m_decl.fields);
    for (qsizetype i = 0; i < m_decl.fields.size(); ++i) {
        const EditorField &f = m_decl.fields[i];
        // A different kind of field or a change of page ends the current grid, so the next check
        // box starts a new run. checks is set only after an earlier field has been placed, which
        // makes the index i - 1 valid here.
        if (f.kind != FieldKind::Check || (checks && m_decl.fields[i - 1].page != f.page))
            checks = nullptr;
        QWidget *parent = forms.value(f.page, forms[0])->parentWidget();
        QWidget *c = makeFieldControl(f, parent ? parent : this);
        // A field without a control still takes its place as a null entry, because m_controls is
        // indexed by field number. Code that walks the list has to test for null.
        m_controls << c;
        if (!c)
            continue;
        c->setObjectName(f.field);
        c->setEnabled(!f.readOnly);
        // Through this filter eventFilter sees Enter and the loss of focus in the control.
        c->installEventFilter(this);
        QFormLayout *form = formFor(f);
        QWidget *row = c;
        if (f.kind == FieldKind::Memo && !f.insertTexts.isEmpty()) {
            row = insertButtons(f, static_cast<QPlainTextEdit *>(c));
        } else if (f.kind == FieldKind::Tree || !f.note.isEmpty()) {
            // A form line takes one widget, so a box with a button or a note beside it is wrapped
            // in a row of its own. m_controls keeps the box itself, not the wrapper.
            row = new QWidget(c->parentWidget());
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            c->setParent(row);
            line->addWidget(c, 1);
            if (f.kind == FieldKind::Tree)
                line->addWidget(treeButton(f, c));
            if (!f.note.isEmpty()) {
                auto *note = new QLabel(f.note, row);
                note->setStyleSheet(QStringLiteral("color: gray"));
                line->addWidget(note);
            }
        }
        // The length of the run is measured at its first box; with four or more a grid is opened.
        // Further on checkRun counts just the remaining boxes and may drop to three or less, so an
        // open grid is enough to continue. Shorter runs get one line per box.
        if (f.kind == FieldKind::Check && (checks || checkRun(i) > kChecksPerLine)) {
            if (!checks) {
                checks = new QGridLayout;
                checksPlaced = 0;
                // On a two-column page the flags go below both columns; elsewhere the grid becomes
                // a line of the form.
                if (QVBoxLayout *below = columns.value(f.page).below)
                    below->addLayout(checks);
                else
                    form->addRow(QString(), checks);
            }
            // With three to a line, the fifth box (checksPlaced = 4) stands in row 1, column 1.
            checks->addWidget(row, checksPlaced / kChecksPerLine, checksPlaced % kChecksPerLine);
            ++checksPlaced;
        } else if (f.kind == FieldKind::Check)
            form->addRow(QString(), row);
        else if (!f.pickForm.isEmpty())
            form->addRow(pickButton(f, c), row);
        else {
            QLabel *caption = fieldCaptionLabel(f, row->parentWidget() ? row->parentWidget() : this);
            caption->setBuddy(c);
            form->addRow(caption, row);
        }
    }
    if (m_decl.updateLog) {
        m_updateLog = new QLabel(forms[0]->parentWidget() ? forms[0]->parentWidget() : this);
        m_updateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
        forms[0]->addRow(QString(), m_updateLog);
    }
    for (const DetailDecl &d : m_decl.details) {
        auto *grid = new DetailGrid(d, m_pages);
        // A grid with a page number is inserted at that tab position and moves the later tabs
        // along; a negative number appends it. The grids are inserted in declared order, so each
        // position counts the grids already placed.
        m_pages->insertTab(d.page < 0 ? m_pages->count() : d.page, grid, d.title.isEmpty() ? d.table : d.title);
        m_details << grid;
    }

    auto *nav = new QHBoxLayout;
    for (const bool forward : {false, true}) {
        QPushButton *b = addStepButton(nav, forward ? QStringLiteral("next") : QStringLiteral("prior"), forward);
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("color: blue"));
    }
    nav->addStretch();
    outer->addLayout(nav);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    addSaveButtons(buttons, QStringLiteral("saveNew"), QStringLiteral("saveExit"), QStringLiteral("cancelExit"));
    outer->addLayout(buttons);
    resize(m_decl.size);
}

// "..." beside a class box: the classification tree form in pick mode; a pick is the
// box's class, and the focus goes on to the next field.
QToolButton *RecordEditor::treeButton(const EditorField &f, QWidget *box)
{
    auto *b = new QToolButton(box->parentWidget());
    b->setObjectName(f.field + QStringLiteral("Button"));
    b->setText(QStringLiteral("..."));
    b->setToolTip(QStringLiteral("选择类别"));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, [this, f, box] {
        const TreeKindInfo *kind = treeKindInfo(f.treeKind);
        // An unregistered tree kind leaves the button without effect.
        if (!kind)
            return;
        CategoryTreeForm tree(*kind, true, this);
        RunDialog(&tree);
        if (!tree.confirmed())
            return;
        // Id and name are set together, so the box can show a class by the name the tree supplied.
        if (auto *picker = qobject_cast<PickerCombo *>(box))
            picker->setChosen(tree.pickedId(), tree.pickedName());
        focusNextAfter(box);
    });
    return b;
}

// The label of a field with a picker: a flat button that opens the registered form;
// a confirmed pick is the field's text, and the focus goes on to the next field.
QPushButton *RecordEditor::pickButton(const EditorField &f, QWidget *box)
{
    // The full-width colon that ends a label is dropped for the button's text.
    QString caption = f.label;
    if (caption.endsWith(QStringLiteral("：")))
        caption.chop(1);
    auto *b = new QPushButton(caption, box->parentWidget());
    b->setObjectName(f.pickButton.isEmpty() ? f.field + QStringLiteral("Pick") : f.pickButton);
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(f.pickHint);
    connect(b, &QPushButton::clicked, this, [this, f, box] { runPicker(f, box); });
    return b;
}

// Runs the form registered for this field and copies its result into one or more boxes. Nothing is
// changed when the form could not be opened or was left without confirming.
void RecordEditor::runPicker(const EditorField &f, QWidget *box)
{
    QVariantMap args;
    // The arguments come from the present contents of other boxes and are passed as integers; a
    // blank box gives 0.
    for (const auto &[name, field] : f.pickArgs)
        args.insert(name, value(field).toLongLong());
    // The picker is owned here and destroyed on return, so its properties and rows have to be read
    // before this method ends.
    const std::unique_ptr<QWidget> picker = runRegisteredForm(this, f.pickForm, args, f.pickCaption);
    // Qt looks property names up case-sensitively, so both spellings of the flag are tried.
    if (!picker || !(picker->property("confirmed").toBool() || picker->property("Confirmed").toBool()))
        return;
    // Without a column map the result is one property of the picker and goes into this box alone.
    // With a map, columns of the row the picker stands on go into the named fields, and names
    // without a control are passed over.
    if (f.pickColumns.isEmpty()) {
        setControlText(box, picker->property(f.pickProperty.toUtf8().constData()).toString());
    } else {
        const RowSet *rows = picker->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        if (!rows || rows->currentRow() < 0)
            return;
        for (const auto &[column, field] : f.pickColumns) {
            const int i = fieldIndex(field);
            if (i < 0 || !control(i))
                continue;
            setControlText(control(i), textOfValue(m_decl.fields[i], rows->fieldValue(column)));
        }
    }
    if (const int next = fieldIndex(f.pickFocus); next >= 0)
        focusField(next);
    else
        focusNextAfter(box);
}

// Shows who last changed the record and when, read from the list's current row. A new record has
// no such row to show, so the line is cleared and hidden.
void RecordEditor::showUpdateLog(bool saved)
{
    if (!m_updateLog)
        return;
    const RowSet *rows = m_list.rows;
    if (!saved || !rows || rows->currentRow() < 0) {
        m_updateLog->clear();
        m_updateLog->setVisible(false);
        return;
    }
    // A stamp that is missing or unreadable leaves the time blank while the name is still shown.
    const QDateTime at = rows->fieldValue(QStringLiteral("updatetime")).toDateTime();
    m_updateLog->setText(rows->fieldValue(QStringLiteral("by_updateop")).toString() + QStringLiteral("最后更新于") +
                         (at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString()));
    m_updateLog->setVisible(true);
}

void RecordEditor::prepare()
{
    // Public fields an opener set as properties (or request arguments).
    if (const QVariant mode = property("EditMode"); mode.isValid())
        m_editMode = mode.toInt();
    // Values set as properties are turned into column defaults. This has to be done before
    // showRecord(0) runs, since that is where the defaults are put into the boxes.
    for (const auto &[name, column] : m_decl.publicDefaults)
        if (const QVariant v = property(name.toUtf8().constData()); v.isValid())
            m_list.defaults.insert(column, v);
    setSaveRights(rightsAllow(m_list.rights.add), rightsAllow(m_list.rights.change));
}

// An editor of the caller's rows sends nothing: no right guards it.
bool RecordEditor::rightsAllow(const QString &right) const
{
    return m_decl.save == SaveMethod::CallerRows || HasRight(right);
}

// One text per field in declaration order, with an empty text where a field has no control
// contents. The positions match m_remembered and m_loaded, so the three lists can be compared
// index by index.
QStringList RecordEditor::values() const
{
    QStringList out;
    for (int i = 0; i < m_decl.fields.size(); ++i) {
        const EditorField &f = m_decl.fields[i];
        QString t = controlText(control(i));
        // A list filled on opening that no longer offers the value keeps it.
        if (f.lookupOnDropDown && t.isEmpty() && control(i))
            t = m_loaded.value(i);
        out << t;
    }
    // Derived fields are computed last, from the texts just read, and are thus up to date even if
    // their own box is not.
    return withDerived(m_decl.fields, out);
}

QString RecordEditor::value(const QString &field) const { return values().value(fieldIndex(field)); }

// Changes just what the box shows; m_remembered stays as it was, so the new text counts as a
// change to save.
void RecordEditor::setValue(const QString &field, const QString &text)
{
    setControlText(control(fieldIndex(field)), text);
}

void RecordEditor::commitOpenCells()
{
    for (DetailGrid *g : m_details)
        g->grid()->commitOpenEditor();
}

bool RecordEditor::canClose()
{
    // The cell being edited is committed first, so that its text is in the grid's rows when the
    // base class decides whether the dialog may close.
    commitOpenCells();
    return RecordDialog::canClose();
}

bool RecordEditor::detailsChanged() const
{
    for (const DetailGrid *g : m_details)
        if (g->hasChanges())
            return true;
    return false;
}

// m_remembered is the state taken when the record was shown or last saved, so this compares with
// that moment and not with the list's current row.
bool RecordEditor::changedFrom(const QStringList &now) const { return !sameRecord(m_decl.fields, now, m_remembered); }

bool RecordEditor::isChanged() const { return changedFrom(values()) || detailsChanged(); }

// Puts one column of the current row into its control. The caller makes sure there is a current
// row.
void RecordEditor::loadField(int i, const RowSet *rows)
{
    const EditorField &f = m_decl.fields[i];
    const int row = rows->currentRow();
    const int col = rows->fieldIndex(f.field);
    // A list that does not carry the column supplies nothing to show, so the declared initial
    // value is used.
    const QString text = col >= 0 ? textOfValue(f, rows->value(row, col)) : f.initial;
    while (m_loaded.size() <= i)
        m_loaded << QString();
    // Kept apart from the control because values() falls back on it when a list that is filled on
    // opening shows no item.
    m_loaded[i] = text;
    const int shown = f.displayField.isEmpty() ? -1 : rows->fieldIndex(f.displayField);
    const QString display = shown >= 0 ? rows->value(row, shown).toString() : QString();
    if (f.lookupOnDropDown) {
        // Until the list is opened the box holds the row's own value with its text.
        showOnlyItem(control(i), display, text.toLongLong());
        return;
    }
    setFieldValue(i, text, display);
}

void RecordEditor::setFieldValue(int i, const QString &text, const QString &display)
{
    // A picker needs the text along with the id. Id 0 means no choice, so its text is dropped even
    // if the row supplied one.
    if (auto *picker = qobject_cast<PickerCombo *>(control(i)))
        picker->setChosen(text.toLongLong(), text.toLongLong() == 0 ? QString() : display);
    else
        setControlText(control(i), text);
}

// Mode 1 fills the controls from the list's current row, mode 0 clears them for a new record, and
// mode 2 leaves them alone and takes the record just saved as the new starting point. In modes 1
// and 2 without a current row, the boxes and the remembered values stay as they are.
void RecordEditor::showRecord(int mode)
{
    RowSet *rows = m_list.rows;
    const bool haveRow = rows && rows->currentRow() >= 0;
    if (mode == 1 && haveRow) {
        for (int i = 0; i < m_decl.fields.size(); ++i)
            if (control(i) && !m_decl.fields[i].local)
                loadField(i, rows);
    }
    if ((mode == 1 || mode == 2) && haveRow) {
        m_id = rows->fieldValue(m_list.key).toLongLong();
        // The starting point is read back from the controls and not from the row, so a difference
        // in how a control writes a value does not count as a change by the user.
        m_remembered = values();
        loadDetails();
        // Fields that are fixed once the record exists are closed here; mode 0 opens them again
        // for the next new record.
        for (int i = 0; i < m_decl.fields.size(); ++i)
            if (m_decl.fields[i].lockedWhenSaved && control(i))
                control(i)->setEnabled(false);
    }
    if (mode == 0) {
        m_loaded.clear();
        for (int i = 0; i < m_decl.fields.size(); ++i) {
            const EditorField &f = m_decl.fields[i];
            m_loaded << (isPick(f.kind) ? QStringLiteral("0") : QString());
            if (!control(i))
                continue;
            if (f.lockedWhenSaved)
                control(i)->setEnabled(!f.readOnly);
            // A default proposed by the list wins over the declared initial value.
            const QVariant proposed = m_list.defaults.value(f.field);
            if (f.lookupOnDropDown) {
                const qint64 id = proposed.isValid() ? proposed.toLongLong() : 0;
                m_loaded[i] = QString::number(id);
                showOnlyItem(control(i), id != 0 ? m_list.defaults.value(f.displayField).toString() : QString(), id);
            } else if (proposed.isValid()) {
                setFieldValue(i, proposed.toString(), m_list.defaults.value(f.displayField).toString());
            } else if (f.kind == FieldKind::Choice) {
                auto *cb = qobject_cast<QComboBox *>(control(i));
                // An initial text the list does not contain gives -1, which the qMax below turns
                // into the first item. A list without declared choices is left with no item
                // selected.
                const int at = f.initial.isEmpty() ? 0 : cb->findText(f.initial);
                cb->setCurrentIndex(f.choices.isEmpty() ? -1 : qMax(0, at));
            } else if (f.readOnly && !m_decl.newRowStamp.nameField.isEmpty() &&
                       f.field.compare(m_decl.newRowStamp.nameField, Qt::CaseInsensitive) == 0) {
                // The author's box of a new record shows the operator, whom the server stamps.
                setFieldValue(i, clientContext().op().name, QString());
            } else {
                setFieldValue(i, isPick(f.kind) && f.initial.isEmpty() ? QStringLiteral("0") : f.initial, QString());
            }
        }
        // Taken after the defaults are in place, so a new record the user has not touched counts
        // as unchanged.
        m_remembered = values();
        const qint64 keep = m_id;
        // With id 0 the grids load as for a record that does not exist yet.
        m_id = 0;
        loadDetails();
        m_id = keep; // the record id is left as it was
    }
    showUpdateLog((mode == 1 || mode == 2) && haveRow);
    // The lock comes after the fields are shown, because it adjusts the enabled state set above,
    // and before the focus, because focusField skips disabled controls.
    applyLock();
    focusField(0);
}

// A locked row (a system row) is shown read-only with both save buttons disabled;
// any other row gets its controls back and the buttons by the rights.
void RecordEditor::applyLock()
{
    RowSet *rows = m_list.rows;
    // A new record is not locked, even if the list happens to stand on a locked row.
    const bool locked = m_decl.lockedRow && m_editMode != 0 && rows && rows->currentRow() >= 0 &&
                        m_decl.lockedRow(*rows, rows->currentRow());
    for (int i = 0; i < m_controls.size(); ++i) {
        QWidget *c = m_controls[i];
        if (!c || m_decl.fields[i].readOnly)
            continue;
        // Line edits are made read-only and not disabled, so their text can still be selected and
        // copied. The button background tells the user that the box is closed.
        if (auto *e = qobject_cast<QLineEdit *>(c)) {
            e->setReadOnly(locked);
            e->setBackgroundRole(locked ? QPalette::Button : QPalette::Base);
            e->setAutoFillBackground(locked);
        } else if (locked || !m_decl.fields[i].lockedWhenSaved) {
            c->setEnabled(!locked); // a field locked once saved is showRecord's
        }
    }
    // Until the dialog has been shown once, the save buttons are left as they are.
    if (!shownOnce())
        return;
    m_saveNew->setEnabled(!locked && rightsAllow(m_list.rights.add));
    m_saveExit->setEnabled(!locked && rightsAllow(m_list.rights.change));
}

void RecordEditor::loadDetails()
{
    // The record's grids wait for no answer of one another.
    QList<ListRead> reads;
    // A grid that returns an empty request has nothing to ask for and is left out of the joint
    // read.
    for (const DetailGrid *g : m_details)
        if (const QVariantList r = g->loadRequest(m_id); !r.isEmpty())
            reads << queryRead(r);
    // The requests go out together here, and the object must stay in scope while the grids load
    // below.
    const ReadAhead ahead(std::move(reads));
    for (DetailGrid *g : m_details)
        g->load(m_id);
}

// Focuses the first enabled control at or after the given field; a negative number starts at the
// first. If none is found the focus stays where it is.
void RecordEditor::focusField(int field)
{
    for (int i = qMax(0, field); i < m_controls.size(); ++i) {
        QWidget *c = m_controls[i];
        if (!c || !c->isEnabled())
            continue;
        // The tab holding the control is brought to the front first, since the user could not see
        // the focus on a hidden page.
        if (m_pages)
            for (int p = 0; p < m_pages->count(); ++p)
                if (m_pages->widget(p)->isAncestorOf(c))
                    m_pages->setCurrentIndex(p);
        c->setFocus();
        // Puts the cursor behind the text without selecting it, so typing adds to the value and
        // does not replace it.
        if (auto *e = qobject_cast<QLineEdit *>(c))
            e->end(false);
        return;
    }
}

bool RecordEditor::enterStops(int field) const
{
    const EditorField &f = m_decl.fields[field];
    return m_controls[field] && m_controls[field]->isEnabled() && !f.enterSkips &&
           !(m_decl.enterSkipsChecks && f.kind == FieldKind::Check);
}

// Goes to the grid whose object name is the given table. An empty or unknown table gives false,
// and the caller then chooses another place for the focus.
bool RecordEditor::focusDetail(const QString &table)
{
    for (DetailGrid *g : m_details)
        if (!table.isEmpty() && g->objectName() == table) {
            if (m_pages)
                m_pages->setCurrentWidget(g);
            g->grid()->view()->setFocus();
            return true;
        }
    return false;
}

// The Enter key's path through the dialog: first the detail grid the field names, then the next
// field where Enter stops, and the save button when none is left. A widget that is no field's
// control starts the search at the first field.
void RecordEditor::focusNextAfter(QWidget *w)
{
    const int i = int(m_controls.indexOf(w));
    if (i >= 0 && focusDetail(m_decl.fields[i].enterDetail))
        return;
    for (int j = i + 1; j < m_controls.size(); ++j) {
        // A disabled field may name where Enter goes on to instead.
        if (m_controls[j] && !m_controls[j]->isEnabled() && !m_decl.fields[j].enterNext.isEmpty()) {
            const int next = fieldIndex(m_decl.fields[j].enterNext);
            // Only a jump forward is followed, so fields that name each other cannot keep the loop
            // running. j is set one short because the loop adds one: enterNext pointing at field 7
            // sets j = 6, and the next pass tests field 7, which may send it on again.
            if (next > j) {
                j = next - 1;
                continue;
            }
        }
        if (enterStops(j)) {
            focusField(j);
            return;
        }
    }
    focusSaveButton();
}

// Empty fields that take their text from the field just left (or from any, before a save).
void RecordEditor::fillEmptyFrom(const QString &source)
{
    for (int i = 0; i < m_decl.fields.size(); ++i) {
        const EditorField &f = m_decl.fields[i];
        if (f.fillFrom.isEmpty() || (!source.isEmpty() && f.fillFrom.compare(source, Qt::CaseInsensitive) != 0))
            continue;
        // Text the user has entered is not overwritten. Fields are filled in declaration order, so
        // one filled here can serve as the source of a later one in the same pass.
        if (control(i) && value(f.field).isEmpty())
            setValue(f.field, value(f.fillFrom));
    }
}

bool RecordEditor::eventFilter(QObject *o, QEvent *e)
{
    // The fill happens as a side effect and the event is still passed on, so the control handles
    // its loss of focus as usual.
    if (e->type() == QEvent::FocusOut)
        if (const int i = m_controls.indexOf(qobject_cast<QWidget *>(o)); i >= 0)
            fillEmptyFrom(m_decl.fields[i].field);
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        auto *w = qobject_cast<QWidget *>(o);
        const int i = w ? int(m_controls.indexOf(w)) : -1;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && i >= 0) {
            if (m_decl.fields[i].enterToSave) {
                focusSaveButton();
                return true;
            }
            // In a memo Enter has to reach the control to start a new line, unless the field is
            // declared to go on to saving.
            if (!qobject_cast<QPlainTextEdit *>(w)) {
                focusNextAfter(w);
                return true;
            }
        }
    }
    return FrameWindow::eventFilter(o, e);
}

// Saves in a fixed order: repair the boxes, check the record and its details, send, then write the
// result into the list and show the next state. A false result means that nothing was written to
// the list and the dialog keeps its contents, with the focus where the user should look.
bool RecordEditor::saveRecord(int mode)
{
    commitOpenCells(); // a save by its button's key leaves the focus in the cell
    fillEmptyFrom(QString());
    // Number boxes repaired as when they are left, or silently replaced when no number.
    for (int i = 0; i < m_decl.fields.size(); ++i) {
        const EditorField &f = m_decl.fields[i];
        auto *box = qobject_cast<QLineEdit *>(control(i));
        if (!box || !isNumberKind(f.kind))
            continue;
        if (f.repairBeforeSave)
            repairNumber(f, box);
        double v = 0;
        // A fraction in an Integer box, such as 2.5, counts as no number here and is replaced if
        // the field declares a replacement; otherwise checkFields refuses it.
        const bool number = toNumber(box->text(), &v) && (f.kind != FieldKind::Integer || v == double(qint64(v)));
        if (!f.notNumberValue.isEmpty() && !number)
            box->setText(f.notNumberValue);
    }
    // Read after the repairs above. The same snapshot is checked, sent and written to the list, so
    // those three steps cannot disagree.
    const QStringList now = values();
    int bad = -1;
    QString badDetail; // a check of the whole record may name a detail table's rows
    const auto whole = [&](int *badField) {
        QString field;
        QString why = m_decl.beforeSave(*this, &field);
        *badField = fieldIndex(field);
        badDetail = field;
        return why;
    };
    const QString why =
        checkFields(m_decl, now, &bad, mode, m_decl.beforeSave ? std::function<QString(int *)>(whole) : nullptr);
    if (!why.isEmpty()) {
        ShowMessage(this, why);
        // With no field to blame, the name may belong to a detail table, and its grid gets the
        // focus. If that fails too, the first field does.
        if (bad >= 0 || !focusDetail(badDetail))
            focusField(qMax(0, bad));
        return false;
    }
    // Detail rows: rows the user added and left empty are dropped, then each changed
    // row must pass its check.
    for (DetailGrid *g : m_details) {
        // Dropped before the check, because an untouched new row would otherwise be examined like
        // a filled one.
        g->dropEmptyRows();
        const QString msg = g->validate();
        if (msg.isEmpty())
            continue;
        ShowMessage(this, msg);
        m_pages->setCurrentWidget(g);
        return false;
    }

    qint64 newId = 0;
    QString code;
    bool ok = false;
    // The caller's rows are written below; nothing goes to the server.
    auto send = [&](int m) {
        switch (m_decl.save) {
        case SaveMethod::CallerRows:
            return true;
        case SaveMethod::MultiTable:
            return sendMultiTable(m, now, &newId, &code);
        default:
            return m == 1 ? sendUpdate(now) : sendInsert(now, &newId, &code);
        }
    };
    if (mode == 1) {
        // The id is taken afresh from the list's current row, which is also the row writeBack will
        // change. Sending one id and updating another row would put the values on the wrong line.
        if (m_list.rows && m_list.rows->currentRow() >= 0 && !m_list.key.isEmpty())
            m_id = m_list.rows->fieldValue(m_list.key).toLongLong();
        // Nothing to send counts as success, so saving an unchanged record neither calls the
        // server nor marks the dialog as saved.
        if (!changedFrom(now) && !detailsChanged())
            return true;
        ok = send(1);
        newId = m_id;
    } else {
        ok = send(0);
    }
    if (!ok) {
        // After a failed write the focus goes to the first unique field that has a control, a
        // duplicate being something the user can correct there. Without such a field it goes to
        // the first one.
        int focus = 0;
        for (int i = 0; i < m_decl.fields.size(); ++i)
            if (m_decl.fields[i].unique && control(i)) {
                focus = i;
                break;
            }
        focusField(focus);
        return false;
    }
    // Has to be set before writeBack, which stores it in the key column of the row.
    m_id = newId;
    writeBack(mode, now, code);
    // Must precede showRecord(2): that reads values() again, and a list showing no item takes its
    // value from m_loaded.
    m_loaded = now;
    if (mode == 1) {
        showRecord(2);
    } else {
        // Controls kept after 保存新增 show the saved value, remembered as cleared; with
        // 复制基本信息 every field but the code and the read-only ones (the server's) is
        // kept and remembered as it is.
        const bool copy = copyTicked();
        struct Kept {
            QString text, shown;
        };
        // Collected before showRecord(0) clears the boxes. A picker's shown text is kept with its
        // id, since setFieldValue needs both to restore it.
        QHash<int, Kept> kept;
        for (int i = 0; i < m_decl.fields.size(); ++i) {
            const EditorField &f = m_decl.fields[i];
            QWidget *c = control(i);
            const bool copied =
                copy && !f.local && !f.readOnly && f.field.compare(m_decl.codeField, Qt::CaseInsensitive) != 0;
            if (c && (f.keepAfterInsert || copied))
                kept.insert(i, {controlText(c), qobject_cast<PickerCombo *>(c) ? static_cast<QComboBox *>(c)->currentText()
                                                                                 : QString()});
        }
        showRecord(0);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            setFieldValue(it.key(), it->text, it->shown);
        // showRecord(0) remembered the cleared boxes, so the restored texts would count as
        // changes. Remembering them again makes an untouched copy close like an untouched new
        // record.
        if (copy)
            m_remembered = values();
        if (m_decl.afterInsert == AfterInsert::NewMode)
            m_editMode = 0;
    }
    m_saved = true;
    setProperty("saved", true);
    return true;
}

// A ticked box reads as "-1". Without a declared copy field the index is -1 and nothing is copied.
bool RecordEditor::copyTicked() const
{
    const int i = fieldIndex(m_decl.copyField);
    return i >= 0 && controlText(control(i)) == QLatin1String("-1");
}

bool RecordEditor::sendInsert(const QStringList &now, qint64 *newId, QString *code)
{
    QVariantList req = insertRequest(m_decl, m_list.table, m_list.key, now);
    WriteAnswer a;
    if (m_decl.save == SaveMethod::Insert2) {
        // This call takes other closing arguments than the plain insert: the key name makes room
        // for the numbering flag, the series, the staff id and an empty text.
        req.removeLast();
        req << (drawsCode(m_decl, now) ? QStringLiteral("1") : QStringLiteral("0"))
            << QString::number(m_decl.numberingSeries)
            << QString::number(clientContext().currentStaffId()) << QString();
        a = callServer(m_newRecordKey, [&](AppSrvDisp &d, QVariant &res) {
            QVariant in = req;
            return d.AA_Insert2(in, res);
        });
        *code = a.text(2);
    } else {
        a = callServer(m_newRecordKey, [&](AppSrvDisp &d, QVariant &res) {
            QVariant in = req;
            return d.AA_Insert1(in, res);
        });
    }
    *newId = a.number(1);
    return reportWrite(this, a, kSaveFailed);
}

bool RecordEditor::sendUpdate(const QStringList &now)
{
    // The remembered values go along so that the request holds just the changed columns and tests
    // just the changed unique fields.
    const QVariantList req = updateRequest(m_decl, m_list.table, m_list.key, m_id, now, m_remembered);
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = req;
        return d.AA_Update1(in, res);
    });
    return reportWrite(this, a, kSaveFailed);
}

// Sends the main row and the changes of its detail grids in one call. The grids write their
// statements into a shared batch, which is why they are collected one after another and the batch
// is emptied before and after.
bool RecordEditor::sendMultiTable(int mode, const QStringList &now, qint64 *newId, QString *code)
{
    ClearBatch();
    QStringList tables, insCounts, updCounts, delCounts;
    for (const DetailGrid *g : m_details) {
        // The counts must be read right after this grid's lists are built, as the next grid writes
        // into the same batch. The four lists stay parallel, one entry per table, while the
        // statements themselves are taken once after the loop.
        g->buildChangeLists();
        tables << g->declaration().table;
        insCounts << QString::number(detailBatch().insertCount);
        updCounts << QString::number(detailBatch().updateCount);
        delCounts << QString::number(detailBatch().deleteCount);
    }
    const QString set = mode == 1 ? setList(m_decl, now, m_remembered) : QString();
    QVariant pic = requestArray(6), picData, create, master, update;
    create = requestOf({drawsCode(m_decl, now) ? QStringLiteral("1") : QStringLiteral("0"),
                        QString::number(m_decl.numberingSeries), QString::number(clientContext().currentStaffId())});
    master = insertRequest(m_decl, m_list.table, m_list.key, now);
    const QString own = m_list.key + QLatin1Char('=') + QString::number(m_id);
    update = requestOf({m_list.table, set, own, duplicateCondition(m_decl, m_list.key, now, m_remembered), own,
                        m_list.key, QString::number(m_id)});
    QVariant names = requestArray(tables), ic = requestArray(insCounts),
             ins = requestArray(detailBatch().insertStrings()), uc = requestArray(updCounts),
             upd = requestArray(detailBatch().updateStrings()), dc = requestArray(delCounts),
             del = requestArray(detailBatch().deleteStrings());
    const auto call = [&](AppSrvDisp &d, QVariant &res) {
        // The second flag says whether the main row has assignments. It is 0 for a new record, and
        // for an update in which only detail rows changed and no update values are declared.
        return d.AA_MutliTB(mode == 0 ? 0 : 1, set.isEmpty() ? 0 : 1, pic, picData, create, master, update,
                            int(tables.size()), names, ic, ins, uc, upd, dc, del, res);
    };
    // A new record goes out with m_newRecordKey, as in sendInsert; an update goes without it.
    const WriteAnswer a = mode == 0 ? callServer(m_newRecordKey, call) : callServer(call);
    ClearBatch();
    *newId = a.number(1);
    *code = a.text(2);
    // On failure the grids are not told to accept, so their changes are still pending and go out
    // again with the next attempt.
    if (!reportWrite(this, a, kSaveFailed))
        return false;
    for (DetailGrid *g : m_details)
        g->acceptChanges();
    return true;
}

// Brings the list into line with what was saved, without reading the record again. It relies on
// m_id already holding the saved record's id.
void RecordEditor::writeBack(int mode, const QStringList &now, const QString &code)
{
    RowSet *rows = m_list.rows;
    if (!rows || !rows->isActive())
        return;
    int row = rows->currentRow();
    // A new record gets a row of its own, and so does a changed one when the list stands on no
    // row.
    if (mode == 0 || row < 0)
        row = rows->appendRow();
    if (!m_list.key.isEmpty())
        rows->setValue(row, m_list.key, m_id);
    for (int i = 0; i < m_decl.fields.size(); ++i) {
        const EditorField &f = m_decl.fields[i];
        // A list without the row's item leaves the row's value: a picker's, and a fixed
        // list's that a save leaves out when it shows no item (the server keeps it).
        if (f.local || ((isPick(f.kind) || (f.kind == FieldKind::Choice && f.omitWhenEmpty)) && now.value(i).isEmpty()))
            continue;
        // A read-only field is never sent: a new record holds what the server starts it
        // with (the initial value), not what the dialog showed of another record.
        rows->setValue(row, f.field, rowValueOf(f, mode == 0 && f.readOnly ? f.initial : now.value(i)));
        // A list that shows no item kept its value, and the row keeps its text; a
        // picker shows the text of its choice.
        auto *cb = qobject_cast<QComboBox *>(control(i));
        if (!f.displayField.isEmpty() && cb && (cb->currentIndex() >= 0 || qobject_cast<PickerCombo *>(cb)))
            rows->setValue(row, f.displayField, cb->currentText());
    }
    // The day and moment a record was entered or changed are the server's, which stamps
    // them: the workstation's clock may be a day off (its own only when the server's cannot
    // be read). Asked once a save, and only by an editor whose row shows such a stamp.
    std::optional<QDateTime> savedAt;
    const auto momentOfSave = [&savedAt] {
        if (!savedAt)
            savedAt = serverNow().value_or(workstationNow());
        return *savedAt;
    };
    if (mode == 0) {
        const auto dayOfSave = [&momentOfSave] { return momentOfSave().date(); };
        // Of the fixed values just the dates are shown in the list, and only where it has the
        // column; other fixed values are SQL text and not something a cell could display.
        for (const FixedValue &v : m_decl.insertValues)
            if (v.today && rows->fieldIndex(v.field) >= 0)
                rows->setValue(row, v.field, dayOfSave());
        // The value comes as a function so that it is worked out only if the list has the column.
        // A list without time stamps thus causes no request for the server's clock.
        const auto stamp = [&](const QString &field, const auto &value) {
            if (!field.isEmpty() && rows->fieldIndex(field) >= 0)
                rows->setValue(row, field, value());
        };
        stamp(m_decl.newRowStamp.opField, [] { return QVariant(clientContext().currentStaffId()); });
        stamp(m_decl.newRowStamp.nameField, [] { return QVariant(clientContext().op().name); });
        stamp(m_decl.newRowStamp.dateField, [&] { return QVariant(dayOfSave()); });
        stamp(m_decl.newRowStamp.timeField, [&] { return QVariant(momentOfSave()); });
    }
    if (m_decl.updateLog) {
        if (rows->fieldIndex(QStringLiteral("updatetime")) >= 0)
            rows->setValue(row, QStringLiteral("updatetime"), momentOfSave());
        if (rows->fieldIndex(QStringLiteral("by_updateop")) >= 0)
            rows->setValue(row, QStringLiteral("by_updateop"), clientContext().op().name);
    }
    if (!code.isEmpty() && !m_decl.codeField.isEmpty()) {
        // A code drawn by the server is unknown until the answer arrives, so it is written over
        // the blank that the loop above put into the row.
        rows->setValue(row, m_decl.codeField, code);
        if (const int c = fieldIndex(m_decl.codeField); c >= 0 && control(c))
            setControlText(control(c), code);
    }
    // The server holds the row already: the list keeps it as loaded. The caller's own
    // rows stay pending: the caller saves them.
    const int storage = rows->storageRow(row);
    if (m_decl.save != SaveMethod::CallerRows)
        rows->acceptChanges();
    // The row is found again through its storage number, noted before the changes were accepted,
    // because its position in the view may no longer be the same.
    rows->setCurrentRow(rows->rowOfStorage(storage));
}

// ---------------------------------------------------------------- registration

EditorRegistrar::EditorRegistrar(EditorForm form)
{
    static std::deque<EditorForm> kept; // addresses stay valid as forms are added
    kept.push_back(std::move(form));
    // The factory below holds on to this address and uses it each time the form is opened, long
    // after the registrar has finished.
    const EditorForm *d = &kept.back();
    FormInfo info;
    info.formClass = d->editor.formClass;
    info.frame = QStringLiteral("editor");
    info.caption = d->editor.caption.isEmpty() ? d->caption : d->editor.caption;
    info.table = d->table;
    info.key = d->key;
    // Local controls stand for no column of the table, so they are not listed among the form's
    // fields.
    for (const EditorField &f : d->editor.fields)
        if (!f.local)
            info.fields << f;
    info.rightItem = d->rightItem;
    info.args = {{QStringLiteral("EditMode"), 0}};
    info.reachedFrom = d->reachedFrom;
    info.factory = [d](const FormRequest &r, QWidget *owner) -> QWidget * {
        QVariantMap args = r.args;
        // take removes the two arguments that are not plain values, so they do not reach
        // setArguments. Without a listRows argument rows is null, and the editor then works with
        // no list to read from or write to.
        auto *rows = qobject_cast<RowSet *>(args.take(QStringLiteral("listRows")).value<QObject *>());
        const QVariantMap defaults = args.take(QStringLiteral("defaults")).toMap();
        // "EditMode" wins over "editMode", and with neither the form opens for a new record.
        const int mode = args.value(QStringLiteral("EditMode"), args.value(QStringLiteral("editMode"), 0)).toInt();
        args.remove(QStringLiteral("editMode"));
        auto *editor = new RecordEditor(
            d->editor, {rows, d->table, d->key, Rights::item(d->rightItem), d->caption, defaults}, mode, owner);
        // What is left, "EditMode" included if given, is handed to the editor, where prepare looks
        // for the mode and the public defaults.
        setArguments(editor, args);
        return editor;
    };
    registerDeclaredForm(info);
}

} // namespace vendrel::client::frames
