// SPDX-License-Identifier: GPL-3.0-or-later
// 事务登记 (TForm_OA_Job_Reg): one job at a time, a job type and a customer required,
// saved as a new bill of family 6 (the server gives the code and the state). The hidden
// popup item 导入来电信息 takes the caller the incoming-call desk handed over (the main
// window's CallerData) into a fresh job. Written by hand: an entry form of pickers
// without a grid.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/helplink.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/customerchoice.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/session/appsrvdisp.h"
#include "common/text.h"
#include "platform/net/socketconnection.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

namespace vendrel::client::office {

namespace {

using frames::PickerCombo;
using frames::PickerProfile;

// These texts are shown to the user as they stand. The refusals are used in the order in which
// save tests its boxes, the question belongs to the quick add of a customer.
const QString kNoRight = QStringLiteral("您没有此项权限，请联系管理员！");
const QString kNoJobType = QStringLiteral("事务类别不能为空！");
const QString kNoCustomer = QStringLiteral("客户名称不能为空！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长！");
const QString kContentTooLong = QStringLiteral("内容太长！");
const QString kContactTooLong = QStringLiteral("联系人太长！");
const QString kPhoneTooLong = QStringLiteral("电话太长！");
const QString kAddressTooLong = QStringLiteral("地址太长！");
const QString kSaved = QStringLiteral("保存成功！");
const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kCustomerAsk = QStringLiteral("该客户资料不存在，是否新增？");
// Company 1 is the temporary customer, whom takeTemporaryCustomer reads by his id. The id test
// keeps him out of the customer box, so a job reaches him through 临时客户 or an imported call and not
// by a search.
const QString kCustomers = QStringLiteral("a.useflag=0 and a.customer=1 and a.companyid>1");

// A text as an SQL literal, its content passed through QuoteSql. The date and the typed texts that
// save puts into its value list go through here, while ids go in as plain numbers.
QString quoted(const QString &s) { return QLatin1Char('\'') + QuoteSql(s) + QLatin1Char('\''); }

// The phone of a customer row: phone, then "," and the mobile when it differs.
QString joinedPhone(const QVariantMap &row)
{
    QString phone = row.value(QStringLiteral("phone")).toString();
    const QString mobile = row.value(QStringLiteral("mobile")).toString();
    // A phone "8888" with the mobile "139" gives "8888,139". Two equal numbers give one, and an
    // empty phone gives "139" without a leading comma.
    if (!mobile.isEmpty() && mobile != phone)
        phone += (phone.isEmpty() ? QString() : QStringLiteral(",")) + mobile;
    return phone;
}

// A job lives in the boxes alone until save turns them into a column list and a value list for the
// server. A customer can come from the picker, the chooser, the quick add, the 临时客户 button or an
// imported call, and these ways end in the same boxes, several of them through takeCustomer. The
// two radio buttons decide whether the customer box is open or locked. After a successful save
// newJob empties the window for the next job, and after a failed one the boxes stay filled.
class JobRegistration : public frames::FrameWindow {
public:
    // The order matters: the boxes and commands are made first, because layOut places them by
    // pointer and by command name and chainEnter links them. newJob comes last, since it fills the
    // boxes and may set off the radio buttons' handlers.
    explicit JobRegistration(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_OA_Job_Reg"));
        setWindowTitle(QStringLiteral("事务登记"));
        setMinimumSize(835, 500);
        m_date = new QDateTimeEdit(this);
        m_date->setObjectName(QStringLiteral("DB_BillDateTime"));
        m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        m_code = line(QStringLiteral("Edit1"), true);
        m_formal = new QRadioButton(QStringLiteral("正式客户"), this);
        m_formal->setObjectName(QStringLiteral("RadioButton1"));
        m_temporary = new QRadioButton(QStringLiteral("临时客户"), this);
        m_temporary->setObjectName(QStringLiteral("RadioButton2"));
        m_type = picker(QStringLiteral("BoxRepairmode"),
                        PickerProfile::oneColumn(54, QStringLiteral("jobtypeid"), QStringLiteral("该事务类别不存在，请重新选择！")));
        PickerProfile customers = PickerProfile::companies(frames::CompanyColumns::Customer, kCustomers, QString());
        // Called for a name that was typed but matches no customer, so that such a name ends as a
        // new customer or as an empty box.
        customers.leftUnchosen = [this](PickerCombo &) { addTypedCustomer(); };
        m_customer = picker(QStringLiteral("BoxCustomer"), customers);
        m_contact = line(QStringLiteral("Edit7"));
        m_phone = line(QStringLiteral("Edit8"));
        m_address = line(QStringLiteral("Edit11"));
        m_debt = line(QStringLiteral("Edit6"), true);
        m_department = picker(QStringLiteral("BoxDepartment"),
                              PickerProfile::oneColumn(25, QStringLiteral("departmentid"), QStringLiteral("该业务部门不存在，请重新选择！")));
        // The salesmen of the chosen department only (all of them with none chosen).
        PickerProfile salesmen = PickerProfile::staff(QStringLiteral("a.useflag=0 and a.salesman=1"),
                                                      QStringLiteral("该业务员不存在，请重新选择！"));
        salesmen.searchCondition =
            QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like '%%1%')");
        // The copy is taken while the lambda is made, after searchCondition is set and before
        // condition is. So plain holds the three-column search but not this lambda, and a change
        // to the profile made further down would not reach the copy.
        salesmen.condition = [this, plain = salesmen](const QString &typed, qint64 chosen) {
            // With nothing typed and a salesman already chosen, the lookup asks for that one by
            // his id. The department is left out here, so he is found even when he belongs to
            // another one.
            if (typed.isEmpty() && chosen != 0)
                return frames::chosenCondition(plain, chosen);
            QString c = frames::pickerCondition(plain, typed);
            // The department is read at each lookup, so a new choice counts from the next search
            // on. Department 3 adds " and a.departmentid=3", and with none chosen the id is 0 and
            // nothing is added.
            if (m_department->chosenId() > 0)
                c += QStringLiteral(" and a.departmentid=") + QString::number(m_department->chosenId());
            return c;
        };
        m_salesman = picker(QStringLiteral("BoxSalesman"), salesmen);
        m_operator = line(QStringLiteral("EditOP"), true);
        m_remark = line(QStringLiteral("Edit2"));
        m_content = new QPlainTextEdit(this);
        m_content->setObjectName(QStringLiteral("Memo1"));
        m_content->setPlaceholderText(QStringLiteral("请输入事务内容"));
        connect(m_customer, &PickerCombo::picked, this, [this] { takeCustomer(m_customer->chosenRow()); });
        // The reverse of the filter above: a salesman found without a department brings his own
        // with him, so the two boxes agree.
        connect(m_salesman, &PickerCombo::picked, this, [this] {
            const QVariantMap row = m_salesman->chosenRow();
            m_department->setChosen(row.value(QStringLiteral("departmentid")).toLongLong(),
                                    row.value(QStringLiteral("by_department")).toString());
        });
        // Both buttons have the window as parent, so Qt makes them exclusive and a switch sends
        // toggled to both. Each handler therefore acts only when its own button goes on. Checking
        // a button that is already on sends nothing.
        connect(m_temporary, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                takeTemporaryCustomer();
        });
        connect(m_formal, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            // The box is opened before it gets the focus, as a disabled widget cannot take it. The
            // temporary customer is dropped, so the job has no customer until a formal one is
            // picked.
            m_customer->setEnabled(true);
            m_customer->setChosen(0, QString());
            m_customer->setFocus();
        });
        addCommand(QStringLiteral("newJob"), QStringLiteral("新单(&N)"), QKeySequence(), [this] { newJob(); }, false);
        addCommand(QStringLiteral("save"), QStringLiteral("保存新增(&S)"), QKeySequence(), [this] { save(); }, false);
        addStandardCommand(frames::cmd::close, [this] { close(); }, false);
        command(frames::cmd::close)->setText(QStringLiteral("退出(&C)")); // Esc, and Alt+C on its button
        // Never shown: the main window runs it by the menu's name and the item's caption,
        // so it lives in the window's own PopupMenu1 (a second menu of that name would be
        // passed over).
        QAction *import = popup()->addAction(QStringLiteral("导入来电信息"), this, [this] { importCall(); });
        import->setObjectName(QStringLiteral("N1"));
        import->setVisible(false);
        // The commands have to exist by now, because the buttons of the bottom bar are made from
        // them by name.
        layOut();
        chainEnter();
        newJob();
    }

