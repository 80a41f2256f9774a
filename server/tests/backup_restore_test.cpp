// SPDX-License-Identifier: GPL-3.0-or-later
// Backups and restores of an account set as a dealer's data meets them, on both
// backends, through the administration's own commands:
// - a backup taken while clerks on other threads save bills through the bill methods is
//   one moment of the set: restored, both ledgers' checks find nothing and no bill is
//   half there (a header without its rows, rows without their header, a stock journal
//   line or an open item without its bill);
// - a restore gives back every cell of every table (dates, money, nulls, empty and
//   Chinese texts, bytes) and the keys the database gives next, and the next bill is
//   numbered past the codes the set holds;
// - a file that is no whole backup of the set is refused, and the set stays as it was;
// - a set whose database is lost or damaged is restored from its backup, and so is a
//   backup of another page size;
// - a restore over a set in use leaves no half bill, and the saves begun after it go
//   through into the restored set;
// - a backup goes under the name it is given, whatever its characters, and nowhere else.
#include "common/protocol.h"
#include "lives.h"
#include "server/admin/accountsets.h"
#include "server/admin/backup.h"
#include "server/core/admission.h"
#include "server/core/openitems.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using livestest::header;
using livestest::row;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class BackupRestoreTest : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        m_setId = fx->listAccountSet(QStringLiteral("备份演练"), fx->accountDbName());
        store = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        // Sales may take the goods below zero: no save waits for stock another brings.
        goods = {
            acc().insert("insert into aa_goods (tablecode, name, losestock) values ('K1', '空调', 1)", {}, "goodsid"),
            acc().insert("insert into aa_goods (tablecode, name, losestock) values ('B1', '冰箱', 1)", {}, "goodsid")};
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        // A sale's audit moves its stock at once.
        acc().exec("update xt_accountset set saleinout = 1");
    }

    admin::AccountSetAdmin administration() { return admin::AccountSetAdmin(fx->adminEnv()); }
    // A connection of this thread to the set as it is now on disk.
    std::unique_ptr<db::Connection> openSet() { return fx->adminEnv().openAccount(fx->accountDbName()); }
    QString file(const QString &name) const { return QDir(fx->home()).filePath(name); }

    Answer save(Session &s, const QStringList &head, QStringList ins)
    {
        return call(s, AA_EditBill,
                    {texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }
    // An audited stock-in bill of two rows, one of each goods.
    Answer saveStockIn(Session &s)
    {
        QStringList ins;
        for (qint64 g : goods)
            ins << row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                       QStringLiteral("%1,%2,3,100,0,0").arg(g).arg(store));
        return save(s, header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", 2, 1), ins);
    }
    // An audited sale of two rows, one of each goods, to the customer.
    Answer saveSale(Session &s)
    {
        QStringList ins;
        for (qint64 g : goods)
            ins << row("saledetailid",
                       "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
                       "typeflag",
                       QStringLiteral("%1,%2,1,250,1,250,0,0,0,0,0,0,0").arg(g).arg(store));
        return save(s,
                    header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid",
                           QStringLiteral("0,0,'2026-06-01',1,57,%1").arg(customer), 2, 1),
                    ins);
    }
    // An audited receipt of amount settling the open item of the sale.
    Answer saveReceipt(Session &s, qint64 sale, const QString &amount)
    {
        const qint64 item =
            s.account()
                .scalar(
                    "select counteractid from ac_counteract where billtype = 0 and chargetype = 4 and referbillid = ?",
                    {sale})
                .toLongLong();
        return save(s,
                    header(3, 0, 1, 0, "cashid",
                           "billtype,chargetype,billdate,aramount,discamount,opid,chargeaccountid,companyid",
                           QStringLiteral("0,0,'2026-06-01',%1,0,57,%2,%3").arg(amount).arg(account).arg(customer), 1,
                           1),
                    {row("cashdetailid", "counteractid,amount", QStringLiteral("%1,%2").arg(item).arg(amount))});
    }

    // What is not whole in the set: both ledgers' checks, every store's stock its
    // journal's, and every bill with its rows, its journal lines and its open item.
    static QStringList problems(db::Connection &db)
    {
        QStringList out = stock::check(db) + openitems::check(db) + livestest::storeProblems(db);
        const auto each = [&](const QString &what, const QString &sql) {
            for (const auto &r : db.query(sql).rows)
                out << what.arg(r.value(0).toString());
        };
        struct Bill {
            const char *head, *rows, *key;
            int lines;
        };
        for (const Bill &b :
             {Bill{"st_inout", "st_inoutdetail", "inoutid", 2}, Bill{"ss_sale", "ss_saledetail", "saleid", 2},
              Bill{"ac_cash", "ac_cashdetail", "cashid", 1}}) {
            const QString head = QString::fromLatin1(b.head), rows = QString::fromLatin1(b.rows),
                          key = QString::fromLatin1(b.key);
            each(head + QStringLiteral(" %1 has not all its rows"),
                 QStringLiteral("select h.%1 from %2 h where (select count(*) from %3 d where d.%1 = h.%1) <> %4")
                     .arg(key, head, rows)
                     .arg(b.lines));
            each(rows + QStringLiteral(" of bill %1 has no header"),
                 QStringLiteral("select d.%1 from %3 d where not exists (select 1 from %2 h where h.%1 = d.%1)")
                     .arg(key, head, rows));
        }
        each(QStringLiteral("a stock journal line of stock bill %1 has no bill"),
             "select j.billid from st_stockjournal j where j.family = 2 and j.kind = 0 and not exists "
             "(select 1 from st_inout h where h.inoutid = j.billid)");
        each(QStringLiteral("a stock journal line of bill %1 of no kind saved here"),
             "select j.billid from st_stockjournal j where not (j.family = 2 and j.kind = 0)");
        // A sale's audit moves its stock through the stock bill it makes of its rows.
        each(QStringLiteral("stock bill %1 has not its two journal lines"),
             "select h.inoutid from st_inout h where (select count(*) from st_stockjournal j where j.family = 2 and "
             "j.kind = 0 and j.billid = h.inoutid) <> 2");
        each(QStringLiteral("an open item of sale %1 has no sale"),
             "select c.referbillid from ac_counteract c where c.billtype = 0 and c.chargetype = 4 and not exists "
             "(select 1 from ss_sale s where s.saleid = c.referbillid)");
        each(QStringLiteral("audited sale %1 has no open item"),
             "select s.saleid from ss_sale s where s.billstate = 1 and not exists (select 1 from ac_counteract c "
             "where c.billtype = 0 and c.chargetype = 4 and c.referbillid = s.saleid)");
        each(QStringLiteral("a receipt's row settles item %1, which is not there"),
             "select d.counteractid from ac_cashdetail d where not exists "
             "(select 1 from ac_counteract c where c.counteractid = d.counteractid)");
        return out;
    }

    // Every row of every table of the set, each cell with its type, in one order, and
    // where the database gives the next keys (SQLite's counters are a table of it).
    static QStringList contents(db::Connection &db)
    {
        const bool pg = db.dialect().isPostgres();
        const RowPacket names =
            pg ? db.query("select table_name from information_schema.tables where table_schema = current_schema() "
                          "and table_type = 'BASE TABLE' order by table_name")
               : db.query("select name from sqlite_master where type = 'table' and name not like 'sqlite_stat%' "
                          "order by name");
        QStringList out;
        for (const auto &n : names.rows) {
            const QString table = n.value(0).toString();
            const int columns = int(db.columns(table).size());
            QStringList positions;
            for (int c = 1; c <= columns; ++c)
                positions << QString::number(c);
            for (const auto &r : db.query(QStringLiteral("select * from %1 order by %2")
                                              .arg(db.dialect().quoteIdent(table), positions.join(',')))
                                     .rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << cellText(v);
                out << table + QLatin1Char(':') + cells.join(QLatin1Char('|'));
            }
        }
        if (pg)
            for (const auto &r :
                 db.query("select sequencename, last_value from pg_sequences where schemaname = current_schema() "
                          "order by sequencename")
                     .rows)
                out << QStringLiteral("sequence %1: %2").arg(r.value(0).toString(), cellText(r.value(1)));
        return out;
    }
    static QString cellText(const QVariant &v)
    {
        if (v.isNull())
            return QStringLiteral("null");
        const QString type = QString::fromLatin1(v.typeName());
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            return type + QLatin1Char(' ') + QString::fromLatin1(v.toByteArray().toHex());
        case QMetaType::QDateTime:
            return type + QLatin1Char(' ') + v.toDateTime().toString(Qt::ISODateWithMs);
        case QMetaType::Double:
            return type + QLatin1Char(' ') + QString::number(v.toDouble(), 'g', 17);
        default:
            return type + QLatin1Char(' ') + v.toString();
        }
    }
    // The lines of one list that the other lacks, a few of each.
    static std::string difference(const QStringList &was, const QStringList &is)
    {
        QStringList out;
        for (const QString &l : was)
            if (!is.contains(l) && out.size() < 10)
                out << QStringLiteral("lost: ") + l;
        for (const QString &l : is)
            if (!was.contains(l) && out.size() < 20)
                out << QStringLiteral("new: ") + l;
        return out.join('\n').toStdString();
    }

    int m_setId = 0;
    qint64 store = 0, customer = 0, account = 0;
    QList<qint64> goods;
};

