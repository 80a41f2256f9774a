// SPDX-License-Identifier: GPL-3.0-or-later
// The customer pickers other areas open by class:
// - TForm_AA_CustomerItem_Select1 ("选择客户"): one customer in use, by category and a
//   fuzzy search; the property "confirmed" and the rows (ClientDataSet1) answer.
// - TForm_AA_CustomerItem_Select2 ("选择客户、机器资料"): a customer with one of his
//   devices (page 查询客户资料), or a device found directly (page 快速查询机器资料).
//   Arguments StartOnDevices, PresetCustomer, PresetSerial (matched exactly); the
//   property "pickResult" answers 0 nothing, 1 a customer (ClientDataSet1, his devices
//   in ClientDataSet2), 3 a device (ClientDataSet3).
// Neither tests rights (the editors they open do) nor narrows to the operator's
// departments; both list customers and devices in use only. The category part of a
// search is the category's subtree, as a click in the tree.
#include "client/customers/pickers.h"

#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/devicecolumns.h"
#include "client/frames/companycolumns.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::customers {

using frames::Column;
using frames::Display;
using frames::PagedList;
using frames::PagedListDecl;

namespace {

const QString kInUse = QStringLiteral(" a.customer=1 and a.companyid>1 and a.useflag=0");

PagedListDecl customerPicker(const QString &formClass, const QString &condition)
{
    return {.formClass = formClass,
            .caption = "选择客户",
            .query = 31,
            .condition = condition,
            .table = "aa_company",
            .key = "companyid",
            .columns = frames::companyColumns(frames::CompanyGrid::CustomerPicker),
            .treeKind = 26,
            .treeKey = "customertypeid",
            .treeLevelcode = "e.levelcode",
            .markField = QString(),
            .editorClass = "TForm_AA_CustomerItem_Edit",
            .child = false,
            .treeDefault = "customertypeid",
            .treeDefaultText = "by_customertype",
            .searchLabel = "模糊查询：",
            .searchTip = "输入客户编号/客户名称/客户首拼码/联系人/联系电话/地址等进行模糊查询",
            .likeEscape = true,
            .pick = frames::Pick::Single,
            // A tree click: the class's subtree of the customers in use.
            .nodeCondition =
                [](const PagedList &, const frames::TreeNode *node) {
                    if (!node)
                        return QStringLiteral(" a.useflag=0 and a.customer=1 and a.companyid>1");
                    return QStringLiteral(" a.useflag=0 and a.customer=1 and (e.levelcode like '") +
                           QuoteSql(node->levelcode) + QStringLiteral("%') and a.companyid>1");
                },
            // A search: the text in code, name, phones, address or initials, inside the
            // selected class's subtree (by its prefix, as a tree click).
            .searchCondition =
                [](const PagedList &, const QString &t, const frames::TreeNode *node) {
                    QString c = node ? QStringLiteral(" (e.levelcode like '") + QuoteSql(node->levelcode) +
                                           QStringLiteral("%' and a.useflag=0 and a.customer=1)")
                                     : QStringLiteral(" a.useflag=0 and a.customer=1");
                    return c + QStringLiteral(" and a.companyid>1 and") +
                           QString(customerSearchCondition()).replace(QStringLiteral("%1"), t);
                },
            .reachedFrom = "TForm_SS_Sale1_Edit1"};
}

const frames::PagedListRegistrar select1(customerPicker("TForm_AA_CustomerItem_Select1",
                                                        QStringLiteral(" (") + kInUse.mid(1) + QLatin1Char(')')));

// TForm_AA_Devicedetail_Select1 ("选择机器档案"): the devices in use of the customer
// named by the argument CustomerId, any number ticked (by_selectflag) and taken with
// 确定; the contract forms open it. 新增 and 修改 open the device editor for the rights
// that add and change devices.
QVector<Column> tickedDeviceColumns()
{
    QVector<Column> c{{.field = "by_selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false}};
    for (Column col : frames::deviceColumns(true)) {
        if (col.field == QLatin1String("by_lastrepairdate"))
            col.field = QStringLiteral("by_repairdate");
        c << col;
    }
    return c;
}

QString customerDevices(const PagedList &list)
{
    return QStringLiteral(" a.useflag=0 and a.customerid=") + QString::number(list.property("CustomerId").toLongLong());
}

const frames::PagedListRegistrar deviceSelect({
    .formClass = "TForm_AA_Devicedetail_Select1",
    .caption = "选择机器档案",
    .query = 74,
    .table = "aa_devicedetail",
    .key = "devicedetailid",
    .rightItem = "02003", // 新增 0200303, 修改 0200304
    .columns = tickedDeviceColumns(),
    .markField = "by_selectflag",
    .editorClass = "TForm_AA_Devicedetail_Edit1",
    .child = false,
    .searchLabel = "模糊查询：",
    .likeEscape = true,
    .pick = frames::Pick::Multi,
    .pickEditRights = true,
    .opening = [](PagedList &list) { list.setCondition(customerDevices(list)); },
    .searchCondition =
        [](const PagedList &list, const QString &t, const frames::TreeNode *) {
            return customerDevices(list) + QStringLiteral(" and") +
                   frames::likeSearch({"a.phone", "a.adr", "a.sn1", "a.sn2", "a.invoiceno", "a.remark"})
                       .replace(QStringLiteral("%1"), t);
        },
    .reachedFrom = "TForm_OA_DraftContract",
    .editorArgs = {{"customerMode", 2}},
});

} // namespace

QString customerSearchCondition()
{
    return frames::likeSearch({"a.tablecode", "a.name", "a.phone", "a.mobile", "a.adr", "a.namecode"});
}

QString deviceSearchCondition()
{
    return frames::likeSearch({"a.sn1", "a.sn2", "a.linkman", "a.phone", "a.adr", "b.tablecode", "b.name", "b.phone",
                               "b.mobile", "b.adr", "b.namecode", "c.name", "c.namecode", "d.name", "d.namecode",
                               "e.name", "e.namecode"});
}

QString presetCustomerCondition(const QString &preset)
{
    QString c;
    if (!preset.isEmpty()) {
        const QString q = QuoteSql(preset);
        c = QStringLiteral(" (a.name='") + q + QStringLiteral("' or a.namecode='") + q + QStringLiteral("') and");
    }
    return c + kInUse;
}

QString presetSerialCondition(const QString &preset)
{
    QString c;
    if (!preset.isEmpty())
        c = QStringLiteral(" a.sn1='") + QuoteSql(preset) + QStringLiteral("' and");
    return c + QStringLiteral(" a.useflag=0 and b.useflag=0");
}

// ---------------------------------------------------------------- Select2

CustomerDevicePicker::CustomerDevicePicker(const QVariantMap &args, QWidget *owner)
    : CustomerDevicePicker(args.value(QStringLiteral("StartOnDevices")).toInt(),
                           args.value(QStringLiteral("PresetCustomer")).toString(),
                           args.value(QStringLiteral("PresetSerial")).toString(), owner)
{
}

CustomerDevicePicker::CustomerDevicePicker(int startOnDevices, const QString &presetCustomer,
                                           const QString &presetSerial, QWidget *owner)
    : FrameWindow(owner), m_startOnDevices(startOnDevices)
{
    setObjectName(QStringLiteral("TForm_AA_CustomerItem_Select2"));
    setWindowTitle(QStringLiteral("选择客户、机器资料"));
    setMinimumSize(835, 500);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    // 查询客户资料: the customers, under them the devices of the current one.
    auto *page1 = new QWidget(m_pages);
    page1->setObjectName(QStringLiteral("TabSheet1"));
    auto *l1 = new QVBoxLayout(page1);
    auto *split = new QSplitter(Qt::Vertical, page1);
    // Opened on the devices, the customer list answers nothing until a search.
    m_customers = new PagedList(customerPicker(QStringLiteral("TForm_AA_CustomerItem_Select2"),
                                               startOnDevices ? QStringLiteral(" a.companyid<0")
                                                              : presetCustomerCondition(presetCustomer)),
                                split);
    frames::embedList(m_customers);
    m_customers->rows().setObjectName(QStringLiteral("ClientDataSet1"));
    split->addWidget(m_customers);
    auto *devicesBox = new QWidget(split);
    auto *ld = new QVBoxLayout(devicesBox);
    ld->setContentsMargins(0, 0, 0, 0);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("序列号查询："), devicesBox));
    m_serial = new QLineEdit(devicesBox);
    m_serial->setObjectName(QStringLiteral("Edit1"));
    filterRow->addWidget(m_serial, 1);
    ld->addLayout(filterRow);
    m_devices = new RowSet(this);
    m_devices->setObjectName(QStringLiteral("ClientDataSet2"));
    m_deviceGrid = new DataGrid(devicesBox);
    m_deviceGrid->setObjectName(QStringLiteral("DBGridEh2"));
    m_deviceGrid->setRowSet(m_devices);
    m_deviceGrid->setColumns(frames::gridColumns(frames::deviceColumns(false)));
    ld->addWidget(m_deviceGrid, 1);
    split->addWidget(devicesBox);
    l1->addWidget(split);
    m_pages->addTab(page1, QStringLiteral("查询客户资料"));

