// SPDX-License-Identifier: GPL-3.0-or-later
// Commission formulas: one formula of each kind, compiled once, evaluated for 100,000
// orders whose figures are prepared in memory, beside the same arithmetic written in
// C++; then 100,000 rows of order figures read from a database and evaluated, beside
// reading the same rows alone. Prints p50/p99 per 100,000 and the ratios.
//
//   bench_formula [repetitions]      repetitions defaults to 30; SQLite, a fresh database
#include "bench/benchutil.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "server/core/formula.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVariantList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using vendrel::bench::Figures;
using vendrel::bench::measure;

// Orders in each timed run, both in memory and from the database. The heading in fromDatabase
// spells the number out, so change the two together.
constexpr int kOrders = 100000;

// The arithmetic the formulas promise, for the hand-written side.
inline double quotient(double a, double b)
{
    // Tested before the zero divisor, so infinity over 0 gives NaN and not 0. The NaN survives the
    // arithmetic that follows until finite() throws on it.
    if (!std::isfinite(a) || !std::isfinite(b))
        return std::nan("");
    // A zero divisor yields 0 instead of infinity: 500 over 0 orders is 0.
    return b == 0 ? 0.0 : a / b;
}

inline double finite(double v)
{
    if (!std::isfinite(v))
        throw std::runtime_error("not finite");
    return v;
}

// Positions of captions in a kind's value vector, looked up once.
size_t slot(formula::Kind kind, const char16_t *caption)
{
    const auto i = formula::variableIndex(kind, caption);
    // Tests whether a position was found, not its value, so position 0 is valid. A misspelt
    // caption stops the benchmark before anything is timed.
    if (!i)
        throw std::logic_error("unknown caption");
    return size_t(*i);
}

// Values for `orders` orders of a kind, one vector after the other: roles and categories
// 0 or 1, counts 0 to 3, other figures up to 10,000.
std::vector<double> orderValues(formula::Kind kind, int orders, std::mt19937 &rng)
{
    const auto vars = formula::variables(kind);
    std::uniform_real_distribution<double> figure(0, 10000);
    std::uniform_int_distribution<int> count(0, 3);
    // One flat block: variable n of order o lies at o * vars.size() + n. With 10 variables,
    // variable 2 of order 3 is at 32. compare() steps through it with the same width.
    std::vector<double> v(vars.size() * size_t(orders));
    for (int o = 0; o < orders; ++o)
        for (size_t n = 0; n < vars.size(); ++n) {
            const bool isCount = vars[n].caption == u"派工单数量" || vars[n].caption == u"回访单数量";
            // Each value takes its draws from the caller's generator in turn, so the order of
            // variables and kinds decides the figures. count % 2 turns 0, 1, 2, 3 into 0, 1, 0, 1,
            // which keeps both flag values equally likely. Counts keep their 0, so the formulas
            // that divide by one also meet a zero divisor.
            v[size_t(o) * vars.size() + n] = vars[n].sense != formula::Sense::Figure ? count(rng) % 2
                                             : isCount                               ? count(rng)
                                                                                     : figure(rng);
        }
    return v;
}

template <typename Fn> double millisecondsOf(Fn fn)
{
    // steady_clock never runs backwards, so a change of the system time cannot distort a
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// p50 and p99 of a list of times.
std::pair<double, double> percentiles(std::vector<double> ms)
{
    // Sorts its own copy, so the caller's list keeps its order. The list must not be empty, which
    // main ensures by asking for at least one repetition.
    std::sort(ms.begin(), ms.end());
    // For 30 times the indexes are 15 and 29 (29.7 cut down), so p99 is then simply the slowest
    // run. For a single time both are index 0.
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))]};
}

double sink = 0; // keeps the measured loops from being optimised away

struct Row {
    const char *name;
    formula::Kind kind;
    const char16_t *text;
};

