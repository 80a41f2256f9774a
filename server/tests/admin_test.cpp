// Account-set administration on both backends: creation with its first
// administrator, backup and restore (the same rows come back; a backup of another
// set is refused), copy of basic data, disable/enable and delete, the backup
// schedule firing; the stopped-service gate; the query debugger's read-only default;
// the settings dialogs' rules.
#include "platform/db/changes.h"
#include "platform/db/transaction.h"
#include "platform/testing/backends.h"
#include "platform/testing/filelimit.h"
#include "platform/testing/httpstub.h"
#include "platform/testing/pgcluster.h"
#include "platform/testing/processzone.h"
#include "server/admin/accountsets.h"
#include "server/admin/address.h"
#include "server/admin/backup.h"
#include "server/admin/hostruntime.h"
#include "server/admin/querydebugger.h"
#include "server/admin/schedule.h"
#include "server/admin/settings.h"
#include "server/core/admission.h"
#include "server/core/appserver.h"
#include "server/core/dispatcher.h"
#include "server/core/gatecache.h"
#include "server/core/localconfig.h"
#include "server/core/passwords.h"
#include "server/core/schema.h"
#include "server/core/session.h"
#include "server/core/storage.h"
#include "server/core/testing/serverfixture.h"
#include "server/core/workerpool.h"
#include "server/queries/countcache.h"

#include "common/protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::admin;

namespace {

class AdminTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        QString why;
        ServerOptions opt;
        opt.home = m_home.path();
        if (!vendrel::testing::freshServer(GetParam(), &opt.dbServer, &why))
            VENDREL_SKIP_OR_FAIL(GetParam(), why);
        m_tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
        opt.systemDbName = QStringLiteral("asys_") + m_tag;
        opt.clock = m_clock;
        m_app = std::make_unique<AppServer>(opt);
        m_app->prepareSystemDatabase();
        m_app->resetSystemConnection();
        m_admin = std::make_unique<AccountSetAdmin>(AdminEnv::fromApp(*m_app));
    }

    void TearDown() override
    {
        if (!m_app || GetParam() != db::Backend::PostgreSQL)
            return;
        for (const QString &n : m_dbs)
            db::dropDatabase(m_app->options().dbServer, n);
        db::dropDatabase(m_app->options().dbServer, m_app->options().systemDbName);
    }

    QString dbName(const QString &base)
    {
        const QString n = base + QLatin1Char('_') + m_tag;
        m_dbs << n;
        return n;
    }

    int create(const QString &name, const QString &base)
    {
        const auto o = m_admin->create({name, dbName(base), QStringLiteral("系统管理员"), QStringLiteral("pw-1"), QStringLiteral("pw-1")});
        EXPECT_TRUE(o.result.ok) << o.result.message.toStdString() << " " << logText().toStdString();
        return o.id;
    }

    std::unique_ptr<db::Connection> account(int id) { return m_admin->env().openAccount(m_admin->find(id)->dbName); }

    QString logText() { return vendrel::server::testing::errorLogLines(m_app->errorLog()).join(QLatin1Char('\n')); }

    QTemporaryDir m_home;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    QString m_tag;
    std::unique_ptr<AppServer> m_app;
    std::unique_ptr<AccountSetAdmin> m_admin;
    QStringList m_dbs;
};

// A set with a login of its own ("修改帐号") is read by the server with that login and
// restored with the server's: a list's count the server kept before the restore is not
// answered after it, whichever login wrote the database.
TEST_P(AdminTest, ARestoreForgetsTheCountsKeptOfTheSetWhateverLoginReadsIt)
{
    const int id = create(QStringLiteral("登录帐套"), QStringLiteral("Own"));
    const bool pg = GetParam() == db::Backend::PostgreSQL;
    const QString role = QStringLiteral("vown_") + m_tag.toLower();
    if (pg) {
        auto server = db::Connection::open(m_app->options().dbServer, db::uniqueConnectionName(QStringLiteral("ownrole")));
        server->exec(QStringLiteral("create role %1 login superuser password 'own pw'").arg(role));
        const AdminResult r = m_admin->changeLogin(id, role, role, QStringLiteral("own pw"), QStringLiteral("own pw"));
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        ASSERT_EQ(account(id)->settings().user, role);
        ASSERT_NE(m_app->options().dbServer.user, role);
    }
    {
        auto acc = account(id);
        acc->exec(QStringLiteral("create table t_probe (k integer)"));
        acc->exec(QStringLiteral("insert into t_probe values (1), (2)"));
    }
    const QString file = m_home.filePath(QStringLiteral("own.bak"));
    ASSERT_TRUE(m_admin->backup(id, file).ok);
    auto acc = account(id);
    acc->exec(QStringLiteral("insert into t_probe values (3)"));
    const QString sql = QStringLiteral("select count(*) from t_probe");
    const auto counted = [&](db::Connection &c) {
        return queries::countcache::count(c, gatecache::forConnection(c)->catalogue(), sql, {}, -1,
                                          [&] { return c.scalar(sql).toLongLong(); });
    };
    EXPECT_EQ(counted(*acc), 3);
    acc.reset();

    const AdminResult r = m_admin->restore(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    acc = account(id);
    EXPECT_EQ(acc->scalar(sql).toLongLong(), 2);
    EXPECT_EQ(counted(*acc), 2) << "the count kept before the restore";
    acc.reset();
    if (pg) {
        // The set's databases go with the test; the role then owns nothing.
        const db::ConnectionSettings server = m_app->options().dbServer;
        TearDown();
        m_app.reset();
        auto c = db::Connection::open(server, db::uniqueConnectionName(QStringLiteral("ownrole2")));
        c->exec(QStringLiteral("drop role %1").arg(role));
    }
}

// "修改帐号" refuses what it cannot use before anything is stored: the set keeps being read
// with the login it had, in the server's settings and in the list alike. A login the
// database does not take is refused; a set removed meanwhile (a stale window) is not
// found.
TEST_P(AdminTest, AChangeOfLoginItRefusesStoresNothing)
{
    const int id = create(QStringLiteral("帐号帐套"), QStringLiteral("Login"));
    const bool pg = GetParam() == db::Backend::PostgreSQL;
    const QString dbName = m_admin->find(id)->dbName;
    const QString userBefore = account(id)->settings().user;
    const QString listedBefore = m_admin->env()
                                     .openSystem()
                                     ->scalar(QStringLiteral("select srvuser from xt_sysinfo where sysinfoid=?"), {id})
                                     .toString();
    const QString long51(51, QLatin1Char('a'));
    const QString embedded = QStringLiteral("嵌入式数据库的帐套没有数据库登陆帐号。");
    const struct {
        int id;
        QString login, loginRepeat, password, passwordRepeat, told;
    } cases[] = {
        {id, QString(), QString(), QStringLiteral("pw"), QStringLiteral("pw"),
         QStringLiteral("新数据库登陆帐号不能为空，请重新输入！")},
        {id, QStringLiteral("  "), QStringLiteral("  "), QStringLiteral("pw"), QStringLiteral("pw"),
         QStringLiteral("新数据库登陆帐号不能为空，请重新输入！")},
        {id, long51, long51, QStringLiteral("pw"), QStringLiteral("pw"),
         QStringLiteral("新数据库登陆帐号太长，请重新输入！")},
        {id, QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("pw"), QStringLiteral("pw"),
         QStringLiteral("两次数据库登陆帐号不一致，请重新输入！")},
        {id, QStringLiteral("u1"), QStringLiteral("u1"), long51, long51,
         QStringLiteral("新数据库登陆密码太长，请重新输入！")},
        {id, QStringLiteral("u1"), QStringLiteral("u1"), QStringLiteral("pw1"), QStringLiteral("pw2"),
         QStringLiteral("两次数据库登陆密码不一致，请重新输入！")},
        {id, QStringLiteral("vnone_") + m_tag.toLower(), QStringLiteral("vnone_") + m_tag.toLower(),
         QStringLiteral("pw"), QStringLiteral("pw"),
         pg ? QStringLiteral("数据库登陆帐号或密码错误，请重新输入！") : embedded},
        {id + 1000, QStringLiteral("u1"), QStringLiteral("u1"), QStringLiteral("pw"), QStringLiteral("pw"),
         pg ? QStringLiteral("更新失败！") : embedded},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        const AdminResult r = m_admin->changeLogin(c.id, c.login, c.loginRepeat, c.password, c.passwordRepeat);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.told);
        EXPECT_FALSE(LocalConfig(m_home.path()).accountLogin(dbName));
        EXPECT_EQ(account(id)->settings().user, userBefore);
        EXPECT_EQ(m_admin->env()
                      .openSystem()
                      ->scalar(QStringLiteral("select srvuser from xt_sysinfo where sysinfoid=?"), {id})
                      .toString(),
                  listedBefore);
    }
}

TEST_P(AdminTest, CreateMakesTheDatabaseTheRowAndTheFirstAdministrator)
{
    const int id = create(QStringLiteral("一号帐套"), QStringLiteral("One"));
    ASSERT_GT(id, 0);
    const auto row = m_admin->find(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, QStringLiteral("一号帐套"));
    EXPECT_EQ(row->version, kSchemaVersion);
    EXPECT_FALSE(row->disabled);
    auto acc = account(id);
    EXPECT_EQ(acc->scalar(QStringLiteral("select versionno from xt_accountset")).toInt(), kSchemaVersion);
    EXPECT_EQ(acc->scalar(QStringLiteral("select databasename from xt_accountset")).toString(), row->dbName);
    const RowPacket admins = acc->query(QStringLiteral(
        "select s.name, s.loginpwd from aa_staff s join aa_staffauthority sa on sa.staffid=s.staffid "
        "join xt_authority a on a.authorityid=sa.authorityid where a.sysflag=1"));
    ASSERT_EQ(admins.rows.size(), 1);
    EXPECT_EQ(admins.rows[0][0].toString(), QStringLiteral("系统管理员"));
    EXPECT_TRUE(passwords::isHash(admins.rows[0][1].toString()));
    EXPECT_TRUE(passwords::verify(admins.rows[0][1], QStringLiteral("pw-1")).ok);
    EXPECT_FALSE(passwords::verify(admins.rows[0][1], QStringLiteral("pw-2")).ok);
}

// A login kept in srvlocal.db under a database name that no set of this system lists (a
// set of the system database the server used before, made with that name) is not the
// login of a new set of that name, whose row names the server's login: the set is made
// and reached with the server's login, and the old login is forgotten.
TEST_P(AdminTest, ANewSetIsReachedWithTheServersLoginWhateverLoginWasKeptForItsName)
{
    const QString name = dbName(QStringLiteral("Kept"));
    LocalConfig(m_home.path())
        .saveAccountLogin(name, {QStringLiteral("vgone_") + m_tag.toLower(), QStringLiteral("old")});
    const auto o = m_admin->create({QStringLiteral("重建帐套"), name, QStringLiteral("系统管理员"),
                                    QStringLiteral("pw-1"), QStringLiteral("pw-1")});
    ASSERT_TRUE(o.result.ok) << o.result.message.toStdString() << " " << logText().toStdString();
    EXPECT_FALSE(LocalConfig(m_home.path()).accountLogin(name));
    const QString serverUser = GetParam() == db::Backend::PostgreSQL ? m_app->options().dbServer.user : QString();
    EXPECT_EQ(m_admin->find(o.id)->srvUser, serverUser);
    EXPECT_EQ(account(o.id)->settings().user, m_app->options().dbServer.user);
    EXPECT_EQ(account(o.id)->scalar(QStringLiteral("select versionno from xt_accountset")).toInt(), kSchemaVersion);
}

// The walk-in customer (company 1) comes with the set: the first companies typed into a
// new set are saved through the editor's method, and the clearing writes company 1
// again where an older set lacks it.
TEST_P(AdminTest, ANewSetSavesItsFirstCustomersAndTheClearingKeepsTheWalkIn)
{
    const int id = create(QStringLiteral("新店"), QStringLiteral("Walk"));
    ASSERT_GT(id, 0);
    const QString dbName = m_admin->find(id)->dbName;
    auto acc = account(id);
    EXPECT_EQ(acc->scalar(QStringLiteral("select name from aa_company where companyid=1 and customer=1")).toString(),
              QStringLiteral("临时客户"));

    Dispatcher dispatcher(*m_app);
    Session s(*m_app, 1, QStringLiteral("127.0.0.1"), 40000);
    s.objectCreated = true;
    s.openAccount(m_app->databaseSettings(dbName), id, dbName);
    s.stage = Session::Stage::OperatorIn;
    s.operatorId = 1;
    s.isAdministrator = true;
    const auto save = [&](const QString &code, const QString &name) {
        QVariantList args{QVariant(QVariantList{QStringLiteral("aa_company"), QStringLiteral("tablecode,name,customer"),
                                                QStringLiteral("'%1','%2',1").arg(code, name), QString(), QString(),
                                                QStringLiteral("companyid")}),
                          QVariant()};
        return dispatcher.invoke(s, AA_Insert1, args).status;
    };
    EXPECT_EQ(save(QStringLiteral("C001"), QStringLiteral("张三")), S_OK_) << logText().toStdString();
    EXPECT_EQ(save(QStringLiteral("C002"), QStringLiteral("李四")), S_OK_) << logText().toStdString();
    EXPECT_EQ(acc->scalar(QStringLiteral("select count(*) from aa_company where companyid>1 and customer=1")).toInt(), 2);

    // An older set without its walk-in customer gets it back with the clearing.
    acc->exec(QStringLiteral("delete from aa_company where companyid=1"));
    installClearingBackup(*m_app);
    QVariantList clear{1, QVariant()};
    ASSERT_EQ(dispatcher.invoke(s, AA_InitData, clear).status, S_OK_) << logText().toStdString();
    EXPECT_EQ(acc->scalar(QStringLiteral("select name from aa_company where companyid=1")).toString(),
              QStringLiteral("临时客户"));
    EXPECT_EQ(save(QStringLiteral("C003"), QStringLiteral("王五")), S_OK_) << logText().toStdString();
    EXPECT_EQ(acc->scalar(QStringLiteral("select count(*) from aa_company")).toInt(), 4);
}

TEST_P(AdminTest, CreateRefusesBadInputAndTouchesNothing)
{
    create(QStringLiteral("Demo已有"), QStringLiteral("Have"));
    const QString existing = m_dbs.last();
    struct Case {
        QString name, db, login, pw, pw2, message;
        AccountSetAdmin::Field focus;
    };
    const QString name25 = QString(25, QChar(0x5e10)); // 50 in width
    const std::vector<Case> cases = {
        {"", "x", "a", "p", "p", "帐套名称不能为空，请重新输入！", AccountSetAdmin::Field::Name},
        {"   ", "x", "a", "p", "p", "帐套名称不能为空，请重新输入！", AccountSetAdmin::Field::Name},
        {name25 + "a", "x", "a", "p", "p", "帐套名称太长，请重新输入！", AccountSetAdmin::Field::Name},
        {"Demo已有", "Newdb", "a", "p", "p", "帐套名称重复，请重新输入！", AccountSetAdmin::Field::Name},
        // Names that differ only in the case of their letters, or in blanks around them
        // (the ideographic one too), are one name to the people who choose among them.
        {"DEMO已有", "Newdb", "a", "p", "p", "帐套名称重复，请重新输入！", AccountSetAdmin::Field::Name},
        {"\u3000demo已有 ", "Newdb", "a", "p", "p", "帐套名称重复，请重新输入！", AccountSetAdmin::Field::Name},
        {"新", existing.toUpper(), "a", "p", "p", "数据库名称已存在，请重新输入！", AccountSetAdmin::Field::DbName},
        {"新", "", "a", "p", "p", "数据库名称不能为空，请重新输入！", AccountSetAdmin::Field::DbName},
        {"新", "数据", "a", "p", "p", "数据库名称包含汉字或全角字符，请重新输入！", AccountSetAdmin::Field::DbName},
        {"新", "abc-2012", "a", "p", "p", "数据库名称只能包含字母、数字和下划线，请重新输入！",
         AccountSetAdmin::Field::DbName},
        {"新", "x\";drop", "a", "p", "p", "数据库名称只能包含字母、数字和下划线，请重新输入！",
         AccountSetAdmin::Field::DbName},
        {"新", existing, "a", "p", "p", "数据库名称已存在，请重新输入！", AccountSetAdmin::Field::DbName},
        {"新", m_app->options().systemDbName, "a", "p", "p", "数据库名称已存在，请重新输入！",
         AccountSetAdmin::Field::DbName},
        {"新", "x", "", "p", "p", "系统管理员帐号不能为空，请重新输入！", AccountSetAdmin::Field::AdminLogin},
        {"新", "x", "a", "", "", "系统管理员密码不能为空，请重新输入！", AccountSetAdmin::Field::AdminPassword},
        {"新", "x", "a", "p", "q", "两次系统管理员密码不一致，请重新输入！", AccountSetAdmin::Field::AdminPassword},
    };
    for (const Case &c : cases) {
        const auto o = m_admin->create({c.name, c.db, c.login, c.pw, c.pw2});
        EXPECT_FALSE(o.result.ok) << c.message.toStdString();
        EXPECT_EQ(o.result.message, c.message);
        EXPECT_EQ(o.focus, c.focus) << c.message.toStdString();
    }
    EXPECT_EQ(m_admin->list().size(), 1);
    EXPECT_FALSE(m_admin->env().databaseExists(QStringLiteral("x")));
    // 50 in width is accepted.
    EXPECT_TRUE(m_admin->create({name25, dbName(QStringLiteral("W")), "a", "p", "p"}).result.ok);
}

TEST_P(AdminTest, BackupAndRestoreGiveBackTheSameRows)
{
    const int id = create(QStringLiteral("备份帐套"), QStringLiteral("Bak"));
    {
        auto acc = account(id);
        acc->exec(QStringLiteral("create table t_probe (k integer, v varchar(20))"));
        acc->exec(QStringLiteral("insert into t_probe values (1, '一'), (2, 'two')"));
    }
    const QString file = m_home.filePath(QStringLiteral("b/备份帐套_2024-01-01.bak"));
    QDir().mkpath(m_home.filePath(QStringLiteral("b")));
    AdminResult r = m_admin->backup(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("备份成功！"));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(QDir(m_home.filePath(QStringLiteral("b"))).entryList(QDir::Files).size() == 1); // no temporary left

    // A second backup replaces the first.
    ASSERT_TRUE(m_admin->backup(id, file).ok);

    {
        auto acc = account(id);
        acc->exec(QStringLiteral("delete from t_probe where k=1"));
        acc->exec(QStringLiteral("insert into t_probe values (3, 'three')"));
    }
    // What was worked out from the set's tables before the restore is not taken after it:
    // every change counter of its database moves.
    const QString key = db::databaseKey(account(id)->settings());
    const QStringList tables{QStringLiteral("t_probe"), QStringLiteral("xt_billconfig")};
    const QVector<quint64> before = db::ChangeCounters::instance().versions(key, tables);
    r = m_admin->restore(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("数据恢复成功！"));
    const QVector<quint64> after = db::ChangeCounters::instance().versions(key, tables);
    EXPECT_NE(after.value(0), before.value(0)) << "the schema counter, which stands for every table";
    const RowPacket rows = account(id)->query(QStringLiteral("select k, v from t_probe order by k"));
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.rows[0][1].toString(), QStringLiteral("一"));
    EXPECT_EQ(rows.rows[1][0].toInt(), 2);

    // A backup of another set is not restored over this one.
    const int other = create(QStringLiteral("别的帐套"), QStringLiteral("Other"));
    r = m_admin->restore(other, file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("您选择文件的数据库名称【%1】与当前要恢复的数据库名称【%2】不一致，请检查选择的文件是否正确！")
                             .arg(m_admin->find(id)->dbName, m_admin->find(other)->dbName));
    // Not a backup at all.
    QFile junk(m_home.filePath(QStringLiteral("junk.bak")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a backup");
    junk.close();
    r = m_admin->restore(id, junk.fileName());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("恢复失败！")));
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select count(*) from t_probe")).toInt(), 2);

    // Path lengths.
    EXPECT_EQ(m_admin->backup(id, QString(201, QLatin1Char('a'))).message, QStringLiteral("备份路径太长，请重新选择！"));
    EXPECT_EQ(m_admin->restore(id, QString(201, QLatin1Char('a'))).message, QStringLiteral("恢复路径太长，请重新选择！"));
}

