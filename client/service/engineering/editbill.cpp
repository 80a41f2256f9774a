// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand: a header of lookup boxes over a read-only goods grid, saved as one
// SET list, fits none of the frames.
#include "client/service/engineering/editbill.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"
#include "common/billversion.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace vendrel::client::engineering {

namespace {

// Edits the header of one engineering order and saves just the fields that changed. On first show
// the window takes its order id, action and the caller's rows from dynamic properties, and load()
// fills the boxes and keeps the same values in m_loaded. Saving settles the pickers, reads the
// boxes through current(), checks them with checkHeader and lets headerChanges turn the
// differences from m_loaded into a SET list. The order's version goes along with the request, and
// an answer that the order has changed meanwhile makes the window load it again. After a save or
// such a reload, writeBack copies the boxes into the caller's current row.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Adds the surrounding quotes itself, so callers pass the bare text.
QString quoted(const QString &text) { return QLatin1Char('\'') + QuoteSql(text) + QLatin1Char('\''); }
// Ids of 0 or less mean that nothing is chosen and are written as SQL null, not as 0.
QString idOrNull(qint64 id) { return id > 0 ? QString::number(id) : QStringLiteral("null"); }

} // namespace

// Answers the first failed check together with the object name of the box to focus. The names must
// match those set in build(), or the message appears without the focus moving.
std::optional<HeaderRefusal> checkHeader(const HeaderValues &now)
{
    // The conditions are all evaluated when the array is built, and the order of the entries
    // decides which message wins. Lengths are counted in code page bytes, not characters: a
    // contact of exactly 50 bytes passes and one of 51 is refused.
    const struct {
        bool failed;
        const char *message, *control;
    } checks[] = {
        {now.billDate.trimmed().isEmpty(), "签订日期不能为空！", "DB_BillDateTime"},
        {now.customerId <= 0, "客户名称不能为空，请重新选择！", "BoxCustomer"},
        {frames::codePageBytes(now.linkman) > 50, "联系人太长！", "Edit7"},
        {frames::codePageBytes(now.phone) > 50, "联系电话太长！", "Edit8"},
        {frames::codePageBytes(now.shopNo) > 50, "厂商单号太长！", "Edit5"},
        {frames::codePageBytes(now.adr) > 100, "地址太长！", "Edit11"},
        {frames::codePageBytes(now.remark) > 500, "备注太长！", "Edit2"},
    };
    for (const auto &c : checks)
        if (c.failed)
            return HeaderRefusal{QString::fromUtf8(c.message), QString::fromLatin1(c.control)};
    return std::nullopt;
}

// Lists the columns whose value differs from the loaded one, separated by commas, and answers an
// empty string when nothing changed. If the phone goes from 123 to 456 and department 5 is
// cleared, the result is phone='456',departmentid=null.
QString headerChanges(const HeaderValues &loaded, const HeaderValues &now)
{
    QStringList set;
    auto id = [&](const char *column, qint64 was, qint64 is) {
        if (was != is)
            set << QString::fromLatin1(column) + QLatin1Char('=') + idOrNull(is);
    };
    auto text = [&](const char *column, const QString &was, const QString &is) {
        if (was != is)
            set << QString::fromLatin1(column) + QLatin1Char('=') + quoted(is);
    };
    // Written without idOrNull: saveHeader has already let checkHeader refuse an id of 0 or less,
    // so null cannot reach this column from there.
    if (loaded.customerId != now.customerId)
        set << QStringLiteral("customerid=") + QString::number(now.customerId);
    text("linkman", loaded.linkman, now.linkman);
    text("phone", loaded.phone, now.phone);
    text("adr", loaded.adr, now.adr);
    id("departmentid", loaded.departmentId, now.departmentId);
    id("salesmanid", loaded.salesmanId, now.salesmanId);
    text("shopno", loaded.shopNo, now.shopNo);
    text("remark", loaded.remark, now.remark);
    id("providerinfoid", loaded.providerInfoId, now.providerInfoId);
    // Both sides are text made with kDateFormat, so equal dates compare equal to the second.
    text("billdate", loaded.billDate, now.billDate);
    return set.join(QLatin1Char(','));
}

