// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand: seven pages with dated boxes, lists filled by pickers of other
// areas, a photo and formula dialogs go beyond the record editor frame; the save's
// lists come from staffsave.h.
#include "client/staff/staffeditor.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"
#include "client/staff/formuladialog.h"
#include "client/staff/pickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::staff {

namespace {

// Suggestions for ComboBox1, not a closed list: the box is editable and record() keeps its text as
// typed, so a member can hold an education that is not named here.
const QStringList kEducation = {"小学", "中学", "高中", "技校", "中专", "大专", "本科", "硕士", "博士"};
constexpr int kStaffPhoto = 3;

// The controls of the staff columns, by object name.
struct Bound {
    const char *column;
    const char *control;
};
// record() and setRecord() both walk this table and choose how to read or fill a box by its widget
// class. The control must equal the objectName given while the pages are built. A name that
// matches no widget raises no error: record() then stores an empty text for the column and
// setRecord() passes over it.
constexpr Bound kBound[] = {
    {"name", "Edit3"},          {"tablecode", "Edit1"},     {"birthday", "MaskEdit1"},  {"sex", "ComboBox2"},
    {"place", "Edit2"},         {"education", "ComboBox1"}, {"professional", "Edit4"},  {"school", "Edit16"},
    {"job", "Edit17"},          {"departmentid", "ComboBox3"}, {"dispatchgradeid", "ComboBox4"},
    {"entrydate", "MaskEdit2"}, {"salaryaccount", "Edit5"}, {"absepay", "Edit6"},       {"subsidy", "Edit7"},
    {"lowdisc1", "Edit11"},     {"lowdisc2", "Edit15"},     {"idcard", "Edit8"},        {"phone", "Edit9"},
    {"mobile", "Edit10"},       {"zip", "Edit12"},          {"adr", "Edit13"},          {"e_mail", "Edit14"},
    {"leavedate", "MaskEdit3"}, {"remark", "Edit19"},       {"technician", "CheckBox1"}, {"salesman", "CheckBox3"},
    {"qc", "CheckBox4"},        {"visit", "CheckBox5"},     {"sign", "CheckBox6"},      {"checkingin", "CheckBox7"},
    {"useflag", "CheckBox8"},   {"loginflag", "CheckBox2"}, {"rpformula", "Memo1"},     {"isformula", "Memo2"},
    {"ssformula", "Memo3"},     {"epformula", "Memo4"},
};

// The values of a new member.
StaffRecord newRecord(qint64 department)
{
    // Each staff column gets an entry first, empty, so that the record is complete before the
    // defaults go in. Dates stay empty, which setRecord() shows as an unticked box.
    StaffRecord r;
    for (const StaffColumn &c : staffColumns())
        r.insert(QString::fromLatin1(c.column), QString());
    r[QStringLiteral("sex")] = QStringLiteral("0");
    r[QStringLiteral("education")] = QStringLiteral("本科");
    r[QStringLiteral("departmentid")] = QString::number(department);
    r[QStringLiteral("dispatchgradeid")] = QStringLiteral("0");
    r[QStringLiteral("absepay")] = QStringLiteral("0");
    r[QStringLiteral("subsidy")] = QStringLiteral("0");
    r[QStringLiteral("lowdisc1")] = QStringLiteral("1");
    r[QStringLiteral("lowdisc2")] = QStringLiteral("1");
    for (const StaffColumn &c : staffColumns())
        if (c.kind == StaffKind::Flag)
            r[QString::fromLatin1(c.column)] = QStringLiteral("0");
    // Set after the loop over the flags, which would otherwise put it back to 0.
    r[QStringLiteral("checkingin")] = QStringLiteral("1");
    return r;
}

// The text of a stored value as the record keeps it.
QString recordText(StaffKind kind, const QVariant &v)
{
    // The texts made here are the ones setRecord() understands: dates as yyyy-MM-dd, flags and sex
    // as 0 or 1, ids as plain digits. Null becomes the empty text for a date and 0 for a number,
    // an id, a flag or the sex.
    switch (kind) {
    case StaffKind::Date:
        if (v.isNull())
            return QString();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        // A date that arrives as text loses its time part: "2024-03-05 00:00:00" becomes
        // "2024-03-05". setRecord() parses exactly that form and would take the longer text for no
        // date.
        return v.toString().left(10);
    case StaffKind::Sex:
        return v.toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    case StaffKind::ListId:
        return QString::number(v.toLongLong());
    case StaffKind::Number:
        return v.isNull() ? QStringLiteral("0") : frames::numberText(v.toDouble());
    case StaffKind::Flag:
        return v.toBool() || v.toInt() != 0 ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

// An id that the combo does not hold selects the first entry, and an empty combo gets no selection
// (-1). With the ids 4 and 9 listed, 9 selects index 1 and 7 selects index 0.
void selectId(QComboBox *combo, qint64 id)
{
    for (int i = 0; i < combo->count(); ++i)
        if (ComboItemId(combo, i) == id) {
            combo->setCurrentIndex(i);
            return;
        }
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

} // namespace

// One list of the member: its rows, its grid, and how rows are picked into it.
struct StaffEditor::DetailList {
    // The table and its key column go into the save with the row set, see saveRequest(); the query
    // below reads the list by staffid, see loadLists().
    QString table;
    QString key;
    int query = 0;
    QString pickerClass;
    QString pickerCaption;
    QString idField;                                        // the list's id column, also the picker's
    QStringList pickerFields;                               // the picker's fields read (id first)
    std::function<void(RowSet &, int, const QVariantMap &)> display; // sets the display fields of a new row
    // Both pointers are null in the constructor's table and are set by buildListPage(). The row
    // set is a child of the editor, the grid a child of its page, so Qt deletes them and this
    // struct does not.
    RowSet *rows = nullptr;
    DataGrid *grid = nullptr;
};

// Takes the argument map apart and delegates, so a dialog opened through the registry is built in
// the same way as one opened with a row set directly.
StaffEditor::StaffEditor(const QVariantMap &args, QWidget *owner)
    : StaffEditor(frames::recordOpening(args).rows, frames::recordOpening(args).editMode,
                  frames::recordOpening(args).presetNode, owner)
{
}

StaffEditor::StaffEditor(RowSet *list, int editMode, qint64 presetDepartmentId, QWidget *owner)
    : RecordDialog(list, editMode, owner), m_presetDepartment(presetDepartmentId)
{
    setObjectName(QStringLiteral("TForm_AA_Staff_Edit"));
    setWindowTitle(QStringLiteral("员工资料"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Turns the picker's two number flags into the texts the list shows: typeflag 1 with
    // companyflag 0 gives 废品 and 公司库. A missing flag counts as 0. The row colouring in
    // buildListPage() compares with the text 废品, so the two must stay equal.
    auto byStore = [](RowSet &rs, int r, const QVariantMap &m) {
        rs.setValue(r, u"by_store", m.value(QStringLiteral("name")));
        rs.setValue(r, u"by_storetype",
                    m.value(QStringLiteral("typeflag")).toInt() != 0 ? QStringLiteral("废品") : QStringLiteral("良品"));
        rs.setValue(r, u"by_companyflag",
                    m.value(QStringLiteral("companyflag")).toInt() != 0 ? QStringLiteral("员工库") : QStringLiteral("公司库"));
    };
    // The position in this array is the list number used everywhere else: by list(), the tabs in
    // build(), and kPages and kColumns in buildListPage(). A new list needs its entry at the same
    // position in each. The id column must also stand among the picker's fields, because
    // addToList() takes the id from there.
    const DetailList lists[] = {
        {"aa_staffauthority", "staffauthorityid", 131, "TForm_XT_Authority_Select1", "选择权限组", "authorityid",
         {"authorityid", "name"},
         [](RowSet &rs, int r, const QVariantMap &m) { rs.setValue(r, u"by_authority", m.value(QStringLiteral("name"))); }},
        {"aa_staffstore", "staffstoreid", 146, "TForm_AA_Store_Select2", "选择仓库", "storeid",
         {"storeid", "name", "typeflag", "companyflag"}, byStore},
        {"aa_staffprice", "staffpriceid", 152, "TForm_AA_Price_Select2", "选择价格", "pricetype", {"pricetype", "name"},
         [](RowSet &rs, int r, const QVariantMap &m) { rs.setValue(r, u"by_price", m.value(QStringLiteral("name"))); }},
        {"aa_staffdepartment", "staffdepartmentid", 153, "TForm_AA_Department_Select1", "选择部门", "departmentid",
         {"departmentid", "name"},
         [](RowSet &rs, int r, const QVariantMap &m) { rs.setValue(r, u"by_department", m.value(QStringLiteral("name"))); }},
    };
    for (const DetailList &l : lists)
        m_lists.push_back(std::make_unique<DetailList>(l));
    // Comes after the lists are stored, since buildListPage() looks each one up by number and
    // completes it with its row set and grid.
    build();
}

// Defaulted here and not in the class, because destroying the owned lists needs the complete
// DetailList type, which is defined in this file.
StaffEditor::~StaffEditor() = default;

RowSet &StaffEditor::list(int i) { return *m_lists.at(i)->rows; }

void StaffEditor::build()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    auto redLabel = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        frames::markNeeded(l);
        return l;
    };
    auto *name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("Edit3"));
    auto *code = new QLineEdit(this);
    code->setObjectName(QStringLiteral("Edit1"));
    // This box is not in kBound, so it is no part of the record and ticking it does not count as a
    // change. It decides whether an empty number is drawn by the server when a new member is
    // saved.
    m_autoCode = new QCheckBox(QStringLiteral("系统默认编号"), this);
    m_autoCode->setObjectName(QStringLiteral("CheckBox9"));
    m_autoCode->setChecked(true);
    top->addWidget(redLabel(QStringLiteral("员工姓名：")));
    top->addWidget(name);
    top->addWidget(redLabel(QStringLiteral("员工编号：")));
    top->addWidget(code);
    top->addWidget(m_autoCode);
    left->addLayout(top);

    // The tab order carries meaning: enterPressed() turns to index 0 for the basic page, and
    // focusControl() is handed a page number by the check before saving.
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(buildBasicPage(), QStringLiteral("基本信息"));
    m_pages->addTab(buildFormulaPage(), QStringLiteral("提成公式"));
    m_pages->addTab(buildPhotoPage(), QStringLiteral("照片"));
    // Stands on the login page but is an ordinary staff column (loginflag). buildListPage() moves
    // it under its page, and record() still finds it by name because findChild() searches nested
    // children.
    auto *login = new QCheckBox(QStringLiteral("登陆标志"), this);
    login->setObjectName(QStringLiteral("CheckBox2"));
    m_pages->addTab(buildListPage(0, login), QStringLiteral("登陆设置"));
    m_pages->addTab(buildListPage(1, nullptr), QStringLiteral("可使用仓库"));
    m_pages->addTab(buildListPage(2, nullptr), QStringLiteral("可查询产品价格"));
    m_pages->addTab(buildListPage(3, nullptr), QStringLiteral("可操作业务部门"));
    left->addWidget(m_pages, 1);
    outer->addLayout(left, 1);

    addSideButtons(outer);

    // Enter moves along the fields of the first page, then to the first enabled save.
    for (const char *n : {"Edit3", "Edit1", "MaskEdit1", "ComboBox2", "Edit2", "ComboBox1", "Edit4", "ComboBox4",
                          "Edit16", "Edit17", "ComboBox3", "MaskEdit2", "Edit5", "Edit6", "Edit7", "Edit11", "Edit15",
                          "Edit8", "Edit9", "Edit10", "Edit12", "Edit13", "MaskEdit3", "Edit14", "Edit19"}) {
        // The widgets are looked up by name, so this must run after the pages are built.
        // enterPressed() tests for a fixed position in the chain, so a box put in front of the
        // number box would shift it.
        addToEnterChain(findChild<QWidget *>(QString::fromLatin1(n)));
    }
    resize(640, 470);
}

QWidget *StaffEditor::buildBasicPage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    // Boxes are placed two to a row, each with its label: col 0 uses grid columns 0 and 1, col 1
    // uses 2 and 3. The third call therefore lands in row 1, columns 0 and 1.
    int row = 0, col = 0;
    auto place = [&](const QString &label, QWidget *w) {
        grid->addWidget(new QLabel(label, page), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    };
    auto edit = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        place(label, e);
        return e;
    };
    // QDateEdit cannot be empty, so a tick box in front of it says whether there is a date at all.
    // Its name is the date box's name with "Check" behind it, as in MaskEdit1Check; record() and
    // setRecord() find it by that rule.
    auto date = [&](const char *name, const QString &label) {
        auto *box = new QWidget(page);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto *tick = new QCheckBox(box);
        tick->setObjectName(QString::fromLatin1(name) + QStringLiteral("Check"));
        auto *d = new QDateEdit(box);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        h->addWidget(tick);
        h->addWidget(d, 1);
        place(label, box);
    };
    auto combo = [&](const char *name, const QString &label, bool editable) {
        auto *c = new QComboBox(page);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(editable);
        place(label, c);
        return c;
    };
    date("MaskEdit1", QStringLiteral("出生日期："));
    QComboBox *sex = combo("ComboBox2", QStringLiteral("性别："), false);
    // The order is the stored value: index 0 is saved as 0 and index 1 as 1.
    sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edit("Edit2", QStringLiteral("籍贯："));
    combo("ComboBox1", QStringLiteral("学历："), true)->addItems(kEducation);
    edit("Edit4", QStringLiteral("专业："));
    // Left empty here, like ComboBox3; prepare() fills both from the server.
    combo("ComboBox4", QStringLiteral("技术等级："), false);
    edit("Edit16", QStringLiteral("毕业院校："));
    edit("Edit17", QStringLiteral("职务："));
    combo("ComboBox3", QStringLiteral("部门："), false);
    date("MaskEdit2", QStringLiteral("入职日期："));
    edit("Edit5", QStringLiteral("工资账号："));
    QLineEdit *pay = edit("Edit6", QStringLiteral("底薪："));
    QLineEdit *subsidy = edit("Edit7", QStringLiteral("津贴："));
    QLineEdit *retail = edit("Edit11", QStringLiteral("零售折扣："));
    QLineEdit *wholesale = edit("Edit15", QStringLiteral("批发折扣："));
    // The hint below spans the full width, so a half-filled row has to be closed first. The
    // fifteen boxes above end in row 7 with col 1; row becomes 8 for the hint and 9 for the boxes
    // after it.
    if (col != 0) {
        col = 0;
        ++row;
    }
    auto *hint = new QLabel(QStringLiteral("提示：折扣在权限中设置限制销售折扣后有效"), page);
    grid->addWidget(hint, row++, 0, 1, 4);
    edit("Edit8", QStringLiteral("身份证号："));
    edit("Edit9", QStringLiteral("联系电话："));
    edit("Edit10", QStringLiteral("手机号码："));
    edit("Edit12", QStringLiteral("邮编："));
    edit("Edit13", QStringLiteral("住址："));
    date("MaskEdit3", QStringLiteral("离职日期："));
    edit("Edit14", QStringLiteral("E_MAIL："));
    edit("Edit19", QStringLiteral("备注："));
    // The eight boxes after the hint fill rows 9 to 12 exactly, so nothing is left open now and
    // the flags go into row 13. With an odd number of boxes this keeps the flags from covering the
    // last one.
    if (col != 0) {
        col = 0;
        ++row;
    }
    auto *flags = new QHBoxLayout;
    for (const auto &[name, caption] :
         {std::pair{"CheckBox1", "技术员标志"}, std::pair{"CheckBox3", "业务员标志"}, std::pair{"CheckBox5", "回访员标志"},
          std::pair{"CheckBox4", "质检员标志"}, std::pair{"CheckBox6", "签收员标志"}, std::pair{"CheckBox7", "考勤标志"},
          std::pair{"CheckBox8", "离职标志"}}) {
        auto *b = new QCheckBox(QString::fromUtf8(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        flags->addWidget(b);
    }
    grid->addLayout(flags, row, 0, 1, 4);
    // Leaving an amount or a discount repairs what cannot be one.
    for (QLineEdit *e : {pay, subsidy})
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(amountText(e->text())); });
    // setText() does not emit editingFinished, so the repair does not trigger itself again.
    for (QLineEdit *e : {retail, wholesale})
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(discountText(e->text())); });
    return page;
}

