// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/customers/companyeditor.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/categorytree.h"
#include "client/frames/devicecolumns.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::customers {

namespace {

using frames::PickerCombo;
using frames::PickerProfile;

// A drop-down box of the editor: its control, column, display column and profile.
struct BoxSpec {
    const char *name;
    const char *label;
    const char *column;
    const char *display;
    int page;
};

// Every column not named in a branch falls through to the staff profile at the end, so
// "salesmanid" needs no branch of its own. A box added for another column needs one here, or it
// would offer staff. The comparison is case-sensitive, so the column comes in lower case.
PickerProfile profileOf(const QString &column)
{
    if (column == QLatin1String("areaid"))
        return PickerProfile::oneColumn(8, column, QStringLiteral("该区域不存在，请重新选择！"));
    if (column == QLatin1String("customertypeid"))
        return PickerProfile::tree(26, column, QStringLiteral("该类别不存在，请重新选择！"));
    if (column == QLatin1String("sourceid"))
        return PickerProfile::oneColumn(9, column, QStringLiteral("该来源不存在，请重新选择！"));
    if (column == QLatin1String("trafficid"))
        return PickerProfile::oneColumn(7, column, QStringLiteral("该货运方式不存在，请重新选择！"));
    if (column == QLatin1String("chargetypeid"))
        return PickerProfile::oneColumn(23, column, QStringLiteral("该结算方式不存在，请重新选择！"));
    if (column == QLatin1String("invoiceid"))
        return PickerProfile::oneColumn(13, column, QStringLiteral("该发票类别不存在，请重新选择！"));
    // The salesman: staff in service by code and name.
    PickerProfile p = PickerProfile::twoColumn(36, QStringLiteral("staffid"), QStringLiteral("该业务员不存在，请重新选择！"));
    p.baseCondition = QStringLiteral("a.useflag=0");
    // With %1 replaced by a typed text such as li, each test reads like '%li%', so the text
    // matches anywhere in the name or in either code. The leading space and the brackets let the
    // three alternatives be joined to other conditions as one term.
    p.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like '%%1%')");
    p.size = {180, 125};
    return p;
}

const QString kUpdatedAt = QStringLiteral("最后更新于");

// The text a column without a special kind is shown with. A null gives an empty text, and a double
// goes through numberText, as the amounts do, instead of QVariant's own conversion.
QString textOf(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return frames::numberText(v.toDouble());
    return v.toString();
}

// The operator's name, as the list shows who changed a row last.
QString operatorName()
{
    // The name is queried on each call and not kept. A failed query and a staff number without a
    // row both give an empty name, so the caller goes on without one.
    RowSet rows;
    const QString id = QString::number(clientContext().currentStaffId());
    if (!OpenQuery(rows, queryRequest(0, 0, 35, 1, QStringLiteral(" a.staffid=") + id)) || rows.isEmpty())
        return QString();
    return rows.value(0, u"name").toString();
}

