// SPDX-License-Identifier: GPL-3.0-or-later
// Machines taken over from sale, delivery and contract rows (takeover.h).
#include "client/service/repair/takeover.h"

#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/service/repair/lookups.h"
#include "client/service/repair/machinerow.h"
#include "client/session/appsrvdisp.h"
#include "common/serialtext.h"

#include <QHash>
#include <QSet>

namespace vendrel::client::repair {

namespace {

// A light view of one row: it holds the RowSet by reference and a row number, so it must not
// outlive the set or be kept across changes to its rows. The readers go through v(), so a field
// that converts to no number reads as 0.
struct Row {
    const RowSet &rows;
    int row;
    QVariant v(const char *f) const { return rows.value(row, QString::fromLatin1(f)); }
    QString text(const char *f) const { return v(f).toString(); }
    qint64 id(const char *f) const { return v(f).toLongLong(); }
    double number(const char *f) const { return v(f).toDouble(); }
    QDate date(const char *f) const
    {
        // Dates may arrive as a date with time, a plain date or text. For text the first ten
        // characters count: "2013-11-20 10:30:00" gives 2013-11-20, and empty or otherwise written
        // text gives an invalid QDate.
        const QVariant x = v(f);
        if (x.typeId() == QMetaType::QDateTime)
            return x.toDateTime().date();
        if (x.typeId() == QMetaType::QDate)
            return x.toDate();
        return QDate::fromString(x.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    }
};

// Rows of the grid that name the bill row.
int rowsOf(const RowSet &grid, qint64 type, qint64 id)
{
    int n = 0;
    // The comparison adds 1 or 0, so a row counts when both its bill kind and its bill id match;
    // ids alone could coincide between a sale row and a contract.
    for (int r = 0; r < grid.rowCount(); ++r)
        n += grid.value(r, u"referbilltype").toLongLong() == type && grid.value(r, u"referbillid").toLongLong() == id;
    return n;
}

// Whether a row of the grid (of the bill row, where named) holds the machine of the
// serial number, numbers compared as they are kept (blanks after them, full-width
// forms and letter case aside).
bool holdsSerial(const RowSet &grid, const QString &sn1, qint64 type = -1, qint64 id = -1)
{
    for (int r = 0; r < grid.rowCount(); ++r) {
        // With the default type of -1 the whole grid is searched, as for contract machines; with a
        // type given, rows of other bills are passed over, so the same serial under another bill
        // row is no match.
        if (type >= 0 &&
            (grid.value(r, u"referbilltype").toLongLong() != type || grid.value(r, u"referbillid").toLongLong() != id))
            continue;
        if (comparableSerial(grid.value(r, u"sn1").toString()) == comparableSerial(sn1))
            return true;
    }
    return false;
}

void append(RowSet &grid, const MachineData &m) { writeMachineRow(grid, grid.appendRow(), m); }

// The live installation orders made from a bill row or a contract: how many, and their
// serial numbers (blanks around them and the letters' case aside), the machines
// already registered, which the save would be refused. A failed read answers none.
struct Registered {
    // Trimmed and lower-cased; whoever looks a serial up here has to fold it the same way or it
    // will not be found.
    QSet<QString> serials;
    // Counts orders without a serial number too, so it can be larger than the set of serials.
    int orders = 0;
};
Registered registeredFrom(const TakeOverReads &reads, int type, qint64 rowId)
{
    Registered found;
    RowSet orders;
    // The reader is tested before it is called because calling an empty std::function throws. An
    // unset reader and a failed read end alike: no serials and 0 orders, so nothing is held back
    // on their account.
    if (!reads.registered || !reads.registered(type, rowId, orders))
        return found;
    found.orders = orders.rowCount();
    // An order without a serial stays out of the set; an empty entry would make a machine without
    // a serial look registered already.
    for (int r = 0; r < orders.rowCount(); ++r)
        if (const QString sn = orders.value(r, u"sn1").toString().trimmed().toLower(); !sn.isEmpty())
            found.serials.insert(sn);
    return found;
}

// Copies a recorded machine (query 74) into a batch row. The bill kind and id come from the device
// row itself, and appendBillMachines compares the grid against these same two values; content is
// the bill row's remark.
MachineData machineOfDevice(const Row &d, const QString &content, double timeLimit)
{
    MachineData m;
    m.brand = d.text("by_brand");
    m.brandId = d.id("by_brandid");
    m.repairType = d.text("by_repairtype");
    m.repairTypeId = d.id("by_repairtypeid");
    m.repairModal = d.text("by_repairmodal");
    m.repairModalId = d.id("repairmodalid");
    m.face = d.text("face");
    m.sn1 = d.text("sn1");
    m.sn2 = d.text("sn2");
    m.shop = d.text("by_shop");
    m.shopId = d.id("shopid");
    m.buyInvoiceNo = d.text("invoiceno");
    m.buyDate = d.date("buydate");
    m.produceDate = d.date("producedate");
    m.installDate = d.date("installdate");
    m.timeLimit = timeLimit;
    m.needVisit = true;
    m.installContent = content;
    m.referBillType = d.id("referbilltype");
    m.referBillId = d.id("referbillid");
    return m;
}

} // namespace

const BillSource &saleSource()
{
    // A function-local static is built once, on first use, and lives until the program ends, so
    // callers may keep the reference. The values stand in the order of BillSource's fields.
    static const BillSource s{1, "saledetailid", 150, "by_balance"};
    return s;
}

const BillSource &deliverySource()
{
    static const BillSource s{4, "expressdetailid", 166, "by_customerbalance"};
    return s;
}

PickedHeader pickedHeader(const RowSet &bill, const char *balanceField)
{
    // A current row below 0 falls back to row 0, so a bill on which no row was chosen hands over
    // its first row.
    const Row r{bill, qMax(0, bill.currentRow())};
    PickedHeader h;
    h.customerId = r.id("customerid");
    h.customer = r.text("by_customer");
    h.balance = r.number(balanceField);
    h.linkman = r.text("linkman");
    h.phone = r.text("phone");
    h.adr = r.text("adr");
    h.departmentId = r.id("departmentid");
    h.department = r.text("by_department");
    h.salesmanId = r.id("salesmanid");
    h.salesman = r.text("by_salesman");
    h.remark = r.text("remark");
    return h;
}

QString joinedRemark(const QString &own, const QString &bill)
{
    // A bill without a remark adds nothing, not a separator with nothing after it.
    if (own.isEmpty() || bill.isEmpty())
        return own.isEmpty() ? bill : own;
    return own + QStringLiteral("、") + bill;
}

TakeOverReads sessionReads()
{
    // The lambdas capture nothing, so the returned struct can be copied and kept freely; the
    // session is reached when a read runs, not when the struct is made.
    TakeOverReads r;
    r.query = [](int query, const QString &condition, RowSet &out) {
        return OpenQuery(out, queryRequest(0, 0, query, 1, condition));
    };
    r.registered = [](int type, qint64 row, RowSet &out) {
        // Kinds 1 and 4 have searches of their own; every other value, the contracts' 5 included,
        // takes the contract search. A new bill kind needs its own branch here.
        const QString search = type == 1   ? QStringLiteral("saleRow")
                               : type == 4 ? QStringLiteral("deliveryRow")
                                           : QStringLiteral("contract");
        return OpenQuery(out, queryRequest(0, 0, 1076, 1, QString(), search, QString::number(row)));
    };
    r.makeModel = [](const QString &name, qint64 brandId) -> qint64 {
        const QVariantList request = catalogueInsertRequest(LookupBox::RepairModal, name, brandId, 0);
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            // Each run of the lambda builds its argument afresh from the const request.
            QVariant in = request;
            return d.AA_Insert1(in, res);
        });
        // A refused insert answers 0, which appendBillMachines takes as the sign to read the
        // machine data once more.
        return a.ok ? a.number(1) : 0;
    };
    return r;
}

