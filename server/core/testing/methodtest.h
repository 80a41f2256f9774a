// Base of the server's method tests: a fresh in-process server on the parameter's
// backend (or a skip when that backend is not available here); prepare() adds what a
// test suite needs once the server exists. Calls go through the Dispatcher as they
// come off the wire and answer the status and the texts of their result argument.
//
//   class OrderTest : public MethodTest {
//       void prepare() override { keepFilesInHome(); }
//   };
//   TEST_P(OrderTest, Saves) { EXPECT_EQ(simple(ISRP_EditBill, {"1", "2"}).status, S_OK_); }
#pragma once

#include "common/protocol.h"
#include "platform/testing/backends.h"
#include "server/core/testing/serverfixture.h"

#include <QDir>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vendrel::server::testing {

// A request array as the client builds it: one text per element.
// The remarks around a 100-byte header remark as the bill entries count it (a Chinese
// character two bytes), with whether each one is kept: the cases of the remark-width
// tests of the bill kinds.
struct RemarkCase {
    const char *what;
    QString remark;
    bool kept;
};
inline std::vector<RemarkCase> remarksAround100Bytes()
{
    const QString chinese50(50, QChar(0x6539));
    return {{"100 letters", QString(100, QLatin1Char('a')), true},
            {"50 Chinese characters", chinese50, true},
            {"51 Chinese characters", chinese50 + QChar(0x6539), false},
            {"99 letters and a Chinese character", QString(99, QLatin1Char('a')) + QChar(0x6539), false}};
}

inline QVariantList texts(const QStringList &l)
{
    QVariantList out;
    out.reserve(l.size());
    for (const auto &s : l)
        out << s;
    return out;
}

class MethodTest : public ::testing::TestWithParam<db::Backend> {
public:
    // A column of a packet's rows, top to bottom: as whole numbers (a list's ids), or as
    // texts.
    static QList<qint64> columnIds(const RowPacket &rows, const QString &field)
    {
        QList<qint64> out;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, field).toLongLong();
        return out;
    }
    static QStringList columnTexts(const RowPacket &rows, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, field).toString();
        return out;
    }