// Brings a flag to "1" or "0", the forms record() reads from a check box, so that the two compare
// equal. Both conversions are needed: a stored -1 counts through the number, while the text "true"
// gives 0 as a number and counts only through toBool. A null gives "0".
QString flagOf(const QVariant &v) { return v.toLongLong() != 0 || v.toBool() ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

// The number of each pair is the value stored in sprice and the text is what the user sees. The
// combo box keeps the number as item data and is searched by it, so the order here sets only the
// order on screen; changing a number would change the meaning of stored rows. Entry 0 has an empty
// text and stands for no level.
const QVector<QPair<int, QString>> &priceLevels()
{
    static const QVector<QPair<int, QString>> levels = {
        {0, ""},          {1, "参考进价"},  {2, "参考售价"},  {3, "最高进价"},   {4, "最低售价"},
        {5, "批发价1"},   {6, "批发价2"},   {7, "批发价3"},   {8, "批发价4"},    {9, "批发价5"},
        {10, "保内价"},   {11, "最近历史价"}, {12, "厂商配送价"}, {13, "物流配送价"}};
    return levels;
}

// The controls are built here, but no record is shown and the price levels are not yet filled:
// prepare() and showRecord() do that later. m_kind has to be set before build() runs, since
// isCustomer() decides which controls exist.
CompanyEditor::CompanyEditor(const CompanyKind &kind, RowSet *list, int editMode, qint64 defaultTypeId,
                             const QString &defaultTypeName, QWidget *owner)
    : RecordDialog(list, editMode, owner), m_kind(kind), m_defaultTypeId(defaultTypeId),
      m_defaultTypeName(defaultTypeName)
{
    setObjectName(isCustomer() ? QStringLiteral("TForm_AA_CustomerItem_Edit") : QStringLiteral("TForm_AA_ExpressItem_Edit"));
    setWindowTitle(isCustomer() ? QStringLiteral("客户资料") : QStringLiteral("物流资料"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    build();
}

// The kind is told by address, not by content. The constructor must therefore be given the very
// object customerKind() returns; an equal copy would be taken for logistics and get the smaller
// dialog.
bool CompanyEditor::isCustomer() const { return &m_kind == &customerKind(); }

// Null when the column has no control or one of another type. The logistics dialog has no
// customertypeid, sourceid or trafficid box, so callers that serve both kinds test the result.
frames::PickerCombo *CompanyEditor::box(const QString &column) const
{
    return qobject_cast<PickerCombo *>(m_byColumn.value(column.toLower()));
}

// Makes a text box that takes part in both mechanisms of the dialog: the event filter gives it the
// Enter chain and the repairs on leaving, and the entry in m_byColumn lets record() and
// setRecord() find it. The key is lowered because columns such as "E_Mail" and "QQ" are spelled
// with capitals while the lookups use lower case.
QWidget *CompanyEditor::line(const QString &name, const QString &column, int)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    if (!column.isEmpty())
        m_byColumn.insert(column.toLower(), e);
    return e;
}

// The object names given here are more than labels: the Enter chain, the event filter, the focus
// after a failed check and the device defaults find their controls by them. Likewise a control
// reaches the saved record only through its key in m_byColumn, except for the birthday and the
// price level, which have members of their own. Renaming or leaving out either breaks those paths
// without a compile error.
void CompanyEditor::build()
{
    const bool customer = isCustomer();
    const QString who = customer ? QStringLiteral("客户") : QStringLiteral("物流");
    auto *outer = new QVBoxLayout(this);

    // The head: full name, code, drawn code.
    auto *head = new QHBoxLayout;
    auto *headForm = new QFormLayout;
    auto redLabel = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        frames::markNeeded(l);
        return l;
    };
    headForm->addRow(redLabel(who + QStringLiteral("全称：")), line(QStringLiteral("Edit1"), QStringLiteral("fullname")));
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(line(QStringLiteral("Edit2"), QStringLiteral("tablecode")));
    m_autoCode = new QCheckBox(QStringLiteral("系统默认编号"), this);
    m_autoCode->setObjectName(QStringLiteral("CheckBox4"));
    m_autoCode->setChecked(true);
    codeRow->addWidget(m_autoCode);
    headForm->addRow(redLabel(who + QStringLiteral("编号：")), codeRow);
    head->addLayout(headForm, 1);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    QStringList pageNames{QStringLiteral("基本信息"), QStringLiteral("其它信息"), QStringLiteral("自定义")};
    if (customer)
        pageNames << QStringLiteral("机器档案") << QStringLiteral("合同条款");
    // Holds the forms of the first three pages only. The device and contract pages lay themselves
    // out further down, so addBox and addLine must not be called with page 3 or 4, which would
    // index past the end.
    QVector<QFormLayout *> forms;
    // 基本信息 in two columns over its flags, so that the dialog keeps to the screen:
    // one column of some twenty lines made it taller than a screen of 900 pixels.
    QFormLayout *basicRight = nullptr;
    QGridLayout *flags = nullptr;
    bool rightColumn = false;
    for (int i = 0; i < pageNames.size(); ++i) {
        auto *w = new QWidget(m_pages);
        w->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        if (i == 0) {
            auto *page = new QVBoxLayout(w);
            auto *columns = new QHBoxLayout;
            page->addLayout(columns);
            forms << new QFormLayout;
            basicRight = new QFormLayout;
            columns->addLayout(forms[0], 1);
            columns->addLayout(basicRight, 1);
            flags = new QGridLayout;
            page->addLayout(flags);
            page->addStretch();
        } else if (i < 3) {
            forms << new QFormLayout(w);
        }
        m_pages->addTab(w, pageNames[i]);
    }
    // Captures by reference, so that setting rightColumn halfway through page 0 sends the rows
    // added after it to the right column. Rows of the other pages are not affected by it.
    const auto formOf = [&](int page) { return page == 0 && rightColumn ? basicRight : forms[page]; };

    // The column is inserted as given, without lowering it as line() does, while box() looks it up
    // in lower case. Names passed here must already be in lower case.
    auto addBox = [this, &formOf](const QString &name, const QString &label, const QString &column, int page) {
        auto *b = new PickerCombo(profileOf(column), this);
        b->setObjectName(name);
        b->installEventFilter(this);
        m_byColumn.insert(column, b);
        formOf(page)->addRow(label, b);
        return b;
    };
    auto addLine = [this, &formOf](const QString &name, const QString &label, const QString &column, int page) {
        formOf(page)->addRow(label, line(name, column));
    };
    // The flags of 基本信息, three to a line under its two columns.
    int flagsPlaced = 0;
    // The running count gives the cell: the fifth flag of a customer has count 4 and lands in row
    // 4 / 3 = 1, column 4 % 3 = 1. The order of the calls is thus the order on screen. No event
    // filter is installed, so Enter on a flag does not follow the chain.
    auto addCheck = [this, &flags, &flagsPlaced](const QString &name, const QString &caption, const QString &column) {
        auto *c = new QCheckBox(caption, m_pages->widget(0));
        c->setObjectName(name);
        m_byColumn.insert(column, c);
        flags->addWidget(c, flagsPlaced / 3, flagsPlaced % 3);
        ++flagsPlaced;
    };
    // For figures that are displayed and never edited. The "shown:" prefix keeps them from being
    // found under the plain column name, so record() does not read them and they can neither mark
    // the company as changed nor be sent.
    auto addShown = [this, &forms](const QString &name, const QString &label, const QString &column) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(true);
        m_byColumn.insert(QStringLiteral("shown:") + column, e);
        forms[1]->addRow(label, e);
    };

    // 基本信息
    addLine(QStringLiteral("Edit3"), who + QStringLiteral("简称："), QStringLiteral("name"), 0);
    addBox(QStringLiteral("BoxArea"), QStringLiteral("区域："), QStringLiteral("areaid"), 0);
    if (customer) {
        // The class box with its "..." beside it.
        auto *type = new PickerCombo(profileOf(QStringLiteral("customertypeid")), this);
        type->setObjectName(QStringLiteral("BoxType"));
        type->installEventFilter(this);
        m_byColumn.insert(QStringLiteral("customertypeid"), type);
        auto *pick = new QToolButton(this);
        pick->setObjectName(QStringLiteral("SpeedButton3"));
        pick->setText(QStringLiteral("..."));
        pick->setToolTip(QStringLiteral("选择类别"));
        connect(pick, &QToolButton::clicked, this, [this] { pickCategory(); });
        auto *typeRow = new QHBoxLayout;
        typeRow->addWidget(type, 1);
        typeRow->addWidget(pick);
        forms[0]->addRow(QStringLiteral("类别："), typeRow);
        addBox(QStringLiteral("BoxSource"), QStringLiteral("来源："), QStringLiteral("sourceid"), 0);
        addBox(QStringLiteral("BoxFreight"), QStringLiteral("货运方式："), QStringLiteral("trafficid"), 0);
    }
    addBox(QStringLiteral("BoxSalesman"), QStringLiteral("业务员："), QStringLiteral("salesmanid"), 0);
    addLine(QStringLiteral("Edit17"), QStringLiteral("联系人："), QStringLiteral("linkman"), 0);
    if (customer) {
        auto *row = new QHBoxLayout;
        // A date edit cannot be empty, so this check box says whether there is a birthday at all.
        // Neither control is entered in m_byColumn; record() reaches them through the column's
        // kind instead.
        m_hasBirthday = new QCheckBox(this);
        m_hasBirthday->setObjectName(QStringLiteral("MaskEdit1Check"));
        m_birthday = new QDateEdit(this);
        m_birthday->setObjectName(QStringLiteral("MaskEdit1"));
        m_birthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_birthday->setCalendarPopup(true);
        m_birthday->installEventFilter(this);
        row->addWidget(m_hasBirthday);
        row->addWidget(m_birthday, 1);
        forms[0]->addRow(QStringLiteral("出生日期："), row);
    }
    // From here on the rows of page 0 go to the right column. Moving a call across this line moves
    // its field to the other side.
    rightColumn = true;
    addLine(QStringLiteral("Edit4"), QStringLiteral("常用电话："), QStringLiteral("phone"), 0);
    addLine(QStringLiteral("Edit5"), QStringLiteral("手机号码："), QStringLiteral("mobile"), 0);
    addLine(QStringLiteral("Edit7"), QStringLiteral("传真："), QStringLiteral("fax"), 0);
    {
        auto *adr = new QPushButton(QStringLiteral("地址"), this);
        adr->setObjectName(QStringLiteral("Panel_HintAdr"));
        adr->setFlat(true);
        adr->setAutoDefault(false);
        adr->setCursor(Qt::PointingHandCursor);
        adr->setToolTip(QStringLiteral("点击选择详细地址"));
        connect(adr, &QPushButton::clicked, this, [this] { pickAddress(); });
        basicRight->addRow(adr, line(QStringLiteral("Edit8"), QStringLiteral("adr")));
    }
    addLine(QStringLiteral("Edit9"), QStringLiteral("邮编："), QStringLiteral("zip"), 0);
    addLine(QStringLiteral("Edit11"), QStringLiteral("E_Mail："), QStringLiteral("E_Mail"), 0);
    addLine(QStringLiteral("Edit13"), QStringLiteral("QQ："), QStringLiteral("QQ"), 0);
    addLine(QStringLiteral("Edit12"), QStringLiteral("网址："), QStringLiteral("url"), 0);
    if (customer)
        addLine(QStringLiteral("Edit10"), QStringLiteral("会员卡号："), QStringLiteral("membercode"), 0);
    addLine(QStringLiteral("Edit14"), QStringLiteral("备注："), QStringLiteral("remark"), 0);
    if (customer) {
        addCheck(QStringLiteral("CheckBox1"), QStringLiteral("同为厂商标志"), QStringLiteral("provider"));
        addCheck(QStringLiteral("CheckBox5"), QStringLiteral("同为物流标志"), QStringLiteral("express"));
        addCheck(QStringLiteral("CheckBox2"), QStringLiteral("回访标志"), QStringLiteral("visit"));
        addCheck(QStringLiteral("CheckBox6"), QStringLiteral("会员标志"), QStringLiteral("memberflag"));
    } else {
        addCheck(QStringLiteral("CheckBox1"), QStringLiteral("同为客户标志"), QStringLiteral("customer"));
    }
    addCheck(QStringLiteral("CheckBox3"), QStringLiteral("停用标志"), QStringLiteral("useflag"));
    m_updateLog = new QLabel(this);
    m_updateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    // The row is the number of flags divided by three and rounded up, so that the label stands
    // below the last started line: 5 flags of a customer give (5 + 2) / 3 = 2, the 2 flags of a
    // logistics company give 4 / 3 = 1. It spans all three columns.
    flags->addWidget(m_updateLog, (flagsPlaced + 2) / 3, 0, 1, 3);

    // 其它信息
    addLine(QStringLiteral("Edit15"), QStringLiteral("开户银行："), QStringLiteral("bank"), 1);
    addLine(QStringLiteral("Edit16"), QStringLiteral("账号："), QStringLiteral("bankno"), 1);
    addLine(QStringLiteral("Edit18"), QStringLiteral("税号："), QStringLiteral("taxno"), 1);
    if (customer) {
        // Left empty here and filled by prepare(). Like the birthday it is not in m_byColumn, and
        // for a logistics company m_level stays null, which the other methods test for.
        m_level = new QComboBox(this);
        m_level->setObjectName(QStringLiteral("ComboBox6"));
        m_level->installEventFilter(this);
        forms[1]->addRow(QStringLiteral("销售价格："), m_level);
        addLine(QStringLiteral("Edit19"), QStringLiteral("服务折扣："), QStringLiteral("srate1"), 1);
        addLine(QStringLiteral("Edit20"), QStringLiteral("销售折扣："), QStringLiteral("srate2"), 1);
    }
    addBox(QStringLiteral("BoxChargeStyle"), QStringLiteral("结算方式："), QStringLiteral("chargetypeid"), 1);
    addBox(QStringLiteral("BoxInvoice"), QStringLiteral("发票类别："), QStringLiteral("invoiceid"), 1);
    addLine(QStringLiteral("Edit21"), QStringLiteral("信用金额："), QStringLiteral("creditamount"), 1);
    addLine(QStringLiteral("Edit6"), QStringLiteral("信用天数："), QStringLiteral("creditdays"), 1);
    addShown(QStringLiteral("Edit23"), QStringLiteral("应收款："), QStringLiteral("ar"));
    addShown(QStringLiteral("Edit25"), QStringLiteral("应付款："), QStringLiteral("ap"));
    addShown(QStringLiteral("Edit26"), QStringLiteral("往来余款："), QStringLiteral("balance"));
    if (customer)
        addShown(QStringLiteral("Edit22"), QStringLiteral("当前积分："), QStringLiteral("totalintegral"));

    // 自定义
    for (int i = 1; i <= 5; ++i)
        addLine(QStringLiteral("ZDY%1").arg(i), who + QStringLiteral("自定义%1：").arg(i), QStringLiteral("userdef%1").arg(i),
                2);

    if (customer) {
        // 机器档案: the customer's devices, changed here until the customer is saved.
        QWidget *page = m_pages->widget(3);
        auto *lay = new QVBoxLayout(page);
        auto *bar = new QHBoxLayout;
        // Made for customers only; a logistics company leaves it null, and the methods shared by
        // both kinds check that before using it. The changes collect in this row set until
        // sendCustomer() sends them with the customer.
        m_devices = new RowSet(this);
        m_devices->setObjectName(QStringLiteral("ClientDataSet2"));
        addCommand(QStringLiteral("addDevice"), QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N),
                   [this] { addDevice(); });
        addCommand(QStringLiteral("editDevice"), QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E),
                   [this] { editDevice(); });
        addCommand(QStringLiteral("deleteDevice"), QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D),
                   [this] { deleteDevice(); });
        addCommand(QStringLiteral("deleteAllDevices"), QStringLiteral("全部删除"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                   [this] { deleteAllDevices(); });
        // Qt's default lets a shortcut work throughout the window; this context asks for the focus
        // to be in the widget that holds the action or in one of its children. The loop runs
        // before the step and save buttons are made, so an action added along with those would not
        // be covered.
        for (auto *a : actions())
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        bar->addWidget(commandButton(QStringLiteral("addDevice"), QStringLiteral("SpeedButton34"), page));
        bar->addWidget(commandButton(QStringLiteral("editDevice"), QStringLiteral("SpeedButton35"), page));
        bar->addWidget(commandButton(QStringLiteral("deleteDevice"), QStringLiteral("SpeedButton36"), page));
        bar->addStretch();
        lay->addLayout(bar);
        m_deviceGrid = new DataGrid(page);
        m_deviceGrid->setObjectName(QStringLiteral("DBGridEh2"));
        m_deviceGrid->setRowSet(m_devices);
        m_deviceGrid->setColumns(frames::gridColumns(frames::deviceColumns(false)));
        holdCommandTo(QStringLiteral("deleteAllDevices"), m_deviceGrid);
        frames::RowStyle::install(m_deviceGrid, frames::flagSet(QStringLiteral("useflag")));
        attachPopup(m_deviceGrid->view());
        lay->addWidget(m_deviceGrid, 1);

        // 合同条款
        QWidget *terms = m_pages->widget(4);
        auto *tl = new QVBoxLayout(terms);
        auto *memo = new QPlainTextEdit(terms);
        memo->setObjectName(QStringLiteral("Memo1"));
        // Unlike the text boxes the memo gets no event filter, so Enter starts a new line in it
        // instead of moving on to the next control.
        m_byColumn.insert(QStringLiteral("content"), memo);
        tl->addWidget(memo);
    }

    // The buttons below the pages, made after them so that Tab runs down the screen:
    // the head, the pages, then the buttons.
    // They stand at the right of the head and the pages.
    auto *buttons = new QVBoxLayout;
    addStepButton(buttons, QStringLiteral("SpeedButton1"), false);
    addStepButton(buttons, QStringLiteral("SpeedButton2"), true);
    addSaveButtons(buttons);
    buttons->addStretch();
    auto *left = new QVBoxLayout;
    left->addLayout(head);
    left->addWidget(m_pages, 1);
    auto *sides = new QHBoxLayout;
    sides->addLayout(left, 1);
    sides->addLayout(buttons);
    outer->addLayout(sides);

    // The order in which Enter walks the controls, by object name. "#save" is no control but a
    // stop that moves the focus to the save button. Each page's run ends with one, so Enter in
    // Edit14 goes to the save button and not on to Edit15 on the next page. The two chains differ
    // in order as well as in length; for logistics Edit9 comes before Edit8. A name that matches
    // no control makes Enter stay where it is.
    if (customer)
        m_enterChain = {"Edit1",  "Edit2",  "Edit3",  "BoxArea", "BoxType", "BoxSource", "BoxFreight", "BoxSalesman",
                        "Edit17", "MaskEdit1", "Edit4", "Edit5", "Edit7", "Edit8", "Edit9", "Edit11", "Edit13",
                        "Edit12", "Edit10", "Edit14", "#save", "Edit15", "Edit16", "Edit18", "ComboBox6", "Edit19",
                        "Edit20", "BoxChargeStyle", "BoxInvoice", "Edit21", "Edit6", "ZDY1", "ZDY2", "ZDY3", "ZDY4",
                        "ZDY5", "#save"};
    else
        m_enterChain = {"Edit1",  "Edit2", "Edit3",  "BoxArea", "BoxSalesman", "Edit17", "Edit4", "Edit5",
                        "Edit7",  "Edit9", "Edit8",  "Edit11",  "Edit12",      "Edit13", "Edit14", "#save",
                        "Edit15", "Edit16", "Edit18", "BoxChargeStyle", "BoxInvoice", "Edit21", "Edit6", "#save",
                        "ZDY1",   "ZDY2",  "ZDY3",   "ZDY4",    "ZDY5",        "#save"};
    // A box's pick or Enter moves on along the chain too (类别 to 来源, past its "...").
    for (int i = 0; i + 1 < m_enterChain.size(); ++i)
        if (auto *b = findChild<PickerCombo *>(m_enterChain[i]); b && !m_enterChain[i + 1].startsWith(u'#')) {
            // The name is copied into the lambda because the loop index is gone by the time the
            // box moves on. The control is then looked up afresh, so no pointer to it has to be
            // kept.
            const QString next = m_enterChain[i + 1];
            b->setNextField([this, next] { return findChild<QWidget *>(next); });
        }
    resize(customer ? 674 : 668, 520);
}

