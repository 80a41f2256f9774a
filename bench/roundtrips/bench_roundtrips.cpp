// SPDX-License-Identifier: GPL-3.0-or-later
// The forms a clerk opens first, over a branch office's slow link: a relay on the
// loopback (delayproxy.h) holds every frame 0 ms, then 50 ms, each way, in front of a
// real server on SQLite, and each form is opened as its menu entry opens it (made,
// shown, its events run), with the main window as it opens after the login. Prints for
// each its round trips (counted on the session), its median time at 0 and at 50 ms, and
// the time the delay added in round trips of 100 ms, which should be near the count:
// what a form waits for over the link is its round trips, whatever the server's speed.
// The ratio of the times at 50 ms and 0 ms is the figure to compare between versions.
//
//   bench_roundtrips [runs]   default 9 at each delay
#include "bench/benchutil.h"
#include "client/common/clientcontext.h"
#include "client/frames/framecore.h"
#include "client/main/mainwindow.h"
#include "client/print/printreport.h"
#include "client/session/localfiles.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "delayproxy.h"
#include "platform/net/callrecorder.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

using namespace vendrel;
using namespace vendrel::client;

namespace {

struct Case {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> open;
    bool closes = true; // closed before it goes (the main window's close logs out: it just goes)
};

// The form as its menu entry opens it; with a key, the saved record `id` (a bill's editor
// as its list opens it).
std::unique_ptr<QWidget> openForm(const char *formClass, const char *key = nullptr, qint64 id = 0)
{
    const frames::FormInfo *info = frames::FormCatalogue::find(QString::fromLatin1(formClass));
    vendrel::bench::check(info, QStringLiteral("no form %1").arg(QString::fromLatin1(formClass)));
    FormRequest r;
    r.formClass = info->formClass;
    r.caption = info->caption;
    r.args = info->args;
    if (key)
        r.args.insert(QString::fromLatin1(key), id);
    std::unique_ptr<QWidget> w(info->factory(r, nullptr));
    vendrel::bench::check(w != nullptr, QStringLiteral("%1 was not made").arg(QString::fromLatin1(formClass)));
    w->show();
    QApplication::processEvents();
    return w;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QString why;
    std::unique_ptr<client::testing::LiveServer> server = client::testing::LiveServer::start(db::Backend::SQLite, &why);
    vendrel::bench::check(server != nullptr, QStringLiteral("no server: %1").arg(why));
    // Something to show: customers, goods and departments.
    for (int i = 1; i <= 300; ++i) {
        server->exec(QStringLiteral("insert into aa_company (tablecode, name, namecode, customer) values (?, ?, ?, 1)"),
                     {QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                      QStringLiteral("KH%1").arg(i)});
        server->exec(QStringLiteral("insert into aa_goods (tablecode, name, namecode, useflag) values (?, ?, ?, 0)"),
                     {QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("空调%1").arg(i),
                      QStringLiteral("KT%1").arg(i)});
    }
    server->exec(QStringLiteral("insert into aa_department (name) values ('售后一部')"));
    // A sales order of ten rows to open in its editor, from a store holding the goods.
    const qint64 store =
        server->insert(QStringLiteral("insert into aa_store (name, companyflag) values ('本部仓', 0)"), {}, "storeid");
    const qint64 order = server->insert(
        QStringLiteral("insert into ss_order (billcode, billdate, customerid, linkman, billstate, opid) "
                       "select 'DD-0001', ?, companyid, '张三', 0, 1 from aa_company where tablecode = 'C00001'"),
        {QDate(2026, 12, 30)}, "orderid");
    for (int i = 1; i <= 10; ++i) {
        server->exec(QStringLiteral("insert into ss_orderdetail (orderid, goodsid, storeid, qty, newprice, amount) "
                                    "select ?, goodsid, ?, ?, 2.5, ? from aa_goods where tablecode = ?"),
                     {order, store, i, 2.5 * i, QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'))});
        server->exec(QStringLiteral("insert into aa_partstore (goodsid, storeid, stock) "
                                    "select goodsid, ?, 50 from aa_goods where tablecode = ?"),
                     {store, QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'))});
    }
    vendrel::bench::DelayProxy proxy(server->port(), 0);
    vendrel::bench::check(proxy.port() != 0, QStringLiteral("the relay does not listen"));
    server->pointClientsAt(proxy.port());
    std::unique_ptr<ClientSession> session = server->loginAdministrator(&why);
    vendrel::bench::check(session != nullptr, QStringLiteral("no login: %1").arg(why));

    QTemporaryDir data;
    QFile::copy(QStringLiteral(VENDREL_CITY_DB), QDir(data.path()).filePath(QStringLiteral("city.db")));
    printHost().dataFolder = data.path();
    client::testing::Headless headless;
    QTemporaryDir program;
    LocalFiles files(program.path(), program.filePath(QStringLiteral("secrets")));
    files.open();
    ClientState &st = session->state();
    st.programFolder = program.path();
    st.serverConnected = true;
    st.mainWindowUp = true;

    const std::vector<Case> cases = {
        {"客户目录 (paged list, tree)", [] { return openForm("TForm_AA_CustomerItem"); }},
        {"产品目录 (paged list, tree)", [] { return openForm("TForm_AA_GoodsItem"); }},
        {"收款单明细表 (report)", [] { return openForm("TForm_RE_AC_Cashin_Detail1"); }},
        {"维修 高级查询 (lookups)", [] { return openForm("TForm_RP_GroupCondition"); }},
        {"销售单, new (bill)", [] { return openForm("TForm_SS_Sale1"); }},
        {"销售订单, new (bill)", [] { return openForm("TForm_SS_Order"); }},
        {"销售订单, saved, 10 rows (bill)", [order] { return openForm("TForm_SS_Order_Edit1", "orderid", order); }},
        {"盘点开单, new (stock bill)", [] { return openForm("TForm_ST_Bal"); }},
        {"表格布局", [] { return openForm("TForm_XT_Gridconfig"); }},
        {"分仓库存 (paged list, stores)", [] { return openForm("TForm_AA_GoodsItem_PartStock"); }},
        {"选择产品 (goods picker)", [] { return openForm("TForm_AA_GoodsItem_Select1"); }},
        {"main window after the login",
         [&] {
             TForm_main::Options o;
             o.showLoadingWindow = false;
             auto w = std::make_unique<TForm_main>(*session, files, o);
             w->show();
             QApplication::processEvents();
             return std::unique_ptr<QWidget>(std::move(w));
         },
         false},
    };
    net::CallRecorder &rec = session->callRecorder();
    vendrel::bench::printLoad();
    std::printf("%-40s %6s %6s %10s %10s %8s %8s\n", "form", "rounds", "reqs", "0 ms p50", "50 ms p50", "50/0",
                "added/rt");
    for (const Case &c : cases) {
        double at[2] = {0, 0}; // the median times, ms
        int rounds = 0, requests = 0;
        for (int k = 0; k < 2; ++k) {
            proxy.setDelayMs(k == 0 ? 0 : 50);
            std::vector<double> ms;
            for (int i = 0; i <= runs; ++i) { // the first run warms up
                rec.clear();
                const auto t = std::chrono::steady_clock::now();
                std::unique_ptr<QWidget> w = c.open();
                const double took =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
                rounds = rec.rounds();
                requests = rec.requests();
                vendrel::bench::check(session->connected(),
                                      QStringLiteral("%1: the connection broke").arg(QString::fromUtf8(c.name)));
                vendrel::bench::check(headless.shown.isEmpty(),
                                      QStringLiteral("%1 said: %2")
                                          .arg(QString::fromUtf8(c.name),
                                               headless.shown.isEmpty() ? QString() : headless.shown.first().text));
                if (c.closes)
                    w->close();
                w.reset();
                QApplication::processEvents();
                if (i > 0)
                    ms.push_back(took);
            }
            std::sort(ms.begin(), ms.end());
            at[k] = ms[ms.size() / 2];
        }
        const double ratio = at[0] > 0 ? at[1] / at[0] : 0;
        std::printf("%-40s %6d %6d %8.1fms %8.1fms %7.1fx %8.2f\n", c.name, rounds, requests, at[0], at[1], ratio,
                    (at[1] - at[0]) / 100.0);
        std::fflush(stdout);
    }
    vendrel::bench::printLoad();
    session->logout();
    return 0;
}