// The tables whose rows name their files by their keys, one folder of each kind: rows
// added with their files, and the keys a set draws next checked against those files.
struct FileKind {
    QString table, key, text; // text: a text column of the table
    storage::Kind kind;
};
const FileKind kFileKinds[] = {{"aa_pic", "picid", "name", storage::RepairPicture},
                               {"aa_pic", "picid", "name", storage::StaffPicture},
                               {"oa_sharedoc", "sharedocid", "remark", storage::SharedDocument},
                               {"oa_draftcontract", "draftcontractid", "remark", storage::ContractDocument}};

class SetFiles {
public:
    SetFiles(const AppServer &app, const QString &dbName)
        : m_root(storage::root(app.options().home, app.options().storageRoot)), m_dbName(dbName)
    {
    }
    // A row of each kind, with its file in the set's folder.
    void addRowsWithFiles(db::Connection &acc)
    {
        for (const FileKind &k : kFileKinds) {
            const qint64 key =
                acc.insert(QStringLiteral("insert into %1 (%2) values ('x')").arg(k.table, k.text), {}, k.key);
            const QString folder = storage::folder(m_root, m_dbName, acc, k.kind);
            QDir().mkpath(folder);
            QFile f(k.kind <= storage::StaffPicture ? storage::picturePath(folder, key)
                                                    : storage::documentPath(folder, key));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
            f.write("x");
            m_highest[k.table] = std::max(m_highest.value(k.table), key);
        }
    }
    // The set lacks the rows of the newest files, and its next key of each table lies
    // above every file.
    void expectNextKeysAboveFiles(db::Connection &acc) const
    {
        for (const QString &table : m_highest.keys()) {
            SCOPED_TRACE(table.toStdString());
            const FileKind &k = *std::find_if(std::begin(kFileKinds), std::end(kFileKinds),
                                              [&](const FileKind &x) { return x.table == table; });
            ASSERT_LT(acc.scalar(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(k.key, table)).toLongLong(),
                      m_highest[table])
                << "the set lacks the rows of the newest files";
            EXPECT_GT(acc.insert(QStringLiteral("insert into %1 (%2) values ('y')").arg(table, k.text), {}, k.key),
                      m_highest[table]);
        }
    }

private:
    QString m_root, m_dbName;
    QHash<QString, qint64> m_highest;
};

// A file made after a backup names a row the backup lacks: once the backup is restored,
// the next picture and document keys are drawn above every file of the set's folders,
// so that a new row's file does not overwrite one of them (a later backup's rows name
// them still).
TEST_P(AdminTest, ARestoredBackupDrawsNewFileKeysAboveTheFilesMadeSince)
{
    const int id = create(QStringLiteral("图片帐套"), QStringLiteral("Pic"));
    SetFiles files(*m_app, m_admin->find(id)->dbName);
    files.addRowsWithFiles(*account(id));
    const QString file = m_home.filePath(QStringLiteral("pic.bak"));
    ASSERT_TRUE(m_admin->backup(id, file).ok);
    {
        auto acc = account(id);
        files.addRowsWithFiles(*acc);
        files.addRowsWithFiles(*acc);
    }
    const AdminResult r = m_admin->restore(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    files.expectNextKeysAboveFiles(*account(id));
}

// Attaching a data file: SQLite sets only (PostgreSQL sets are restored from a backup).
class AttachTest : public AdminTest {};

// The embedded database's own: the files a set is made of.
class EmbeddedTest : public AdminTest {};

// The files of this process may grow no further than limit bytes while it lives, as on
// a full disk (a write beyond fails; the signal that would end the process is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = m_old;
        l.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

// A creation cut short by a full disk, at whatever point, takes away what it made: no
// row, no file left under the set's name, which is free again once there is room. A file
// left by a failed first write kept the name taken ("数据库名称已存在") by no set that the
// list shows or that could be deleted.
TEST_P(EmbeddedTest, ACreationCutShortByAFullDiskLeavesNoFileAndTheNameFree)
{
    const QString name = dbName(QStringLiteral("Full"));
    const QString file = m_admin->env().dataFile(name);
    const AccountSetAdmin::NewSet n{QStringLiteral("满盘"), name, QStringLiteral("系统管理员"), QStringLiteral("pw-1"),
                                    QStringLiteral("pw-1")};
    auto keep = m_admin->env().openSystem();
    keep->scalar(QStringLiteral("select count(*) from xt_sysinfo"));
    for (const rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(4096), rlim_t(16384), rlim_t(256 * 1024)}) {
        SCOPED_TRACE(limit);
        AccountSetAdmin::CreateOutcome o;
        {
            const FileSizeLimit full(limit);
            o = m_admin->create(n);
        }
        EXPECT_FALSE(o.result.ok);
        EXPECT_EQ(o.result.message, QStringLiteral("新增帐套失败！"));
        EXPECT_TRUE(m_admin->list().isEmpty());
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFile::exists(file + QLatin1String(suffix))) << suffix;
    }
    const auto o = m_admin->create(n);
    EXPECT_TRUE(o.result.ok) << o.result.message.toStdString() << " " << logText().toStdString();
    EXPECT_EQ(m_admin->list().size(), 1);
}

// A rollback journal left beside a set's file by a server stopped in the middle of a write
// (here one cut short at its header) is rolled back by the next connection to the set; a
// backup reads the set as that connection would, instead of failing as a folder that
// cannot be written.
TEST_P(EmbeddedTest, ABackupReadsPastAJournalLeftByACrash)
{
    const int id = create(QStringLiteral("日志"), QStringLiteral("Jrn"));
    account(id)->exec(QStringLiteral("create table t_probe (k integer)"));
    account(id)->exec(QStringLiteral("insert into t_probe values (5)"));
    const QString live = m_admin->env().dataFile(m_dbs.last());
    {
        QFile f(live + QStringLiteral("-journal"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left by a crash");
    }
    const QString file = m_home.filePath(QStringLiteral("jrn.bak"));
    const AdminResult r = m_admin->backup(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    account(id)->exec(QStringLiteral("delete from t_probe"));
    ASSERT_TRUE(m_admin->restore(id, file).ok);
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select count(*) from t_probe where k=5")).toInt(), 1);
}

// A deleted set takes its file's journals with it (a rollback journal left by a crash
// too); a file that cannot be taken away fails the delete, which keeps the set, instead
// of being told deleted.
TEST_P(EmbeddedTest, ADeleteTakesTheJournalsAndSaysSoWhenAFileStays)
{
    const int gone = create(QStringLiteral("删除"), QStringLiteral("Del"));
    const QString file = m_admin->env().dataFile(m_dbs.last());
    const auto plant = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("left by a crash");
    };
    plant(file + QStringLiteral("-journal"));
    AdminResult r = m_admin->remove(gone);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(file + QLatin1String(suffix))) << suffix;

    const int stays = create(QStringLiteral("删不掉"), QStringLiteral("Stay"));
    const QString held = m_admin->env().dataFile(m_dbs.last());
    ASSERT_FALSE(QFileInfo::exists(held + QStringLiteral("-wal")));
    ASSERT_TRUE(QDir().mkpath(held + QStringLiteral("-wal/in the way"))); // no file to remove
    m_admin->env().openSystem()->exec(
        QStringLiteral("insert into xt_log (machinename, username, logintime, accounname, guid, staffid, sysinfoid) "
                       "values ('pc1', '店员', ?, '删不掉', '{S}', 1, ?)"),
        {m_clock->now(), stays});
    r = m_admin->remove(stays);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("删除帐套失败！"))) << r.message.toStdString();
    EXPECT_TRUE(m_admin->find(stays).has_value()) << "the set was taken off the list";
    EXPECT_EQ(m_admin->env()
                  .openSystem()
                  ->scalar(QStringLiteral("select count(*) from xt_log where sysinfoid=? and loginstate=1"), {stays})
                  .toInt(),
              1)
        << "a set whose delete failed had its logins ended";
    ASSERT_TRUE(QDir(held + QStringLiteral("-wal")).removeRecursively());
}

// The same for an older copy of the set's data file attached in the place of a lost
// one; a file that is no database attaches nothing.
TEST_P(AttachTest, AnAttachedOlderFileDrawsNewFileKeysAboveTheFilesMadeSince)
{
    const int id = create(QStringLiteral("附加帐套"), QStringLiteral("Att"));
    const QString dbName = m_admin->find(id)->dbName, live = m_admin->env().dataFile(dbName);
    SetFiles files(*m_app, dbName);
    files.addRowsWithFiles(*account(id));
    const QString older = m_home.filePath(QStringLiteral("older.bak"));
    ASSERT_TRUE(m_admin->backup(id, older).ok);
    {
        auto acc = account(id);
        files.addRowsWithFiles(*acc);
        files.addRowsWithFiles(*acc);
    }
    // The live file is lost; the list names the older copy.
    m_admin->env().replaced(dbName);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(live + QLatin1String(suffix));
    const auto nameDataFile = [&](const QString &path) {
        m_admin->env().openSystem()->exec(QStringLiteral("update xt_sysinfo set datafile=? where sysinfoid=?"),
                                          {path, id});
    };
    QFile junk(m_home.filePath(QStringLiteral("junk.bak")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all, not a database at all, not a database at all");
    junk.close();
    nameDataFile(junk.fileName());
    AdminResult r = m_admin->attach(id);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("附加数据库失败！详细信息："))) << r.message.toStdString();
    EXPECT_FALSE(m_admin->env().databaseExists(dbName));
    EXPECT_EQ(QDir(QFileInfo(live).absolutePath()).entryList({QFileInfo(live).fileName() + QStringLiteral("*")}),
              QStringList())
        << "nothing left beside the live file";

    nameDataFile(older);
    r = m_admin->attach(id);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("附加数据库成功！"));
    EXPECT_EQ(m_admin->find(id)->dataFile, live);
    files.expectNextKeysAboveFiles(*account(id));
}

// A data file that is no whole, sound file of the set: refused with 附加数据库失败！ and
// why, and nothing changes: the set stays without a database, the list keeps its file
// and version, and nothing is left in the data folder. A whole older copy then attaches,
// brought to this server's schema.
TEST_P(AttachTest, AFileThatIsNoWholeSoundFileOfTheSetAttachesNothing)
{
    const int id = create(QStringLiteral("附加检查"), QStringLiteral("Chk"));
    const QString dbName = m_admin->find(id)->dbName, live = m_admin->env().dataFile(dbName);
    const QString future = QStringLiteral("9999-from-a-newer-server");
    const QString step = QStringLiteral("0900-install-order-columns"); // adds a column: fails when run twice
    const auto file = [&](const char *name) { return m_home.filePath(QString::fromLatin1(name)); };
    const auto backupWith = [&](const char *name, const QString &change, const QString &undo) {
        if (!change.isEmpty())
            account(id)->exec(change);
        EXPECT_TRUE(m_admin->backup(id, file(name)).ok);
        if (!undo.isEmpty())
            account(id)->exec(undo);
        return file(name);
    };
    account(id)->exec(QStringLiteral("update xt_accountset set versionno=?"), {kSchemaVersion - 1});
    const QString older = backupWith("older.bak", {}, {});
    const QString newer =
        backupWith("newer.bak", QStringLiteral("insert into xt_schemasteps (stepid) values ('%1')").arg(future),
                   QStringLiteral("delete from xt_schemasteps where stepid='%1'").arg(future));
    const QString appliedAt =
        account(id)->scalar(QStringLiteral("select appliedat from xt_schemasteps where stepid=?"), {step}).toString();
    const QString failing = backupWith(
        "failing.bak", QStringLiteral("delete from xt_schemasteps where stepid='%1'").arg(step),
        QStringLiteral("insert into xt_schemasteps (stepid, appliedat) values ('%1', '%2')").arg(step, appliedAt));
    const int otherId = create(QStringLiteral("另一帐套"), QStringLiteral("Oth"));
    const QString otherSet = file("other.bak");
    ASSERT_TRUE(m_admin->backup(otherId, otherSet).ok);
    const QString noSet = file("no-set.db");
    {
        auto c = db::Connection::open(db::ConnectionSettings{.backend = db::Backend::SQLite, .path = noSet},
                                      db::uniqueConnectionName(QStringLiteral("noset")));
        c->exec(QStringLiteral("create table t_other (k integer)"));
    }
    QFile olderFile(older);
    ASSERT_TRUE(olderFile.open(QIODevice::ReadOnly));
    const QByteArray whole = olderFile.readAll();
    const qint64 page = (uchar(whole.at(16)) << 8) | uchar(whole.at(17));
    ASSERT_GT(whole.size(), 16 * page);
    QByteArray damaged = whole;
    const qint64 middle = (whole.size() / page / 2) * page;
    damaged.replace(middle, page, QByteArray(page, '\x5a'));
    ASSERT_TRUE(QDir().mkpath(file("folder.db")));

    // The live file is lost.
    m_admin->env().replaced(dbName);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(live + QLatin1String(suffix));
    m_admin->env().openSystem()->exec(QStringLiteral("update xt_sysinfo set versionno=? where sysinfoid=?"),
                                      {kSchemaVersion - 1, id});
    const int version = kSchemaVersion - 1;

    struct Case {
        const char *what;
        QString path;
        std::optional<QByteArray> bytes; // written to path first
    };
    const Case cases[] = {
        {"text", file("text.db"), QByteArray("not a database at all")},
        {"an empty file", file("empty.db"), QByteArray()},
        {"the first kilobyte of a set's file", file("kilobyte.db"), whole.left(1024)},
        {"the first half of a set's file", file("half.db"), whole.left(whole.size() / 2)},
        // SQLite reads the missing tail of the last page as zeros, which its checks pass.
        {"a file cut short inside its last page", file("cut.db"), whole.left(whole.size() - 100)},
        {"a file with a damaged page", file("damaged.db"), damaged},
        {"a database of no account set", noSet, std::nullopt},
        {"another set's file", otherSet, std::nullopt},
        {"a file of a newer server", newer, std::nullopt},
        {"a file a schema step fails on", failing, std::nullopt},
        {"a folder", file("folder.db"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(*c.bytes), c.bytes->size());
        }
        m_admin->env().openSystem()->exec(QStringLiteral("update xt_sysinfo set datafile=? where sysinfoid=?"),
                                          {c.path, id});
        const AdminResult r = m_admin->attach(id);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("附加数据库失败！详细信息："))) << r.message.toStdString();
        EXPECT_FALSE(m_admin->env().databaseExists(dbName));
        EXPECT_EQ(QDir(QFileInfo(live).absolutePath()).entryList({QFileInfo(live).fileName() + QStringLiteral("*")}),
                  QStringList());
        const auto row = m_admin->find(id);
        EXPECT_EQ(row->dataFile, c.path);
        EXPECT_EQ(row->version, version);
        // A file taken all the same is lost again, so that each case meets a set without one.
        m_admin->env().replaced(dbName);
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(live + QLatin1String(suffix));
        m_admin->env().openSystem()->exec(QStringLiteral("update xt_sysinfo set versionno=? where sysinfoid=?"),
                                          {version, id});
    }

    m_admin->env().openSystem()->exec(QStringLiteral("update xt_sysinfo set datafile=? where sysinfoid=?"),
                                      {older, id});
    const AdminResult r = m_admin->attach(id);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(m_admin->find(id)->dataFile, live);
    EXPECT_EQ(m_admin->find(id)->version, kSchemaVersion);
    auto acc = account(id);
    EXPECT_EQ(acc->scalar(QStringLiteral("select versionno from xt_accountset")).toInt(), kSchemaVersion);
    EXPECT_EQ(acc->scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(acc->scalar(QStringLiteral("select count(*) from xt_schemasteps where stepid=?"), {future}).toInt(), 0);
}