protected:
    void SetUp() override
    {
        QString why;
        fx = ServerFixture::create(GetParam(), fixtureOptions(), &why);
        if (!fx)
            VENDREL_SKIP_OR_FAIL(GetParam(), why);
        prepare();
    }
    virtual void prepare() {}
    // The server a suite needs, when it differs from the default.
    virtual ServerFixture::Options fixtureOptions() const { return {}; }

    // Stored files go below the fixture's home for this test: where the server keeps them
    // unless VENDREL_STORAGE_ROOT names another place. The environment is changed only
    // when the variable is set: the server's threads are running by now, and one that
    // reads the environment as another changes it (libpq reads it on every connection)
    // may crash.
    void keepFilesInHome()
    {
        if (qEnvironmentVariableIsSet("VENDREL_STORAGE_ROOT"))
            qunsetenv("VENDREL_STORAGE_ROOT");
    }

    static constexpr int kLastArgument = -2; // the result is the last argument
    static constexpr int kNoResult = -1;
    struct Answer {
        qint32 status = 0;
        bool fault = false; // the call itself failed (unknown method, malformed request)
        QString faultText;
        QStringList result; // the texts of the result argument
        QVariantList args;  // every argument as the server left it
    };
    // One call on a session (the fixture's by default).
    Answer call(Session &s, int dispid, QVariantList args, int resultArg = kLastArgument)
    {
        const Dispatcher::Outcome o = fx->dispatcher().invoke(s, dispid, args);
        Answer a;
        a.status = o.status;
        a.fault = o.fault;
        a.faultText = o.faultText;
        if (resultArg == kLastArgument)
            resultArg = int(args.size()) - 1;
        if (resultArg >= 0 && resultArg < args.size())
            for (const QVariant &e : args[resultArg].toList())
                a.result << e.toString();
        a.args = args;
        return a;
    }
    Answer call(int dispid, QVariantList args, int resultArg = kLastArgument)
    {
        return call(fx->session(), dispid, std::move(args), resultArg);
    }
    // A method of one request array and one result.
    Answer simple(int dispid, const QStringList &request) { return call(dispid, {texts(request), QVariant()}); }

    db::Connection &acc() { return fx->account(); }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return fx->account().scalar(sql, params).toLongLong();
    }
    // A staff member who may log in (code and name `name`, else 职员n), in a rights
    // group of his own holding codes.
    qint64 operatorWith(const QStringList &codes, QString name = {})
    {
        static int n = 0;
        if (name.isEmpty())
            name = QStringLiteral("职员%1").arg(++n);
        const qint64 staff =
            acc().insert("insert into aa_staff (tablecode, name, loginflag) values (?, ?, 1)", {name, name}, "staffid");
        const qint64 group = acc().insert("insert into xt_authority (name, sysflag) values (?, 0)", {name}, "authorityid");
        for (const QString &c : codes)
            acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)", {group, c});
        acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {staff, group});
        return staff;
    }
    // An operator as operatorWith makes him, with the technician flag: one a work order
    // may be sent to.
    qint64 technicianWith(const QStringList &codes, QString name = {})
    {
        const qint64 staff = operatorWith(codes, std::move(name));
        acc().exec("update aa_staff set technician = 1 where staffid = ?", {staff});
        return staff;
    }
    // An operator as operatorWith makes him, with the salesman flag: one the salesman
    // boxes of the bills list.
    qint64 salesmanWith(const QStringList &codes, QString name = {})
    {
        const qint64 staff = operatorWith(codes, std::move(name));
        acc().exec("update aa_staff set salesman = 1 where staffid = ?", {staff});
        return staff;
    }
    // Calls of the fixture's session run as this operator.
    void actAs(qint64 staff, bool administrator = false)
    {
        fx->session().operatorId = staff;
        fx->session().isAdministrator = administrator;
    }
    int logLines() { return int(fx->errorLogLines().size()); }
    // A bill's save (AA_EditBill) as the entry forms send a new one: its header and its
    // new rows, none changed or deleted; the answer's result is the save's (text, code, id).
    Answer saveBill(const QStringList &head, QStringList rows = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(rows << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }
    // A list's first page with its counts (AA_Query), as a clerk opens it, expected to
    // be answered S_OK_ (the condition and the error log beside a failure).
    RowPacket listPage(int query, const QString &condition)
    {
        fx->session().queryClt = RowPacket();
        const Answer a =
            call(AA_Query, {texts({"1", "0", QString::number(query), "1", condition}), QVariant()}, kNoResult);
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }

    // Every row of a list, unpaged (AA_Query), as the session's operator reads it,
    // expected to be answered S_OK_ (the query, the condition and the error log beside a
    // failure).
    RowPacket listRows(int query, const QString &condition)
    {
        fx->session().queryClt = RowPacket();
        const Answer a = simple(AA_Query, {"0", "0", QString::number(query), "1", condition});
        EXPECT_EQ(a.status, S_OK_) << query << " " << condition.toStdString() << "\n"
                                   << a.result.join(' ').toStdString() << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    // A list (AA_Query, paged "1" or not "0", its page 1 under the condition) as the
    // session's operator asks for it: expected served with `rows` rows, or else refused as
    // its menu refuses one without its right ("您没有此项权限，请联系管理员！", no rows);
    // either way with nothing in the error log.
    void expectListServed(const QString &paged, int query, const QString &condition, bool served, int rows = 1)
    {
        fx->session().queryClt = RowPacket();
        const int before = logLines();
        const Answer a = simple(AA_Query, {paged, "0", QString::number(query), "1", condition});
        EXPECT_EQ(logLines(), before) << fx->errorLogLines().join('\n').toStdString();
        if (served) {
            EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
            EXPECT_EQ(fx->session().queryClt.rows.size(), rows);
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
            EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
        }
    }

    // A report's rows (RE_AllReport) as the session's operator reads them: the request's
    // fields, padded to the method's seven; its status into *status, else expected to be
    // S_OK_ (the request and the error log beside a failure).
    RowPacket reportRows(QStringList request, qint32 *status = nullptr)
    {
        fx->session().queryClt = RowPacket();
        while (request.size() < 7)
            request << QString();
        const qint32 st = call(RE_AllReport, {texts(request)}, kNoResult).status;
        if (status)
            *status = st;
        else
            EXPECT_EQ(st, S_OK_) << request.join('|').toStdString() << "\n"
                                 << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }

    // The rights of a form's 审核 on one kind of bill (its table and key column): the
    // form's audit code alone creates the bill audited; that code without the audit, the
    // list's audit code and the add code alone create nothing; the add code with the
    // list's audit code does both. make(audit) sends a new bill's save; done(id) runs on
    // each bill made, as the administrator (to take it out of the next one's way).
    void expectAuditedSaveRights(const QString &table, const QString &key, const QString &entry, const QString &list,
                                 const QString &add, const std::function<Answer(int audit)> &make,
                                 const std::function<void(qint64 id)> &done = {})
    {
        const struct {
            QStringList codes;
            int audit;
            bool done;
        } cases[] = {
            {{entry}, 1, true}, {{entry}, 0, false}, {{list}, 1, false}, {{add}, 1, false}, {{add, list}, 1, true}};
        const QString counted = QStringLiteral("select count(*) from %1").arg(table);
        const QString stated = QStringLiteral("select billstate from %1 where %2 = ?").arg(table, key);
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 with %2, audit %3").arg(table, c.codes.join(',')).arg(c.audit).toStdString());
            actAs(operatorWith(c.codes));
            const qint64 before = count(counted);
            const Answer a = make(c.audit);
            EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
            EXPECT_EQ(count(counted), before + (c.done ? 1 : 0));
            if (!c.done || a.status != S_OK_)
                continue;
            const qint64 id = a.result.value(2).toLongLong();
            EXPECT_EQ(count(stated, {id}), 1);
            if (done) {
                actAs(1, true);
                done(id);
            }
        }
    }

    std::unique_ptr<ServerFixture> fx;

private:
};

} // namespace vendrel::server::testing
