// SPDX-License-Identifier: GPL-3.0-or-later
// 维修登记 (TForm_RP_Reg) and 安装登记 (TForm_IS_Reg): the desks on which clerks register
// one machine (标准模式) or several machines of one customer (批量模式) as new repair or
// installation orders. Written by hand: a desk of lookup boxes over two pages fits none
// of the frames. The two are one form over a table of their differences (FormKind).
//
// Rules of this file:
// - the form makes new orders only; one save sends every machine in one
//   ISRP_CreateBill (registration.h), the server checks the right and numbers them;
// - ids and texts taken from a picked or looked-up row are set together, so an id
//   always belongs to the text shown;
// - a machine file's state maps to 维修类别 explicitly (billTypeOfDeviceState);
// - the bill number shown at a reset is a preview (post flag 0); the voucher prints
//   the code the save answered;
// - the current incoming call is the property "CallerData" (customerId, customerName,
//   linkman, phone, adr, repairId, installId, deviceId) of the window or of the first
//   of its owners that has one (the incoming-call desk sets it on the main window before
//   the main window clicks 导入来电信息).
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/helplink.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "client/service/repair/dateedit.h"
#include "client/service/repair/lookups.h"
#include "client/service/repair/machinerow.h"
#include "client/service/repair/registration.h"
#include "client/service/repair/takeover.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace vendrel::client::repair {