// The lost file's write-ahead log left in the data folder (only the file was deleted):
// the attached file takes its place without it, for SQLite would otherwise write the
// lost file's last commits into the attached one.
TEST_P(AttachTest, TheLostFilesLeftLogIsNotTakenIntoTheAttachedFile)
{
    const int id = create(QStringLiteral("残留日志"), QStringLiteral("Stale"));
    const QString dbName = m_admin->find(id)->dbName, live = m_admin->env().dataFile(dbName);
    account(id)->exec(QStringLiteral("create table t_probe (v varchar(20))"));
    account(id)->exec(QStringLiteral("insert into t_probe values ('older')"));
    const QString older = m_home.filePath(QStringLiteral("older.bak")),
                  stale = m_home.filePath(QStringLiteral("stale-wal"));
    ASSERT_TRUE(m_admin->backup(id, older).ok);
    {
        auto acc = account(id);
        acc->exec(QStringLiteral("pragma wal_autocheckpoint=0"));
        acc->exec(QStringLiteral("update t_probe set v='lost'"));
        ASSERT_TRUE(QFileInfo(live + QStringLiteral("-wal")).size() > 0);
        ASSERT_TRUE(QFile::copy(live + QStringLiteral("-wal"), stale));
    }
    m_admin->env().replaced(dbName);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(live + QLatin1String(suffix));
    ASSERT_TRUE(QFile::copy(stale, live + QStringLiteral("-wal")));
    m_admin->env().openSystem()->exec(QStringLiteral("update xt_sysinfo set datafile=? where sysinfoid=?"),
                                      {older, id});

    const AdminResult r = m_admin->attach(id);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    auto acc = account(id);
    EXPECT_EQ(acc->scalar(QStringLiteral("select v from t_probe")).toString(), QStringLiteral("older"));
    EXPECT_EQ(acc->scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
}

// A data file copied from a server that stopped without closing it: its last commits
// are in the write-ahead log beside it, and the attach keeps them.
TEST_P(AttachTest, AnAttachedFileKeepsTheCommitsOfItsWriteAheadLog)
{
    const int id = create(QStringLiteral("日志帐套"), QStringLiteral("Wal"));
    const QString dbName = m_admin->find(id)->dbName, live = m_admin->env().dataFile(dbName);
    const QString copy = m_home.filePath(QStringLiteral("moved/wal.db"));
    QDir().mkpath(QFileInfo(copy).absolutePath());
    {
        auto acc = account(id);
        acc->exec(QStringLiteral("pragma wal_autocheckpoint=0"));
        acc->exec(QStringLiteral("insert into aa_staff (name, loginflag) values ('日志里', 1)"));
        // Copied while the set is open, as a machine that lost power leaves them.
        ASSERT_TRUE(QFileInfo(live + QStringLiteral("-wal")).size() > 0);
        for (const char *suffix : {"", "-wal"})
            ASSERT_TRUE(QFile::copy(live + QLatin1String(suffix), copy + QLatin1String(suffix)));
    }
    m_admin->env().replaced(dbName);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(live + QLatin1String(suffix));
    m_admin->env().openSystem()->exec(QStringLiteral("update xt_sysinfo set datafile=? where sysinfoid=?"), {copy, id});

    const AdminResult r = m_admin->attach(id);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select count(*) from aa_staff where name='日志里'")).toInt(), 1);
    EXPECT_TRUE(QFile::exists(copy + QStringLiteral("-wal"))) << "the source is left as it was";
}

// The other ways a set's keys come back below its files: a set created under the
// database name of a deleted one, whose folders keep its files, and a set whose
// pictures and documents a copy of basic data cleared (their files are kept).
TEST_P(AdminTest, ANewOrCopiedIntoSetDrawsNewFileKeysAboveTheFilesKept)
{
    {
        SCOPED_TRACE("created under a deleted set's name");
        const int first = create(QStringLiteral("旧帐套"), QStringLiteral("Again"));
        const QString name = m_admin->find(first)->dbName;
        SetFiles files(*m_app, name);
        {
            auto acc = account(first);
            files.addRowsWithFiles(*acc);
            files.addRowsWithFiles(*acc);
        }
        ASSERT_TRUE(m_admin->remove(first).ok);
        const auto o = m_admin->create({QStringLiteral("新帐套"), name, QStringLiteral("系统管理员"),
                                        QStringLiteral("pw-1"), QStringLiteral("pw-1")});
        ASSERT_TRUE(o.result.ok) << o.result.message.toStdString() << " " << logText().toStdString();
        files.expectNextKeysAboveFiles(*account(o.id));
    }
    {
        SCOPED_TRACE("the target of a copy");
        const int src = create(QStringLiteral("源"), QStringLiteral("CpSrc"));
        const int dst = create(QStringLiteral("目标"), QStringLiteral("CpDst"));
        SetFiles files(*m_app, m_admin->find(dst)->dbName);
        files.addRowsWithFiles(*account(dst));
        const AdminResult r = m_admin->copyBasicData(src, dst);
        ASSERT_TRUE(r.ok) << r.message.toStdString() << " " << logText().toStdString();
        files.expectNextKeysAboveFiles(*account(dst));
    }
}

// Once the backup replaced the set, the restore has succeeded: the backup was brought to
// this server's schema and stamped before. A failure to record the version number in the
// list of sets afterwards is logged (the next start records it) and does not report the
// restore as failed while the set holds the backup's data.
TEST_P(AdminTest, RestoreReportsSuccessWhenOnlyTheListsVersionStampFails)
{
    const int id = create(QStringLiteral("版本记录"), QStringLiteral("Stamp"));
    account(id)->exec(QStringLiteral("create table t_probe (k integer)"));
    account(id)->exec(QStringLiteral("insert into t_probe values (1)"));
    const QString file = m_home.filePath(QStringLiteral("stamp.bak"));
    AdminResult r = m_admin->backup(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    account(id)->exec(QStringLiteral("insert into t_probe values (2)"));
    {
        auto sys = m_admin->env().openSystem();
        if (GetParam() == db::Backend::PostgreSQL) {
            sys->exec(QStringLiteral("create function f_nostamp() returns trigger language plpgsql as "
                                     "$$ begin raise exception 'no stamp'; end $$"));
            sys->exec(QStringLiteral("create trigger t_nostamp before update of versionno on xt_sysinfo "
                                     "for each row execute function f_nostamp()"));
        } else {
            sys->exec(QStringLiteral("create trigger t_nostamp before update of versionno on xt_sysinfo "
                                     "begin select raise(abort, 'no stamp'); end"));
        }
    }
    r = m_admin->restore(id, file);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("数据恢复成功！"));
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select count(*) from t_probe")).toInt(), 1);
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select versionno from xt_accountset")).toInt(), kSchemaVersion);
    EXPECT_TRUE(logText().contains(QStringLiteral("no stamp"))) << logText().toStdString();
}

// A backup file damaged after it was written (a bad disk, a copy cut short) is refused
// as a whole: the set keeps its rows and stays a sound database.
TEST_P(AdminTest, RestoreOfADamagedBackupLeavesTheSetAsItWas)
{
    const int id = create(QStringLiteral("损坏备份"), QStringLiteral("Dmg"));
    {
        auto acc = account(id);
        acc->exec(QStringLiteral("create table t_probe (k integer, v varchar(200))"));
        db::Transaction tx(*acc);
        for (int k = 0; k < 2000; ++k)
            acc->exec(QStringLiteral("insert into t_probe values (?, ?)"), {k, QString(150, QLatin1Char('x'))});
        tx.commit();
    }
    const QString file = m_home.filePath(QStringLiteral("damaged.bak"));
    AdminResult r = m_admin->backup(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    {
        // The rows of the probe table lie at the end of the file.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GT(size, 200000);
        ASSERT_TRUE(f.seek(size - 100000));
        f.write(QByteArray(60000, '\xff'));
    }
    account(id)->exec(QStringLiteral("delete from t_probe where k < 10"));

    r = m_admin->restore(id, file);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("恢复失败！"))) << r.message.toStdString();
    auto acc = account(id);
    if (acc->dialect().isPostgres())
        EXPECT_EQ(acc->scalar(QStringLiteral("select count(*) from t_probe")).toInt(), 1990);
    else {
        EXPECT_EQ(acc->scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(acc->scalar(QStringLiteral("select count(*) from t_probe")).toInt(), 1990);
    }
    EXPECT_EQ(acc->scalar(QStringLiteral("select versionno from xt_accountset")).toInt(), kSchemaVersion);
}

// A backup that this server cannot take as it is: one written by a newer server (its
// database holds a schema step this server does not know), and one on which a step of
// this server's schema fails. Either is refused with 恢复失败！ and the reason, and the
// set keeps its rows, its steps, its operators' open logins and no copy beside it.
TEST_P(AdminTest, RestoreThatCannotBeBroughtToThisSchemaLeavesTheSetAsItWas)
{
    const int id = create(QStringLiteral("结构帐套"), QStringLiteral("Sch2"));
    const QString dbName = m_admin->find(id)->dbName;
    const QString future = QStringLiteral("9999-from-a-newer-server");
    const QString step = QStringLiteral("0900-install-order-columns"); // adds a column: fails when run twice
    const QString newer = m_home.filePath(QStringLiteral("newer.bak")), failing = m_home.filePath(QStringLiteral("failing.bak"));
    {
        auto acc = account(id);
        ASSERT_EQ(acc->scalar(QStringLiteral("select count(*) from xt_schemasteps where stepid=?"), {step}).toInt(), 1);
        acc->exec(QStringLiteral("create table t_probe (v varchar(20))"));
        acc->exec(QStringLiteral("insert into t_probe values ('backup')"));
        acc->exec(QStringLiteral("insert into xt_schemasteps (stepid, appliedat) values (?, %1)").arg(acc->dialect().now()),
                  {future});
    }
    AdminResult r = m_admin->backup(id, newer);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    account(id)->exec(QStringLiteral("delete from xt_schemasteps where stepid=?"), {future});
    const QVariant appliedAt = account(id)->scalar(QStringLiteral("select appliedat from xt_schemasteps where stepid=?"), {step});
    account(id)->exec(QStringLiteral("delete from xt_schemasteps where stepid=?"), {step});
    ASSERT_TRUE(m_admin->backup(id, failing).ok);
    account(id)->exec(QStringLiteral("insert into xt_schemasteps (stepid, appliedat) values (?, ?)"), {step, appliedAt});
    account(id)->exec(QStringLiteral("update t_probe set v='live'"));
    // An operator's login whose connection was lost, which his client resumes.
    const auto openLogins = [&] {
        return m_admin->env()
            .openSystem()
            ->scalar(QStringLiteral("select count(*) from xt_log where sysinfoid=? and loginstate=1"), {id})
            .toInt();
    };
    m_admin->env().openSystem()->exec(
        QStringLiteral("insert into xt_log (username, guid, loginstate, sysinfoid) values ('clerk', '{L}', 1, ?)"),
        {id});
    ASSERT_EQ(openLogins(), 1);

    struct Case {
        QString file, why;
    };
    for (const Case &c : {Case{newer, QStringLiteral("更新版本的服务器程序")}, Case{failing, step}}) {
        SCOPED_TRACE(c.file.toStdString());
        r = m_admin->restore(id, c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("恢复失败！"))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(c.why)) << r.message.toStdString();
        auto acc = account(id);
        EXPECT_EQ(acc->scalar(QStringLiteral("select v from t_probe")).toString(), QStringLiteral("live"));
        EXPECT_EQ(acc->scalar(QStringLiteral("select count(*) from xt_schemasteps where stepid in (?, ?)"), {future, step}).toInt(), 1);
        EXPECT_EQ(openLogins(), 1) << "a login ended by a restore that was refused";
        if (acc->dialect().isPostgres()) {
            EXPECT_EQ(acc->scalar(QStringLiteral("select count(*) from pg_database where datname like ?"),
                                  {dbName + QStringLiteral("-%")})
                          .toInt(),
                      0);
        } else {
            EXPECT_EQ(acc->scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
            const QFileInfo live(acc->settings().path);
            EXPECT_TRUE(live.absoluteDir().entryList({live.fileName() + QStringLiteral(".tmp-*")}, QDir::Files).isEmpty());
        }
    }
    EXPECT_EQ(m_admin->find(id)->version, kSchemaVersion);
}

// A restore builds the new database beside the set's and swaps the two: the names it
// uses for that are never the names of other sets, whose databases it would drop.
TEST_P(AdminTest, RestoreLeavesTheSetsOfNeighbouringNamesAlone)
{
    const QString base = QStringLiteral("Nb_") + m_tag;
    const auto make = [&](const QString &name, const QString &dbName) {
        m_dbs << dbName;
        const auto o = m_admin->create({name, dbName, QStringLiteral("系统管理员"), QStringLiteral("pw-1"), QStringLiteral("pw-1")});
        EXPECT_TRUE(o.result.ok) << o.result.message.toStdString() << " " << logText().toStdString();
        auto acc = m_admin->env().openAccount(dbName);
        acc->exec(QStringLiteral("create table t_probe (v varchar(20))"));
        acc->exec(QStringLiteral("insert into t_probe values (?)"), {name});
        return o.id;
    };
    const int id = make(QStringLiteral("本帐套"), base);
    const QStringList neighbours{base + QStringLiteral("_rst"), base + QStringLiteral("_old")};
    for (const QString &n : neighbours)
        make(n, n);
    const QString file = m_home.filePath(QStringLiteral("nb.bak"));
    AdminResult r = m_admin->backup(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();

    r = m_admin->restore(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    for (const QString &n : neighbours) {
        SCOPED_TRACE(n.toStdString());
        ASSERT_TRUE(m_admin->env().databaseExists(n));
        EXPECT_EQ(m_admin->env().openAccount(n)->scalar(QStringLiteral("select v from t_probe")).toString(), n);
    }
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select v from t_probe")).toString(), QStringLiteral("本帐套"));
}

// A backup over an older file of the same name replaces that file and touches no other:
// the administrator's own "<name>.old" beside it stays as it was.
TEST_P(AdminTest, BackupOverAnOlderFileLeavesTheFilesBesideItAlone)
{
    const int id = create(QStringLiteral("覆盖备份"), QStringLiteral("Ovr"));
    const QString folder = m_home.filePath(QStringLiteral("ovr"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/set.bak");
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(file, "an older backup");
    put(file + QStringLiteral(".old"), "the administrator's own file");
    const AdminResult r = m_admin->backup(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QFile back(file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_NE(back.read(15), QByteArray("an older backup"));
    QFile old(file + QStringLiteral(".old"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the administrator's own file"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("set.bak"), QStringLiteral("set.bak.old")}));
}

// A backup that the disk cannot hold (the copy, or pg_dump, cut short by a full disk) is
// told as a failure, leaves the day's older backup under its name as it was, and leaves
// nothing of its own copy beside it; a backup into a new name leaves no file there.
TEST_P(AdminTest, ABackupCutShortByAFullDiskIsAFailureAndKeepsTheOlderFile)
{
    const int id = create(QStringLiteral("满盘备份"), QStringLiteral("FullBak"));
    const QString folder = m_home.filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString day = folder + QStringLiteral("/set_2026-06-01.bak");
    ASSERT_TRUE(m_admin->backup(id, day).ok);
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray good = bytes(day);
    ASSERT_GT(good.size(), 64 * 1024) << "the set is larger than what the disk takes below";
    account(id)->exec(QStringLiteral("insert into aa_company (tablecode, name, customer) values ('C1', '新客户', 1)"));
    for (const QString &target : {day, folder + QStringLiteral("/set_2026-06-02.bak")}) {
        SCOPED_TRACE(target.toStdString());
        AdminResult r;
        {
            const FileSizeLimit full(32 * 1024);
            r = m_admin->backup(id, target);
        }
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("备份失败！\n"))) << r.message.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(day).fileName()});
        EXPECT_TRUE(bytes(day) == good) << "the older backup was touched";
    }
    ASSERT_TRUE(m_admin->backup(id, day).ok);
    EXPECT_FALSE(bytes(day) == good);
}

// A backup is one plain file: an embedded set's backup carries no write-ahead log (a
// file in that mode is read only where its -wal and -shm can be made beside it, which a
// backup on a read-only disk or share cannot), and checking or restoring it leaves no
// file in its folder.
TEST_P(AdminTest, ABackupIsOneFileThatReadingLeavesAlone)
{
    const int id = create(QStringLiteral("单文件备份"), QStringLiteral("One1"));
    account(id)->exec(QStringLiteral("create table t_probe (v varchar(20))"));
    account(id)->exec(QStringLiteral("insert into t_probe values ('kept')"));
    const QString folder = m_home.filePath(QStringLiteral("one"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/one.bak");
    AdminResult r = m_admin->backup(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    if (GetParam() == db::Backend::SQLite) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray header = f.read(20);
        ASSERT_EQ(header.size(), 20);
        EXPECT_EQ(int(header[18]), 1) << "written in rollback-journal mode";
        EXPECT_EQ(int(header[19]), 1) << "read in rollback-journal mode";
    }
    account(id)->exec(QStringLiteral("update t_probe set v='changed'"));
    r = m_admin->restore(id, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select v from t_probe")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("one.bak")});
    if (GetParam() == db::Backend::SQLite) {
        // The set itself keeps its write-ahead log.
        QFile live(account(id)->settings().path);
        ASSERT_TRUE(live.open(QIODevice::ReadOnly));
        EXPECT_EQ(int(live.read(20).at(18)), 2);
    }
}

// "手动备份" writes where the administrator points it, but never over the server's own
// files: another set's database, the system database or the server's settings would be
// replaced by a copy of this set, and the backup would say 备份成功！. Nor over a folder.
TEST_P(AdminTest, BackupNeverReplacesTheServersOwnFiles)
{
    const int id = create(QStringLiteral("备份源"), QStringLiteral("BkSrc"));
    const int other = create(QStringLiteral("另一帐套"), QStringLiteral("BkOther"));
    account(other)->exec(QStringLiteral("create table t_probe (v varchar(20))"));
    account(other)->exec(QStringLiteral("insert into t_probe values ('另一')"));
    {
        LocalConfig local(m_home.path());
        local.savePortAndPassword(4321, QString());
    }
    // A folder named as the file is not moved aside for the backup either.
    const QString folder = m_home.filePath(QStringLiteral("kept"));
    QDir().mkpath(folder);
    {
        QFile inside(folder + QStringLiteral("/inside.txt"));
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
    }
    QStringList targets{m_home.filePath(QStringLiteral("srvlocal.db")), folder};
    const AdminEnv &env = m_admin->env();
    if (GetParam() == db::Backend::SQLite) {
        const QString otherFile = env.dataFile(m_admin->find(other)->dbName);
        targets << otherFile << env.dataFile(env.systemDbName)
                << QFileInfo(otherFile).absolutePath() + QStringLiteral("/../") + QFileInfo(otherFile).dir().dirName()
                       + QLatin1Char('/') + QFileInfo(otherFile).fileName();
    }
    for (const QString &t : targets) {
        SCOPED_TRACE(t.toStdString());
        const AdminResult r = m_admin->backup(id, t);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("备份失败！"))) << r.message.toStdString();
    }
    EXPECT_EQ(account(other)->scalar(QStringLiteral("select v from t_probe")).toString(), QStringLiteral("另一"));
    EXPECT_EQ(m_admin->list().size(), 2);
    EXPECT_EQ(LocalConfig(m_home.path()).srvConfig().port, 4321);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/inside.txt")));
}

// A backup that cannot be written says why in the administrator's words below
// "备份失败！"; the raw reason goes to the server's log, one line, and no file is left.
TEST_P(AdminTest, AFailedBackupSaysWhyInChineseAndLogsTheRawReasonOnce)
{
    const int id = create(QStringLiteral("备份原因"), QStringLiteral("Why1"));
    const QString folder = m_home.filePath(QStringLiteral("gone/deeper"));
    const int lines = int(vendrel::server::testing::errorLogLines(m_app->errorLog()).size());
    const AdminResult r = m_admin->backup(id, folder + QStringLiteral("/set.bak"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("备份失败！\n备份文件夹不存在：") + folder);
    const QStringList log = vendrel::server::testing::errorLogLines(m_app->errorLog());
    ASSERT_EQ(log.size(), lines + 1) << logText().toStdString();
    EXPECT_TRUE(log.last().contains(QStringLiteral("定位：手动备份"))) << log.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// The common raw reasons of SQLite, pg_dump and the system, each in the administrator's
// words; an unknown one points to the log, where the raw text is kept.
TEST(BackupFailure, CommonReasonsAreToldInChinese)
{
    const QString target = QStringLiteral("/srv/bak/set.bak");
    struct Case {
        const char *raw;
        bool pgDump;
        QString words;
    };
    const Case cases[] = {
        {"database or disk is full", false, QStringLiteral("磁盘空间不足，备份文件没有写完：/srv/bak/set.bak")},
        {"pg_dump: error: could not write to output file: No space left on device", true,
         QStringLiteral("磁盘空间不足，备份文件没有写完：/srv/bak/set.bak")},
        {"cannot write /srv/bak/set.bak: No space left on device", false,
         QStringLiteral("磁盘空间不足，备份文件没有写完：/srv/bak/set.bak")},
        {"database is locked", false, QStringLiteral("数据库正忙，请稍后再备份！")},
        {"database table is locked", false, QStringLiteral("数据库正忙，请稍后再备份！")},
        {"pg_dump: error: query failed: ERROR:  canceling statement due to statement timeout\npg_dump: detail: Query "
         "was: LOCK TABLE public.aa_goods IN ACCESS SHARE MODE",
         true, QStringLiteral("数据库正忙，请稍后再备份！")},
        {"pg_dump: error: could not open output file \"/srv/bak/set.bak.tmp\": Permission denied", true,
         QStringLiteral("备份文件夹不能写入：/srv/bak")},
        {"cannot write /srv/bak/set.bak: Read-only file system", false, QStringLiteral("备份文件夹不能写入：/srv/bak")},
        {"unable to open database file", false, QStringLiteral("备份文件夹不能写入：/srv/bak")},
        {"pg_dump: error: could not open output file: No such file or directory", true,
         QStringLiteral("备份文件夹不存在：/srv/bak")},
        {"pg_dump: error: connection to server failed: FATAL: database \"x\" does not exist", true,
         QStringLiteral("pg_dump 备份失败，详细原因见服务器的错误日志")},
        {"pg_dump: error: connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: No such file or "
         "directory",
         true, QStringLiteral("pg_dump 备份失败，详细原因见服务器的错误日志")},
        {"the copy does not check out: page 3 is never used", false,
         QStringLiteral("数据库复制失败，详细原因见服务器的错误日志")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        const BackupOutcome o = backupFailure(QString::fromUtf8(c.raw), target, c.pgDump);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, c.words);
        EXPECT_EQ(o.detail, QString::fromUtf8(c.raw));
    }
}

TEST_P(AdminTest, CopyBasicDataReplacesTheTargetsDataAndKeepsBookkeeping)
{
    const int src = create(QStringLiteral("源"), QStringLiteral("Src"));
    const int dst = create(QStringLiteral("目标"), QStringLiteral("Dst"));
    for (int id : {src, dst}) {
        auto acc = account(id);
        acc->exec(QStringLiteral("create table aa_probe (probeid %1, name varchar(20), balance numeric(18,2))").arg(acc->dialect().idColumn()));
        acc->exec(QStringLiteral("create table bill_probe (k integer)"));
    }
    {
        auto s = account(src);
        s->exec(QStringLiteral("insert into aa_probe (name, balance) values ('甲', 5), ('乙', 6)"));
        s->exec(QStringLiteral("insert into aa_staff (name, loginflag) values ('张三', 1)"));
    }
    {
        auto d = account(dst);
        d->exec(QStringLiteral("insert into aa_probe (name) values ('旧')"));
        d->exec(QStringLiteral("insert into bill_probe values (1)"));
    }
    EXPECT_EQ(m_admin->copyBasicData(0, dst).message, QStringLiteral("源帐套不能为空，请重新选择！"));
    EXPECT_EQ(m_admin->copyBasicData(src, 0).message, QStringLiteral("目标帐套不能为空，请重新选择！"));
    EXPECT_EQ(m_admin->copyBasicData(src, src).message, QStringLiteral("源帐套和目标帐套不能相同，请重新选择！"));

    const AdminResult r = m_admin->copyBasicData(src, dst);
    ASSERT_TRUE(r.ok) << r.message.toStdString() << logText().toStdString();
    EXPECT_EQ(r.message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("复制帐套基础数据成功！"));
    auto d = account(dst);
    const RowPacket probe = d->query(QStringLiteral("select name from aa_probe order by probeid"));
    ASSERT_EQ(probe.rows.size(), 2);
    EXPECT_EQ(probe.rows[0][0].toString(), QStringLiteral("甲"));
    EXPECT_EQ(d->scalar(QStringLiteral("select count(*) from bill_probe")).toInt(), 0);
    EXPECT_EQ(d->scalar(QStringLiteral("select count(*) from aa_staff where name='张三'")).toInt(), 1);
    EXPECT_EQ(d->scalar(QStringLiteral("select versionno from xt_accountset")).toInt(), kSchemaVersion);
    // Keys given by the database go on after the copied ones.
    const qint64 next = d->insert(QStringLiteral("insert into aa_probe (name) values ('新')"), {}, QStringLiteral("probeid"));
    EXPECT_GT(next, 2);

    // A missing target database.
    db::dropDatabase(m_app->options().dbServer, m_admin->find(dst)->dbName);
    EXPECT_EQ(m_admin->copyBasicData(src, dst).message, QStringLiteral("目标数据库不存在！"));
}

// The copy takes the target's own data, bills and all, with it: that data is kept in a
// backup first, which gives it back, and a target whose data cannot be kept is not
// touched. A copy that fails in its middle leaves the target as it was.
TEST_P(AdminTest, ACopyKeepsTheTargetsDataInABackupFirstAndIsAllOrNothing)
{
    const int src = create(QStringLiteral("新店"), QStringLiteral("CSrc"));
    const int dst = create(QStringLiteral("老店"), QStringLiteral("CDst"));
    account(src)->exec(
        QStringLiteral("insert into aa_company (tablecode, name, customer) values ('NEW1', '新客户', 1)"));
    {
        auto d = account(dst);
        d->exec(QStringLiteral("insert into aa_company (tablecode, name, customer) values ('OLD1', '老客户', 1)"));
        d->exec(QStringLiteral("create table bill_probe (k integer)"));
        d->exec(QStringLiteral("insert into bill_probe values (7)"));
    }
    const auto asItWas = [&](const char *what) {
        SCOPED_TRACE(what);
        auto d = account(dst);
        EXPECT_EQ(d->scalar(QStringLiteral("select count(*) from aa_company where tablecode='OLD1'")).toInt(), 1);
        EXPECT_EQ(d->scalar(QStringLiteral("select count(*) from aa_company where tablecode='NEW1'")).toInt(), 0);
        EXPECT_EQ(d->scalar(QStringLiteral("select count(*) from bill_probe")).toInt(), 1);
    };
    const QString folder = m_home.filePath(QStringLiteral("backup"));

    // No backup can be written (a file stands where its folder would be).
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    AdminResult r = m_admin->copyBasicData(src, dst);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("复制帐套基础数据失败！"))) << r.message.toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("20001"))) << logText().toStdString();
    asItWas("no backup");
    ASSERT_TRUE(QFile::remove(folder));

    // A table the target cannot take the source's rows into, copied after the customers.
    account(src)->exec(QStringLiteral("create table aa_zzprobe (k integer)"));
    account(src)->exec(QStringLiteral("insert into aa_zzprobe values (1)"));
    account(dst)->exec(QStringLiteral("create table aa_zzprobe (k integer, must varchar(5) not null)"));
    const auto openLogins = [&] {
        return m_admin->env()
            .openSystem()
            ->scalar(QStringLiteral("select count(*) from xt_log where sysinfoid=? and loginstate=1"), {dst})
            .toInt();
    };
    m_admin->env().openSystem()->exec(
        QStringLiteral("insert into xt_log (machinename, username, logintime, accounname, guid, staffid, sysinfoid) "
                       "values ('pc1', '店员', ?, '老店', '{T}', 1, ?)"),
        {m_clock->now(), dst});
    r = m_admin->copyBasicData(src, dst);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("复制帐套基础数据失败！"));
    asItWas("failed in the middle");
    EXPECT_EQ(openLogins(), 1) << "a copy that failed ended the target's logins";
    account(dst)->exec(QStringLiteral("drop table aa_zzprobe"));

    r = m_admin->copyBasicData(src, dst);
    ASSERT_TRUE(r.ok) << r.message.toStdString() << logText().toStdString();
    EXPECT_EQ(r.message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("复制帐套基础数据成功！"));
    const QString kept = r.message.section(QStringLiteral("："), -1);
    EXPECT_TRUE(kept.startsWith(folder + QLatin1Char('/'))) << r.message.toStdString();
    ASSERT_TRUE(QFile::exists(kept)) << kept.toStdString();
    EXPECT_EQ(openLogins(), 0);
    {
        auto d = account(dst);
        EXPECT_EQ(d->scalar(QStringLiteral("select count(*) from aa_company where tablecode='NEW1'")).toInt(), 1);
        EXPECT_EQ(d->scalar(QStringLiteral("select count(*) from aa_company where tablecode='OLD1'")).toInt(), 0);
        EXPECT_EQ(d->scalar(QStringLiteral("select count(*) from bill_probe")).toInt(), 0);
    }
    const AdminResult back = m_admin->restore(dst, kept);
    ASSERT_TRUE(back.ok) << back.message.toStdString();
    asItWas("restored from the backup taken before the copy");
}

// A restore over a set and its deletion take its data's place or take it away: the data is
// kept in a backup first, whose file the success names, and a set whose data cannot be
// kept is left as it was. The backup gives the data back.
TEST_P(AdminTest, ARestoreOrDeleteKeepsTheSetsDataInABackupFirst)
{
    struct Case {
        const char *what;
        const char *refused; // the refusal's first words
        const char *done;
        std::function<AdminResult(int id, const QString &older)> run;
    };
    const std::vector<Case> cases = {
        {"restore", "恢复失败！", "数据恢复成功！",
         [&](int id, const QString &older) { return m_admin->restore(id, older); }},
        {"delete", "删除帐套失败！", "删除帐套成功！", [&](int id, const QString &) { return m_admin->remove(id); }},
    };
    const QString folder = m_home.filePath(QStringLiteral("backup"));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString base = QStringLiteral("Keep%1").arg(++n);
        const int id = create(QStringLiteral("保留%1").arg(n), base);
        const QString name = m_admin->find(id)->dbName;
        account(id)->exec(QStringLiteral("create table t_probe (k integer)"));
        const QString older = m_home.filePath(base + QStringLiteral(".bak"));
        ASSERT_TRUE(m_admin->backup(id, older).ok);
        account(id)->exec(QStringLiteral("insert into t_probe values (7)")); // what only the set holds
        const auto probes = [&](int set) {
            return account(set)->scalar(QStringLiteral("select count(*) from t_probe where k=7")).toInt();
        };

        // No backup can be written (a file stands where its folder would be).
        ASSERT_TRUE(QDir(folder).removeRecursively());
        {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        AdminResult r = c.run(id, older);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.refused))) << r.message.toStdString();
        EXPECT_TRUE(r.logged);
        EXPECT_TRUE(logText().contains(QStringLiteral("20004"))) << logText().toStdString();
        ASSERT_TRUE(m_admin->find(id));
        EXPECT_EQ(probes(id), 1) << "the set was changed without a backup";
        ASSERT_TRUE(QFile::remove(folder));

        r = c.run(id, older);
        ASSERT_TRUE(r.ok) << r.message.toStdString() << logText().toStdString();
        EXPECT_EQ(r.message.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(c.done));
        const QString kept = r.message.section(QStringLiteral("："), -1);
        EXPECT_TRUE(kept.startsWith(folder + QLatin1Char('/'))) << r.message.toStdString();
        ASSERT_TRUE(QFile::exists(kept)) << kept.toStdString();
        EXPECT_EQ(backupDatabaseName(m_app->options().dbServer, kept), name);

        // The way back: the set, made again under its database name after a delete, takes
        // the backup and holds what it held before the task.
        int back = id;
        if (!m_admin->find(id)) {
            const auto o = m_admin->create({QStringLiteral("保留%1").arg(n), name, QStringLiteral("系统管理员"),
                                            QStringLiteral("pw-1"), QStringLiteral("pw-1")});
            ASSERT_TRUE(o.result.ok) << o.result.message.toStdString();
            back = o.id;
        } else {
            EXPECT_EQ(probes(id), 0) << "the restore gave back the older backup";
        }
        r = m_admin->restore(back, kept);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(probes(back), 1);
    }
}