// Joins the two numbers without repeating one: 111 and 222 give "111,222", 111 and 111 give "111",
// and an empty phone with 222 gives "222".
QString companyPhone(const QString &phone, const QString &mobile)
{
    if (mobile.isEmpty() || mobile == phone)
        return phone;
    return phone.isEmpty() ? mobile : phone + QLatin1Char(',') + mobile;
}

// Lines that have an ordertime are painted yellow over the usual striping; an empty value leaves
// the line as it is.
frames::RowPainter goodsRowPainter()
{
    return {.stripe = frames::listStripe(),
            .colours = {{.when = [](const RowSet &rows, int row) {
                             return !rows.value(row, u"ordertime").toString().isEmpty();
                         },
                         .brush = QColor(255, 255, 0)}}};
}

namespace {

using frames::CompanyColumns;
using frames::PickerCombo;
using frames::PickerProfile;

// The EditAction value that closes the customer, its caption button and the information-fee party,
// and also keeps the serial window shut.
constexpr int kLockedAction = 200;
const QString kSaveFailed = QStringLiteral("保存失败！");
// Also appended to the typed search in customerProfile, so typing a name cannot reach companies
// that the plain list leaves out. kInfoPartyBase plays the same part for its own box.
const QString kCustomerBase = QStringLiteral("a.useflag=0 and a.customer=1 and a.companyid>1");
const QString kInfoPartyBase = QStringLiteral("a.useflag=0 and a.provider=1 and a.ichargeflag2=1");

// The typed text is looked for in six columns. The brackets around the or-chain are essential:
// without them the base condition would bind to the last comparison alone, and the other five
// would match excluded companies too.
PickerProfile customerProfile()
{
    PickerProfile p = PickerProfile::companies(CompanyColumns::Customer, kCustomerBase,
                                               QStringLiteral("该客户名称不存在，请重新选择！"));
    p.searchCondition = QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like '%%1%' or "
                                       "a.adr like '%%1%' or a.phone like '%%1%' or a.mobile like '%%1%') and ") +
                        kCustomerBase;
    p.idColumn = QStringLiteral("a.companyid");
    p.widthTimes = 2;
    return p;
}

// Searches by name and the two codes only; address and phone numbers are not looked at here,
// unlike in the customer box.
PickerProfile infoPartyProfile()
{
    PickerProfile p = PickerProfile::companies(CompanyColumns::Partner, kInfoPartyBase,
                                               QStringLiteral("该信息费结算对象不存在，请重新选择！"));
    p.searchCondition =
        QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like '%%1%') and ") +
        kInfoPartyBase;
    p.idColumn = QStringLiteral("a.companyid");
    p.widthTimes = 2;
    return p;
}

PickerProfile departmentProfile()
{
    return PickerProfile::oneColumn(25, QStringLiteral("departmentid"), QStringLiteral("该业务部门不存在，请重新选择！"));
}

// The dialog behind 修改单据. Its caller sets the properties EngineeringId, EditAction and EditOldDS
// before showing it, and finds Saved set to true after the 保存 button has succeeded.
class HeaderEditor : public frames::FrameWindow {
public:
    // Builds the widgets but loads nothing, since the order id arrives as a property after
    // construction. The RowSets come before build() because the goods grid is bound to m_lines
    // there.
    explicit HeaderEditor(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_EP_EditBill"));
        setWindowTitle(QStringLiteral("修改单据"));
        setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
        m_order = new RowSet(this);
        m_order->setObjectName(QStringLiteral("ClientDataSet1"));
        m_lines = new RowSet(this);
        m_lines->setObjectName(QStringLiteral("ClientDataSet2"));
        build();
        resize(831, 470);
        setMinimumSize(835, 500);
    }