QWidget *StaffEditor::buildFormulaPage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    // The order is the formula number: the row index goes to editFormula(), whose list of memos
    // must follow the same order.
    const std::tuple<const char *, const char *, const char *> rows[] = {
        {"SpeedButton6", "维修提成", "Memo1"},
        {"SpeedButton7", "安装提成", "Memo2"},
        {"SpeedButton8", "销售提成", "Memo3"},
        {"SpeedButton15", "工程提成", "Memo4"},
    };
    int i = 0;
    for (const auto &[button, caption, memo] : rows) {
        auto *m = new QPlainTextEdit(page);
        m->setObjectName(QString::fromLatin1(memo));
        // The texts change through the formula dialog, not by typing; setPlainText() still works
        // on a read-only box.
        m->setReadOnly(true);
        auto *b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(button));
        b->setText(QString::fromUtf8(caption));
        grid->addWidget(new QLabel(QString::fromUtf8(caption) + QStringLiteral("："), page), i, 0);
        grid->addWidget(m, i, 1);
        grid->addWidget(b, i, 2);
        // The index is captured by value. The loop goes on counting and the variable is gone when
        // the button is clicked, so a reference would not do.
        connect(b, &QToolButton::clicked, this, [this, i] { editFormula(i); });
        ++i;
    }
    return page;
}