// A client whose connection was lost keeps its operator's login open, to resume it on a
// new connection. Copied into, restored or deleted while the service is stopped, the
// set's data is another's: an operator id names someone else there (the copy's source
// names its administrator with the clerk's id), and a login made before does not come
// back after it.
TEST_P(AdminTest, ALoginLeftOpenIsNotResumedAfterTheSetsDataWasReplaced)
{
    const int source = create(QStringLiteral("源帐套"), QStringLiteral("Src"));
    const int target = create(QStringLiteral("目标帐套"), QStringLiteral("Dst"));
    const auto addStaff = [&](int set, const QString &name, bool administrator) {
        auto acc = account(set);
        const qint64 id =
            acc->insert(QStringLiteral("insert into aa_staff (tablecode, name, loginpwd, loginflag, workproid) "
                                       "values (?, ?, ?, 1, 3)"),
                        {name, name, passwords::hash(QStringLiteral("pw"))}, QStringLiteral("staffid"));
        if (administrator)
            acc->exec(QStringLiteral("insert into aa_staffauthority (staffid, authorityid) "
                                     "select ?, authorityid from xt_authority where sysflag=1"),
                      {id});
        return id;
    };
    const qint64 clerk = addStaff(target, QStringLiteral("店员"), false);
    ASSERT_EQ(addStaff(source, QStringLiteral("老板"), true), clerk);
    const QString backup = m_home.filePath(QStringLiteral("dst.bak"));
    ASSERT_TRUE(m_admin->backup(target, backup).ok);

    Dispatcher dispatcher(*m_app);
    installLoginAdmission(dispatcher);
    quint64 sessions = 0;
    const auto call = [&](Session &s, int dispid, QVariantList &&args) { return dispatcher.invoke(s, dispid, args); };
    const auto entered = [&] {
        auto s = std::make_unique<Session>(*m_app, ++sessions, QStringLiteral("127.0.0.1"), 41000);
        s->objectCreated = true;
        EXPECT_EQ(call(*s, XT_CheckSrvState, {QVariantList{QString()}, QVariant()}).status, S_OK_);
        EXPECT_EQ(call(*s, XT_LoginAccount, {qint64(target), QVariant()}).status, S_OK_) << logText().toStdString();
        return s;
    };
    const auto op = [&](Session &s, const QStringList &req, QVariant *result = nullptr) {
        QVariantList args{QVariant(QVariantList(req.begin(), req.end())), QVariant()};
        const qint32 st = dispatcher.invoke(s, XT_LoginOP, args).status;
        if (result)
            *result = args.value(1);
        return st;
    };
    const auto loggedInAndLost = [&](const QString &token) {
        auto s = entered();
        QVariant result;
        EXPECT_EQ(op(*s, {"1", QString::number(clerk), "0", "pw", "pc1", "10.1.1.9", "op", token, "", ""}, &result),
                  S_OK_)
            << logText().toStdString();
        const QString secret = result.toList().value(7).toString();
        EXPECT_FALSE(secret.isEmpty());
        return secret; // the session ends without a logout
    };
    const auto resumed = [&](const QString &token, const QString &secret) {
        auto s = entered();
        return op(*s, {"4", QString::number(clerk), "0", "", "", "", "", token, secret, ""}) == S_OK_ &&
               s->operatorId == clerk;
    };
    // Resumed as long as nothing replaced the data.
    EXPECT_TRUE(resumed(QStringLiteral("{A}"), loggedInAndLost(QStringLiteral("{A}"))));

    const QString beforeCopy = loggedInAndLost(QStringLiteral("{B}"));
    ASSERT_TRUE(m_admin->copyBasicData(source, target).ok) << logText().toStdString();
    EXPECT_FALSE(resumed(QStringLiteral("{B}"), beforeCopy))
        << "the clerk's login came back as the source's administrator";

    const QString beforeRestore = loggedInAndLost(QStringLiteral("{C}"));
    ASSERT_TRUE(m_admin->restore(target, backup).ok) << logText().toStdString();
    EXPECT_FALSE(resumed(QStringLiteral("{C}"), beforeRestore));

    // The records ended are those of the set whose data was replaced.
    EXPECT_EQ(m_admin->env()
                  .openSystem()
                  ->scalar(QStringLiteral("select count(*) from xt_log where sysinfoid=? and loginstate=1"), {target})
                  .toInt(),
              0);
}

// A target whose upgrade stopped short of this server's steps (it failed at the start) is
// brought to this server's schema before the copy, which would have left out the columns of
// the steps it lacked; a target of a newer server is not written.
// Whoever was logged on to the source of a copy, or to a set when its backup was taken,
// is logged on to neither the target nor the restored set, whose logins were ended: the
// notice dialog's recipients would show them 在线 there until the server's next start.
TEST_P(AdminTest, NoOperatorIsOnlineInDataThatTookASetsPlace)
{
    const int src = create(QStringLiteral("在线源"), QStringLiteral("OnSrc"));
    const int dst = create(QStringLiteral("在线目标"), QStringLiteral("OnDst"));
    const auto online = [&](int id) {
        return account(id)->scalar(QStringLiteral("select count(*) from aa_staff where loginstate<>0")).toInt();
    };
    account(src)->exec(QStringLiteral("update aa_staff set loginstate=1"));
    ASSERT_GT(online(src), 0);
    ASSERT_TRUE(m_admin->copyBasicData(src, dst).ok) << logText().toStdString();
    EXPECT_EQ(online(dst), 0) << "copied in";
    EXPECT_GT(online(src), 0) << "the source is left as it is";

    account(dst)->exec(QStringLiteral("update aa_staff set loginstate=1"));
    const QString file = m_home.filePath(QStringLiteral("online.bak"));
    ASSERT_TRUE(m_admin->backup(dst, file).ok);
    ASSERT_TRUE(m_admin->restore(dst, file).ok) << logText().toStdString();
    EXPECT_EQ(online(dst), 0) << "restored";
}

TEST_P(AdminTest, CopyBringsATargetBehindTheSchemaUpToItAndLeavesOneOfANewerServer)
{
    const int src = create(QStringLiteral("源"), QStringLiteral("Src"));
    const int dst = create(QStringLiteral("目标"), QStringLiteral("Dst"));
    account(src)->exec(QStringLiteral("insert into aa_company (tablecode, name, fullname, customer) "
                                      "values ('C9', '城东店', '城东家电维修服务有限公司', 1)"));
    {
        auto d = account(dst);
        d->exec(QStringLiteral("alter table aa_company drop column fullname"));
        d->exec(QStringLiteral("delete from xt_schemasteps where stepid='0620-pickers-company-fullname'"));
        d->exec(QStringLiteral("update xt_accountset set versionno=90"));
    }
    const AdminResult r = m_admin->copyBasicData(src, dst);
    ASSERT_TRUE(r.ok) << r.message.toStdString() << logText().toStdString();
    {
        auto d = account(dst);
        EXPECT_EQ(d->scalar(QStringLiteral("select fullname from aa_company where tablecode='C9'")).toString(),
                  QStringLiteral("城东家电维修服务有限公司"));
        EXPECT_TRUE(appliedSteps(*d).contains(QStringLiteral("0620-pickers-company-fullname")));
        EXPECT_EQ(d->scalar(QStringLiteral("select versionno from xt_accountset")).toInt(), kSchemaVersion);
    }

    // A step this server does not know: nothing is cleared or copied.
    account(dst)->exec(QStringLiteral("insert into xt_schemasteps (stepid) values ('9999-of-a-newer-server')"));
    account(dst)->exec(QStringLiteral("insert into aa_company (tablecode, name, customer) values ('N1', '新服', 1)"));
    const AdminResult newer = m_admin->copyBasicData(src, dst);
    EXPECT_FALSE(newer.ok);
    EXPECT_TRUE(newer.message.contains(QStringLiteral("9999-of-a-newer-server"))) << newer.message.toStdString();
    EXPECT_EQ(account(dst)->scalar(QStringLiteral("select count(*) from aa_company where tablecode='N1'")).toInt(), 1);
}

