// SPDX-License-Identifier: GPL-3.0-or-later
// Internal notices and shared documents over time and over the wire, on both backends:
// the message list's folders (today, yesterday, this month) as the server's standing
// clock passes midnight, a month's and a year's end, and 全部删除 of a folder, which
// takes only the operator's own copies; and shared documents of tens of megabytes,
// under names with Chinese, blanks, quotes and folders, sent and fetched whole through
// a logged-in connection.
#include "common/protocol.h"
#include "common/wire.h"
#include "platform/net/socketconnection.h"
#include "server/core/admission.h"
#include "server/core/serverhost.h"
#include "server/core/storage.h"
#include "server/core/testing/filelimit.h"
#include "server/core/testing/methodtest.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <memory>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kPassword = QStringLiteral("adm");

// The folders of the message list as the list sends them: head and tail around the
// operator's id (client/office/records/notices.cpp).
const QString kInbox = QStringLiteral(" (a.flag=1 and a.recerid=");
const QString kOutbox = QStringLiteral(" (a.flag=0 and a.senderid=");
const QString kAll = QStringLiteral(")");
const QString kToday = QStringLiteral(" and convert(varchar(20),a.senddate,23)=convert(varchar(20),getdate(),23))");
const QString kYesterday =
    QStringLiteral(" and convert(varchar(20),a.senddate,23)=convert(varchar(20),getdate()-1,23))");
const QString kThisMonth = QStringLiteral(" and convert(varchar(7),a.senddate,120)=convert(varchar(7),getdate(),120))");