QWidget *StaffEditor::buildPhotoPage()
{
    // The page receives the address of m_photo, and isChanged(), showRecord() and saveRecord() use
    // that object directly. The page must therefore be built before a record is shown.
    return frames::picturePage(this, kStaffPhoto, QStringLiteral("photo.jpg"),
                               {"SpeedButton3", "SpeedButton4", "SpeedButton5"}, &m_photo,
                               QStringLiteral("background: lightgray"));
}

QWidget *StaffEditor::buildListPage(int i, QCheckBox *extra)
{
    static const struct {
        const char *grid;
        const char *add, *addCaption, *remove, *removeCaption;
        const char *hint;
    } kPages[] = {
        {"DBGridEh2", "addAuthority", "选择权限", "removeAuthority", "删除权限", nullptr},
        {"DBGridEh3", "addStore", "选择仓库", "removeStore", "删除仓库", "提示：使用仓库为空，则可以使用全部仓库"},
        {"DBGridEh4", "addPrice", "选择价格", "removePrice", "删除价格", "提示：查询价格为空，则可以查询全部价格"},
        {"DBGridEh5", "addDepartment", "选择部门", "removeDepartment", "删除部门",
         "提示：操作部门为空，则可以操作全部部门"},
    };
    // One number selects the texts here, the list in m_lists and the columns below, so the three
    // have to keep the same order.
    const auto &p = kPages[i];
    DetailList &l = *m_lists[i];
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    if (extra) {
        extra->setParent(page);
        v->addWidget(extra);
    }
    auto *bar = new QHBoxLayout;
    for (const auto &[name, caption, add] : {std::tuple{p.add, p.addCaption, true}, std::tuple{p.remove, p.removeCaption, false}}) {
        auto *b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(caption));
        connect(b, &QToolButton::clicked, this, [this, i, add] { add ? addToList(i) : removeFromList(i); });
        bar->addWidget(b);
    }
    bar->addStretch();
    v->addLayout(bar);
    l.rows = new RowSet(this);
    // The object names count from 2: list 0 is ClientDataSet2 beside DBGridEh2, list 3 is
    // ClientDataSet5 beside DBGridEh5.
    l.rows->setObjectName(QStringLiteral("ClientDataSet%1").arg(i + 2));
    l.grid = new DataGrid(page);
    l.grid->setObjectName(QString::fromLatin1(p.grid));
    l.grid->setRowSet(l.rows);
    // The columns are display fields, not ids. A row added by addToList() has them from the list's
    // display function alone, so a column added here needs a value set there as well, or new rows
    // show it empty until the list is read again.
    static const QVector<frames::Column> kColumns[] = {
        {{.field = "by_authority", .title = "权限组", .width = 300}},
        {{.field = "by_storetype", .title = "属性1", .width = 60},
         {.field = "by_companyflag", .title = "属性2", .width = 60},
         {.field = "by_store", .title = "仓库名称", .width = 300}},
        {{.field = "by_price", .title = "价格名称", .width = 300}},
        {{.field = "by_department", .title = "操作部门", .width = 300}},
    };
    l.grid->setColumns(frames::gridColumns(kColumns[i]));
    l.grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (i == 1)
        frames::RowStyle::install(l.grid, [](const RowSet &rs, int row) {
            // Compares the shown text, not a flag, so rows read from the server and rows just
            // picked are coloured by the same test.
            return rs.value(row, u"by_storetype").toString() == QStringLiteral("废品");
        });
    v->addWidget(l.grid, 1);
    if (p.hint)
        v->addWidget(new QLabel(QString::fromUtf8(p.hint), page));
    return page;
}