namespace {

const QString kSaved = QStringLiteral("保存成功！");
const QString kNoMachines = QStringLiteral("机器资料不能为空！");
const QString kManyMachinesAsk = QStringLiteral("该序列号有多个机器，是否确定选择？");
const QString kDeleteAsk = QStringLiteral("是否确定删除数据？");
const QString kCopyNotWhole = QStringLiteral("复制份数应为整数！");
const QString kCopyNotPositive = QStringLiteral("复制份数应为大于0整数！");
// One press copies at most this many machines: a mistyped count (100000000) would
// otherwise append rows until the workstation runs out of memory.
constexpr int kMaxCopies = 9999;
// The limit is written out in the text, so it changes together with kMaxCopies.
const QString kCopyTooMany = QStringLiteral("复制份数不能大于9999！");
const QString kNothingToCopy = QStringLiteral("当前没有可以复制的信息！");
// What tells the two registrations apart.
struct FormKind {
    // The two constants below fill this struct by position, so a new field has to be added at the
    // same place in both.
    OrderKind kind;
    const char *formClass, *machineEditor;
    const char16_t *caption, *modeLabel, *billTypeLabel, *shopNoLabel;
    // The position is the value: item i is added with data i, and i is the bill type sent. An item
    // put in the middle would renumber those after it.
    QStringList billTypes; // 维修类别 / 安装类别, the item's data its bill type
    LookupBox mode;        // 维修方式 / 安装方式
    // Query number asked with "a.defaultflag=1" at each reset, to preselect the mode.
    int modeQuery;         // the default mode's list
    int codeKind;          // preview code of the bill kind
    const char *saveRight;
    // build() makes only the boxes named here. Code that touches the others goes through tick() or
    // tests check() for null.
    QStringList flags;   // the machine flags the kind has (CheckBox1 .. CheckBox3)
    // Below 0 makes the reset load the remembered index. closing() decides by install() whether to
    // save it, so a further kind has to fit both places.
    int defaultBillType; // -1: the clerk's last choice
};

// Lives as long as the program: the form keeps a reference to it and the registered factory a
// pointer.
const FormKind kRepair{OrderKind::Repair,
                       "TForm_RP_Reg",
                       "TForm_RP_Devicedetail_Edit1",
                       u"维修登记",
                       u"维修方式：",
                       u"维修类别：",
                       u"厂商单号：",
                       {QStringLiteral("保外"), QStringLiteral("保内"), QStringLiteral("售前"), QStringLiteral("免费")},
                       LookupBox::RepairMode,
                       69,
                       22,
                       "1400103",
                       {QStringLiteral("CheckBox1"), QStringLiteral("CheckBox2"), QStringLiteral("CheckBox3")},
                       -1};
// It has three bill types against the repair's four: 免费 is index 2 here and index 3 there, which
// fillMachineOfDevice has to translate.
const FormKind kInstall{OrderKind::Installation,
                        "TForm_IS_Reg",
                        "TForm_IS_Devicedetail_Edit1",
                        u"安装登记",
                        u"安装方式：",
                        u"安装类别：",
                        u"商场单号：",
                        {QStringLiteral("保外"), QStringLiteral("保内"), QStringLiteral("免费")},
                        LookupBox::InstallMode,
                        17,
                        18,
                        "0900103",
                        {QStringLiteral("CheckBox2")},
                        1};

// The grid's columns; the field names have to be those that machineRowFields gives the row set. A
// repair shows all 19, an installation 17.
QVector<GridColumn> machineColumns(OrderKind kind)
{
    auto c = [](const char *f, const char16_t *t, int w) {
        GridColumn g;
        g.field = QString::fromLatin1(f);
        g.title = QString::fromUtf16(t);
        g.width = w;
        return g;
    };
    QVector<GridColumn> columns = {c("by_brand", u"机器品牌", 80),
                                   c("by_repairtype", u"机器类别", 80),
                                   c("by_repairmodal", u"机器型号", 120),
                                   c("face", u"机器外观", 80),
                                   c("sn1", u"序列号1", 100),
                                   c("sn2", u"序列号2", 100),
                                   c("trouble", u"报称故障", 120),
                                   c("affix", u"附件", 120),
                                   c("by_shop", u"购买商场", 100),
                                   c("shopno", u"商场单号", 80),
                                   c("buydate", u"购买日期", 75),
                                   c("buyinvoiceno", u"发票号码", 80),
                                   c("producedate", u"生产日期", 75),
                                   c("installdate", u"安装日期", 75),
                                   c("timelimit", u"时限", 60),
                                   c("performancepoint", u"业绩点", 60),
                                   c("needdelivery", u"需取机标志", 75),
                                   c("needvisit", u"需回访标志", 75),
                                   c("repeatrepair", u"返修标志", 75)};
    if (kind == OrderKind::Installation) {
        // Index 6 is 报称故障, counted from 0 in the list above. A column inserted before it moves the
        // index; the removal below goes by name and does not depend on the order.
        columns[6] = c("installcontent", u"安装内容", 120);
        columns.removeIf([](const GridColumn &g) {
            return g.field == QLatin1String("needdelivery") || g.field == QLatin1String("repeatrepair");
        });
    }
    return columns;
}

// A row of a query as texts, ids and numbers by column name.
struct RowView {
    // A reference, not a copy: the row set has to outlive the view. No row number is given to
    // fieldValue, so the values are those of the row current at the time of the call. A null reads
    // as an empty text or 0.
    const RowSet &rows;
    QString text(const char *c) const { return rows.fieldValue(QString::fromLatin1(c)).toString(); }
    qint64 id(const char *c) const { return rows.fieldValue(QString::fromLatin1(c)).toLongLong(); }
    double number(const char *c) const { return rows.fieldValue(QString::fromLatin1(c)).toDouble(); }
    QDate date(const char *c) const
    {
        // The column may arrive as a date with time, a date or a text. Of a text only the first
        // ten characters count: "2024-03-05 14:20:00" gives 2024-03-05. A null or anything
        // unreadable gives an invalid date, which setDate passes on as no value.
        const QVariant v = rows.fieldValue(QString::fromLatin1(c));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        if (v.typeId() == QMetaType::QDate)
            return v.toDate();
        return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    }
};

// The window finds its controls by object name, so the names given in build() are the links
// between the methods. Ids are held by m_lookups beside the texts of the boxes, the batch machines
// by m_rows. Pickers, references and calls only fill these; header() and the machine readers
// collect them again at the save, and resetRegistration() empties the form for the next order.
class RegistrationForm : public frames::FrameWindow {
public:
    // m_rows exists before the body runs because build() hands it to the grid, and build() comes
    // before the reset because the reset looks up every control by name.
    RegistrationForm(const FormKind &kind, QWidget *owner) : FrameWindow(owner), m_kind(kind), m_rows(new RowSet(this))
    {
        setObjectName(QString::fromLatin1(kind.formClass));
        setWindowTitle(caption());
        setMinimumSize(835, 500);
        m_rows->setObjectName(QStringLiteral("ClientDataSet2"));
        build();
        resetRegistration();
    }

protected:
    void closing() override
    {
        // A tip still open would otherwise stay on the screen after its window.
        DestroyCurrentBalloonTip();
        // Remembers the bill type under the caption for the next reset; the first argument 1
        // saves, 0 loads. An installation starts at its fixed default, so nothing is stored for
        // it.
        if (!install())
            LoadOrSaveSearchMode(1, caption(), billTypeBox()->currentIndex());
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Works when the field is left and not at each key. The event is passed on afterwards, so
        // the box still handles its own loss of focus.
        if (e->type() == QEvent::FocusOut) {
            const QString n = o->objectName();
            if (n == QLatin1String("Edit4"))
                serialLookup();
            else if (n == QLatin1String("Edit12") || n == QLatin1String("Edit14") || n == QLatin1String("Edit13")) {
                // The cast relies on these three names being line edits, as build() makes them. A
                // text such as "abc" or "-5" becomes "0" here, before the save or the copy reads
                // it.
                auto *edit = static_cast<QLineEdit *>(o);
                edit->setText(checkedNumberText(edit->text()));
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

private:
    // ------------------------------------------------------------ controls

    bool install() const { return m_kind.kind == OrderKind::Installation; }
    QString caption() const { return QString::fromUtf16(m_kind.caption); }
    void tick(const char *name, bool on) const
    {
        // A missing box is passed over, so the fills can set every flag for both kinds: for an
        // installation only CheckBox2 has an effect.
        if (QCheckBox *c = check(name))
            c->setChecked(on);
    }

    // Gives null for an unknown name, and the callers use the result untested: a line edit renamed
    // in build() has to be renamed in each call as well.
    QLineEdit *edit(const char *name) const { return findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QCheckBox *check(const char *name) const { return findChild<QCheckBox *>(QString::fromLatin1(name)); }
    NullableDateEdit *dateEdit(const char *name) const
    {
        // Found as the Qt base class and cast down without a check. That holds because the date
        // boxes are all made by the date helper in build() as NullableDateEdit.
        return static_cast<NullableDateEdit *>(findChild<QDateTimeEdit *>(QString::fromLatin1(name)));
    }
    QComboBox *billTypeBox() const { return findChild<QComboBox *>(QStringLiteral("BoxBillType")); }
    QTabWidget *pages() const { return findChild<QTabWidget *>(QStringLiteral("PageControl1")); }
    QRadioButton *radio(int i) const
    {
        // 1 is 正式客户; any other number gives 临时客户.
        return findChild<QRadioButton *>(i == 1 ? QStringLiteral("RadioButton1") : QStringLiteral("RadioButton2"));
    }
    // Index 1 is 批量模式 because build() adds the standard page first. The order of the two addTab
    // calls is therefore part of the save's logic.
    bool batch() const { return pages()->currentIndex() == 1; }
    frames::PickerCombo *box(LookupBox b) const { return m_lookups->box(b); }

    void build()
    {
        // Comes first, since the lookup boxes and link panels placed below are made by it.
        m_lookups = new RepairLookups(RepairForm::Registration, this);
        auto *outer = new QVBoxLayout(this);

        // The top bar.
        auto *top = new QHBoxLayout;
        auto *formal = new QRadioButton(QStringLiteral("正式客户"), this);
        formal->setObjectName(QStringLiteral("RadioButton1"));
        auto *temporary = new QRadioButton(QStringLiteral("临时客户"), this);
        temporary->setObjectName(QStringLiteral("RadioButton2"));
        // toggled fires for the button going off as well as for the one going on; the test of on
        // lets just the newly chosen kind act. m_silentSwitch holds the fill back while code sets
        // the button.
        connect(formal, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_silentSwitch)
                switchCustomerMode(true);
        });
        connect(temporary, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_silentSwitch)
                switchCustomerMode(false);
        });
        top->addWidget(formal);
        top->addWidget(temporary);
        // Makes a named line edit; the name is what edit() finds later, so each one may occur only
        // once in the window.
        auto line = [this](const char *name, QWidget *parent, bool readOnly = false) {
            auto *e = new QLineEdit(parent);
            e->setObjectName(QString::fromLatin1(name));
            e->setReadOnly(readOnly);
            return e;
        };
        auto date = [](const char *name, QWidget *parent, bool withTime) {
            auto *d = new NullableDateEdit(withTime, parent);
            d->setObjectName(QString::fromLatin1(name));
            return d;
        };
        top->addWidget(new QLabel(QStringLiteral("登记时间："), this));
        top->addWidget(date("DB_BillDateTime", this, true));
        // The code, the operator and the mode share the bar's width alike: the two line
        // boxes took it all, and the mode's drop-down box kept room for three characters.
        top->addWidget(new QLabel(QStringLiteral("单据编号："), this));
        top->addWidget(line("Edit1", this, true), 1);
        top->addWidget(new QLabel(QStringLiteral("制单人："), this));
        top->addWidget(line("EditOP", this, true), 1);
        top->addWidget(new QLabel(QString::fromUtf16(m_kind.modeLabel), this));
        top->addWidget(box(m_kind.mode), 1);
        outer->addLayout(top);

        // The customer and order header.
        auto *head = new QWidget(this);
        head->setObjectName(QStringLiteral("Panel6"));
        auto *hg = new QGridLayout(head);
        int row = 0, col = 0;
        // Places label and field as a pair in the next free cells; row and col are shared by
        // reference and run on from call to call. With 4 pairs a row, the fourth pair takes grid
        // columns 6 and 7, then col returns to 0 and the fifth pair starts row 1.
        auto place = [&row, &col](QGridLayout *g, QWidget *label, QWidget *field, int columns) {
            g->addWidget(label, row, col * 2);
            g->addWidget(field, row, col * 2 + 1);
            if (++col == columns) {
                col = 0;
                ++row;
            }
        };
        auto label = [](const QString &t, QWidget *parent, bool red = false) {
            auto *l = new QLabel(t, parent);
            if (red)
                frames::markNeeded(l);
            return l;
        };
        box(LookupBox::Customer)->setStyleSheet(QStringLiteral("QComboBox { color: red; }"));
        place(hg, m_lookups->linkPanel(LinkPanel::Customer), box(LookupBox::Customer), 4);
        place(hg, label(QStringLiteral("联系人："), head), line("Edit7", head), 4);
        place(hg, label(QStringLiteral("联系电话："), head), line("Edit8", head), 4);
        place(hg, m_lookups->linkPanel(LinkPanel::Adr), line("Edit11", head), 4);
        QLineEdit *balance = line("Edit6", head, true);
        place(hg, label(QStringLiteral("客户欠款："), head), balance, 4);
        auto *billType = new QComboBox(head);
        billType->setObjectName(QStringLiteral("BoxBillType"));
        // The index is stored as the item's data too: the fills choose by index, header() reads
        // the data, and the two agree as long as both are i.
        for (int i = 0; i < m_kind.billTypes.size(); ++i)
            billType->addItem(m_kind.billTypes[i], i);
        place(hg, label(QString::fromUtf16(m_kind.billTypeLabel), head), billType, 4);
        place(hg, label(QStringLiteral("预约时间："), head), date("DBDateTimeEditEh3", head, true), 4);
        place(hg, label(QStringLiteral("自编号："), head), line("Edit3", head), 4);
        place(hg, label(QStringLiteral("单据来源："), head), box(LookupBox::Source), 4);
        place(hg, label(QStringLiteral("优先级："), head), box(LookupBox::Priority), 4);
        place(hg, label(QStringLiteral("业务部门："), head), box(LookupBox::Department), 4);
        place(hg, label(QStringLiteral("业务员："), head), box(LookupBox::Salesman), 4);
        place(hg, label(QStringLiteral("备注："), head), line("Edit2", head), 4);
        outer->addWidget(head);

        // 标准模式: one machine.
        auto *tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("PageControl1"));
        auto *standard = new QWidget(tabs);
        standard->setObjectName(QStringLiteral("Panel10"));
        auto *sg = new QGridLayout(standard);
        // The second grid starts again at the top left; without this its first field would land
        // where the header's last one ended.
        row = col = 0;
        place(sg, label(QStringLiteral("机器品牌："), standard, true), box(LookupBox::Brand), 3);
        place(sg, label(QStringLiteral("机器类别："), standard), box(LookupBox::RepairType), 3);
        place(sg, m_lookups->linkPanel(LinkPanel::RepairModal), box(LookupBox::RepairModal), 3);
        place(sg, m_lookups->linkPanel(LinkPanel::Face), m_lookups->textBox(TextBox::Face), 3);
        auto *snRow = new QWidget(standard);
        auto *snLayout = new QHBoxLayout(snRow);
        snLayout->setContentsMargins(0, 0, 0, 0);
        QLineEdit *sn1 = line("Edit4", snRow);
        auto *snCount = new QLabel(QStringLiteral("0"), snRow);
        snCount->setObjectName(QStringLiteral("LBSNCount"));
        snLayout->addWidget(sn1, 1);
        snLayout->addWidget(snCount);
        // textChanged comes for texts set by code too, so m_currentSn1 follows the pickers' fills
        // as well as the typing. The count beside the box is in code page bytes, which for Chinese
        // text is more than the number of characters.
        connect(sn1, &QLineEdit::textChanged, this, [this, snCount](const QString &t) {
            m_currentSn1 = t;
            snCount->setText(QString::number(frames::codePageBytes(t)));
        });
        place(sg, m_lookups->linkPanel(LinkPanel::SN1), snRow, 3);
        place(sg, label(QStringLiteral("序列号2："), standard), line("Edit9", standard), 3);
        // The one field that differs in kind: an installation describes its work where a repair
        // describes the fault.
        if (install())
            place(sg, label(QStringLiteral("安装内容："), standard), installContentBox(*m_lookups, standard), 3);
        else
            place(sg, m_lookups->linkPanel(LinkPanel::Trouble), m_lookups->textBox(TextBox::Trouble), 3);
        place(sg, m_lookups->linkPanel(LinkPanel::Affix), m_lookups->textBox(TextBox::Affix), 3);
        place(sg, label(QStringLiteral("购买商场："), standard), box(LookupBox::Shop), 3);
        place(sg, label(QString::fromUtf16(m_kind.shopNoLabel), standard), line("Edit5", standard), 3);
        place(sg, label(QStringLiteral("购买日期："), standard), date("DBDateTimeEditEh4", standard, false), 3);
        place(sg, label(QStringLiteral("发票号码："), standard), line("Edit10", standard), 3);
        place(sg, label(QStringLiteral("生产日期："), standard), date("DBDateTimeEditEh1", standard, false), 3);
        place(sg, label(QStringLiteral("安装日期："), standard), date("DBDateTimeEditEh2", standard, false), 3);
        place(sg, label(QStringLiteral("时限(天)："), standard), line("Edit12", standard), 3);
        place(sg, label(QStringLiteral("业绩点："), standard), line("Edit14", standard), 3);
        auto *flags = new QHBoxLayout;
        for (const auto &[name, caption] :
             {std::pair{"CheckBox1", u"需取机标志"}, std::pair{"CheckBox2", u"需回访标志"},
              std::pair{"CheckBox3", u"返修标志"}}) {
            // For an installation this leaves 需回访标志 as the only flag.
            if (!m_kind.flags.contains(QLatin1String(name)))
                continue;
            auto *c = new QCheckBox(QString::fromUtf16(caption), standard);
            c->setObjectName(QString::fromLatin1(name));
            flags->addWidget(c);
        }
        auto *help = NewHelpLink(standard, QStringLiteral("Label3"), [this] { ShowKnowledgeRetrieval(caption()); });
        flags->addWidget(help);
        // The 16 fields above fill rows 0 to 4 and one place of row 5, so row is 5 here and the
        // flags go to row 6, across all six grid columns (three pairs).
        sg->addLayout(flags, row + 1, 0, 1, 6);
        tabs->addTab(standard, QStringLiteral("标准模式"));

