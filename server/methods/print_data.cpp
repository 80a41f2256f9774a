// Print and report data: one data set of a print definition (PR_Print), the rows of a
// report (RE_AllReport) and the actions on a row of the service-plan warning report
// (RE_Detail2). The data sets come from the builders each business area registers
// (server/core/servicerules.h); the courier waybills are built here.
#include "service_common.h"

#include "server/core/admission.h"
#include "server/core/gatecache.h"
#include "server/core/refusals.h"
#include "server/core/tableregistry.h"
#include "server/queries/report_figures.h"

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::service;

namespace {
// The element of PR_Print's and RE_AllReport's vInData that answers a refusal (sent
// empty; the methods have no result array).
constexpr int kRefusalElement = 6;

// A call refused for want of a right or of a table's reach: not an error, so nothing is
// logged; the failure status and kNoRight in the request's refusal element.
qint32 refused(CallContext &c)
{
    c.message = kNoRight;
    c.answerInRequest(0, kRefusalElement, c.message);
    return E_FAIL_;
}

// The rows a print or report builder gives for the request, as the operator: his rights
// go with the request, the real cells are the decimals they stand for on SQLite
// (report_figures.h), and a fragment the gate refuses names the method.
template <typename Builder, typename Request>
RowPacket builtRows(db::Connection &db, const Builder &build, Request &q, const tables::Operator &who,
                    const char *method)
{
    q.administrator = who.administrator;
    q.codes = who.codes;
    auto g = gatecache::forConnection(db);
    try {
        RowPacket rows = build(db, *g, q);
        if (!db.dialect().isPostgres())
            queries::exactFigures(rows);
        return rows;
    } catch (const FragmentRefused &e) {
        throw FragmentRefused(QString::fromLatin1(method) + QStringLiteral(": ") + e.text());
    }
}

// The most rows a print reads, the optional [7] of PR_Print's request: an integer of 0
// or more; -1 (every row) when it is absent, empty or anything else, as an older client
// sends it.
qint64 printRowBound(const Request &r)
{
    if (!r.has(7))
        return -1;
    bool ok = false;
    const qint64 n = r.text(7).trimmed().toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// The first maxRows rows (-1 all), the rest freed.
void keepFirstRows(RowPacket &rows, qint64 maxRows)
{
    if (maxRows < 0 || rows.rows.size() <= maxRows)
        return;
    rows.rows.resize(qsizetype(maxRows));
    rows.rows.squeeze();
}
} // namespace

// PR_Print: [0] print kind, [1] the definition's second flag (report number), [2]
// data-set index, [3] bill id, [4] text key, [5] operator (the session's operator
// acts), [6] sent empty, [7] (optional) the most rows the print reads of the data set:
// no more are answered, and a list's print reads no more from its tables (the print
// library asks for one more than its pages can show, so that it learns there are more
// without their being built). The rows go to the provider "DSPClt"; status only. An
// operator who holds none of the print's right codes (servicerules::printRights) fails
// the call with no rows and nothing in the error log, vInData coming back with the
// refusal in [6] as RE_AllReport's does; unless the print is one of his own work
// (servicerules::printsOwnWork): it then answers only work he is on. On SQLite the real
// cells are the decimals they stand for (report_figures.h).
VENDREL_METHOD(PR_Print)
{
    const Request r = c.request(0);
    servicerules::PrintRequest q;
    q.kind = r.integer(0);
    q.reportNo = r.integer(1);
    q.dataSet = r.integer(2);
    q.billId = r.integer(3);
    q.text = r.text(4);
    (void)r.integer(5);
    q.maxRows = printRowBound(r);
    q.operatorId = actingOperator(c.session);
    bool closed = false;
    const qint32 st = runQuery(c, QuerySpec{10032, QString()}, [&](db::Connection &db) {
        const servicerules::PrintDataFn *fn = servicerules::printData(q.kind, q.reportNo);
        if (!fn)
            throw servicerules::NoRule(
                QStringLiteral("PR_Print: no print data for kind %1, report %2").arg(q.kind).arg(q.reportNo));
        const tables::Operator who = tables::operatorOf(&c.session, db);
        if (!who.administrator && !tables::allows(servicerules::printRights(q.kind, q.reportNo), who)) {
            q.ownWork = servicerules::printsOwnWork(q.kind, q.reportNo);
            if (!q.ownWork) {
                closed = true;
                return RowPacket();
            }
        }
        RowPacket rows = builtRows(db, *fn, q, who, "PR_Print");
        keepFirstRows(rows, q.maxRows);
        return rows;
    });
    return closed ? refused(c) : st;
}

// RE_AllReport: [0] report family, [1] report number, [2] date from, [3] date to,
// [4] and [5] the report form's conditions; for the sales report of one product
// (family 1, number 23) [2] year, [3] goods, [4] goods type, [5] department (0 all).
// The service-plan warnings (10) and the welcome page's reminder counts (100) read
// nothing after [1]. The rows go to the provider "DSPClt"; status only. An operator who
// holds none of the report's right codes (servicerules::reportRights; an administrator
// runs every report), and a condition whose subquery reads a table closed to the
// operator (servicerules::ReportClosed), fail the call with no rows and nothing in the
// error log; the method has no result array, so vInData comes back with its elements
// as sent and the refusal in [6] (the element the client sends empty; added when the
// request is shorter), for the report window to show it. Every other answer leaves
// vInData as it was sent.
VENDREL_METHOD(RE_AllReport)
{
    const Request r = c.request(0);
    servicerules::ReportRequest q;
    q.family = r.integer(0);
    q.number = r.integer(1);
    if (q.family == 1 && q.number == 23) {
        q.byProduct = true;
        q.year = r.integer(2);
        q.goodsId = r.integer(3);
        q.goodsTypeId = r.integer(4);
        q.departmentId = r.integer(5);
    } else if (q.family != 10 && q.family != 100) {
        q.dateFrom = r.text(2);
        q.dateTo = r.text(3);
        q.condition1 = r.text(4);
        q.condition2 = r.text(5);
    }
    q.operatorId = actingOperator(c.session);
    q.today = c.app.clock().now().date();
    bool closed = false;
    const qint32 st =
        runQuery(c, QuerySpec{10033, CallContext::context(r, {0, 1}, QStringLiteral("-"))}, [&](db::Connection &db) {
            const tables::Operator who = tables::operatorOf(&c.session, db);
            if (!who.administrator && !tables::allows(servicerules::reportRights(q.family, q.number), who)) {
                closed = true;
                return RowPacket();
            }
            const servicerules::ReportFn *fn = servicerules::report(q.family, q.number);
            if (!fn)
                throw servicerules::NoRule(
                    QStringLiteral("RE_AllReport: no report %1 of family %2").arg(q.number).arg(q.family));
            try {
                return builtRows(db, *fn, q, who, "RE_AllReport");
            } catch (const servicerules::ReportClosed &) {
                closed = true;
                return RowPacket();
            }
        });
    return closed ? refused(c) : st;
}

// RE_Detail2: [0] action on a warning row (0 end it, 1 turn it into a job, 2 into a
// repair, 3 into an installation registration), [1] the row's id, [2] operator (the
// session's operator acts), [3] column list and [4] value list of the record to
// create. Result 0..1: [0] the rule's message as it came back (no default text).
VENDREL_METHOD(RE_Detail2)
{
    const Request r = c.request(0);
    const qint32 action = r.integer(0), rowId = r.integer(1);
    (void)r.integer(2);
    const QString columns = r.text(3), values = r.text(4);
    WriteSpec spec{10045, QString(), QString()};
    spec.keepMessage = true;
    const qint32 st = runWrite(c, spec, [&](WriteTx &tx) {
        servicerules::run(tx, QStringLiteral("re_detail_action"),
                          ProcArgs()
                              .integer(QStringLiteral("@iFlag1"), action)
                              .integer(QStringLiteral("@iTbid1"), rowId)
                              .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session))
                              .text(QStringLiteral("@strFldName"), columns, 500)
                              .text(QStringLiteral("@strFldContent"), values, 4000));
    });
    Result res(1);
    res.set(0, c.message);
    c.answer(1, res);
    return st;
}

namespace {

// Courier waybills (print kind 10, report numbers 1000 to 1013): the one data set is
// the waybill row whose id the print gets as its bill id, with every column the deny
// list does not hide and the operator's name. The desks that store waybills print
// them: 返厂送修 and 发货收货.
RowPacket waybill(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::requireDataSets(q, 1);
    const gate::Catalogue::Table *t = g.catalogue().table(QStringLiteral("aa_expressprint"));
    if (!t)
        throw servicerules::NoRule(QStringLiteral("no waybill table"));
    QStringList columns;
    for (int i = 0; i < t->columns.size(); ++i)
        if (!t->deniedColumns.value(i))
            columns << QStringLiteral("a.") + db.dialect().quoteIdent(t->columns[i].name);
    return db.query(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(", b.name as by_op from aa_expressprint a left join aa_staff b on b.staffid = a.opid "
                                       "where a.expressprintid = ?"),
                    {q.billId});
}

const servicerules::PrintDataRegistrar waybills(10, servicerules::kAnyReport, servicerules::printCodesOfAreas({20, 21}),
                                                waybill);

} // namespace
