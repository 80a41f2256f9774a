// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_CustomerItem_Edit2 ("新增资料"): a new company of any role from a handful of
// fields, opened by the bill and order forms whose company box names a company that
// does not exist yet. Arguments: the role boxes CheckBox1 (customer) … CheckBox5
// (member) as booleans, a role box to lock ("lockedRole", its name), and either the
// texts Edit1 / Edit2 / Edit4 / Edit3 or "typed", the caller's box text split into
// name and telephone. Answers the properties "saved", "companyId" and the texts of its
// boxes. The code is drawn from the series of the first ticked role (1 customers, 2
// manufacturers and shops, 3 logistics companies); the server grants each ticked role
// by its add right, the dialog tests them first.
#include "client/customers/quickadd.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"
#include "client/frames/categorytree.h"
#include "client/session/appsrvdisp.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::customers {

namespace {

// A role's index in kRoles is also its index in QuickAddRecord::roles and the argument of box(),
// so the three must keep the same order.
struct Role {
    const char *box;
    const char *caption;
    const char *column;
    const char *right; // empty: none
};
// checkQuickAdd asks for the rights of the first four rows only, which is why the last row can do
// without one. quickAddLists reads rows 0 to 2 by position to choose the series, so moving a row
// changes both the rights asked for and the numbering.
constexpr Role kRoles[] = {{"CheckBox1", "客户标志", "customer", "0200203"},
                           {"CheckBox2", "厂商标志", "provider", "0200503"},
                           {"CheckBox3", "商场标志", "shop", "0200503"},
                           {"CheckBox4", "物流标志", "express", "0200703"},
                           {"CheckBox5", "会员标志", "memberflag", ""}};

} // namespace

// The characters are sorted one by one, wherever they stand, and each part keeps their order.
// "Acme 555-12" gives the name "Acme " with its blank and the telephone "555-12", while "A2 Shop
// 77" gives "A Shop " and "277", since a digit inside the name goes over as well.
QPair<QString, QString> splitTypedCompany(const QString &typed)
{
    QString name, phone;
    for (const QChar ch : typed) {
        // isDigit() is also true for digits of other scripts and for full-width ones. The bound of
        // 128 leaves those in the name.
        if (ch.isDigit() && ch.unicode() < 128)
            phone += ch;
        else if (ch == QLatin1Char('-'))
            phone += ch;
        else
            name += ch;
    }
    return {name, phone};
}

