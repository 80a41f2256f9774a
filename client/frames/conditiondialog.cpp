// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/conditiondialog.h"

#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace vendrel::client::frames {

namespace {

using Input = ConditionCriterion::Input;
using Part = ConditionCriterion::Part;

// Shows a dialog of tickable search criteria and turns the ticked ones into SQL condition text,
// left in the ConditionText property. The declaration drives it all: widgets get their object
// names from it and are found again by those names when lists are filled, inputs fixed and values
// read. confirm() calls condition(), which asks partOf() for each ticked criterion; header parts
// are appended directly, row parts are gathered into one exists subquery. addAdvancedSearch() is
// the caller's side: it opens such a dialog and applies the text to a paged list.
QString name(const char *latin) { return QString::fromLatin1(latin); }
QString pickerName(int n) { return QStringLiteral("DateTimePicker%1").arg(n); }

} // namespace

// The inputs have to be created before the choices and lists are filled, because those find their
// combo boxes by object name.
ConditionDialog::ConditionDialog(const ConditionDialogDecl &d, QWidget *owner) : FrameWindow(owner), m_d(d)
{
    setObjectName(d.formClass);
    setWindowTitle(d.caption);
    setProperty("ConditionText", QString());
    auto *grid = new QGridLayout;
    int cell = 0;
    for (const ConditionCriterion &c : d.criteria) {
        // Dates take a row of their own; the others go two to a row.
        const bool wide = c.input == Input::Dates;
        // cell counts half rows. With a text, a date range and a text: the first takes cell 0 (row
        // 0), the dates are moved from cell 1 to 2 (row 1) and use up the row, and the last takes
        // cell 4 (row 2). Each half is three grid columns: the check box and two for the input.
        if (wide && cell % 2)
            ++cell;
        const int row = cell / 2, column = (cell % 2) * 3;
        auto *box = new QCheckBox(QString::fromUtf8(c.caption), this);
        box->setObjectName(name(c.checkBox));
        grid->addWidget(box, row, column);
        addInput(c, grid, row, column + 1);
        cell += wide ? 2 : 1;
    }
    if (auto *first = findChild<QCheckBox *>(QStringLiteral("CheckBox1")))
        first->setChecked(true);
    for (const ConditionChoices &f : d.choices) {
        if (f.argument)
            continue; // put in when the dialog shows, from its argument
        auto *l = findChild<QComboBox *>(name(f.control));
        for (const Choice &c : f.items)
            l->addItem(c.text, c.value);
        // A combo box selects its first item when items are added; -1 undoes that, so a ticked
        // criterion with nothing chosen adds no condition.
        l->setCurrentIndex(-1);
    }
    QList<ComboFill> lists;
    for (const ConditionList &s : d.lists)
        lists.append({findChild<QComboBox *>(name(s.control)), 0, s.query, QString::fromLatin1(s.condition),
                      QStringLiteral("name"), name(s.id)});
    FillCombosFromQueries(lists);

    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("BitBtn2"));
    auto *no = new QPushButton(QStringLiteral("取消(&C)"), this);
    no->setObjectName(QStringLiteral("BitBtn3"));
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(no, &QPushButton::clicked, this, [this] {
        // Clears the text of an earlier confirm too, so a cancelled dialog always reads as empty.
        setProperty("ConditionText", QString());
        reject();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(no);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttons);
}

