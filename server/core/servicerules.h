// The business rules behind the service, office and print methods, filled in by
// each business area.
//
// The service-order, work-order, factory-return, warning-row, attendance and salary
// methods know the order of their steps and the shape of each call, but not what a
// step means: that is the rule of the order kind's area (its state machine, its
// settlements, its commissions). Each area registers its rules here under the name
// the methods call:
//
//   VENDREL_SERVICE_RULE(rp_processbill) { ... return 0; }   // body sees `ProcCall &p`
//
// A rule has the shape of a stored procedure (named inputs, "@Return", "@strMsg",
// named outputs) and runs inside the calling method's transaction. Client texts it
// receives (column lists, value lists, SET lists, conditions) must pass the fragment
// gate before they reach the database. A method whose rule is not registered fails
// with its default text and one error-log line naming the missing rule.
//
// Rule names and their callers:
//   service orders (ISRP_CreateBill, ISRP_EditBill, ISRP_Charge): is_createbill,
//     rp_createbill, is_editbill, is_processbill, rp_editbill, rp_processbill,
//     ep_editbill2, ep_processbill2, aa_createbatchcharge
//   work orders (DP_EditBill1, DP_EditBill2): dp_createbill, dp_editbill1,
//     dp_processbill, dp_editbill2
//   factory returns (RP_BackEditBill): rp_bk_createbill, rp_bk_processbill
//   warning rows (RE_Detail2): re_detail_action
//   attendance and salaries (OA_Checkingin, OA_CreateSalary): oa_checkingin_today,
//     oa_checkingin_sign, oa_checkingin_pass, oa_checkingin_delete, oa_checkingin_pwd,
//     oa_checkingin_pwdreset, oa_calcsalary
//
// Print and report data: PR_Print asks the builder of a print kind (and report
// number) for one data set of a print definition, for operators who hold one of the
// print's right codes; RE_AllReport asks the builder of a
// report family (and report number) for a report's rows.
#pragma once

#include "server/core/frame.h"
#include "server/core/procedures.h"
#include "server/gate/gate.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <limits>
#include <stdexcept>

