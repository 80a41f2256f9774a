// The server object over the wire: object creation, providers, unknown and unbuilt
// methods, sessions and the client count; the error log; schema steps.
#include "common/protocol.h"
#include "common/rowpacket.h"
#include "common/wire.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/pgcluster.h"
#include "platform/testing/serverthread.h"
#include "server/core/admission.h"
#include "server/core/errorlog.h"
#include "server/core/frame.h"
#include "server/core/schema.h"
#include "server/core/serverhost.h"
#include "server/core/testing/serverfixture.h"

#include <QCborArray>
#include <QFile>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include <sys/resource.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::ServerFixture;

TEST(Dispatcher, ObjectProvidersAndUnknownCalls)
{
    QString why;
    auto fx = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    auto s = fx->newSession();
    s->objectCreated = false;
    Dispatcher &d = fx->dispatcher();
    bool close = false;
    auto ask = [&](const QCborArray &m) { return d.handle(*s, m, &close).toArray(); };

    // Nothing works before the object exists.
    EXPECT_EQ(ask({2, int(AA_CheckConn), QCborArray{}}).at(0).toInteger(), 0);
    EXPECT_EQ(ask({1, "Some.Other"}).at(1).toString(), "Object not available: Some.Other");
    // A fault shows a short prefix of the client's text, never all of it.
    const QString longName(5000, QLatin1Char('N'));
    for (const QCborArray &m : {QCborArray{1, longName}, QCborArray{4, longName}})
        EXPECT_LT(ask(m).at(1).toString().size(), 80);
    // Its 40 characters are characters as the reader sees them: an emoji is one, and
    // none is cut in half.
    const QString smiles = QString::fromUtf8("😀").repeated(40);
    EXPECT_EQ(ask({1, "x" + smiles}).at(1).toString(),
              "Object not available: x" + smiles.left(smiles.size() - 2) + "...");
    EXPECT_EQ(ask({1, QString(kClsId)}).at(0).toInteger(), 1);
    EXPECT_EQ(ask({1, QString(kProgId)}).at(0).toInteger(), 1);

    const QCborArray names = ask({3}).at(1).toArray();
    EXPECT_EQ(names, (QCborArray{"DSPClt", "DSPSrv"}));
    EXPECT_EQ(ask({4, "DSPNone"}).at(0).toInteger(), 0);
    EXPECT_EQ(ask({5, "DSPClt", "command", "delete from aa_staff"}).at(0).toInteger(), 0);
    EXPECT_EQ(ask({4, "DSPSrv"}).at(0).toInteger(), 4);

    const QCborArray ok = ask({2, int(AA_CheckConn), QCborArray{}});
    EXPECT_EQ(ok.at(0).toInteger(), 2);
    EXPECT_EQ(ok.at(1).toInteger(), 0);
    // Unknown DISPID, wrong parameter count, an INT parameter that is not one.
    // An unknown DISPID is named as it was sent, however large.
    for (const qint64 dispid : {qint64(300), qint64(999), qint64(1) << 40, qint64(-5)})
        EXPECT_EQ(ask({2, dispid, QCborArray{}}), (QCborArray{0, QStringLiteral("Unknown method: %1").arg(dispid)}));
    EXPECT_EQ(ask({2, int(AA_CheckConn), QCborArray{1}}).at(0).toInteger(), 0);
    EXPECT_EQ(ask({2, int(XT_LoginSrv), QCborArray{"1"}}).at(0).toInteger(), 0);
    EXPECT_FALSE(close);
    // Garbage that is not a message at all ends the connection, as a message of a type
    // no client sends does.
    d.handle(*s, QCborValue(5), &close);
    EXPECT_TRUE(close);
    close = false;
    EXPECT_EQ(ask({9, "DSPClt"}), (QCborArray{0, "Unknown message type"}));
    EXPECT_TRUE(close);
}