// Must run before showRecord(): with no entries in the price box findData() finds nothing, and
// record() would read the level as 0. The rights are the item's number with 03 and 04 appended,
// for customers "0200203" and "0200204". Clearing first keeps a second call from doubling the
// levels.
void CompanyEditor::prepare()
{
    const QString item = isCustomer() ? QStringLiteral("02002") : QStringLiteral("02007");
    setSaveRights(HasRight(item + QStringLiteral("03")), HasRight(item + QStringLiteral("04")));
    if (m_level) {
        m_level->clear();
        for (const auto &[value, text] : priceLevels())
            m_level->addItem(text, value);
    }
}

// Reads the controls into one text per column of the kind. The type of the control found decides
// how it is read; the birthday and the level have none in the map and are told by their kind. A
// picker with nothing chosen gives its id as text, an unticked birthday gives an empty text, and a
// level box without a selection gives "0". The keys keep the kind's own spelling while the
// controls are found in lower case. A column without a control gives an empty text.
CompanyRecord CompanyEditor::record() const
{
    CompanyRecord r;
    for (const CompanyColumn &c : m_kind.columns) {
        QWidget *w = m_byColumn.value(c.column.toLower());
        QString v;
        if (auto *b = qobject_cast<PickerCombo *>(w))
            v = QString::number(b->chosenId());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            v = e->text();
        else if (auto *ch = qobject_cast<QCheckBox *>(w))
            v = ch->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            v = m->toPlainText();
        else if (c.kind == CompanyColumnKind::Birthday)
            v = m_hasBirthday->isChecked() ? m_birthday->date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
        else if (c.kind == CompanyColumnKind::Level)
            v = QString::number(m_level->currentIndex() < 0 ? 0 : m_level->currentData().toInt());
        r.insert(c.column, v);
    }
    return r;
}

