// SPDX-License-Identifier: GPL-3.0-or-later
// The save of 维修登记 apart from its widgets: lists, checks, the open-order test and
// the voucher, and the serial-number look-ups the order editor shares (see
// registration.h).
#include "client/service/repair/registration.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"

namespace vendrel::client::repair {

namespace {

// Free text passes through SqlLiteral before it enters a value list, since the lists are later
// joined as plain SQL text.
QString quoted(const QString &text) { return SqlLiteral(text); }

// Needs no SqlLiteral: the format yields only digits and dashes. An invalid date would come out as
// a bare pair of quotes, so callers test validity first.
QString quotedDate(const QDate &d)
{
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

QString quotedDateTime(const QDateTime &d)
{
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
}

// An empty text adds neither column nor value, so the request doesn't mention the column at all.
void addText(ColumnValues &cv, const char *column, const QString &text)
{
    if (!text.isEmpty())
        cv.add(QString::fromLatin1(column), quoted(text));
}

// An id of 0 means nothing was chosen and the column is left out. Where 0 is itself a value to
// send, as with billtype, call cv.add directly.
void addId(ColumnValues &cv, const char *column, qint64 id)
{
    if (id != 0)
        cv.add(QString::fromLatin1(column), QString::number(id));
}

void addDate(ColumnValues &cv, const char *column, const QDate &d)
{
    if (d.isValid())
        cv.add(QString::fromLatin1(column), quotedDate(d));
}

// Holds a pointer, not a copy, so the text must outlive the check. The size counts code page
// bytes, not characters.
struct Limit {
    const QString *text;
    int bytes;
    const char16_t *message;
    const char *focus;
};

// The first entry over its limit decides both message and focus, so the list order is the order in
// which the user meets the errors. A text of exactly the limit passes: where a Chinese character
// takes two bytes, 25 of them fit a limit of 50 and a 26th is refused. An empty result means all
// fit, and focus is then left untouched.
QString firstTooLong(std::initializer_list<Limit> limits, QString *focus)
{
    for (const Limit &l : limits)
        if (frames::codePageBytes(*l.text) > l.bytes) {
            if (focus)
                *focus = QString::fromLatin1(l.focus);
            return QString::fromUtf16(l.message);
        }
    return QString();
}

} // namespace

// Billdate, customerid and billtype are written unconditionally. Checkheader has to pass first, or
// an invalid bill date and a customer of 0 would go into the lists. Billtype 0 is a real type (see
// billTypeOfDeviceState) and must not be dropped.
ColumnValues headerLists(const RegistrationHeader &h)
{
    ColumnValues cv;
    // Both kinds keep their mode in the same field; only the column name differs.
    addId(cv, h.kind == OrderKind::Installation ? "installmodeid" : "repairmodeid", h.repairModeId);
    cv.add(QStringLiteral("billdate"), quotedDateTime(h.billDate));
    cv.add(QStringLiteral("customerid"), QString::number(h.customerId));
    // The maker (opid) is the server's: it writes the session's operator.
    addText(cv, "linkman", h.linkman);
    addText(cv, "phone", h.phone);
    addText(cv, "adr", h.adr);
    cv.add(QStringLiteral("billtype"), QString::number(h.billType));
    if (h.orderTime.isValid())
        cv.add(QStringLiteral("ordertime"), quotedDateTime(h.orderTime));
    addText(cv, "myno", h.myNo);
    addId(cv, "sourceid", h.sourceId);
    addId(cv, "priorityid", h.priorityId);
    addId(cv, "departmentid", h.departmentId);
    addId(cv, "salesmanid", h.salesmanId);
    addText(cv, "remark", h.remark);
    return cv;
}

// batchRow changes three things: which numbers are sent, how a set flag is written, and whether
// the reference to another bill is included.
ColumnValues machineLists(const MachineData &m, bool batchRow)
{
    ColumnValues cv;
    addId(cv, "brandid", m.brandId);
    addId(cv, "repairtypeid", m.repairTypeId);
    addId(cv, "repairmodalid", m.repairModalId);
    addText(cv, "face", m.face);
    addText(cv, "sn1", m.sn1);
    addText(cv, "sn2", m.sn2);
    addText(cv, "trouble", m.trouble);
    addText(cv, "installcontent", m.installContent);
    addText(cv, "affix", m.affix);
    addId(cv, "shopid", m.shopId);
    addText(cv, "shopno", m.shopNo);
    addDate(cv, "buydate", m.buyDate);
    addText(cv, "buyinvoiceno", m.buyInvoiceNo);
    addDate(cv, "producedate", m.produceDate);
    addDate(cv, "installdate", m.installDate);
    // The standard page sends a number above 0; a grid row any number but 0.
    auto number = [&](const char *column, double v) {
        // For example, -2 is sent from a grid row but left out from the standard page; 0 is left
        // out by both.
        if (batchRow ? v != 0 : v > 0)
            cv.add(QString::fromLatin1(column), frames::numberText(v));
    };
    number("timelimit", m.timeLimit);
    number("performancepoint", m.performancePoint);
    // A set flag is -1 from a grid row and 1 from the standard page, so a test for 1 alone would
    // miss the batch form. A flag that is off is left out, not sent as 0.
    const QString set = batchRow ? QStringLiteral("-1") : QStringLiteral("1");
    if (m.needDelivery)
        cv.add(QStringLiteral("needdelivery"), set);
    if (m.needVisit)
        cv.add(QStringLiteral("needvisit"), set);
    if (m.repeatRepair)
        cv.add(QStringLiteral("repeatrepair"), set);
    if (batchRow) {
        addId(cv, "referbilltype", m.referBillType);
        addId(cv, "referbillid", m.referBillId);
    }
    return cv;
}

// Each machine becomes one entry that repeats the whole header. Three machines give a count of 3
// in master, but four entries in columns and in values, because an empty one closes each list.
CreateRequest createRequest(const RegistrationHeader &h, const QVector<MachineData> &machines, bool batch)
{
    CreateRequest r;
    const int n = int(machines.size());
    r.master = {QString::number(int(h.kind)), QString::number(n), QString::number(h.opId), QString()};
    const ColumnValues head = headerLists(h);
    for (const MachineData &m : machines) {
        const ColumnValues part = machineLists(m, batch);
        // Header first in both joins, so the nth column matches the nth value. The two groups
        // share no column name; a new field must keep it so, as an SQL insert refuses a column
        // named twice.
        r.columns << (head.columns + part.columns).join(QLatin1Char(','));
        r.values << (head.values + part.values).join(QLatin1Char(','));
    }
    r.columns << QString();
    r.values << QString();
    return r;
}

// Returns the message of the first failure, or an empty string when the header may be saved.
// Required fields come before lengths, and focus may be null.
QString checkHeader(const RegistrationHeader &h, QString *focus)
{
    if (!h.billDate.isValid()) {
        if (focus)
            *focus = QStringLiteral("DB_BillDateTime");
        return QStringLiteral("登记时间不能为空！");
    }
    if (h.customerId == 0) {
        if (focus)
            *focus = QStringLiteral("BoxCustomer");
        return QStringLiteral("客户名称不能为空，请重新选择！");
    }
    return firstTooLong({{&h.linkman, 50, u"联系人太长！", "Edit7"},
                         {&h.phone, 50, u"联系电话太长！", "Edit8"},
                         {&h.adr, 100, u"地址太长！", "Edit11"},
                         {&h.myNo, 50, u"自编号太长！", "Edit3"},
                         {&h.remark, 500, u"备注太长！", "Edit2"}},
                        focus);
}

namespace {

// The messages of the machine checks, which the standard page and the machine rows
// word differently (and the rows allow a shorter trouble and install content text).
struct MachineTexts {
    // When false, the brand message is never read and a brand of 0 passes.
    bool brandRequired;
    const char16_t *brand;
    const char16_t *face;
    const char16_t *sn1;
    const char16_t *sn2;
    const char16_t *trouble;
    int troubleBytes;
    int installContentBytes;
    const char16_t *affix;
    const char16_t *shopNo;
};

// A missing brand is reported before any text that is too long. Install content and invoice number
// have fixed messages because their wording is the same for every caller.
QString checkMachine(const MachineData &m, const MachineTexts &t, QString *focus)
{
    if (t.brandRequired && m.brandId == 0) {
        if (focus)
            *focus = QStringLiteral("BoxBrand");
        return QString::fromUtf16(t.brand);
    }
    return firstTooLong({{&m.face, 50, t.face, "BoxFace"},
                         {&m.sn1, 100, t.sn1, "Edit4"},
                         {&m.sn2, 100, t.sn2, "Edit9"},
                         {&m.trouble, t.troubleBytes, t.trouble, "BoxTrouble"},
                         {&m.installContent, t.installContentBytes, u"安装内容太长！", "ComboBox1"},
                         {&m.affix, 100, t.affix, "BoxAffix"},
                         {&m.shopNo, 50, t.shopNo, "Edit5"},
                         {&m.buyInvoiceNo, 50, u"发票号码太长！", "Edit10"}},
                        focus);
}

// checkInstallBatchRow copies this set, so a changed wording or limit here reaches it too.
// Designated initialisers must follow the order of the struct's fields.
const MachineTexts kStandardTexts{.brandRequired = true,
                                  .brand = u"机器品牌不能为空，请重新选择！",
                                  .face = u"机器外观太长！",
                                  .sn1 = u"序列号1太长！",
                                  .sn2 = u"序列号2太长！",
                                  .trouble = u"报称故障太长！",
                                  .troubleBytes = 500,
                                  .installContentBytes = 500,
                                  .affix = u"附件内容太长！",
                                  .shopNo = u"商场单号太长！"};

} // namespace

// The kind is ignored: repair and installation share wording and limits on this page.
QString checkStandardMachine(const MachineData &m, QString *focus, OrderKind)
{
    return checkMachine(m, kStandardTexts, focus);
}

// Tighter than the standard page: a trouble text of 300 bytes passes there and fails here, where
// the limit is 100.
QString checkMachineRow(const MachineData &m, QString *focus, OrderKind kind)
{
    static const MachineTexts texts{.brandRequired = true,
                                    .brand = u"品牌不能为空，请重新选择！",
                                    .face = u"外观内容太长！",
                                    .sn1 = u"序列号1内容太长！",
                                    .sn2 = u"序列号2内容太长！",
                                    .trouble = u"报称故障太长！",
                                    .troubleBytes = 100,
                                    .installContentBytes = 100,
                                    .affix = u"随机附件内容太长！",
                                    .shopNo = u"厂商单号太长！"};
    // The installation editor's shop number is 商场单号, as on its registration.
    static const MachineTexts install = [] {
        MachineTexts t = texts;
        t.shopNo = u"商场单号太长！";
        return t;
    }();
    return checkMachine(m, kind == OrderKind::Installation ? install : texts, focus);
}

// Works on its own copy, so lifting the brand rule leaves the standard page's check as it was.
QString checkInstallBatchRow(const MachineData &m, QString *focus)
{
    MachineTexts texts = kStandardTexts;
    texts.brandRequired = false;
    return checkMachine(m, texts, focus);
}

// True means the save may go on. The user is asked only when the query succeeds and returns at
// least one row.
bool openOrderAccepted(QWidget *parent, const QString &sn1, OrderKind kind)
{
    // Queries 1089 (repair) and 1075 (installation) answer the open orders of the
    // serial whatever the operator's scope.
    RowSet &open = clientContext().cltCDS3;
    // The row set is shared through the client context, so whatever it held before this call is
    // gone afterwards.
    open.close();
    const int query = kind == OrderKind::Installation ? 1075 : 1089;
    if (!OpenQuery(open, queryRequest(0, 0, query, 1, QString(), QStringLiteral("sn1"), sn1)) || open.isEmpty())
        return true;
    return AskYesNo(parent, QStringLiteral("该序列号设备尚未结束，是否要继续？"));
}

// A condition fragment that expects the table alias a in the surrounding query. Customer 0
// searches the serial across all customers; customer 7 adds " and a.customerid=7".
QString machinesOfSerialCondition(const QString &sn1, qint64 customerId)
{
    QString condition = QStringLiteral(" a.useflag=0 and a.sn1=") + SqlLiteral(sn1);
    if (customerId != 0)
        condition += QStringLiteral(" and a.customerid=") + QString::number(customerId);
    return condition;
}

// The two codes don't run in parallel: state 2 becomes bill type 3. A state not listed counts as
// 保外.
int billTypeOfDeviceState(int deviceState)
{
    switch (deviceState) {
    case 1:
        return 1; // 保内
    case 2:
        return 3; // 维保: free of charge
    default:
        return 0; // 保外
    }
}

// Text that isn't a number, or is below zero such as "-3", becomes "0". Otherwise the typed text
// itself is passed on for formatting, not the parsed value.
QString checkedNumberText(const QString &text)
{
    double v = 0;
    if (!frames::toNumber(text, &v) || v < 0)
        return QStringLiteral("0");
    return frames::typedNumberText(text);
}

// A batch is found by its bill code with id 0, a single order by its id with an empty code; the
// argument not needed is ignored.
Voucher voucherOf(bool batch, const QString &billCode, qint64 repairId)
{
    if (batch)
        return {0, billCode, 501};
    return {int(repairId), QString(), 500};
}

} // namespace vendrel::client::repair