// ---------------------------------------------------------------- values

StaffRecord StaffEditor::record() const
{
    // Reads the boxes as they stand, without trimming or checking. Each column becomes text, so
    // that two records can be compared by sameRecord() whatever kind of control a value came from.
    StaffRecord r;
    for (const Bound &b : kBound) {
        const QString column = QString::fromLatin1(b.column);
        QWidget *w = findChild<QWidget *>(QString::fromLatin1(b.control));
        QString v;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            v = e->text();
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            v = c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            v = m->toPlainText();
        } else if (auto *d = qobject_cast<QDateEdit *>(w)) {
            auto *tick = findChild<QCheckBox *>(d->objectName() + QStringLiteral("Check"));
            // Without the tick the date in the box is a mere placeholder and counts as no date.
            v = tick && tick->isChecked() ? d->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Three kinds of combo: the editable one gives its text, the sex gives its index (with
            // no selection, -1 is raised to 0), and the others give the id behind the selected
            // entry.
            if (c->isEditable())
                v = c->currentText();
            else if (column == QLatin1String("sex"))
                v = QString::number(qMax(0, c->currentIndex()));
            else
                v = QString::number(ComboItemId(c));
        }
        r.insert(column, v);
    }
    return r;
}

void StaffEditor::setRecord(const StaffRecord &r)
{
    for (const Bound &b : kBound) {
        const QString v = r.value(QString::fromLatin1(b.column));
        QWidget *w = findChild<QWidget *>(QString::fromLatin1(b.control));
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(v);
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            // Nothing but the exact text "1" ticks the box, which is why recordText() reduces
            // stored flags to 0 or 1.
            c->setChecked(v == QLatin1String("1"));
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->setPlainText(v);
        } else if (auto *d = qobject_cast<QDateEdit *>(w)) {
            // A box without a date shows today, unticked.
            const QDate date = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
            d->setDate(date.isValid() ? date : workstationToday());
            if (auto *tick = findChild<QCheckBox *>(d->objectName() + QStringLiteral("Check")))
                tick->setChecked(date.isValid());
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Mirrors the three cases of record(). A change to how one of them reads a combo has
            // to be made in the other too, or a record would not come back as it was shown.
            if (c->isEditable())
                c->setCurrentText(v);
            else if (QLatin1String(b.column) == QLatin1String("sex"))
                c->setCurrentIndex(v == QLatin1String("1") ? 1 : 0);
            else
                selectId(c, v.toLongLong());
        }
    }
}