    // 快速查询机器资料: devices by serial number, contact, customer or model.
    PagedListDecl search{.formClass = "TForm_AA_CustomerItem_Select2",
                         .caption = "快速查询机器资料",
                         .query = 74,
                         .condition = startOnDevices ? presetSerialCondition(presetSerial)
                                                     : QStringLiteral(" a.devicedetailid=0 and a.useflag=0 and b.useflag=0"),
                         .table = "aa_devicedetail",
                         .key = "devicedetailid",
                         .columns = frames::deviceColumns(true),
                         .markField = QString(),
                         .editorClass = "TForm_AA_Devicedetail_Edit1",
                         .child = false,
                         .searchLabel = "模糊查询：",
                         .likeEscape = true,
                         .pick = frames::Pick::Single,
                         .searchCondition =
                             [](const PagedList &, const QString &t, const frames::TreeNode *) {
                                 return QStringLiteral(" a.useflag=0 and b.useflag=0 and") +
                                        QString(deviceSearchCondition()).replace(QStringLiteral("%1"), t);
                             }};
    m_search = new PagedList(search, m_pages);
    frames::embedList(m_search);
    m_search->rows().setObjectName(QStringLiteral("ClientDataSet3"));
    m_search->setObjectName(QStringLiteral("TabSheet2"));
    m_pages->addTab(m_search, QStringLiteral("快速查询机器资料"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_pages);
    addStandardCommand(
        frames::cmd::close, [this] { close(); }, false);

    connect(m_customers, &PagedList::picked, this, [this](bool) { finish(); });
    connect(m_search, &PagedList::picked, this, [this](bool) { finish(); });
    connect(m_deviceGrid->view(), &QAbstractItemView::doubleClicked, this, [this] { finish(); });
    m_deviceGrid->setChooseKey(true);
    connect(m_deviceGrid, &DataGrid::chooseKeyPressed, this, [this] { finish(); });
    connect(&m_customers->rows(), &RowSet::currentChanged, this, [this] { loadDevices(); });
    connect(&m_customers->rows(), &RowSet::resetDone, this, [this] { loadDevices(); });
    connect(m_serial, &QLineEdit::textChanged, this, [this] { loadDevices(true); });
    if (startOnDevices) {
        m_pages->setCurrentIndex(1);
        if (auto *e = m_search->findChild<QLineEdit *>(QStringLiteral("Edit1")))
            e->setText(presetSerial);
    } else if (auto *e = m_customers->findChild<QLineEdit *>(QStringLiteral("Edit1"))) {
        e->setText(presetCustomer);
    }
    resize(835, 500);
}

RowSet &CustomerDevicePicker::customers() { return m_customers->rows(); }
RowSet &CustomerDevicePicker::devices() { return *m_devices; }
RowSet &CustomerDevicePicker::found() { return m_search->rows(); }
PagedList *CustomerDevicePicker::customerList() const { return m_customers; }
PagedList *CustomerDevicePicker::searchList() const { return m_search; }

void CustomerDevicePicker::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // Each list loads when its page is first shown: the page not in front stays empty
    // (its panels at 0) until it is.
    if (!m_started) {
        m_started = true;
        loadDevices();
    }
}