// The copy brings no bill-number rules: the target keeps its own, as they were set there
// (a set without them refuses every bill its code, "未定义该单据的编号规则！"), and its
// running numbers start again with its bills gone.
TEST_P(AdminTest, CopyBasicDataKeepsTheTargetsBillNumberRules)
{
    const int src = create(QStringLiteral("规则源"), QStringLiteral("RSrc"));
    const int dst = create(QStringLiteral("规则目标"), QStringLiteral("RDst"));
    account(src)->exec(QStringLiteral("update xt_billconfig set billmark='SRC'"));
    const auto rules = [&](int id) {
        return account(id)->query(QStringLiteral("select billconfigid, billtype, billmark, codetype, startno from xt_billconfig "
                                                 "order by billconfigid"));
    };
    {
        auto d = account(dst);
        d->exec(QStringLiteral("update xt_billconfig set billmark='DST', startno='001' where billconfigid=1"));
        d->exec(QStringLiteral("insert into xt_billno (billconfigid, datepart, mark, lastno) values (1, '20260510', '', 7)"));
    }
    const RowPacket before = rules(dst);
    ASSERT_GT(before.rows.size(), 1);
    const AdminResult r = m_admin->copyBasicData(src, dst);
    ASSERT_TRUE(r.ok) << r.message.toStdString() << logText().toStdString();
    EXPECT_EQ(rules(dst).rows, before.rows);
    EXPECT_EQ(account(dst)->scalar(QStringLiteral("select count(*) from xt_billno")).toInt(), 0);
}

// A customer's machine comes over without the bill it was recorded from (bills are not
// copied): a new bill of the target under that key would otherwise take the machine,
// serial numbers and all, for its own.
TEST_P(AdminTest, CopiedMachinesNameNoBill)
{
    const int src = create(QStringLiteral("机器源"), QStringLiteral("MSrc"));
    const int dst = create(QStringLiteral("机器目标"), QStringLiteral("MDst"));
    account(src)->exec(QStringLiteral("insert into aa_devicedetail (customerid, sn1, referbilltype, referbillid) "
                                      "values (1, 'SN-A', 1, 5), (1, 'SN-B', 0, null)"));
    const AdminResult r = m_admin->copyBasicData(src, dst);
    ASSERT_TRUE(r.ok) << r.message.toStdString() << logText().toStdString();
    const RowPacket rows = account(dst)->query(
        QStringLiteral("select sn1, customerid, referbilltype, referbillid from aa_devicedetail order by sn1"));
    ASSERT_EQ(rows.rows.size(), 2);
    for (const auto &row : rows.rows) {
        SCOPED_TRACE(row[0].toString().toStdString());
        EXPECT_EQ(row[1].toInt(), 1);
        EXPECT_EQ(row[2].toInt(), 0);
        EXPECT_TRUE(row[3].isNull());
    }
    EXPECT_EQ(rows.rows[0][0].toString(), QStringLiteral("SN-A"));
}

TEST_P(AdminTest, DisableEnableAndDelete)
{
    const int id = create(QStringLiteral("停用"), QStringLiteral("Dis"));
    EXPECT_EQ(m_admin->setDisabled(id, false).message, QString()); // already in use: nothing
    EXPECT_EQ(m_admin->setDisabled(id, true).message, QStringLiteral("该帐套已停用！"));
    EXPECT_TRUE(m_admin->find(id)->disabled);
    EXPECT_EQ(m_admin->setDisabled(id, true).message, QString());
    EXPECT_TRUE(m_admin->list(true).isEmpty());
    EXPECT_EQ(m_admin->setDisabled(id, false).message, QStringLiteral("该帐套已启用！"));

    const QString name = m_admin->find(id)->dbName;
    const AdminResult r = m_admin->remove(id);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("删除帐套成功！"));
    EXPECT_FALSE(m_admin->find(id));
    EXPECT_FALSE(m_admin->env().databaseExists(name));
}

// The connections that the server's workers keep between calls never reach a deleted
// set: a new set made under the same database name is the new, empty one for them too.
TEST_P(AdminTest, ASetMadeAgainUnderADeletedSetsNameIsNewForTheWorkersToo)
{
    const QString name = dbName(QStringLiteral("Again"));
    auto make = [&] {
        const auto o = m_admin->create({QStringLiteral("再建"), name, QStringLiteral("系统管理员"), QStringLiteral("pw-1"),
                                        QStringLiteral("pw-1")});
        EXPECT_TRUE(o.result.ok) << o.result.message.toStdString() << " " << logText().toStdString();
        return o.id;
    };
    const int first = make();
    // A call of a client on this thread: the worker's connection stays open after it.
    db::Connection &worker = m_app->connection(m_app->databaseSettings(name));
    worker.exec(QStringLiteral("create table t_probe (v varchar(20))"));
    worker.exec(QStringLiteral("insert into t_probe values ('旧帐套')"));
    m_app->finishThreadCall();

    ASSERT_TRUE(m_admin->remove(first).ok);
    make();
    db::Connection &again = m_app->connection(m_app->databaseSettings(name));
    EXPECT_FALSE(again.tableExists(QStringLiteral("t_probe")));
    again.exec(QStringLiteral("insert into aa_staff (name, loginflag) values ('新人', 1)"));
    m_app->finishThreadCall();
    EXPECT_EQ(m_admin->env().openAccount(name)->scalar(QStringLiteral("select count(*) from aa_staff where name='新人'")).toInt(), 1);
}

// A set deleted while the workers that served it wait for their next call, as most of
// them do in a quiet shop (the pool hands a call to the worker that was idle last): the
// connections they kept to it close with it. Left for the end of a call that may not
// come for days, they held the deleted database's files on the disk (SQLite) and their
// ended sessions' sockets open.
TEST_P(AdminTest, ADeletedSetsConnectionsCloseOnTheIdleWorkersToo)
{
    const int id = create(QStringLiteral("闲置"), QStringLiteral("Idle"));
    const QString name = m_admin->find(id)->dbName;
    const auto descriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd"))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
            .size();
    };
    constexpr int kWorkers = 3;
    WorkerPool workers(kWorkers, QStringLiteral("idle"), [this] { m_app->releaseThreadConnections(); });
    const qsizetype before = descriptors();
    // One call on each worker at once, each ended (as a call's end does) before any
    // of them returns.
    std::mutex m;
    std::condition_variable changed;
    int ended = 0, gone = 0;
    for (int i = 0; i < kWorkers; ++i)
        workers.post([&] {
            m_app->connection(m_app->databaseSettings(name)).scalar(QStringLiteral("select count(*) from aa_staff"));
            m_app->finishThreadCall();
            std::unique_lock lock(m);
            ++ended;
            changed.notify_all();
            changed.wait(lock, [&] { return ended == kWorkers; });
            ++gone;
            changed.notify_all();
        });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return gone == kWorkers; }));
    }
    ASSERT_GT(descriptors(), before) << "the workers keep their connections between calls";
    ASSERT_TRUE(m_admin->remove(id).ok) << logText().toStdString();
    EXPECT_EQ(descriptors(), before);
    // A call that comes afterwards on one of them finds the set gone, as before.
    std::promise<bool> failed;
    workers.post([&] {
        bool refused = false;
        try {
            m_app->existingConnection(m_app->databaseSettings(name)).scalar(QStringLiteral("select 1"));
        } catch (const db::DbError &) {
            refused = true;
        }
        m_app->finishThreadCall();
        failed.set_value(refused);
    });
    EXPECT_TRUE(failed.get_future().get());
}

// A worker keeps its connection to a set, with a statement prepared on it, from one
// call to the next. After a restore its next call reads the restored set: on a
// connection opened afresh, since the one it kept reaches the content replaced (on
// PostgreSQL the restore ended it).
TEST_P(AdminTest, AWorkersNextCallAfterARestoreReadsTheRestoredSet)
{
    const int id = create(QStringLiteral("恢复后"), QStringLiteral("After"));
    const QString name = m_admin->find(id)->dbName;
    account(id)->exec(QStringLiteral("create table t_probe (k integer)"));
    account(id)->exec(QStringLiteral("insert into t_probe values (1), (2)"));
    const QString file = m_home.filePath(QStringLiteral("after.bak"));
    ASSERT_TRUE(m_admin->backup(id, file).ok);

    WorkerPool worker(1, QStringLiteral("after"), [this] { m_app->releaseThreadConnections(); });
    // One call on the worker: what body answers, or why it failed.
    const auto call = [&](const std::function<QString(db::Connection &)> &body) {
        std::promise<std::string> answered;
        worker.post([&] {
            QString out;
            try {
                out = body(m_app->connection(m_app->databaseSettings(name)));
            } catch (const std::exception &e) {
                out = QStringLiteral("failed: ") + errorText(e);
            }
            m_app->finishThreadCall();
            answered.set_value(out.toStdString());
        });
        return answered.get_future().get();
    };
    const QString count = QStringLiteral("select count(*) from t_probe where k > ?");
    EXPECT_EQ(call([&](db::Connection &c) {
                  c.exec(QStringLiteral("insert into t_probe values (3)"));
                  return c.scalar(count, {0}).toString();
              }),
              "3");

    ASSERT_TRUE(m_admin->restore(id, file).ok);
    EXPECT_EQ(call([&](db::Connection &c) { return c.scalar(count, {0}).toString(); }), "2");
    worker.stop();
}

TEST_P(AdminTest, ShrinkAndAttach)
{
    const int id = create(QStringLiteral("压缩"), QStringLiteral("Shr"));
    EXPECT_EQ(m_admin->shrink(id).message, QStringLiteral("压缩成功！"));
    EXPECT_EQ(m_admin->attach(id).message, QStringLiteral("数据库已存在，无需再附加！"));
}

// A shrink while another connection holds a transaction in the set: it finishes or
// fails with its message, and meanwhile a login to another database is not held up.
TEST_P(AdminTest, ShrinkBesideAnOpenTransactionLeavesOtherLoginsAlone)
{
    const int id = create(QStringLiteral("压缩旁"), QStringLiteral("Busy"));
    auto holder = account(id);
    holder->exec(QStringLiteral("begin"));
    holder->query(QStringLiteral("select count(*) from aa_company"));

    std::atomic<bool> done{false};
    AdminResult result;
    std::thread shrink([&] {
        result = m_admin->shrink(id);
        done = true;
    });
    if (GetParam() == db::Backend::PostgreSQL) {
        // Waits until the shrink queues for the held table (or has already ended).
        auto watch = db::Connection::open(db::forDatabase(m_app->options().dbServer, QStringLiteral("postgres")),
                                          db::uniqueConnectionName(QStringLiteral("watch")));
        while (!done && watch->scalar(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type='Lock' "
                                                     "and query like 'vacuum%'"))
                                .toInt() == 0)
            QThread::msleep(10);
        // The login of another database: the shared catalogs are not in the queue.
        auto other = db::Connection::open(m_app->databaseSettings(m_app->options().systemDbName),
                                          db::uniqueConnectionName(QStringLiteral("other")));
        EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from xt_sysinfo where sysinfoid=?"), {id}).toInt(), 1);
    }
    shrink.join();
    holder->exec(QStringLiteral("rollback"));
    if (!result.ok)
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("压缩失败！\n")) && result.message.size() > 6)
            << result.message.toStdString();
    else
        EXPECT_EQ(result.message, QStringLiteral("压缩成功！"));
    if (GetParam() == db::Backend::PostgreSQL)
        EXPECT_FALSE(result.ok) << "the held table was vacuumed anyway";
    // With the table free again the shrink goes through.
    EXPECT_EQ(m_admin->shrink(id).message, QStringLiteral("压缩成功！"));
}

TEST(BackupSchedule, TheNextRunIsTheNextTimeOfDayAfterNow)
{
    const QDate d(2026, 2, 28);
    struct Case {
        QTime at;
        QDateTime now, next;
    };
    const Case cases[] = {
        {QTime(0, 1), QDateTime(d, QTime(23, 59)), QDateTime(d.addDays(1), QTime(0, 1))},
        {QTime(23, 59), QDateTime(d, QTime(23, 59)), QDateTime(d.addDays(1), QTime(23, 59))},
        {QTime(23, 59), QDateTime(d, QTime(0, 1)), QDateTime(d, QTime(23, 59))},
        {QTime(0, 1), QDateTime(d, QTime(0, 1)), QDateTime(d.addDays(1), QTime(0, 1))},
        {QTime(0, 1), QDateTime(d, QTime(0, 0, 59)), QDateTime(d, QTime(0, 1))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextRun(c.at, c.now), c.next)
            << c.at.toString().toStdString() << " at " << c.now.toString().toStdString();
}

using vendrel::testing::ProcessZone;

// In a zone whose clock goes from 02:00 to 03:00 on 29 March 2026 and back from 03:00
// to 02:00 on 25 October: a time of day the change skips runs as far past the change as
// it lies in the skipped hour, and the run after it is the next day's at its time. An
// invalid moment was due at once and again after every run, all day long. (The autumn
// day's 02:30 comes twice; the scheduler backs a day up once.)
TEST(BackupSchedule, ATimeTheClockChangeSkipsRunsOnceAfterTheChange)
{
    const ProcessZone zone("Europe/Berlin");
    const QDate spring(2026, 3, 29), autumn(2026, 10, 25);
    struct Case {
        QTime at;
        QDateTime now, next;
    };
    const Case cases[] = {
        {QTime(2, 30), QDateTime(spring, QTime(1, 0)), QDateTime(spring, QTime(3, 30))},
        {QTime(2, 30), QDateTime(spring.addDays(-1), QTime(2, 30)), QDateTime(spring, QTime(3, 30))},
        {QTime(2, 30), QDateTime(spring, QTime(3, 30)), QDateTime(spring.addDays(1), QTime(2, 30))},
        {QTime(2, 30), QDateTime(spring, QTime(12, 0)), QDateTime(spring.addDays(1), QTime(2, 30))},
        {QTime(2, 0), QDateTime(spring, QTime(0, 0)), QDateTime(spring, QTime(3, 0))},
        {QTime(3, 0), QDateTime(spring, QTime(1, 0)), QDateTime(spring, QTime(3, 0))},
        {QTime(2, 30), QDateTime(autumn, QTime(12, 0)), QDateTime(autumn.addDays(1), QTime(2, 30))},
    };
    for (const Case &c : cases) {
        const QDateTime next = nextRun(c.at, c.now);
        EXPECT_TRUE(next.isValid()) << c.at.toString().toStdString() << " at " << c.now.toString().toStdString();
        EXPECT_EQ(next, c.next) << c.at.toString().toStdString() << " at " << c.now.toString().toStdString() << ": "
                                << next.toString(Qt::ISODate).toStdString();
    }
}

// A daily backup's folder is a full path on the server (a relative one would land the
// backups wherever the server was started from); a set removed meanwhile is not set. A
// refused schedule stores nothing.
TEST_P(AdminTest, AScheduleItRefusesStoresNothing)
{
    const int id = create(QStringLiteral("定时拒绝"), QStringLiteral("SchNo"));
    const AdminEnv env = m_admin->env();
    m_clock->set(QDateTime(QDate(2026, 2, 28), QTime(12, 0)));
    const QString folder = m_home.filePath(QStringLiteral("auto/"));
    // A folder under a plain file cannot be made.
    const QString plain = m_home.filePath(QStringLiteral("plain.txt"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        int id;
        QString folder, told;
        bool focusFolder;
    } cases[] = {
        {id, QStringLiteral("bak/"), QStringLiteral("备份路径必须是服务器上的完整路径，请重新输入！"), true},
        {id, QString(101, QLatin1Char('a')), QStringLiteral("备份路径太长，请重新输入！"), true},
        {id + 1000, folder, QStringLiteral("设置失败！"), false},
        {id, plain + QStringLiteral("/bak/"),
         QStringLiteral("设置失败！\n备份文件夹不能创建：") + plain + QStringLiteral("/bak/"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        const ScheduleSave s = saveSchedule(env, c.id, QTime(2, 0), c.folder, QTime(0, 0), QString());
        EXPECT_FALSE(s.saved);
        EXPECT_FALSE(s.result.ok);
        EXPECT_EQ(s.result.message, c.told);
        EXPECT_EQ(s.focusFolder, c.focusFolder);
        const auto row = m_admin->find(id);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->backupPath.isEmpty());
        EXPECT_FALSE(row->backupTime.isValid());
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "a folder made for a schedule that was not stored";
}

// The daily backup's folder is made when the schedule is stored. One that has gone
// since (a backup disk not mounted) fails the backup, told and logged once, and is not
// made again: the backups would go to whatever disk holds the path then, the
// administrator told that they were made.
TEST_P(AdminTest, ADailyBackupIntoAFolderThatHasGoneFailsAndIsTold)
{
    const int id = create(QStringLiteral("移动盘"), QStringLiteral("Usb"));
    const AdminEnv env = m_admin->env();
    const QString disk = m_home.filePath(QStringLiteral("usb"));
    const QString folder = disk + QStringLiteral("/bak/");
    const QDate day(2026, 4, 6);
    m_clock->set(QDateTime(day, QTime(12, 0)));
    ASSERT_TRUE(saveSchedule(env, id, QTime(2, 0), folder, QTime(), QString()).saved);
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "made when stored";

    ASSERT_TRUE(QDir(disk).removeRecursively());
    // The time changed while the disk is away: stored, and the folder is not made.
    ASSERT_TRUE(saveSchedule(env, id, QTime(2, 30), folder, QTime(2, 0), folder).saved);
    EXPECT_FALSE(QFileInfo::exists(disk));
    ASSERT_TRUE(saveSchedule(env, id, QTime(2, 0), folder, QTime(2, 30), folder).saved);
    BackupScheduler sched(env);
    sched.reload();
    QList<AdminResult> finished;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int, bool ok, const QString &m) {
        finished << AdminResult{ok, m};
    });
    const qsizetype lines = vendrel::server::testing::errorLogLines(m_app->errorLog()).size();
    m_clock->set(QDateTime(day.addDays(1), QTime(2, 0)));
    sched.runDue();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0].ok);
    EXPECT_EQ(finished[0].message, QStringLiteral("备份失败！\n备份文件夹不存在：") + QDir::cleanPath(folder));
    const QStringList log = vendrel::server::testing::errorLogLines(m_app->errorLog());
    ASSERT_EQ(log.size(), lines + 1) << logText().toStdString();
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("错误代码：20004"))) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains(QStringLiteral("定位：自动备份"))) << log.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(disk)) << "the folder was made again";

    // The disk is back: the next day's backup goes into it.
    ASSERT_TRUE(QDir().mkpath(folder));
    m_clock->set(QDateTime(day.addDays(2), QTime(2, 0)));
    sched.runDue();
    ASSERT_EQ(finished.size(), 2);
    EXPECT_TRUE(finished[1].ok) << finished[1].message.toStdString();
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, m_admin->find(id)->dbName, day.addDays(2))));
}