    // Answers true when the order is stored or nothing had to be stored, and false when the window
    // should stay open: a picker did not settle, a check failed or the server refused.
    bool saveHeader()
    {
        // 保存's key leaves the focus in the box: a name typed and not picked is settled first,
        // never sent as no department or salesman while the list's row takes the typed name.
        if (!frames::settlePickers(this))
            return false;
        // A snapshot, so the values checked are the same ones that go into the SET list.
        const HeaderValues now = current();
        if (const auto refusal = checkHeader(now)) {
            ShowMessage(this, refusal->message);
            if (QWidget *w = findChild<QWidget *>(refusal->control))
                w->setFocus();
            return false;
        }
        const QString set = headerChanges(m_loaded, now);
        // Nothing changed, so no request is made and the version stays as it is; the button still
        // closes the window as saved.
        if (set.isEmpty())
            return true;
        // The entries are read by position: two fixed values, the order id, the SET list, the
        // staff id, the action and the version. An unknown version is sent as an empty string, not
        // as 0.
        QVariant in = requestOf({QStringLiteral("2"), QStringLiteral("2"), QString::number(m_id), set,
                                 QString::number(clientContext().currentStaffId()), QString::number(m_action),
                                 m_version ? QString::number(*m_version) : QString()});
        const frames::WriteAnswer a =
            frames::callServer([&](AppSrvDisp &d, QVariant &res) { return d.ISRP_EditBill(in, res); });
        ClearBatch();
        clientContext().lastSrvResult = a.ok ? 0 : -1;
        if (!frames::reportWrite(this, a, kSaveFailed)) {
            // Written since it was read: the order as it is now takes the place of what was
            // typed over the order as it was, here and in the caller's row.
            if (!a.raised && a.message == billversion::kBillChangedMeanwhile) {
                // load() replaces the boxes, m_loaded and m_version together, so the next save
                // compares with the new state and sends its version. writeBack has to follow it
                // because it reads the boxes.
                load();
                writeBack();
            }
            return false;
        }
        // Cleared first, so that an answer without a version leaves none known instead of keeping
        // the number from before the save.
        m_version.reset();
        if (const QString v = a.text(1); !v.isEmpty())
            m_version = v.toLongLong();
        writeBack();
        return true;
    }

protected:
    // The work is done on the first show alone; a later one must not reload over what has been
    // typed.
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_started)
            return;
        m_started = true;
        m_id = property("EngineeringId").toLongLong();
        m_action = property("EditAction").toInt();
        // If the property is missing or holds another type of object, the cast gives null and
        // writeBack does nothing.
        m_callerRows = qobject_cast<RowSet *>(property("EditOldDS").value<QObject *>());
        load();
        const bool locked = m_action == kLockedAction;
        m_customer->setEnabled(!locked);
        // The caption button opens a picker that sets the customer too, so it has to be disabled
        // together with the box.
        m_customerPanel->setEnabled(!locked);
        m_infoParty->setEnabled(!locked);
        // The dialog starts in 客户名称, or in 联系人 while the customer is locked.
        if (locked) {
            m_linkman->setFocus();
            m_linkman->end(false);
        } else {
            // Puts the cursor behind the text without selecting it, so the first key typed does
            // not replace the name.
            m_customer->setFocus();
            m_customer->lineEdit()->end(false);
        }
    }

    // Handles Return and the keypad's Enter for the widgets in m_enterChain. Picker boxes are not
    // in it; they get their successor through setNextField.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_enterChain.contains(o)) {
                if (QWidget *next = m_enterChain.value(o)())
                    next->setFocus();
                // The key is consumed even when there is no next box, so the widget itself does
                // not act on it.
                return true;
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