int appendBillMachines(RowSet &grid, const RowSet &billRows, const BillSource &source, bool referSaleQty,
                       double timeLimit, const TakeOverReads &reads)
{
    const int before = grid.rowCount();
    // A sale row counts outinqty while referSaleQty is false and qty otherwise; a delivery row
    // counts qty whatever the setting.
    const char *quantityField = source.referBillType == 1 && !referSaleQty ? "outinqty" : "qty";
    // Paired with enableControls after the loop. Rows are left out with continue, not return, so
    // that the pair stays balanced.
    grid.disableControls();
    for (int i = 0; i < billRows.rowCount(); ++i) {
        const Row b{billRows, i};
        // The tick may come as a boolean or as a number; the row is passed over when it reads as
        // false and as 0.
        if (!b.v("by_selectflag").toBool() && b.id("by_selectflag") == 0)
            continue;
        const qint64 rowId = b.id(source.rowKey);
        const QString content = b.text("remark");
        const QString refer =
            QStringLiteral(" a.referbilltype=%1 and a.referbillid=%2").arg(source.referBillType).arg(rowId);
        RowSet devices;
        // Recorded machines take precedence over the quantity. The continue at the end of this
        // branch holds even if each device was skipped, so a row with recorded machines gets no
        // blank ones beside them.
        if (reads.query(74, refer, devices) && !devices.isEmpty()) {
            const QSet<QString> registered = registeredFrom(reads, source.referBillType, rowId).serials;
            for (int d = 0; d < devices.rowCount(); ++d) {
                const MachineData m = machineOfDevice(Row{devices, d}, content, timeLimit);
                // Two separate checks: the grid's rows of the same bill row, compared through
                // comparableSerial, and the serials of live orders, which registeredFrom keeps
                // trimmed and lower-cased.
                if (holdsSerial(grid, m.sn1, m.referBillType, m.referBillId) ||
                    registered.contains(m.sn1.trimmed().toLower()))
                    continue;
                append(grid, m);
            }
            continue;
        }
        RowSet machine;
        const QString goods =
            QStringLiteral(" c.goodsflag=1 and b.%1=%2").arg(QString::fromLatin1(source.rowKey)).arg(rowId);
        if (!reads.query(source.machineQuery, goods, machine) || machine.isEmpty())
            continue; // the goods is no machine
        const Row q{machine, 0};
        // With a quantity of 5, by_registeredqty 2 and one row in the grid, 2 are open. The
        // conversion to int cuts a fraction, so 2.5 gives 2. The grid count includes rows this
        // call has appended, so a bill row listed twice is not filled twice.
        const int open =
            int(b.number(quantityField) - q.number("by_registeredqty")) - rowsOf(grid, source.referBillType, rowId);
        if (open <= 0)
            continue;
        MachineData m;
        m.brand = q.text("by_brand");
        m.brandId = q.id("by_brandid");
        m.repairType = q.text("by_repairtype");
        m.repairTypeId = q.id("by_repairtypeid");
        m.repairModal = q.text("by_repairmodal");
        m.repairModalId = q.id("repairmodalid");
        // Settled before the rows are appended, so that all open machines share one model and it
        // is made once. A goods row without a model name makes nothing and keeps the query's
        // fields.
        if (m.repairModalId == 0) {
            const QString model = b.text("by_goodsmodal");
            if (const qint64 made = model.isEmpty() ? 0 : reads.makeModel(model, m.brandId)) {
                m.repairModalId = made;
                m.repairModal = model;
            } else if (RowSet again; !model.isEmpty() && reads.query(source.machineQuery, goods, again) &&
                                     !again.isEmpty() && Row{again, 0}.id("repairmodalid") != 0) {
                m.repairModalId = Row{again, 0}.id("repairmodalid");
                m.repairModal = Row{again, 0}.text("by_repairmodal");
            }
        }
        m.shop = q.text("by_shop");
        m.shopId = q.id("shopid");
        m.buyInvoiceNo = q.text("invoiceno");
        m.buyDate = q.date("buydate");
        m.timeLimit = timeLimit;
        m.needVisit = true;
        m.installContent = content;
        m.referBillType = source.referBillType;
        m.referBillId = rowId;
        // The open machines are equal copies without a serial number.
        for (int k = 0; k < open; ++k)
            append(grid, m);
    }
    grid.enableControls();
    return grid.rowCount() - before;
}