bool StaffEditor::listsChanged() const
{
    for (const auto &l : m_lists)
        if (l->rows->hasChanges())
            return true;
    return false;
}

// Changes can sit in three places: the boxes, compared with the snapshot showRecord() took, the
// photo, and the four lists. The photo and the lists are not part of the record, so each has to be
// asked separately.
bool StaffEditor::isChanged() const { return !sameRecord(record(), m_snapshot) || m_photo->changed() || listsChanged(); }

// ---------------------------------------------------------------- showing

void StaffEditor::prepare()
{
    setSaveRights(HasRight(QStringLiteral("0101703")), HasRight(QStringLiteral("0101704")));
    // setRecord() selects grade and department by id among these entries, so the combos must be
    // filled before a record is shown; in an empty combo selectId() finds nothing to select.
    FillCombosFromQueries({{findChild<QComboBox *>(QStringLiteral("ComboBox4")), 0, 34, QString(),
                            QStringLiteral("name"), QStringLiteral("dispatchgradeid")},
                           {findChild<QComboBox *>(QStringLiteral("ComboBox3")), 0, 25, QString(),
                            QStringLiteral("name"), QStringLiteral("departmentid")}});
}

void StaffEditor::showRecord(int mode)
{
    const bool haveRow = m_rows && m_rows->isActive() && m_rows->currentRow() >= 0;
    if (mode == 1 && haveRow) {
        const int row = m_rows->currentRow();
        // Starts from the new-member defaults, so a column that the caller's row set does not
        // carry keeps a usable value instead of none.
        StaffRecord r = newRecord(0);
        for (const StaffColumn &c : staffColumns()) {
            const QString col = QString::fromLatin1(c.column);
            if (m_rows->fieldIndex(col) < 0)
                continue;
            const QVariant v = m_rows->value(row, col);
            // A discount never set is none (1).
            const bool discount = col == QLatin1String("lowdisc1") || col == QLatin1String("lowdisc2");
            // The discounts are caught before recordText(), which turns a null number into 0. A
            // null absepay becomes 0, but a null lowdisc1 becomes 1.
            r[col] = discount && v.isNull() ? QStringLiteral("1") : recordText(c.kind, v);
        }
        setRecord(r);
        m_photo->load(m_rows->value(row, u"staffid").toLongLong());
    }
    // Mode 2 does not refill the boxes: it takes the id of the current row and makes what the
    // boxes show the new baseline. In both modes the snapshot is read back from the controls, so a
    // value that a control altered while being filled is not taken for the user's change.
    if ((mode == 1 || mode == 2) && haveRow) {
        m_staffId = m_rows->fieldValue(u"staffid").toLongLong();
        m_snapshot = record();
    }
    if (mode == 0) {
        // No member is on file yet. loadLists() still runs with id 0, which opens the row sets;
        // addToList() leaves a row set that is not open untouched.
        m_staffId = 0;
        setRecord(newRecord(m_presetDepartment));
        m_autoCode->setChecked(true);
        m_photo->clear();
        m_snapshot = record();
    }
    // Must follow the assignments of m_staffId above, since the lists are read by that id.
    loadLists();
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("Edit3"))) {
        name->setFocus();
        name->end(false);
    }
}