private:
    // The edit starts as a child of the window. Adding it to a layout of the header panel moves it
    // under that panel, and findChild still reaches it because it searches recursively.
    QLineEdit *lineEdit(const char *name, bool readOnly = false)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    }

    // Creates the widgets, lays them out and connects them. It runs once, from the constructor,
    // and chainEnter must stay its last step because it copies the widget pointers.
    void build()
    {
        auto *lay = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        auto *title = new QLabel(QStringLiteral("修改单据"), this);
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSize(bold.pointSize() + 4);
        title->setFont(bold);
        m_date = new QDateTimeEdit(this);
        m_date->setObjectName(QStringLiteral("DB_BillDateTime"));
        m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        m_date->setCalendarPopup(true);
        m_code = lineEdit("Edit1", true);
        m_maker = lineEdit("EditOP", true);
        top->addWidget(title);
        top->addStretch();
        top->addWidget(new QLabel(QStringLiteral("  签订日期："), this));
        top->addWidget(m_date);
        top->addWidget(new QLabel(QStringLiteral("  单据编号："), this));
        top->addWidget(m_code);
        top->addWidget(new QLabel(QStringLiteral("  制单人："), this));
        top->addWidget(m_maker);
        lay->addLayout(top);

        auto *header = new QWidget(this);
        header->setObjectName(QStringLiteral("Panel6"));
        auto *grid = new QGridLayout(header);
        m_customer = new PickerCombo(customerProfile(), header);
        m_customer->setObjectName(QStringLiteral("BoxCustomer"));
        m_customer->setStyleSheet(QStringLiteral("color: red"));
        m_linkman = lineEdit("Edit7");
        m_phone = lineEdit("Edit8");
        m_balance = lineEdit("Edit6", true);
        m_adr = lineEdit("Edit11");
        m_department = new PickerCombo(departmentProfile(), header);
        m_department->setObjectName(QStringLiteral("BoxDepartment"));
        PickerProfile salesman = PickerProfile::staff(QString(), QStringLiteral("该业务员不存在，请重新选择！"));
        // The condition is worked out when the box asks for it, so it follows the department
        // chosen at that moment, not the one at construction.
        salesman.condition = [this](const QString &typed, qint64 chosen) { return salesmanCondition(typed, chosen); };
        m_salesman = new PickerCombo(salesman, header);
        m_salesman->setObjectName(QStringLiteral("BoxSalesman"));
        m_infoParty = new PickerCombo(infoPartyProfile(), header);
        m_infoParty->setObjectName(QStringLiteral("BoxProviderinfo"));
        m_shopNo = lineEdit("Edit5");
        m_remark = lineEdit("Edit2");
        m_customerPanel = linkPanel(header, "Panel_HintCustomer", QStringLiteral("客户名称："),
                                    QStringLiteral("点击查询详细客户资料"));
        m_customerPanel->setStyleSheet(QStringLiteral("color: red"));
        QPushButton *adrPanel =
            linkPanel(header, "Panel_HintAdr", QStringLiteral("地址："), QStringLiteral("点击选择详细地址"));
        connect(m_customerPanel, &QPushButton::clicked, this, [this] { pickCustomerOrMachine(); });
        connect(adrPanel, &QPushButton::clicked, this, [this] { pickAddress(); });
        // The position in this array decides the place in the grid, so inserting an entry shifts
        // those after it.
        const struct {
            QWidget *caption;
            QWidget *control;
        } cells[] = {
            {m_customerPanel, m_customer},
            {new QLabel(QStringLiteral("联系人："), header), m_linkman},
            {new QLabel(QStringLiteral("联系电话："), header), m_phone},
            {new QLabel(QStringLiteral("客户欠款："), header), m_balance},
            {adrPanel, m_adr},
            {new QLabel(QStringLiteral("业务部门："), header), m_department},
            {new QLabel(QStringLiteral("业务员："), header), m_salesman},
            {new QLabel(QStringLiteral("信息费\n结算对象："), header), m_infoParty},
            {new QLabel(QStringLiteral("商场单号："), header), m_shopNo},
            {new QLabel(QStringLiteral("备注："), header), m_remark},
        };
        int i = 0;
        for (const auto &c : cells) {
            // Four pairs of caption and control fill a row. The department, at i=5, lands in row
            // 1, columns 2 and 3; the remark, at i=9, has its caption in row 2, column 2 and its
            // box across columns 3 to 5.
            grid->addWidget(c.caption, i / 4, (i % 4) * 2);
            grid->addWidget(c.control, i / 4, (i % 4) * 2 + 1, 1, c.control == m_remark ? 3 : 1);
            ++i;
        }
        lay->addWidget(header);

        m_goods = new DataGrid(this);
        m_goods->setObjectName(QStringLiteral("DBGridEh2"));
        m_goods->setRowSet(m_lines);
        m_goods->setColumns(frames::gridColumns({
            {.field = "ordertime", .title = "预约日期", .width = 85, .display = frames::Display::Date},
            {.field = "by_goodsstore", .title = "仓库", .width = 80},
            {.field = "by_goodsno", .title = "编号", .width = 80},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "qty", .title = "数量", .width = 60, .footer = FooterKind::Sum},
            {.field = "sn1", .title = "序列号1", .width = 100},
            {.field = "sn2", .title = "序列号2", .width = 100},
            {.field = "face", .title = "机器外观", .width = 100},
            {.field = "affix", .title = "随机附件", .width = 100},
            {.field = "remark", .title = "备注", .width = 150},
        }));
        // Set after setColumns, since it addresses column 0, the ordertime column, which has no
        // sum of its own and carries the label for the total of qty.
        m_goods->setColumnFooter(0, FooterKind::Text, QStringLiteral("合计"), true, Qt::AlignCenter);
        frames::PaintedRowStyle::install(m_goods, goodsRowPainter());
        connect(m_goods->view(), &QTableView::doubleClicked, this, [this] { openSerials(); });
        lay->addWidget(m_goods, 1);

        auto *buttons = new QHBoxLayout;
        m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
        m_save->setObjectName(QStringLiteral("BitBtn1"));
        m_save->setAutoDefault(false);
        auto *quit = new QPushButton(QStringLiteral("退出(&C)"), this);
        quit->setObjectName(QStringLiteral("BitBtn3"));
        quit->setAutoDefault(false);
        buttons->addStretch();
        buttons->addWidget(m_save);
        buttons->addWidget(quit);
        lay->addLayout(buttons);
        // Saved is set before close(), so a caller that reads it once the window has closed sees
        // the result. A failed save leaves the window open with its boxes.
        connect(m_save, &QPushButton::clicked, this, [this] {
            if (!saveHeader())
                return;
            setProperty("Saved", true);
            close();
        });
        connect(quit, &QPushButton::clicked, this, [this] { close(); });

        connect(m_customer, &PickerCombo::picked, this, [this] { customerPicked(); });
        // The salesman's own department replaces the one shown, even if another had been chosen. A
        // row without a department gives id 0 and an empty name.
        connect(m_salesman, &PickerCombo::picked, this, [this] {
            const QVariantMap row = m_salesman->chosenRow();
            m_department->setChosen(row.value(QStringLiteral("departmentid")).toLongLong(),
                                    row.value(QStringLiteral("by_department")).toString());
        });
        chainEnter();
    }

    // Enter moves on: 签订日期 → 客户名称 → 联系人 → 联系电话 → 地址 → 业务部门 → 业务员 →
    // 信息费结算对象 → 商场单号 → 备注 → 保存, past the boxes the audit desk locks; a box with
    // its list shown picks instead.
    void chainEnter()
    {
        // The pointers are copied into the list here, so the widgets must exist already. The same
        // list drives the search for the next box, which makes its order the Enter order.
        const QList<QWidget *> order = {m_date,       m_customer,  m_linkman, m_phone,  m_adr, m_department,
                                        m_salesman,   m_infoParty, m_shopNo,  m_remark, m_save};
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget *from = order[i];
            // Searches when the key is pressed, not now, because showEvent disables boxes later.
            // With the customer locked, Enter in the date goes to 联系人, and Enter in 业务员 skips on
            // to 商场单号.
            auto next = [this, order, i]() -> QWidget * {
                for (int j = i + 1; j < order.size(); ++j)
                    if (order[j]->isEnabled())
                        return order[j];
                return nullptr;
            };
            // A picker needs Enter for its own list, so it receives the function and decides
            // itself when to move on; a filter here would take the key away from it.
            if (auto *box = qobject_cast<PickerCombo *>(from)) {
                box->setNextField(next);
                continue;
            }
            from->installEventFilter(this);
            m_enterChain.insert(from, next);
        }
        // The balance is read-only and no stop in the order above, but it can still be clicked
        // into; Enter there goes on to the address.
        m_balance->installEventFilter(this);
        m_enterChain.insert(m_balance, [this]() -> QWidget * { return m_adr; });
    }

    // Builds the condition for the salesman list from the typed text, the chosen id and the
    // current department.
    QString salesmanCondition(const QString &typed, qint64 chosen) const
    {
        // A chosen id is looked up by itself, without the useflag, salesman or department
        // conditions, so a salesman already on the order is found even if those would now leave
        // him out.
        if (chosen > 0)
            return QStringLiteral("(a.staffid=") + QString::number(chosen) + QLatin1Char(')');
        const qint64 department = m_department->chosenId();
        // Empty text lists the salesmen in use without a pattern. With li typed and department 5
        // chosen, the name or one of the codes must contain li, and " and a.departmentid=5" is
        // added below.
        QString c = typed.isEmpty() ? QStringLiteral(" a.useflag=0 and a.salesman=1")
                                    : frames::likeFilled(QStringLiteral(" (a.name like '%%1%' or a.namecode like "
                                                                        "'%%1%' or a.tablecode like '%%1%') and "
                                                                        "a.salesman=1 and a.useflag=0"),
                                                         typed);
        // With no department chosen the list is not narrowed, so a salesman can be picked first
        // and bring the department along.
        if (department > 0)
            c += QStringLiteral(" and a.departmentid=") + QString::number(department);
        return c;
    }

    // A caption that opens a picker: flat, the hand cursor over it, its tip as a hint.
    QPushButton *linkPanel(QWidget *parent, const char *name, const QString &caption, const QString &tip)
    {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tip);
        return b;
    }

    // The customer and machine picker on the typed customer name: a customer (1) or a
    // machine (3) fills the header's customer, department, salesman, address, contact,
    // telephone and balance.
    void pickCustomerOrMachine()
    {
        // The picker owns the rows read below, so it has to stay alive until the last value is
        // copied; the unique_ptr keeps it to the end of the method.
        const std::unique_ptr<QWidget> picker = frames::runRegisteredForm(
            this, QStringLiteral("TForm_AA_CustomerItem_Select2"),
            {{QStringLiteral("PresetCustomer"), m_customer->currentText()}}, QStringLiteral("选择客户、机器资料"));
        if (!picker)
            return;
        const int result = picker->property("pickResult").toInt();
        const bool machine = result == 3;
        RowSet *rows = picker->findChild<RowSet *>(machine ? QStringLiteral("ClientDataSet3")
                                                            : QStringLiteral("ClientDataSet1"));
        // The boxes stay untouched unless the result is 1 or 3 and the matching RowSet has a
        // current row.
        if ((result != 1 && !machine) || !rows || rows->isEmpty() || rows->currentRow() < 0)
            return;
        // The first of the columns the picker's rows have (the customer and machine lists
        // name a few of them differently).
        auto value = [&](std::initializer_list<const char16_t *> fields) {
            // The first field that exists decides, even if its value is empty; a later name is not
            // a fallback for a blank. With none present, the result converts to 0 or an empty
            // text.
            for (const char16_t *f : fields)
                if (rows->fieldIndex(QStringView(f)) >= 0)
                    return rows->fieldValue(QStringView(f));
            return QVariant();
        };
        auto text = [&](const char16_t *field) { return value({field}).toString(); };
        m_customer->setChosen(value({machine ? u"customerid" : u"companyid"}).toLongLong(),
                              machine ? text(u"by_customer") : text(u"name"));
        // Values missing from the chosen row clear the box, so nothing of the previous customer
        // remains beside the new one.
        m_department->setChosen(value({u"by_departmentid", u"departmentid"}).toLongLong(), text(u"by_department"));
        m_salesman->setChosen(value({u"by_salesmanid", u"salesmanid"}).toLongLong(), text(u"by_salesman"));
        m_adr->setText(text(u"adr"));
        m_linkman->setText(text(u"linkman"));
        // For a customer, phone and mobile are joined by companyPhone; a machine's row is taken
        // with its phone alone.
        m_phone->setText(machine ? text(u"phone") : companyPhone(text(u"phone"), text(u"mobile")));
        m_balance->setText(frames::numberText(value({u"by_balance", u"balance"}).toDouble()));
        m_remark->setFocus();
        m_remark->end(false);
    }

    // Replaces the address text and nothing else, then moves the focus to the department, the next
    // stop after the address. Leaving the picker unconfirmed keeps the typed address.
    void pickAddress()
    {
        const std::unique_ptr<QWidget> p =
            frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
        if (!p || !p->property("confirmed").toBool())
            return;
        m_adr->setText(p->property("addressText").toString());
        m_department->setFocus();
    }

    // Runs when a customer is picked in the box and overwrites contact, phone, address,
    // department, salesman and balance, including text typed before. Fields absent from the row
    // become empty or 0.
    void customerPicked()
    {
        const QVariantMap row = m_customer->chosenRow();
        auto text = [&](const char *field) { return row.value(QString::fromLatin1(field)).toString(); };
        m_department->setChosen(row.value(QStringLiteral("departmentid")).toLongLong(), text("by_department"));
        m_salesman->setChosen(row.value(QStringLiteral("salesmanid")).toLongLong(), text("by_salesman"));
        m_linkman->setText(text("linkman"));
        m_phone->setText(companyPhone(text("phone"), text("mobile")));
        m_adr->setText(text("adr"));
        m_balance->setText(frames::numberText(row.value(QStringLiteral("balance")).toDouble()));
    }

    // Reads header and goods lines again and resets everything that saving compares against. It
    // serves the first show and the reload after a refused save.
    void load()
    {
        const QString own = QStringLiteral(" a.engineeringid=") + QString::number(m_id);
        ClearGridSort(*m_order);
        OpenQuery(*m_order, queryRequest(0, 0, 193, 1, own));
        ClearGridSort(*m_lines);
        OpenQuery(*m_lines, queryRequest(0, 0, 194, 1, own));
        // Without a header row the boxes, m_loaded and m_version keep their earlier values;
        // reading row 0 below needs this check.
        if (!m_order->isActive() || m_order->isEmpty())
            return;
        auto text = [this](const char16_t *field) { return m_order->value(0, QStringView(field)).toString(); };
        auto id = [this](const char16_t *field) { return m_order->value(0, QStringView(field)).toLongLong(); };
        const QDateTime date = m_order->value(0, u"billdate").toDateTime();
        // The boxes further down are filled from these same values, so headerChanges finds no
        // difference until something is edited.
        m_loaded = {.customerId = id(u"customerid"),
                    .departmentId = id(u"departmentid"),
                    .salesmanId = id(u"salesmanid"),
                    .providerInfoId = id(u"providerinfoid"),
                    .linkman = text(u"linkman"),
                    .phone = text(u"phone"),
                    .adr = text(u"adr"),
                    .shopNo = text(u"shopno"),
                    .remark = text(u"remark"),
                    .billDate = date.isValid() ? date.toString(kDateFormat) : QString()};
        m_version.reset();
        // The version column may be absent from the answer; m_version then stays empty, which is
        // not the same as version 0.
        if (const int v = m_order->fieldIndex(QString::fromLatin1(billversion::kColumn)); v >= 0)
            m_version = m_order->value(0, v).toLongLong();
        m_date->setDateTime(date);
        m_code->setText(text(u"billcode"));
        m_maker->setText(text(u"by_op"));
        m_customer->setChosen(m_loaded.customerId, text(u"by_customer"));
        m_department->setChosen(m_loaded.departmentId, text(u"by_department"));
        m_salesman->setChosen(m_loaded.salesmanId, text(u"by_salesman"));
        m_infoParty->setChosen(m_loaded.providerInfoId, text(u"by_providerinfo"));
        m_linkman->setText(m_loaded.linkman);
        m_phone->setText(m_loaded.phone);
        m_adr->setText(m_loaded.adr);
        m_shopNo->setText(m_loaded.shopNo);
        m_remark->setText(m_loaded.remark);
        m_balance->setText(frames::numberText(m_order->value(0, u"by_customerbalance").toDouble()));
    }

    // Collects the boxes in the same form as m_loaded, so the two can be compared field by field.
    // Pickers give their chosen id, not the text shown in them.
    HeaderValues current() const
    {
        HeaderValues v;
        v.customerId = m_customer->chosenId();
        v.departmentId = m_department->chosenId();
        v.salesmanId = m_salesman->chosenId();
        v.providerInfoId = m_infoParty->chosenId();
        v.linkman = m_linkman->text();
        v.phone = m_phone->text();
        v.adr = m_adr->text();
        v.shopNo = m_shopNo->text();
        v.remark = m_remark->text();
        // An unchanged date keeps the loaded text (seconds and all) and is not sent.
        const QString shown = m_date->dateTime().toString(kDateFormat);
        // An invalid date becomes an empty text, which checkHeader refuses.
        v.billDate = m_date->dateTime().isValid() ? shown : QString();
        return v;
    }

    // The caller's row shows the new texts at once, and holds the parties' ids with their
    // names: the desk's settlements open on the order's customer and information-fee
    // party. Its date stays as it was.
    void writeBack()
    {
        // Null if the caller gave no rows or they have been destroyed since.
        RowSet *rows = m_callerRows.data();
        if (!rows || rows->isEmpty() || rows->currentRow() < 0)
            return;
        const int r = rows->currentRow();
        const HeaderValues now = current();
        const std::pair<const char16_t *, qint64> ids[] = {{u"customerid", now.customerId},
                                                           {u"departmentid", now.departmentId},
                                                           {u"salesmanid", now.salesmanId},
                                                           {u"providerinfoid", now.providerInfoId}};
        // The desks' rows differ in their columns, so a field that is not there is skipped. An id
        // of 0 or less is stored as an empty value, as the SET list writes null for it.
        for (const auto &[field, id] : ids)
            if (rows->fieldIndex(QStringView(field)) >= 0)
                rows->setValue(r, QStringView(field), id > 0 ? QVariant(id) : QVariant());
        const struct {
            const char16_t *field;
            QString text;
        } values[] = {{u"by_customer", m_customer->currentText()},
                      {u"linkman", m_linkman->text()},
                      {u"phone", m_phone->text()},
                      {u"adr", m_adr->text()},
                      {u"by_department", m_department->currentText()},
                      {u"by_salesman", m_salesman->currentText()},
                      {u"remark", m_remark->text()},
                      {u"by_providerinfo", m_infoParty->currentText()},
                      {u"shopno", m_shopNo->text()}};
        // The picker names are the texts shown in the boxes; saveHeader has settled the pickers
        // before this runs, so they belong to the ids written above.
        for (const auto &v : values)
            if (rows->fieldIndex(QStringView(v.field)) >= 0)
                rows->setValue(r, QStringView(v.field), v.text);
        rows->acceptChanges();
    }

    // Opens the serial numbers of this order on a double click in the goods grid.
    void openSerials()
    {
        // The action is tested first, so with the locked action the right is not asked for at all.
        if (m_action == kLockedAction || !CheckRight(QStringLiteral("3000109"), this))
            return;
        frames::runRegisteredForm(this, QStringLiteral("TForm_EP_Engineeringsn"),
                                  {{QStringLiteral("EngineeringId"), m_id}}, QStringLiteral("序列号明细"));
    }

    RowSet *m_order;
    RowSet *m_lines;
    QDateTimeEdit *m_date = nullptr;
    QLineEdit *m_code = nullptr, *m_maker = nullptr, *m_linkman = nullptr, *m_phone = nullptr, *m_balance = nullptr,
              *m_adr = nullptr, *m_shopNo = nullptr, *m_remark = nullptr;
    PickerCombo *m_customer = nullptr, *m_department = nullptr, *m_salesman = nullptr, *m_infoParty = nullptr;
    DataGrid *m_goods = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_customerPanel = nullptr;
    // Maps a widget to a function that finds its successor at the moment of the key press;
    // eventFilter looks it up by the watched object.
    QHash<QObject *, std::function<QWidget *()>> m_enterChain;
    // A QPointer, because the rows belong to the caller and it becomes null by itself when they
    // are destroyed.
    QPointer<RowSet> m_callerRows;
    // The values as last read by load(), against which the changes are worked out.
    HeaderValues m_loaded;
    std::optional<qint64> m_version; // the order's version as read or as the last save left it
    // Like m_action, 0 until the first show reads the properties, so nothing that needs the order
    // may run in the constructor.
    qint64 m_id = 0;
    int m_action = 0;
    bool m_started = false;
};

// Registers the window under the form class by which it is opened. It stands after HeaderEditor
// because the registrar needs the complete type.
const frames::DialogRegistrar<HeaderEditor> headerEditor([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_EP_EditBill");
    info.caption = QStringLiteral("修改单据");
    info.query = 193;
    info.reachedFrom = QStringLiteral("TForm_EP_Control, TForm_EP_Finish");
    return info;
}());

} // namespace

} // namespace vendrel::client::engineering
