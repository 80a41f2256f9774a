// SPDX-License-Identifier: GPL-3.0-or-later
// 收货发货查询 (TForm_RP_BackDelivery_Query1): the ship and receive bills (query 93) a
// page at a time under a period box (今日业务, 本月业务, 全部业务) kept behind every search,
// with the orders of the current bill in the lower tab 明细 (query 94); 新增 and 修改
// through the bill editor, 打印 (the bill's waybill, its orders' contacts as the
// receivers) and 打印历史.
//
// The bill editor (TForm_RP_BackDelivery_Edit1) is written by hand: the shared bill
// header (backbills.h) over one rp_back row, added as a free-standing record through
// AA_Insert1 or changed through AA_Update1 with only the changed columns; a save that
// changes nothing sends nothing and closes as saved.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/service/repair/backbills.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::repair {

using frames::Command;
using frames::FrameWindow;
using frames::PagedList;

namespace {

// Lists ship and receive bills and opens an editor for a single one; both the list and the editor
// are registered by static objects while the program starts. The list hands its live row set to
// the editor, which picks the current bill from it, loads that bill from the server and keeps the
// loaded values as a baseline. On save the editor sends a new record or only the columns that
// differ from the baseline. It reports the outcome through its "saved" property, and the list
// refreshes only when that is true. The period box feeds one condition, used both when the list
// opens and as the suffix of later searches.
const QString kEditorClass = QStringLiteral("TForm_RP_BackDelivery_Edit1");
const QString kDuplicateCaption = QStringLiteral("收发货单号");
const QString kSaveFailed = QStringLiteral("保存失败！");

// ---------------------------------------------------------------- the editor

class BackBillEditor : public QDialog {
public:
    // The order of the steps matters: readArguments settles m_billtype first, because the caption,
    // the panel texts and the note all depend on it, and fill comes last because it writes into
    // the panel.
    BackBillEditor(const QVariantMap &args, QWidget *owner) : QDialog(owner)
    {
        setObjectName(kEditorClass);
        // Set before anything can close the dialog, so leaving through 退出 reads as not saved in
        // openEditor.
        setProperty("saved", false);
        readArguments(args);
        const BackTexts texts = backTexts(m_billtype);
        setWindowTitle(texts.caption);
        auto *lay = new QVBoxLayout(this);
        m_panel = new BackHeaderPanel(texts, {}, this);
        lay->addWidget(m_panel);
        auto *note = new QLabel(QStringLiteral("*收发费用只是一个记录，不产生账款"), this);
        note->setObjectName(QStringLiteral("Label2"));
        note->setStyleSheet(QStringLiteral("color: red;"));
        note->setVisible(texts.noteShown);
        lay->addWidget(note);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
        save->setObjectName(QStringLiteral("BitBtn1"));
        // Push buttons in a QDialog are auto-default in Qt, so without this Enter pressed in an
        // edit field could trigger the save. 退出 gets the same treatment.
        save->setAutoDefault(false);
        auto *quit = new QPushButton(QStringLiteral("退出(&C)"), this);
        quit->setObjectName(QStringLiteral("BitBtn3"));
        quit->setAutoDefault(false);
        buttons->addWidget(save);
        buttons->addWidget(quit);
        lay->addLayout(buttons);
        connect(save, &QPushButton::clicked, this, [this] {
            if (saveBill()) {
                setProperty("saved", true);
                accept();
            }
        });
        connect(quit, &QPushButton::clicked, this, &QDialog::reject);
        fill();
    }

