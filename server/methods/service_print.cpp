// SPDX-License-Identifier: GPL-3.0-or-later
// The batch prints of the service desks: work orders printed together with their service
// and goods lines (派工单(批量): installation kind 5 report 601, repair kind 4 report 503,
// engineering kind 8 report 902), one work order by its id with its service and goods lines (派工单: installation
// 600, repair 502, engineering 901) and the customer settlement sheet of a settlement
// batch (客户结算单: 602, 504, 903). The slip of one installation or repair work order
// is printed without the desks' print right by a technician of it, of his own work only.
//
// Rules a reader must know:
// - Work orders are selected by the print text, a condition over the aliases of the
//   kind's work-order list (a the work order, e its order, f the customer, b the work
//   type); it passes the fragment gate, the kind's billtype is fixed and the list's data
//   scope for the operator is added. An empty text selects nothing.
// - A settlement sheet's bill id is the batch. Data set 0 is the batch with the sums of
//   what it settled, data set 1 its orders (engineering: its settlement records). A
//   batch of another order kind has no rows; orders outside the operator's scope are
//   neither listed nor summed. An engineering sheet with the text "engineeringid" is
//   that of one order (the bill id): all its settlement records.
#include "list_print.h"
#include "service_common.h"

#include "common/decimal.h"
#include "platform/db/transaction.h"
#include "server/procs/service_engine.h"

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::orders::Kind;
using vendrel::server::orders::OrderKind;