// Two clerks save bills without a pause, one stock-in bills, the other sales each with
// a receipt of half of it, while the administration takes backups one after another,
// each once both have saved more. Each backup, restored, is one moment of the set.
TEST_P(BackupRestoreTest, ABackupTakenWhileClerksSaveBillsIsOneMomentOfTheSet)
{
    constexpr int kBackups = 4, kSavesBetween = 3;
    std::mutex m;
    std::condition_variable saved;
    int saves[2] = {0, 0};
    QStringList refusals;
    std::atomic<bool> stop{false};
    std::vector<std::thread> clerks;
    for (int i = 0; i < 2; ++i)
        clerks.emplace_back([&, i] {
            std::unique_ptr<Session> s = fx->newSession();
            s->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
            bindOperator(*s, 1, QStringLiteral("管理员"), true, QString());
            while (!stop) {
                QStringList failed;
                if (i == 0) {
                    const Answer a = saveStockIn(*s);
                    if (a.status != S_OK_)
                        failed << QStringLiteral("stock-in: ") + a.result.value(0);
                } else {
                    const Answer sale = saveSale(*s);
                    if (sale.status != S_OK_)
                        failed << QStringLiteral("sale: ") + sale.result.value(0);
                    else if (const Answer r = saveReceipt(*s, sale.result.value(2).toLongLong(), "250");
                             r.status != S_OK_)
                        failed << QStringLiteral("receipt: ") + r.result.value(0);
                }
                std::lock_guard lock(m);
                refusals << failed;
                ++saves[i];
                saved.notify_all();
            }
            s.reset();
            fx->app().releaseThreadConnections();
        });

    admin::AccountSetAdmin admin = administration();
    QStringList files;
    for (int k = 0; k < kBackups; ++k) {
        {
            std::unique_lock lock(m);
            const int need = (k + 1) * kSavesBetween;
            ASSERT_TRUE(
                saved.wait_for(lock, std::chrono::minutes(5), [&] { return saves[0] >= need && saves[1] >= need; }))
                << "the clerks saved " << saves[0] << " and " << saves[1];
        }
        files << file(QStringLiteral("moment-%1.bak").arg(k));
        const admin::AdminResult r = admin.backup(m_setId, files.last());
        ASSERT_TRUE(r.ok) << r.message.toStdString();
    }
    stop = true;
    for (std::thread &t : clerks)
        t.join();
    EXPECT_TRUE(refusals.isEmpty()) << refusals.join('\n').toStdString()
                                    << fx->errorLogLines().join('\n').toStdString();

    qint64 bills = 0;
    for (const QString &f : files) {
        SCOPED_TRACE(f.toStdString());
        const admin::AdminResult r = admin.restore(m_setId, f);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        auto set = openSet();
        EXPECT_EQ(problems(*set).join('\n').toStdString(), "");
        const qint64 now =
            set->scalar("select (select count(*) from st_inout) + (select count(*) from ss_sale)").toLongLong();
        EXPECT_GT(now, bills) << "a later backup holds more bills";
        bills = now;
    }
}