void StaffEditor::loadLists()
{
    // Used for the reading ahead and again for each OpenQuery() below, so that both ask with
    // identical requests.
    const auto request = [this](int query) {
        return queryRequest(0, 0, query, 1, QStringLiteral(" a.staffid=") + QString::number(m_staffId));
    };
    // The four lists' reads go together; each list then takes its answer.
    QList<ListRead> reads;
    for (const auto &l : m_lists)
        reads.append(queryRead(request(l->query)));
    // Stays alive to the end of the function, while the loop below opens the lists.
    const ReadAhead ahead(std::move(reads));
    for (const auto &l : m_lists) {
        ClearGridSort(*l->rows);
        l->rows->disableControls();
        OpenQuery(*l->rows, request(l->query));
        l->rows->enableControls();
    }
}

// ---------------------------------------------------------------- lists, formulas, photo

void StaffEditor::addToList(int i)
{
    DetailList &l = *m_lists[i];
    // The picker is kept until the end of the function, because its rows are read after it has
    // closed.
    const std::unique_ptr<QWidget> picker = frames::runRegisteredForm(this, l.pickerClass, {}, l.pickerCaption);
    // An unconfirmed picker gives no rows, so the loop below then adds nothing.
    const QVector<QVariantMap> picked = pickedRows(picker.get(), l.pickerFields, true);
    if (!l.rows->isActive())
        return;
    l.rows->disableControls();
    for (const QVariantMap &m : picked) {
        // An id already in the list is skipped. Rows appended in this same loop are searched too:
        // with 3 and 5 listed and 5, 7 and 7 picked, one row with 7 is added. The ids are compared
        // as integers, so the number type in which picker and list hold them does not matter.
        const QVariant id = m.value(l.idField);
        bool listed = false;
        for (int r = 0; r < l.rows->rowCount() && !listed; ++r)
            listed = l.rows->value(r, l.idField).toLongLong() == id.toLongLong();
        if (listed)
            continue;
        const int row = l.rows->appendRow();
        l.rows->setValue(row, l.idField, id);
        l.display(*l.rows, row, m);
    }
    l.rows->enableControls();
}

