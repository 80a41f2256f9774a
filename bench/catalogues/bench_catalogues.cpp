// SPDX-License-Identifier: GPL-3.0-or-later
// The machine-model catalogue end to end over loopback TCP on SQLite, through the
// declared list TForm_AA_RepairGoodsModal: its first page (opening the form), its last
// page and a brand search over 200,000 models, each beside the same statement run bare
// on the database; and 更新品牌 of 10,000 marked rows after 全部 (one AA_Update1 over
// the marked rows' keys), beside the same updates run directly in one transaction, one
// statement a row.
// Targets: pages under 30 ms p50; the batch under 2 ms per row and under 3x the direct
// updates.
//
//   bench_catalogues [models] [marked]   defaults 200000 and 10000; the account set is
//                                        built once under <build>/bench-cache.
#include "bench/benchclient.h"
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/main/formregistry.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "platform/net/socketconnection.h"
#include "server/core/gatecache.h"
#include "server/core/schema.h"
#include "server/queries/catalogue.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::bench::Figures;
using vendrel::bench::measure;

namespace {

const QString kDb = QStringLiteral("BenchCatalogues");
// The seeded ids run from 1 to these counts, so the modulo in build and the brand chosen in main
// must stay within them.
const int kBrands = 200, kTypes = 50;

// Fills the account set in one transaction after the schema is applied. A failed schema throws, so
// no row is written over a half-made one.
void build(db::Connection &db, qint64 models)
{
    std::printf("building %lld machine models (once)...\n", static_cast<long long>(models));
    std::fflush(stdout);
    const SchemaReport rep = applySchema(db, SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    db::Transaction tx(db);
    for (int i = 1; i <= kBrands; ++i)
        db.exec(QStringLiteral("insert into aa_brand (name, namecode) values (?, ?)"),
                {QStringLiteral("品牌%1").arg(i), QStringLiteral("PP%1").arg(i)});
    for (int i = 1; i <= kTypes; ++i)
        db.exec(QStringLiteral("insert into aa_repairtype (name, namecode) values (?, ?)"),
                {QStringLiteral("类别%1").arg(i), QStringLiteral("LB%1").arg(i)});
    // The brand and type ids are computed, not looked up, which relies on the inserts above having
    // been numbered from 1 in order. Model 16 gets brand 17 and type 17; model 200 wraps round to
    // brand 1 and type 1. With 200,000 models each brand has 1,000.
    for (qint64 i = 1; i <= models; ++i)
        db.exec(QStringLiteral("insert into aa_repairmodal (name, namecode, brandid, repairtypeid, providerdays, "
                               "infoamount) values (?, ?, ?, ?, 365, 20)"),
                {QStringLiteral("KFR-%1").arg(i), QStringLiteral("KFR%1").arg(i), int(1 + i % kBrands),
                 int(1 + i % kTypes)});
    // The marker commits together with the rows, so a build that stops midway leaves no marker
    // beside a partial catalogue.
    db.exec(QStringLiteral("create table bench_marker (models integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?)"), {models});
    tx.commit();
    // Gathers the planner's statistics, which have to be taken after the rows are in to describe
    // the filled tables.
    db.exec(QStringLiteral("analyze"));
}

std::vector<vendrel::bench::Target> targets; // printed at the end

// One case's figures; a page's target is its time, the batch's its ratio to the direct updates.
void report(const char *name, const Figures &e2e, const Figures &bare, bool batch = false)
{
    // Medians of 24 ms and 8 ms give 3.00x; a bare median of 0 gives 0 instead of a division by
    // zero.
    const double ratio = bare.p50ms() > 0 ? e2e.p50ms() / bare.p50ms() : 0.0;
    std::printf("%-30s %8.2fms %8.2fms | %8.2fms %8.2fms | %5.2fx\n", name, e2e.p50ms(), e2e.p99ms(), bare.p50ms(),
                bare.p99ms(), ratio);
    std::fflush(stdout);
    if (batch)
        targets.push_back({QString::fromUtf8(name) + QStringLiteral(", end to end / direct"), ratio, 3, "x"});
    else
        targets.push_back({QString::fromUtf8(name) + QStringLiteral(", end to end p50"), e2e.p50ms(), 30, "ms"});
}

} // namespace

// Runs the read-only page and search cases first and the batch last, since the batch rewrites the
// brands those cases read. The list stays open from the last-page case onwards, so each later step
// starts from the state the one before left it in.
int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when it is constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is no number reads as 0 and so becomes 1000 models.
    const qint64 models = argc > 1 ? std::max<qint64>(1000, atoll(argv[1])) : 200000;
    // Never more than there are models: with 5000 models and no second argument, 5000 rows are
    // marked.
    const int marked = int(argc > 2 ? std::clamp<qint64>(atoll(argv[2]), 1, models) : std::min<qint64>(10000, models));
    // An administrator: 更新品牌 needs the right to change the models, which the
    // benchmark does not measure (without it every update is refused).
    vendrel::bench::ServedAccountSet served(QStringLiteral("catalogues-%1").arg(models), kDb, models,
                                            [&](db::Connection &db) { build(db, models); }, true);
    const db::ConnectionSettings &accSettings = served.account;
    net::SocketConnection &conn = served.conn;
    QString err;
    vendrel::bench::WireCalls calls(conn);
    std::vector<double> updates; // the time of every AA_Update1
    // Times arrive in microseconds for every call; only the updates are kept, so the fetches of
    // the list do not enter the batch's sum.
    calls.timed = [&](int dispid, double us) {
        if (dispid == AA_Update1)
            updates.push_back(us);
    };
    // The context holds a plain pointer to this local object, so it is set back to null at the end
    // of main, after the list is gone.
    client::clientContext().server = &calls;
    client::OperatorInfo admin;
    admin.staffId = 1;
    admin.roleText = QStringLiteral("系统管理员");
    admin.administrator = true;
    client::clientContext().setOperator(admin);
    // Answers Yes at once to whatever the client code asks; a real message box would wait for a
    // user who is not there.
    client::setMessageHandler([](QWidget *, QMessageBox::Icon, const QString &, const QString &,
                                 QMessageBox::StandardButtons) { return QMessageBox::Yes; });