    // SaveBill: true when written (or nothing to write).
    bool saveBill()
    {
        // 保存's key leaves the focus in the box: a name typed and not picked is settled first,
        // never sent as no carrier, department or salesman while the box shows it.
        if (!frames::settlePickers(this))
            return false;
        const BackHeader h = m_panel->header();
        // Checked on this side before any server call: the message is shown, the focus goes to the
        // field at fault and the dialog stays open with what was typed.
        if (const std::optional<HeaderFault> f = headerFault(h, backTexts(m_billtype))) {
            ShowMessage(this, f->message);
            m_panel->focusField(f->field);
            return false;
        }
        // The bill type alone chooses the path: kNewRecord inserts, every other value updates the
        // row named by m_backId.
        const frames::WriteAnswer a = m_billtype == kNewRecord ? insert(h) : update(h);
        // Runs before the answer is looked at, so it happens after a failed write as well as after
        // a good one.
        ClearBatch();
        if (a.ok)
            return true;
        // A failed write returns false, so the clicked handler neither sets "saved" nor closes the
        // dialog, and the entries stay for another try.
        frames::reportWrite(this, a, kSaveFailed);
        m_panel->focusField(QStringLiteral("Edit4"));
        return false;
    }

private:
    // The list's 新增 (editMode 0) and 修改 (its current bill); or backid and billtype.
    void readArguments(const QVariantMap &args)
    {
        // Without arguments this gives a new bill, and a missing backid converts to 0.
        m_billtype = args.value(QStringLiteral("billtype"), kNewRecord).toInt();
        m_backId = args.value(QStringLiteral("backid")).toLongLong();
        // The cast gives null when the argument is absent or is no RowSet. The pointer is borrowed
        // and used only in this call, so moving to another row in the list later does not change
        // which bill is edited.
        const auto *rows = qobject_cast<RowSet *>(args.value(QStringLiteral("listRows")).value<QObject *>());
        // The row wins over backid and billtype passed beside it. With editMode 1 and the current
        // row at backid 57, bill 57 is edited; with editMode 1 and an empty list the next branch
        // makes it a new bill; without editMode the two values read above stand.
        if (args.value(QStringLiteral("editMode")).toInt() == 1 && rows && !rows->isEmpty()) {
            m_backId = rows->fieldValue(u"backid").toLongLong();
            m_billtype = rows->fieldValue(u"billtype").toInt();
        } else if (args.contains(QStringLiteral("editMode"))) {
            m_billtype = kNewRecord;
        }
    }

    void fill()
    {
        // A new bill has nothing to load: the panel is reset with the workstation's date and
        // m_loaded stays empty, which insert never reads.
        if (m_billtype == kNewRecord) {
            m_panel->reset(workstationToday());
            return;
        }
        RowSet bill;
        // The list's own query narrowed to one bill. Reading it by id rather than from the list's
        // row lets a caller that passes only backid and billtype use the same path.
        if (!OpenQuery(bill, queryRequest(0, 0, 93, 1, QStringLiteral(" a.backid=") + QString::number(m_backId))) ||
            bill.isEmpty())
            return;
        // This is the baseline for update: changedSet compares the header with it, and a changed
        // number is recognised by it. A field added to the header has to be filled here too, or
        // its comparison has no loaded value to start from.
        m_loaded = {.date = bill.fieldValue(u"billdate").toDate(),
                    .number = bill.fieldValue(u"billcode").toString(),
                    .fee = shortestDecimal(bill.fieldValue(u"amount").toDouble()),
                    .trafficId = bill.fieldValue(u"trafficid").toLongLong(),
                    .departmentId = bill.fieldValue(u"departmentid").toLongLong(),
                    .salesmanId = bill.fieldValue(u"salesmanid").toLongLong(),
                    .remark = bill.fieldValue(u"remark").toString()};
        // The header carries only the ids of carrier, department and salesman, so their display
        // names are passed beside it.
        m_panel->load(m_loaded, bill.fieldValue(u"by_traffic").toString(), bill.fieldValue(u"by_department").toString(),
                      bill.fieldValue(u"by_salesman").toString());
        m_panel->dateEdit()->setFocus();
    }

    frames::WriteAnswer insert(const BackHeader &h)
    {
        // Columns and values travel as two separate lists that must match in order; the current
        // staff id goes in along with the header.
        const ColumnValues lists = recordLists(h, clientContext().currentStaffId());
        // The key is a member of the dialog, not a local, so a second press of 保存 after a lost
        // answer goes out with the same key object instead of a fresh one.
        const frames::WriteAnswer a = frames::callServer(m_newBillKey, [&](AppSrvDisp &disp, QVariant &result) {
            // The list is positional: table, columns, values, the condition that finds a
            // duplicate, the caption for it, and the key column. For number SH001 the condition is
            // billcode='SH001'; QuoteSql is needed because the number is typed text placed inside
            // an SQL literal.
            QVariant in = requestOf({QStringLiteral("rp_back"), lists.columns, lists.values,
                                     QStringLiteral("billcode='") + QuoteSql(h.number) + QLatin1Char('\''),
                                     kDuplicateCaption, QStringLiteral("backid")});
            return disp.AA_Insert1(in, result);
        });
        if (a.ok)
            m_backId = a.number(1);
        return a;
    }