// A caller that keeps what it sent (flag 1) gets back only the arguments the call
// changed; one that does not gets every argument back.
TEST(Dispatcher, AnswersOnlyTheChangedArgumentsToACallerThatKeepsItsOwn)
{
    QString why;
    auto fx = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    auto s = fx->newSession();
    Dispatcher &d = fx->dispatcher();
    bool close = false;
    // A save of an unknown bill family: refused, its answer in the fifth argument.
    const QCborArray rows{"counteractid,amount", "1,1", "cashdetailid=0", "", "cashdetailid", ""};
    const QCborArray args{QCborArray{"99", "0", "1", "0", "cashid", "billtype", "0", "1", "0", "0", "1", "0", ""}, rows,
                          QCborArray{""}, QCborArray{""}, QCborValue()};
    for (const bool keeps : {true, false}) {
        QCborArray call{2, int(AA_EditBill), args};
        if (keeps)
            call.append(qint64(wire::KeepsUnchangedArguments));
        const QCborArray ans = d.handle(*s, call, &close).toArray();
        ASSERT_EQ(ans.at(0).toInteger(), 2) << ans.at(1).toString().toStdString();
        const QCborArray back = ans.at(2).toArray();
        ASSERT_EQ(back.size(), 5);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(back[i].isUndefined(), keeps) << "argument " << i;
        EXPECT_EQ(back[1].isUndefined() ? rows : back[1].toArray(), rows);
        EXPECT_TRUE(back[4].isArray()); // the answer, always sent
        EXPECT_EQ(back[4].toArray().at(0).toString(), QStringLiteral("保存失败！"));
    }
    EXPECT_FALSE(close);
}

// A caller that reads the call's rows (flag 2) gets them in the same write, right
// behind an answer of status 0, as the frame a rows request would answer; a refused
// call and a fault bring nothing behind them, and a message answers the call alone.
TEST(Dispatcher, ACallThatBringsItsRowsIsFollowedByThemOnlyWhenItSucceeds)
{
    QString why;
    auto fx = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    fx->account().exec("insert into aa_worktype (name) values ('甲')");
    fx->account().exec("insert into aa_worktype (name) values ('乙')");
    auto s = fx->newSession();
    s->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    server::bindOperator(*s, 1, QStringLiteral("管理员"), true, QString());
    Dispatcher &d = fx->dispatcher();
    const auto frames = [&](const QCborArray &call) {
        bool close = false;
        const QByteArray bytes = net::encodeAnswer(d.answer(*s, call, &close));
        EXPECT_FALSE(close);
        wire::FrameReader reader(wire::Limits{});
        reader.append(bytes);
        QList<QCborValue> out;
        QCborValue m;
        QString err;
        while (reader.next(m, err) == wire::FrameReader::Status::Message)
            out << m;
        return out;
    };
    const auto query = [](int number, qint64 flags) {
        return QCborArray{2, int(AA_Query), QCborArray{QCborArray{"0", "0", QString::number(number), "1", ""}, QCborValue()},
                          flags};
    };
    const qint64 both = wire::KeepsUnchangedArguments | wire::BringsItsRows;
    QList<QCborValue> got = frames(query(20, both));
    ASSERT_EQ(got.size(), 2) << got.value(0).toDiagnosticNotation().toStdString();
    EXPECT_EQ(got[0].toArray().at(1).toInteger(), S_OK_);
    EXPECT_EQ(got[1].toArray().at(0).toInteger(), int(wire::MsgType::GetRecords));
    bool close = false;
    EXPECT_EQ(got[1], d.handle(*s, QCborArray{4, QString::fromLatin1(kProviderClt)}, &close))
        << "the rows a rows request answers";
    EXPECT_EQ(RowPacket::fromCbor(got[1].toArray().at(1))->rows.size(), 2);

    got = frames(query(9999, both));
    ASSERT_EQ(got.size(), 1) << "nothing behind a refusal";
    EXPECT_NE(got[0].toArray().at(1).toInteger(), S_OK_);
    got = frames(QCborArray{2, 999, QCborArray{}, both});
    ASSERT_EQ(got.size(), 1) << "nothing behind a fault";
    EXPECT_EQ(got[0].toArray().at(0).toInteger(), int(wire::MsgType::Fault));
    EXPECT_EQ(frames(query(20, wire::KeepsUnchangedArguments)).size(), 1) << "rows only when asked for";
    EXPECT_EQ(d.handle(*s, query(20, both), &close).toArray().at(0).toInteger(), 2) << "a message: the call alone";
}

