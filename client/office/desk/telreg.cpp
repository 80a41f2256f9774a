// SPDX-License-Identifier: GPL-3.0-or-later
// 来电受理 (TForm_OA_TelReg): the desk that answers one telephone call. The main window
// opens one per reported call (arguments number, teldetailid, recordingFile) and one,
// empty, from its menu. The desk finds the caller among the companies by telephone,
// mobile or fax, shows where the number comes from (phone.db) and the caller's history
// in eight tabs, saves an unknown caller as a new customer, and hands the caller to a
// registration form through the main window's property CallerData and
// OpenRegistrationFormForCall. When it is closed it completes its call record
// (customer, contact, call type, finished); a desk without a call or without a caller
// writes nothing. Written by hand: a desk of boxes, radio buttons and history tabs that
// fits no frame.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"
#include "client/frames/historytabs.h"
#include "client/main/callerid.h"
#include "client/main/mainwindow.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"
#include "common/text.h"
#include "platform/net/socketconnection.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTabWidget>
#include <QToolButton>

namespace vendrel::client::office {

namespace {

using frames::Column;

const QString kCaption = QStringLiteral("来电受理");
const QString kTemporary = QStringLiteral("临时客户");
const QString kTemporaryNoSave = QStringLiteral("临时客户不需保存！");
const QString kExists = QStringLiteral("该客户已存在，不需保存！");
const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kCustomerAdded = QStringLiteral("新增客户成功！");
const QString kSaveCallerFirst = QStringLiteral("请先保存客户或选择临时客户！");
const QString kDeviceForTemporary = QStringLiteral("您当前选择了临时客户新增机器档案，是否继续？");
const QString kOrdersHint = QStringLiteral("双击显示明细");
// A local number has seven digits at least: a shorter one (an extension, a service
// number) is found only as a whole stored number, never inside a customer's number.
constexpr int kShortestPartialNumber = 7;
// oa_teldetail.linkman, in characters.
constexpr int kCallLinkmanWidth = 50;

// The sales orders' tab after the seven history tabs.
frames::HistoryTab salesOrderTab()
{
    QVector<Column> c;
    for (const auto &[title, field] : std::initializer_list<std::pair<const char *, const char *>>{
             {"单据编号", "billcode"},     {"制单日期", "billdate"},    {"制单人", "by_op"},
             {"客户名称", "by_customer"},  {"结算方式", "by_chargetype"}, {"合同号码", "contractno"},
             {"预计收货", "revdate"},      {"货运方式", "by_traffic"},  {"购买商场", "by_shop"},
             {"业务部门", "by_department"}, {"业务员", "by_salesman"},  {"收货地址", "adr"},
             {"联系人", "linkman"},        {"联系电话", "phone"},       {"审核时间", "empdate"},
             {"审核人", "by_emp"},         {"备注", "remark"}})
    {
        Column col;
        col.field = QString::fromLatin1(field);
        col.title = QString::fromUtf8(title);
        col.width = 80;
        c << col;
    }
    return {QStringLiteral("销售订单"), 50, QStringLiteral("a.customerid="), c, QStringLiteral("TForm_SS_Order_Edit1"),
            QStringLiteral("orderid")};
}

const QVector<frames::HistoryTab> &deskTabs()
{
    static const QVector<frames::HistoryTab> tabs = [] {
        QVector<frames::HistoryTab> t = frames::historyTabs();
        t << salesOrderTab();
        return t;
    }();
    return tabs;
}

// The grids that explain themselves: the repair and installation orders have a popup
// menu, the sales orders (the last tab) open on a double click.
QString deskGridHint(int tab)
{
    static const QHash<int, QString> hints = {{1, frames::kGridHint}, {2, frames::kGridHint}, {7, kOrdersHint}};
    return hints.value(tab);
}

// The call types are read again each time the list drops down; the type chosen before
// stays chosen when the list is closed without a choice.
class CallTypeBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        const qint64 chosen = currentText().isEmpty() ? 0 : ComboItemId(this);
        FillComboFromQuery(0, this, 15, QString(), QStringLiteral("name"), QStringLiteral("teltypeid"));
        for (int i = 0; chosen > 0 && i < count(); ++i)
            if (ComboItemId(this, i) == chosen)
                setCurrentIndex(i);
        QComboBox::showPopup();
    }
};