// The cells a restore gives back: a table of hostile values (the first and last days a
// date column holds, money to the fourth place at its limits, doubles that text would
// round, nulls, empty and blank texts, Chinese with quotes and control characters,
// bytes of every value) beside the bills the methods saved, their counters and the
// customer of a quoted name. Whatever came after the backup goes, and the keys and
// bill codes given next are past everything the set holds.
TEST_P(BackupRestoreTest, ARestoreGivesBackEveryCellOfEveryTableAndTheKeysGivenNext)
{
    const db::Dialect &d = acc().dialect();
    acc().exec(QStringLiteral("create table t_cells (k integer primary key, d %1, m %2, f %3, t %4, b %5)")
                   .arg(d.dateTime(), d.decimal(18, 4), d.real(), d.text(200), d.blob()));
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += char(i);
    const QString insert = QStringLiteral("insert into t_cells values (?, ?, ?, ?, ?, ?)");
    acc().exec(insert, {1, QDateTime(QDate(1753, 1, 1), QTime(0, 0)), "-99999999999999.9999", 1.0 / 3.0, QString(),
                        QByteArray("\0", 1)});
    acc().exec(insert, {2, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), "99999999999999.9999", -1e300,
                        QStringLiteral("王五's \"冰箱\" \\ 反斜杠\t换行\n"), everyByte});
    acc().exec(insert, {3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    acc().exec(insert, {4, QDateTime(QDate(2024, 2, 29), QTime(12, 0)), "0.0001", 0.1, QStringLiteral(" "),
                        QByteArray("\xff")});
    acc().exec("insert into aa_company (name, customer, phone, remark) values ('O''Brien \"老王\"', 1, null, '')");
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(saveStockIn(fx->session()).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const Answer sale = saveSale(fx->session());
        ASSERT_EQ(sale.status, S_OK_) << sale.result.value(0).toStdString();
        ASSERT_EQ(saveReceipt(fx->session(), sale.result.value(2).toLongLong(), "100.0001").status, S_OK_);
    }
    const QStringList atBackup = contents(*openSet());
    const QString f = file(QStringLiteral("全部 单元格.bak"));
    admin::AccountSetAdmin admin = administration();
    ASSERT_TRUE(admin.backup(m_setId, f).ok);

    ASSERT_EQ(saveStockIn(fx->session()).status, S_OK_);
    const Answer lost = saveSale(fx->session());
    ASSERT_EQ(lost.status, S_OK_);
    acc().exec("update t_cells set t = 'changed', b = null where k = 2");
    acc().exec("delete from t_cells where k = 3");
    acc().exec("delete from aa_company where name like 'O''Brien%'");
    ASSERT_NE(contents(*openSet()), atBackup);

    const admin::AdminResult r = admin.restore(m_setId, f);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const QStringList restored = contents(*openSet());
    EXPECT_EQ(restored, atBackup) << difference(atBackup, restored);

    // The next bill takes a key and a code no bill of the set holds.
    auto set = openSet();
    const qint64 highest = set->scalar("select max(saleid) from ss_sale").toLongLong();
    const QStringList codes = [&] {
        QStringList out;
        for (const auto &row : set->query("select billcode from ss_sale").rows)
            out << row.value(0).toString();
        return out;
    }();
    set.reset();
    const Answer next = saveSale(fx->session());
    ASSERT_EQ(next.status, S_OK_) << next.result.value(0).toStdString();
    EXPECT_GT(next.result.value(2).toLongLong(), highest);
    EXPECT_FALSE(next.result.value(1).isEmpty());
    EXPECT_FALSE(codes.contains(next.result.value(1))) << next.result.value(1).toStdString();
    EXPECT_EQ(problems(*openSet()).join('\n').toStdString(), "");
}

// A file that is no whole backup of the set: refused with 恢复失败！ and why, the set
// keeps its rows and takes bills as before, and no copy is left beside it.
TEST_P(BackupRestoreTest, AFileThatIsNoWholeBackupRestoresNothing)
{
    ASSERT_EQ(saveSale(fx->session()).status, S_OK_);
    const QString whole = file(QStringLiteral("whole.bak"));
    admin::AccountSetAdmin admin = administration();
    ASSERT_TRUE(admin.backup(m_setId, whole).ok);
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray backup = wholeFile.readAll();
    ASSERT_GT(backup.size(), 8192);
    ASSERT_EQ(saveSale(fx->session()).status, S_OK_); // the set now differs from the backup
    const QString noSet = file(QStringLiteral("no-set.bak"));
    {
        auto other = db::Connection::open(db::ConnectionSettings{.backend = db::Backend::SQLite, .path = noSet},
                                          db::uniqueConnectionName(QStringLiteral("noset")));
        other->exec("create table t_other (k integer)");
    }
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("folder.bak"))));

    struct Case {
        const char *what;
        QString path;
        std::optional<QByteArray> bytes; // written to path first
    };
    const Case cases[] = {
        {"text", file(QStringLiteral("text.bak")), QByteArray("not a backup")},
        {"an empty file", file(QStringLiteral("empty.bak")), QByteArray()},
        {"the first kilobyte of a backup", file(QStringLiteral("kilobyte.bak")), backup.left(1024)},
        {"the first half of a backup", file(QStringLiteral("half.bak")), backup.left(backup.size() / 2)},
        // SQLite reads the missing tail of the last page as zeros, which its checks pass.
        {"a backup cut short inside its last page", file(QStringLiteral("cut.bak")), backup.left(backup.size() - 100)},
        {"a database of no account set", noSet, std::nullopt},
        {"a folder", file(QStringLiteral("folder.bak")), std::nullopt},
        {"a file that is not there", file(QStringLiteral("missing.bak")), std::nullopt},
    };
    const QString dbName = fx->accountDbName();
    int sales = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(*c.bytes), c.bytes->size());
        }
        const admin::AdminResult r = admin.restore(m_setId, c.path);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("恢复失败！\n"))) << r.message.toStdString();
        auto set = openSet();
        EXPECT_EQ(set->scalar("select count(*) from ss_sale").toInt(), sales);
        EXPECT_EQ(problems(*set).join('\n').toStdString(), "");
        if (set->dialect().isPostgres()) {
            EXPECT_EQ(
                set->scalar("select count(*) from pg_database where datname like ?", {dbName + QStringLiteral("-%")})
                    .toInt(),
                0);
        } else {
            EXPECT_EQ(set->scalar("pragma integrity_check").toString(), QStringLiteral("ok"));
            const QFileInfo live(set->settings().path);
            EXPECT_EQ(live.absoluteDir().entryList({live.fileName() + QStringLiteral(".*")}, QDir::Files),
                      QStringList());
        }
        set.reset();
        EXPECT_EQ(saveSale(fx->session()).status, S_OK_);
        ++sales;
    }
}