// A rows request may bound the rows it wants ([4, provider, most rows]): the server writes
// the fields and no more than that many of the first rows, as a written frame and as a
// message alike; a bound that is absent, negative or not an integer asks for every row,
// as an older client's request does.
TEST(Dispatcher, ARowsRequestWithABoundAnswersNoMoreRowsThanItAsks)
{
    QString why;
    auto fx = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    for (const char *name : {"甲", "乙", "丙", "丁", "戊"})
        fx->account().exec(QStringLiteral("insert into aa_worktype (name) values ('%1')").arg(QString::fromUtf8(name)));
    auto s = fx->newSession();
    s->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    server::bindOperator(*s, 1, QStringLiteral("管理员"), true, QString());
    Dispatcher &d = fx->dispatcher();
    bool close = false;
    const QCborArray query{2, int(AA_Query), QCborArray{QCborArray{"0", "0", "20", "1", ""}, QCborValue()}};
    ASSERT_EQ(d.handle(*s, query, &close).toArray().at(1).toInteger(), S_OK_);
    const QString provider = QString::fromLatin1(kProviderClt);
    const RowPacket whole = *RowPacket::fromCbor(d.handle(*s, QCborArray{4, provider}, &close).toArray().at(1));
    ASSERT_EQ(whole.rows.size(), 5);
    struct Case {
        QCborValue bound;
        qsizetype rows;
    } const cases[] = {{3, 3}, {0, 0}, {5, 5}, {9, 5}, {-1, 5}, {QStringLiteral("3"), 5}, {2.0, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bound.toDiagnosticNotation().toStdString());
        const QCborArray request{4, provider, c.bound};
        const QCborValue message = d.handle(*s, request, &close);
        const QByteArray frame = net::encodeAnswer(d.answer(*s, request, &close));
        EXPECT_EQ(QCborValue::fromCbor(frame.mid(net::kFrameHead)), message) << "the frame and the message agree";
        const std::optional<RowPacket> got = RowPacket::fromCbor(message.toArray().at(1));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->fields.size(), whole.fields.size());
        EXPECT_EQ(got->rows, whole.rows.first(c.rows));
    }
    EXPECT_FALSE(close);
}

TEST(ServerHost, CallsOverTheWireAndTheClientCount)
{
    QString why;
    auto fx = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    AppServer &app = fx->app();
    const int base = app.clientCount();
    // Waits for the count to reach n, told by the server's count observer.
    std::mutex m;
    std::condition_variable changed;
    app.setClientCountObserver([&](int) {
        std::lock_guard lock(m);
        changed.notify_all();
    });
    const auto unobserve = qScopeGuard([&] { app.setClientCountObserver({}); });
    vendrel::testing::ServerThread srv([&] { return std::make_unique<ServerHost>(app); });
    ASSERT_NE(srv.port(), 0);

    auto waitFor = [&](int n) {
        std::unique_lock lock(m);
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return app.clientCount() == n; });
        return app.clientCount();
    };
    {
        std::vector<std::unique_ptr<net::SocketConnection>> clients;
        net::SocketConnection::Options o;
        o.port = srv.port();
        QString err;
        // Several clients call at once; each gets its own answers.
        std::vector<std::thread> threads;
        std::atomic<int> good{0};
        for (int i = 0; i < 4; ++i) {
            clients.push_back(std::make_unique<net::SocketConnection>());
            ASSERT_TRUE(clients.back()->open(o, &err)) << err.toStdString();
        }
        for (auto &c : clients)
            threads.emplace_back([&c, &good] {
                for (int k = 0; k < 50; ++k) {
                    QVariantList args;
                    qint32 st = -1;
                    QString e;
                    if (c->invoke(AA_CheckConn, args, &st, &e) == net::SocketConnection::CallResult::Ok && st == 0)
                        ++good;
                }
            });
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(good.load(), 200);
        EXPECT_EQ(waitFor(base + 4), base + 4);
        QStringList names;
        ASSERT_TRUE(clients[0]->providerNames(&names, &err));
        EXPECT_EQ(names, QStringList({"DSPClt", "DSPSrv"}));
    }
    // Closed connections lower the count.
    EXPECT_EQ(waitFor(base), base);
}