// A daily backup's folder that is no full path of the server (kept from before the
// dialog refused one, or written into the table by hand) fails the backup, told and
// logged once; the backup does not land under the server's working folder.
TEST_P(AdminTest, ADailyBackupIntoAFolderThatIsNoFullPathFailsAndIsTold)
{
    const int id = create(QStringLiteral("相对路径"), QStringLiteral("Rel"));
    const QDate day(2026, 4, 6);
    m_clock->set(QDateTime(day, QTime(1, 0)));
    const QString folder = QStringLiteral("rel-bak-") + m_tag + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto dropFolder = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    m_admin->env().openSystem()->exec(QStringLiteral("update xt_sysinfo set bakdate=?, bakpath=? where sysinfoid=?"),
                                      {QStringLiteral("2026-04-06 02:00:00"), folder, id});
    BackupScheduler sched(m_admin->env());
    sched.reload();
    QList<AdminResult> finished;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int, bool ok, const QString &m) {
        finished << AdminResult{ok, m};
    });
    const qsizetype lines = vendrel::server::testing::errorLogLines(m_app->errorLog()).size();
    m_clock->set(QDateTime(day, QTime(2, 0)));
    sched.runDue();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0].ok);
    EXPECT_EQ(finished[0].message, QStringLiteral("备份失败！\n备份文件夹不是服务器上的完整路径：") + folder);
    EXPECT_EQ(vendrel::server::testing::errorLogLines(m_app->errorLog()).size(), lines + 1) << logText().toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "the backup went under the working folder";
}

TEST_P(AdminTest, ScheduleIsStoredAndFiresInsideTheServer)
{
    const int id = create(QStringLiteral("定时"), QStringLiteral("Sch"));
    const AdminEnv env = m_admin->env();
    const QString folder = m_home.filePath(QStringLiteral("auto/"));
    const QDate day(2026, 2, 28);
    m_clock->set(QDateTime(day, QTime(23, 59)));

    // Unchanged: nothing stored.
    ScheduleSave s = saveSchedule(env, id, QTime(0, 0), QString(), QTime(0, 0), QString());
    EXPECT_FALSE(s.saved);
    EXPECT_EQ(saveSchedule(env, id, QTime(1, 0), QString(101, QLatin1Char('a')), QTime(0, 0), QString()).result.message,
              QStringLiteral("备份路径太长，请重新输入！"));
    QString norm;
    EXPECT_EQ(checkChosenFolder(QString(), &norm).message, QStringLiteral("路径不能为空，请重新选择！"));
    ASSERT_TRUE(checkChosenFolder(QStringLiteral("/srv/bak"), &norm).ok);
    EXPECT_EQ(norm, QStringLiteral("/srv/bak/"));

    // Daily at 00:01, set at 23:59: the first run is two minutes away, the next day.
    s = saveSchedule(env, id, QTime(0, 1), folder, QTime(0, 0), QString());
    ASSERT_TRUE(s.saved) << s.result.message.toStdString();
    EXPECT_EQ(s.result.message, QStringLiteral("设置成功！"));
    EXPECT_EQ(m_admin->find(id)->backupPath, folder);

    BackupScheduler sched(env);
    sched.reload();
    EXPECT_EQ(sched.armedCount(), 1);
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(day.addDays(1), QTime(0, 1)));
    QList<bool> finished;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int, bool ok, const QString &) { finished << ok; });
    m_clock->set(QDateTime(day.addDays(1), QTime(0, 0, 58)));
    sched.runDue();
    EXPECT_TRUE(finished.isEmpty()) << "ran before its time";
    m_clock->set(QDateTime(day.addDays(1), QTime(0, 1)));
    sched.runDue();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0]) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, m_admin->find(id)->dbName, day.addDays(1))));
    // Armed again for the next day, and not run twice.
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(day.addDays(2), QTime(0, 1)));
    sched.runDue();
    EXPECT_EQ(finished.size(), 1);

    // Moved to 23:59 at 00:01: the same day.
    s = saveSchedule(env, id, QTime(23, 59), folder, QTime(0, 1), folder);
    ASSERT_TRUE(s.saved);
    sched.reload();
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(day.addDays(1), QTime(23, 59)));

    // An empty folder switches the daily backup off.
    s = saveSchedule(env, id, QTime(3, 0), QString(), QTime(23, 59), folder);
    ASSERT_TRUE(s.saved);
    sched.reload();
    EXPECT_EQ(sched.armedCount(), 0);
}

// A time that is no time of day (a hand-typed 25:00, or none) with a folder is refused:
// stored, it left the folder in place and a bakdate no schedule reads, so the daily
// backup was off while the window showed it set.
TEST_P(AdminTest, ABackupTimeThatIsNoTimeOfDayIsRefusedAndTheScheduleStays)
{
    const int id = create(QStringLiteral("定时坏"), QStringLiteral("SchBad"));
    const AdminEnv env = m_admin->env();
    const QString folder = m_home.filePath(QStringLiteral("auto/"));
    const QString other = m_home.filePath(QStringLiteral("other/"));
    m_clock->set(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    ASSERT_TRUE(saveSchedule(env, id, QTime(2, 0), folder, QTime(0, 0), QString()).saved);

    for (const QTime &bad : {QTime(25, 0), QTime(12, 60), QTime()}) {
        SCOPED_TRACE(bad.isNull() ? "null" : "invalid");
        const ScheduleSave s = saveSchedule(env, id, bad, other, QTime(2, 0), folder);
        EXPECT_FALSE(s.saved);
        EXPECT_FALSE(s.result.ok);
        EXPECT_EQ(s.result.message, QStringLiteral("备份时间不正确，请重新输入！"));
        const auto row = m_admin->find(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->backupPath, folder);
        EXPECT_EQ(row->backupTime, QTime(2, 0));
    }
    BackupScheduler sched(env);
    sched.reload();
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(QDate(2026, 3, 3), QTime(2, 0)));

    // Without a folder the time is not kept: the daily backup is switched off.
    EXPECT_TRUE(saveSchedule(env, id, QTime(), QString(), QTime(2, 0), folder).saved);
    EXPECT_TRUE(m_admin->find(id)->backupPath.isEmpty());
}

// The server's clock is put right: forward, the missed backup runs once; back (a clock
// that ran a month ahead is corrected), the daily backup goes on by the clock as it now
// stands and does not wait for the date the wrong clock had reached.
TEST_P(AdminTest, ScheduledBackupFollowsAClockPutForwardOrBack)
{
    const int id = create(QStringLiteral("时钟"), QStringLiteral("Clk"));
    const AdminEnv env = m_admin->env();
    const QString folder = m_home.filePath(QStringLiteral("clk/"));
    const QString dbName = m_admin->find(id)->dbName;
    const QDate day(2026, 5, 10);
    m_clock->set(QDateTime(day, QTime(12, 0)));
    ASSERT_TRUE(saveSchedule(env, id, QTime(2, 0), folder, QTime(), QString()).saved);
    BackupScheduler sched(env);
    sched.reload();
    QList<bool> finished;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int, bool ok, const QString &) { finished << ok; });

    // Forward by three days: one backup, armed for the day after.
    m_clock->set(QDateTime(day.addDays(3), QTime(9, 0)));
    sched.runDue();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0]) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, dbName, day.addDays(3))));
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(day.addDays(4), QTime(2, 0)));

    // Back by a month: nothing is due now, the next backup is the coming 02:00.
    const QDate back = day.addDays(-30);
    m_clock->set(QDateTime(back, QTime(12, 0)));
    sched.runDue();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(back.addDays(1), QTime(2, 0)));
    m_clock->set(QDateTime(back.addDays(1), QTime(2, 0)));
    sched.runDue();
    ASSERT_EQ(finished.size(), 2);
    EXPECT_TRUE(finished[1]) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, dbName, back.addDays(1))));
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(back.addDays(2), QTime(2, 0)));
}

// The daily backup at 02:30 on the day the clock skips from 02:00 to 03:00: nothing runs
// before the change, one backup after it, and the schedule is armed for the next day's
// 02:30, not again at once.
TEST_P(AdminTest, TheDayTheClockSkipsTheBackupTimeHasOneBackupAfterTheChange)
{
    const ProcessZone zone("Europe/Berlin");
    const int id = create(QStringLiteral("夏令时"), QStringLiteral("Dst"));
    const AdminEnv env = m_admin->env();
    const QString folder = m_home.filePath(QStringLiteral("dst/"));
    const QString dbName = m_admin->find(id)->dbName;
    const QDate spring(2026, 3, 29);
    m_clock->set(QDateTime(spring.addDays(-1), QTime(12, 0)));
    ASSERT_TRUE(saveSchedule(env, id, QTime(2, 30), folder, QTime(), QString()).saved);
    BackupScheduler sched(env);
    QList<bool> finished;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int, bool ok, const QString &) { finished << ok; });

    // The schedule read again in the night before the change.
    m_clock->set(QDateTime(spring, QTime(1, 0)));
    sched.reload();
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(spring, QTime(3, 30)));
    sched.runDue();
    EXPECT_TRUE(finished.isEmpty()) << "ran before its time";

    m_clock->set(QDateTime(spring, QTime(3, 30)));
    sched.runDue();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0]) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, dbName, spring)));
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(spring.addDays(1), QTime(2, 30)));
    m_clock->set(QDateTime(spring, QTime(3, 31)));
    sched.runDue();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(spring.addDays(1), QTime(2, 30)));
}

// The clock is put back by less than a day after the daily backup ran (a clock that ran
// fast is corrected): that day is not backed up a second time, at the wake-up nor after
// the schedule is read again; the next day's backup runs at its time. Across midnight too.
// The daily backup at 02:30 on the day the clock goes back from 03:00 to 02:00, and
// 02:30 comes twice: one backup at the first, none at the second, and the next at the
// next day's 02:30. Two sets whose times lie close together each get theirs once.
TEST_P(AdminTest, TheDayTheClockGoesBackHasOneBackupAndCloseTimesOneEach)
{
    const ProcessZone zone("Europe/Berlin");
    const int id = create(QStringLiteral("冬令时"), QStringLiteral("Fall"));
    const int near = create(QStringLiteral("紧挨"), QStringLiteral("Near"));
    const AdminEnv env = m_admin->env();
    const QString folder = m_home.filePath(QStringLiteral("fall/"));
    const QDate autumn(2026, 10, 25);
    const QDateTime first = QDateTime(autumn, QTime(0, 30), Qt::UTC).toLocalTime();  // 02:30 summer time
    const QDateTime second = QDateTime(autumn, QTime(1, 30), Qt::UTC).toLocalTime(); // 02:30 winter time
    ASSERT_EQ(first.time(), QTime(2, 30));
    ASSERT_EQ(second.time(), QTime(2, 30));
    m_clock->set(QDateTime(autumn.addDays(-1), QTime(12, 0)));
    ASSERT_TRUE(saveSchedule(env, id, QTime(2, 30), folder, QTime(), QString()).saved);
    ASSERT_TRUE(saveSchedule(env, near, QTime(2, 30, 40), folder, QTime(), QString()).saved);
    BackupScheduler sched(env);
    sched.reload();
    QList<int> ran;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int set, bool ok, const QString &m) {
        EXPECT_TRUE(ok) << m.toStdString();
        ran << set;
    });
    const struct {
        QDateTime at;
        QList<int> ran;
    } steps[] = {
        {first.addSecs(-2), {}},          {first, {id}},
        {first.addSecs(20), {id}},        {first.addSecs(40), {id, near}},
        {first.addSecs(41), {id, near}},  {second, {id, near}},
        {second.addSecs(40), {id, near}}, {second.addSecs(3600), {id, near}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.at.toString(Qt::ISODate).toStdString());
        m_clock->set(step.at);
        sched.runDue();
        EXPECT_EQ(ran, step.ran);
    }
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(autumn.addDays(1), QTime(2, 30)));
    EXPECT_EQ(sched.nextRunOf(near), QDateTime(autumn.addDays(1), QTime(2, 30, 40)));
    for (int set : {id, near})
        EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, m_admin->find(set)->dbName, autumn)));
}

TEST_P(AdminTest, ADayBackedUpIsNotBackedUpAgainWhenTheClockIsPutBack)
{
    const int id = create(QStringLiteral("回拨"), QStringLiteral("Back"));
    const AdminEnv env = m_admin->env();
    const QString dbName = m_admin->find(id)->dbName;
    struct Case {
        QTime at;          // the daily backup's time
        QDateTime ran;     // when it ran
        QDateTime putBack; // the clock afterwards
        QDate day;         // the day it ran for
    };
    const QDate d(2026, 7, 14);
    const Case cases[] = {
        {QTime(2, 0), QDateTime(d, QTime(2, 0)), QDateTime(d, QTime(1, 30)), d},
        {QTime(0, 0), QDateTime(d, QTime(0, 0)), QDateTime(d.addDays(-1), QTime(23, 30)), d},
        {QTime(0, 0), QDateTime(d.addDays(-1), QTime(23, 59, 59, 500)), QDateTime(d.addDays(-1), QTime(23, 0)), d},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ran.toString(Qt::ISODateWithMs).toStdString());
        const QString folder = m_home.filePath(QStringLiteral("back%1/").arg(++n));
        m_clock->set(c.ran.addSecs(-3 * 3600));
        ASSERT_TRUE(saveSchedule(env, id, c.at, folder, c.at.addSecs(60), QString()).saved);
        BackupScheduler sched(env);
        sched.reload();
        QList<bool> finished;
        QObject::connect(&sched, &BackupScheduler::backupFinished,
                         [&](int, bool ok, const QString &) { finished << ok; });
        m_clock->set(c.ran);
        sched.runDue();
        ASSERT_EQ(finished.size(), 1);
        EXPECT_TRUE(finished[0]) << logText().toStdString();
        EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, dbName, c.day)));

        m_clock->set(c.putBack);
        sched.runDue();
        sched.reload();
        m_clock->set(QDateTime(c.day, c.at));
        sched.runDue();
        EXPECT_EQ(finished.size(), 1) << "the same day backed up again";
        EXPECT_EQ(sched.nextRunOf(id), QDateTime(c.day.addDays(1), c.at));

        m_clock->set(QDateTime(c.day.addDays(1), c.at));
        sched.runDue();
        ASSERT_EQ(finished.size(), 2);
        EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, dbName, c.day.addDays(1))));
    }
}

// A set removed, disabled or whose daily backup was switched off while the account-set
// window was open (the schedule is read again when it closes) reaches its time: no
// backup is made and no failure is told or logged, and its run is dropped.
TEST_P(AdminTest, ARunOfASetThatHasNoDailyBackupAnyMoreTellsNothing)
{
    const AdminEnv env = m_admin->env();
    const QDate day(2026, 10, 12);
    const struct {
        const char *base;
        std::function<void(int id)> change;
    } cases[] = {
        {"Gone", [&](int id) { ASSERT_TRUE(m_admin->remove(id).ok); }},
        {"Off", [&](int id) { ASSERT_TRUE(m_admin->setDisabled(id, true).ok); }},
        {"NoFolder",
         [&](int id) {
             ASSERT_TRUE(saveSchedule(env, id, QTime(), QString(), QTime(2, 0), m_admin->find(id)->backupPath).saved);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.base);
        m_clock->set(QDateTime(day, QTime(12, 0)));
        const int id = create(QString::fromLatin1(c.base), QString::fromLatin1(c.base));
        const QString folder = m_home.filePath(QStringLiteral("%1/").arg(QString::fromLatin1(c.base)));
        ASSERT_TRUE(saveSchedule(env, id, QTime(2, 0), folder, QTime(), QString()).saved);
        BackupScheduler sched(env);
        sched.reload();
        ASSERT_EQ(sched.armedCount(), 1);
        QList<bool> finished;
        QObject::connect(&sched, &BackupScheduler::backupFinished,
                         [&](int, bool ok, const QString &) { finished << ok; });
        c.change(id);
        const qsizetype lines = vendrel::server::testing::errorLogLines(m_app->errorLog()).size();
        m_clock->set(QDateTime(day.addDays(1), QTime(2, 0)));
        sched.runDue();
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_EQ(vendrel::server::testing::errorLogLines(m_app->errorLog()).size(), lines) << logText().toStdString();
        EXPECT_EQ(sched.armedCount(), 0);
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
}

// A run made late across midnight (another set's long backup, or a long command of the
// window, held the main thread past its time) is the backup of its own day, and the next
// day's backup runs at its time: filed under the next day, it was taken for that day's,
// which was then not made.
TEST_P(AdminTest, ARunMadeLateAcrossMidnightIsItsOwnDaysBackup)
{
    const int id = create(QStringLiteral("迟到"), QStringLiteral("Late"));
    const AdminEnv env = m_admin->env();
    const QString folder = m_home.filePath(QStringLiteral("late/"));
    const QString dbName = m_admin->find(id)->dbName;
    const QDate day(2026, 9, 30);
    m_clock->set(QDateTime(day, QTime(12, 0)));
    ASSERT_TRUE(saveSchedule(env, id, QTime(23, 50), folder, QTime(), QString()).saved);
    BackupScheduler sched(env);
    sched.reload();
    QList<bool> finished;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int, bool ok, const QString &) { finished << ok; });

    m_clock->set(QDateTime(day.addDays(1), QTime(0, 20)));
    sched.runDue();
    ASSERT_EQ(finished, QList<bool>{true}) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, dbName, day)));
    EXPECT_FALSE(QFile::exists(scheduledBackupFile(folder, dbName, day.addDays(1))));
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(day.addDays(1), QTime(23, 50)));

    m_clock->set(QDateTime(day.addDays(1), QTime(23, 50)));
    sched.runDue();
    ASSERT_EQ(finished, (QList<bool>{true, true})) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, dbName, day.addDays(1))));
}