        // 批量模式: the machine rows.
        auto *batchPage = new QWidget(tabs);
        batchPage->setObjectName(QStringLiteral("TabSheet2"));
        auto *bl = new QVBoxLayout(batchPage);
        // The row set gets its fields before the grid is bound to it, so the columns set below
        // find theirs.
        m_rows->setFields(machineRowFields(m_kind.kind));
        m_grid = new DataGrid(batchPage);
        m_grid->setObjectName(QStringLiteral("DBGridEh2"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(machineColumns(m_kind.kind));
        m_grid->setEvenRowColour(true);
        // Cells are not edited in place: rows change through the machine editor, the copies and
        // the references.
        m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] { editRows(1); });
        bl->addWidget(m_grid, 1);
        auto *batchBar = new QHBoxLayout;
        auto *gridMenu = new QMenu(this);
        gridMenu->setObjectName(QStringLiteral("PopupMenu2"));
        // Makes one action for the context menu, the shortcut and, for three of them, a tool
        // button.
        auto action = [this, gridMenu](const char *name, const QString &caption, const QKeySequence &key,
                                       std::function<void()> run) {
            auto *a = new QAction(caption, this);
            a->setObjectName(QString::fromLatin1(name));
            a->setShortcut(key);
            // The key works only while the focus is in the grid or a child of it, so Ctrl+N or
            // Ctrl+D typed in the header fields does not touch the rows. Adding the action to
            // m_grid below is what ties the key to it.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(a, &QAction::triggered, this, std::move(run));
            gridMenu->addAction(a);
            m_grid->addAction(a);
            return a;
        };
        QAction *add =
            action("MenuItem1", QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { editRows(0); });
        QAction *change =
            action("N2", QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { editRows(1); });
        QAction *remove = action("MenuItem2", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D),
                                 [this] { deleteRows(false); });
        action("MenuItem3", QStringLiteral("全部删除"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
               [this] { deleteRows(true); });
        m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
                [this, gridMenu](const QPoint &p) { gridMenu->popup(m_grid->view()->viewport()->mapToGlobal(p)); });
        // The button triggers the action itself, so button, menu and key run the same code.
        auto toolButton = [this, batchPage, batchBar](const char *name, QAction *a) {
            auto *b = new QToolButton(batchPage);
            b->setObjectName(QString::fromLatin1(name));
            b->setText(a->text());
            connect(b, &QToolButton::clicked, a, &QAction::trigger);
            batchBar->addWidget(b);
        };
        toolButton("SpBtAdd", add);
        toolButton("SpBtEdit", change);
        toolButton("SpBtDelete", remove);
        batchBar->addStretch();
        QLineEdit *copies = line("Edit13", batchPage);
        // At 0 a press on 复制机器 is refused until a count has been typed.
        copies->setText(QStringLiteral("0"));
        batchBar->addWidget(copies);
        auto *copy = new QToolButton(batchPage);
        copy->setObjectName(QStringLiteral("SpeedButton3"));
        copy->setText(QStringLiteral("复制机器"));
        connect(copy, &QToolButton::clicked, this, [this] { copyMachine(); });
        batchBar->addWidget(copy);
        bl->addLayout(batchBar);
        tabs->addTab(batchPage, QStringLiteral("批量模式"));
        outer->addWidget(tabs, 1);

        // The bottom bar.
        auto *bottom = new QHBoxLayout;
        auto *history = new QWidget(this);
        history->setObjectName(QStringLiteral("Panel_Hint1"));
        auto *hl = new QHBoxLayout(history);
        hl->setContentsMargins(0, 0, 0, 0);
        if (install())
            buildInstallReferences(history, hl);
        else
            buildRepairReferences(history, hl);
        bottom->addWidget(history);
        bottom->addStretch();
        // An installation has no such box, so check("CheckBox4") is null there and the reset and
        // the save both test for it.
        if (!install()) {
            auto *print = new QCheckBox(QStringLiteral("打印凭证"), this);
            print->setObjectName(QStringLiteral("CheckBox4"));
            bottom->addWidget(print);
        }
        auto button = [this, bottom](const char *name, const QString &caption, std::function<void()> run) {
            auto *b = new QPushButton(caption, this);
            b->setObjectName(QString::fromLatin1(name));
            // Keeps Enter in a field from pressing one of these buttons, above all 新单, which would
            // empty the form.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, std::move(run));
            bottom->addWidget(b);
        };
        button("BitBtn4", QStringLiteral("新单(&N)"), [this] { resetRegistration(); });
        button("BitBtn1", QStringLiteral("保存新增(&S)"), [this] { saveClicked(); });
        button("BitBtn3", QStringLiteral("退出(&C)"), [this] { close(); });
        outer->addLayout(bottom);