// A small call goes to its worker as bytes when it does not answer from memory; what
// is malformed in it is answered as before: a call whose arguments are no array with
// "Malformed call" (the connection stays), bytes that are no CBOR with a fault and the
// connection's end.
TEST(ServerHost, SmallMalformedCallsAreAnsweredAsTheyWere)
{
    QString why;
    auto fx = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(fx) << why.toStdString();
    vendrel::testing::ServerThread srv([&] { return std::make_unique<ServerHost>(fx->app()); });
    ASSERT_NE(srv.port(), 0);
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, srv.port());
    ASSERT_TRUE(sock.waitForConnected(30000));
    wire::FrameReader reader;
    const auto exchange = [&](const QByteArray &cbor) {
        QByteArray frame(4, '\0');
        qToBigEndian<quint32>(quint32(cbor.size()), frame.data());
        sock.write(frame + cbor);
        sock.flush();
        QCborValue answer;
        QString err;
        while (reader.next(answer, err) == wire::FrameReader::Status::NeedMore) {
            if (!sock.waitForReadyRead(30000))
                return QCborArray{QStringLiteral("no answer")};
            reader.append(sock.readAll());
        }
        return answer.toArray();
    };
    // A call before the object exists, handed to a worker as its bytes, is refused.
    EXPECT_EQ(exchange(QCborArray{2, int(AA_Query), QCborArray{}}.toCborValue().toCbor()),
              (QCborArray{0, QStringLiteral("No server object on this connection")}));
    ASSERT_EQ(exchange(QCborArray{1, QString::fromLatin1(kProgId)}.toCborValue().toCbor()).at(0).toInteger(), 1);
    // AA_Query runs on a worker; AA_CheckConn answers from memory.
    const QCborArray malformed = exchange(QCborArray{2, int(AA_Query), QStringLiteral("no array")}.toCborValue().toCbor());
    EXPECT_EQ(malformed.at(0).toInteger(), 0);
    EXPECT_EQ(malformed.at(1).toString(), QStringLiteral("Malformed call"));
    EXPECT_EQ(exchange(QCborArray{2, int(AA_CheckConn), QCborArray{}}.toCborValue().toCbor()).at(1).toInteger(), 0);
    // [2, AA_Query, then a break code where an item should be.
    const QCborArray broken = exchange(QByteArray("\x83\x02\x19\x01\x30\xff", 6));
    EXPECT_EQ(broken.at(0).toInteger(), 0);
    EXPECT_FALSE(broken.at(1).toString().isEmpty());
    EXPECT_TRUE(sock.state() == QAbstractSocket::UnconnectedState || sock.waitForDisconnected(30000));
}