    frames::WriteAnswer update(const BackHeader &h)
    {
        // An empty set means that no column differs from the baseline. The server is then not
        // called, but saveBill still sees success, so the dialog closes and the list refreshes.
        const QString set = changedSet(m_loaded, h);
        if (set.isEmpty())
            return {.ok = true};
        const QString own = QStringLiteral("backid=") + QString::number(m_backId);
        // The number is looked up only when it changed, since an unchanged number would find this
        // bill's own row. Changing SH001 to SH002 gives billcode='SH002'; changing only the remark
        // gives backid<0, which does not involve the number.
        const QString duplicate = h.number != m_loaded.number
                                      ? QStringLiteral("billcode='") + QuoteSql(h.number) + QLatin1Char('\'')
                                      : QStringLiteral("backid<0");
        // No record key is passed here, unlike in insert: the request names an existing row by its
        // backid.
        return frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
            QVariant in = requestOf({QStringLiteral("rp_back"), set, own, duplicate, own, QStringLiteral("0")});
            return disp.AA_Update1(in, result);
        });
    }

    int m_billtype = kNewRecord;
    // Stays 0 for a new bill until insert succeeds and stores the key from the answer.
    qint64 m_backId = 0;
    BackHeader m_loaded;
    BackHeaderPanel *m_panel = nullptr;
    net::NewRecordKey m_newBillKey; // the new bill's save's key, kept while its answer is lost
};

// The lambda is called on the spot while statics are initialised. It reads kEditorClass, which
// therefore has to stay defined above it in this file, as statics of one file are initialised from
// top to bottom.
const frames::DialogRegistrar<BackBillEditor> editorRegistration([] {
    frames::FormInfo info;
    info.formClass = kEditorClass;
    info.caption = QStringLiteral("新建收发货单");
    info.query = 93;
    info.table = QStringLiteral("rp_back");
    info.key = QStringLiteral("backid");
    info.args = {{QStringLiteral("billtype"), kNewRecord}};
    info.reachedFrom = QStringLiteral("TForm_RP_BackDelivery_Query1");
    return info;
}());

// ---------------------------------------------------------------- the list

PagedList &listOf(FrameWindow &form) { return static_cast<PagedList &>(form); }

// Mode 0 adds a bill and mode 1 changes the current one. The returned pointer keeps the dialog
// object alive after it has closed, so that its property can still be read; it may be null, hence
// the test.
void openEditor(PagedList &list, int mode)
{
    const std::unique_ptr<QWidget> d = frames::runRegisteredForm(
        &list, kEditorClass,
        {{QStringLiteral("editMode"), mode}, {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&list.rows())}},
        list.windowTitle());
    if (d && d->property("saved").toBool())
        list.refresh();
}

// Gives 0 on an empty list, so the print calls can pass it on without a check of their own.
qint64 currentBill(PagedList &list) { return list.rows().isEmpty() ? 0 : list.rows().fieldValue(u"backid").toLongLong(); }

// Receivers come from the orders in the first lower tab. If that row set is missing or not open,
// the argument is left out altogether rather than sent empty.
void printWaybill(PagedList &list)
{
    RowSet *orders = list.tabRows(0);
    QVariantMap args{{QStringLiteral("backid"), currentBill(list)}};
    if (orders && orders->isActive())
        args.insert(QStringLiteral("receivers"), waybillReceivers(*orders));
    frames::runRegisteredForm(&list, QStringLiteral("TForm_PR_Express"), args, QStringLiteral("快递单套打"));
}

void printHistory(PagedList &list)
{
    frames::runRegisteredForm(&list, QStringLiteral("TForm_PR_Express_Query1"),
                              {{QStringLiteral("backid"), currentBill(list)}}, QStringLiteral("明细"));
}

// Finds the box by object name, so the name must match the one set in addPeriodBox. The result is
// null until that function has run.
QComboBox *periodBox(PagedList &list) { return list.findChild<QComboBox *>(QStringLiteral("ComboBox2")); }

// The text begins with " and", so it can only follow another condition; that is why the opening
// step puts " 1=1" in front. Without a box the first period applies. The date is asked for on each
// call, not remembered from when the list was opened.
QString periodSuffix(PagedList &list)
{
    QComboBox *box = periodBox(list);
    return QStringLiteral(" and") + periodCondition(box ? box->currentIndex() : 0, workstationToday());
}