        // mode 1 asks for a machine and starts with the typed serial number; any other mode starts
        // with the customer's text.
        m_lookups->setCustomerOrMachinePicker([this](int mode) { pickCustomerOrMachine(mode); });
        // Called once all fields have been placed, since it works on the controls of the finished
        // window.
        m_lookups->installEnterChain();
        m_lookups->installButtonTips();
        // These four are the fields eventFilter handles on leaving: the serial number, the time
        // limit, the performance points and the number of copies.
        for (const char *n : {"Edit4", "Edit12", "Edit14", "Edit13"})
            edit(n)->installEventFilter(this);
    }

    void buildRepairReferences(QWidget *history, QHBoxLayout *hl)
    {
        // Runs for repairs alone, so the history copy may read the repair order's columns without
        // asking for the kind.
        auto *historyButton = new QToolButton(history);
        historyButton->setObjectName(QStringLiteral("SpdOperator"));
        historyButton->setText(QStringLiteral("历史维修"));
        connect(historyButton, &QToolButton::clicked, this, [this] { copyFromHistory(); });
        auto *refer = new QToolButton(history);
        refer->setObjectName(QStringLiteral("SpeedButton1"));
        refer->setText(QStringLiteral("引用单据"));
        hl->addWidget(historyButton);
        hl->addWidget(refer);
        QAction *contract = new QAction(QStringLiteral("引用维修合同"), this);
        contract->setObjectName(QStringLiteral("N3"));
        connect(contract, &QAction::triggered, this, [this] { referContract(); });
        // popup() is the window's own menu; the hidden call import goes into the same one.
        popup()->addAction(contract);
        addCallImport();
        connect(refer, &QToolButton::clicked, this,
                [this, historyButton] { PopupBelowControl(historyButton, popup()); });
    }

    // 引用单据: sale-out bills, delivery orders and installation contracts.
    void buildInstallReferences(QWidget *history, QHBoxLayout *hl)
    {
        auto *refer = new QToolButton(history);
        refer->setObjectName(QStringLiteral("SpdOperator"));
        refer->setText(QStringLiteral("引用单据"));
        hl->addWidget(refer);
        // Each entry carries a pointer to the method it runs; all are plain void methods without
        // arguments, so one loop can connect them.
        for (const auto &[name, caption, run] :
             {std::tuple{"MenuItem4", u"引用销售出库单", &RegistrationForm::referSale},
              std::tuple{"N3", u"引用配送出库单", &RegistrationForm::referDelivery},
              std::tuple{"N4", u"引用安装合同", &RegistrationForm::referContract}}) {
            auto *a = new QAction(QString::fromUtf16(caption), this);
            a->setObjectName(QString::fromLatin1(name));
            connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
            popup()->addAction(a);
        }
        addCallImport();
        connect(refer, &QToolButton::clicked, this, [this, refer] { PopupBelowControl(refer, popup()); });
    }

    // 导入来电信息: never shown; the main window triggers it for an incoming call.
    void addCallImport()
    {
        // Found by its name N1 from outside the form. Being invisible does not stop it from being
        // triggered by code.
        QAction *call = new QAction(QStringLiteral("导入来电信息"), this);
        call->setObjectName(QStringLiteral("N1"));
        call->setVisible(false);
        connect(call, &QAction::triggered, this, [this] { importCall(); });
        popup()->addAction(call);
    }

    // ------------------------------------------------------------ reset

    void resetRegistration()
    {
        // The tick follows the session's default only where printing is allowed. A disabled box
        // could still be ticked, and saveClicked asks only for the tick, so it is taken off
        // without the right.
        if (QCheckBox *print = check("CheckBox4")) {
            const bool mayPrint = HasRight(QStringLiteral("1400104"));
            print->setEnabled(mayPrint);
            print->setChecked(mayPrint && sessionSettings().defaultprint);
        }
        // The code's preview, the remembered bill type and the default mode wait for no
        // answer of one another.
        const QVariantList modeRequest = queryRequest(0, 0, m_kind.modeQuery, 1, QStringLiteral(" a.defaultflag=1"));
        QList<ListRead> reads{billCodePreviewRead(m_kind.codeKind), queryRead(modeRequest)};
        // The remembered index is fetched only for the kind that uses it.
        if (m_kind.defaultBillType < 0)
            reads << searchModeRead(caption());
        // A named local, so that it lives until PreviewBillCode, LoadOrSaveSearchMode and
        // OpenQuery further down have asked for the same lists.
        const ReadAhead ahead(std::move(reads));
        m_newBillCode.clear();
        m_newRepairId = 0;
        m_newOrderKey.forget(); // another order: a lost save of the last one is not its own
        // Id 0 and an empty text together mean nothing chosen; clearing just the text would leave
        // the old id to be saved.
        for (LookupBox b :
             {LookupBox::RepairModal, LookupBox::RepairType, LookupBox::Brand, LookupBox::Priority, LookupBox::Source,
              LookupBox::Shop, LookupBox::Department, LookupBox::Salesman, LookupBox::Customer, m_kind.mode})
            m_lookups->setHeld(b, 0, QString());
        m_rows->setFields(machineRowFields(m_kind.kind));
        // Silent, because the values are set one by one here and the switch's own fill is not
        // wanted.
        setCustomerKind(true, true);
        // The save draws the order's code on the server: the box shows the code it will
        // take, and a new bill that is never saved spends no number.
        edit("Edit1")->setText(PreviewBillCode(m_kind.codeKind));
        dateEdit("DB_BillDateTime")->setValue(workstationNow());
        // Blank boxes give invalid dates, which the save leaves out. The registration time above
        // is the one date that starts filled.
        for (const char *n : {"DBDateTimeEditEh3", "DBDateTimeEditEh4", "DBDateTimeEditEh1", "DBDateTimeEditEh2"})
            dateEdit(n)->setBlank();
        // An installation starts at its default 1, 保内, after every reset; a repair takes the
        // clerk's last index, with 0 when none is stored.
        const int remembered =
            m_kind.defaultBillType >= 0 ? m_kind.defaultBillType : LoadOrSaveSearchMode(0, caption(), 0);
        // A remembered index outside the bill types starts at 保外.
        billTypeBox()->setCurrentIndex(remembered >= 0 && remembered < m_kind.billTypes.size() ? remembered : 0);
        for (const char *n : {"Edit7", "Edit8", "Edit11", "Edit3", "Edit2", "Edit4", "Edit9", "Edit5", "Edit10"})
            edit(n)->clear();
        for (TextBox t : {TextBox::Face, TextBox::Affix})
            m_lookups->textBox(t)->setEditText(QString());
        // The field in this place has another name for each kind: ComboBox1 for 安装内容, the lookup
        // text box for 报称故障.
        if (QComboBox *text =
                install() ? findChild<QComboBox *>(QStringLiteral("ComboBox1")) : m_lookups->textBox(TextBox::Trouble))
            text->setEditText(QString());
        edit("Edit6")->setText(QStringLiteral("0"));
        edit("EditOP")->setText(clientContext().op().name);
        // The session's standard limit for the kind. A picked earlier order may replace it with
        // its own.
        edit("Edit12")->setText(QString::number(timeLimitSetting()));
        edit("Edit14")->setText(QStringLiteral("0"));
        // All flags go off before the default mode is read below: its delivery and visit columns
        // tick them again, and in the other order those ticks would be lost.
        for (const char *n : {"CheckBox1", "CheckBox2", "CheckBox3"})
            tick(n, false);
        // Edit4 is already empty at this point, so if the focus leaves it here the lookup on
        // leaving finds nothing to ask for.
        box(LookupBox::Customer)->setFocus();
        RowSet mode;
        // Without a default mode, or when the query fails, the mode stays empty and the clerk has
        // to choose one.
        if (OpenQuery(mode, modeRequest) && !mode.isEmpty()) {
            const RowView r{mode};
            m_lookups->setHeld(m_kind.mode, r.id(install() ? "installmodeid" : "repairmodeid"), r.text("name"));
            tick("CheckBox1", r.id("delivery") != 0);
            tick("CheckBox2", r.id("visit") != 0);
        }
        // Forgotten too is the number looked up last, so that the same serial number typed for the
        // next order is looked up anew.
        m_currentSn1.clear();
        m_checkedSn1.clear();
    }

    int timeLimitSetting() const
    {
        // Used at the reset and again for the machine rows taken over from bills and contracts, so
        // both start with the same limit.
        return install() ? sessionSettings().installtimelimit : sessionSettings().repairtimelimit;
    }

    // ------------------------------------------------------------ customer kind

    // Selects 正式客户 or 临时客户; silent: without the switch's own fill.
    void setCustomerKind(bool formal, bool silent)
    {
        // toggled is sent during setChecked itself, so the flag has to be set just around that one
        // call. A button already checked sends nothing.
        m_silentSwitch = silent;
        radio(formal ? 1 : 2)->setChecked(true);
        m_silentSwitch = false;
        // With silent the switch does not run, so the box is enabled or greyed here.
        box(LookupBox::Customer)->setEnabled(formal);
    }

    void switchCustomerMode(bool formal)
    {
        // Runs when the clerk changes the kind, and also when code changes it without silent. 临时客户
        // greys the box because its customer is fixed.
        box(LookupBox::Customer)->setEnabled(formal);
        if (formal) {
            // The temporary customer's id must not stay behind under 正式客户. Contact, telephone and
            // address are left as typed.
            m_lookups->setHeld(LookupBox::Customer, 0, QString());
            box(LookupBox::Customer)->setFocus();
            return;
        }
        // Temporary orders are booked on company 1, whose own data serve as a start. This is why
        // customer ids below 2 count as temporary elsewhere in the form.
        RowSet company;
        if (OpenQuery(company, queryRequest(0, 0, 31, 1, QStringLiteral(" a.companyid=1"))) && !company.isEmpty()) {
            const RowView r{company};
            m_lookups->setHeld(LookupBox::Customer, r.id("companyid"), r.text("name"));
            m_lookups->setHeld(LookupBox::Department, r.id("by_departmentid"), r.text("by_department"));
            m_lookups->setHeld(LookupBox::Salesman, r.id("salesmanid"), r.text("by_salesman"));
            edit("Edit11")->setText(r.text("adr"));
            edit("Edit7")->setText(r.text("linkman"));
            edit("Edit8")->setText(r.text("phone"));
        }
        edit("Edit6")->setText(QStringLiteral("0"));
        // The customer box is greyed now, so typing goes on at the contact.
        edit("Edit7")->setFocus();
    }

    // The kind follows a picked customer id: 2 and above formal, else temporary.
    void kindOfCustomer(qint64 id)
    {
        // Call it before setHeld for the customer, as the callers here do: the change to formal
        // empties the box and would wipe an id set earlier. Id 1 selects temporary silently,
        // without loading company 1, since the caller brings the data itself.
        if (id >= 2) {
            if (!radio(1)->isChecked())
                radio(1)->setChecked(true); // runs the formal switch, which empties the customer
            box(LookupBox::Customer)->setEnabled(true);
        } else {
            setCustomerKind(false, true);
        }
    }

    // ------------------------------------------------------------ fills

    // The customer part of a machine file row (query 74).
    void fillCustomerOfDevice(const RowView &r)
    {
        // The kind first, then the customer: the other way round the switch could empty what was
        // just set.
        kindOfCustomer(r.id("customerid"));
        m_lookups->setHeld(LookupBox::Customer, r.id("customerid"), r.text("by_customer"));
        m_lookups->setHeld(LookupBox::Department, r.id("by_departmentid"), r.text("by_department"));
        m_lookups->setHeld(LookupBox::Salesman, r.id("by_salesmanid"), r.text("by_salesman"));
        edit("Edit11")->setText(r.text("adr"));
        edit("Edit7")->setText(r.text("linkman"));
        edit("Edit8")->setText(r.text("phone"));
        edit("Edit6")->setText(frames::numberText(r.number("by_balance")));
        // The customer's wish for a visit is taken over in both directions: 0 also removes a tick
        // set by the default mode.
        tick("CheckBox2", r.id("by_visit") != 0);
    }

    // The machine part of a machine file row (query 74).
    void fillMachineOfDevice(const RowView &r)
    {
        // The index is the bill type. A file in state 2 gives type 3: item 3 in the repair's list,
        // item 2 in the installation's list of three.
        const int type = billTypeOfDeviceState(int(r.id("devicestate")));
        // An installation has no 售前: its 免费 is the third item.
        billTypeBox()->setCurrentIndex(install() && type == 3 ? 2 : type);
        m_lookups->setHeld(LookupBox::Brand, r.id("by_brandid"), r.text("by_brand"));
        m_lookups->setHeld(LookupBox::RepairType, r.id("by_repairtypeid"), r.text("by_repairtype"));
        m_lookups->setHeld(LookupBox::RepairModal, r.id("repairmodalid"), r.text("by_repairmodal"));
        m_lookups->textBox(TextBox::Face)->setEditText(r.text("face"));
        // Setting the text also updates m_currentSn1 through textChanged, so serialLookup has to
        // note the number as checked after this fill.
        edit("Edit4")->setText(r.text("sn1"));
        edit("Edit9")->setText(r.text("sn2"));
        m_lookups->setHeld(LookupBox::Shop, r.id("shopid"), r.text("by_shop"));
        edit("Edit14")->setText(frames::numberText(r.number("by_performancepoint")));
        edit("Edit10")->setText(r.text("invoiceno"));
        // A date missing in the file blanks the box, so no date of a machine picked before stays
        // behind. takeOrderMachine treats missing dates differently.
        setDate("DBDateTimeEditEh4", r.date("buydate"));
        setDate("DBDateTimeEditEh1", r.date("producedate"));
        setDate("DBDateTimeEditEh2", r.date("installdate"));
    }

    void setDate(const char *name, const QDate &d)
    {
        // A valid day becomes midnight of that day; an invalid one is passed on as an invalid
        // QDateTime and not turned into a time of day.
        dateEdit(name)->setValue(d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime());
    }

    // ------------------------------------------------------------ pickers

    void pickCustomerOrMachine(int mode)
    {
        // The picker opens on the side the clerk came from and starts with what is already typed
        // there.
        QVariantMap args{{QStringLiteral("StartOnDevices"), mode == 1}};
        if (mode == 1)
            args.insert(QStringLiteral("PresetSerial"), edit("Edit4")->text());
        else
            args.insert(QStringLiteral("PresetCustomer"), box(LookupBox::Customer)->currentText());
        // The pointer owns the picker. The row sets found below are its children, so they may be
        // read only while p lives, that is until this method returns.
        const std::unique_ptr<QWidget> p = frames::runRegisteredForm(
            this, QStringLiteral("TForm_AA_CustomerItem_Select2"), args, QStringLiteral("选择客户、机器资料"));
        if (!p)
            return;
        // 1 means a pick from the customer list with its machines, 3 one from the machines found;
        // any other value changes nothing in the form.
        const int result = p->property("pickResult").toInt();
        auto *customers = p->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        auto *machines = p->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
        auto *found = p->findChild<RowSet *>(QStringLiteral("ClientDataSet3"));
        // A customer without machines fills the header only. If he has some, the current machine
        // is taken below, and its row brings the customer along.
        if (result == 1 && customers && (!machines || machines->isEmpty())) {
            const RowView r{*customers};
            kindOfCustomer(r.id("companyid"));
            m_lookups->setHeld(LookupBox::Customer, r.id("companyid"), r.text("name"));
            m_lookups->setHeld(LookupBox::Department, r.id("by_departmentid"), r.text("by_department"));
            m_lookups->setHeld(LookupBox::Salesman, r.id("salesmanid"), r.text("by_salesman"));
            edit("Edit11")->setText(r.text("adr"));
            edit("Edit7")->setText(r.text("linkman"));
            // The customer's file has a telephone and a mobile number, the order a single field,
            // so both go through customerPhoneText.
            edit("Edit8")->setText(customerPhoneText(r.text("phone"), r.text("mobile")));
            edit("Edit6")->setText(frames::numberText(r.number("balance")));
            tick("CheckBox2", r.id("visit") != 0);
            edit("Edit7")->setFocus();
            return;
        }
        // After result 1 the machine comes from the customer's machines, after 3 from the search
        // result. A missing or empty set ends the pick without a change.
        RowSet *device = result == 1 ? machines : result == 3 ? found : nullptr;
        if (!device || device->isEmpty())
            return;
        const RowView r{*device};
        fillCustomerOfDevice(r);
        fillMachineOfDevice(r);
        // A picked machine goes on to 报称故障 of a repair, to 附件 of an installation.
        m_lookups->textBox(install() ? TextBox::Affix : TextBox::Trouble)->setFocus();
    }

    void serialLookup()
    {
        // Asks only for a number not yet looked up: "A1" is looked up on leaving the field, not
        // when it is left again unchanged, and "A2" typed over it is looked up once more.
        if (m_currentSn1 == m_checkedSn1 || m_currentSn1.isEmpty())
            return;
        const QString sn = m_currentSn1;
        m_checkedSn1 = sn; // leaving the field again unchanged looks nothing up
        RowSet found;
        // With a customer held the search stays among his machines. A failed query and an empty
        // one both end quietly: an unknown serial number is normal for a new machine.
        if (!OpenQuery(found, queryRequest(0, 0, 74, 1,
                                           machinesOfSerialCondition(sn, m_lookups->held(LookupBox::Customer)))) ||
            found.isEmpty())
            return;
        // Several machines share the number, so none is taken by itself; the clerk is asked and
        // may choose in the picker, which opens with this number.
        if (found.rowCount() > 1) {
            if (AskYesNo(this, kManyMachinesAsk))
                pickCustomerOrMachine(1);
            // The picker may have put another number into the box. The text now shown counts as
            // checked, so leaving the field does not ask again.
            m_checkedSn1 = edit("Edit4")->text();
            return;
        }
        const RowView r{found};
        // A single match overwrites the customer as well as the machine, including a contact or an
        // address typed before.
        fillCustomerOfDevice(r);
        fillMachineOfDevice(r);
        m_checkedSn1 = edit("Edit4")->text();
        m_lookups->textBox(TextBox::Affix)->setFocus();
    }

    // ------------------------------------------------------------ batch rows

    void editRows(int mode)
    {
        // mode 0 adds a row, mode 1 changes the current one. Nothing happens for a change without
        // rows, for instance on a double click in the empty grid.
        if (mode == 1 && m_rows->isEmpty())
            return;
        // The editor receives m_rows itself and writes into it, so nothing is read back after it
        // closes.
        QVariantMap args{{QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_rows)},
                         {QStringLiteral("EditMode"), mode}};
        // The installation editor takes the form's 需回访标志 for 修改 too: rows added there
        // start as the form does.
        if (mode == 0 || install()) {
            // CheckBox2 exists for both kinds and is used untested; CheckBox1 is missing for an
            // installation, and its default is then false.
            args.insert(QStringLiteral("DefaultNeedVisit"), check("CheckBox2")->isChecked());
            args.insert(QStringLiteral("DefaultNeedDelivery"), check("CheckBox1") && check("CheckBox1")->isChecked());
        }
        frames::runRegisteredForm(this, QString::fromLatin1(m_kind.machineEditor), args, QStringLiteral("机器资料"));
    }

    void deleteRows(bool all)
    {
        // An empty grid is tested first, so no question appears when there is nothing to delete.
        if (m_rows->isEmpty() || !AskYesNo(this, kDeleteAsk))
            return;
        if (!all) {
            // qMax turns a current row of -1 into the first row.
            m_rows->deleteRow(qMax(0, m_rows->currentRow()));
            return;
        }
        // The bound controls stay still during the loop instead of following each deletion;
        // enableControls has to follow on every path, or the grid would stop showing changes.
        m_rows->disableControls();
        // From the end backwards, so no remaining row has to move up.
        while (!m_rows->isEmpty())
            m_rows->deleteRow(m_rows->rowCount() - 1);
        m_rows->enableControls();
    }

    void copyMachine()
    {
        const QString text = edit("Edit13")->text().trimmed();
        bool whole = false;
        // toInt refuses an empty text, "2.5" and numbers too large for an int, and all of these
        // end in the first message. 0 ends in the second and 10000 in the third, each with the
        // focus back in the count.
        const int copies = text.toInt(&whole);
        if (!whole) {
            edit("Edit13")->setFocus();
            ShowMessage(this, kCopyNotWhole);
            return;
        }
        if (copies <= 0) {
            edit("Edit13")->setFocus();
            ShowMessage(this, kCopyNotPositive);
            return;
        }
        if (copies > kMaxCopies) {
            edit("Edit13")->setFocus();
            ShowMessage(this, kCopyTooMany);
            return;
        }
        if (m_rows->isEmpty()) {
            ShowMessage(this, kNothingToCopy);
            return;
        }
        // Reads the row once, before any append, so the rows added below cannot change what is
        // copied. Without a current row the first one is the pattern.
        MachineData m = machineOfRow(*m_rows, qMax(0, m_rows->currentRow()));
        m.referBillType = 0; // a copy carries no reference
        m.referBillId = 0;
        if (install()) {
            // A copy is another machine: it takes no serial numbers of the original.
            m.sn1.clear();
            m.sn2.clear();
        }
        // A count of 3 adds three rows at the end, each written from the same m.
        for (int i = 0; i < copies; ++i)
            writeMachineRow(*m_rows, m_rows->appendRow(), m);
    }

    // ------------------------------------------------------------ references

    // 引用销售出库单 / 引用配送出库单: the picked bill's customer and the machines of its
    // ticked rows.
    void referSale()
    {
        // The source tells referBill which columns to read, the picker's name which window to
        // open; otherwise sale and delivery share one path.
        referBill(saleSource(), "TForm_SS_Sale_Select1", {{QStringLiteral("QuoteKind"), 3}},
                  QStringLiteral("引用销售出库单"));
    }
    void referDelivery() { referBill(deliverySource(), "TForm_EX_Select1", {}, QStringLiteral("引用配送出库单")); }

    void referBill(const BillSource &source, const char *picker, const QVariantMap &args, const QString &title)
    {
        const std::unique_ptr<QWidget> p = frames::runRegisteredForm(this, QString::fromLatin1(picker), args, title);
        // The pickers report an accepted choice under different properties, so any of the three
        // will do. A picker closed without a choice sets none, and the form stays as it is.
        if (!p || !(p->property("Selected").toBool() || p->property("RowPicked").toBool() ||
                    p->property("Confirmed").toBool()))
            return;
        auto *bills = p->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        auto *rows = p->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
        if (!bills || bills->isEmpty())
            return;
        // A bill may bring several machines, so they go into the grid, and the save has to find
        // the batch page in front to send them.
        pages()->setCurrentIndex(1);
        const PickedHeader h = pickedHeader(*bills, source.balanceField);
        // Before takeHeader, because the change of kind can empty the customer that takeHeader
        // sets.
        kindOfCustomer(h.customerId);
        takeHeader(h);
        // The clerk's own remark is joined with the bill's instead of being replaced, unlike the
        // other header fields.
        edit("Edit2")->setText(joinedRemark(edit("Edit2")->text(), h.remark));
        // Rows are appended to those already there, so machines of several bills can be gathered.
        // The header, however, is then that of the bill picked last.
        if (rows)
            appendBillMachines(*m_rows, *rows, source, sessionSettings().installrefersale, timeLimitSetting(),
                               sessionReads());
        // For a temporary customer the box is greyed and cannot take the focus, so it goes to the
        // contact.
        QLineEdit *focus = box(LookupBox::Customer)->isEnabled() ? box(LookupBox::Customer)->lineEdit() : edit("Edit7");
        focus->setFocus();
        // Sets the cursor behind the text without selecting it, so the next key does not overwrite
        // the name.
        focus->end(false);
    }

    void takeHeader(const PickedHeader &h)
    {
        // Sets ids and names from one header together. The customer's kind is not decided here;
        // referBill does that just before.
        m_lookups->setHeld(LookupBox::Customer, h.customerId, h.customer);
        edit("Edit6")->setText(frames::numberText(h.balance));
        edit("Edit7")->setText(h.linkman);
        edit("Edit8")->setText(h.phone);
        edit("Edit11")->setText(h.adr);
        m_lookups->setHeld(LookupBox::Department, h.departmentId, h.department);
        m_lookups->setHeld(LookupBox::Salesman, h.salesmanId, h.salesman);
    }

    void referContract()
    {
        // One method for both kinds: the contract type given to the picker, 2 for installation and
        // 1 for repair, limits what is offered.
        const std::unique_ptr<QWidget> p =
            frames::runRegisteredForm(this, QStringLiteral("TForm_OA_DraftContract_Select1"),
                                      {{QStringLiteral("ContractType"), install() ? 2 : 1}},
                                      install() ? QStringLiteral("引用安装合同") : QStringLiteral("引用合同"));
        if (!p || !(p->property("RowPicked").toBool() || p->property("Confirmed").toBool()))
            return;
        auto *contracts = p->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        auto *machines = p->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
        if (!contracts || contracts->isEmpty())
            return;
        // Reads the contract that is current in the picker; p has to stay alive until the last
        // value is taken.
        const RowView c{*contracts};
        // The contract's customer brings his kind, as a bill's does: never a formal
        // customer greyed under 临时客户.
        kindOfCustomer(c.id("customerid"));
        m_lookups->setHeld(LookupBox::Customer, c.id("customerid"), c.text("by_customer"));
        edit("Edit6")->setText(frames::numberText(c.number("by_balance")));
        edit("Edit7")->setText(c.text("linkman"));
        edit("Edit8")->setText(c.text("phone"));
        edit("Edit11")->setText(c.text("adr"));
        m_lookups->setHeld(LookupBox::Department, c.id("departmentid"), c.text("by_department"));
        m_lookups->setHeld(LookupBox::Salesman, c.id("salesmanid"), c.text("by_salesman"));
        if (machines) {
            // An installation contract's machines are installed once each.
            const TakeOverReads reads = sessionReads();
            // The reads go along only for an installation; a repair passes null, so its machines
            // are taken over without that test.
            appendContractMachines(*m_rows, *machines, timeLimitSetting(), install() ? &reads : nullptr);
        }
        edit("Edit7")->setFocus();
        pages()->setCurrentIndex(1);
    }

    void importCall()
    {
        // Starts from an empty form, so nothing of an order begun before mixes with the caller's
        // data. It also leaves 正式客户 selected, on which the switch below relies.
        resetRegistration();
        QVariantMap call;
        // Goes from this window up through its parents and stops at the first one with a non-empty
        // map. If none has one, the map stays empty, every id reads as 0 and the call counts as a
        // temporary customer.
        for (QObject *o = this; o && call.isEmpty(); o = o->parent())
            call = o->property("CallerData").toMap();
        const qint64 customer = call.value(QStringLiteral("customerId")).toLongLong();
        if (customer < 2) {
            // The reset has selected the formal kind, so this really toggles and runs the switch,
            // which loads company 1. The caller's own name, telephone and address are written over
            // it below and must therefore come later.
            radio(2)->setChecked(true); // the temporary customer's own fill
            box(LookupBox::Customer)->setEnabled(false);
        } else {
            setCustomerKind(true, true);
            m_lookups->setHeld(LookupBox::Customer, customer, QString());
        }
        // Keeps the id held so far and shows the caller's name beside it; for a temporary customer
        // that is company 1's id under the name of the person calling.
        box(LookupBox::Customer)
            ->setChosen(m_lookups->held(LookupBox::Customer), call.value(QStringLiteral("customerName")).toString());
        edit("Edit7")->setText(call.value(QStringLiteral("linkman")).toString());
        edit("Edit8")->setText(call.value(QStringLiteral("phone")).toString());
        edit("Edit11")->setText(call.value(QStringLiteral("adr")).toString());
        const qint64 repair = call.value(QStringLiteral("repairId")).toLongLong();
        // Within this method install is the order's id and hides the method install().
        const qint64 install = call.value(QStringLiteral("installId")).toLongLong();
        const qint64 device = call.value(QStringLiteral("deviceId")).toLongLong();
        RowSet rows;
        // A repair order goes before an installation, and either before the machine file: with
        // repairId 12 and installId 5 the query is 89 with a.repairid=12. When nothing is found
        // the customer's part stays filled.
        if (repair > 0 || install > 0) {
            const bool isRepair = repair > 0;
            if (!OpenQuery(rows, queryRequest(0, 0, isRepair ? 89 : 75, 1,
                                              isRepair ? QStringLiteral(" a.repairid=") + QString::number(repair)
                                                       : QStringLiteral(" a.installid=") + QString::number(install))) ||
                rows.isEmpty())
                return;
            const RowView r{rows};
            takeOrderMachine(r);
            // Taken here and not in takeOrderMachine, so this limit replaces the session's
            // standard one set by the reset.
            edit("Edit12")->setText(frames::numberText(r.number("timelimit")));
        } else if (device > 0) {
            // Only the machine part of the file is used; the customer was already given by the
            // call.
            if (!OpenQuery(rows,
                           queryRequest(0, 0, 74, 1, QStringLiteral(" a.devicedetailid=") + QString::number(device))) ||
                rows.isEmpty())
                return;
            fillMachineOfDevice(RowView{rows});
        }
    }

    // The machine of an earlier order (query 89 or 75).
    void takeOrderMachine(const RowView &r)
    {
        const int type = int(r.id("billtype"));
        // A type outside this form's list starts at item 0, so the box is never left without a
        // choice.
        billTypeBox()->setCurrentIndex(type >= 0 && type < m_kind.billTypes.size() ? type : 0);
        m_lookups->setHeld(LookupBox::Brand, r.id("brandid"), r.text("by_brand"));
        m_lookups->setHeld(LookupBox::RepairType, r.id("repairtypeid"), r.text("by_repairtype"));
        m_lookups->setHeld(LookupBox::RepairModal, r.id("repairmodalid"), r.text("by_repairmodal"));
        edit("Edit4")->setText(r.text("sn1"));
        edit("Edit9")->setText(r.text("sn2"));
        m_lookups->setHeld(LookupBox::Shop, r.id("shopid"), r.text("by_shop"));
        edit("Edit10")->setText(r.text("buyinvoiceno"));
        edit("Edit14")->setText(frames::numberText(r.number("performancepoint")));
        // Unlike the fill from a machine file, a missing date leaves its box alone: it stays blank
        // after a reset, or keeps what the clerk has entered.
        for (const auto &[column, editor] :
             {std::pair{"buydate", "DBDateTimeEditEh4"}, std::pair{"producedate", "DBDateTimeEditEh1"},
              std::pair{"installdate", "DBDateTimeEditEh2"}})
            if (r.date(column).isValid())
                setDate(editor, r.date(column));
    }

    void copyFromHistory()
    {
        // Started without a HistoryCondition, the list opens empty and waits for a search.
        const std::unique_ptr<QWidget> p =
            frames::runRegisteredForm(this, QStringLiteral("TForm_RP_Query2"), {}, QStringLiteral("维修历史"));
        if (!p || !(p->property("RowPicked").toBool() || p->property("Confirmed").toBool()))
            return;
        // The picker's rows stay current on the chosen order, which RowView then reads.
        auto *rows = p->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        if (!rows || rows->isEmpty())
            return;
        const RowView r{*rows};
        // One earlier order is one machine, so the copy goes to the standard page, and the save
        // then ignores the rows of the grid.
        pages()->setCurrentIndex(0);
        const qint64 customer = r.id("customerid");
        // Has to come before the fields below: either button may run its switch, which empties the
        // customer or loads company 1. All of that is overwritten by the order's values.
        if (customer < 2)
            radio(2)->setChecked(true);
        else
            radio(1)->setChecked(true);
        box(LookupBox::Customer)->setEnabled(customer >= 2);
        m_lookups->setHeld(LookupBox::Customer, customer, r.text("by_customer"));
        edit("Edit6")->setText(frames::numberText(r.number("by_customerbalance")));
        edit("Edit7")->setText(r.text("linkman"));
        edit("Edit8")->setText(r.text("phone"));
        edit("Edit11")->setText(r.text("adr"));
        m_lookups->setHeld(LookupBox::Department, r.id("departmentid"), r.text("by_department"));
        m_lookups->setHeld(LookupBox::Salesman, r.id("salesmanid"), r.text("by_salesman"));
        const QString remark = r.text("remark");
        QLineEdit *own = edit("Edit2");
        // An own remark is kept in front: "急" and "换屏" give "急、换屏". An empty one is simply
        // replaced.
        own->setText(own->text().isEmpty() ? remark : own->text() + QStringLiteral("、") + remark);
        m_lookups->setHeld(m_kind.mode, r.id("repairmodeid"), r.text("by_repairmode"));
        m_lookups->setHeld(LookupBox::Priority, r.id("priorityid"), r.text("by_priority"));
        m_lookups->setHeld(LookupBox::Source, r.id("sourceid"), r.text("by_source"));
        m_lookups->textBox(TextBox::Face)->setEditText(r.text("face"));
        // The order's own limit replaces the standard one.
        edit("Edit12")->setText(frames::numberText(r.number("timelimit")));
        takeOrderMachine(r);
    }

    // ------------------------------------------------------------ save

    RegistrationHeader header() const
    {
        // Collects the header as it stands and checks nothing; checkHeader does that. Ids come
        // from what the lookups hold, not from the texts shown.
        RegistrationHeader h;
        h.kind = m_kind.kind;
        h.repairModeId = m_lookups->held(m_kind.mode);
        NullableDateEdit *bill = dateEdit("DB_BillDateTime");
        // A blank box becomes an invalid QDateTime, the form in which RegistrationHeader expresses
        // that there is none.
        h.billDate = bill->isBlank() ? QDateTime() : bill->dateTime();
        h.customerId = m_lookups->held(LookupBox::Customer);
        h.opId = clientContext().currentStaffId();
        h.linkman = edit("Edit7")->text();
        h.phone = edit("Edit8")->text();
        h.adr = edit("Edit11")->text();
        // Without a selected item the data are empty and read as 0, so the bill type is never
        // negative.
        h.billType = qMax(0, billTypeBox()->currentData().toInt());
        NullableDateEdit *order = dateEdit("DBDateTimeEditEh3");
        h.orderTime = order->isBlank() ? QDateTime() : order->dateTime();
        h.myNo = edit("Edit3")->text();
        h.sourceId = m_lookups->held(LookupBox::Source);
        h.priorityId = m_lookups->held(LookupBox::Priority);
        h.departmentId = m_lookups->held(LookupBox::Department);
        h.salesmanId = m_lookups->held(LookupBox::Salesman);
        h.remark = edit("Edit2")->text();
        return h;
    }

    MachineData standardMachine() const
    {
        // The three names are the boxes of purchase, production and installation date, in this
        // order; swapping them would store the dates under each other's columns.
        return machineOfForm(*this, *m_lookups, "DBDateTimeEditEh4", "DBDateTimeEditEh1", "DBDateTimeEditEh2");
    }

    bool refuse(const QString &message, const QString &focus)
    {
        // Always returns false, so a check can end the save with one return statement. An empty or
        // unknown focus name leaves the focus where it is.
        ShowMessage(this, message);
        if (QWidget *w = focus.isEmpty() ? nullptr : findChild<QWidget *>(focus))
            w->setFocus();
        return false;
    }

    // Whether an order of the serial number is still open, and the clerk goes on anyway.
    bool saveRegistration()
    {
        // 保存's key leaves the focus in a box: a customer, shop or catalogue entry typed and not
        // picked is settled first (offered as a new one where the box offers it), never sent
        // as none; a box whose offer ends without a choice stops the save there.
        if (!frames::settlePickers(this))
            return false;
        // Read only after the pickers are settled, since settling can change the ids they hold.
        const RegistrationHeader h = header();
        QString focus;
        QString refused = checkHeader(h, &focus);
        if (!refused.isEmpty())
            return refuse(refused, focus);
        QVector<MachineData> machines;
        // The page in front decides what is sent: the rows or the standard page's machine, never
        // both.
        if (batch()) {
            if (m_rows->isEmpty())
                return refuse(kNoMachines, QString());
            for (int r = 0; r < m_rows->rowCount(); ++r) {
                machines << machineOfRow(*m_rows, r);
                // Installation rows keep the limits the server holds every order to.
                if (install() && !(refused = checkInstallBatchRow(machines.last(), &focus)).isEmpty()) {
                    // Moves the grid to the refused row, so the message can be matched to a
                    // machine; no control is named because the fault lies in a row.
                    m_rows->setCurrentRow(r);
                    return refuse(refused, QString());
                }
            }
        } else {
            machines << standardMachine();
            refused = checkStandardMachine(machines[0], &focus, m_kind.kind);
            if (!refused.isEmpty())
                return refuse(refused, focus);
        }
        // Asked only after all checks have passed, so the clerk does not answer questions for a
        // save that is refused anyway. Machines without a serial number have nothing to compare
        // and are skipped.
        for (int i = 0; i < machines.size(); ++i) {
            if (machines[i].sn1.isEmpty())
                continue;
            // Shows the row that the coming question is about. machines was built row by row, so
            // index i is also the grid's row.
            if (batch())
                m_rows->setCurrentRow(i);
            // One No stops the whole save: the orders go in a single request, so no machine is
            // sent without the others.
            if (!openOrderAccepted(this, machines[i].sn1, m_kind.kind)) {
                if (!batch()) {
                    pages()->setCurrentIndex(0);
                    edit("Edit4")->setFocus();
                }
                return false;
            }
        }
        // batch() is passed on because the flags and the references are written differently for
        // grid rows than for the standard page.
        const CreateRequest request = createRequest(h, machines, batch());
        // The new order's save: sent again after its answer was lost, changed or not, it
        // goes with the first save's key (see frames::callServer).
        const frames::WriteAnswer a = frames::callServer(m_newOrderKey, [&](AppSrvDisp &d, QVariant &res) {
            // Copied afresh at each call, so the request itself stays as it was built whatever the
            // call does with its arguments.
            QVariant master = request.master, columns = request.columns, values = request.values;
            return d.ISRP_CreateBill(master, columns, values, res);
        });
        // Records the outcome for the rest of the client, before a failure is reported: 0 saved, 1
        // not.
        clientContext().lastSrvResult = a.ok ? 0 : 1;
        if (!frames::reportWrite(this, a, frames::kSaveFailed))
            return false;
        // Only a saved order has a code and an id for the voucher.
        m_newBillCode = a.text(1);
        m_newRepairId = a.number(2);
        return true;
    }

    void saveClicked()
    {
        // Tested before anything is settled, asked or sent.
        if (!HasRight(QString::fromLatin1(m_kind.saveRight))) {
            ShowMessage(this, kNoRightText);
            return;
        }
        // The reason has already been shown. The form keeps all entries, and the order's key is
        // not forgotten either, so the clerk can correct and save again.
        if (!saveRegistration())
            return;
        ShowMessage(this, kSaved);
        if (check("CheckBox4") && check("CheckBox4")->isChecked()) {
            // Has to happen before the reset, which clears the code and the id. From the standard
            // page id 812 prints report 500; from the batch page the bill code prints report 501.
            const Voucher v = voucherOf(batch(), m_newBillCode, m_newRepairId);
            PrintReport(0, v.billId, v.text, v.report, this);
        }
        // Ready for the next order, with a new preview code and the order key forgotten.
        resetRegistration();
    }

    // Refers to kRepair or kInstall, which live until the program ends.
    const FormKind &m_kind;
    RepairLookups *m_lookups = nullptr;
    // The machines of the batch page; a child of the window, created before everything in build().
    RowSet *m_rows;
    DataGrid *m_grid = nullptr;
    // Code and id of the order just saved, valid between a successful save and the next reset.
    QString m_newBillCode;
    qint64 m_newRepairId = 0;
    net::NewRecordKey m_newOrderKey; // the new order's save's key, kept while its answer is lost
    // The first follows the serial number box at every change, the second is the number last
    // looked up; serialLookup works only while they differ.
    QString m_currentSn1, m_checkedSn1;
    // True only during the setChecked call in setCustomerKind.
    bool m_silentSwitch = false;
};

// Its constructor registers both windows while the program starts. The object stays below kRepair
// and kInstall because constants of one file are initialised in the order they stand in.
struct Registration {
    Registration()
    {
        for (const FormKind *kind : {&kRepair, &kInstall}) {
            const bool install = kind->kind == OrderKind::Installation;
            frames::FormInfo info;
            info.formClass = QString::fromLatin1(kind->formClass);
            info.frame = QStringLiteral("desk");
            info.caption = QString::fromUtf16(kind->caption);
            // The same order queries that importCall reads: 75 for installations, 89 for repairs.
            info.query = install ? 75 : 89;
            info.condition = install ? QStringLiteral(" a.installid=0") : QStringLiteral(" a.repairid=0");
            // Captures the pointer by value; the loop variable is gone when a window is opened,
            // but the constant it points to is not. The request is not used, since the form opens
            // no existing order.
            info.factory = [kind](const FormRequest &, QWidget *owner) -> QWidget * {
                return new RegistrationForm(*kind, owner);
            };
            frames::registerDeclaredForm(info);
        }
    }
} const registration;

} // namespace

} // namespace vendrel::client::repair