TEST(ErrorLog, LinesAreWholeOneCrLfEachAndFilesAreDaily)
{
    QTemporaryDir home;
    // A day that ends while the lines are written: each line goes to the file of the
    // day its clock reads.
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59)));
    ErrorLog log(home.path() + "/ErrorLog", clock);
    const QDateTime at(QDate(2026, 12, 16), QTime(9, 5, 7));
    const QString line = ErrorLog::line(10002, "bad\r\nthing\n", QString::fromUtf8("\t标准信息：0-31"), at);
    EXPECT_EQ(line, QString::fromUtf8("错误代码：10002\t错误信息：bad thing \t标准信息：0-31\t时间：2026-12-16 09:05:07\r\n"));

    // Many threads at once: every line arrives whole.
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t)
        ts.emplace_back([&log, t] {
            for (int i = 0; i < 100; ++i)
                log.write(10001, QString(200, QChar(u'甲' + t)));
        });
    for (auto &t : ts)
        t.join();
    log.write(ErrorLog::line(1, "yesterday"), QDate(2026, 12, 15));
    clock->advance(1000);
    log.write(10003, QStringLiteral("after midnight"));
    QFile next(log.fileFor(QDate(2026, 12, 17)));
    ASSERT_TRUE(next.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(next.readAll()).endsWith(QStringLiteral("after midnight\t时间：2026-12-17 00:00:00\r\n")));

    QFile f(log.fileFor(QDate(2026, 12, 16)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    const QList<QByteArray> lines = all.split('\n');
    EXPECT_EQ(lines.size(), 801);
    for (int i = 0; i < 800; ++i) {
        const QString l = QString::fromUtf8(lines[i]);
        ASSERT_TRUE(l.endsWith('\r'));
        EXPECT_EQ(l.count('\r'), 1);
        const QChar c = l.at(l.indexOf(QString::fromUtf8("信息：")) + 3);
        EXPECT_EQ(l.count(c), 200) << "interleaved line " << i;
    }
    EXPECT_TRUE(QFile::exists(home.path() + "/ErrorLog/2026-12-15.txt"));
}

// What a line carries comes from the database's texts and so from the client (a
// statement's own words, a condition the client built): it stays one line of its own
// fields, whatever it holds.
TEST(ErrorLog, ALineHoldsOnlyItsOwnFieldsAndABoundedText)
{
    const QDateTime at(QDate(2026, 12, 16), QTime(9, 5, 7));
    struct Case {
        QString message, context, shown, shownContext;
    };
    const QString esc = QStringLiteral("\x1b[2J\x1b]0;x\x07");
    const std::vector<Case> cases = {
        {QStringLiteral("near \"a\t时间：2000-01-01\": syntax error"), QString(),
         QStringLiteral("near \"a 时间：2000-01-01\": syntax error"), QString()},
        {QStringLiteral("bad") + esc + QChar(0) + QChar(0x85) + QChar(0x7f), QStringLiteral("\t定位：a\x1b\tb"),
         QStringLiteral("bad [2J ]0;x    "), QStringLiteral("\t定位：a \tb")},
        {QString(5000, QLatin1Char('x')), QString(), QString(4000, QLatin1Char('x')) + QStringLiteral("..."),
         QString()},
        // A line separator an editor breaks at; a right-to-left override that would show
        // the rest of the line reversed.
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029),
         QStringLiteral("\t定位：") + QChar(0x202E) + QStringLiteral("cba") + QChar(0x2066), QStringLiteral("a b "),
         QStringLiteral("\t定位： cba ")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.message.left(30).toStdString());
        EXPECT_EQ(ErrorLog::line(10002, k.message, k.context, at),
                  QStringLiteral("错误代码：10002\t错误信息：") + k.shown + k.shownContext +
                      QStringLiteral("\t时间：2026-12-16 09:05:07\r\n"));
    }
}

// A full disk (here: the process may make files no larger than the log already is, and a
// few bytes) lets a line go out only in part: it is taken back, so the line written once
// there is room again is not glued to a piece of it.
TEST(ErrorLog, ALineWrittenInPartIsTakenBack)
{
    QTemporaryDir home;
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    ErrorLog log(home.path() + "/ErrorLog", clock);
    log.write(10001, QStringLiteral("first"));
    QFile f(log.fileFor(QDate(2026, 12, 16)));
    const qint64 size = f.size();
    ASSERT_GT(size, 0);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    auto restore = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
    });
    rlimit full = old;
    full.rlim_cur = rlim_t(size + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    log.write(10002, QStringLiteral("does not fit"));
    EXPECT_EQ(f.size(), size);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    restore.dismiss();

    log.write(10003, QStringLiteral("room again"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：10001\t错误信息：first\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("错误代码：10003\t错误信息：room again\t")));
    EXPECT_TRUE(lines[2].isEmpty());
}