// The folder of the local files beside the program: the main window's, else the
// print library's data folder (the program folder unless a tool moved it).
QString localFolder()
{
    if (TForm_main *m = MainWindow())
        return m->programFolder();
    return printDataFolder();
}

class CallDesk : public frames::FrameWindow {
public:
    CallDesk(const QVariantMap &args, QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_OA_TelReg"));
        m_recordId = args.value(QStringLiteral("teldetailid")).toLongLong();
        const QString number = args.value(QStringLiteral("number")).toString();
        setWindowTitle(number.isEmpty() && m_recordId == 0 ? kCaption : kCaption + QStringLiteral("--") + number);
        build();
        m_number->setText(number);
        resize(812, 466);
    }

    // The company the call is taken to come from among those that keep the number: the
    // first registered one in use, so that neither a stopped record sharing the number
    // (an old duplicate, a former branch) nor the walk-in customer (company 1, whose
    // number is anyone's who gave it at the counter) takes the call from him; else the
    // walk-in customer when in use, else the first.
    static int callerRow(const RowSet &rows)
    {
        for (const bool registered : {true, false})
            for (int i = 0; i < rows.rowCount(); ++i)
                if (rows.value(i, QStringLiteral("useflag")).toInt() == 0 &&
                    (!registered || rows.value(i, QStringLiteral("companyid")).toLongLong() >= 2))
                    return i;
        return 0;
    }

    // Runs the lookup of the number in the box, as leaving the box does, on the number
    // as the customers' numbers are kept (callerLookupNumber).
    void lookUp(const QString &typed)
    {
        const QString n = callerLookupNumber(typed);
        m_customerId = 0;
        m_customerCode.clear();
        m_newCallerKey.forget(); // the caller looked up again: found, or another one
        if (n.isEmpty())
            return;
        m_city->setText(phoneCity(QDir(localFolder()).filePath(QStringLiteral("phone.db")), n));
        const bool found =
            OpenQuery(clientContext().cltCDS2, callerLookupRequest(n)) && !clientContext().cltCDS2.isEmpty();
        if (found) {
            const RowSet &r = clientContext().cltCDS2;
            const int at = callerRow(r);
            const qint64 id = r.value(at, QStringLiteral("companyid")).toLongLong();
            const QString name = r.value(at, QStringLiteral("name")).toString();
            const QString code = r.value(at, QStringLiteral("tablecode")).toString();
            QVariantMap row;
            for (const char *f : {"linkman", "phone", "mobile", "fax", "adr"})
                row.insert(QString::fromLatin1(f), r.value(at, QString::fromLatin1(f)));
            selectKind(id < 2);
            m_customer->setEnabled(id >= 2);
            const QStringList boxes = {QStringLiteral("linkman"), QStringLiteral("phone"), QStringLiteral("mobile"),
                                       QStringLiteral("fax"), QStringLiteral("adr")};
            for (int i = 0; i < m_contact.size(); ++i)
                m_contact[i]->setText(id < 2 ? QString() : row.value(boxes[i]).toString());
            if (id < 2)
                fillCallersNumber();
            m_customerId = id;
            m_customer->setText(name);
            m_customerCode = code;
        } else {
            selectKind(false);
            m_customer->setEnabled(true);
            m_customerId = 0;
            for (QLineEdit *e : m_contact)
                e->clear();
            fillCallersNumber();
        }
        load(m_pages->currentIndex());
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        if (TForm_main *m = qobject_cast<TForm_main *>(parentWidget()) ? qobject_cast<TForm_main *>(parentWidget())
                                                                       : MainWindow();
            m && m->deviceSettings().recordingBox()) {
            // The folder the recordings go to: a folder set without its full path lies in
            // the program folder.
            const QString folder = QDir(m->programFolder()).absoluteFilePath(m->deviceSettings().recordingFolder);
            m_space->setText(recordingSpaceText(QStorageInfo(recordingDiskFolder(folder)).bytesAvailable()));
        }
        lookUp(m_number->text());
        m_radioArmed = true;
        m_callType->clear();
        m_callType->addItem(QString(), QVariant::fromValue<qint64>(0));
        m_callType->setCurrentIndex(0);
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_number && e->type() == QEvent::FocusIn)
            m_numberOnEnter = m_number->text();
        if (o == m_number && e->type() == QEvent::FocusOut && !m_number->text().isEmpty() &&
            m_number->text() != m_numberOnEnter)
            lookUp(m_number->text());
        return FrameWindow::eventFilter(o, e);
    }

    // The call record is completed only when the desk is closed, never when it is
    // destroyed with the main window.
    void closing() override
    {
        const QString change =
            callRecordChange(m_recordId, m_customerId, m_contact[0]->text(),
                             m_callType->currentText().isEmpty() ? 0 : ComboItemId(m_callType));
        if (change.isEmpty())
            return;
        const QString id = QStringLiteral("teldetailid=") + QString::number(m_recordId);
        // The desk closes whatever the answer: a refused change leaves the call open,
        // as the operator left it.
        frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({QStringLiteral("oa_teldetail"), change, id, QStringLiteral("teldetailid<0"), id,
                                     QStringLiteral("0")});
            return d.AA_Update1(in, res);
        });
    }