void StaffEditor::removeFromList(int i)
{
    RowSet &rows = *m_lists[i]->rows;
    if (rows.isEmpty() || !AskYesNo(this, frames::kAskDelete))
        return;
    // Removes the row from the row set here without a call to the server; saveRequest() hands the
    // row set over with the next save.
    rows.deleteRow(rows.currentRow());
}

void StaffEditor::editFormula(int which)
{
    static const char *const kMemos[] = {"Memo1", "Memo2", "Memo3", "Memo4"};
    auto *memo = findChild<QPlainTextEdit *>(QString::fromLatin1(kMemos[which]));
    // The first three memos use their index as the formula kind; the fourth has a constant of its
    // own.
    FormulaDialog d(which == 3 ? kEngineeringFormula : which, this);
    d.setFormula(memo->toPlainText());
    RunDialog(&d);
    // A cancelled dialog leaves the memo as it was. The trimmed text is what record() later reads,
    // so an accepted formula counts as a change only if the trimmed text differs.
    if (d.accepted())
        memo->setPlainText(trimFormula(d.formula()));
}

// ---------------------------------------------------------------- Enter

void StaffEditor::enterPressed(QWidget *w)
{
    // The first page has to be in front before the focus moves on, as the next box may lie on it
    // while another tab is shown.
    if (chainIndex(w) == 1)
        m_pages->setCurrentIndex(0);
    nextInChain(w);
}

// ---------------------------------------------------------------- saving

bool StaffEditor::saveRecord(int mode)
{
    // What leaving the amount and discount boxes would repair.
    for (const char *n : {"Edit6", "Edit7"})
        if (auto *e = findChild<QLineEdit *>(QString::fromLatin1(n)); e && !e->text().trimmed().isEmpty())
            e->setText(amountText(e->text()));
    // Repeated here because a save can start while the cursor is still in a box, before
    // editingFinished. An empty amount is left alone for the check below to judge, but an empty
    // discount is repaired as well.
    for (const char *n : {"Edit11", "Edit15"})
        if (auto *e = findChild<QLineEdit *>(QString::fromLatin1(n)))
            e->setText(discountText(e->text()));
    // Taken after the repairs, so the check, the comparison and the request see the same values.
    const StaffRecord now = record();
    const StaffCheck check = checkStaff(now, mode, m_autoCode->isChecked());
    if (!check.message.isEmpty()) {
        ShowMessage(this, check.message);
        focusControl(check.control, check.page);
        return false;
    }
    if (mode == 1) {
        // The id is taken again from the caller's current row before the update is aimed at it.
        if (m_rows && m_rows->currentRow() >= 0)
            m_staffId = m_rows->fieldValue(u"staffid").toLongLong();
        // With nothing changed the save succeeds without a request, and the caller's row is not
        // touched either.
        if (sameRecord(now, m_snapshot) && !m_photo->changed() && !listsChanged())
            return true;
    }
    frames::RecordSaveAnswer answer;
    if (!sendRecordSave(saveRequest(mode, now), &answer)) {
        // After a failed save the dialog keeps its contents and puts the cursor in the number box.
        focusControl(QStringLiteral("Edit1"), -1);
        return false;
    }
    m_photo->saved(mode, answer.pictureId);
    if (mode == 0) {
        // Set before rowValues() runs, because the id it puts into the caller's row comes from
        // this field.
        m_staffId = answer.id;
        // The number was left to the server exactly when it was empty and the box ticked, the same
        // condition as in saveRequest(). It is shown in the box now, so the second record() below
        // includes it.
        if (now.value(QStringLiteral("tablecode")).isEmpty() && m_autoCode->isChecked())
            findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(answer.code);
    }
    // Must come before a new snapshot is taken: rowValues() compares the dates with the old one to
    // see which of them changed.
    writeIntoCallerRow(mode, rowValues(mode, record(), answer.code));
    showAfterSave(mode);
    return true;
}

