// A write whose answer was lost is not carried out twice: a call sent again with its
// request key answers what the first answered (server/core/requestkeys.h).
#include "bill_fixture.h"
#include "common/wire.h"
#include "server/admin/backup.h"
#include "server/core/clock.h"
#include "server/core/frame.h"
#include "server/core/requestkeys.h"

#include <QCborArray>
#include <QScopeGuard>
#include <atomic>
#include <future>
#include <thread>

namespace billtest {
namespace {

class RequestKeysTest : public BillFixture {
protected:
    Answer keyedSave(Session &s, const QByteArray &key, const QStringList &head, QStringList ins = {})
    {
        QVariantList args{texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()};
        const Dispatcher::Outcome o = fx->dispatcher().invoke(s, AA_EditBill, args, key);
        return answerOf(o, args);
    }
    Answer keyedSave(const QByteArray &key, const QStringList &head, QStringList ins = {})
    {
        return keyedSave(fx->session(), key, head, std::move(ins));
    }
    static Answer answerOf(const Dispatcher::Outcome &o, const QVariantList &args)
    {
        Answer a;
        a.status = o.status;
        a.fault = o.fault;
        a.faultText = o.faultText;
        for (const QVariant &e : args.value(4).toList())
            a.result << e.toString();
        a.args = args;
        return a;
    }
    static QStringList newBill(const QString &name, int rows = 0)
    {
        return header(bills::Purchasing, kTestKind, 1, 0, "name,amount", QStringLiteral("'%1',12.5").arg(name), rows, 0,
                      0, 0);
    }
    static QByteArray key(char c) { return QByteArray(wire::kRequestKeyBytes, c); }
    qint64 keys() { return count("select count(*) from aa_requestkey"); }
};

// One new bill saved twice with one key is one bill, and both answers name it; its
// procedures ran once. A key's write writes the key of the session's operator.
TEST_P(RequestKeysTest, ABillSavedAgainWithItsKeyIsOneBill)
{
    const Answer first = keyedSave(key('a'), newBill("一张", 1), insertedRow("goods,qty", "'A',1"));
    ASSERT_EQ(first.status, S_OK_) << dump().toStdString();
    const QStringList ran = calls();
    const Answer again = keyedSave(key('a'), newBill("一张", 1), insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(again.status, S_OK_);
    EXPECT_FALSE(again.fault);
    EXPECT_EQ(again.result, first.result);
    EXPECT_GT(first.result.value(2).toLongLong(), 0);
    EXPECT_EQ(first.result.value(1), QStringLiteral("TB-%1").arg(first.result.value(2)));
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(count("select count(*) from tb_billrow"), 1);
    EXPECT_EQ(calls(), ran) << "the second save ran nothing";
    EXPECT_EQ(count("select count(*) from aa_requestkey where rk_operator = 1 and rk_key = ?",
                    {QString::fromLatin1(key('a').toHex())}),
              1);

    // Another key, or none, is another save.
    EXPECT_EQ(keyedSave(key('b'), newBill("两张")).status, S_OK_);
    EXPECT_EQ(keyedSave(QByteArray(), newBill("两张")).status, S_OK_);
    EXPECT_EQ(count("select count(*) from tb_bill"), 3);
    EXPECT_EQ(keys(), 2);
}

// A save sent again with its key but other arguments (the clerk changed a figure or
// added a row after the answer was lost, and his form kept the first save's key) runs
// nothing and says the first went through; the first's own arguments still get the
// first's answer.
TEST_P(RequestKeysTest, AKeyCarriedOutWithOtherArgumentsRunsNothingAndSaysSo)
{
    const Answer first = keyedSave(key('d'), newBill("改前", 1), insertedRow("goods,qty", "'A',1"));
    ASSERT_EQ(first.status, S_OK_) << dump().toStdString();
    const QStringList ran = calls();
    const struct {
        const char *what;
        QStringList head;
        QStringList rows;
    } changed[] = {
        {"a figure changed", newBill("改后", 1), insertedRow("goods,qty", "'A',1")},
        {"a row added", newBill("改前", 2), insertedRow("goods,qty", "'A',1") + insertedRow("goods,qty", "'B',2")},
        {"the row's quantity changed", newBill("改前", 1), insertedRow("goods,qty", "'A',3")},
    };
    for (const auto &c : changed) {
        const Answer a = keyedSave(key('d'), c.head, c.rows);
        EXPECT_EQ(a.status, E_FAIL_) << c.what;
        EXPECT_FALSE(a.fault) << c.what;
        EXPECT_EQ(a.result.value(0), kAnsweredBeforeText) << c.what;
        EXPECT_NE(a.result, first.result) << c.what << ": not the first's answer";
    }
    EXPECT_EQ(calls(), ran) << "nothing ran";
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(count("select count(*) from tb_bill where name = ?", {QStringLiteral("改前")}), 1);
    EXPECT_EQ(count("select count(*) from tb_billrow"), 1);
    EXPECT_EQ(keys(), 1);

    const Answer same = keyedSave(key('d'), newBill("改前", 1), insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(same.status, S_OK_);
    EXPECT_EQ(same.result, first.result);
    EXPECT_EQ(calls(), ran);
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
}

// A refused save rolls its key back with the rest: sent again it runs again and is
// refused again, writing nothing either time.
TEST_P(RequestKeysTest, ARefusedSaveSentAgainIsRefusedAgain)
{
    for (int round = 0; round < 2; ++round) {
        calls().clear();
        const Answer a = keyedSave(key('r'), newBill("拒", 1), insertedRow("goods,qty", "'REFUSE',1"));
        EXPECT_EQ(a.status, E_FAIL_) << round;
        EXPECT_EQ(a.result.value(0), QStringLiteral("行被拒绝")) << round;
        EXPECT_FALSE(calls().isEmpty()) << round << ": the save ran";
    }
    EXPECT_EQ(count("select count(*) from tb_bill"), 0);
    EXPECT_EQ(keys(), 0);
}

// Keys are the operator's own: another operator's identical key is a new call.
TEST_P(RequestKeysTest, AnotherOperatorsIdenticalKeyIsANewCall)
{
    ASSERT_EQ(keyedSave(key('o'), newBill("甲的")).status, S_OK_);
    const qint64 other = operatorWith({});
    auto b = fx->newSession();
    b->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    b->stage = Session::Stage::OperatorIn;
    b->operatorId = other;
    const Answer theirs = keyedSave(*b, key('o'), newBill("乙的"));
    ASSERT_EQ(theirs.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from tb_bill"), 2);
    EXPECT_EQ(count("select count(*) from tb_bill where name = ?", {QStringLiteral("乙的")}), 1);
    EXPECT_EQ(keys(), 2);
}

// A server that no longer has the answer (it started again between) says the call was
// carried out and writes nothing.
TEST_P(RequestKeysTest, AKeyWhoseAnswerIsForgottenSaysItWasCarriedOut)
{
    ASSERT_EQ(keyedSave(key('f'), newBill("前")).status, S_OK_);
    const QStringList ran = calls();
    // Another server over the same data, with its own memory.
    AppServer again(fx->app().options());
    Dispatcher dispatcher(again);
    QVariantList args{texts(newBill("前")), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()};
    const Answer a = answerOf(dispatcher.invoke(fx->session(), AA_EditBill, args, key('f')), args);
    again.finishThreadCall();
    again.releaseThreadConnections();
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_FALSE(a.fault);
    EXPECT_EQ(a.result.value(0), kAnsweredBeforeText);
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(calls(), ran);
}

// Keys older than two days by the server's clock go, in a keyed write's transaction;
// younger ones stay.
TEST_P(RequestKeysTest, OldKeysAreDeletedByTheServersClock)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    ASSERT_EQ(keyedSave(key('1'), newBill("一")).status, S_OK_);
    fx->clock().advance(qint64(36) * 3600 * 1000); // 1.5 days
    ASSERT_EQ(keyedSave(key('2'), newBill("二")).status, S_OK_);
    EXPECT_EQ(keys(), 2);
    fx->clock().advance(qint64(13) * 3600 * 1000); // the first 2 days and 1 hour old
    ASSERT_EQ(keyedSave(key('3'), newBill("三")).status, S_OK_);
    EXPECT_EQ(keys(), 2);
    EXPECT_EQ(count("select count(*) from aa_requestkey where rk_key = ?", {QString::fromLatin1(key('1').toHex())}), 0);
    fx->clock().advance(qint64(36) * 3600 * 1000); // the second 2 days and 1 hour old
    ASSERT_EQ(keyedSave(key('4'), newBill("四")).status, S_OK_);
    EXPECT_EQ(keys(), 2);
    EXPECT_EQ(count("select count(*) from aa_requestkey where rk_key = ?", {QString::fromLatin1(key('2').toHex())}), 0);
    // Sent again now, the first key's call runs again: its key is gone.
    EXPECT_EQ(keyedSave(key('1'), newBill("一")).status, S_OK_);
    EXPECT_EQ(count("select count(*) from tb_bill"), 5);
}

// A restore goes back in time, request keys too: a save sent again after a backup from
// before it was restored is carried out again (its bill is not in the set any more,
// whatever the server remembers of its answer), and once more is carried out once.
TEST_P(RequestKeysTest, ASaveSentAgainAfterAnOlderBackupWasRestoredIsCarriedOutAgain)
{
    const QString file = QDir(fx->home()).filePath(QStringLiteral("before.bak"));
    ASSERT_TRUE(admin::backupDatabase(fx->app().databaseSettings(fx->accountDbName()), file).ok);
    ASSERT_EQ(keyedSave(key('t'), newBill("恢复前")).status, S_OK_) << dump().toStdString();

    const admin::BackupOutcome restored =
        admin::restoreDatabase(fx->app().options().dbServer, fx->accountDbName(), file);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    fx->app().forgetConnections(fx->app().databaseSettings(fx->accountDbName()));
    ASSERT_EQ(count("select count(*) from tb_bill"), 0);

    calls().clear();
    const Answer again = keyedSave(key('t'), newBill("恢复前"));
    EXPECT_EQ(again.status, S_OK_) << dump().toStdString();
    EXPECT_FALSE(calls().isEmpty()) << "the save ran again";
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(again.result.value(1), QStringLiteral("TB-%1").arg(again.result.value(2)));
    EXPECT_EQ(count("select count(*) from tb_bill where tbid = ?", {again.result.value(2)}), 1);

    const QStringList ran = calls();
    EXPECT_EQ(keyedSave(key('t'), newBill("恢复前")).result, again.result);
    EXPECT_EQ(calls(), ran);
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
}

// A call sent again while the first still holds its write transaction waits for it,
// and then answers what the first answered (it waits for the database's write lock, taken
// as its transaction begins).
TEST_P(RequestKeysTest, ACallSentAgainWhileTheFirstRunsWaitsAndAnswersItsAnswer)
{
    std::promise<void> inside, go;
    std::shared_future<void> released = go.get_future().share();
    int runs = 0;
    const MethodFn held = [&](CallContext &c) {
        Result res(2);
        const qint32 st =
            runWrite(c, WriteSpec{.errorCode = 1, .defaultText = QStringLiteral("保存失败！")}, [&](WriteTx &tx) {
                ++runs;
                const qint64 id = tx.db().insert(QStringLiteral("insert into tb_bill (name) values ('持')"), {},
                                                 QStringLiteral("tbid"));
                res.set(2, id);
                inside.set_value();
                released.wait();
            });
        res.set(0, c.message);
        c.answer(4, res);
        return st;
    };
    const MethodFn saved = MethodRegistry::instance().replace(AA_EditBill, held);
    auto b = fx->newSession();
    b->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    b->stage = Session::Stage::OperatorIn;
    b->operatorId = 1;
    Answer first, second;
    std::thread one([&] {
        first = keyedSave(key('w'), newBill("持"));
        fx->app().finishThreadCall();
        fx->app().releaseThreadConnections();
    });
    inside.get_future().wait();
    std::promise<void> beginning;
    fx->app().requestAnswers().setBeforeKeyedWrite([&] { beginning.set_value(); });
    std::thread two([&] {
        second = keyedSave(*b, key('w'), newBill("持"));
        fx->app().finishThreadCall();
        fx->app().releaseThreadConnections();
    });
    // The second begins its write while the first still holds its own: it can only go
    // on once the first has committed, and it then finds the key.
    beginning.get_future().wait();
    EXPECT_EQ(runs, 1) << "the first is still inside its write";
    go.set_value();
    one.join();
    two.join();
    fx->app().requestAnswers().setBeforeKeyedWrite({});
    MethodRegistry::instance().replace(AA_EditBill, saved);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(first.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(second.status, S_OK_);
    EXPECT_EQ(second.result, first.result);
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
}

// A write on the system database keeps its key there, and is carried out once too.
TEST_P(RequestKeysTest, AWriteOnTheSystemDatabaseKeepsItsKeyThere)
{
    int runs = 0;
    const MethodFn onSystem = [&](CallContext &c) {
        Result res(2);
        const qint32 st =
            runWrite(c, WriteSpec{.errorCode = 1, .systemDb = true}, [&](WriteTx &) { res.set(2, ++runs); });
        c.answer(4, res);
        return st;
    };
    const MethodFn saved = MethodRegistry::instance().replace(AA_EditBill, onSystem);
    const Answer first = keyedSave(key('s'), newBill("系统"));
    const Answer again = keyedSave(key('s'), newBill("系统"));
    MethodRegistry::instance().replace(AA_EditBill, saved);
    EXPECT_EQ(first.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(again.result, first.result);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(
        fx->app()
            .system()
            .scalar("select count(*) from xt_requestkey where rk_key = ?", {QString::fromLatin1(key('s').toHex())})
            .toInt(),
        1);
    EXPECT_EQ(keys(), 0);
}

// A call whose flags name a key that is not one is a malformed call, refused whole; a
// call message with its key is carried out once, as a call read from its bytes is.
// The lookups a desk asks while a clerk types (the promotion terms of every goods row of
// a sale, the contract of every serial number typed) only read: sent with keys as every
// call is, they answer as without one and keep no key, which would fill the key table
// and push the kept answers of the saves out.
TEST_P(RequestKeysTest, LookupsAskedWhileTypingKeepNoKey)
{
    const struct Case {
        const char *what;
        int dispid;
        QVariantList args;
    } cases[] = {
        {"promotion terms", AA_Authorization, {texts({"0", "0", "0", "1"}), QVariant()}},
        {"contract of a machine", AA_ContractType, {texts({"1", "SN-0001"}), QVariant()}},
    };
    const qint64 keys = count("select count(*) from aa_requestkey");
    char key = 'a';
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QVariantList plain = c.args;
        const Dispatcher::Outcome unkeyed = fx->dispatcher().invoke(fx->session(), c.dispid, plain, {});
        ASSERT_EQ(unkeyed.status, S_OK_);
        for (int i = 0; i < 3; ++i) {
            QVariantList args = c.args;
            const Dispatcher::Outcome o =
                fx->dispatcher().invoke(fx->session(), c.dispid, args, QByteArray(wire::kRequestKeyBytes, key++));
            EXPECT_EQ(o.status, unkeyed.status);
            EXPECT_EQ(args.value(1), plain.value(1));
        }
        EXPECT_EQ(count("select count(*) from aa_requestkey"), keys);
    }
}

TEST_P(RequestKeysTest, AMalformedKeyIsRefusedAndAGoodOneCounts)
{
    const auto message = [&](int flags, const QCborValue &k) {
        const QCborArray args{wire::variantsToCbor(texts(newBill("报文")).toList()), QCborArray{QString()},
                              QCborArray{QString()}, QCborArray{QString()}, QCborValue()};
        QCborArray m{int(wire::MsgType::Invoke), AA_EditBill, args, flags};
        if (!k.isUndefined())
            m.append(k);
        bool close = false;
        return fx->dispatcher().handle(fx->session(), m, &close).toArray();
    };
    for (const QCborValue &bad : {QCborValue(QCborSimpleType::Undefined), QCborValue(key('m').left(15)),
                                  QCborValue(QString::fromLatin1(key('m').toHex()))})
        EXPECT_EQ(message(1 | wire::CarriesKey, bad).at(0).toInteger(), int(wire::MsgType::Fault));
    EXPECT_EQ(count("select count(*) from tb_bill"), 0);
    const QCborArray first = message(1 | wire::CarriesKey, key('m'));
    ASSERT_EQ(first.at(1).toInteger(), S_OK_) << dump().toStdString();
    EXPECT_EQ(message(1 | wire::CarriesKey, key('m')).at(2).toArray().at(4), first.at(2).toArray().at(4));
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    // Without its flag the fifth element is no key, as before.
    EXPECT_EQ(message(1, key('m')).at(1).toInteger(), S_OK_);
    EXPECT_EQ(count("select count(*) from tb_bill"), 2);
}

// What a keyed write answered is kept for a call sent again, but not without bound: a
// write whose changed arguments are larger than one kept answer may hold runs once and,
// sent again, says it was carried out (as after a restart) instead of answering them;
// a smaller one answers them as ever.
TEST_P(RequestKeysTest, AnAnswerTooLargeToKeepSaysTheCallWasCarriedOut)
{
    struct Case {
        const char *name;
        char key;
        int texts; // of 50 characters, answered in argument 1
        bool kept;
    };
    const Case cases[] = {
        {"an answer of a thousand texts", 'k', 1000, true},
        {"an answer beyond what one kept answer holds", 'l', int(RequestAnswers::kKeptAnswerBytes / (32 + 2 * 50)) + 1,
         false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        int runs = 0;
        const MethodFn original = MethodRegistry::instance().replace(AA_EditBill, [&runs, &k](CallContext &c) {
            return runWrite(c, WriteSpec{10999, QStringLiteral("失败")}, [&](WriteTx &tx) {
                ++runs;
                tx.db().exec(QStringLiteral("insert into tb_bill (name) values ('大')"));
                c.answer(1, QVariant(QVariantList(k.texts, QString(50, QLatin1Char('x')))));
            });
        });
        const auto restore = qScopeGuard([&] { MethodRegistry::instance().replace(AA_EditBill, original); });
        const qint64 billsBefore = count("select count(*) from tb_bill");
        const Answer first = keyedSave(key(k.key), newBill("大"));
        ASSERT_EQ(first.status, S_OK_) << dump().toStdString();
        ASSERT_EQ(first.args.value(1).toList().size(), k.texts);
        const Answer again = keyedSave(key(k.key), newBill("大"));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(count("select count(*) from tb_bill"), billsBefore + 1);
        if (k.kept) {
            EXPECT_EQ(again.status, S_OK_);
            EXPECT_EQ(again.args.value(1).toList().size(), k.texts);
        } else {
            EXPECT_EQ(again.status, E_FAIL_);
            EXPECT_FALSE(again.fault);
            EXPECT_EQ(again.result.value(0), kAnsweredBeforeText);
        }
    }
}

// The kept answers together hold no more than kKeptBytes: beyond it the oldest go
// first, and the latest stay whole.
TEST(RequestAnswersMemory, TheOldestAnswersGoOnceTogetherTheyHoldTooMuch)
{
    ManualClock clock;
    RequestAnswers answers(clock);
    // Just under what one may hold; the texts share their data, counted as their own.
    const QVariant large(
        QVariantList(int(RequestAnswers::kKeptAnswerBytes / (32 + 2 * 50)) - 1, QString(50, QLatin1Char('x'))));
    const qint64 each = RequestAnswers::heldBytes(large);
    ASSERT_LE(each, RequestAnswers::kKeptAnswerBytes);
    const int n = int(RequestAnswers::kKeptBytes / each) * 2;
    ASSERT_LT(n, RequestAnswers::kKeptAnswers) << "the count alone would drop them";
    const auto id = [](int i) { return QByteArray::number(i); };
    for (int i = 0; i < n; ++i) {
        answers.pending(id(i));
        answers.answered(id(i), RequestAnswers::Answer{QByteArray("digest"), false, QString(), S_OK_, {{1, large}}});
    }
    EXPECT_FALSE(answers.answerOf(id(0), 0)) << "the oldest is kept beyond the bound";
    const int keptFrom = n - int(RequestAnswers::kKeptBytes / each);
    EXPECT_FALSE(answers.answerOf(id(keptFrom - 2), 0));
    for (int i : {keptFrom + 1, n - 1}) {
        const std::optional<RequestAnswers::Answer> a = answers.answerOf(id(i), 0);
        ASSERT_TRUE(a) << i;
        EXPECT_TRUE(a->whole);
        ASSERT_EQ(a->changed.size(), 1);
        EXPECT_EQ(a->changed[0].second.toList().size(), large.toList().size());
    }
}

// PostgreSQL only: an embedded file has no connection to lose at its commit.
class LostCommitTest : public RequestKeysTest {
protected:
    // The next commit that holds a new bill ends its own connection: the database stops
    // the transaction at its commit and the server learns only that the connection went.
    void cutTheNextCommit()
    {
        acc().execScript(
            QStringLiteral("create table cutcommit (armed int);\n"
                           "insert into cutcommit values (1);\n"
                           "create function cut_commit() returns trigger language plpgsql as $$ begin "
                           "if exists (select 1 from cutcommit where armed = 1) then "
                           "perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(60); end if; "
                           "return null; end $$;\n"
                           "create constraint trigger cut_commit after insert on tb_bill deferrable initially deferred "
                           "for each row execute function cut_commit()"));
    }
};

// A save whose connection the database ends at its commit fails as any save the database
// fails (nothing written, its key with it, one error-log line; its text is the last
// procedure's, as for any error after the procedures ran). Sent again with its key,
// it is carried out now, once, on a new connection; sent a third time it answers the
// second's answer and writes nothing.
TEST_P(LostCommitTest, ASaveCutOffAtItsCommitIsCarriedOutOnceWhenSentAgain)
{
    cutTheNextCommit();
    const Answer cut = keyedSave(key('c'), newBill("提交中断", 1), insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(cut.status, E_FAIL_);
    EXPECT_FALSE(cut.fault) << cut.faultText.toStdString();
    EXPECT_TRUE(cut.result.value(1).isEmpty());
    const QStringList lines = fx->errorLogLines();
    ASSERT_EQ(lines.size(), 1) << dump().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：10011\t错误信息："))) << lines[0].toStdString();
    acc().exec("update cutcommit set armed = 0");
    EXPECT_EQ(count("select count(*) from tb_bill"), 0);
    EXPECT_EQ(keys(), 0);

    const Answer again = keyedSave(key('c'), newBill("提交中断", 1), insertedRow("goods,qty", "'A',1"));
    ASSERT_EQ(again.status, S_OK_) << dump().toStdString();
    EXPECT_EQ(again.result.value(1), QStringLiteral("TB-%1").arg(again.result.value(2)));
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(count("select count(*) from tb_billrow"), 1);
    EXPECT_EQ(keys(), 1);

    const QStringList ran = calls();
    const Answer third = keyedSave(key('c'), newBill("提交中断", 1), insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(third.status, S_OK_);
    EXPECT_EQ(third.result, again.result);
    EXPECT_EQ(calls(), ran) << "the third save ran nothing";
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(fx->errorLogLines().size(), 1) << dump().toStdString();
}

// A save whose commit the database carried out but whose confirmation was lost on its
// way back (the connection ends right after the commit) answers its success: the server
// finds the save's key on a new connection. Nothing is logged, there is one bill, and
// sent again with its key it answers the same and runs nothing. The server's next call
// goes on a connection of its own.
TEST_P(LostCommitTest, ASaveWhoseCommitWentThroughButWhoseConfirmationWasLostAnswersItsSuccess)
{
    const QString accountDb = db::connectionKey(acc().settings());
    std::atomic<bool> armed{true};
    db::setAfterCommitForTests([&](db::Connection &c) {
        if (armed.load() && db::connectionKey(c.settings()) == accountDb &&
            c.scalar(QStringLiteral("select count(*) from tb_bill")).toLongLong() > 0 && armed.exchange(false))
            c.exec(QStringLiteral("do $$ begin perform pg_terminate_backend(pg_backend_pid()); "
                                  "perform pg_sleep(60); end $$"));
    });
    const auto unhook = qScopeGuard([] { db::setAfterCommitForTests({}); });
    const Answer saved = keyedSave(key('l'), newBill("回执丢失", 1), insertedRow("goods,qty", "'A',1"));
    db::setAfterCommitForTests({});
    ASSERT_FALSE(armed.load()) << "the save's connection was ended after its commit";
    EXPECT_EQ(saved.status, S_OK_) << dump().toStdString();
    EXPECT_FALSE(saved.fault) << saved.faultText.toStdString();
    EXPECT_GT(saved.result.value(2).toLongLong(), 0);
    EXPECT_EQ(saved.result.value(1), QStringLiteral("TB-%1").arg(saved.result.value(2)));
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(count("select count(*) from tb_billrow"), 1);
    EXPECT_EQ(keys(), 1);

    const QStringList ran = calls();
    const Answer again = keyedSave(key('l'), newBill("回执丢失", 1), insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(again.status, S_OK_);
    EXPECT_FALSE(again.fault);
    EXPECT_EQ(again.result, saved.result);
    EXPECT_EQ(calls(), ran) << "the save sent again ran nothing";
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(keyedSave(key('m'), newBill("下一张")).status, S_OK_) << dump().toStdString();
    EXPECT_EQ(count("select count(*) from tb_bill"), 2);
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << dump().toStdString();
}

// The same when no new connection can be had to look the key up: the save fails as any
// failed write, with its one error-log line. Its key was committed, so sent again it runs
// nothing and tells the clerk to look up what it wrote.
TEST_P(LostCommitTest, ASaveWhoseCommitCannotBeLookedUpFailsAsBefore)
{
    const QString accountDb = db::connectionKey(acc().settings());
    const QString dbName = acc().settings().database;
    std::atomic<bool> armed{true};
    db::setAfterCommitForTests([&](db::Connection &c) {
        if (armed.load() && db::connectionKey(c.settings()) == accountDb &&
            c.scalar(QStringLiteral("select count(*) from tb_bill")).toLongLong() > 0 && armed.exchange(false)) {
            c.exec(QStringLiteral("alter database %1 allow_connections false").arg(dbName));
            c.exec(QStringLiteral("do $$ begin perform pg_terminate_backend(pg_backend_pid()); "
                                  "perform pg_sleep(60); end $$"));
        }
    });
    const auto unhook = qScopeGuard([&] {
        db::setAfterCommitForTests({});
        fx->app().system().exec(QStringLiteral("alter database %1 allow_connections true").arg(dbName));
    });
    const Answer cut = keyedSave(key('n'), newBill("无从查起", 1), insertedRow("goods,qty", "'A',1"));
    db::setAfterCommitForTests({});
    fx->app().system().exec(QStringLiteral("alter database %1 allow_connections true").arg(dbName));
    ASSERT_FALSE(armed.load()) << "the save's connection was ended after its commit";
    EXPECT_EQ(cut.status, E_FAIL_);
    EXPECT_FALSE(cut.fault) << cut.faultText.toStdString();
    EXPECT_TRUE(cut.result.value(1).isEmpty());
    const QStringList lines = fx->errorLogLines();
    ASSERT_EQ(lines.size(), 1) << dump().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("错误代码：10011\t错误信息："))) << lines[0].toStdString();
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);

    const QStringList ran = calls();
    const Answer again = keyedSave(key('n'), newBill("无从查起", 1), insertedRow("goods,qty", "'A',1"));
    EXPECT_EQ(again.status, E_FAIL_);
    EXPECT_EQ(again.result.value(0), kAnsweredBeforeText);
    EXPECT_EQ(calls(), ran) << "the save sent again ran nothing";
    EXPECT_EQ(count("select count(*) from tb_bill"), 1);
    EXPECT_EQ(fx->errorLogLines().size(), 1) << dump().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, LostCommitTest, ::testing::Values(db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

INSTANTIATE_TEST_SUITE_P(Backends, RequestKeysTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
} // namespace billtest