private:
    QLineEdit *line(const QString &name, bool readOnly = false)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        return e;
    }
    QPushButton *button(const QString &name, const QString &caption, std::function<void()> run)
    {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, std::move(run));
        return b;
    }

    void build()
    {
        m_number = line(QStringLiteral("Edit1"));
        m_number->installEventFilter(this);
        m_city = line(QStringLiteral("Edit2"), true);
        m_callType = new CallTypeBox(this);
        m_callType->setObjectName(QStringLiteral("ComboBox2"));
        m_formal = new QRadioButton(QStringLiteral("正式客户"), this);
        m_formal->setObjectName(QStringLiteral("RadioButton1"));
        m_formal->setChecked(true);
        m_temporary = new QRadioButton(kTemporary, this);
        m_temporary->setObjectName(QStringLiteral("RadioButton2"));
        // A kind switches when its button becomes selected, by a click, a key or the lookup;
        // a click on the kind already selected changes nothing.
        connect(m_formal, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                radioClicked(false);
        });
        connect(m_temporary, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                radioClicked(true);
        });
        m_customer = line(QStringLiteral("BoxCustomer"));
        for (const char *name : {"Edit12", "Edit13", "Edit14", "Edit15", "Edit16"})
            m_contact << line(QString::fromLatin1(name));
        // The link 地址: its balloon tip when the mouse enters it, bold with the hand while
        // the mouse is over it, the address picker on a click.
        auto *adrLink = new QLabel(QStringLiteral("地址"), this);
        adrLink->setObjectName(QStringLiteral("Panel_HintAdr"));
        adrLink->setFrameStyle(QFrame::Panel | QFrame::Raised);
        adrLink->setAlignment(Qt::AlignCenter);
        InstallHintBalloon(adrLink, QStringLiteral("点击选择详细地址"), this);
        InstallHintPanel(adrLink, [this] { chooseAddress(); });

        auto *grid = new QGridLayout;
        auto add = [&](int row, int col, QWidget *label, QWidget *w) {
            grid->addWidget(label, row, col * 2);
            grid->addWidget(w, row, col * 2 + 1);
        };
        auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
        add(0, 0, label("来电号码："), m_number);
        add(0, 1, label("号码属地："), m_city);
        add(0, 2, label("来电类别："), m_callType);
        auto *kinds = new QHBoxLayout;
        kinds->addWidget(m_formal);
        kinds->addWidget(m_temporary);
        grid->addLayout(kinds, 1, 0, 1, 2);
        add(1, 1, label("客户名称："), m_customer);
        add(1, 2, label("联系人："), m_contact[0]);
        add(2, 0, label("常用电话："), m_contact[1]);
        add(2, 1, label("手机号码："), m_contact[2]);
        add(2, 2, label("传真号："), m_contact[3]);
        grid->addWidget(adrLink, 3, 0);
        grid->addWidget(m_contact[4], 3, 1, 1, 5);

        auto *more = new QMenu(this);
        more->setObjectName(QStringLiteral("PopupMenu4"));
        more->addAction(QStringLiteral("转入配送登记"), this, [this] { handOver(3); });
        more->addAction(QStringLiteral("转入销售订单登记"), this, [this] { handOver(4); });
        more->addSeparator();
        more->addAction(QStringLiteral("知识库目录"), this, [this] { handOver(5); });
        more->addAction(QStringLiteral("在线帮助"), this, [] { ShowKnowledgeRetrieval(kCaption); });
        auto *moreButton = new QToolButton(this);
        moreButton->setObjectName(QStringLiteral("SpdOperator"));
        moreButton->setText(QStringLiteral("更多操作"));
        moreButton->setMenu(more);
        moreButton->setPopupMode(QToolButton::InstantPopup);

        auto *bar = new QHBoxLayout;
        bar->addWidget(button(QStringLiteral("BitBtn4"), QStringLiteral("转入事务登记"), [this] { handOver(0); }));
        bar->addWidget(button(QStringLiteral("BitBtn1"), QStringLiteral("转入维修登记"), [this] { handOver(1); }));
        bar->addWidget(button(QStringLiteral("BitBtn2"), QStringLiteral("转入安装登记"), [this] { handOver(2); }));
        bar->addWidget(moreButton);
        bar->addStretch();
        bar->addWidget(button(QStringLiteral("BitBtn3"), QStringLiteral("保存为新客户"), [this] { saveCaller(); }));
        bar->addWidget(button(QStringLiteral("BitBtn5"), QStringLiteral("退出"), [this] { close(); }));

        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));
        const QVector<frames::HistoryTab> &tabs = deskTabs();
        for (int i = 0; i < tabs.size(); ++i) {
            DataGrid *g = frames::historyGrid(tabs[i], i, this, m_pages);
            g->setToolTip(deskGridHint(i));
            connect(g->view(), &QAbstractItemView::doubleClicked, this, [this, i] { openDetail(i); });
            m_rows << g->rowSet();
            m_grids << g;
            m_pages->addTab(g, tabs[i].caption);
        }
        addTabMenus();
        connect(m_pages, &QTabWidget::currentChanged, this, [this](int i) { load(i); });

        chainEnter();

        m_space = new QLabel(this);
        m_space->setObjectName(QStringLiteral("StatusBar1"));
        auto *lay = new QVBoxLayout(this);
        // The panel of the data boxes drops the same menu as 更多操作 on a right click.
        auto *boxes = new QWidget(this);
        boxes->setObjectName(QStringLiteral("Panel1"));
        boxes->setLayout(grid);
        boxes->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(boxes, &QWidget::customContextMenuRequested, more,
                [more, boxes](const QPoint &p) { more->popup(boxes->mapToGlobal(p)); });
        lay->addWidget(boxes);
        lay->addLayout(bar);
        lay->addWidget(m_pages, 1);
        lay->addWidget(m_space);
    }

    // Enter moves on: 来电号码 → 号码属地 → 来电类别 → 客户名称 (while it is open, else 联系人)
    // → 联系人 → 常用电话 → 手机号码 → 传真号 → 地址 → 转入事务登记; it never hands over.
    void chainEnter()
    {
        auto *handover = findChild<QPushButton *>(QStringLiteral("BitBtn4"));
        const QList<QWidget *> order = {m_number,      m_city,        m_callType,    m_customer,    m_contact[0],
                                        m_contact[1], m_contact[2], m_contact[3], m_contact[4], handover};
        auto *enter = new EnterChain(this);
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget *next = order[i + 1];
            enter->link(order[i], [this, next]() -> QWidget * {
                return next == m_customer && !m_customer->isEnabled() ? m_contact[0] : next;
            });
        }
    }

    // The popup menus of the devices, repairs and installations: each hands the chosen
    // row over to a repair registration.
    void addTabMenus()
    {
        struct TabMenu {
            int tab;
            const char *caption, *key, *handoverKey;
        };
        const TabMenu menus[] = {{0, "当前机器档案转入维修登记", "devicedetailid", "deviceId"},
                                 {1, "当前维修记录转入维修登记", "repairid", "repairId"},
                                 {2, "当前安装记录转入维修登记", "installid", "installId"}};
        for (const TabMenu &m : menus) {
            auto *menu = new QMenu(m_grids[m.tab]);
            menu->setObjectName(QStringLiteral("PopupMenu%1").arg(m.tab + 1));
            if (m.tab == 0) {
                menu->addAction(QStringLiteral("新增机器档案"), this, [this] { newDevice(); });
                menu->addSeparator();
            }
            const QString key = QString::fromLatin1(m.key), handoverKey = QString::fromLatin1(m.handoverKey);
            const int tab = m.tab;
            menu->addAction(QString::fromUtf8(m.caption), this, [this, tab, key, handoverKey] {
                RowSet &rows = *m_rows[tab];
                if (!rows.isActive() || rows.isEmpty())
                    return;
                handOver(1, {{handoverKey, rows.fieldValue(key).toLongLong()}});
            });
            QAbstractItemView *view = m_grids[m.tab]->view();
            view->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(view, &QWidget::customContextMenuRequested, menu,
                    [menu, view](const QPoint &p) { menu->popup(view->viewport()->mapToGlobal(p)); });
        }
    }

    // The lookup selects the kind; a button that becomes selected runs its switch.
    void selectKind(bool temporary) { (temporary ? m_temporary : m_formal)->setChecked(true); }

    void radioClicked(bool temporary)
    {
        if (!m_radioArmed)
            return;
        m_customer->setEnabled(!temporary);
        m_customer->setText(temporary ? kTemporary : QString());
        m_customerId = temporary ? 1 : 0;
        m_customerCode = temporary ? kTemporary : QString();
        (temporary ? static_cast<QWidget *>(m_contact[0]) : m_customer)->setFocus();
        for (QLineEdit *e : m_contact)
            e->clear();
        fillCallersNumber();
        load(m_pages->currentIndex());
    }

    // A caller the desk holds no record of (none found, the walk-in customer, a kind
    // chosen by hand) starts with the number he calls from, so that he is saved as a new
    // customer, or handed over, with it and is found by it when he calls again.
    void fillCallersNumber()
    {
        const CallerPhones p = callersPhones(m_number->text());
        m_contact[1]->setText(p.phone);
        m_contact[2]->setText(p.mobile);
    }

    void load(int tab)
    {
        if (tab < 0 || tab >= m_rows.size())
            return;
        const frames::HistoryTab &t = deskTabs()[tab];
        RowSet &rows = *m_rows[tab];
        ClearGridSort(rows);
        rows.disableControls();
        rows.close();
        if (!OpenQuery(rows, queryRequest(0, 0, t.query, 1, t.conditionPrefix + QString::number(m_customerId))))
            rows.close();
        rows.enableControls();
    }

    void openDetail(int tab)
    {
        RowSet &rows = *m_rows[tab];
        if (!rows.isActive() || rows.isEmpty())
            return;
        frames::HistoryDetail d;
        if (tab < frames::historyTabs().size()) {
            d = frames::historyDetail(tab, rows, rows.currentRow());
        } else {
            d.formClass = deskTabs()[tab].detailClass;
            d.args = frames::billArguments({.id = rows.fieldValue(u"orderid").toLongLong(), .viewOnly = true});
        }
        if (!d.formClass.isEmpty())
            frames::runRegisteredForm(this, d.formClass, d.args, QStringLiteral("单据明细"));
    }

    QVariantMap caller() const
    {
        return {{QStringLiteral("customerId"), m_customerId},
                {QStringLiteral("customerName"), m_customerId < 2 ? kTemporary : m_customer->text()},
                {QStringLiteral("linkman"), m_contact[0]->text()},
                {QStringLiteral("phone"), callerPhone(m_contact[1]->text(), m_contact[2]->text())},
                {QStringLiteral("adr"), m_contact[4]->text()},
                {QStringLiteral("repairId"), 0},
                {QStringLiteral("installId"), 0},
                {QStringLiteral("deviceId"), 0}};
    }

    // The caller goes to the main window (CallerData), which opens the kind's form and
    // runs its 导入来电信息.
    void handOver(int kind, const QVariantMap &ids = {})
    {
        QVariantMap data = caller();
        for (auto it = ids.begin(); it != ids.end(); ++it)
            data.insert(it.key(), it.value());
        QWidget *holder = parentWidget() ? parentWidget() : MainWindow();
        if (!holder)
            return;
        showMinimized();
        holder->setProperty("CallerData", data);
        if (auto *m = qobject_cast<TForm_main *>(holder))
            m->OpenRegistrationFormForCall(kind);
    }

    void saveCaller()
    {
        if (m_temporary->isChecked()) {
            ShowMessage(this, kTemporaryNoSave);
            return;
        }
        if (m_customerId >= 2) {
            ShowMessage(this, kExists);
            return;
        }
        const NewCaller c{m_customer->text(),      m_contact[0]->text(), m_contact[1]->text(),
                          m_contact[2]->text(),    m_contact[3]->text(), m_contact[4]->text()};
        QString box;
        if (const QString refused = checkNewCaller(c, &box); !refused.isEmpty()) {
            ShowMessage(this, refused);
            if (auto *w = findChild<QWidget *>(box))
                w->setFocus();
            return;
        }
        const qint64 op = clientContext().currentStaffId();
        const InsertLists lists = newCallerLists(c, workstationNow(), op);
        ClearBatch();
        QVariant pic = requestOf({"", "", "", "", "", ""}), data, update;
        QVariant create = requestOf({"1", "1", QString::number(op)});
        QVariant master = requestOf({"aa_company", lists.columns, lists.values, "companyid<0", "编号", "companyid", "0"});
        // The new customer's save: sent again after its answer was lost, changed or not,
        // it goes with the first save's key (see frames::callServer).
        const frames::WriteAnswer a = frames::callServer(m_newCallerKey, [&](AppSrvDisp &d, QVariant &res) {
            QVariant n1, n2, n3, n4, n5, n6, n7;
            return d.AA_MutliTB(0, 0, pic, data, create, master, update, 0, n1, n2, n3, n4, n5, n6, n7, res);
        });
        ClearBatch();
        if (!frames::reportWrite(this, a, kSaveFailed)) {
            m_number->setFocus();
            return;
        }
        m_customerId = a.number(1);
        m_customerCode = a.text(2);
        ShowMessage(this, kCustomerAdded);
    }

    void newDevice()
    {
        if (!CheckRight(QStringLiteral("0200303"), this))
            return;
        if (m_customerId == 0) {
            ShowMessage(this, kSaveCallerFirst);
            return;
        }
        if (m_customerId == 1 && !AskYesNo(this, kDeviceForTemporary))
            return;
        const QString phone = m_contact[1]->text(), mobile = m_contact[2]->text();
        frames::runRegisteredForm(
            this, QStringLiteral("TForm_AA_Devicedetail_Edit1"),
            {{QStringLiteral("editMode"), 0},
             {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(m_rows[0])},
             {QStringLiteral("customerMode"), 1},
             {QStringLiteral("customerId"), m_customerId},
             {QStringLiteral("customerName"), m_customer->text()},
             {QStringLiteral("customerNo"), m_customerCode},
             {QStringLiteral("defaultLinkman"), m_contact[0]->text()},
             {QStringLiteral("defaultPhone"),
              phone.isEmpty() || mobile.isEmpty() ? phone + mobile : phone + QStringLiteral(",") + mobile},
             {QStringLiteral("defaultAdr"), m_contact[4]->text()}},
            QStringLiteral("机器资料"));
    }

    void chooseAddress()
    {
        auto w = frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
        if (!w || !w->property("confirmed").toBool())
            return;
        if (const QString adr = w->property("addressText").toString(); !adr.isEmpty())
            m_contact[4]->setText(adr);
    }

    qint64 m_recordId = 0;
    qint64 m_customerId = 0;
    QString m_customerCode;
    net::NewRecordKey m_newCallerKey; // the new customer's save's key, kept while its answer is lost
    QString m_numberOnEnter;
    bool m_radioArmed = false;
    bool m_shown = false;
    QLineEdit *m_number, *m_city, *m_customer;
    QVector<QLineEdit *> m_contact; // contact, telephone, mobile, fax, address
    QComboBox *m_callType;
    QRadioButton *m_formal, *m_temporary;
    QTabWidget *m_pages;
    QVector<RowSet *> m_rows;
    QVector<DataGrid *> m_grids;
    QLabel *m_space;
};