// Fills text boxes, flags and the memo, and leaves pickers, birthday and price level as they are.
// showRecord() therefore sets those itself, and saveRecord() can put repaired texts back without
// disturbing a choice. A column absent from the record empties its box or clears its flag.
void CompanyEditor::setRecord(const CompanyRecord &r)
{
    for (const CompanyColumn &c : m_kind.columns) {
        QWidget *w = m_byColumn.value(c.column.toLower());
        const QString v = r.value(c.column);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(v);
        else if (auto *ch = qobject_cast<QCheckBox *>(w))
            ch->setChecked(v == QLatin1String("1"));
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setPlainText(v);
    }
}

bool CompanyEditor::autoCode() const { return m_autoCode->isChecked(); }

// Compares the controls as they are now with the state showRecord() kept in m_loaded. Both sides
// are read by record(), so a number that is merely written differently in the row does not count
// as a change. Devices live in their own row set and are asked separately.
bool CompanyEditor::isChanged() const
{
    return !sameCompany(m_kind, record(), m_loaded) || (m_devices && m_devices->hasChanges());
}

// Mode 1 fills the controls from the current row of the list, and mode 0 clears them to the
// defaults of a new company. Mode 2 leaves the fields as they are and takes over only the row's id
// and its last change. All modes end by taking a new baseline and loading the devices. In modes 1
// and 2 without a current row the controls and the id are left untouched.
void CompanyEditor::showRecord(int mode)
{
    RowSet *rows = m_rows;
    const bool haveRow = rows && rows->isActive() && rows->currentRow() >= 0;
    auto value = [rows](const QString &col) { return rows->fieldValue(col); };
    if (mode == 1 && haveRow) {
        CompanyRecord r;
        for (const CompanyColumn &c : m_kind.columns) {
            const QVariant v = value(c.column);
            switch (c.kind) {
            case CompanyColumnKind::Flag:
                r.insert(c.column, flagOf(v));
                break;
            // The credit days are converted to a whole number, so 30 reads "30"; other amounts go
            // through numberText. A null converts to 0 in both cases.
            case CompanyColumnKind::Amount:
                r.insert(c.column, c.column == QLatin1String("creditdays") ? QString::number(v.toLongLong())
                                                                          : frames::numberText(v.toDouble()));
                break;
            case CompanyColumnKind::Discount:
                r.insert(c.column, frames::numberText(v.toDouble()));
                break;
            default:
                r.insert(c.column, textOf(v));
            }
        }
        setRecord(r);
        // setRecord() skips the pickers, so each gets its id and its display text here, the text
        // from the row's matching by_ column. Boxes that this kind of company does not have are
        // passed over.
        for (const char *col : {"areaid", "customertypeid", "sourceid", "trafficid", "salesmanid", "chargetypeid",
                                "invoiceid"}) {
            PickerCombo *b = box(QString::fromLatin1(col));
            if (!b)
                continue;
            static const QHash<QString, QString> shown = {
                {"areaid", "by_area"},         {"customertypeid", "by_customertype"}, {"sourceid", "by_source"},
                {"trafficid", "by_traffic"},   {"salesmanid", "by_salesman"},         {"chargetypeid", "by_chargetype"},
                {"invoiceid", "by_invoice"}};
            b->setChosen(value(QString::fromLatin1(col)).toLongLong(), value(shown.value(QString::fromLatin1(col))).toString());
        }
        if (m_birthday) {
            // A null or unreadable date leaves the box unticked. Today is then set only so that
            // the calendar opens at a sensible place; record() ignores it while the box is
            // unticked.
            const QDate b = value(QStringLiteral("birthday")).toDate();
            m_hasBirthday->setChecked(b.isValid());
            m_birthday->setDate(b.isValid() ? b : workstationToday());
        }
        // The entry is found by its stored number, not by its position. A null level converts to 0
        // and selects the empty entry.
        if (m_level)
            m_level->setCurrentIndex(m_level->findData(value(QStringLiteral("sprice")).toInt()));
        for (const QString &col : {QStringLiteral("ar"), QStringLiteral("ap"), QStringLiteral("balance"),
                                   QStringLiteral("totalintegral")})
            if (auto *e = qobject_cast<QLineEdit *>(m_byColumn.value(QStringLiteral("shown:") + col)))
                e->setText(frames::numberText(value(col).toDouble()));
    }
    // The id has to be taken before loadDevices() runs below, since the devices are queried by it.
    // An invalid change time gives an empty text after the words.
    if ((mode == 1 || mode == 2) && haveRow) {
        m_companyId = value(QStringLiteral("companyid")).toLongLong();
        m_updateLog->setText(value(QStringLiteral("by_updateop")).toString() + kUpdatedAt +
                             value(QStringLiteral("updatetime")).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        m_updateLog->setVisible(true);
    }
    // Discounts start at "1", and amounts, ids and flags at "0", so that the text boxes among them
    // never start empty; everything else does. A new customer starts with the visit flag set.
    if (mode == 0) {
        m_updateLog->setVisible(false);
        CompanyRecord r;
        for (const CompanyColumn &c : m_kind.columns)
            r.insert(c.column, c.kind == CompanyColumnKind::Discount ? QStringLiteral("1")
                               : c.kind == CompanyColumnKind::Amount || c.kind == CompanyColumnKind::Id ||
                                       c.kind == CompanyColumnKind::Flag
                                   ? QStringLiteral("0")
                                   : QString());
        if (isCustomer())
            r.insert(QStringLiteral("visit"), QStringLiteral("1"));
        setRecord(r);
        // Goes over the map and not over the kind's columns, because the "shown:" figures are not
        // among those. The cast without a check holds as long as addShown is the only place that
        // makes such keys, always with a line edit.
        for (auto it = m_byColumn.constBegin(); it != m_byColumn.constEnd(); ++it) {
            if (auto *b = qobject_cast<PickerCombo *>(it.value()))
                b->setChosen(0, QString());
            if (it.key().startsWith(QStringLiteral("shown:")))
                static_cast<QLineEdit *>(it.value())->setText(QStringLiteral("0"));
        }
        // Comes after the loop above, which empties every picker; set earlier, the proposed
        // category would be lost. Without a category its name is dropped too, so that no text
        // stands beside an id of 0.
        if (PickerCombo *type = box(QStringLiteral("customertypeid")))
            type->setChosen(m_defaultTypeId, m_defaultTypeId > 0 ? m_defaultTypeName : QString());
        if (m_birthday) {
            m_hasBirthday->setChecked(false);
            m_birthday->setDate(workstationToday());
        }
        // 2 is the number of 参考售价 in priceLevels(), the level proposed for a new customer.
        if (m_level)
            m_level->setCurrentIndex(m_level->findData(2));
        m_autoCode->setChecked(true);
        // With the id at 0 loadDevices() still opens the device list, which addDevice() requires.
        // Devices can so be entered before the customer has been saved and has an id.
        m_companyId = 0;
    }
    // Must follow the last change to the controls. Anything set after this line would make a
    // record nobody has touched look changed, and the defaults of a new company would count as the
    // user's input.
    m_loaded = record();
    loadDevices();
    if (auto *e = findChild<QLineEdit *>(QStringLiteral("Edit1"))) {
        e->setFocus();
        e->setCursorPosition(e->text().size());
    }
}

// Does nothing for a logistics company, which has no devices. The sort goes first, while the row
// set is still open, and the query then reopens it for the company in m_companyId; showRecord()
// sets that id before calling.
void CompanyEditor::loadDevices()
{
    if (!m_devices)
        return;
    ClearGridSort(*m_devices);
    m_devices->close();
    OpenQuery(*m_devices, queryRequest(0, 0, 74, 1, QStringLiteral(" a.customerid=") + QString::number(m_companyId)));
}

// The order is: read and repair the fields, check them, ask for the rights, send, then update the
// list. A false answer means nothing was written to the list; the user has been told why and the
// entries stay in the dialog. True also covers an edit without changes.
bool CompanyEditor::saveRecord(int mode)
{
    CompanyRecord r = record();
    repairNumbers(m_kind, r);
    // The short name is what every list shows and the table cannot go without: an empty
    // one takes the full name, as leaving the full name box does.
    if (r.value(QStringLiteral("name")).isEmpty())
        r.insert(QStringLiteral("name"), r.value(QStringLiteral("fullname")));
    // Shows the repaired texts before the check runs, so that a message about a field refers to
    // what the user sees in it.
    setRecord(r);
    const CompanyCheck failed = checkCompany(m_kind, r, mode, m_autoCode->isChecked());
    if (!failed.message.isEmpty()) {
        ShowMessage(this, failed.message);
        focusControl(failed.control, failed.page);
        return false;
    }
    // Another role given to the company (同为厂商, 同为物流, 同为客户) takes that role's
    // add right, which the server asks too: said here as the right it is.
    static const QPair<const char *, const char *> kRoleRights[] = {
        {"customer", "0200203"}, {"provider", "0200503"}, {"express", "0200703"}};
    // A role is passed over when it is the dialog's own, is not ticked, was already ticked when an
    // existing company was loaded, or when the operator holds its right. So editing a customer
    // that is already a provider asks for nothing, while ticking 同为厂商标志 for the first time asks
    // for "0200503". For a new company the loaded state does not count, and every further role
    // ticked needs its right.
    for (const auto &[column, right] : kRoleRights) {
        const QString col = QString::fromLatin1(column);
        if (col == m_kind.roleFlag || r.value(col) != QLatin1String("1") ||
            (mode != 0 && m_loaded.value(col) == QLatin1String("1")) || HasRight(QString::fromLatin1(right)))
            continue;
        ShowMessage(this, kNoRightText);
        if (QWidget *box = m_byColumn.value(col))
            focusControl(box->objectName(), 0);
        return false;
    }
    // The id is read again from the current row, so the update goes to the company the list stands
    // on. An edit without changes returns here, before anything is sent, and leaves the row and
    // its change time alone. A new company is sent in any case.
    if (mode != 0) {
        if (m_rows && m_rows->currentRow() >= 0)
            m_companyId = m_rows->fieldValue(QStringLiteral("companyid")).toLongLong();
        if (sameCompany(m_kind, r, m_loaded) && !(m_devices && m_devices->hasChanges()))
            return true; // nothing changed: nothing sent
    }
    QString code;
    const bool sent = isCustomer() ? sendCustomer(mode, r, &code) : sendLogistics(mode, r, &code);
    // The batch is shared through detailBatch() and is not part of this dialog. It is emptied
    // after success and failure alike, so that no device changes of this save are left in it for
    // the next one.
    ClearBatch();
    if (!sent) {
        focusControl(QStringLiteral("Edit2"), -1);
        return false;
    }
    // A number drawn by the server replaces the code only if one was asked for, tested with the
    // same drawsCode() as in the request. This comes before writeBack(), which copies tablecode
    // from r into the list.
    if (mode == 0 && !code.isEmpty() && drawsCode(r, m_autoCode->isChecked())) {
        r.insert(QStringLiteral("tablecode"), code);
        findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(code);
    }
    // Has to come before the dialog shows another state: writeBack() compares the birthday with
    // m_loaded, which showRecord() replaces.
    writeBack(mode, r);
    showAfterSave(mode);
    return true;
}

// Sends the customer and all its device changes in a single call. For a new one the insert lists
// travel in master and update stays empty; for an edit it is the other way round. If only devices
// changed, the call still carries the update but marks the master as unchanged with a 0.
bool CompanyEditor::sendCustomer(int mode, const CompanyRecord &r, QString *code)
{
    ClearBatch();
    // Turns the pending rows of the device list into insert, update and delete statements in the
    // shared batch. The batch is cleared first, so that it holds this customer's devices alone.
    BuildDetailChangeLists(*m_devices, QStringLiteral("devicedetailid"));
    const QString op = QString::number(clientContext().currentStaffId());
    QVariant picNames = requestOf({"", "", "", "", "", ""}), picData, create, master, update;
    bool masterChanged = false;
    if (mode == 0) {
        const CompanyInsert lists = companyInsertLists(m_kind, r, m_autoCode->isChecked());
        create = requestOf({drawsCode(r, m_autoCode->isChecked()) ? "1" : "0", "1", op});
        master = requestOf({"aa_company", lists.columns, lists.values, companyDuplicateCondition(r, nullptr), "编号",
                            "companyid", "0"});
    } else {
        masterChanged = !sameCompany(m_kind, r, m_loaded);
        const QString own = QStringLiteral("companyid=") + QString::number(m_companyId);
        create = requestOf({"0", "1", op});
        update = requestOf({"aa_company", companySetList(m_kind, r, m_loaded), own,
                            companyDuplicateCondition(r, &m_loaded), own, "companyid", QString::number(m_companyId)});
    }
    // There is one detail table, so names and counts are arrays with one element: an insertCount
    // of 2 is sent as ["2"]. The statements are copied into the arrays here, which is why
    // saveRecord() can clear the batch after the call.
    const DetailBatch &b = detailBatch();
    QVariant names = requestArray({QStringLiteral("aa_devicedetail")});
    QVariant ic = requestArray({QString::number(b.insertCount)}), is = requestArray(b.insertStrings());
    QVariant uc = requestArray({QString::number(b.updateCount)}), us = requestArray(b.updateStrings());
    QVariant dc = requestArray({QString::number(b.deleteCount)}), ds = requestArray(b.deleteStrings());
    const auto call = [&](AppSrvDisp &d, QVariant &res) {
        return d.AA_MutliTB(mode == 0 ? 0 : 1, mode == 0 ? 0 : (masterChanged ? 1 : 0), picNames, picData, create,
                            master, update, 1, names, ic, is, uc, us, dc, ds, res);
    };
    // A new customer's save goes with the key of the new record (see frames::callServer).
    const frames::WriteAnswer a = mode == 0 ? frames::callServer(m_newRecordKey, call) : frames::callServer(call);
    // Recorded for failures as well, and before the report, so that the result is already set
    // while the message is on screen.
    clientContext().lastSrvResult = a.ok ? 0 : 1;
    if (!frames::reportWrite(this, a, frames::kSaveFailed))
        return false;
    // Element 1 of the answer is the new customer's id and element 2 its code. For an edit the id
    // is already known; the code is passed out too, but saveRecord() uses it only for a new
    // company.
    if (mode == 0)
        m_companyId = a.number(1);
    *code = a.text(2);
    return true;
}

// The simpler counterpart of sendCustomer(): one table and no devices, so it uses a plain insert
// or update and never touches the batch. The numbering series travels in the insert, and only the
// insert goes with m_newRecordKey. *code is filled for a new company only.
bool CompanyEditor::sendLogistics(int mode, const CompanyRecord &r, QString *code)
{
    const QString op = QString::number(clientContext().currentStaffId());
    frames::WriteAnswer a;
    if (mode == 0) {
        const CompanyInsert lists = companyInsertLists(m_kind, r, m_autoCode->isChecked());
        QVariant in = requestOf({"aa_company", lists.columns, lists.values, companyDuplicateCondition(r, nullptr),
                                 "编号", "companyid", drawsCode(r, m_autoCode->isChecked()) ? "1" : "0",
                                 QString::number(m_kind.numberingSeries), op, ""});
        a = frames::callServer(m_newRecordKey, [&](AppSrvDisp &d, QVariant &res) { return d.AA_Insert2(in, res); });
    } else {
        const QString own = QStringLiteral("companyid=") + QString::number(m_companyId);
        QVariant in = requestOf({"aa_company", companySetList(m_kind, r, m_loaded), own,
                                 companyDuplicateCondition(r, &m_loaded), own, "0", ""});
        a = frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_Update1(in, res); });
    }
    clientContext().lastSrvResult = a.ok ? 0 : 1;
    if (!frames::reportWrite(this, a, frames::kSaveFailed))
        return false;
    if (mode == 0) {
        m_companyId = a.number(1);
        *code = a.text(2);
    }
    return true;
}