void ConditionDialog::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // The lists and hidden boxes depend on the dialog's argument properties, so they are set up at
    // the first showing and not in the constructor. The fixed lists and the dates below are set
    // again at each showing.
    if (!m_shown) {
        m_shown = true;
        for (const ConditionChoices &f : m_d.choices) {
            if (!f.argument)
                continue;
            auto *l = findChild<QComboBox *>(name(f.control));
            for (const Choice &c : f.itemsFor(property(f.argument).toInt()))
                l->addItem(c.text, c.value);
            l->setCurrentIndex(-1);
        }
        for (const ConditionHide &h : m_d.hides) {
            if (property(h.argument).toInt() != 1)
                continue;
            for (const char *b : h.checkBoxes) {
                auto *box = findChild<QCheckBox *>(name(b));
                // Unticked as well as hidden, because condition() looks at the tick and not at
                // whether the box is visible.
                box->setChecked(false);
                box->hide();
            }
        }
    }
    // A missing or negative argument leaves the list free; 0 is a real value and fixes the first
    // item. This comes after the lists are filled, as a position cannot be selected in an empty
    // list.
    for (const ConditionFix &f : m_d.fixes)
        if (const QVariant v = property(f.argument); v.isValid() && v.toInt() >= 0)
            fixList(f.checkBox, f.list, v.toInt());
    const QDate today = workstationToday();
    for (const ConditionCriterion &c : m_d.criteria) {
        if (c.input != Input::Dates)
            continue;
        // For dates the control text is the number of the first picker: "3" stands for
        // DateTimePicker3 and DateTimePicker4.
        const int first = QString::fromLatin1(c.control).toInt();
        findChild<QDateEdit *>(pickerName(first))->setDate(QDate(today.year(), today.month(), 1));
        findChild<QDateEdit *>(pickerName(first + 1))->setDate(today);
    }
}

void ConditionDialog::addInput(const ConditionCriterion &c, QGridLayout *grid, int row, int column)
{
    if (c.input == Input::Dates) {
        const int first = QString::fromLatin1(c.control).toInt();
        for (int k = 0; k < 2; ++k) {
            auto *d = new QDateEdit(this);
            d->setObjectName(pickerName(first + k));
            d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            d->setCalendarPopup(true);
            grid->addWidget(d, row, column + k);
        }
        return;
    }
    if (c.input == Input::Flag)
        return;
    QWidget *w = nullptr;
    // A text criterion gets a line edit, unless its control name begins with "Box": then it is a
    // combo box that can be typed into. The list kinds get one that cannot.
    if (c.input == Input::Text && !QString::fromLatin1(c.control).startsWith(QLatin1String("Box"))) {
        w = new QLineEdit(this);
    } else {
        auto *l = new QComboBox(this);
        l->setEditable(c.input == Input::Text);
        w = l;
    }
    w->setObjectName(name(c.control));
    grid->addWidget(w, row, column, 1, 2);
}

void ConditionDialog::fixList(const char *checkBox, const char *list, int position)
{
    auto *box = findChild<QCheckBox *>(name(checkBox));
    auto *l = findChild<QComboBox *>(name(list));
    // The box stays ticked while disabled, so the criterion still goes into the condition but the
    // user cannot lift it. The position is an index into the list, not an item's value.
    box->setChecked(true);
    box->setEnabled(false);
    l->setCurrentIndex(position);
    l->setEnabled(false);
}

// A control found as neither kind reads as empty, and the criterion then adds nothing.
QString ConditionDialog::typedText(const ConditionCriterion &c) const
{
    // Blanks around the text are no part of what is sought.
    if (auto *e = findChild<QLineEdit *>(name(c.control)))
        return e->text().trimmed();
    auto *l = findChild<QComboBox *>(name(c.control));
    return l ? l->currentText().trimmed() : QString();
}