// A backup and its restore under a folder and a file name of spaces, Chinese, quotes,
// a leading dash and a shell's marks: the file is written under that very name, and
// nothing else appears in its folder or beside it.
TEST_P(BackupRestoreTest, ABackupGoesUnderANameOfSpacesChineseAndQuotesAndNowhereElse)
{
    const QString parent = file(QStringLiteral("名字"));
    const QString folder = parent + QStringLiteral("/备份 文件夹 'a' \"b\"");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QStringLiteral("-王五's \"店\" $(touch x) `y` ; z.bak");
    const QString path = folder + QLatin1Char('/') + name;
    ASSERT_EQ(saveSale(fx->session()).status, S_OK_);
    admin::AccountSetAdmin admin = administration();
    admin::AdminResult r = admin.backup(m_setId, path);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(folder).fileName()});
    EXPECT_FALSE(QFile::exists(QStringLiteral("x")));
    ASSERT_EQ(saveSale(fx->session()).status, S_OK_);

    r = admin.restore(m_setId, path);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(openSet()->scalar("select count(*) from ss_sale").toInt(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
}

// A backup or restore cut short (the server stopped, the machine switched off while it
// wrote) leaves its temporary copy beside its file, as large as the database. The next
// backup into that folder, and the next restore beside the set's file, remove those that
// nothing has written for an hour, and leave a copy still being made and every other file.
TEST_P(BackupRestoreTest, CopiesLeftByABackupCutShortGoWithTheNextOne)
{
    // Ages by the server's clock, which the backup measures them at.
    const QDateTime now = fx->clock().now();
    const auto make = [&](const QString &path, qint64 secsAgo) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_TRUE(f.write(QByteArray(4096, 'x')) == 4096 && f.flush());
        ASSERT_TRUE(f.setFileTime(now.addSecs(-secsAgo), QFileDevice::FileModificationTime));
    };
    const auto names = [](const QString &folder) {
        QStringList l = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        return l.join(QLatin1Char(' ')).toStdString();
    };
    const QString folder = file(QStringLiteral("daily"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString cutShort = folder + QStringLiteral("/set_2026-05-31.bak.tmp-0123abcd");
    make(cutShort, 2 * 3600);
    make(cutShort + QStringLiteral("-wal"), 2 * 3600);
    make(folder + QStringLiteral("/set_2026-05-30.bak.tmp-4567cdef-journal"), 30 * 86400);
    const QStringList kept{QStringLiteral("/set_2026-05-31.bak.tmp-89abcdef"), // being made now
                           QStringLiteral("/set_2026-05-30.bak"), QStringLiteral("/notes.tmp-0123abcd.txt"),
                           QStringLiteral("/a.tmp-0123ABCD"),
                           // Files of others that look like copies of ours.
                           QStringLiteral("/报表.xlsx.tmp-0a1b2c3d"), QStringLiteral("/notes.txt.tmp-0a1b2c3d-journal"),
                           QStringLiteral("/README.tmp-0a1b2c3d")};
    for (const QString &k : kept)
        make(folder + k, k.contains(QLatin1String("89abcdef")) ? 0 : 2 * 3600);
    admin::AccountSetAdmin admin = administration();
    const QString target = folder + QStringLiteral("/set_2026-06-01.bak");
    admin::AdminResult r = admin.backup(m_setId, target);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden).size(), kept.size() - 1)
        << names(folder);
    for (const QString &k : kept)
        EXPECT_TRUE(QFile::exists(folder + k)) << k.toStdString();

    if (GetParam() != db::Backend::SQLite)
        return; // a PostgreSQL restore makes its copy in a database of its own
    const QString live = openSet()->settings().path;
    const QString besideLive = live + QStringLiteral(".tmp-0f0f0f0f");
    make(besideLive, 2 * 3600);
    make(live + QStringLiteral(".tmp-1e1e1e1e"), 0);
    r = admin.restore(m_setId, target);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_FALSE(QFile::exists(besideLive)) << names(QFileInfo(live).absolutePath());
    EXPECT_TRUE(QFile::exists(live + QStringLiteral(".tmp-1e1e1e1e")));
}