void addPeriodBox(PagedList &list, QBoxLayout *bar)
{
    auto *box = new QComboBox(&list);
    box->setObjectName(QStringLiteral("ComboBox2"));
    // Filled before the signal is connected: adding the first item moves the index from -1 to 0,
    // and with the handler already attached that would reload the list while it is still being
    // built.
    box->addItems(periodCaptions());
    bar->insertWidget(0, box);
    // A new period drops the search typed before.
    QObject::connect(box, &QComboBox::currentIndexChanged, &list, [&list] { list.reload(); });
    frames::leadToSearchModes(list, box);
    auto *print = new QPushButton(QStringLiteral("打印"), &list);
    print->setObjectName(QStringLiteral("SpeedButton1"));
    print->setAutoDefault(false);
    bar->addWidget(print);
    QObject::connect(print, &QPushButton::clicked, &list, [&list] {
        // The row is tested first, so on an empty list the click does nothing and the right is not
        // even checked.
        if (!list.rows().isEmpty() && CheckRight(QStringLiteral("2100103"), &list))
            printWaybill(list);
    });
}

// The field names have to match what query 94 returns. Titles are converted as UTF-8 because they
// are Chinese; the field names are plain ASCII.
QVector<frames::Column> orderColumns()
{
    const std::pair<const char *, const char *> c[] = {
        {"by_billtype", "维修类别"}, {"billcode", "服务单号"},    {"installdate", "安装日期"}, {"by_provider", "厂商名称"},
        {"by_customer", "客户名称"}, {"linkman", "联系人"},        {"phone", "联系电话"},      {"adr", "地址"},
        {"by_brand", "机器品牌"},    {"by_repairtype", "机器类别"}, {"by_repairmodal", "机器型号"}, {"sn1", "序列号1"},
        {"sn2", "序列号2"},          {"face", "机器外观"},          {"affix", "附件"},           {"by_shop", "购买商场"},
        {"shopno", "厂商单号"},      {"buydate", "购买日期"},       {"buyinvoiceno", "发票号码"}, {"producedate", "生产日期"},
        {"myno", "自编号"},          {"remark", "备注"}};
    QVector<frames::Column> out;
    for (const auto &[field, title] : c)
        out << frames::Column{.field = QString::fromLatin1(field), .title = QString::fromUtf8(title)};
    return out;
}

// The opening step replaces the bare condition with one that already holds the period, so the
// first page is limited too. 新增 sets needsRow to false so that a bill can be added to an empty
// list. In the lower tab %1 stands for the linked backid: bill 57 gives " a.backid=57".
const frames::PagedListRegistrar billsList({
    .formClass = "TForm_RP_BackDelivery_Query1",
    .caption = "收货发货查询",
    .query = 93,
    .condition = " 1=1",
    .table = "rp_back",
    .key = "backid",
    .codeField = "billcode",
    .columns = {{.field = "by_billtype", .title = "单据类型", .width = 80},
                {.field = "billdate", .title = "制单日期", .width = 90, .display = frames::Display::Date},
                {.field = "billcode", .title = "单据编号", .width = 110},
                {.field = "amount", .title = "总金额", .width = 80, .display = frames::Display::Number, .decimals = 2},
                {.field = "by_traffic", .title = "货运方式", .width = 90},
                {.field = "by_department", .title = "业务部门", .width = 90},
                {.field = "by_salesman", .title = "业务员", .width = 80},
                {.field = "by_op", .title = "制单人", .width = 80},
                {.field = "remark", .title = "备注", .width = 160}},
    .searchModes = billSearchModes(),
    .markField = QString(),
    .commands = {{.name = "N4", .caption = "新增", .needsRow = false,
                  .run = [](FrameWindow &f) { openEditor(listOf(f), 0); }},
                 {.name = "N1", .caption = "修改", .run = [](FrameWindow &f) { openEditor(listOf(f), 1); }},
                 {.name = "N3", .caption = "打印历史", .run = [](FrameWindow &f) { printHistory(listOf(f)); }}},
    .readOnly = true,
    .opening = [](PagedList &list) { list.setCondition(QStringLiteral(" 1=1") + periodSuffix(list)); },
    .conditionSuffix = periodSuffix,
    .extendTop = addPeriodBox,
    .painter = {.stripe = QColor(231, 242, 245)},
    .lowerTabs = {{.name = "TabSheet1",
                   .caption = "明细",
                   .query = 94,
                   .condition = " a.backid=%1",
                   .link = "backid",
                   .key = "backdetailid",
                   .columns = orderColumns(),
                   .rowsName = "ClientDataSet2",
                   .gridName = "DBGridEh2",
                   .painter = {.stripe = QColor(255, 240, 244)}}},
    .popupName = "AutoResfreshPop1",
});

} // namespace

} // namespace vendrel::client::repair