// One ticked criterion's part; nothing when its input is empty; none when a date
// range runs backwards.
std::optional<QString> ConditionDialog::partOf(const ConditionCriterion &c) const
{
    const QString fragment = QString::fromUtf8(c.fragment);
    switch (c.input) {
    case Input::Dates: {
        const int first = QString::fromLatin1(c.control).toInt();
        const QDate from = findChild<QDateEdit *>(pickerName(first))->date();
        const QDate to = findChild<QDateEdit *>(pickerName(first + 1))->date();
        // Equal dates are a valid range of one day.
        if (from > to)
            return std::nullopt;
        // For dates the fragment is only the column, such as a.billdate. mid(1) cuts the first
        // character of dateRangeCondition()'s text before the brackets go round it, so the two
        // must stay in step.
        return QStringLiteral(" and (") + dateRangeCondition(fragment, from, to).mid(1) + QLatin1Char(')');
    }
    case Input::Text:
        // Each %1 in the fragment is filled, so one typed text can be sought in two columns. In
        // '%%1%' the outer signs are the SQL wildcards: 1024 becomes '%1024%' if likeText() leaves
        // it as it is.
        if (const QString typed = typedText(c); !typed.isEmpty())
            return QString(fragment).replace(QStringLiteral("%1"), likeText(typed));
        return QString();
    case Input::List: {
        const QComboBox *l = findChild<QComboBox *>(name(c.control));
        if (!l->currentText().isEmpty())
            return QString(fragment).replace(QStringLiteral("%1"), QString::number(ComboItemId(l)));
        return QString();
    }
    case Input::Fixed: {
        const QComboBox *l = findChild<QComboBox *>(name(c.control));
        // The value stored with the item goes into the condition, not its position, so the order
        // of the choices may change freely.
        return l->currentIndex() >= 0 ? fragment.arg(l->currentData().toInt()) : QString();
    }
    case Input::Flag:
        return fragment;
    }
    return QString();
}

// The condition, or none when a date range runs backwards.
std::optional<QString> ConditionDialog::condition() const
{
    // Header parts are put straight after the start text, so each brings its own leading " and".
    QString out = m_d.start;
    QStringList rows;
    for (const ConditionCriterion &c : m_d.criteria) {
        if (!findChild<QCheckBox *>(name(c.checkBox))->isChecked())
            continue;
        const std::optional<QString> part = partOf(c);
        // One backward date range gives up the whole condition; leaving out just that criterion
        // would search wider than the user asked.
        if (!part)
            return std::nullopt;
        // Ticked but left empty: the criterion is ignored without a message.
        if (part->isEmpty())
            continue;
        if (c.part == Part::Header)
            out += *part;
        else
            rows << *part;
    }
    // All row parts share one subquery, so they are tested against the same bill line. With
    // rowJoin "and", store 3 and code A1 must meet on one line; a subquery for each would also
    // accept a bill with them on two lines. The parts are added after arg() has run, so a %1 in
    // typed text is not taken for a placeholder.
    if (!rows.isEmpty())
        out += QStringLiteral(" and exists(select 1 from %1 x left join aa_goods y on x.goodsid=y.goodsid where "
                              "a.%2=x.%2 and (")
                   .arg(m_d.rowsTable, m_d.key) +
               rows.join(QLatin1Char(' ') + m_d.rowJoin) + QStringLiteral(" ))");
    return out;
}

// Empty both for a backward date range and for no condition at all; confirm() uses condition()
// because it must tell these apart.
QString ConditionDialog::buildCondition() const { return condition().value_or(QString()); }

void ConditionDialog::confirm()
{
    const std::optional<QString> c = condition();
    if (!c) {
        // The dialog stays open with its inputs, and ConditionText is not touched.
        ShowMessage(this, kBadDateRange);
        return;
    }
    setProperty("ConditionText", *c);
    accept();
}