// The schedule read again (the account-set window closed) after a run fell due and
// before the timer woke for it (the main thread was busy with a long restore at its
// time): the run stays due and is made once, not left for the next day.
TEST_P(AdminTest, AScheduleReadAgainWhileARunIsDueKeepsItDue)
{
    const int id = create(QStringLiteral("忙时"), QStringLiteral("Busy"));
    const AdminEnv env = m_admin->env();
    const QString folder = m_home.filePath(QStringLiteral("busy/"));
    const QDate day(2026, 8, 20);
    m_clock->set(QDateTime(day, QTime(1, 0)));
    ASSERT_TRUE(saveSchedule(env, id, QTime(2, 0), folder, QTime(), QString()).saved);
    BackupScheduler sched(env);
    sched.reload();
    QList<bool> finished;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int, bool ok, const QString &) { finished << ok; });

    m_clock->set(QDateTime(day, QTime(2, 10)));
    sched.reload();
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(day, QTime(2, 0)));
    sched.runDue();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0]) << logText().toStdString();
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, m_admin->find(id)->dbName, day)));
    sched.reload();
    sched.runDue();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(day.addDays(1), QTime(2, 0)));
}

// The schedule read at the server's start: a set whose last time (today's when it has
// passed, else yesterday's) passed while the server was down is backed up at once,
// once, filed under that day; a set whose last time has its backup (made before a
// restart) waits for its next time. A server switched off every evening, its backup
// time in the evening, makes the evening's backup the next morning. A second start the
// same day backs nothing up again.
TEST_P(AdminTest, ADailyBackupMissedWhileTheServerWasDownRunsOnceAtItsStart)
{
    const AdminEnv env = m_admin->env();
    const QDate day(2026, 6, 3);
    m_clock->set(QDateTime(day.addDays(-2), QTime(12, 0)));
    struct Set {
        const char *name, *base;
        QTime at;
        QDate made;     // the day of the backup made before the start (none: null)
        QDate ranFor;   // the day of the backup made at the start (none: null)
        QDateTime next; // the run after the start's
    };
    const QDateTime start(day, QTime(8, 0));
    const Set sets[] = {
        {"凌晨错过", "Night", QTime(2, 0), QDate(), day, QDateTime(day.addDays(1), QTime(2, 0))},
        {"凌晨已备", "NightMade", QTime(2, 0), day, QDate(), QDateTime(day.addDays(1), QTime(2, 0))},
        {"晚上错过", "Evening", QTime(20, 0), QDate(), day.addDays(-1), QDateTime(day, QTime(20, 0))},
        {"晚上已备", "EveningMade", QTime(20, 0), day.addDays(-1), QDate(), QDateTime(day, QTime(20, 0))},
    };
    QList<int> ids;
    QMap<int, QString> folders;
    for (const Set &c : sets) {
        const int id = create(QString::fromUtf8(c.name), QString::fromLatin1(c.base));
        ids << id;
        folders[id] = m_home.filePath(QStringLiteral("start/%1/").arg(QString::fromLatin1(c.base)));
        ASSERT_TRUE(saveSchedule(env, id, c.at, folders[id], QTime(), QString()).saved);
        if (c.made.isValid())
            ASSERT_TRUE(m_admin->backup(id, scheduledBackupFile(folders[id], m_admin->find(id)->dbName, c.made)).ok)
                << logText().toStdString();
    }

    m_clock->set(start);
    BackupScheduler sched(env);
    sched.reloadAtStart();
    QList<int> ran;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int id, bool ok, const QString &m) {
        EXPECT_TRUE(ok) << m.toStdString();
        ran << id;
    });
    sched.runDue();
    QList<int> missed;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const Set &c = sets[i];
        SCOPED_TRACE(c.base);
        const int id = ids[i];
        if (c.ranFor.isValid()) {
            missed << id;
            EXPECT_TRUE(QFile::exists(scheduledBackupFile(folders[id], m_admin->find(id)->dbName, c.ranFor)));
        }
        EXPECT_EQ(QDir(folders[id]).entryList(QDir::Files).size(), 1)
            << QDir(folders[id]).entryList(QDir::Files).join(' ').toStdString();
        EXPECT_EQ(sched.nextRunOf(id), c.next);
    }
    EXPECT_EQ(ran, missed);
    sched.runDue();
    EXPECT_EQ(ran, missed);

    // Started again later that day: nothing is due at once.
    m_clock->set(start.addSecs(3600));
    BackupScheduler again(env);
    again.reloadAtStart();
    QObject::connect(&again, &BackupScheduler::backupFinished, [&](int id, bool, const QString &) { ran << id; });
    again.runDue();
    EXPECT_EQ(ran, missed);
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_EQ(again.nextRunOf(ids[i]), sets[i].next) << sets[i].base;

    // The evening's backup the next evening is that day's own.
    m_clock->set(QDateTime(day, QTime(20, 0)));
    again.runDue();
    EXPECT_EQ(ran.size(), missed.size() + 2);
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folders[ids[2]], m_admin->find(ids[2])->dbName, day)));
}

// A daily backup at midnight woken a moment early (the scheduler's coarse timer may be
// up to a second early) is the backup of the day that begins, on the last day of a
// month and of the year too: each day keeps a file of its own and none replaces the
// day before's. A late wake-up files it under the day it ran.
TEST_P(AdminTest, AMidnightBackupWokenEarlyIsFiledUnderTheDayItBelongsTo)
{
    const int id = create(QStringLiteral("午夜"), QStringLiteral("Mid"));
    const AdminEnv env = m_admin->env();
    const QString folder = m_home.filePath(QStringLiteral("mid/"));
    const QString dbName = m_admin->find(id)->dbName;
    m_clock->set(QDateTime(QDate(2026, 1, 30), QTime(12, 0)));
    ASSERT_TRUE(saveSchedule(env, id, QTime(0, 0), folder, QTime(12, 0), QString()).saved);
    BackupScheduler sched(env);
    sched.reload();
    QList<bool> finished;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int, bool ok, const QString &) { finished << ok; });
    struct Wake {
        QDateTime at;
        QDate file;
    };
    const Wake wakes[] = {
        {QDateTime(QDate(2026, 1, 31), QTime(0, 0, 0, 300)), QDate(2026, 1, 31)},
        {QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59, 400)), QDate(2026, 2, 1)},
        {QDateTime(QDate(2026, 2, 2), QTime(0, 0, 1)), QDate(2026, 2, 2)},
        {QDateTime(QDate(2026, 2, 2), QTime(23, 59, 59, 900)), QDate(2026, 2, 3)},
    };
    for (const Wake &w : wakes) {
        SCOPED_TRACE(w.at.toString(Qt::ISODateWithMs).toStdString());
        m_clock->set(w.at);
        const qsizetype before = finished.size();
        sched.runDue();
        ASSERT_EQ(finished.size(), before + 1);
        EXPECT_TRUE(finished.last()) << logText().toStdString();
        EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, dbName, w.file)));
        EXPECT_EQ(sched.nextRunOf(id), QDateTime(w.file.addDays(1), QTime(0, 0)));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4) << QDir(folder).entryList(QDir::Files).join(' ').toStdString();

    // Across the year's end.
    m_clock->set(QDateTime(QDate(2026, 12, 31), QTime(12, 0)));
    sched.reload();
    m_clock->set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 500)));
    sched.runDue();
    EXPECT_TRUE(QFile::exists(scheduledBackupFile(folder, dbName, QDate(2027, 1, 1))));
    EXPECT_FALSE(QFile::exists(scheduledBackupFile(folder, dbName, QDate(2026, 12, 31))));
    EXPECT_EQ(sched.nextRunOf(id), QDateTime(QDate(2027, 1, 2), QTime(0, 0)));
}

TEST_P(AdminTest, QueryDebuggerIsReadOnlyUnlessAWriteIsConfirmed)
{
    const int id = create(QStringLiteral("调试"), QStringLiteral("Dbg"));
    account(id)->exec(QStringLiteral("create table t_q (k integer, note varchar(20))"));
    account(id)->exec(QStringLiteral("insert into t_q values (1, '12:30:00')"));
    QueryDebugger qd(m_admin->env());
    ASSERT_EQ(qd.accountSets().size(), 1);

    EXPECT_EQ(qd.run(0, QStringLiteral("select 1"), false).message, QStringLiteral("请选择帐套名称！"));
    EXPECT_EQ(qd.run(id, QStringLiteral("  "), false).message, QStringLiteral("请输入您要查询的内容！"));

    QueryRun r = qd.run(id, QStringLiteral("select k, note from t_q where note = '12:30:00'"), false);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.hasRows);
    EXPECT_EQ(r.rows.rows.size(), 1);
    EXPECT_EQ(r.status, QStringLiteral("批查询完成。"));

    // A write needs the confirmation and runs nothing before it.
    r = qd.run(id, QStringLiteral("select 1; update t_q set k=k+1"), false);
    EXPECT_TRUE(r.needsWriteConfirmation);
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select k from t_q")).toInt(), 1);
    // Statements that read, several in one batch; nothing of them is kept.
    r = qd.run(id, QStringLiteral("with x as (select 1 as a) select * from x; select 2 as b"), false);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows.fields.value(0).name, QStringLiteral("b"));
    // A large result: its first rows, no more read.
    const QString numbers =
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "select i from n");
    for (const qint64 n : {kDebuggerMaxRows, kDebuggerMaxRows + 1}) {
        r = qd.run(id, numbers.arg(n), false);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.rows.rows.size(), kDebuggerMaxRows);
        EXPECT_EQ(r.truncated, n > kDebuggerMaxRows);
    }

    r = qd.run(id, QStringLiteral("update t_q set k=k+1"), true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.affected, 1);
    EXPECT_FALSE(r.hasRows);
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select k from t_q")).toInt(), 2); // once

    // A WITH list before a write makes the statement a write: asked for, then done once.
    const QString withInsert = QStringLiteral("with n(k) as (select 5) insert into t_q (k, note) select k, 'w' from n");
    const QString written = QStringLiteral("select count(*) from t_q where note = 'w'");
    r = qd.run(id, withInsert, false);
    EXPECT_TRUE(r.needsWriteConfirmation);
    EXPECT_EQ(account(id)->scalar(written).toInt(), 0);
    r = qd.run(id, withInsert, true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(account(id)->scalar(written).toInt(), 1);
    account(id)->exec(QStringLiteral("delete from t_q where note = 'w'"));

    // A batch that would end the run's transaction halfway is not run: a failure after
    // its COMMIT would undo only what came after it.
    for (const bool allowWrite : {false, true}) {
        r = qd.run(id, QStringLiteral("update t_q set k=99; commit; insert into no_such_table values (1)"), allowWrite);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.needsWriteConfirmation);
        EXPECT_EQ(r.message,
                  QStringLiteral("批查询中不能有事务语句（BEGIN、COMMIT、ROLLBACK 等），每次运行本身就是一个事务！"));
        EXPECT_EQ(account(id)->scalar(QStringLiteral("select k from t_q")).toInt(), 2);
    }

    r = qd.run(id, QStringLiteral("select * from no_such_table"), false);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.status, QStringLiteral("批查询出错。"));

    // A failing statement rolls the whole batch back.
    r = qd.run(id, QStringLiteral("update t_q set k=10; insert into no_such_table values (1)"), true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(account(id)->scalar(QStringLiteral("select k from t_q")).toInt(), 2);

    // A disabled set is not offered and stops silently.
    m_admin->setDisabled(id, true);
    EXPECT_TRUE(qd.accountSets().isEmpty());
    r = qd.run(id, QStringLiteral("select 1"), false);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.isEmpty() && r.error.isEmpty());
}

// A confirmed batch of the query debugger may write the set's tables in ways its
// statements' words do not tell (a comment before the verb, a WITH before it, a
// PostgreSQL DO block): a list's count the server kept before is not answered after it.
TEST_P(AdminTest, AConfirmedDebuggerBatchForgetsTheCountsKeptOfTheSet)
{
    const int id = create(QStringLiteral("改数"), QStringLiteral("Fix"));
    const bool pg = GetParam() == db::Backend::PostgreSQL;
    QueryDebugger qd(m_admin->env());
    const QString sql = QStringLiteral("select count(*) from aa_worktype");
    const auto counted = [&] {
        auto c = account(id);
        return queries::countcache::count(*c, gatecache::forConnection(*c)->catalogue(), sql, {}, -1,
                                          [&] { return c->scalar(sql).toLongLong(); });
    };
    struct Batch {
        const char *what;
        const char *sql;
        qint64 count; // after the batch
        bool pgOnly = false;
    } const batches[] = {
        {"a comment line first", "-- 补录\ninsert into aa_worktype (name) values ('上门')", 1},
        {"a block comment first", "/* 补录 */ insert into aa_worktype (name) values ('送修')", 2},
        {"a WITH first", "with n(name) as (select '寄修') insert into aa_worktype (name) select name from n", 3},
        {"a DO block", "do $$ begin delete from aa_worktype where name = '上门'; end $$", 2, true},
    };
    for (const Batch &b : batches) {
        if (b.pgOnly && !pg)
            continue;
        SCOPED_TRACE(b.what);
        const qint64 before = account(id)->scalar(sql).toLongLong();
        EXPECT_EQ(counted(), before);
        const QueryRun r = qd.run(id, QString::fromUtf8(b.sql), true);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(account(id)->scalar(sql).toLongLong(), b.count);
        EXPECT_EQ(counted(), b.count) << "the count kept before the batch";
    }
}

TEST_P(AdminTest, StoppedServiceServesOnlyTheConnectionChecks)
{
    QString why;
    auto fx = vendrel::server::testing::ServerFixture::create(GetParam(), &why);
    if (!fx)
        VENDREL_SKIP_OR_FAIL(GetParam(), why);
    int innerCalls = 0;
    fx->dispatcher().setAdmission(serviceGate(fx->app(), [&](Session &, int) -> std::optional<QString> {
        ++innerCalls;
        return std::nullopt;
    }));
    fx->app().setServiceStarted(false);
    QVariantList args;
    EXPECT_FALSE(fx->call(AA_CheckConn, args).fault);
    QVariantList notice{QVariant(QStringList{QStringLiteral("0")}), QVariant(), QVariant()};
    auto o = fx->call(OA_OPnotice, notice);
    EXPECT_EQ(o.status, E_FAIL_);
    EXPECT_EQ(notice[2].toList().value(0).toString(), kServiceStoppedText);
    EXPECT_EQ(innerCalls, 1); // only the connection check reached the login gate

    fx->app().setServiceStarted(true);
    QVariantList notice2{QVariant(QStringList{QStringLiteral("0")}), QVariant(), QVariant()};
    fx->call(OA_OPnotice, notice2);
    EXPECT_EQ(innerCalls, 2);
}

// The database under the backup timer goes away: the SQLite data folder is removed,
// the PostgreSQL server (one of this test's own) is stopped. The timer's work logs
// and returns; the schedule stays armed, also when it cannot be read again.
class LostDatabaseTest : public ::testing::TestWithParam<db::Backend> {};

TEST_P(LostDatabaseTest, TheBackupTimerOutlivesItsDatabase)
{
    QTemporaryDir home;
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 2, 28), QTime(23, 59)));
    ServerOptions opt;
    opt.home = home.path();
    opt.clock = clock;
    opt.systemDbName = QStringLiteral("lost_sys");
    std::unique_ptr<vendrel::testing::PgCluster> own;
    const QString pgDir =
        QDir::tempPath() + QStringLiteral("/vendrel-pg-lost-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (GetParam() == db::Backend::PostgreSQL) {
        QString err;
        own = vendrel::testing::PgCluster::start(pgDir, &err);
        if (!own)
            VENDREL_SKIP_OR_FAIL(GetParam(), err);
        opt.dbServer = own->serverSettings();
    } else {
        opt.dbServer.backend = db::Backend::SQLite;
        opt.dbServer.path = home.filePath(QStringLiteral("data"));
    }
    AppServer app(opt);
    app.prepareSystemDatabase();
    app.resetSystemConnection();
    const AdminEnv env = AdminEnv::fromApp(app);
    AccountSetAdmin admin(env);
    const auto made = admin.create({QStringLiteral("将失"), QStringLiteral("lost_set"), QStringLiteral("系统管理员"),
                                    QStringLiteral("pw"), QStringLiteral("pw")});
    ASSERT_TRUE(made.result.ok) << made.result.message.toStdString();
    ASSERT_TRUE(
        saveSchedule(env, made.id, QTime(0, 1), home.filePath(QStringLiteral("bak/")), QTime(), QString()).saved);
    BackupScheduler sched(env);
    sched.reload();
    ASSERT_EQ(sched.armedCount(), 1);
    QList<bool> finished;
    QObject::connect(&sched, &BackupScheduler::backupFinished, [&](int, bool ok, const QString &) { finished << ok; });

    if (own)
        own->stop();
    else
        ASSERT_TRUE(QDir(opt.dbServer.path).removeRecursively());
    const auto lines = [&] { return vendrel::server::testing::errorLogLines(app.errorLog()); };
    const qsizetype before = lines().size();
    clock->set(QDateTime(QDate(2026, 3, 1), QTime(0, 1)));
    sched.runDue();
    ASSERT_EQ(finished, QList<bool>{false});
    ASSERT_EQ(lines().size(), before + 1);
    EXPECT_TRUE(lines().last().startsWith(QStringLiteral("错误代码：20004"))) << lines().last().toStdString();
    EXPECT_EQ(sched.nextRunOf(made.id), QDateTime(QDate(2026, 3, 2), QTime(0, 1)));
    sched.reload();
    EXPECT_EQ(sched.armedCount(), 1) << "the schedule read before stays";
    EXPECT_EQ(lines().size(), before + 2);
    if (own)
        QDir(pgDir).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Backends, LostDatabaseTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