// A PostgreSQL restore ends the set's sessions before it renames the set away: a
// client that connects again at once (a clerk's next save does) is turned away until
// the restored set stands in its place, and does not make the restore fail.
TEST_P(BackupRestoreTest, AClientConnectingAgainDuringTheSwapIsTurnedAway)
{
    if (GetParam() != db::Backend::PostgreSQL)
        GTEST_SKIP() << "the swap of databases is PostgreSQL's";
    ASSERT_EQ(saveSale(fx->session()).status, S_OK_);
    const QString f = file(QStringLiteral("swap.bak"));
    admin::AccountSetAdmin admin = administration();
    ASSERT_TRUE(admin.backup(m_setId, f).ok);
    ASSERT_EQ(saveSale(fx->session()).status, S_OK_);
    std::unique_ptr<db::Connection> comeBack;
    QString turnedAway;
    admin::setRestoreSwapHookForTests([&] {
        if (comeBack || !turnedAway.isEmpty())
            return;
        try {
            comeBack = db::Connection::open(fx->app().databaseSettings(fx->accountDbName()),
                                            db::uniqueConnectionName(QStringLiteral("back")));
            comeBack->scalar(QStringLiteral("select 1"));
        } catch (const db::DbError &e) {
            comeBack.reset();
            turnedAway = e.text();
        }
    });
    const admin::AdminResult r = admin.restore(m_setId, f);
    admin::setRestoreSwapHookForTests({});
    comeBack.reset();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_FALSE(turnedAway.isEmpty()) << "a session came back in the middle of the swap";
    EXPECT_EQ(openSet()->scalar("select count(*) from ss_sale").toInt(), 1);
}

