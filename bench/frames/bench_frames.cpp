// SPDX-License-Identifier: GPL-3.0-or-later
// The frames end to end over loopback TCP on SQLite: the sample customer directory (a
// declared paged list, 100 rows a page) over 1,000,000 customers — opening it, the
// next page, a search by name code — and the sample goods picker answering a
// keystroke over 100,000 goods; each beside the same statement run bare on the
// database. Prints p50/p99 and the ratio; targets: the list's open and next page under
// 10 ms p50, the search and the picker under 50 ms, each but the open under 2x the bare
// statement (an open also builds the form, its grid and its class tree: it prints its
// calls and their time beside its own).
//
//   bench_frames [customers] [goods]   defaults 1000000 and 100000; the account set is
//                                      built once under <build>/bench-cache.
#include "bench/benchclient.h"
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/samples/samples.h"
#include "client/main/formregistry.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "platform/net/socketconnection.h"
#include "server/core/gatecache.h"
#include "server/core/schema.h"
#include "server/queries/catalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::bench::Figures;
using vendrel::bench::measure;

namespace {

const QString kDb = QStringLiteral("BenchFrames");

void build(db::Connection &db, qint64 customers, qint64 goods)
{
    std::printf("building %lld customers and %lld goods (once)...\n", static_cast<long long>(customers),
                static_cast<long long>(goods));
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    db.exec(QStringLiteral("update xt_accountset set pagecount = 100"));
    db::Transaction tx(db);
    for (int i = 1; i <= 20; ++i)
        db.exec(
            QStringLiteral("insert into aa_customertype (name, tablecode, levelcode, parentid) values (?, ?, ?, -1)"),
            {QStringLiteral("类别%1").arg(i), QStringLiteral("T%1").arg(i),
             QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))});
    for (qint64 i = 1; i <= customers; ++i) {
        db.exec(
            QStringLiteral("insert into aa_company (tablecode, name, namecode, customer, customertypeid, phone, adr) "
                           "values (?, ?, ?, 1, ?, ?, ?)"),
            {QStringLiteral("C%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
             QStringLiteral("KH%1").arg(i), int(1 + i % 20), QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
             QStringLiteral("深圳市南山区科技园%1号").arg(i % 5000)});
        if (i % 100000 == 0) {
            tx.commitAndContinue();
            std::printf("  %lld\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    for (qint64 i = 1; i <= goods; ++i)
        db.exec(QStringLiteral("insert into aa_goods (tablecode, name, namecode, useflag) values (?, ?, ?, 0)"),
                {QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("空调%1").arg(i),
                 QStringLiteral("KT%1").arg(i)});
    db.exec(QStringLiteral("create table bench_marker (customers integer, goods integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?, ?)"), {customers, goods});
    tx.commit();
    db.exec(QStringLiteral("analyze"));
}

std::vector<vendrel::bench::Target> targets; // printed at the end

// One case's figures, with its targets: the time end to end and against the bare statement
// (without the second where the case does work that no statement has, as an open
// building the form's widgets).
void report(const char *name, const Figures &e2e, const Figures &bare, double limitMs = 50, bool ratioTarget = true)
{
    const double ratio = bare.p50ms() > 0 ? e2e.p50ms() / bare.p50ms() : 0.0;
    std::printf("%-28s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx\n", name, e2e.p50ms(), e2e.p99ms(), bare.p50ms(),
                bare.p99ms(), ratio);
    std::fflush(stdout);
    targets.push_back({QString::fromUtf8(name) + QStringLiteral(", end to end p50"), e2e.p50ms(), limitMs, "ms"});
    if (ratioTarget)
        targets.push_back({QString::fromUtf8(name) + QStringLiteral(", end to end / bare"), ratio, 2, "x"});
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 customers = argc > 1 ? std::max<qint64>(1000, atoll(argv[1])) : 1000000;
    const qint64 goods = argc > 2 ? std::max<qint64>(1000, atoll(argv[2])) : 100000;
    vendrel::bench::ServedAccountSet served(QStringLiteral("frames-%1-%2").arg(customers).arg(goods), kDb, customers,
                                            [&](db::Connection &db) { build(db, customers, goods); });
    const db::ConnectionSettings &accSettings = served.account;
    net::SocketConnection &conn = served.conn;
    QString err;
    vendrel::bench::WireCalls calls(conn);
    client::clientContext().server = &calls;
    client::OperatorInfo admin;
    admin.staffId = 1;
    admin.roleText = QStringLiteral("系统管理员");
    admin.administrator = true;
    client::clientContext().setOperator(admin);
    client::setMessageHandler([](QWidget *, QMessageBox::Icon, const QString &, const QString &,
                                 QMessageBox::StandardButtons) { return QMessageBox::Ok; });

    auto bare = db::Connection::open(accSettings, QStringLiteral("bench-bare"));
    auto gate = gatecache::forConnection(*bare);
    const queries::Entry *list = queries::Catalogue::instance().find(client::frames::samples::kCustomersQuery);
    const queries::Entry *goodsEntry = queries::Catalogue::instance().find(client::frames::samples::kGoodsQuery);
    const int pageSize = 100;
    const QString base = QStringLiteral(" (a.customer=1 and a.companyid>1)");

    std::printf("bench_frames: %lld customers, %lld goods, SQLite, loopback TCP, through the frames\n",
                static_cast<long long>(customers), static_cast<long long>(goods));
    vendrel::bench::printLoad();
    std::printf("%-28s %10s %10s | %10s %10s | %6s\n", "case", "e2e p50", "e2e p99", "bare p50", "bare p99", "ratio");
    const int n = 30;
    client::FormFactory factory = client::FormRegistry::find(QString(), QStringLiteral("TSample_Customers"));
    client::FormRequest req;
    req.formClass = QStringLiteral("TSample_Customers");

    // Opening the directory: the form, its class tree and its first page.
    report("paged list: open",
           measure(n,
                   [&] {
                       std::unique_ptr<QWidget> w(factory(req, nullptr));
                       w->show();
                       vendrel::bench::check(static_cast<client::frames::PagedList *>(w.get())->rows().rowCount() > 0,
                                             QStringLiteral("the opened list shows no rows"));
                   }),
           measure(n, [&] { (void)queries::run(*bare, *gate, *list, true, 0, 1, base, pageSize); }), 10, false);

    {
        // What one open asks of the server: its calls and their time.
        std::vector<std::pair<int, double>> seen;
        calls.timed = [&](int dispid, double us) { seen.emplace_back(dispid, us); };
        const auto t = std::chrono::steady_clock::now();
        std::unique_ptr<QWidget> once(factory(req, nullptr));
        once->show();
        const double total = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count();
        calls.timed = nullptr;
        double inCalls = 0;
        QStringList list;
        for (const auto &[dispid, us] : seen) {
            inCalls += us;
            list << QStringLiteral("%1 %2us").arg(dispid).arg(us, 0, 'f', 0);
        }
        std::printf("one open: %.2f ms, %zu calls taking %.2f ms (%s)\n", total / 1000, seen.size(), inCalls / 1000,
                    qPrintable(list.join(QStringLiteral(", "))));
    }
    std::unique_ptr<QWidget> w(factory(req, nullptr));
    w->show();
    auto *paged = static_cast<client::frames::PagedList *>(w.get());
    int page = 1;
    {
        // Each step timed in turn with the bare statement of the page it showed, so that
        // both run on a processor as warm (timed apart, the bare statement ran from
        // caches that a step, whose client and server take turns, never has).
        const auto [next, bareNext] = vendrel::bench::measureAlternately(
            n,
            [&] {
                paged->page(client::frames::Paging::Action::Next);
                ++page;
                vendrel::bench::check(paged->rows().rowCount() > 0, QStringLiteral("the next page shows no rows"));
            },
            [&] { (void)queries::run(*bare, *gate, *list, true, 0, page, base, pageSize); });
        report("paged list: next page", next, bareNext, 10);
    }

    // The first page before its count: the rows alone, then the count (kept while the
    // customers are unchanged; "cold" after a write to them), each over the wire.
    {
        const int query = client::frames::samples::kCustomersQuery;
        client::RowSet rows;
        client::ListPageKeys keys;
        // In turn with its bare statement, as the next page.
        const auto [first, bareFirst] = vendrel::bench::measureAlternately(
            n,
            [&] {
                if (!client::RunListPage(0, query, 1, base, QString(), QString(), client::PageStep::Offset, QString(),
                                         &rows, &keys) ||
                    rows.rowCount() != pageSize) {
                    std::printf("first page without its count failed\n");
                    std::exit(1);
                }
            },
            [&] {
                queries::PageRequest r;
                r.count = queries::PageRequest::Count::Later;
                (void)queries::run(*bare, *gate, *list, 0, base, pageSize, r);
            });
        const Figures counted = measure(n, [&] {
            if (client::RunListCount(0, query, 1, base, QString(), QString(), nullptr) <= 0) {
                std::printf("the count of the first page failed\n");
                std::exit(1);
            }
        });
        const Figures cold = measure(5, [&] {
            bare->exec(QStringLiteral("update aa_company set remark = remark where companyid = 2"));
            (void)client::RunListCount(0, query, 1, base, QString(), QString(), nullptr);
        });
        const Figures bareCount = measure(5, [&] {
            (void)bare->scalar(QStringLiteral("select count(*) from aa_company a where ") + base);
        });
        report("first page: rows alone", first, bareFirst);
        report("first page: the count, kept", counted, bareCount);
        report("first page: the count, cold", cold, bareCount);
        // Ten next pages by key from page 1, as 下一页 sends them.
        const Figures walk = measure(5, [&] {
            paged->page(client::frames::Paging::Action::First);
            for (int i = 0; i < 10; ++i)
                paged->page(client::frames::Paging::Action::Next);
            if (paged->paging().page != 11 || paged->rows().rowCount() != pageSize) {
                std::printf("ten next pages by key failed\n");
                std::exit(1);
            }
        });
        std::printf("ten next pages by key: %8.2fms p50, %.2fms a page\n", walk.p50ms(), walk.p50ms() / 11);
        std::printf("target: first rows under 10 ms end to end: %s\n", first.p50ms() < 10.0 ? "met" : "MISSED");
        std::fflush(stdout);
    }

    auto *mode = paged->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *text = paged->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    mode->setCurrentIndex(1);
    text->setText(QStringLiteral("KH12345"));
    const QString searched =
        QStringLiteral(" (a.name like '%KH12345%' or a.namecode like '%KH12345%') and a.customer=1 "
                       "and a.companyid>1");
    report("paged list: search namecode", measure(n, [&] { paged->search(); }),
           measure(n, [&] { (void)queries::run(*bare, *gate, *list, true, 0, 1, searched, pageSize); }));
    {
        // The search's two calls apart: its page, then its count.
        const int query = client::frames::samples::kCustomersQuery;
        client::RowSet rows;
        client::ListPageKeys keys;
        report("search: rows alone", measure(n, [&] {
                   if (!client::RunListPage(0, query, 1, searched, QString(), QString(), client::PageStep::Offset,
                                            QString(), &rows, &keys)) {
                       std::printf("the search's page failed\n");
                       std::exit(1);
                   }
               }),
               measure(n, [&] {
                   queries::PageRequest r;
                   r.count = queries::PageRequest::Count::Later;
                   (void)queries::run(*bare, *gate, *list, 0, searched, pageSize, r);
               }));
        report("search: the count", measure(n, [&] {
                   (void)client::RunListCount(0, query, 1, searched, QString(), QString(), nullptr);
               }),
               measure(n, [&] {
                   (void)bare->scalar(QStringLiteral("select count(*) from aa_company a where ") + searched);
               }));
    }

    // A picker keystroke: the search of the typed text and the frame's rows.
    client::frames::PickerCombo::defaultSearchDelay() = 0;
    client::FormRequest pr;
    pr.formClass = QStringLiteral("TSample_Pickers");
    std::unique_ptr<QWidget> host(client::FormRegistry::find(QString(), pr.formClass)(pr, nullptr));
    host->show();
    auto *picker = host->findChild<client::frames::PickerCombo *>(QStringLiteral("goods"));
    const QString typed = QStringLiteral("KT4321");
    const QString cond = QStringLiteral(" a.useflag=0 and (a.name like '%KT4321%' or a.namecode like '%KT4321%' or "
                                        "a.tablecode like '%KT4321%')");
    report("picker: one keystroke",
           measure(n,
                   [&] {
                       picker->lineEdit()->setText(typed);
                       emit picker->lineEdit()->textEdited(typed);
                       QCoreApplication::processEvents();
                   }),
           measure(n, [&] { (void)queries::run(*bare, *gate, *goodsEntry, false, 0, 1, cond, 0); }));
    std::printf("picker rows: %d\n", picker->rows().rowCount());
    vendrel::bench::check(picker->rows().rowCount() > 0, QStringLiteral("the picker found no goods"));
    vendrel::bench::check(calls.failures == 0, QStringLiteral("%1 calls failed, the last: %2")
                                                   .arg(calls.failures)
                                                   .arg(calls.lastFailure));
    vendrel::bench::printTargets(targets);
    host.reset();
    w.reset();
    client::clientContext().server = nullptr;
    return 0;
}