INSTANTIATE_TEST_SUITE_P(Backends, AdminTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
INSTANTIATE_TEST_SUITE_P(Backends, AttachTest, ::testing::Values(db::Backend::SQLite),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
INSTANTIATE_TEST_SUITE_P(Backends, EmbeddedTest, ::testing::Values(db::Backend::SQLite),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

// ---------------------------------------------------------------- settings

class FakeHttp : public HttpSender {
public:
    QList<QUrl> urls;
    QString answer = QStringLiteral("203.0.113.7");
    QString post(const QUrl &url, const QByteArray &, int, int) override
    {
        urls << url;
        return answer;
    }
    QString get(const QUrl &url, int, int) override
    {
        urls << url;
        return answer;
    }
};

TEST(AdminSettings, PortRulesAndThePasswordStoredAsAHash)
{
    QTemporaryDir home;
    LocalConfig local(home.path());
    struct Case {
        QString port, pw, pw2, message;
    };
    const std::vector<Case> refused = {
        {"", "", "", "服务端口号不能为空！"},
        {"30a2", "", "", "服务端口号应为整数！"},
        {"0", "", "", "服务端口号应为大于【0】的整数！"},
        {"-5", "", "", "服务端口号应为大于【0】的整数！"},
        {"70000", "", "", "服务端口号应为1到65535之间的整数！"},
        {"3003", "a", "b", "密码不一致，请重新输入！"},
    };
    for (const Case &c : refused) {
        const PortSave s = savePortSettings(local, {c.port, c.pw, c.pw2});
        EXPECT_FALSE(s.saved) << c.port.toStdString();
        EXPECT_EQ(s.result.message, c.message);
    }
    EXPECT_FALSE(local.srvConfig().hasRow);

    ASSERT_TRUE(savePortSettings(local, {QStringLiteral("3010"), QStringLiteral("秘密pw"), QStringLiteral("秘密pw")}).saved);
    SrvConfig c = local.srvConfig();
    EXPECT_EQ(c.port, 3010);
    EXPECT_NE(c.connectionPasswordHash, QStringLiteral("秘密pw"));
    EXPECT_TRUE(c.acceptsConnectionPassword(QStringLiteral("秘密pw")));
    EXPECT_FALSE(c.acceptsConnectionPassword(QStringLiteral("秘密")));
    EXPECT_FALSE(c.acceptsConnectionPassword(QString()));
    QFile f(local.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(QStringLiteral("秘密pw").toUtf8()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(local.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Empty boxes keep the password; the clear box removes it.
    ASSERT_TRUE(savePortSettings(local, {QStringLiteral("3011"), {}, {}}).saved);
    EXPECT_TRUE(local.srvConfig().acceptsConnectionPassword(QStringLiteral("秘密pw")));
    PortForm clear{QStringLiteral("3011"), {}, {}};
    clear.clearPassword = true;
    ASSERT_TRUE(savePortSettings(local, clear).saved);
    EXPECT_TRUE(local.srvConfig().acceptsConnectionPassword(QString()));
}

TEST(AdminSettings, PlainPasswordOfAnOlderFileBecomesAHash)
{
    QTemporaryDir home;
    {
        LocalConfig local(home.path());
        SrvConfig c;
        c.connectionPasswordHash = QStringLiteral("old");
        local.saveSrvConfig(c); // hashed on the way in
        EXPECT_TRUE(local.srvConfig().acceptsConnectionPassword(QStringLiteral("old")));
    }
    db::ConnectionSettings s;
    s.path = home.filePath(QStringLiteral("srvlocal.db"));
    {
        auto raw = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("raw")));
        raw->exec(QStringLiteral("update SrvConfig set SrvPwd='plain'"));
    }
    LocalConfig local(home.path());
    const SrvConfig c = local.srvConfig();
    EXPECT_TRUE(c.connectionPasswordHash.startsWith(QLatin1String("$argon2")));
    EXPECT_TRUE(c.acceptsConnectionPassword(QStringLiteral("plain")));
    setActiveConnectionPassword(c.connectionPasswordHash);
    EXPECT_TRUE(activeConnectionPasswordMatches(QStringLiteral("plain")));
    EXPECT_FALSE(activeConnectionPasswordMatches(QStringLiteral("Plain")));
    setActiveConnectionPassword({});
}

TEST(AdminSettings, AddressServiceIsOffByDefaultAndSendsEncodedValues)
{
    QTemporaryDir home;
    LocalConfig local(home.path());
    FakeHttp http;
    HostPrefs prefs = HostPrefs::load(home.path());
    AddressStatus st = refreshServerAddress(local, prefs, http);
    EXPECT_TRUE(http.urls.isEmpty());
    EXPECT_FALSE(st.serviceOn);
    EXPECT_EQ(st.port, 3002);
    EXPECT_TRUE(local.srvConfig().hasRow); // the first refresh makes the row

    EXPECT_EQ(enableAddressService(local, QStringLiteral("   "), {}).result.message, QStringLiteral("识别码不能为空，请重新输入！"));
    ASSERT_TRUE(enableAddressService(local, QStringLiteral("店 A&B"), QStringLiteral("c+d=e")).saved);
    // An identity without a directory host still sends nothing.
    refreshServerAddress(local, prefs, http);
    EXPECT_TRUE(http.urls.isEmpty());
    prefs.directoryUrl = QStringLiteral("http://directory.example/");
    refreshServerAddress(local, prefs, http); // plain http to another host: refused
    EXPECT_TRUE(http.urls.isEmpty());

    prefs.directoryUrl = QStringLiteral("https://directory.example/");
    st = refreshServerAddress(local, prefs, http);
    ASSERT_EQ(http.urls.size(), 2);
    EXPECT_EQ(http.urls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://directory.example/ip/ReportIP.asp?UserID=%E5%BA%97%20A%26B&AuthCode=c%2Bd%3De"));
    EXPECT_EQ(http.urls[1].toString(), QStringLiteral("https://directory.example/GetIP.asp"));
    EXPECT_TRUE(st.serviceOn);
    EXPECT_EQ(st.address, QStringLiteral("203.0.113.7"));

    // Unreachable: empty address, still on.
    http.answer.clear();
    st = refreshServerAddress(local, prefs, http);
    EXPECT_TRUE(st.serviceOn);
    EXPECT_TRUE(st.address.isEmpty());

    ASSERT_TRUE(disableAddressService(local).saved);
    EXPECT_FALSE(refreshServerAddress(local, prefs, http).serviceOn);
}

// config.ini written in part (the disk full) is no saved config.ini: the save says it
// failed and the file keeps what it held.
TEST(AdminSettings, APreferencesSaveCutOffLeavesConfigIniAsItWas)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    HostPrefs before;
    before.directoryUrl = QStringLiteral("https://directory.example/");
    ASSERT_TRUE(before.save(home.path()));
    QFile ini(QDir(home.path()).filePath(QStringLiteral("config.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray was = ini.readAll();
    ini.close();

    HostPrefs longer = before;
    longer.servicePageUrl = QStringLiteral("https://service.example/%1").arg(QString(4096, QLatin1Char('x')));
    EXPECT_EQ(vendrel::testing::savedUnderFileLimit(1024, [&] { return longer.save(home.path()); }), 0)
        << "the cut-off save was told as done";
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), was);
    EXPECT_EQ(HostPrefs::load(home.path()).directoryUrl, before.directoryUrl);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("config.ini")});
}

TEST(AdminSettings, TheShownAddressIsAnAddressOrNothing)
{
    QTemporaryDir home;
    LocalConfig local(home.path());
    ASSERT_TRUE(enableAddressService(local, QStringLiteral("shop1"), QStringLiteral("code")).saved);
    HostPrefs prefs;
    prefs.directoryUrl = QStringLiteral("https://directory.example");
    FakeHttp http;
    struct Case {
        QString answer, shown;
    };
    for (const Case &c : std::vector<Case>{{"198.51.100.20\r\n", "198.51.100.20"},
                                           {"2001:db8::5", "2001:db8::5"},
                                           {"<html><body><h1>503 Service Unavailable</h1></body></html>", ""},
                                           {"Reject", ""},
                                           {"198.51.100.20 <b>x</b>", ""}}) {
        http.answer = c.answer;
        const AddressStatus st = refreshServerAddress(local, prefs, http);
        EXPECT_EQ(st.address.toStdString(), c.shown.toStdString()) << c.answer.toStdString();
        EXPECT_TRUE(st.serviceOn);
    }
}

// The real sender against a web server on loopback: the body of a good answer, and
// nothing for an error status or an answer far larger than an address or version
// file, which is cut off rather than read to its end.
TEST(AdminSettings, WebRequestsAnswerOnlySmallGoodBodies)
{
    vendrel::testing::HttpStub stub;
    QtHttpSender http;
    const QUrl url(stub.url(QStringLiteral("/GetIP.asp")));

    stub.setAnswer({200, "203.0.113.7"});
    EXPECT_EQ(http.post(url, QByteArrayLiteral("user=test"), 5000, 5000), QStringLiteral("203.0.113.7"));
    ASSERT_EQ(stub.requests().size(), 1);
    EXPECT_TRUE(stub.requests()[0].startsWith("POST /GetIP.asp "));
    EXPECT_TRUE(stub.requests()[0].endsWith("\r\n\r\nuser=test"));
    EXPECT_EQ(http.get(url, 5000, 5000), QStringLiteral("203.0.113.7"));
    EXPECT_TRUE(stub.requests().value(1).startsWith("GET /GetIP.asp "));

    stub.setAnswer({500, "203.0.113.7"});
    EXPECT_EQ(http.post(url, QByteArrayLiteral("user=test"), 5000, 5000), QString());
    stub.setAnswer({200, QByteArray(kMaxAnswerBytes, '7')});
    EXPECT_EQ(http.get(url, 5000, 5000).size(), kMaxAnswerBytes);
    stub.setAnswer({200, QByteArray(1 << 20, '7')});
    EXPECT_TRUE(http.get(url, 5000, 5000).isEmpty());

    vendrel::testing::HttpStub::Answer endless;
    endless.endless = true;
    stub.setAnswer(endless);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(http.get(url, 30000, 30000).isEmpty());
    EXPECT_LT(t.elapsed(), 30000); // cut off, not read until the time-out
}

// config.ini is written by hand for the web addresses. One with a comma reads, without
// quotes, as a list; it must read as the address, and a save of another setting must
// not put it back empty.
TEST(AdminSettings, HandWrittenAddressesOfConfigIniSurviveTheSettingsSaves)
{
    QTemporaryDir home;
    {
        QFile f(home.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\nMinForm=0\n\n[Network]\nDirectoryUrl=https://dir.example/ip,cn\n"
                "UpdateInfoUrl=\"https://updates.example/srv.txt;v=2\"\nServicePageUrl=https://dir.example/help\n"
                "DefaultUserId=shop 1\n");
    }
    const auto expectAddresses = [&](const char *after) {
        const HostPrefs p = HostPrefs::load(home.path());
        EXPECT_EQ(p.directoryUrl.toStdString(), "https://dir.example/ip,cn") << after;
        EXPECT_EQ(p.updateInfoUrl.toStdString(), "https://updates.example/srv.txt;v=2") << after;
        EXPECT_EQ(p.servicePageUrl.toStdString(), "https://dir.example/help") << after;
        EXPECT_EQ(p.defaultUserId.toStdString(), "shop 1") << after;
    };
    expectAddresses("read");
    ASSERT_TRUE(saveUpdateMode(home.path(), 2));
    expectAddresses("the update mode saved");
    HostPrefs p = HostPrefs::load(home.path());
    EXPECT_EQ(p.autoUpdate, 2);
    p.startMinimised = true;
    ASSERT_TRUE(p.save(home.path()));
    expectAddresses("start minimised saved");
    EXPECT_TRUE(HostPrefs::load(home.path()).startMinimised);
    EXPECT_EQ(HostPrefs::load(home.path()).autoUpdate, 2);

    // A changed address is stored and read back as it was given.
    p.directoryUrl = QStringLiteral("https://other.example/a,b;c");
    ASSERT_TRUE(p.save(home.path()));
    EXPECT_EQ(HostPrefs::load(home.path()).directoryUrl.toStdString(), "https://other.example/a,b;c");
}

TEST(AdminSettings, UpdateCheckOnlyReadsTheVersion)
{
    struct Case {
        QString info;
        int version;
    };
    for (const Case &c : std::vector<Case>{{"#version=0097", 97}, {"x#version=0099\n", 99}, {"#version=", -1},
                                           {"#version=9a9", 99}, {"nothing", -1}})
        EXPECT_EQ(parseUpdateVersion(c.info), c.version) << c.info.toStdString();
    FakeHttp http;
    HostPrefs prefs;
    EXPECT_FALSE(checkForUpdate(prefs, http).checked); // no host set: no request
    EXPECT_TRUE(http.urls.isEmpty());
    prefs.updateInfoUrl = QStringLiteral("https://updates.example/srv.txt");
    http.answer = QStringLiteral("#version=0099");
    EXPECT_TRUE(checkForUpdate(prefs, http).newer);
    http.answer = QStringLiteral("#version=0098");
    EXPECT_FALSE(checkForUpdate(prefs, http).newer);
}

// A data folder written into srvlocal.db by hand as a relative path lies under the
// server's folder, not under whatever folder the program was started from: another
// working directory would otherwise start the server on other, empty databases.
TEST(AdminSettings, ARelativeDataFolderOfTheSettingsLiesUnderTheServersFolder)
{
    QTemporaryDir home;
    LocalConfig local(home.path());
    DbConfig c;
    c.dataDir = QStringLiteral("relative/dir");
    local.saveDbConfig(c);
    EXPECT_EQ(QDir::cleanPath(local.serverLogin(*local.dbConfig()).path), QDir::cleanPath(home.filePath(QStringLiteral("relative/dir"))));
    c.dataDir = home.filePath(QStringLiteral("data3"));
    EXPECT_EQ(local.serverLogin(c).path, c.dataDir);
}

TEST(AdminSettings, SystemDatabaseSettingsAreStoredOnlyAfterTheyWork)
{
    QTemporaryDir home;
    LocalConfig local(home.path());
    DbForm f;
    f.backend = db::Backend::PostgreSQL;
    EXPECT_EQ(saveDbSettings(local, f, QStringLiteral("Vendrel_System")).result.message,
              QStringLiteral("数据库服务器地址不能为空，请重新输入！"));
    f.host = QStringLiteral("127.0.0.1");
    f.port = QStringLiteral("99999");
    EXPECT_EQ(saveDbSettings(local, f, QStringLiteral("Vendrel_System")).result.message,
              QStringLiteral("数据库端口号应为1到65535之间的整数！"));
    f.port = QStringLiteral("1"); // nothing listens there
    f.user = QStringLiteral("u");
    const DbSave s = saveDbSettings(local, f, QStringLiteral("Vendrel_System"));
    EXPECT_FALSE(s.saved);
    EXPECT_TRUE(s.result.message.startsWith(QStringLiteral("连接数据库失败！详细信息："))) << s.result.message.toStdString();
    EXPECT_FALSE(local.dbConfig());

    DbForm lite;
    lite.dataDir = QStringLiteral("relative/dir");
    EXPECT_FALSE(saveDbSettings(local, lite, QStringLiteral("Vendrel_System")).saved);
    lite.dataDir = home.filePath(QStringLiteral("data2"));
    const DbSave ok = saveDbSettings(local, lite, QStringLiteral("Vendrel_System"));
    ASSERT_TRUE(ok.saved) << ok.result.message.toStdString();
    ASSERT_TRUE(local.dbConfig());
    EXPECT_EQ(local.dbConfig()->dataDir, lite.dataDir);
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("data2/Vendrel_System.db"))));
}

// A debugger file is read in the encoding it was written in, by another program too
// (the system code page, UTF-16, a UTF-8 mark before the text), and saved back in it.
TEST(AdminText, DebuggerFilesKeepTheirEncoding)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = QStringLiteral("select '条码' from t\nwhere k = 1");
    struct Case {
        const char *what;
        QByteArray bytes;
        TextEncoding encoding;
    } const cases[] = {
        {"UTF-8", QByteArray("select '\xE6\x9D\xA1\xE7\xA0\x81' from t\r\nwhere k = 1"), TextEncoding::Utf8},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBFselect '\xE6\x9D\xA1\xE7\xA0\x81' from t\r\nwhere k = 1"),
         TextEncoding::Utf8Bom},
        {"GBK", QByteArray("select '\xCC\xF5\xC2\xEB' from t\r\nwhere k = 1"), TextEncoding::Gb18030},
        {"UTF-16",
         QByteArray("\xFF\xFE", 2) +
             QByteArray(reinterpret_cast<const char *>(QStringLiteral("select '条码' from t\r\nwhere k = 1").utf16()),
                        2 * 31),
         TextEncoding::Utf16Le},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".txt"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        const TextFile loaded = QueryDebugger::loadText(file);
        EXPECT_EQ(loaded.text, text);
        EXPECT_EQ(loaded.encoding, c.encoding);
        QueryDebugger::saveText(file, loaded.text, loaded.encoding);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << "saved back as it was";
    }
    // A character outside GBK is kept in a file of the system code page.
    const QString file = dir.filePath(QStringLiteral("wide.txt"));
    const QString wide = QStringLiteral("select '条码\U0001F600'");
    QueryDebugger::saveText(file, wide, TextEncoding::Gb18030);
    const TextFile back = QueryDebugger::loadText(file);
    EXPECT_EQ(back.text, wide);
    EXPECT_EQ(back.encoding, TextEncoding::Gb18030);
}

// A script saved over its file and cut off in the middle (the server killed, the disk
// full) leaves the file as it was: it never holds the first part of the new text alone,
// the rest of the old one gone. The save runs in a child process whose files may not
// grow past a few bytes, so that its write stops part way.
TEST(AdminText, ASaveCutOffInTheMiddleLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("script.sql"));
    const QByteArray before("select 1 from aa_goods\r\n");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    const QString longer = QStringLiteral("select '%1' from aa_staff").arg(QString(4096, QLatin1Char('x')));
    EXPECT_EQ(vendrel::testing::savedUnderFileLimit(1024,
                                                    [&] {
                                                        try {
                                                            QueryDebugger::saveText(file, longer, TextEncoding::Utf8);
                                                            return true;
                                                        } catch (const std::exception &) {
                                                            return false;
                                                        }
                                                    }),
              0)
        << "the cut-off save was told as done";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("script.sql")});
}

TEST(AdminText, FindReplaceAndStatements)
{
    QString t = QStringLiteral("word Word word\nword");
    EXPECT_EQ(TextFind::findNext(t, QStringLiteral("word"), 4), 10);
    EXPECT_EQ(TextFind::findNext(t, QStringLiteral("WORD"), 0), -1);
    EXPECT_EQ(TextFind::replaceAll(t, QStringLiteral("word"), QStringLiteral("wordy"), 0), 3);
    EXPECT_EQ(t, QStringLiteral("wordy Word wordy\nwordy"));
    EXPECT_EQ(TextFind::caretText(t, int(t.size())), QStringLiteral("行 2, 列 6"));

    EXPECT_EQ(QueryDebugger::splitStatements(QStringLiteral("select ';' ; -- a;b\nselect 2;; /* x;y */ select $$a;b$$")),
              (QStringList{"select ';'", "-- a;b\nselect 2", "/* x;y */ select $$a;b$$"}));
    EXPECT_TRUE(QueryDebugger::isReadStatement(QStringLiteral("-- c\n (SELECT 1)")));
    const struct {
        const char *statement;
        bool transaction;
    } transactionCases[] = {
        {"begin", true},          {"BEGIN IMMEDIATE", true},  {"start transaction", true},
        {"/* x */ commit", true}, {"-- x\n End", true},       {"abort", true},
        {"rollback", true},       {"rollback to s1", false},  {"savepoint s1", false},
        {"release s1", false},    {"select 'commit'", false}, {"update t set a='begin'", false},
    };
    for (const auto &c : transactionCases)
        EXPECT_EQ(QueryDebugger::isTransactionStatement(QString::fromLatin1(c.statement)), c.transaction)
            << c.statement;
    EXPECT_TRUE(QueryDebugger::isReadStatement(QStringLiteral("with x as (select 1) select * from x")));
    for (const char *w :
         {"update t set a=1", "pragma query_only=0", "set transaction read write", "delete from t", "do $$ $$",
          "with x as (select 1) delete from t", "with x as (delete from t returning *) select 1",
          "-- c\n with x as (select 1) update t set a=1"})
        EXPECT_FALSE(QueryDebugger::isReadStatement(QString::fromLatin1(w))) << w;
}

} // namespace