// Brings the list in step with what the server has just stored, without querying it again. Without
// an open list nothing is done. A new company gets a new row, and so does an edit when the list
// has no current row.
void CompanyEditor::writeBack(int mode, const CompanyRecord &r)
{
    if (!m_rows || !m_rows->isActive())
        return;
    int row = m_rows->currentRow();
    if (mode == 0 || row < 0) {
        row = m_rows->appendRow();
        // The opening date is the server's day, which stamps it: the workstation's clock
        // may be a day off (its day only when the server does not answer).
        m_rows->setValue(row, u"startdate", serverToday().value_or(workstationToday()));
    }
    // The lists that open this dialog need not have every column, and a calculated one takes no
    // value. Both are skipped here, so the code below can set columns without asking first.
    auto set = [&](const QString &col, const QVariant &v) {
        if (m_rows->fieldIndex(col) >= 0 && !m_rows->isCalculated(m_rows->fieldIndex(col)))
            m_rows->setValue(row, col, v);
    };
    set(QStringLiteral("companyid"), m_companyId);
    for (const CompanyColumn &c : m_kind.columns) {
        const QString v = r.value(c.column);
        switch (c.kind) {
        // The controls give "0" for nothing chosen, whereas the row keeps a null for it; the id 5
        // goes in as the number 5.
        case CompanyColumnKind::Id:
            set(c.column, v.toLongLong() == 0 ? QVariant() : QVariant(v.toLongLong()));
            break;
        case CompanyColumnKind::Flag:
            set(c.column, v == QLatin1String("1") ? 1 : 0);
            break;
        // In an edit the row's value is replaced only when the text differs from the one loaded,
        // so an untouched birthday keeps exactly the value it was read with. A removed one becomes
        // a null date.
        case CompanyColumnKind::Birthday:
            if (v != m_loaded.value(c.column) || mode == 0)
                set(c.column, v.isEmpty() ? QVariant() : QVariant(QDate::fromString(v, QStringLiteral("yyyy-MM-dd"))));
            break;
        // These go into the row as numbers, so that the list can sort and format them; as text,
        // "10" would sort before "9". n starts at 0 so that it has a value whatever the text is.
        case CompanyColumnKind::Level:
        case CompanyColumnKind::Discount:
        case CompanyColumnKind::Amount: {
            double n = 0;
            frames::toNumber(v, &n);
            set(c.column, n);
            break;
        }
        default:
            set(c.column, v);
        }
    }
    set(QStringLiteral("namecode"), GetNameCode(r.value(QStringLiteral("name"))));
    // The reverse of the table in showRecord(), which reads these display columns back when the
    // row is opened again; the two must name the same pairs. Boxes the logistics dialog lacks
    // leave their columns untouched, and a box without a choice writes an empty name.
    static const QHash<QString, QString> shown = {
        {"areaid", "by_area"},       {"customertypeid", "by_customertype"}, {"sourceid", "by_source"},
        {"trafficid", "by_traffic"}, {"salesmanid", "by_salesman"},         {"chargetypeid", "by_chargetype"},
        {"invoiceid", "by_invoice"}};
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it)
        if (PickerCombo *b = box(it.key()))
            set(it.value(), b->chosenId() ? b->currentText() : QString());
    set(m_kind.roleFlag, 1);
    // The server stamps the change's time with its own moment.
    set(QStringLiteral("updatetime"), serverNow().value_or(workstationNow()));
    set(QStringLiteral("by_updateop"), operatorName());
    // The server holds the row already: the list keeps it as loaded.
    m_rows->acceptChanges();
    // Makes a newly appended row the current one. A following edit depends on that, since
    // saveRecord() and showRecord() take the company's id from the current row.
    m_rows->setCurrentRow(row);
}