class NoticeDaysTest : public MethodTest {
protected:
    void prepare() override
    {
        sender = operatorWith({"2402202"}, QStringLiteral("张三"));
        reader = operatorWith({"2402202"}, QStringLiteral("李四"));
        other = operatorWith({"2402202"}, QStringLiteral("王五"));
    }
    QString log() const { return fx->errorLogLines().join('\n'); }
    // The sender's notice to the reader and the other, sent at t.
    void sendAt(const QDateTime &t, const QString &title)
    {
        fx->clock().set(t);
        actAs(sender);
        const Answer a =
            call(OA_OPnotice, {texts({"0", QString::number(sender), title, QStringLiteral("内容"), "2", "0", ""}),
                               texts({QString::number(reader), QString::number(other)}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    }
    // The titles a folder lists to the session's operator, newest first.
    QStringList folder(const QString &head, qint64 staff, const QString &tail)
    {
        const Answer a =
            call(AA_Query, {texts({"0", "0", "117", "1", head + QString::number(staff) + tail}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList titles;
        for (const auto &r : rows.rows)
            titles << r.value(rows.fieldIndex(QStringLiteral("title"))).toString();
        return titles;
    }
    QStringList titlesOf(const QString &where)
    {
        QStringList out;
        for (const auto &r : acc()
                                 .query(QStringLiteral("select title from oa_notice where ") + where +
                                        QStringLiteral(" order by senddate, noticeid"))
                                 .rows)
            out << r.value(0).toString();
        return out;
    }

    qint64 sender = 0, reader = 0, other = 0;
};

} // namespace

// The day and the month are the server's as its clock stands: a notice of 23:59:59 is
// yesterday's a second after midnight, the last day of January is not February's, and
// February of last year is not this February.
TEST_P(NoticeDaysTest, FoldersFollowTheServersDayAndMonth)
{
    sendAt(QDateTime(QDate(2025, 2, 10), QTime(9, 0)), QStringLiteral("去年二月"));
    sendAt(QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59)), QStringLiteral("一月底"));
    sendAt(QDateTime(QDate(2026, 2, 1), QTime(0, 0, 0)), QStringLiteral("二月一日"));
    sendAt(QDateTime(QDate(2026, 2, 1), QTime(23, 59, 59)), QStringLiteral("二月一日晚"));
    sendAt(QDateTime(QDate(2026, 2, 2), QTime(0, 0, 1)), QStringLiteral("二月二日"));
    fx->clock().set(QDateTime(QDate(2026, 2, 2), QTime(0, 0, 2)));

    const struct {
        const char *what;
        bool inbox;
        const QString &tail;
        QStringList titles;
    } cases[] = {
        {"inbox", true, kAll, {"二月二日", "二月一日晚", "二月一日", "一月底", "去年二月"}},
        {"inbox today", true, kToday, {"二月二日"}},
        {"inbox yesterday", true, kYesterday, {"二月一日晚", "二月一日"}},
        {"inbox this month", true, kThisMonth, {"二月二日", "二月一日晚", "二月一日"}},
        {"outbox today", false, kToday, {"二月二日", "二月二日"}},
        {"outbox yesterday", false, kYesterday, {"二月一日晚", "二月一日晚", "二月一日", "二月一日"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 who = c.inbox ? reader : sender;
        actAs(who);
        EXPECT_EQ(folder(c.inbox ? kInbox : kOutbox, who, c.tail), c.titles);
    }
    // The day turns over with the clock: what was today is yesterday's.
    fx->clock().set(QDateTime(QDate(2026, 2, 3), QTime(0, 0, 0)));
    actAs(reader);
    EXPECT_EQ(folder(kInbox, reader, kToday), QStringList());
    EXPECT_EQ(folder(kInbox, reader, kYesterday), QStringList{QStringLiteral("二月二日")});
}

// The sender's outbox shows each receiver's time of reading: a read marks the sender's
// copy to that receiver alone, once, and the same notice sent twice at one time is
// read copy by copy.
TEST_P(NoticeDaysTest, TheOutboxShowsWhenEachReceiverRead)
{
    const QDateTime sent(QDate(2026, 3, 2), QTime(8, 0));
    sendAt(sent, QStringLiteral("周会"));
    sendAt(sent, QStringLiteral("周会"));
    const QString readersCopies = QStringLiteral("flag = 1 and recerid = %1").arg(reader);
    const QString senderCopies = QStringLiteral(" from oa_notice where flag = 0 and recerid = %1");
    auto readAt = [&](const QDateTime &t, qint64 id) {
        fx->clock().set(t);
        actAs(reader);
        return call(OA_OPnotice, {texts({"1", QString::number(reader), "", "", "1", QString::number(id), ""}),
                                  texts({QString::number(reader)}), QVariant()})
            .status;
    };
    auto readCopies = [&](qint64 receiver) {
        return acc()
            .scalar(QStringLiteral("select count(*)") + senderCopies.arg(receiver) +
                    QStringLiteral(" and state = 1 and recdate is not null"))
            .toLongLong();
    };
    const RowPacket ids = acc().query(QStringLiteral("select noticeid from oa_notice where ") + readersCopies +
                                      QStringLiteral(" order by noticeid"));
    ASSERT_EQ(ids.rows.size(), 2);
    const QDateTime first(QDate(2026, 3, 2), QTime(9, 30));
    ASSERT_EQ(readAt(first, ids.rows[0].value(0).toLongLong()), S_OK_) << log().toStdString();
    EXPECT_EQ(readCopies(reader), 1);
    EXPECT_EQ(readCopies(other), 0) << "the other receiver has not read his";
    auto sameTime = [&] {
        return acc()
            .scalar(QStringLiteral("select count(*) from oa_notice o, oa_notice i where o.flag = 0 and "
                                   "o.recerid = ? and i.noticeid = ? and o.recdate = i.recdate"),
                    {reader, ids.rows[0].value(0)})
            .toLongLong();
    };
    EXPECT_EQ(sameTime(), 1) << "the sender's copy holds the receiver's time of reading";
    // Reading the first again (the pop-up after the list) changes neither copy's time; the
    // second marks the other copy.
    ASSERT_EQ(readAt(first.addSecs(60), ids.rows[0].value(0).toLongLong()), S_OK_);
    EXPECT_EQ(readCopies(reader), 1);
    EXPECT_EQ(sameTime(), 1) << "both copies keep the first time of reading";
    ASSERT_EQ(readAt(first.addSecs(120), ids.rows[1].value(0).toLongLong()), S_OK_);
    EXPECT_EQ(readCopies(reader), 2);
    EXPECT_EQ(readCopies(other), 0);
    // The outbox lists them to the sender with the receivers' times.
    actAs(sender);
    const Answer a =
        call(AA_Query, {texts({"0", "0", "117", "1", kOutbox + QString::number(sender) + kAll}), QVariant()}, 1);
    ASSERT_EQ(a.status, S_OK_);
    const RowPacket &rows = fx->session().queryClt;
    int withTime = 0;
    for (const auto &r : rows.rows)
        if (!r.value(rows.fieldIndex(QStringLiteral("recdate"))).isNull())
            ++withTime;
    EXPECT_EQ(withTime, 2);
}

// 全部删除 sends the folder's condition without the alias: it deletes the operator's
// own copies of the folder's days and nothing of the other receiver's or the sender's
// copies; another operator sending the same condition, which names the reader, deletes
// nothing of his.
TEST_P(NoticeDaysTest, DeletingAFolderTakesOnlyTheOperatorsOwnCopiesOfItsDays)
{
    sendAt(QDateTime(QDate(2026, 2, 1), QTime(8, 0)), QStringLiteral("昨天"));
    sendAt(QDateTime(QDate(2026, 2, 2), QTime(8, 0)), QStringLiteral("今天"));
    fx->clock().set(QDateTime(QDate(2026, 2, 2), QTime(9, 0)));
    QString yesterday = kInbox + QString::number(reader) + kYesterday;
    yesterday.replace(QStringLiteral("a."), QString());
    const QString readers = QStringLiteral("flag = 1 and recerid = %1").arg(reader);
    const QString others = QStringLiteral("flag = 1 and recerid = %1").arg(other);

    actAs(other);
    simple(AA_Delete1, {"oa_notice", yesterday, ""});
    EXPECT_EQ(titlesOf(readers), (QStringList{"昨天", "今天"}));

    actAs(reader);
    const Answer a = simple(AA_Delete1, {"oa_notice", yesterday, ""});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(titlesOf(readers), QStringList{"今天"});
    EXPECT_EQ(titlesOf(others), (QStringList{"昨天", "今天"}));
    EXPECT_EQ(titlesOf(QStringLiteral("flag = 0")), (QStringList{"昨天", "昨天", "今天", "今天"}));
    // The other receiver still reads his copy of the deleted one; the reader's is gone.
    actAs(other);
    const qint64 kept = acc()
                            .scalar(QStringLiteral("select noticeid from oa_notice where ") + others +
                                    QStringLiteral(" and title = '昨天'"))
                            .toLongLong();
    EXPECT_EQ(call(OA_OPnotice, {texts({"1", QString::number(other), "", "", "1", QString::number(kept), ""}),
                                 texts({QString::number(other)}), QVariant()})
                  .status,
              S_OK_);
}

// Notices are written by OA_OPnotice and shared documents by OA_ShareDoc alone, which keep
// each row with its file and its sender: the generic write methods, sent by an operator
// holding every right of both lists and naming another's rows (or, for a document, his
// own), change nothing. Otherwise a reader could open a private document to everybody,
// delete another's, leave a file behind its deleted row, or forge a notice from another.
TEST_P(NoticeDaysTest, NoticesAndDocumentsAreNotWrittenThroughTheGenericMethods)
{
    keepFilesInHome();
    const QStringList rights{"2402202", "2402102", "2402103", "2402104", "2402105"};
    const qint64 uploader = operatorWith(rights, QStringLiteral("赵六")), intruder = operatorWith(rights);
    actAs(uploader);
    const Answer up = call(OA_ShareDoc, {texts({"0", "filename,shareuser", "'私.DOC','赵六'", "私.DOC", "0"}),
                                         QVariant(QByteArray("私密")), QVariant()});
    ASSERT_EQ(up.status, S_OK_) << log().toStdString();
    const QString doc = up.result.value(1);
    sendAt(QDateTime(QDate(2026, 2, 2), QTime(8, 0)), QStringLiteral("原文"));
    const QString s = QString::number(sender), r = QString::number(reader), o = QString::number(other);
    const QString notices = QStringLiteral("select count(*) from oa_notice where title = '原文' and state = 0 "
                                           "and senderid = %1 and recerid in (%2, %3)")
                                .arg(s, r, o);

    const struct {
        qint64 who;
        int method;
        QStringList request;
    } cases[] = {
        {intruder, AA_Update1, {"oa_sharedoc", "shareuser=''", "sharedocid=" + doc, "1=0", "sharedocid=" + doc, "0"}},
        {uploader,
         AA_Update1,
         {"oa_sharedoc", "filename='X.EXE'", "sharedocid=" + doc, "1=0", "sharedocid=" + doc, "0"}},
        {intruder, AA_Delete1, {"oa_sharedoc", "sharedocid=" + doc, ""}},
        {uploader, AA_Delete1, {"oa_sharedoc", "sharedocid=" + doc, ""}},
        {intruder, AA_Insert1, {"oa_sharedoc", "opid,filename", s + ",'X.DOC'", "1=0", "", "sharedocid"}},
        {intruder, AA_Update1, {"oa_notice", "state=1", "recerid=" + r, "1=0", "recerid=" + r, "0"}},
        {reader, AA_Update1, {"oa_notice", "recerid=" + r, "senderid=" + s, "1=0", "senderid=" + s, "0"}},
        {reader, AA_Update1, {"oa_notice", "title='改写'", "recerid=" + r, "1=0", "recerid=" + r, "0"}},
        {intruder, AA_Delete1, {"oa_notice", "recerid=" + r, ""}},
        {reader,
         AA_Insert1,
         {"oa_notice", "flag,senderid,recerid,title", "1," + o + "," + r + ",'伪造'", "1=0", "", "noticeid"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.join('|').toStdString());
        actAs(c.who);
        simple(c.method, c.request);
        EXPECT_EQ(count("select count(*) from oa_sharedoc"), 1);
        EXPECT_EQ(acc().scalar("select filename || '|' || shareuser from oa_sharedoc").toString(),
                  QStringLiteral("私.DOC|赵六"));
        EXPECT_EQ(count(notices), 4) << "each receiver's copy and the sender's, as sent";
        EXPECT_EQ(count("select count(*) from oa_notice"), 4);
    }
    actAs(uploader);
    const Answer v = call(AA_ViewPic, {texts({"4", doc}), QVariant(), QVariant()});
    EXPECT_EQ(v.result.value(0), QStringLiteral("1"));
    EXPECT_EQ(v.args[1].toByteArray(), QByteArray("私密"));
}

INSTANTIATE_TEST_SUITE_P(Backends, NoticeDaysTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

namespace {

class DocumentWireTest : public MethodTest {
protected:
    void prepare() override
    {
        keepFilesInHome();
        fx->prepareForLogin(kPassword);
        host = std::make_unique<ServerHost>(fx->app());
        installLoginAdmission(host->dispatcher());
        QString err;
        ASSERT_TRUE(host->listen(QHostAddress::LocalHost, 0, &err)) << err.toStdString();
        net::SocketConnection::Options o;
        o.port = host->port();
        ASSERT_TRUE(wire.open(o, &err)) << err.toStdString();
        // The administrator (staff 1) logs in as the client does.
        const QList<QPair<int, QVariantList>> steps = {
            {XT_CheckSrvState, {QVariantList{QString()}, QVariant()}},
            {XT_LoginAccount, {qint64(0), QVariant()}},
            {XT_LoginOP,
             {texts({"1", "1", "0", kPassword, "pc", "10.0.0.1", "系统管理员", "{D1}", "", "演示帐套"}), QVariant()}},
        };
        for (auto s : steps)
            ASSERT_EQ(wireCall(s.first, s.second), S_OK_) << "login step " << s.first;
    }
    // A call over the wire: its status, or -1 when no answer came.
    qint32 wireCall(int dispid, QVariantList &args)
    {
        qint32 status = -1;
        QString err;
        const auto r = wire.invoke(dispid, args, &status, &err);
        EXPECT_EQ(r, net::SocketConnection::CallResult::Ok) << err.toStdString();
        return r == net::SocketConnection::CallResult::Ok ? status : -1;
    }
    static QByteArray randomBytes(qint64 size, quint32 seed)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator g(seed);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(g.generate() & 0xff);
        return bytes;
    }

    std::unique_ptr<ServerHost> host;
    net::SocketConnection wire;
};

} // namespace

// A document is kept and fetched byte for byte, a file of tens of megabytes as a file
// of one byte; its name is the bare name it was sent under, whatever folder preceded it.
TEST_P(DocumentWireTest, DocumentsTravelWholeUnderTheirBareNames)
{
    const struct {
        QString sent, kept;
        qint64 bytes;
    } cases[] = {
        {QStringLiteral("年度 报告 “终稿” 'A'.DOC"), QStringLiteral("年度 报告 “终稿” 'A'.DOC"),
         40ll * 1024 * 1024 + 7},
        {QStringLiteral("O''BRIEN  PLAN.XLS"), QStringLiteral("O''BRIEN  PLAN.XLS"), 1},
        {QStringLiteral("..\\..\\上级\\报价.TXT"), QStringLiteral("报价.TXT"), 3 * 1024 * 1024},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd"), 1024},
        {QStringLiteral("C:空白"), QStringLiteral("空白"), 0},
    };
    quint32 seed = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        const QByteArray bytes = randomBytes(c.bytes, seed++);
        QVariantList up{texts({"0", "sharename", "'大文件'", c.sent, "0", ""}), QVariant(bytes), QVariant()};
        ASSERT_EQ(wireCall(OA_ShareDoc, up), S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const QString id = up[2].toList().value(1).toString();
        EXPECT_EQ(
            acc().scalar(QStringLiteral("select filename from oa_sharedoc where sharedocid = ?"), {id}).toString(),
            c.kept);

        QVariantList view{texts({"4", id, ""}), QVariant(), QVariant()};
        ASSERT_EQ(wireCall(AA_ViewPic, view), S_OK_);
        const QVariantList res = view[2].toList();
        EXPECT_EQ(res.value(0).toString(), QStringLiteral("1"));
        EXPECT_EQ(res.value(2).toString(), c.kept);
        const QByteArray fetched = view[1].toByteArray();
        EXPECT_EQ(fetched.size(), bytes.size());
        EXPECT_TRUE(fetched == bytes) << "the fetched bytes differ from the sent ones";
    }
}

// Documents at the file limit (made small here) and beyond it over a logged-in
// connection: one at the limit is kept and fetched whole, one a byte over is refused
// with nothing written, a stored file grown past what a fetch reads is refused before
// it is read; the connection serves every call after each.
TEST_P(DocumentWireTest, DocumentsAtTheFileLimitAndBeyondLeaveTheConnectionServing)
{
    constexpr qint64 kLimit = 4096;
    const server::testing::FileLimit limit(kLimit);
    const auto upload = [&](qint64 size, QString *id) {
        QVariantList up{texts({"0", "sharename", "'限'", QStringLiteral("限.DOC"), "0", ""}),
                        QVariant(randomBytes(size, quint32(size))), QVariant()};
        const qint32 st = wireCall(OA_ShareDoc, up);
        *id = up[2].toList().value(1).toString();
        return std::pair{st, up[2].toList().value(0).toString()};
    };
    const auto view = [&](const QString &id) {
        QVariantList v{texts({"4", id, ""}), QVariant(), QVariant()};
        const qint32 st = wireCall(AA_ViewPic, v);
        return std::pair{st, v[1].toByteArray()};
    };
    const struct {
        qint64 bytes;
        bool kept;
    } cases[] = {{kLimit - 1, true}, {kLimit, true}, {kLimit + 1, false}};
    QString kept;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const qint64 before = count("select count(*) from oa_sharedoc");
        QString id;
        const auto [status, text] = upload(c.bytes, &id);
        EXPECT_EQ(status, c.kept ? S_OK_ : E_FAIL_);
        EXPECT_EQ(count("select count(*) from oa_sharedoc"), before + (c.kept ? 1 : 0));
        if (c.kept) {
            kept = id;
            const auto [viewed, bytes] = view(id);
            EXPECT_EQ(viewed, S_OK_);
            EXPECT_TRUE(bytes == randomBytes(c.bytes, quint32(c.bytes)));
        } else {
            EXPECT_EQ(text, QStringLiteral("保存失败！"));
        }
        EXPECT_TRUE(wire.connected());
    }

    // The file of the last document kept grows past the limit: its fetch fails, and the
    // connection serves on.
    QString id;
    ASSERT_EQ(upload(10, &id).first, S_OK_);
    const QString folder = QDir(fx->home()).filePath(QStringLiteral("files/%1/sharedoc").arg(fx->accountDbName()));
    {
        QFile f(storage::documentPath(folder, id.toLongLong()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(kLimit + 1));
    }
    EXPECT_EQ(view(id).first, E_FAIL_);
    EXPECT_TRUE(wire.connected());
    EXPECT_EQ(view(kept).second.size(), kLimit);
}

// Documents at the wire's own limit, as the client sends them: one whose call fits one
// message but that is over the file limit goes and is refused by the server; one whose
// call is over the message limit is not sent at all and is refused at once with its
// size and the limit (it ended the connection). Nothing is written; the connection
// serves on after each.
TEST_P(DocumentWireTest, ADocumentOverTheMessageLimitIsNotSentAndTheConnectionServesOn)
{
    const qint64 maxFrame = wire::Limits{}.maxFrame;
    const struct {
        qint64 bytes;
        QString refusal;
    } cases[] = {
        {maxFrame - 1024, QStringLiteral("保存失败！")},
        {maxFrame + 1, QStringLiteral("要发送给服务器的数据有 %1 字节，超过了一次最多能发送的 %2 字节，没有发送")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        QVariantList up{texts({"0", "sharename", "'大'", QStringLiteral("大.DOC"), "0", ""}),
                        QVariant(QByteArray(c.bytes, 'd')), QVariant()};
        const qsizetype frame = wire::encodeInvokeFrame(OA_ShareDoc, up, wire::KeepsUnchangedArguments,
                                                        QByteArray(wire::kRequestKeyBytes, '\0'))
                                    .size() -
                                4;
        EXPECT_EQ(wireCall(OA_ShareDoc, up), E_FAIL_);
        const QString refusal = frame > maxFrame ? c.refusal.arg(frame).arg(maxFrame) : c.refusal;
        EXPECT_EQ(up[2].toList().value(0).toString(), refusal);
        EXPECT_EQ(count("select count(*) from oa_sharedoc"), 0);
        EXPECT_TRUE(wire.connected());
    }
    QVariantList up{texts({"0", "sharename", "'小'", QStringLiteral("小.DOC"), "0", ""}), QVariant(QByteArray("x")),
                    QVariant()};
    EXPECT_EQ(wireCall(OA_ShareDoc, up), S_OK_);
    EXPECT_EQ(count("select count(*) from oa_sharedoc"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, DocumentWireTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