const frames::DialogRegistrar<CallDesk> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_OA_TelReg");
    info.caption = kCaption;
    info.query = 44;
    info.condition = QStringLiteral(" a.companyid=0");
    info.columns = {QStringLiteral("companyid"), QStringLiteral("name"), QStringLiteral("tablecode"),
                    QStringLiteral("linkman"), QStringLiteral("phone"), QStringLiteral("mobile"),
                    QStringLiteral("fax"), QStringLiteral("adr")};
    return info;
}());

} // namespace

QString callerPhone(const QString &phone, const QString &mobile)
{
    if (mobile.isEmpty() || mobile == phone)
        return phone;
    return phone.isEmpty() ? mobile : phone + QStringLiteral(",") + mobile;
}

CallerPhones callersPhones(const QString &number)
{
    static const QRegularExpression mobile(QStringLiteral("^1[3-9]\\d{9}$"));
    const QString n = callerLookupNumber(number);
    if (mobile.match(n).hasMatch())
        return {QString(), n};
    return {n, QString()};
}

QString callRecordChange(qint64 recordId, qint64 customerId, const QString &linkman, qint64 callTypeId)
{
    if (recordId <= 0 || customerId <= 0)
        return {};
    QString s = QStringLiteral(" customerid=%1,billstate=1").arg(customerId);
    // A contact longer than the record's 50 characters would have the whole change
    // refused and the call left open: the call is completed without it.
    if (!linkman.isEmpty() && linkman.size() <= kCallLinkmanWidth)
        s += QStringLiteral(",linkman=") + SqlLiteral(linkman);
    if (callTypeId > 0)
        s += QStringLiteral(",teltypeid=%1").arg(callTypeId);
    return s;
}