// ---------------------------------------------------------------- devices

QString CompanyEditor::devicePhone() const
{
    // Joins the two numbers with a comma if both are filled, so 5550101 and 5550102 give
    // "5550101,5550102". With only one filled the result is that one without a comma, and with
    // neither it is empty.
    const QString phone = findChild<QLineEdit *>(QStringLiteral("Edit4"))->text();
    const QString mobile = findChild<QLineEdit *>(QStringLiteral("Edit5"))->text();
    if (!phone.isEmpty() && !mobile.isEmpty())
        return phone + QLatin1Char(',') + mobile;
    return phone.isEmpty() ? mobile : phone;
}

void CompanyEditor::runDeviceEditor(int mode)
{
    // The device editor gets the row set itself and not a copy, so what it enters appears in the
    // grid and waits there for the customer to be saved. The name and the code are taken from the
    // boxes as they stand, saved or not, and the id of a new customer is still 0.
    QVariantMap args{{QStringLiteral("editMode"), mode},
                     {QStringLiteral("customerMode"), 0},
                     {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_devices)},
                     {QStringLiteral("customerName"), findChild<QLineEdit *>(QStringLiteral("Edit1"))->text()},
                     {QStringLiteral("customerNo"), findChild<QLineEdit *>(QStringLiteral("Edit2"))->text()},
                     {QStringLiteral("customerId"), m_companyId}};
    // Only a new device is offered the customer's contact, phone and address; an existing one
    // keeps its own. The phone is left out altogether when there is none, while the other two may
    // be passed empty.
    if (mode == 0) {
        args.insert(QStringLiteral("defaultLinkman"), findChild<QLineEdit *>(QStringLiteral("Edit17"))->text());
        const QString phone = devicePhone();
        if (!phone.isEmpty())
            args.insert(QStringLiteral("defaultPhone"), phone);
        args.insert(QStringLiteral("defaultAdr"), findChild<QLineEdit *>(QStringLiteral("Edit8"))->text());
    }
    frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Devicedetail_Edit1"), args, QStringLiteral("机器资料"));
}