namespace {

// Criteria that bill dialogs pick by check box name, so the names must be unique: the first match
// wins. Header fragments start with " and (" and row fragments with a blank only, as condition()
// joins the two kinds differently.
constexpr ConditionCriterion kBillCriteria[] = {
    {"CheckBox1", "制单日期", Input::Dates, "1", Part::Header, "a.billdate"},
    {"CheckBox2", "审核日期", Input::Dates, "3", Part::Header, "a.empdate"},
    {"CheckBox3", "单据编号", Input::Text, "Edit2", Part::Header, " and (a.billcode like '%%1%' escape '\\')"},
    {"CheckBox4", "单据状态", Input::Fixed, "BoxBillState", Part::Header, " and (a.billstate=%1)"},
    {"CheckBox6", "单据类别", Input::Fixed, "BoxBillType", Part::Header, " and (a.billtype=%1)"},
    {"CheckBox5", "仓库名称", Input::List, "BoxStore", Part::Row, " x.storeid=%1"},
    {"CheckBox12", "产品编号", Input::Text, "Edit7", Part::Row, " y.tablecode like '%%1%' escape '\\'"},
    {"CheckBox13", "产品名称", Input::Text, "Edit8", Part::Row,
     " (y.name like '%%1%' escape '\\' or y.namecode like '%%1%' escape '\\')"},
    {"CheckBox9", "规格型号", Input::Text, "Edit3", Part::Row, " y.goodsmodal like '%%1%' escape '\\'"},
    {"CheckBox16", "制单人", Input::List, "BoxOP", Part::Header, " and (a.opid=%1)"},
    {"CheckBox23", "审核人", Input::List, "BoxEMP", Part::Header, " and (a.empid=%1)"},
    {"CheckBox11", "业务部门", Input::List, "BoxDepartment", Part::Header, " and (a.departmentid=%1)"},
    {"CheckBox8", "单据备注", Input::Text, "Edit6", Part::Header, " and (a.remark like '%%1%' escape '\\')"},
};

} // namespace

ConditionCriterion billCriterion(const char *checkBox)
{
    for (const ConditionCriterion &c : kBillCriteria)
        if (qstrcmp(c.checkBox, checkBox) == 0)
            return c;
    // An unknown name stops a debug build. In a release build the caller gets a box without a
    // caption, whose empty fragment adds nothing to the condition.
    Q_ASSERT_X(false, "billCriterion", checkBox);
    return {checkBox, "", Input::Flag, "", Part::Header, ""};
}

// The staff lists use the same query with different conditions: users who may log in for BoxOP and
// BoxEMP, salesmen for BoxSalesman. The last entry of each names the column that supplies the
// item's id.
QVector<ConditionList> billConditionLists()
{
    return {{"BoxStore", 24, " a.useflag=0", "storeid"},
            {"BoxOP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
            {"BoxEMP", 35, " a.useflag=0 and a.loginflag=1", "staffid"},
            {"BoxDepartment", 25, "", "departmentid"},
            {"BoxSalesman", 35, " a.useflag=0 and a.salesman=1", "staffid"}};
}

ConditionDialogRegistrar::ConditionDialogRegistrar(ConditionDialogDecl decl)
{
    // The form's details are copied out of decl first, because the last line moves decl away.
    FormInfo info;
    info.formClass = decl.formClass;
    info.caption = decl.caption;
    info.reachedFrom = decl.reachedFrom;
    info.args = decl.args;
    DialogRegistrar<ConditionDialog>(info, std::move(decl));
}

void addAdvancedSearch(PagedList &list, QBoxLayout *bar, const QString &dialogClass, const QVariantMap &args,
                       std::function<QString(PagedList &list)> suffix)
{
    auto *button = new QPushButton(QStringLiteral("高级查询"), bar->parentWidget());
    button->setObjectName(QStringLiteral("SpeedButton4"));
    // Keeps Enter pressed elsewhere in a dialog from opening the search.
    button->setAutoDefault(false);
    button->setFlat(true);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setStyleSheet(QStringLiteral("color: blue"));
    bar->addWidget(button);
    // The list is the connection's context object, so the connection ends with it and the captured
    // reference is not used afterwards.
    QObject::connect(button, &QPushButton::clicked, &list, [&list, dialogClass, args, suffix] {
        const auto dialog = runRegisteredForm(&list, dialogClass, args, QStringLiteral("高级查询"));
        const QString condition = dialog ? dialog->property("ConditionText").toString() : QString();
        // No dialog, a cancelled one and one confirmed without any condition all end here, and the
        // list keeps what it shows.
        if (condition.isEmpty())
            return;
        // The suffix is worked out anew for each search, after the dialog has closed, so it
        // follows the list's state at that moment.
        list.setCondition(condition + (suffix ? suffix(list) : QString()));
        // The old page number belonged to the old result, so the new one starts from its first
        // page.
        list.page(Paging::Action::First);
    });
}

} // namespace vendrel::client::frames