QString callerLookupNumber(const QString &number)
{
    static const QRegularExpression separators(QStringLiteral("[\\s()\\-]"));
    static const QRegularExpression mobileAfterZero(QStringLiteral("^01[3-9]\\d{9}$"));
    static const QRegularExpression extension(QStringLiteral("转|分机|ext\\.?|[x#,;、]"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression digit(QStringLiteral("\\d"));
    // Typed in the input method's full-width mode, digits, dashes and blanks are those of
    // the reported number all the same.
    QString typed = number.normalized(QString::NormalizationForm_KC);
    // The caller is found by his line's number, which a customer keeps without the
    // extension or beside other numbers; an extension typed alone is the number.
    if (const auto m = extension.match(typed); m.hasMatch()) {
        const QString before = typed.left(m.capturedStart());
        typed = before.contains(digit) ? before : typed.mid(m.capturedEnd());
    }
    const QString n = NationalNumber(typed.remove(separators));
    return mobileAfterZero.match(n).hasMatch() ? n.mid(1) : n;
}

QVariantList callerLookupRequest(const QString &number)
{
    const QString search =
        number.size() < kShortestPartialNumber ? QStringLiteral("callerExtension") : QStringLiteral("callerNumber");
    return queryRequest(0, 0, 44, 1, QString(), search, number);
}

QString recordingDiskFolder(const QString &folder)
{
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).path();
        if (up == path)
            break;
        path = up;
    }
    return path;
}