// Times the compiled formula and byHand (the same formula written in C++ over a value
// vector, its positions resolved once, inlined as compiled code would be) over kOrders
// orders of the row's kind.
template <typename ByHand> void compare(const Row &r, int reps, std::mt19937 &rng, ByHand byHand)
{
    // Compiled once, outside the timed loops, so the figures hold evaluation alone.
    const formula::Compilation compiled = formula::compile(QString::fromUtf16(r.text), r.kind);
    if (!compiled)
        throw std::logic_error(formula::describe(compiled.error).toStdString());
    // A reference into compiled, which has to stay alive as long as program is used.
    const formula::Program &program = *compiled.program;
    const size_t width = formula::variables(r.kind).size();
    // Both sides read this same block, which is what makes their sums comparable.
    const std::vector<double> values = orderValues(r.kind, kOrders, rng);

    double viaFormula = 0, viaHand = 0;
    // Each repetition starts its sum at 0 and overwrites viaFormula, so what remains is the total
    // of one pass, not of all of them.
    const Figures f = measure(reps, [&] {
        double sum = 0;
        for (int o = 0; o < kOrders; ++o)
            sum += program.evaluate(std::span<const double>(values.data() + size_t(o) * width, width));
        viaFormula = sum;
    });
    const Figures h = measure(reps, [&] {
        double sum = 0;
        // finite() checks each result on the C++ side, so a NaN from quotient() ends the run with
        // an exception instead of spoiling the sum.
        for (int o = 0; o < kOrders; ++o)
            sum += finite(byHand(values.data() + size_t(o) * width));
        viaHand = sum;
    });
    sink += viaFormula + viaHand;
    // The tolerance is relative, since the two sides may round differently: a sum of 2,000,000 may
    // be off by 0.002. With <=, two sums of exactly 0 still agree, while a NaN on either side
    // never does.
    const bool agree = std::abs(viaFormula - viaHand) <= 1e-9 * std::abs(viaHand);
    std::printf("%-14s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx  (sums %s)\n", r.name, f.p50ms(), f.p99ms(),
                h.p50ms(), h.p99ms(), h.p50ms() > 0 ? f.p50ms() / h.p50ms() : 0.0, agree ? "agree" : "DIFFER");
    vendrel::bench::check(agree, QStringLiteral("the %1 formula's sum differs from the C++ one").arg(QLatin1String(r.name)));
    vendrel::bench::target(QStringLiteral("%1 formula, p50 over %2 orders").arg(QLatin1String(r.name)).arg(kOrders),
                           f.p50ms(), 20, "ms");
    vendrel::bench::target(QStringLiteral("%1 formula / C++").arg(QLatin1String(r.name)),
                           h.p50ms() > 0 ? f.p50ms() / h.p50ms() : 0.0, 10, "x");
}

void inMemory(int reps)
{
    // A fixed seed gives the same figures on every run. The four kinds share the generator, so
    // adding or reordering one changes the values of those after it.
    std::mt19937 rng(7);
    std::printf("%-14s %10s %10s | %10s %10s | %6s\n", "kind", "formula p50", "p99", "C++ p50", "p99", "ratio");
    {
        const formula::Kind k = formula::Kind::Repair;
        // Positions are resolved here and captured by value, so the timed lambda only indexes the
        // vector and makes no lookup by caption.
        const size_t maker = slot(k, u"制单人"), out = slot(k, u"保外单"), total = slot(k, u"业务总额"),
                     tech = slot(k, u"技术员"), fee = slot(k, u"服务费用"), cost = slot(k, u"配件成本");
        compare({"repair", k, u"<制单人>*<保外单>*<业务总额>*0.05+<技术员>*[<服务费用>-{<配件成本>*1.1}]*0.2"}, reps,
                rng, [=](const double *v) {
                    // Must mirror the text above term by term, or the sums differ. With all flags
                    // 1, total 1000, fee 300 and cost 100: 50 + (300 - 110) * 0.2 = 88.
                    return v[maker] * v[out] * v[total] * 0.05 + v[tech] * (v[fee] - v[cost] * 1.1) * 0.2;
                });
    }
    {
        const formula::Kind k = formula::Kind::Installation;
        const size_t tech = slot(k, u"技术员"), disp = slot(k, u"派工人"), fee = slot(k, u"服务费用"),
                     mileage = slot(k, u"里程补贴"), orders = slot(k, u"派工单数量");
        compare({"installation", k, u"(<技术员>+<派工人>*0.5)*(<服务费用>*0.3+<里程补贴>)/<派工单数量>"}, reps, rng,
                [=](const double *v) {
                    // The division applies to the whole product, so an order with a count of 0
                    // earns 0. With both flags 1, fee 100, mileage 20 and count 2: 1.5 * 50 / 2 =
                    // 37.5.
                    return quotient((v[tech] + v[disp] * 0.5) * (v[fee] * 0.3 + v[mileage]), v[orders]);
                });
    }
    {
        const formula::Kind k = formula::Kind::Sales;
        const size_t sales = slot(k, u"业务员"), out = slot(k, u"销售出库"), back = slot(k, u"销售退货"),
                     profit = slot(k, u"业务毛利");
        // Both amounts are drawn from the same range, so returns can exceed sales and single
        // results can be negative.
        compare({"sales", k, u"<业务员>*(<销售出库>-<销售退货>)*<业务毛利>*0.1"}, reps, rng,
                [=](const double *v) { return v[sales] * (v[out] - v[back]) * v[profit] * 0.1; });
    }
    {
        const formula::Kind k = formula::Kind::Engineering;
        const size_t tech = slot(k, u"技术员"), build = slot(k, u"施工金额"), gross = slot(k, u"施工毛利"),
                     extra = slot(k, u"额外成本"), orders = slot(k, u"派工单数量");
        compare(
            {"engineering", k, u"<技术员>*[<施工金额>*0.03+{<施工毛利>-<额外成本>}/<派工单数量>]"}, reps, rng,
            [=](const double *v) { return v[tech] * (v[build] * 0.03 + quotient(v[gross] - v[extra], v[orders])); });
    }
}