// A restore over a set a clerk is saving sales in: a save it overlaps may fail and
// leaves nothing half there, and every save begun once the restore has answered goes
// through into the restored set.
TEST_P(BackupRestoreTest, ARestoreOverASetInUseLeavesNoHalfBillAndTakesTheNextSaves)
{
    ASSERT_EQ(saveSale(fx->session()).status, S_OK_);
    const QString f = file(QStringLiteral("in-use.bak"));
    admin::AccountSetAdmin admin = administration();
    ASSERT_TRUE(admin.backup(m_setId, f).ok);

    struct Saved {
        bool afterRestore, ok;
        qint64 id;
        QString why;
    };
    constexpr int kBefore = 3, kAfter = 3;
    std::mutex m;
    std::condition_variable saved;
    std::vector<Saved> saves;
    int after = 0;
    std::atomic<bool> restored{false}, stop{false};
    std::thread clerk([&] {
        std::unique_ptr<Session> s = fx->newSession();
        s->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
        bindOperator(*s, 1, QStringLiteral("管理员"), true, QString());
        while (!stop) {
            const bool begunAfter = restored;
            const Answer a = saveSale(*s);
            std::lock_guard lock(m);
            saves.push_back({begunAfter, a.status == S_OK_, a.result.value(2).toLongLong(), a.result.value(0)});
            after += begunAfter ? 1 : 0;
            saved.notify_all();
        }
        s.reset();
        fx->app().releaseThreadConnections();
    });
    const auto waitFor = [&](const std::function<bool()> &done) {
        std::unique_lock lock(m);
        return saved.wait_for(lock, std::chrono::minutes(5), done);
    };
    const bool begun = waitFor([&] { return saves.size() >= kBefore; });
    // An SQLite restore takes the set's write lock between two saves of a clerk who does
    // nothing else: it may wait long for it on a busy machine, never fail for that here.
    admin::setCopyBusyLimitForTests(10 * 60 * 1000);
    const admin::AdminResult r = begun ? admin.restore(m_setId, f) : admin::AdminResult{};
    admin::setCopyBusyLimitForTests(30000);
    restored = true;
    const bool carriedOn = r.ok && waitFor([&] { return after >= kAfter; });
    stop = true;
    clerk.join();
    ASSERT_TRUE(begun);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_TRUE(carriedOn);

    auto set = openSet();
    EXPECT_EQ(problems(*set).join('\n').toStdString(), "");
    for (const Saved &s : saves) {
        if (!s.afterRestore)
            continue;
        EXPECT_TRUE(s.ok) << s.why.toStdString();
        EXPECT_EQ(set->scalar("select count(*) from ss_saledetail where saleid = ?", {s.id}).toInt(), 2) << s.id;
    }
    const qint64 kept =
        std::count_if(saves.begin(), saves.end(), [](const Saved &s) { return s.afterRestore && s.ok; });
    EXPECT_LE(set->scalar("select count(*) from ss_sale").toLongLong(), 1 + qint64(saves.size()));
    EXPECT_GE(set->scalar("select count(*) from ss_sale").toLongLong(), 1 + kept);
}