private:
    // Enter (and a pick) moves on: 事务类别 → 客户名称 (联系人 while it is locked) → 联系人 →
    // 联系电话 → 地址 → 客户欠款 → 业务部门 → 业务员 → 制单人 → 备注 → 事务内容.
    void chainEnter()
    {
        // The target is worked out at the moment of the move and not fixed here, because the
        // customer box is locked and opened while the window is in use.
        m_type->setNextField([this]() -> QWidget * {
            return m_customer->isEnabled() ? static_cast<QWidget *>(m_customer) : m_contact;
        });
        m_customer->setNextField([this] { return m_contact; });
        m_department->setNextField([this] { return m_salesman; });
        m_salesman->setNextField([this] { return m_operator; });
        // The pickers have their own next field, so only the plain line boxes are linked here. The
        // two ways hand over to each other: 客户欠款 leads into the department picker, and the
        // salesman picker leads back to 制单人.
        const std::pair<QWidget *, QWidget *> steps[] = {{m_contact, m_phone},     {m_phone, m_address},
                                                         {m_address, m_debt},      {m_debt, m_department},
                                                         {m_operator, m_remark},   {m_remark, m_content}};
        auto *enter = new EnterChain(this);
        for (const auto &[from, to] : steps)
            enter->link(from, to);
    }

    QLineEdit *line(const QString &name, bool readOnly = false)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        if (readOnly) { // the button face, as a box one cannot type into
            QPalette p = e->palette();
            p.setColor(QPalette::Base, p.color(QPalette::Button));
            e->setPalette(p);
        }
        return e;
    }
    PickerCombo *picker(const QString &name, const PickerProfile &p)
    {
        auto *c = new PickerCombo(p, this);
        c->setObjectName(name);
        return c;
    }
    void layOut()
    {
        auto *grid = new QGridLayout;
        // A logical column takes two grid columns, the caption and then its box: column 1 lands in
        // grid columns 2 and 3. The widgets put into the grid directly below have to count in grid
        // columns.
        auto add = [&](int row, int col, const char *label, QWidget *w) {
            grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, col * 2);
            grid->addWidget(w, row, col * 2 + 1);
        };
        add(0, 0, "  登记时间：", m_date);
        add(0, 1, "  单据编号：", m_code);
        auto *kinds = new QHBoxLayout;
        kinds->addWidget(m_formal);
        kinds->addWidget(m_temporary);
        grid->addLayout(kinds, 1, 1);
        add(2, 0, "事务类别：", m_type);
        // The caption is itself the way to the chooser, so it is placed by hand in grid column 2,
        // where add would put a plain label, with the box beside it in column 3.
        grid->addWidget(link(QStringLiteral("Panel_HintCustomer"), QStringLiteral("客户名称"),
                             QStringLiteral("点击查询详细客户资料"), [this] { chooseCustomer(); }),
                        2, 2);
        grid->addWidget(m_customer, 2, 3);
        add(3, 0, "联系人：", m_contact);
        add(3, 1, "联系电话：", m_phone);
        grid->addWidget(link(QStringLiteral("Panel_HintAdr"), QStringLiteral("地址"),
                             QStringLiteral("点击选择详细地址"), [this] { chooseAddress(); }),
                        4, 0);
        grid->addWidget(m_address, 4, 1);
        add(4, 1, "客户欠款：", m_debt);
        add(5, 0, "业务部门：", m_department);
        add(5, 1, "业务员：", m_salesman);
        add(6, 0, "制单人：", m_operator);
        add(6, 1, "备注：", m_remark);
        grid->addWidget(new QLabel(QStringLiteral("事务内容："), this), 7, 0, Qt::AlignTop);
        // The text box covers grid columns 1 to 3, the full width beside its caption.
        grid->addWidget(m_content, 7, 1, 1, 3);
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(grid, 1);
        auto *bar = new QHBoxLayout;
        auto *help = NewHelpLink(this, QStringLiteral("Label5"), [this] { ShowKnowledgeRetrieval(windowTitle()); });
        bar->addWidget(help);
        bar->addStretch();
        bar->addWidget(commandButton(QStringLiteral("newJob"), QStringLiteral("BitBtn4"), this));
        bar->addWidget(commandButton(QStringLiteral("save"), QStringLiteral("BitBtn1"), this));
        bar->addWidget(commandButton(frames::cmd::close, QStringLiteral("BitBtn3"), this));
        lay->addLayout(bar);
    }

    // A caption that acts as a link: bold with the hand while the mouse is over it, its
    // balloon tip, the dialog on a click.
    QLabel *link(const QString &name, const QString &caption, const QString &tip, std::function<void()> run)
    {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Panel | QFrame::Raised);
        l->setAlignment(Qt::AlignCenter);
        InstallHintBalloon(l, tip, this);
        InstallHintPanel(l, std::move(run));
        return l;
    }

    // 客户名称: the customer chooser; a chosen customer makes the job a formal customer's.
    void chooseCustomer()
    {
        const std::optional<QVariantMap> row = frames::chooseCustomer(this);
        // Without a chosen row the window stays as it was, the kind of customer included.
        if (!row)
            return;
        // This has to come before the customer is set: switching from 临时客户 runs the handler that
        // opens the box and empties it, which would wipe out a customer set earlier.
        if (!m_formal->isChecked())
            m_formal->setChecked(true);
        QVariantMap r = *row;
        // The chooser's row can carry the department's id as by_departmentid, while takeCustomer
        // reads departmentid. Without the copy the department could be shown by its name with the
        // id 0, and save would leave it out.
        if (r.contains(QStringLiteral("by_departmentid")))
            r.insert(QStringLiteral("departmentid"), r.value(QStringLiteral("by_departmentid")));
        m_customer->setChosen(r.value(QStringLiteral("companyid")).toLongLong(),
                              r.value(QStringLiteral("name")).toString());
        takeCustomer(r);
        m_customer->setFocus();
        // The cursor goes to the end without a selection, so that the next key does not overwrite
        // the chosen name.
        m_customer->lineEdit()->end(false);
    }

    // 地址: the address picker's text, then on to the department.
    void chooseAddress()
    {
        auto w =
            frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
        // The form answers through its properties. If it could not be opened or was not confirmed,
        // the typed address and the focus stay where they are.
        if (!w || !w->property("confirmed").toBool())
            return;
        m_address->setText(w->property("addressText").toString());
        m_department->setFocus();
    }

    // Leaving the customer box with a typed name that is no customer: the quick add, or
    // the box emptied.
    void addTypedCustomer()
    {
        // The name is read before the question and the quick add open, and it is given to the
        // quick add together with the address already typed.
        const QString typed = m_customer->currentText();
        m_debt->setText(QStringLiteral("0"));
        std::optional<frames::QuickAddedCustomer> made;
        if (AskYesNo(this, kCustomerAsk))
            made = frames::quickAddCustomer(this, typed, m_address->text(), false);
        // Both a no to the question and a quick add that was given up end here. The box is emptied
        // so that no name stands in it without an id; save then asks for a customer.
        if (!made) {
            m_customer->setChosen(0, QString());
            return;
        }
        // The new customer's contact, phone and address replace what was typed. The department and
        // the salesman are not touched here.
        m_customer->setChosen(made->id, made->name);
        m_contact->setText(made->linkman);
        m_phone->setText(made->phone);
        m_address->setText(made->adr);
    }

    // Runs when the window opens, for 新单, after a successful save and before a call is taken over.
    void newJob()
    {
        m_newJobKey.forget(); // another job: a lost save of the last one is not its own
        // If the formal button is already on, this sets off no handler, so the customer box is
        // opened and emptied explicitly below as well.
        m_formal->setChecked(true);
        m_customer->setEnabled(true);
        for (PickerCombo *c : {m_type, m_customer, m_department, m_salesman})
            c->setChosen(0, QString());
        for (QLineEdit *e : {m_contact, m_phone, m_address, m_remark})
            e->clear();
        m_content->clear();
        m_debt->setText(QStringLiteral("0"));
        m_operator->setText(clientContext().op().name);
        // Only a preview for the user: save does not send the code.
        m_code->setText(PreviewBillCode(29));
        // The workstation's time is a proposal that can be changed in the box; save sends what the
        // box then holds as billdate.
        m_date->setDateTime(workstationNow());
        m_type->setFocus();
    }

    // Fills the boxes that depend on the customer and overwrites what was typed in them. The
    // customer box itself is the caller's task. A field the row lacks reads as 0 or as an empty
    // text, which clears its box, so a row put together by hand has to use these names.
    void takeCustomer(const QVariantMap &row)
    {
        m_department->setChosen(row.value(QStringLiteral("departmentid")).toLongLong(),
                                row.value(QStringLiteral("by_department")).toString());
        m_salesman->setChosen(row.value(QStringLiteral("salesmanid")).toLongLong(),
                              row.value(QStringLiteral("by_salesman")).toString());
        m_contact->setText(row.value(QStringLiteral("linkman")).toString());
        m_phone->setText(joinedPhone(row));
        m_address->setText(row.value(QStringLiteral("adr")).toString());
        m_debt->setText(frames::numberText(row.value(QStringLiteral("balance")).toDouble()));
    }

    // 临时客户: the temporary customer's record. Unread, the job has no customer (the
    // locked box would otherwise keep the formal customer picked before, and the save
    // would file the job under him).
    void takeTemporaryCustomer()
    {
        // The box is locked before the record is asked for, so it is locked whether or not the
        // record can be read.
        m_customer->setEnabled(false);
        if (!QuerySharedDataset2(44, QStringLiteral(" a.companyid=1")) || clientContext().cltCDS2.isEmpty()) {
            m_customer->setChosen(0, QString());
            m_debt->setText(QStringLiteral("0"));
            return;
        }
        // This refers to the client's shared dataset, which a later shared query can fill anew.
        // The values needed are therefore copied into a row of their own before the other boxes
        // are set.
        const RowSet &r = clientContext().cltCDS2;
        m_customer->setChosen(1, r.value(0, QStringLiteral("name")).toString());
        QVariantMap row;
        // The mobile and the balance are not copied: joinedPhone then gives the telephone alone,
        // and the debt comes out as 0.
        for (const char *f : {"departmentid", "by_department", "salesmanid", "by_salesman", "linkman", "phone", "adr"})
            row.insert(QString::fromLatin1(f), r.value(0, QString::fromLatin1(f)));
        takeCustomer(row);
        m_phone->setText(row.value(QStringLiteral("phone")).toString());
        m_debt->setText(QStringLiteral("0"));
        m_contact->setFocus();
    }

    // The caller the desk handed over, from the window that holds CallerData.
    void importCall()
    {
        // The top-level windows are searched first, and if several hold the property the last one
        // found counts. The chain of parents is tried only while nothing was found. With no caller
        // at all the map stays empty, its customer id reads as 0, and the job becomes a temporary
        // customer's.
        QVariantMap caller;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->property("CallerData").isValid())
                caller = w->property("CallerData").toMap();
        for (QWidget *w = parentWidget(); w && caller.isEmpty(); w = w->parentWidget())
            caller = w->property("CallerData").toMap();
        // The job is emptied before the caller is filled in; the other way round his data would be
        // lost.
        newJob();
        const qint64 customer = caller.value(QStringLiteral("customerId")).toLongLong();
        if (customer <= 1) {
            // If this switches the button, takeTemporaryCustomer runs at once and fills the boxes
            // from the record of company 1. The lines below then put the caller's own data over
            // it, so they have to come after.
            m_temporary->setChecked(true);
        } else {
            m_formal->setChecked(true);
            m_customer->setChosen(customer, QString());
        }
        // The ids 0 and 1 both become company 1, while 57 stays 57. The name shown is the
        // caller's, also when the job is filed under the temporary customer.
        m_customer->setChosen(customer <= 1 ? 1 : customer, caller.value(QStringLiteral("customerName")).toString());
        m_contact->setText(caller.value(QStringLiteral("linkman")).toString());
        m_phone->setText(caller.value(QStringLiteral("phone")).toString());
        m_address->setText(caller.value(QStringLiteral("adr")).toString());
    }

    // The steps go from the cheapest refusal to the write: the right, the pickers, the checks of
    // the boxes, then one call to the server. Every refusal returns with the boxes unchanged by
    // this method's own code, apart from what settling the pickers does.
    void save()
    {
        if (!HasRight(QStringLiteral("2400703"))) {
            ShowMessage(this, kNoRight);
            return;
        }
        // A name typed and not picked (保存新增's key leaves the focus in the box) is
        // settled first, never sent as no department or salesman.
        if (!frames::settlePickers(this))
            return;
        // The order of the rows is the order of the messages: the first refused one is shown, its
        // box gets the focus and the save stops. The ids are read here, so the pickers have to be
        // settled before. The limits are inclusive: a contact of width 50 passes, one of 51 is
        // refused.
        const struct {
            bool refused;
            QString text;
            QWidget *focus;
        } checks[] = {{m_type->chosenId() <= 0, kNoJobType, m_type},
                      {m_customer->chosenId() <= 0, kNoCustomer, m_customer},
                      {vendrel::textWidth(m_remark->text()) > 100, kRemarkTooLong, m_remark},
                      {vendrel::textWidth(m_content->toPlainText()) > 500, kContentTooLong, m_content},
                      // Their columns' bytes: the server refuses a longer one as a failure.
                      {vendrel::textWidth(m_contact->text()) > 50, kContactTooLong, m_contact},
                      {vendrel::textWidth(m_phone->text()) > 50, kPhoneTooLong, m_phone},
                      {vendrel::textWidth(m_address->text()) > 200, kAddressTooLong, m_address}};
        for (const auto &c : checks)
            if (c.refused) {
                ShowMessage(this, c.text);
                c.focus->setFocus();
                return;
            }
        // Columns and values are two lists matched by position, so whatever is added to one has to
        // be added to the other at the same place. These six are sent with every job.
        QStringList columns{QStringLiteral("billdate"), QStringLiteral("billstate"), QStringLiteral("content"),
                            QStringLiteral("opid"), QStringLiteral("jobtypeid"), QStringLiteral("customerid")};
        QStringList values{quoted(m_date->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                           QStringLiteral("0"), quoted(m_content->toPlainText()),
                           QString::number(clientContext().currentStaffId()), QString::number(m_type->chosenId()),
                           QString::number(m_customer->chosenId())};
        // An empty box leaves its column out of the insert altogether, so no empty text is written
        // for it.
        for (const auto &[column, box] : {std::pair{"linkman", m_contact}, std::pair{"phone", m_phone},
                                          std::pair{"adr", m_address}, std::pair{"remark", m_remark}})
            if (!box->text().isEmpty()) {
                columns << QString::fromLatin1(column);
                values << quoted(box->text());
            }
        // The same for the two optional pickers: an id of 0 means nothing was chosen, and the
        // column is not named.
        for (const auto &[column, box] : {std::pair{"departmentid", m_department}, std::pair{"salesmanid", m_salesman}})
            if (box->chosenId() > 0) {
                columns << QString::fromLatin1(column);
                values << QString::number(box->chosenId());
            }
        // The new job's save: sent again after its answer was lost, changed or not, it goes
        // with the first save's key (see frames::callServer).
        const frames::WriteAnswer a = frames::callServer(m_newJobKey, [&](AppSrvDisp &d, QVariant &result) {
            // The fields of the request are read by position. With no optional box filled, the
            // column list is "billdate,billstate,content,opid,jobtypeid,customerid", and the
            // values follow in that order. A comma in a typed text does no harm to the list, as it
            // stands inside the quotes of its literal.
            QVariant master = requestOf({QStringLiteral("6"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                                         QStringLiteral("jobdetailid"), columns.join(QLatin1Char(',')),
                                         values.join(QLatin1Char(',')), QStringLiteral("0"), QStringLiteral("0"),
                                         QStringLiteral("0"), QString::number(clientContext().currentStaffId()),
                                         QStringLiteral("0"), QString()});
            // A job has no grid and so no rows to send: the three remaining request arguments are
            // empty arrays.
            QVariant none = requestArray({});
            QVariant n2 = none, n3 = none;
            return d.AA_EditBill(master, none, n2, n3, result);
        });
        // Runs before the answer is looked at, after a failed save as well as after a good one.
        ClearBatch();
        // On a failure newJob is not reached, so the boxes keep the job and the key is not
        // forgotten here. The user can press save again without typing anything anew.
        if (!frames::reportWrite(this, a, kSaveFailed)) {
            m_customer->setFocus();
            return;
        }
        ShowMessage(this, kSaved);
        // Besides emptying the boxes this drops the key, so the next save counts as another job
        // and not as a repeat of this one.
        newJob();
    }

    // The window is the parent of these widgets and deletes them. The pointers have no initial
    // value, so the constructor has to set each one before a method or handler uses it.
    QDateTimeEdit *m_date;
    QLineEdit *m_code;
    QRadioButton *m_formal, *m_temporary;
    PickerCombo *m_type, *m_customer, *m_department, *m_salesman;
    QLineEdit *m_contact, *m_phone, *m_address, *m_debt, *m_operator, *m_remark;
    QPlainTextEdit *m_content;
    net::NewRecordKey m_newJobKey; // the new job's save's key, kept while its answer is lost
};

// An object at namespace scope, so the form is registered by its constructor without a call from
// elsewhere. The class name is the same text as the window's object name set in the constructor,
// and a change to one should be made to both.
const frames::DialogRegistrar<JobRegistration> registration(frames::FormInfo{
    .formClass = "TForm_OA_Job_Reg",
    .caption = "事务登记",
    .query = 125,
    .condition = " a.jobdetailid=0",
    .columns = {"jobdetailid", "billdate"}});

} // namespace

} // namespace vendrel::client::office