void fromDatabase(int reps)
{
    // Declared before the connection and so destroyed after it: the database is closed by the time
    // its directory is removed.
    QTemporaryDir dir;
    db::ConnectionSettings settings;
    settings.path = dir.filePath(QStringLiteral("figures.db"));
    auto db = db::Connection::open(settings, QStringLiteral("bench-formula"));
    db->exec(QStringLiteral("create table bench_orderfigures (orderid integer primary key, makerflag integer, "
                            "outflag integer, technicianflag integer, totalamount numeric(18,2), "
                            "servicefee numeric(18,2), partcost numeric(18,2))"));
    std::mt19937 rng(11);
    // Amounts are drawn as whole cents, 0 to 1,000,000, and divided by 100, which gives 0.00 to
    // 10,000.00 with two decimals as the columns declare.
    std::uniform_int_distribution<int> flag(0, 1), cents(0, 1000000);
    // One transaction around all the inserts; outside one, SQLite would commit each row by itself,
    // which is far slower.
    db::Transaction tx(*db);
    for (int o = 1; o <= kOrders; ++o)
        db->exec(QStringLiteral("insert into bench_orderfigures values (?, ?, ?, ?, ?, ?, ?)"),
                 {o, flag(rng), flag(rng), flag(rng), cents(rng) / 100.0, cents(rng) / 100.0, cents(rng) / 100.0});
    tx.commit();

    // The column order is a contract with feeds and with row[3] in selectAlone; change them
    // together.
    const QString select =
        QStringLiteral("select makerflag, outflag, technicianflag, totalamount, servicefee, partcost "
                       "from bench_orderfigures");
    const formula::Kind kind = formula::Kind::Repair;
    const formula::Compilation compiled = formula::compile(
        QStringLiteral("<制单人>*<保外单>*<业务总额>*0.05+<技术员>*[<服务费用>-{<配件成本>*1.1}]*0.2"), kind);
    if (!compiled)
        throw std::logic_error(formula::describe(compiled.error).toStdString());
    // Which variable each selected column feeds.
    const size_t feeds[] = {slot(kind, u"制单人"),   slot(kind, u"保外单"),   slot(kind, u"技术员"),
                            slot(kind, u"业务总额"), slot(kind, u"服务费用"), slot(kind, u"配件成本")};

    double bareSum = 0, evaluatedSum = 0;
    // Reused for each row. The loop overwrites just the six fed positions; the others keep their
    // initial 0.
    std::vector<double> values(formula::variables(kind).size());
    auto selectAlone = [&] {
        const RowPacket rows = db->query(select);
        double sum = 0;
        for (const auto &row : rows.rows)
            sum += row[3].toDouble();
        bareSum = sum;
    };
    auto selectAndEvaluate = [&] {
        const RowPacket rows = db->query(select);
        double sum = 0;
        for (const auto &row : rows.rows) {
            for (size_t col = 0; col < std::size(feeds); ++col)
                values[feeds[col]] = row[qsizetype(col)].toDouble();
            sum += compiled.program->evaluate(values);
        }
        evaluatedSum = sum;
    };
    // Taken in turns, so that other work on the machine weighs on both alike.
    selectAlone();
    // These first two calls are not timed; they leave the caches warm for the measured ones.
    selectAndEvaluate();
    std::vector<double> bareMs, evaluatedMs;
    for (int r = 0; r < reps; ++r) {
        bareMs.push_back(millisecondsOf(selectAlone));
        evaluatedMs.push_back(millisecondsOf(selectAndEvaluate));
    }
    const auto bare = percentiles(bareMs), evaluated = percentiles(evaluatedMs);
    sink += bareSum + evaluatedSum;
    std::printf("\n%-30s %10s %10s\n", "100,000 order rows (SQLite)", "p50", "p99");
    std::printf("%-30s %8.2fms %8.2fms\n", "select", bare.first, bare.second);
    std::printf("%-30s %8.2fms %8.2fms  %5.2fx the select\n", "select and evaluate", evaluated.first, evaluated.second,
                bare.first > 0 ? evaluated.first / bare.first : 0.0);
    // The amounts are random and not negative, so a sum of 0 means that no rows arrived.
    vendrel::bench::check(bareSum != 0 && evaluatedSum != 0, QStringLiteral("the order rows were not read"));
    // A select of 50 ms allows 60 ms for select and evaluate together.
    vendrel::bench::target(QStringLiteral("select and evaluate / select"),
                           bare.first > 0 ? evaluated.first / bare.first : 0.0, 1.2, "x");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, which becomes 1 run; the percentiles need at least
    // one time.
    const int reps = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    std::printf("bench_formula: %d orders a run, %d runs (targets: formula p50 under 20 ms and at most 10x the C++; "
                "select and evaluate at most 1.2x the select)\n",
                kOrders, reps);
    vendrel::bench::printLoad();
    inMemory(reps);
    fromDatabase(reps);
    // Makes the exit status depend on sink, so the sums count as used.
    return sink == 0.5 ? 1 : 0;
}