    // A second connection to the same database, past the server and the wire, on which the bare
    // side of every case runs.
    auto bare = db::Connection::open(accSettings, QStringLiteral("bench-bare"));
    auto gate = gatecache::forConnection(*bare);
    const queries::Entry *entry = queries::Catalogue::instance().find(49);
    const int pageSize = queries::pageSize(*bare);

    std::printf("bench_catalogues: %lld machine models, %d a page, SQLite, loopback TCP, through the declared list\n",
                static_cast<long long>(models), pageSize);
    vendrel::bench::printLoad();
    std::printf("%-30s %10s %10s | %10s %10s | %6s\n", "case", "e2e p50", "e2e p99", "bare p50", "bare p99", "ratio");
    const int n = 30;
    client::FormRequest req;
    req.formClass = QStringLiteral("TForm_AA_RepairGoodsModal");
    client::FormFactory factory = client::FormRegistry::find(QString(), req.formClass);

    // Page 1: opening the list (its tree of machine types and its first page).
    report("query 49: page 1 (open)",
           measure(n,
                   [&] {
                       // The form is also destroyed inside the timed call, so its teardown counts
                       // towards the opening time.
                       std::unique_ptr<QWidget> w(factory(req, nullptr));
                       w->show();
                   }),
           measure(n, [&] { (void)queries::run(*bare, *gate, *entry, true, 0, 1, QString(), pageSize); }));

    std::unique_ptr<QWidget> w(factory(req, nullptr));
    w->show();
    auto *list = static_cast<client::frames::PagedList *>(w.get());
    // Rounds up, so a partly filled page counts: 200,000 models at 30 a page give 6667 pages, and
    // an exact multiple adds none.
    const int last = int((models + pageSize - 1) / pageSize);
    report("query 49: last page", measure(n, [&] { list->page(client::frames::Paging::Action::Last); }),
           measure(n, [&] { (void)queries::run(*bare, *gate, *entry, true, 0, last, QString(), pageSize); }));

    auto *mode = list->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *text = list->findChild<QLineEdit *>(QStringLiteral("Edit1"));
    // The search mode and its text have to be in place before list->search() is timed, as the
    // search takes no arguments.
    mode->setCurrentIndex(1);
    text->setText(QStringLiteral("品牌17"));
    // The filter for the bare statement. The pattern matches 品牌17 and 品牌170 to 品牌179, eleven
    // brands, thus 11,000 of 200,000 models; the name codes begin with PP and add none.
    const QString brandSearch = QStringLiteral(
        " (c.brandid>0 and (c.name like '%品牌17%' escape '\\' or c.namecode like '%品牌17%' escape '\\'))");
    report("query 49: brand search", measure(n, [&] { list->search(); }),
           measure(n, [&] { (void)queries::run(*bare, *gate, *entry, true, 0, 1, brandSearch, pageSize); }));