namespace vendrel::server::servicerules {

// No rule, print builder or report builder is registered for what a call asks.
class NoRule : public std::runtime_error {
public:
    explicit NoRule(const QString &what) : std::runtime_error(what.toStdString()) {}
};

// ------------------------------------------------------------------ step rules

void setRule(const QString &name, ProcFn fn);
bool hasRule(const QString &name);
// Runs the rule inside the method's transaction exactly as WriteTx::run runs a
// procedure: "@strMsg" starts as the call's message and becomes it afterwards; a
// non-zero "@Return" throws Refusal. Throws NoRule when nothing is registered,
// ParameterError for a value longer than its declared size.
ProcResult run(WriteTx &tx, const QString &name, const ProcArgs &args);
// Runs a rule as a step of another rule's call p (its connection, transaction and
// session; the rule starts with an empty "@strMsg"): the same checks of the values,
// but a refusal answers its value and message instead of throwing, for the calling
// rule to answer (an import row or a warning registering an order). Throws NoRule,
// ParameterError.
ProcResult runInside(ProcCall &p, const QString &name, const ProcArgs &args);

// ------------------------------------------------------------------ print data

inline constexpr int kAnyReport = -1;

// One data set of a print definition: the print kind, the definition's second flag
// (the report number of the delivered definitions), the data-set index (0 first),
// the bill id (0 for a batch), the text key (bill codes or a condition of a batch
// print; the builder passes a condition through the fragment gate) and the acting
// operator.
struct PrintRequest {
    qint32 kind = 0;
    qint32 reportNo = 0;
    qint32 dataSet = 0;
    qint32 billId = 0;
    QString text;
    qint64 operatorId = -1;
    // The operator's standing, for builders that answer by his scope and restrictions.
    bool administrator = false;
    QSet<QString> codes;
    // Fetched without the print's right codes, by a print of one's own work (the slip of
    // a work order from his own work orders): the builder answers only work he is on.
    bool ownWork = false;
    // The most rows the print reads of the data set (one more than its pages can show),
    // -1 every row. The rows past it are never answered; a builder of a list reads no
    // more of them than that.
    qint64 maxRows = -1;
};
using PrintDataFn = std::function<RowPacket(db::Connection &, const gate::Gate &, const PrintRequest &)>;
// The page a list's print reads its rows as: its bound as the first page of that many
// rows; 0 (the list unpaged, every row) without one.
inline int printPageSize(const PrintRequest &q)
{
    return q.maxRows > 0 ? int(std::min<qint64>(q.maxRows, std::numeric_limits<int>::max())) : 0;
}

// Refuses (NoRule) a data set the builder does not give: it gives `count` of them, the
// first numbered 0.
inline void requireDataSets(const PrintRequest &q, int count)
{
    if (q.dataSet < 0 || q.dataSet >= count)
        throw NoRule(
            QStringLiteral("report %1 has %2 data sets, not %3").arg(q.reportNo).arg(count).arg(q.dataSet + 1));
}

// A builder for one report number of a kind, or for every report of the kind.
void setPrintData(int kind, int reportNo, PrintDataFn fn);
// The builder for the report number, else the kind's general one; null when none.
const PrintDataFn *printData(int kind, int reportNo);
// Who may fetch the data of a report number, or of every report of a kind: right codes
// (any one lets the operator through); administrators always may.
void setPrintRights(int kind, int reportNo, const QStringList &codes);
// The codes for the report number, else the kind's; empty when none were declared (then
// only administrators fetch it).
QStringList printRights(int kind, int reportNo);
// A print that an operator without its codes may still fetch of his own work
// (PrintRequest::ownWork); whether a report number is one.
void setOwnWorkPrint(int kind, int reportNo);
bool printsOwnWork(int kind, int reportNo);
// The 打印 codes of the first item of rights areas (14: "1400104"), the print right of a
// desk whose area has one item.
QStringList printCodesOfAreas(std::initializer_list<int> areas);
// The print data of a bill with a header and rows: data set 0 the header as the numbered
// query headerQuery names it, within the operator's scope of that list; data set 1 its
// rows (rowsQuery), none when he may not see the header. key is the bill's id column
// under alias a in both; what names the bill in the refusal of any other data set.
PrintDataFn headerAndRowsPrint(int headerQuery, int rowsQuery, const char *key, const char *what);
// The rows of the numbered query `query` under `condition` as the print's operator reads
// that list: within his scope, the columns it withholds from him empty. NoRule when there
// is no such query.
RowPacket listedRows(db::Connection &db, const gate::Gate &g, const PrintRequest &q, int query,
                     const QString &condition);
// The rows of the print's bill in its rows list `rowsQuery` (key: the bill's id column
// under alias a), the columns the list withholds from the operator empty; none when he
// may not see the bill's header (headerSeen false): the list's columns without a row, so
// that a layout (and the designer, which opens with bill 0) finds the fields of the rows
// there. NoRule when there is no such query.
RowPacket billLines(db::Connection &db, const gate::Gate &g, const PrintRequest &q, int rowsQuery, const QString &key,
                    bool headerSeen);

// ------------------------------------------------------------------ report data

// The rows of a report: family, number, the two dates ("yyyy-mm-dd"), the two
// condition texts of the report form (client fragments: the builder passes them
// through the fragment gate with its own aliases); for the sales report of one
// product (family 1, number 23) the four integers instead.
struct ReportRequest {
    qint32 family = 0;
    qint32 number = 0;
    QString dateFrom, dateTo, condition1, condition2;
    bool byProduct = false;
    qint32 year = 0, goodsId = 0, goodsTypeId = 0, departmentId = 0;
    qint64 operatorId = -1;
    // The operator's standing, for builders that answer by his scope and restrictions.
    bool administrator = false;
    QSet<QString> codes;
    QDate today; // the server's day of the call (its clock's)
};
using ReportFn = std::function<RowPacket(db::Connection &, const gate::Gate &, const ReportRequest &)>;
// What a report reads is closed to the operator (a subquery of his condition names a
// table no list open to him shows): RE_AllReport answers it as a closed list is
// answered, with the refusal as the call's message, no rows and no error-log line.
class ReportClosed : public std::runtime_error {
public:
    ReportClosed() : std::runtime_error("report closed to the operator") {}
};

void setReport(int family, int number, ReportFn fn);
const ReportFn *report(int family, int number);
// The (family, number) of every report builder registered now, in no order.
QList<QPair<int, int>> registeredReports();
// Who may run a report (server/methods/report_rights.cpp): right codes as tables::allows
// reads them (a code, tables::kAnyOperator, "!code" for every operator not restricted by
// it), any one of which lets the operator run it; empty for a report no shipped form
// sends, which administrators alone run.
QStringList reportRights(int family, int number);

// ------------------------------------------------------------------ registration

struct RuleRegistrar {
    RuleRegistrar(const char *name, ProcFn fn) { setRule(QString::fromLatin1(name), std::move(fn)); }
};
// Every print declares the right codes that may fetch its data, and whether anyone may
// fetch it of his own work.
enum class OwnWork { No, Yes };
struct PrintDataRegistrar {
    PrintDataRegistrar(int kind, int reportNo, const QStringList &rights, PrintDataFn fn, OwnWork own = OwnWork::No)
    {
        setPrintRights(kind, reportNo, rights);
        setPrintData(kind, reportNo, std::move(fn));
        if (own == OwnWork::Yes)
            setOwnWorkPrint(kind, reportNo);
    }
};
struct ReportRegistrar {
    ReportRegistrar(int family, int number, ReportFn fn) { setReport(family, number, std::move(fn)); }
};

#define VENDREL_SERVICE_RULE(name)                                                                      \
    static int vendrel_rule_##name(::vendrel::server::ProcCall &p);                                       \
    static const ::vendrel::server::servicerules::RuleRegistrar vendrel_rule_reg_##name(#name,           \
                                                                                       vendrel_rule_##name); \
    static int vendrel_rule_##name(::vendrel::server::ProcCall &p)

// Puts a rule (or builder) in place while it lives and brings back what was there
// before; for tests, which plug in small rules of their own.
class ScopedRule {
public:
    ScopedRule(const QString &name, ProcFn fn);
    ~ScopedRule();
    ScopedRule(const ScopedRule &) = delete;
    ScopedRule &operator=(const ScopedRule &) = delete;

private:
    QString m_name;
    ProcFn m_previous;
};

class ScopedPrintData {
public:
    ScopedPrintData(int kind, int reportNo, PrintDataFn fn);
    ~ScopedPrintData();
    ScopedPrintData(const ScopedPrintData &) = delete;
    ScopedPrintData &operator=(const ScopedPrintData &) = delete;

private:
    int m_kind, m_report;
    PrintDataFn m_previous;
};

class ScopedReport {
public:
    ScopedReport(int family, int number, ReportFn fn);
    ~ScopedReport();
    ScopedReport(const ScopedReport &) = delete;
    ScopedReport &operator=(const ScopedReport &) = delete;

private:
    int m_family, m_number;
    ReportFn m_previous;
};

} // namespace vendrel::server::servicerules