// A day's file stops at its bound with one line saying so, also when the server starts
// again that day; the next day's file takes lines again.
TEST(ErrorLog, ADaysFileStopsAtItsBoundWithOneLineSayingSo)
{
    QTemporaryDir home;
    auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    const QString folder = home.path() + "/ErrorLog";
    const qint64 bound = 2000;
    const QString message(100, QLatin1Char('x'));
    const qint64 lineBytes = ErrorLog::line(10002, message, {}, clock->now()).toUtf8().size();
    const auto linesOf = [](const QString &file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(lines.takeLast().isEmpty());
        return lines;
    };
    const QString full = QStringLiteral("错误代码：0\t错误信息：本日错误日志已达上限，其后的错误不再记录\t");
    for (const int run : {1, 2}) {
        SCOPED_TRACE(run);
        ErrorLog log(folder, clock, bound);
        for (int i = 0; i < 100; ++i)
            log.write(10002, message);
        const QStringList lines = linesOf(log.fileFor(QDate(2026, 12, 16)));
        const int written = int(bound / lineBytes);
        ASSERT_EQ(lines.size(), written + run);
        for (int i = 0; i < written; ++i)
            EXPECT_TRUE(lines[i].startsWith(QStringLiteral("错误代码：10002\t错误信息：") + message)) << i;
        for (int i = written; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(full)) << lines[i].toStdString();
    }
    ErrorLog log(folder, clock, bound);
    clock->advance(24 * 3600 * 1000);
    log.write(10003, QStringLiteral("next day"));
    const QStringList next = linesOf(log.fileFor(QDate(2026, 12, 17)));
    ASSERT_EQ(next.size(), 1);
    EXPECT_TRUE(next[0].startsWith(QStringLiteral("错误代码：10003\t错误信息：next day\t")));
}

TEST(Schema, StepsRunOnceAndAFailedStepResumes)
{
    int runs = 0;
    bool fail = true;
    SchemaRegistry reg;
    reg.add({"0002-b", SchemaTarget::AccountSet, [&](db::Connection &db) {
                 db.exec(QStringLiteral("create table t_schema_b (x integer)"));
                 if (fail)
                     throw db::DbError(db::DbError::Kind::Statement, QStringLiteral("stop here"));
             }});
    reg.add({"0001-a", SchemaTarget::AccountSet, [&](db::Connection &db) {
                 ++runs;
                 db.exec(QStringLiteral("create table t_schema_a (x integer)"));
             }});
    reg.add({"0001-system", SchemaTarget::System, [&](db::Connection &) { FAIL() << "wrong target"; }});

    QString why;
    db::ConnectionSettings s;
    ASSERT_TRUE(vendrel::testing::freshDatabase(db::Backend::SQLite, "schema", &s, &why)) << why.toStdString();
    auto db = db::Connection::open(s, db::uniqueConnectionName("schema"));
    SchemaReport rep = applySchema(*db, SchemaTarget::AccountSet, reg);
    EXPECT_EQ(rep.applied, QStringList({"0001-a"}));
    EXPECT_EQ(rep.failedStep, "0002-b");
    EXPECT_TRUE(rep.error.contains("stop here"));
    EXPECT_TRUE(db->tableExists("t_schema_a"));
    EXPECT_FALSE(db->tableExists("t_schema_b")) << "the failed step was not rolled back";

    fail = false;
    rep = applySchema(*db, SchemaTarget::AccountSet, reg);
    EXPECT_TRUE(rep.ok());
    EXPECT_EQ(rep.applied, QStringList({"0002-b"}));
    EXPECT_EQ(runs, 1) << "a finished step ran again";
    EXPECT_EQ(appliedSteps(*db), QStringList({"0001-a", "0002-b"}));
}