void CompanyEditor::addDevice()
{
    // An open list is enough here, even an empty one. editDevice() needs a row to work on and so
    // asks for a non-empty list.
    if (m_devices && m_devices->isActive())
        runDeviceEditor(0);
}

void CompanyEditor::editDevice()
{
    if (m_devices && !m_devices->isEmpty())
        runDeviceEditor(1);
}

void CompanyEditor::deleteDevice()
{
    // The question comes last in the condition, so an empty list is passed over without asking.
    // The row goes from the row set only; the server learns of it when the customer is saved.
    if (!m_devices || m_devices->isEmpty() || !AskYesNo(this, frames::kAskDelete))
        return;
    m_devices->deleteRow(m_devices->currentRow());
}

void CompanyEditor::deleteAllDevices()
{
    if (!m_devices || m_devices->isEmpty() || !AskYesNo(this, frames::kAskDeleteAll))
        return;
    // Rows are taken from the end, so that no deletion shifts the rows still to come. The two
    // control calls form a pair around the loop; a return put between them would leave the grid's
    // controls disabled.
    m_devices->disableControls();
    while (!m_devices->isEmpty())
        m_devices->deleteRow(m_devices->rowCount() - 1);
    m_devices->enableControls();
}

// ---------------------------------------------------------------- pickers of the head