int appendContractMachines(RowSet &grid, const RowSet &contractRows, double timeLimit, const TakeOverReads *reads)
{
    const int before = grid.rowCount();
    // The contracts the grid held before: their machines without a serial are there.
    QSet<qint64> held;
    // held is not extended while rows are added below: three machines without a serial from a
    // newly picked contract all go in, where extending it would stop after the first.
    for (int r = 0; r < before; ++r)
        if (grid.value(r, u"referbilltype").toLongLong() == 5)
            held.insert(grid.value(r, u"referbillid").toLongLong());
    // Installed once each: a contract's machines less its live orders and its rows
    // in the grid are what it has left, and a machine a live order carries is out.
    QHash<qint64, int> left;
    QHash<qint64, QSet<QString>> registered;
    if (reads) {
        // Each contract row is one machine, so this counts the machines per contract; operator[]
        // starts a new contract at 0.
        for (int i = 0; i < contractRows.rowCount(); ++i)
            ++left[Row{contractRows, i}.id("draftcontractid")];
        for (auto it = left.begin(); it != left.end(); ++it) {
            const Registered r = registeredFrom(*reads, 5, it.key());
            // Four machines less one live order and one row in the grid leave 2. Changing the
            // value through the iterator is allowed, as no key is added during the walk, and each
            // contract is read from the server once.
            it.value() -= r.orders + rowsOf(grid, 5, it.key());
            registered.insert(it.key(), r.serials);
        }
    }
    grid.disableControls();
    for (int i = 0; i < contractRows.rowCount(); ++i) {
        const Row r{contractRows, i};
        const QString sn = r.text("by_sn1");
        const qint64 contract = r.id("draftcontractid");
        // A machine with a serial is looked for in the whole grid, whatever bill its row came
        // from; one without a serial can be told apart only by its contract.
        if (sn.isEmpty() ? held.contains(contract) : holdsSerial(grid, sn))
            continue;
        if (reads) {
            if (left.value(contract) <= 0 || registered.value(contract).contains(sn.trimmed().toLower()))
                continue;
            // Taken off after both checks have passed, so a skipped machine uses up nothing of
            // what the contract has left.
            --left[contract];
        }
        MachineData m;
        m.brand = r.text("by_brand2");
        m.brandId = r.id("by_brandid");
        m.repairType = r.text("by_repairtype");
        m.repairTypeId = r.id("by_repairtypeid");
        m.repairModal = r.text("by_repairmodal");
        m.repairModalId = r.id("repairmodalid");
        m.affix = r.text("affix");
        m.sn1 = sn;
        m.sn2 = r.text("by_sn2");
        m.face = r.text("by_face");
        m.shop = r.text("by_shop");
        m.shopId = r.id("shopid");
        m.buyInvoiceNo = r.text("invoiceno");
        m.timeLimit = timeLimit;
        m.needVisit = true;
        m.buyDate = r.date("buydate");
        m.produceDate = r.date("producedate");
        m.installDate = r.date("installdate");
        // The same 5 that held and rowsOf look for; a second take-over of the contract recognises
        // these rows by it.
        m.referBillType = 5;
        m.referBillId = contract;
        append(grid, m);
    }
    grid.enableControls();
    return grid.rowCount() - before;
}

} // namespace vendrel::client::repair