    // 更新品牌 after 全部: every row loaded, `marked` rows marked, one AA_Update1 each.
    mode->setCurrentIndex(0);
    text->clear();
    // Searching with the text emptied drops the brand filter; otherwise 全部 would load only the
    // brands found above.
    list->search();
    list->page(client::frames::Paging::Action::All);
    client::RowSet &rows = list->rows();
    // Spreads the marks over the whole list: 200,000 rows and 10,000 marks give every 20th row, 0,
    // 20, 40 and so on. The floor of 1 keeps the walk moving when there are fewer rows than marks.
    const int step = std::max(1, rows.rowCount() / marked);
    for (int r = 0, m = 0; r < rows.rowCount() && m < marked; r += step, ++m)
        list->setMark(r, true);
    const int chosenBrand = 7;
    // Stands in for the modal loop of each dialog. The one with a brand box gets its brand chosen
    // by name and its button clicked, which runs the handlers before click() returns; any other is
    // closed. Both answer Accepted, so the command carries on.
    client::setDialogRunner([&](QDialog *d) {
        d->show();
        if (auto *box = d->findChild<QComboBox *>(QStringLiteral("BoxGoodsFlag"))) {
            box->setCurrentIndex(box->findText(QStringLiteral("品牌%1").arg(chosenBrand)));
            d->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
        } else {
            d->close(); // the result dialog of a batch with failures
        }
        d->hide();
        return int(QDialog::Accepted);
    });
    // Empties the list of times so that the sum below covers this command alone.
    updates.clear();
    const auto t = std::chrono::steady_clock::now();
    list->findChild<QAction *>(QStringLiteral("updateBrand"))->trigger();
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    double calling = 0;
    for (double us : updates)
        calling += us / 1000;

    // The same updates run directly, one statement a row, in one transaction as the
    // batch's are.
    QStringList keys;
    // Repeats the marking walk with the same step, after the command has reloaded the rows. It
    // yields the marked rows' keys only as long as the reload keeps the row order.
    for (int r = 0, m = 0; r < rows.rowCount() && m < marked; r += step, ++m)
        keys << QString::number(rows.value(r, u"repairmodalid").toLongLong());
    const qint64 brandId =
        bare->scalar(QStringLiteral("select brandid from aa_brand where name = ?"), {QStringLiteral("品牌%1").arg(chosenBrand)})
            .toLongLong();
    // Has to be counted before the direct updates, which move the same rows on to another brand.
    // The keys are joined into the text unquoted because each was formatted from an integer.
    const qint64 changed = bare->scalar(QStringLiteral("select count(*) from aa_repairmodal where brandid = ? and "
                                                       "repairmodalid in (") +
                                            keys.join(QLatin1Char(',')) + QLatin1Char(')'),
                                        {brandId})
                               .toLongLong();
    std::printf("更新品牌: %lld of %d marked rows have the brand, in %zu calls\n", static_cast<long long>(changed), marked,
                updates.size());
    const auto d0 = std::chrono::steady_clock::now();
    {
        db::Transaction tx(*bare);
        // Writes the next brand, 8 after 7, so each row really changes instead of being given the
        // value the batch has just stored.
        for (const QString &key : keys)
            bare->exec(QStringLiteral("update aa_repairmodal set brandid = ? where repairmodalid = ?"),
                       {brandId + 1, key.toLongLong()});
        tx.commit();
    }
    // Taken after the block, so the commit is part of the direct time.
    const double direct = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - d0).count();
    std::printf("%-30s %8.2fms            | %8.2fms            | %5.2fx\n", "更新品牌: the calls / direct", calling,
                direct, direct > 0 ? calling / direct : 0.0);
    std::printf("更新品牌: the calls took %.0f ms of the command's %.0f ms (the rest: the reload of all rows)\n",
                calling, total);
    std::printf("更新品牌: %d rows in %.0f ms with the reload, %.3f ms a row\n", marked, total, total / marked);
    vendrel::bench::check(calls.failures == 0, QStringLiteral("%1 calls failed, the last: %2")
                                                   .arg(calls.failures)
                                                   .arg(calls.lastFailure));
    vendrel::bench::check(changed == marked,
                          QStringLiteral("更新品牌 changed %1 of %2 marked rows").arg(changed).arg(marked));
    targets.push_back({QStringLiteral("更新品牌, the calls / the direct updates"), direct > 0 ? calling / direct : 0.0, 3,
                       "x"});
    vendrel::bench::printTargets(targets);
    // Counts the whole command, reload included: 10,000 rows in 15,000 ms make 1.5 ms a row,
    // against 2.
    vendrel::bench::target(QStringLiteral("更新品牌, a row with the reload"), total / marked, 2, "ms");
    // The list goes first, while the context still has its server, and only then is the pointer
    // cleared.
    w.reset();
    client::clientContext().server = nullptr;
    return 0;
}