void CompanyEditor::pickAddress()
{
    // The form is owned here after it has closed, so its answer can still be read from its
    // properties, and it is freed on return. A form that could not be opened and one closed
    // without confirming both leave the address as it was.
    std::unique_ptr<QWidget> picker =
        frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
    if (!picker || !picker->property("confirmed").toBool())
        return;
    findChild<QLineEdit *>(QStringLiteral("Edit8"))->setText(picker->property("addressText").toString());
    // Goes on to the control that follows Edit8 in the Enter chain, which is Edit9 for a customer
    // and Edit11 for logistics. A change to the chains has to be repeated here.
    focusControl(isCustomer() ? QStringLiteral("Edit9") : QStringLiteral("Edit11"), -1);
}

void CompanyEditor::pickCategory()
{
    const frames::TreeKindInfo *kind = frames::treeKindInfo(26);
    if (!kind)
        return;
    // Works on a copy, so that the caption set for this dialog does not alter the shared
    // description of the tree.
    frames::TreeKindInfo k = *kind;
    k.caption = QStringLiteral("客户分类");
    frames::CategoryTreeForm tree(k, true, this);
    RunDialog(&tree);
    if (!tree.confirmed())
        return;
    // Not tested for null, because the button that leads here is made only for customers, together
    // with the category box. The focus then moves to BoxSource, the next control in the customer's
    // chain.
    box(QStringLiteral("customertypeid"))->setChosen(tree.pickedId(), tree.pickedName());
    focusControl(QStringLiteral("BoxSource"), -1);
}

// ---------------------------------------------------------------- keys

void CompanyEditor::enterFrom(QWidget *w)
{
    // A control outside the chain, or at its very end, has no successor and the focus stays.
    // indexOf finds the first match, so a control may stand in the chain only once; "#save" may
    // repeat, since it is never the starting point.
    const int at = m_enterChain.indexOf(w->objectName());
    if (at < 0 || at + 1 >= m_enterChain.size())
        return;
    const QString next = m_enterChain[at + 1];
    if (next == QLatin1String("#save")) {
        focusSaveButton();
        return;
    }
    QWidget *target = findChild<QWidget *>(next);
    if (!target)
        return;
    // A control on a hidden page cannot take the focus, so its page is brought forward first:
    // Enter in Edit2 with another page open returns to the first page for Edit3. The boxes of the
    // head lie on no page, and moving to one of them leaves the open page as it is.
    for (int p = 0; p < m_pages->count(); ++p)
        if (m_pages->widget(p)->isAncestorOf(target) || m_pages->widget(p) == target->parentWidget())
            m_pages->setCurrentIndex(p);
    target->setFocus();
}

// Serves the controls that had the filter installed. Enter is consumed even when there is no next
// control, so it goes no further. Pickers are left out because they handle Enter themselves and
// move on through setNextField. Leaving a field only adjusts texts, and that event is passed on as
// usual.
bool CompanyEditor::eventFilter(QObject *o, QEvent *e)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (w && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !qobject_cast<PickerCombo *>(w)) {
            enterFrom(w);
            return true;
        }
    }
    if (w && e->type() == QEvent::FocusOut) {
        const QString name = w->objectName();
        // Null for the pickers, the date edit and the price box, which are filtered too. It is
        // used only under names that build() gives to line edits.
        auto *edit = qobject_cast<QLineEdit *>(w);
        // Only an empty short name is filled in, so one the user has typed is not overwritten when
        // the full name is corrected later.
        if (name == QLatin1String("Edit1")) {
            auto *shortName = findChild<QLineEdit *>(QStringLiteral("Edit3"));
            if (!edit->text().isEmpty() && shortName->text().isEmpty())
                shortName->setText(edit->text());
        } else if (name == QLatin1String("Edit19") || name == QLatin1String("Edit20")) {
            edit->setText(discountText(edit->text()));
        } else if (name == QLatin1String("Edit6") && isCustomer()) {
            edit->setText(daysText(edit->text()));
        }
    }
    return FrameWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------- registration

namespace {

// Takes the function that gives the kind and calls it only when a dialog is opened. Registration
// runs while static objects are still being built, so the kind need not exist by then.
FormFactory editorFactory(const CompanyKind &(*kind)())
{
    return [kind](const FormRequest &r, QWidget *owner) -> QWidget * {
        // A caller may leave any argument out: no list gives a null pointer, which the dialog
        // copes with, no mode gives 0 for a new company, and no defaults give no proposed
        // category.
        auto *rows = qobject_cast<RowSet *>(r.args.value(QStringLiteral("listRows")).value<QObject *>());
        // A new customer proposes the category selected in the caller's tree.
        const QVariantMap defaults = r.args.value(QStringLiteral("defaults")).toMap();
        return new CompanyEditor(kind(), rows, r.args.value(QStringLiteral("editMode")).toInt(),
                                 defaults.value(QStringLiteral("customertypeid")).toLongLong(),
                                 defaults.value(QStringLiteral("by_customertype")).toString(), owner);
    };
}

// The constructor of the constant below runs during static initialization, so both dialogs can be
// opened by their class name without anyone calling into this code.
struct Registration {
    Registration()
    {
        frames::FormInfo info;
        info.frame = QStringLiteral("editor");
        info.table = QStringLiteral("aa_company");
        info.key = QStringLiteral("companyid");
        info.formClass = QStringLiteral("TForm_AA_CustomerItem_Edit");
        info.caption = QStringLiteral("客户资料");
        info.reachedFrom = QStringLiteral("TForm_AA_CustomerItem");
        info.factory = editorFactory(&customerKind);
        frames::registerDeclaredForm(info);
        // The same info is used again with the frame, table and key kept, since both dialogs edit
        // aa_company. Every field that differs has to be set anew before the second registration,
        // or it would carry the customer's value.
        info.formClass = QStringLiteral("TForm_AA_ExpressItem_Edit");
        info.caption = QStringLiteral("物流资料");
        info.reachedFrom = QStringLiteral("TForm_AA_ExpressItem");
        info.factory = editorFactory(&logisticsKind);
        frames::registerDeclaredForm(info);
    }
} const registration;

} // namespace

} // namespace vendrel::client::customers