void CustomerDevicePicker::loadDevices(bool filtered)
{
    RowSet &c = m_customers->rows();
    if (!c.isActive() || c.isEmpty()) {
        m_devices->close();
        return;
    }
    QString cond = QStringLiteral(" a.useflag=0 and a.customerid=") + QString::number(c.fieldValue(u"companyid").toLongLong());
    // Typed % and _ match themselves: a serial number holds them as any other character.
    // The blanks around it are none of it (a serial pasted from a sheet's cell brings
    // its line break).
    const QString t = frames::likeText(m_serial->text().trimmed());
    if (!t.isEmpty() && filtered)
        cond += QStringLiteral(" and (a.sn1 like '%") + t + QStringLiteral("%'") + frames::kLikeEscape +
                QStringLiteral(" or a.sn2 like '%") + t + QStringLiteral("%'") + frames::kLikeEscape + QLatin1Char(')');
    m_devices->close();
    if (!OpenQuery(*m_devices, queryRequest(0, 0, 74, 1, cond)))
        m_devices->close();
}

void CustomerDevicePicker::finish()
{
    if (m_pages->currentIndex() == 1)
        m_result = m_search->rows().isEmpty() ? 0 : 3;
    else
        m_result = m_customers->rows().isActive() && !m_customers->rows().isEmpty() ? 1 : 0;
    setProperty("pickResult", m_result);
    close();
}

namespace {

const frames::DialogRegistrar<CustomerDevicePicker> registration([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_CustomerItem_Select2");
    info.caption = QStringLiteral("选择客户、机器资料");
    info.query = 31;
    info.condition = kInUse;
    info.reachedFrom = QStringLiteral("TForm_RP_Reg");
    return info;
}());

} // namespace

} // namespace vendrel::client::customers
