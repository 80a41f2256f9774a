// bench_gate: parse + validate + render of a typical list condition, as a list's
// AA_Query call sends it, and of the value lists of a sale bill's rows, as the bill save
// reads them (200 rows of 11 values through one ValueColumns), for both backends.
// Prints p50/p99 per call (condition) and per bill (value lists) in microseconds.
// Target: condition p50 under 20 us.
#include "server/gate/gate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vendrel;
using namespace vendrel::gate;

namespace {

// Declares the tables and columns that the two measurements name. Both stop at the first refusal,
// so a column added to kCondition or to the rows of runRows belongs here too.
Catalogue benchCatalogue()
{
    using V = ValueType;
    // Shorthand for a column: here the text columns pass a size, and the decimals pass size 0 and
    // a scale.
    auto c = [](const char *n, V t, int size = 0, int scale = -1) { return Column{QString::fromLatin1(n), t, size, scale}; };
    Catalogue cat;
    cat.addTable(QStringLiteral("ss_sale"),
                 {c("saleid", V::Integer), c("billcode", V::Text, 30), c("billdate", V::DateTime), c("billstate", V::Integer),
                  c("billtype", V::Integer), c("customerid", V::Integer), c("storeid", V::Integer), c("salesmanid", V::Integer),
                  c("remark", V::Text, 200), c("totalamount", V::Decimal, 0, 2), c("useflag", V::Integer)});
    cat.addTable(QStringLiteral("aa_customer"), {c("companyid", V::Integer), c("name", V::Text, 100), c("namecode", V::Text, 50),
                                                 c("phone", V::Text, 30), c("adr", V::Text, 200), c("useflag", V::Integer)});
    cat.addTable(QStringLiteral("aa_staff"), {c("staffid", V::Integer), c("name", V::Text, 50), c("departmentid", V::Integer)});
    cat.addTable(QStringLiteral("aa_staffstore"), {c("staffstoreid", V::Integer), c("staffid", V::Integer), c("storeid", V::Integer)});
    // Holds all eleven columns that runRows fills, saleid among them.
    cat.addTable(QStringLiteral("ss_saledetail"),
                 {c("saledetailid", V::Integer), c("saleid", V::Integer), c("storeid", V::Integer),
                  c("goodsid", V::Integer), c("qty", V::Decimal, 0, 2), c("oldprice", V::Decimal, 0, 4),
                  c("disc", V::Decimal, 0, 4), c("newprice", V::Decimal, 0, 4), c("amount", V::Decimal, 0, 4),
                  c("taxrate", V::Decimal, 0, 4), c("taxamount", V::Decimal, 0, 4),
                  c("goodsamount", V::Decimal, 0, 4)});
    return cat;
}

// The sale list's search: a date range, a state, a quick search over code, customer
// and pinyin code, and the operator's store restriction.
const char *kCondition =
    " and (convert(varchar,a.billdate,23)>='2024-01-01' and convert(varchar,a.billdate,23)<='2024-01-31')"
    " and a.billstate=1 and a.useflag=0"
    " and (a.billcode like '%SO%' or f.name like '%张三%' or f.namecode like '%zs%' or f.phone like '%138%')"
    " and exists(select 1 from aa_staffstore aa where aa.storeid=a.storeid and aa.staffid=12)";

void run(const char *label, db::Backend backend, const Catalogue &cat, const Scope &scope, const QString &text, int n)
{
    const db::Dialect dialect(backend);
    // A tenth of the calls, at most 2000, run first without being recorded: 50000 gives 2000, 100
    // gives 10.
    const int warm = std::min(2000, n / 10);
    std::vector<double> us;
    us.reserve(n);
    size_t sink = 0;
    for (int i = 0; i < warm + n; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // Built anew inside the timed span, so each figure includes the gate's construction; the
        // dialect is made once, outside.
        const Gate g(cat, dialect);
        const Fragment f = g.condition(text, scope);
        const auto t1 = std::chrono::steady_clock::now();
        // Checked after the second clock reading, so neither this test nor the sink update is
        // timed. A refusal ends this backend's run without printing figures.
        if (!f.ok) {
            std::fprintf(stderr, "refused: %s\n", qPrintable(f.reason));
            return;
        }
        // Adds up the output sizes; the last digit is printed, which keeps the results in use.
        sink += size_t(f.sql.size() + f.params.size());
        if (i >= warm)
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us)
        sum += v;
    // For 50000 times these are indexes 25000 and 49500; for the minimum of 100, 50 and 99.
    const double p50 = us[us.size() / 2], p99 = us[us.size() * 99 / 100];
    // Calls per second come from the summed times alone: a mean of 10 us prints as 100000.
    std::printf("%-11s condition (%lld chars): p50 %6.2f us  p99 %6.2f us  mean %6.2f us  %8.0f calls/s  [%s]  (%zu)\n", label,
                static_cast<long long>(text.size()), p50, p99, sum / double(us.size()), 1e6 * double(us.size()) / sum,
                p50 < 20.0 ? "target < 20 us p50 met" : "target < 20 us p50 MISSED", sink % 10);
}

// The rows of a sale bill as the sale form sends them, with the bill id the save appends.
void runRows(const char *label, db::Backend backend, const Catalogue &cat, int bills)
{
    const db::Dialect dialect(backend);
    // Unlike in run(), the gate is built once for all bills and stays out of the timing.
    const Gate g(cat, dialect);
    // The order must match the comma-separated values of each row below, with saleid last.
    const QStringList columns{"goodsid", "storeid", "qty",       "oldprice",    "disc",  "newprice",
                              "taxrate", "amount",  "taxamount", "goodsamount", "saleid"};
    QStringList rows;
    // Goods cycle through 100 to 106 and stores through 1 to 3, so row 8 has goods 101 and store
    // 3. The amounts fit together: 200 * 0.9 = 180, 180 * 0.17 = 30.6, and 180 + 30.6 = 210.6.
    for (int r = 0; r < 200; ++r)
        rows << QStringLiteral("%1,%2,1,200,0.9,180,0.17,180,30.6,210.6,%3").arg(100 + r % 7).arg(1 + r % 3).arg(5000);
    const int warm = std::min(20, bills / 10);
    std::vector<double> us;
    us.reserve(bills);
    size_t sink = 0;
    for (int i = 0; i < warm + bills; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // Prepared once per bill, within the timed span, and then shared by its 200 rows.
        const Gate::ValueColumns values = g.valueColumns(QStringLiteral("ss_saledetail"), columns);
        for (const QString &row : rows) {
            const Fragment f = g.valueList(values, row);
            if (!f.ok) {
                std::fprintf(stderr, "refused: %s\n", qPrintable(f.reason));
                return;
            }
            sink += size_t(f.sql.size() + f.params.size());
        }
        // One reading for the whole bill, so the checks and sink updates between rows are
        // included.
        const auto t1 = std::chrono::steady_clock::now();
        if (i >= warm)
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    // For 500 bills these are indexes 250 and 495. The times are per bill of 200 rows, so 1000 us
    // means 5 us a row.
    const double p50 = us[us.size() / 2], p99 = us[us.size() * 99 / 100];
    std::printf("%-11s value lists (200 rows of 11): p50 %7.1f us  p99 %7.1f us per bill  (%zu)\n", label, p50, p99,
                sink % 10);
}

} // namespace

int main(int argc, char **argv)
{
    // The minimum of 100 also catches text that is no number, which atoi reads as 0, and keeps the
    // list of times from being empty.
    const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 50000; // calls measured per backend
    const Catalogue cat = benchCatalogue();
    // The condition uses the aliases a and f without declaring them, so their tables are given
    // here. Its alias aa is declared by its own subquery.
    const Scope scope{{"a", "ss_sale"}, {"f", "aa_customer"}};
    // The condition contains Chinese text, so it is decoded as UTF-8 once, before the timing.
    const QString text = QString::fromUtf8(kCondition);
    std::printf("bench_gate: parse + validate + render of a typical list condition and of a bill's value lists\n");
    run("SQLite", db::Backend::SQLite, cat, scope, text, n);
    run("PostgreSQL", db::Backend::PostgreSQL, cat, scope, text, n);
    // A bill stands for 200 value lists, so far fewer are run: 50000 calls give 500 bills, and
    // small counts still give 20.
    const int bills = std::max(20, n / 100);
    runRows("SQLite", db::Backend::SQLite, cat, bills);
    runRows("PostgreSQL", db::Backend::PostgreSQL, cat, bills);
    return 0;
}