// A set whose database is lost or damaged is what a backup is kept for: the restore
// puts the backup in its place, and the set takes bills again.
TEST_P(BackupRestoreTest, ABackupRestoresASetWhoseDatabaseIsLostOrDamaged)
{
    const bool pg = GetParam() == db::Backend::PostgreSQL;
    const db::ConnectionSettings live = fx->app().databaseSettings(fx->accountDbName());
    const auto writeLive = [&](const QByteArray &bytes) {
        QFile f(live.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const auto liveBytes = [&] {
        QFile f(live.path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Case {
        const char *what;
        std::function<void()> damage;
    };
    std::vector<Case> cases;
    if (pg) {
        cases.push_back(
            {"the database is gone", [&] {
                 db::ConnectionSettings m = live;
                 m.database = QStringLiteral("postgres");
                 auto c = db::Connection::open(m, db::uniqueConnectionName(QStringLiteral("lose")));
                 c->exec(QStringLiteral("drop database %1 with (force)").arg(c->dialect().quoteIdent(live.database)));
             }});
    } else {
        cases.push_back({"the file is gone", [&] {
                             for (const char *suffix : {"", "-wal", "-shm"})
                                 QFile::remove(live.path + QLatin1String(suffix));
                         }});
        cases.push_back({"the file holds no database", [&] { writeLive(QByteArray(40000, 'x')); }});
        cases.push_back({"the file was cut short", [&] {
                             const QByteArray bytes = liveBytes();
                             writeLive(bytes.left(bytes.size() / 2));
                         }});
    }
    admin::AccountSetAdmin admin = administration();
    const QString f = file(QStringLiteral("lost.bak"));
    ASSERT_EQ(saveSale(fx->session()).status, S_OK_);
    ASSERT_TRUE(admin.backup(m_setId, f).ok);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(saveSale(fx->session()).status, S_OK_); // a sale the backup lacks
        {
            // Every connection to the set is closed, and each is written through.
            auto set = openSet();
            if (!pg)
                set->exec("pragma wal_checkpoint(TRUNCATE)");
        }
        fx->app().forgetConnections(live);
        fx->app().finishThreadCall();
        c.damage();

        const QByteArray damaged = liveBytes();
        const admin::AdminResult r = admin.restore(m_setId, f);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(r.message.section('\n', 0, 0), QStringLiteral("数据恢复成功！"));
        // A damaged file is kept as it was before the backup takes its place; a set whose
        // database is gone has nothing to keep.
        const QString kept = r.message.section(QStringLiteral("："), 1);
        if (damaged.isEmpty() || pg) {
            EXPECT_EQ(kept, QString()) << r.message.toStdString();
        } else {
            QFile k(kept);
            ASSERT_TRUE(k.open(QIODevice::ReadOnly)) << r.message.toStdString();
            EXPECT_TRUE(k.readAll() == damaged);
        }
        auto set = openSet();
        EXPECT_EQ(set->scalar("select count(*) from ss_sale").toInt(), 1);
        EXPECT_EQ(problems(*set).join('\n').toStdString(), "");
        if (!pg)
            EXPECT_EQ(set->scalar("pragma integrity_check").toString(), QStringLiteral("ok"));
        set.reset();
        const Answer next = saveSale(fx->session());
        EXPECT_EQ(next.status, S_OK_) << next.result.value(0).toStdString();
        EXPECT_EQ(openSet()->scalar("select count(*) from ss_sale").toInt(), 2);
        // The next case's backup lacks this sale too.
        fx->app().finishThreadCall();
    }
}

// The pages of SQLite files: SQLite sets only.
class SqlitePagesTest : public BackupRestoreTest {};

// A backup whose pages are of another size than the set's (made where SQLite used other
// pages, or rewritten since) restores as any other.
TEST_P(SqlitePagesTest, ABackupOfAnotherPageSizeRestores)
{
    admin::AccountSetAdmin admin = administration();
    const QString f = file(QStringLiteral("pages.bak"));
    for (const int size : {1024, 8192, 65536}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(admin.backup(m_setId, f).ok);
        const int sales = openSet()->scalar("select count(*) from ss_sale").toInt();
        {
            sqlite3 *h = nullptr;
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(f).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            const QByteArray sql = "pragma page_size=" + QByteArray::number(size) + "; vacuum";
            EXPECT_EQ(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
            sqlite3_close_v2(h);
            auto backup = db::Connection::open(
                db::ConnectionSettings{.backend = db::Backend::SQLite, .path = f, .readOnly = true},
                db::uniqueConnectionName(QStringLiteral("pages")));
            ASSERT_EQ(backup->scalar("pragma page_size").toInt(), size);
        }
        ASSERT_EQ(saveSale(fx->session()).status, S_OK_); // a sale the backup lacks

        const admin::AdminResult r = admin.restore(m_setId, f);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        auto set = openSet();
        EXPECT_EQ(set->scalar("select count(*) from ss_sale").toInt(), sales);
        EXPECT_EQ(set->scalar("pragma integrity_check").toString(), QStringLiteral("ok"));
        EXPECT_EQ(problems(*set).join('\n').toStdString(), "");
        set.reset();
        ASSERT_EQ(saveSale(fx->session()).status, S_OK_);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BackupRestoreTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
INSTANTIATE_TEST_SUITE_P(Backends, SqlitePagesTest, ::testing::Values(db::Backend::SQLite),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

// The file the backup command proposes is the set's name and the day, as a bare file
// name in the folder the save dialog opens: a name's path separators do not propose
// another folder.
TEST(BackupName, TheProposedFileIsTheSetsNameAndTheDayInTheDialogsFolder)
{
    const struct {
        const char *name, *file;
    } cases[] = {
        {"备份帐套", "备份帐套_2026-06-01.bak"},           {"城东 门店", "城东 门店_2026-06-01.bak"},
        {"王五's \"店\"", "王五's \"店\"_2026-06-01.bak"}, {"城东/城西", "城东_城西_2026-06-01.bak"},
        {"../../etc/x", ".._.._etc_x_2026-06-01.bak"},     {"a\\b", "a_b_2026-06-01.bak"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        admin::AccountSetRow row;
        row.name = QString::fromUtf8(c.name);
        const QString proposed = admin::AccountSetAdmin::proposedBackupName(row, QDate(2026, 6, 1));
        EXPECT_EQ(proposed.toStdString(), c.file);
        EXPECT_EQ(QFileInfo(proposed).fileName().toStdString(), proposed.toStdString());
    }
}

} // namespace