// Builds both lists in step, so that the value at a position belongs to the column at that
// position. Texts pass through SqlLiteral and numbers go in bare. The function reads neither the
// clock nor the session: the caller hands in the time and the staff id.
QuickAddRequest quickAddLists(const QuickAddRecord &r, const QDateTime &now, qint64 op)
{
    QStringList cols, vals;
    auto add = [&](const QString &c, const QString &v) {
        cols << c;
        vals << v;
    };
    add(QStringLiteral("name"), SqlLiteral(r.name));
    // The form has one name box, so the full name starts out equal to the name.
    add(QStringLiteral("fullname"), SqlLiteral(r.name));
    add(QStringLiteral("namecode"), SqlLiteral(GetNameCode(r.name)));
    add(QStringLiteral("startdate"), SqlLiteral(now.date().toString(QStringLiteral("yyyy-MM-dd"))));
    add(QStringLiteral("updatetime"), SqlLiteral(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    add(QStringLiteral("updateopid"), QString::number(op));
    // An optional text left empty is not named in the insert at all, rather than written as an
    // empty string.
    if (!r.linkman.isEmpty())
        add(QStringLiteral("linkman"), SqlLiteral(r.linkman));
    // The single telephone box fills both columns.
    if (!r.phone.isEmpty()) {
        add(QStringLiteral("phone"), SqlLiteral(r.phone));
        add(QStringLiteral("mobile"), SqlLiteral(r.phone));
    }
    if (!r.adr.isEmpty())
        add(QStringLiteral("adr"), SqlLiteral(r.adr));
    // Only ticked roles are named, each with the value 1.
    for (int i = 0; i < 5; ++i)
        if (r.roles[i])
            add(QString::fromLatin1(kRoles[i].column), QStringLiteral("1"));
    // Zero stands for no category picked.
    if (r.customerTypeId != 0)
        add(QStringLiteral("customertypeid"), QString::number(r.customerTypeId));
    // This goes past add() on purpose: the columns end up one longer than the values, and the
    // server supplies the missing last value. Anything added after this line would break that
    // pairing.
    cols << QStringLiteral("tablecode");
    // The first match wins: customer and manufacturer together give 1, shop and logistics together
    // give 2, logistics alone gives 3. The last branch also takes a record with no role, or with
    // the member role alone, but checkQuickAdd refuses both before save() gets here.
    const int series = r.roles[0] ? 1 : (r.roles[1] || r.roles[2]) ? 2 : 3;
    return {cols.join(QLatin1Char(',')), vals.join(QLatin1Char(',')), series};
}

// The tests run in a fixed order and the first failure returns. *control is set ahead of each
// group of tests, so a refusal leaves it naming the box at fault. It is written on every path, so
// the pointer must not be null.
QString checkQuickAdd(const QuickAddRecord &r, QString *control)
{
    // The loop stops at 4 because the member role has no right to ask for. Rights come before the
    // texts, so an operator who may not add the role is told so before being asked to correct
    // anything.
    for (int i = 0; i < 4; ++i)
        if (r.roles[i] && !HasRight(QString::fromLatin1(kRoles[i].right))) {
            *control = QString();
            return kNoRightText;
        }
    *control = QStringLiteral("Edit1");
    if (r.name.isEmpty())
        return QStringLiteral("名称不能为空，请重新输入！");
    // The limit counts bytes of the code page, not characters. Where a character takes two bytes,
    // 25 of them make 50 and pass, and 26 make 52 and are refused.
    if (frames::codePageBytes(r.name) > 50)
        return QStringLiteral("名称太长，请重新输入！");
    *control = QStringLiteral("Edit2");
    if (frames::codePageBytes(r.linkman) > 50)
        return QStringLiteral("联系人太长！");
    *control = QStringLiteral("Edit4");
    if (frames::codePageBytes(r.phone) > 50)
        return QStringLiteral("联系电话太长！");
    *control = QStringLiteral("Edit3");
    if (frames::codePageBytes(r.adr) > 100)
        return QStringLiteral("地址太长！");
    *control = QString();
    // The member tick does not count here: a company must be at least one of customer,
    // manufacturer, shop or logistics company. No text box is at fault, so control has been
    // emptied first.
    if (!r.roles[0] && !r.roles[1] && !r.roles[2] && !r.roles[3])
        return QStringLiteral("请确定单位标志！");
    return QString();
}

// The widgets are mostly not kept as members. They are found again by object name through box()
// and edit(), so the names set here must match those in kRoles, record(), save(), eventFilter()
// and apply().
QuickAddDialog::QuickAddDialog(QWidget *owner) : FrameWindow(owner)
{
    setObjectName(QStringLiteral("TForm_AA_CustomerItem_Edit2"));
    setWindowTitle(QStringLiteral("新增资料"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Makes one named text row and hooks it to eventFilter, which moves the focus on Enter. The
    // rows are added in the order Edit1, Edit2, Edit4, Edit3, the same as the chain in that
    // filter.
    auto edit = [this, form](const QString &name, QWidget *label) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->installEventFilter(this);
        form->addRow(label, e);
        return e;
    };
    edit(QStringLiteral("Edit1"), new QLabel(QStringLiteral("名称："), this));
    edit(QStringLiteral("Edit2"), new QLabel(QStringLiteral("联系人："), this));
    edit(QStringLiteral("Edit4"), new QLabel(QStringLiteral("联系电话："), this));
    // The label of the address row is itself a button that opens the address picker. The address
    // can still be typed by hand.
    auto *adr = new QPushButton(QStringLiteral("地址"), this);
    adr->setObjectName(QStringLiteral("Panel_HintAdr"));
    adr->setFlat(true);
    // An auto-default button in a dialog can be clicked by Enter. It is switched off on every push
    // button here because Enter is used to walk through the fields.
    adr->setAutoDefault(false);
    adr->setCursor(Qt::PointingHandCursor);
    adr->setToolTip(QStringLiteral("点击选择详细地址"));
    connect(adr, &QPushButton::clicked, this, [this] { pickAddress(); });
    edit(QStringLiteral("Edit3"), adr);
    auto *typeRow = new QHBoxLayout;
    m_typeLabel = new QLabel(QStringLiteral("客户类别："), this);
    m_typeLabel->setObjectName(QStringLiteral("Label2"));
    m_type = new QLineEdit(this);
    m_type->setObjectName(QStringLiteral("Edit5"));
    // The box only displays the category's name. The id that is saved sits in m_customerTypeId,
    // and pickCategory sets the two together.
    m_type->setEnabled(false);
    m_typeButton = new QToolButton(this);
    m_typeButton->setObjectName(QStringLiteral("SpeedButton3"));
    m_typeButton->setText(QStringLiteral("..."));
    m_typeButton->setToolTip(QStringLiteral("选择类别"));
    connect(m_typeButton, &QToolButton::clicked, this, [this] { pickCategory(); });
    typeRow->addWidget(m_type, 1);
    typeRow->addWidget(m_typeButton);
    form->addRow(m_typeLabel, typeRow);
    lay->addLayout(form);
    auto *roles = new QHBoxLayout;
    for (const Role &r : kRoles) {
        auto *c = new QCheckBox(QString::fromUtf8(r.caption), this);
        c->setObjectName(QString::fromLatin1(r.box));
        roles->addWidget(c);
    }
    lay->addLayout(roles);
    // This must follow the loop above, since box(0) finds the check box by name and would return
    // null before it exists.
    connect(box(0), &QCheckBox::toggled, this, [this] { showCategory(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_save->setObjectName(QStringLiteral("BitBtn2"));
    m_save->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BitBtn3"));
    cancel->setAutoDefault(false);
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    // A caller that reads the property after a cancelled dialog thus finds false, not a missing
    // value.
    setProperty("saved", false);
    showCategory();
}

// The role is an index into kRoles, 0 to 4, and is not checked.
QCheckBox *QuickAddDialog::box(int role) const
{
    return findChild<QCheckBox *>(QString::fromLatin1(kRoles[role].box));
}

// Returns null for a name that no text box bears. The callers use the result unchecked, so they
// must pass existing names.
QLineEdit *QuickAddDialog::edit(const QString &name) const { return findChild<QLineEdit *>(name); }

void QuickAddDialog::showCategory()
{
    const bool on = box(0)->isChecked();
    m_typeLabel->setVisible(on);
    m_type->setVisible(on);
    m_typeButton->setVisible(on);
}

QuickAddRecord QuickAddDialog::record() const
{
    QuickAddRecord r;
    r.name = edit(QStringLiteral("Edit1"))->text();
    r.linkman = edit(QStringLiteral("Edit2"))->text();
    r.phone = edit(QStringLiteral("Edit4"))->text();
    r.adr = edit(QStringLiteral("Edit3"))->text();
    for (int i = 0; i < 5; ++i)
        r.roles[i] = box(i)->isChecked();
    r.customerTypeId = m_customerTypeId;
    return r;
}

// Checks, sends and, on success, publishes the answer and closes. It returns false after a refusal
// or a failed write, and the dialog then stays open with its texts for another try.
bool QuickAddDialog::save()
{
    // One snapshot serves both the check and the lists, so what is sent is what was checked.
    const QuickAddRecord r = record();
    QString control;
    const QString refused = checkQuickAdd(r, &control);
    if (!refused.isEmpty()) {
        ShowMessage(this, refused);
        // The name is empty when no text box is to blame, as with a missing right or no role
        // ticked. The focus then stays where it is.
        if (!control.isEmpty())
            edit(control)->setFocus();
        return false;
    }
    const qint64 op = clientContext().currentStaffId();
    const QuickAddRequest lists = quickAddLists(r, workstationNow(), op);
    ClearBatch();
    QVariant pic = requestOf({"", "", "", "", "", ""}), data, update;
    // The series chosen from the roles travels here, apart from the column lists, for the drawing
    // of the code.
    QVariant create = requestOf({"1", QString::number(lists.series), QString::number(op)});
    QVariant master = requestOf({"aa_company", lists.columns, lists.values, "companyid<0", "编号", "companyid", "0"});
    QVariant none;
    // The key is a member and not a local, so a second press of the save button after a lost
    // answer passes the same key again.
    const frames::WriteAnswer a = frames::callServer(m_newCompanyKey, [&](AppSrvDisp &d, QVariant &res) {
        QVariant n1, n2, n3, n4, n5, n6, n7;
        return d.AA_MutliTB(0, 0, pic, data, create, master, update, 0, n1, n2, n3, n4, n5, n6, n7, res);
    });
    clientContext().lastSrvResult = a.ok ? 0 : 1;
    // This stands before the result is examined, so it runs after a failed write too.
    ClearBatch();
    if (!frames::reportWrite(this, a, frames::kSaveFailed)) {
        edit(QStringLiteral("Edit1"))->setFocus();
        return false;
    }
    // Number 1 of the answer is taken as the new company's id.
    m_companyId = a.number(1);
    m_saved = true;
    setProperty("saved", true);
    setProperty("companyId", m_companyId);
    // The operator may have changed the texts that came in as arguments, so the final ones are
    // handed back under the same names. All properties are set before close(), so they are there
    // once the dialog has ended.
    for (const char *name : {"Edit1", "Edit2", "Edit3", "Edit4"})
        setProperty(name, edit(QString::fromLatin1(name))->text());
    close();
    return true;
}

void QuickAddDialog::pickCategory()
{
    const frames::TreeKindInfo *kind = frames::treeKindInfo(26);
    if (!kind)
        return;
    // The table entry is const and shared, so the caption is changed on a copy.
    frames::TreeKindInfo k = *kind;
    k.caption = QStringLiteral("客户分类");
    frames::CategoryTreeForm tree(k, true, this);
    RunDialog(&tree);
    // Leaving the tree without confirming keeps an earlier pick.
    if (!tree.confirmed())
        return;
    m_customerTypeId = tree.pickedId();
    m_type->setText(tree.pickedName());
}

void QuickAddDialog::pickAddress()
{
    // The picker comes back to this function's ownership, so its properties can still be read
    // after its window has closed. It is destroyed on return.
    std::unique_ptr<QWidget> picker =
        frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
    // The picked address replaces the whole text of the box and is not appended to it.
    if (picker && picker->property("confirmed").toBool())
        edit(QStringLiteral("Edit3"))->setText(picker->property("addressText").toString());
}

// Enter walks the text boxes: from Edit4, at position 2, to Edit3, at position 3, and from there
// to the save button, or to cancel if saving is disabled.
bool QuickAddDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static const QStringList chain = {"Edit1", "Edit2", "Edit4", "Edit3"};
            const int at = chain.indexOf(o->objectName());
            if (at >= 0 && at + 1 < chain.size())
                edit(chain[at + 1])->setFocus();
            else if (at >= 0)
                (m_save->isEnabled() ? static_cast<QWidget *>(m_save)
                                     : findChild<QPushButton *>(QStringLiteral("BitBtn3")))
                    ->setFocus();
            // The key is consumed, so it does not also reach the text box or the window.
            return true;
        }
    }
    return FrameWindow::eventFilter(o, e);
}

// Fills the new dialog from the caller's arguments. A role the caller leaves out is unticked, as a
// missing value converts to false.
void QuickAddDialog::apply(const QVariantMap &args)
{
    for (int i = 0; i < 5; ++i)
        box(i)->setChecked(args.value(QString::fromLatin1(kRoles[i].box)).toBool());
    const QString locked = args.value(QStringLiteral("lockedRole")).toString();
    if (auto *b = findChild<QCheckBox *>(locked))
        b->setEnabled(false);
    // The typed name is put into the contact box as well. A part that came out empty leaves its
    // box alone.
    if (args.contains(QStringLiteral("typed"))) {
        const auto [name, phone] = splitTypedCompany(args.value(QStringLiteral("typed")).toString());
        if (!name.isEmpty()) {
            edit(QStringLiteral("Edit1"))->setText(name);
            edit(QStringLiteral("Edit2"))->setText(name);
        }
        if (!phone.isEmpty())
            edit(QStringLiteral("Edit4"))->setText(phone);
    }
    // Coming after "typed", a text passed by its box name overrides the part split from it.
    for (const char *name : {"Edit1", "Edit2", "Edit3", "Edit4"})
        if (args.contains(QString::fromLatin1(name)))
            edit(QString::fromLatin1(name))->setText(args.value(QString::fromLatin1(name)).toString());
    showCategory();
}

namespace {

// The constant below is built during static initialisation, which registers the form by its class
// name without a call from elsewhere in this file.
struct Registration {
    Registration()
    {
        frames::FormInfo info;
        info.formClass = QStringLiteral("TForm_AA_CustomerItem_Edit2");
        info.frame = QStringLiteral("editor");
        info.caption = QStringLiteral("新增资料");
        info.table = QStringLiteral("aa_company");
        info.key = QStringLiteral("companyid");
        info.reachedFrom = QStringLiteral("TForm_SS_Sale1_Edit1");
        // The arguments are applied before the dialog is returned, so it is already filled when it
        // is first shown.
        info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
            auto *d = new QuickAddDialog(owner);
            d->apply(r.args);
            return d;
        };
        frames::registerDeclaredForm(info);
    }
} const registration;

} // namespace

} // namespace vendrel::client::customers