QString recordingSpaceText(qint64 freeBytes)
{
    const double gb = double(quint64(qMax<qint64>(freeBytes, 0))) / 1024.0 / 1024.0 / 1024.0;
    return QStringLiteral("总共剩余录音空间：") + QString::number(gb, 'f', 2) + QStringLiteral("GB");
}

InsertLists newCallerLists(const NewCaller &c, const QDateTime &now, qint64 op)
{
    QStringList cols{QStringLiteral("name"),      QStringLiteral("fullname"),   QStringLiteral("namecode"),
                     QStringLiteral("customer"),  QStringLiteral("startdate"),  QStringLiteral("updatetime"),
                     QStringLiteral("updateopid")};
    QStringList vals{SqlLiteral(c.name),
                     SqlLiteral(c.name),
                     SqlLiteral(GetNameCode(c.name)),
                     QStringLiteral("1"),
                     SqlLiteral(now.date().toString(QStringLiteral("yyyy-MM-dd"))),
                     SqlLiteral(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                     QString::number(op)};
    const std::pair<const char *, const QString *> optional[] = {
        {"linkman", &c.linkman}, {"phone", &c.phone}, {"mobile", &c.mobile}, {"fax", &c.fax}, {"adr", &c.adr}};
    for (const auto &[column, value] : optional)
        if (!value->isEmpty()) {
            cols << QString::fromLatin1(column);
            vals << SqlLiteral(*value);
        }
    cols << QStringLiteral("tablecode");
    return {cols.join(QLatin1Char(',')), vals.join(QLatin1Char(','))};
}

QString checkNewCaller(const NewCaller &c, QString *box)
{
    *box = QStringLiteral("BoxCustomer");
    if (c.name.isEmpty())
        return QStringLiteral("客户名称不能为空，请重新输入！");
    const struct {
        const QString &text;
        int limit;
        const char *box, *message;
    } lengths[] = {{c.name, 50, "BoxCustomer", "客户名称太长，请重新输入！"},
                   {c.linkman, 50, "Edit12", "联系人太长！"},
                   {c.phone, 50, "Edit13", "常用电话太长！"},
                   {c.mobile, 50, "Edit14", "手机号码太长！"},
                   {c.fax, 50, "Edit15", "传真号太长！"},
                   {c.adr, 100, "Edit16", "地址太长！"}};
    for (const auto &l : lengths)
        if (vendrel::textWidth(l.text) > l.limit) {
            *box = QString::fromLatin1(l.box);
            return QString::fromUtf8(l.message);
        }
    box->clear();
    return {};
}

} // namespace vendrel::client::office