frames::RecordSave StaffEditor::saveRequest(int mode, const StaffRecord &r) const
{
    const QString op = QString::number(clientContext().currentStaffId());
    frames::RecordSave save{.mode = mode, .recordId = m_staffId, .picture = m_photo.get()};
    // The lists go along in both modes, each with its key column and table, so members and lists
    // are sent in one save.
    for (const auto &l : m_lists)
        save.details.append({l->rows, l->key, l->table});
    if (mode == 0) {
        // The number is drawn for an empty box with the tick set. A typed number is sent as it is,
        // even with the tick still on.
        const bool drawn = r.value(QStringLiteral("tablecode")).isEmpty() && m_autoCode->isChecked();
        save.create = requestOf({drawn ? "1" : "0", "4", op});
        const InsertLists lists = staffInsertLists(r, m_autoCode->isChecked());
        save.master = requestOf({"aa_staff", lists.columns, lists.values, staffDuplicateCondition(r, nullptr), "编号",
                                 "staffid", "0"});
        return save;
    }
    // Built from the differences to the snapshot. When just the photo or a list changed, it is
    // empty and masterChanged below is false.
    const QString set = staffSetList(r, m_snapshot);
    const QString own = QStringLiteral("staffid=") + QString::number(m_staffId);
    // The duplicate condition gets the snapshot here, where a new member passes none, so it can
    // tell the values the member already had from new ones.
    save.update = requestOf({"aa_staff", set, own, staffDuplicateCondition(r, &m_snapshot), own, "staffid",
                             QString::number(m_staffId)});
    save.masterChanged = !set.isEmpty();
    return save;
}

// Turns the saved texts back into typed values for the caller's list, so its row can follow the
// save. It reads the department and grade names from the combos, so those must still show what was
// saved.
QVector<QPair<QString, QVariant>> StaffEditor::rowValues(int mode, const StaffRecord &r, const QString &code) const
{
    QVector<QPair<QString, QVariant>> out{{QStringLiteral("staffid"), m_staffId}};
    for (const StaffColumn &c : staffColumns()) {
        const QString col = QString::fromLatin1(c.column);
        const QString v = r.value(col);
        switch (c.kind) {
        case StaffKind::Date:
            // A date goes into the row only when it changed (a new record's from none).
            if (v != m_snapshot.value(col) || mode == 0)
                out.append({col, v.isEmpty() ? QVariant() : QVariant(QDate::fromString(v, QStringLiteral("yyyy-MM-dd")))});
            break;
        case StaffKind::Flag:
            out.append({col, v == QLatin1String("1")});
            break;
        case StaffKind::ListId:
            // Id 0 stands for no choice and goes into the row as null.
            out.append({col, v.toLongLong() == 0 ? QVariant() : QVariant(v.toLongLong())});
            break;
        case StaffKind::Number:
            out.append({col, v.toDouble()});
            break;
        case StaffKind::Sex:
            out.append({col, v.toInt()});
            break;
        default:
            out.append({col, v});
        }
    }
    // Stands behind the pair the loop made for the same column, so the list may hold tablecode
    // twice, with the server's number last.
    if (!code.isEmpty())
        out.append({QStringLiteral("tablecode"), code});
    // Derived from the name and not a box of its own; the directory's search by name also looks at
    // namecode.
    out.append({QStringLiteral("namecode"), GetNameCode(r.value(QStringLiteral("name")))});
    // The directory shows the department by name, not by id, so the text has to travel with the
    // new id or the row would keep the old name.
    out.append({QStringLiteral("by_department"), findChild<QComboBox *>(QStringLiteral("ComboBox3"))->currentText()});
    out.append({QStringLiteral("by_dispatchgrade"), findChild<QComboBox *>(QStringLiteral("ComboBox4"))->currentText()});
    return out;
}

namespace {

// Constructed at program start, which registers the dialog. The directory names its editor by this
// same class string, so the two must match.
const frames::DialogRegistrar<StaffEditor> registration(frames::recordDialogInfo(
    QStringLiteral("TForm_AA_Staff_Edit"), QStringLiteral("员工资料"), QStringLiteral("aa_staff"),
    QStringLiteral("staffid"), QStringLiteral("TForm_AA_Staff")));

} // namespace

} // namespace vendrel::client::staff