namespace {

// The print kinds of the three order kinds and their two batch reports.
struct BatchPrint {
    int printKind;
    Kind kind;
    int workOrders; // report of the work orders printed together
    int sheet;      // report of the settlement sheet
};
const BatchPrint kBatchPrints[] = {
    {5, Kind::Installation, 601, 602},
    {4, Kind::Repair, 503, 504},
    {8, Kind::Engineering, 902, 903},
};

const BatchPrint &batchPrint(int printKind)
{
    for (const BatchPrint &b : kBatchPrints)
        if (b.printKind == printKind)
            return b;
    throw servicerules::NoRule(QStringLiteral("no batch print of kind %1").arg(printKind));
}

using servicerules::requireDataSets;

// The operator the print runs for, as the lists see him: his data scopes and the codes
// that lift them (the audit desks see every order in audit), as in the lists he prints
// from.
queries::Viewer viewerOf(db::Connection &db, const servicerules::PrintRequest &q)
{
    return queries::viewerOf(db, q.operatorId, q.administrator, q.codes);
}

using listprint::listEntry;

// ------------------------------------------------------------------ work orders

// What a technician's sheet shows of the order beyond the list's own columns: the
// customer's mobile, the appointment and, by kind, the machine with its serial numbers,
// looks and accessories and what is to be done (the reported fault of a repair, the
// installation content of an installation), or the project of an engineering order.
// The aliases are those of the kind's work-order list.
struct SheetColumns {
    Kind kind;
    const char *columns;
};
const SheetColumns kSheetColumns[] = {
    {Kind::Installation,
     "g.name as by_brand, h.name as by_repairtype, i.name as by_repairmodal, e.sn1 as by_sn1, e.sn2 as by_sn2, "
     "e.face as by_face, e.affix as by_affix, e.installcontent as by_installcontent, md.name as by_installmode, "
     "e.ordertime as by_ordertime"},
    {Kind::Repair,
     "g.name as by_brand, h.name as by_repairtype, i.name as by_repairmodal, e.sn1 as by_sn1, e.sn2 as by_sn2, "
     "e.face as by_face, e.affix as by_affix, e.trouble as by_trouble, md.name as by_repairmode, "
     "e.ordertime as by_ordertime"},
    {Kind::Engineering, "e.name as by_engineering, e.contract as by_contract, e.startdate as by_startdate"},
};

QString sheetColumns(Kind kind)
{
    for (const SheetColumns &s : kSheetColumns)
        if (s.kind == kind)
            return QStringLiteral(", f.mobile as by_mobile, ") + QString::fromLatin1(s.columns);
    return QString();
}

// The kind's work-order list as it runs for the operator under the print text, with what
// the sheets print of each work order.
queries::Entry workOrderEntry(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    const OrderKind &k = orders::kindOf(batchPrint(q.kind).kind);
    const int list = k.kind == Kind::Installation ? 78 : k.kind == Kind::Repair ? 91 : 195;
    queries::Viewer viewer = viewerOf(db, q);
    if (q.ownWork) {
        // His own work, as a technician bound to it sees the list.
        viewer = queries::Viewer{};
        viewer.operatorId = q.operatorId;
        viewer.ownTechnician = true;
    }
    // The text reaches no column hidden from him, as the list's condition does not.
    listprint::checkedViewer(db, g, listEntry(list), q, QStringLiteral("the work orders printed together"));
    queries::Entry e = queries::forOperator(listEntry(list), viewer);
    e.select = QStringLiteral("a.workdetailid, a.billcode, a.billdate, e.billcode as by_orderbillcode, "
                              "f.name as by_customer, e.linkman as by_linkman, e.phone as by_phone, e.adr as by_adr, "
                              "b.name as by_worktype, a.remark, a.checktrouble, a.repairmeasure, a.printqty, "
                              "o.name as by_op, a.billstate, a.pauseflag, a.pausedate, a.pausehours, a.enddate") +
               sheetColumns(k.kind);
    if (q.text.trimmed().isEmpty())
        e.where = e.where.isEmpty() ? QStringLiteral("1 = 0") : QStringLiteral("(%1) and 1 = 0").arg(e.where);
    return e;
}

RowPacket workOrders(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    const queries::Entry e = workOrderEntry(db, g, q);
    // The list's own row completion adds the technicians (by_technician) and the time in
    // hand (by_workhours), from the state, pause and end columns above; those columns
    // then leave the answer, so that a layout of every field does not print them raw.
    RowPacket rows = listprint::rowsOf(db, g, e, q);
    for (const char *name : {"billstate", "pauseflag", "pausedate", "pausehours", "enddate"})
        rows.removeField(rows.fieldIndex(QString::fromLatin1(name)));
    return rows;
}

// The service lines (data set 1, the list 81) or goods lines (2, the list 82) of the work
// orders the print text selects for the operator, in one statement: the lines of a work
// order outside his scope are never read. Under the print's bound, at most that many
// rows, so that a print of more lines than its pages hold is refused rather than cut; the
// columns the lines' list withholds from him (an outside purchase's cost) print empty.
RowPacket workOrderLines(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    const queries::Statement chosen = queries::build(workOrderEntry(db, g, q), g, 0, q.text);
    queries::Entry lines = listEntry(q.dataSet == 1 ? 81 : 82);
    const QString ofChosen =
        QStringLiteral("a.workdetailid in (select a.workdetailid from %1%2)").arg(chosen.from, chosen.where);
    lines.where = lines.where.isEmpty() ? ofChosen : QStringLiteral("(%1) and %2").arg(lines.where, ofChosen);
    QString sql = queries::build(lines, g, 0, QString()).select;
    if (const int bound = servicerules::printPageSize(q); bound > 0)
        sql += db.dialect().limit(bound);
    RowPacket rows = db.query(sql, chosen.params);
    queries::maskRows(queries::maskedFor(lines, viewerOf(db, q)), rows);
    return rows;
}

// 派工单(批量) (installation 601, repair 503, engineering 902): data set 0 the work
// orders the print text selects, 1 their service lines, 2 their goods lines, each line
// with its work order's workdetailid, which the layout prints under its own work order.
RowPacket workOrdersWithLines(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    requireDataSets(q, 3);
    return q.dataSet == 0 ? workOrders(db, g, q) : workOrderLines(db, g, q);
}

// One work order (派工单 of a dispatch desk), the bill id, on the builder of
// the work orders printed together, so that it holds the same columns and scope.
RowPacket oneWorkOrder(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::PrintRequest one = q;
    one.dataSet = 0;
    one.text = QStringLiteral("a.workdetailid = ") + QString::number(q.billId);
    return workOrders(db, g, one);
}

// 派工单 of one work order (installation 600, repair 502, engineering 901): data set 0
// the work order as the batch prints it, 1 its service lines, 2 its goods lines (the
// lists 81 and 82 of the dispatch dialogs), which the dispatch may have filled in for
// the technician. A work order outside the operator's scope (a technician's own work
// only, when he prints without the desk's right), or of another kind, prints no lines
// either; the columns the lists withhold from him print empty.
RowPacket oneWorkOrderWithLines(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    requireDataSets(q, 3);
    servicerules::PrintRequest head = q;
    head.dataSet = 0;
    head.maxRows = -1; // the bound is the asked data set's
    const RowPacket work = oneWorkOrder(db, g, head);
    if (q.dataSet == 0)
        return work;
    const qint64 id = work.rows.isEmpty() ? 0 : q.billId;
    const queries::Entry &lines = listEntry(q.dataSet == 1 ? 81 : 82);
    RowPacket rows =
        queries::run(db, g, lines, false, 0, 1, QStringLiteral("a.workdetailid = ") + QString::number(id), 0).rows;
    // The columns the lines' list withholds from him (an outside purchase's cost) print empty.
    queries::maskRows(queries::maskedFor(lines, viewerOf(db, q)), rows);
    return rows;
}

// ------------------------------------------------------------------ settlement sheets

// The condition on a.<key> that keeps the orders inside the operator's scope of the
// kind's order list; empty when he sees them all.
QString inScope(const OrderKind &k, const queries::Viewer &viewer)
{
    const queries::Entry e = queries::forOperator(listEntry(k.query), viewer);
    if (e.where.isEmpty())
        return QString();
    return QStringLiteral(" and a.%1 in (select a.%1 from %2 where %3)").arg(k.key, e.from, e.where);
}

// The orders a batch settled and that are still settled (installation and repair) or
// its settlement records (engineering), with what the sheet prints of each.
RowPacket settledLines(db::Connection &db, const OrderKind &k, qint64 batch, const QString &scope,
                       const QString &records = QStringLiteral("s.batchchargeid = ?"))
{
    if (k.kind == Kind::Engineering)
        return db.query(QStringLiteral("select s.engineeringsettlementid, a.engineeringid, a.billcode, a.name, "
                                       "b.name as by_customer, a.linkman as by_linkman, a.phone as by_phone, "
                                       "a.adr as by_adr, s.billdate, a.customertotalamount, a.pastsettlementamount, "
                                       "s.customerotheramount, s.customerpayamount, s.customerdiscamount, "
                                       "i.name as by_invoice, s.invoiceno, c.name as by_chargetype, s.chargedate "
                                       "from ep_engineeringsettlement s join ep_engineering a on "
                                       "a.engineeringid = s.engineeringid left join aa_company b on "
                                       "b.companyid = a.customerid left join aa_invoice i on i.invoiceid = s.invoiceid "
                                       "left join aa_chargetype c on c.chargetypeid = s.chargetypeid "
                                       "where ") +
                            records + scope + QStringLiteral(" order by s.engineeringsettlementid"),
                        {batch});
    return db.query(
        QStringLiteral("select a.%1, a.billcode, a.billdate, b.name as by_customer, a.linkman as by_linkman, "
                       "a.phone as by_phone, a.adr as by_adr, a.sn1, a.sn2, "
                       "a.customerserviceamount, a.customergoodsamount, a.customerotheramount, "
                       "a.customerdiscamount, a.customertotalamount, a.customerpayamount, "
                       "i.name as by_invoice, a.invoiceno, c.name as by_chargetype, a.chargedate "
                       "from %2 a left join aa_company b on b.companyid = a.customerid "
                       "left join aa_invoice i on i.invoiceid = a.invoiceid "
                       "left join aa_chargetype c on c.chargetypeid = a.chargetypeid "
                       "where a.batchchargeid = ? and a.customerchargeflag = 1")
                .arg(k.key, k.table) +
            scope + QStringLiteral(" order by a.billcode, a.%1").arg(k.key),
        {batch});
}

// The batch row: when and by whom it was settled, the settlement values its lines share
// (those of the first line), how many lines and the sums of their amounts.
RowPacket withLineSums(RowPacket head, const OrderKind &k, const RowPacket &lines);

RowPacket batchHeader(db::Connection &db, const OrderKind &k, qint64 batch, const RowPacket &lines)
{
    return withLineSums(db.query(QStringLiteral("select b.batchchargeid, b.billdate, o.name as by_op from aa_batchcharge "
                                                "b left join aa_staff o on o.staffid = b.opid where b.batchchargeid = ?"),
                                 {batch}),
                        k, lines);
}

// The head row completed by what its lines share and sum (batchHeader).
RowPacket withLineSums(RowPacket head, const OrderKind &k, const RowPacket &lines)
{
    if (lines.rows.isEmpty())
        head.rows.clear();
    for (const char *f : {"by_customer", "by_linkman", "by_phone", "by_adr", "by_invoice", "invoiceno", "by_chargetype",
                          "chargedate"}) {
        const QString field = QString::fromLatin1(f);
        const int at = lines.fieldIndex(field);
        head.fields.append(at >= 0 ? lines.fields[at] : FieldDesc{field, FieldType::String, 0});
        for (auto &row : head.rows)
            row.append(at >= 0 ? lines.rows.first().value(at) : QVariant());
    }
    head.fields.append(FieldDesc{QStringLiteral("linecount"), FieldType::Integer, 0});
    for (auto &row : head.rows)
        row.append(qint64(lines.rows.size()));
    QStringList sums = {"customerotheramount", "customerpayamount", "customerdiscamount"};
    if (k.kind != Kind::Engineering)
        sums = QStringList{"customerserviceamount", "customergoodsamount", "customertotalamount"} + sums;
    for (const QString &field : sums) {
        const int at = lines.fieldIndex(field);
        Decimal total;
        for (const auto &row : lines.rows)
            total += Decimal::fromVariant(row.value(at));
        head.fields.append(FieldDesc{field, FieldType::Decimal, 0});
        for (auto &row : head.rows)
            row.append(total.toDouble());
    }
    return head;
}

// 客户结算单 of one engineering order (the query desk sends the text "engineeringid"
// with the order's id): data set 0 the order with the sums of all its settlement
// records, 1 those records; an order outside the operator's scope has none.
RowPacket orderSettlementSheet(db::Connection &db, const servicerules::PrintRequest &q)
{
    // The records and the order are read at one moment: a period settled by another clerk
    // between the two would print the order's settled amount over records that leave it out.
    const db::OneMoment oneMoment(db);
    const OrderKind &k = orders::kindOf(Kind::Engineering);
    const RowPacket lines =
        settledLines(db, k, q.billId, inScope(k, viewerOf(db, q)), QStringLiteral("s.engineeringid = ?"));
    if (q.dataSet == 1)
        return lines;
    return withLineSums(db.query(QStringLiteral("select a.engineeringid, a.billcode, a.billdate, o.name as by_op, "
                                                "a.customertotalamount, a.pastsettlementamount from ep_engineering a "
                                                "left join aa_staff o on o.staffid = a.opid where a.engineeringid = ?"),
                                 {q.billId}),
                        k, lines);
}

RowPacket settlementSheet(db::Connection &db, const gate::Gate &, const servicerules::PrintRequest &q)
{
    requireDataSets(q, 2);
    if (batchPrint(q.kind).kind == Kind::Engineering && q.text.trimmed() == QLatin1String("engineeringid"))
        return orderSettlementSheet(db, q);
    const OrderKind &k = orders::kindOf(batchPrint(q.kind).kind);
    const qint64 batch =
        db.scalar(QStringLiteral("select count(*) from aa_batchcharge where batchchargeid = ? and billtype = ?"),
                  {q.billId, int(k.kind)})
                    .toLongLong() > 0
            ? q.billId
            : 0;
    const RowPacket lines = settledLines(db, k, batch, inScope(k, viewerOf(db, q)));
    return q.dataSet == 0 ? batchHeader(db, k, batch, lines) : lines;
}

// ------------------------------------------------------------------ engineering contract

// 合同单 of an engineering order (the bill id): data set 0 the order with its names, 1
// its goods rows, 2 its customer. An order outside the operator's scope prints nothing.
RowPacket engineeringContract(db::Connection &db, const gate::Gate &, const servicerules::PrintRequest &q)
{
    requireDataSets(q, 3);
    const OrderKind &k = orders::kindOf(Kind::Engineering);
    const QString scope = inScope(k, viewerOf(db, q));
    const qint64 id = db.scalar(QStringLiteral("select count(*) from ep_engineering a where a.engineeringid = ?") + scope,
                                {q.billId})
                              .toLongLong() > 0
                          ? q.billId
                          : 0;
    switch (q.dataSet) {
    case 0:
        return db.query(QStringLiteral("select a.*, b.name as by_customer, d.name as by_department, "
                                       "h.name as by_salesman, o.name as by_op, e.name as by_emp, "
                                       "i.name as by_invoice, c.name as by_chargetype from ep_engineering a "
                                       "left join aa_company b on b.companyid = a.customerid "
                                       "left join aa_department d on d.departmentid = a.departmentid "
                                       "left join aa_staff h on h.staffid = a.salesmanid "
                                       "left join aa_staff o on o.staffid = a.opid "
                                       "left join aa_staff e on e.staffid = a.empid "
                                       "left join aa_invoice i on i.invoiceid = a.invoiceid "
                                       "left join aa_chargetype c on c.chargetypeid = a.chargetypeid "
                                       "where a.engineeringid = ?"),
                        {id});
    case 1:
        return db.query(QStringLiteral("select a.*, s.name as by_goodsstore, g.tablecode as by_goodsno, "
                                       "g.name as by_goodsname, g.goodsmodal as by_goodsmodal, un.name as by_goodsunit "
                                       "from ep_engineeringdetail a left join aa_goods g on g.goodsid = a.goodsid "
                                       "left join aa_store s on s.storeid = a.storeid "
                                       "left join aa_unit un on un.unitid = g.unitid "
                                       "where a.engineeringid = ? order by a.engineeringdetailid"),
                        {id});
    default:
        return db.query(QStringLiteral("select b.companyid, b.tablecode, b.name, b.linkman, b.phone, b.adr "
                                       "from aa_company b join ep_engineering a on a.customerid = b.companyid "
                                       "where a.engineeringid = ?"),
                        {id});
    }
}

// The desks of an order kind print its work orders and settlement sheets: 安装登记 to
// 安装查询, 维修登记 to 维修查询, 工程开单 to 工程查询.
const QStringList kInstallationPrint = servicerules::printCodesOfAreas({9, 10, 11, 12, 13});
const QStringList kRepairPrint = servicerules::printCodesOfAreas({14, 15, 16, 17, 18, 19});
const QStringList kEngineeringPrint = servicerules::printCodesOfAreas({28, 29, 30, 31, 32});
const servicerules::PrintDataRegistrar installationWork(5, 601, kInstallationPrint, workOrdersWithLines);
const servicerules::PrintDataRegistrar repairWork(4, 503, kRepairPrint, workOrdersWithLines);
// The slip of one work order is also printed from 我的工单, which needs no right: by a
// technician of it.
const servicerules::PrintDataRegistrar repairOneWork(4, 502, kRepairPrint, oneWorkOrderWithLines,
                                                     servicerules::OwnWork::Yes);
const servicerules::PrintDataRegistrar installationOneWork(5, 600, kInstallationPrint, oneWorkOrderWithLines,
                                                           servicerules::OwnWork::Yes);
const servicerules::PrintDataRegistrar engineeringOneWork(8, 901, kEngineeringPrint, oneWorkOrderWithLines);
const servicerules::PrintDataRegistrar engineeringWork(8, 902, kEngineeringPrint, workOrdersWithLines);
const servicerules::PrintDataRegistrar installationSheet(5, 602, kInstallationPrint, settlementSheet);
const servicerules::PrintDataRegistrar repairSheet(4, 504, kRepairPrint, settlementSheet);
const servicerules::PrintDataRegistrar engineeringSheet(8, 903, kEngineeringPrint, settlementSheet);
const servicerules::PrintDataRegistrar engineeringContractPrint(8, 900, kEngineeringPrint, engineeringContract);

} // namespace
