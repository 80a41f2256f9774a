// Shared pieces of the bill method tests: a server fixture on one backend with two
// small test bill tables (tb_bill, tb_billrow), test procedures registered as the
// test kind kTestKind of several families, and a record of the calls they received.
//
// The test procedures write through the same helpers as the real bill procedures.
// Row goods texts steer them: "REFUSE" refuses the row (code 2, text "行被拒绝"),
// "REFUSE0" refuses with an empty text, "ACCREDIT" asks for a discount authoriser
// unless the save carries a proven one, "HOLD" says "HOLDING" on stdout and waits for
// a line on stdin (a save held in the middle, for the kill test). A header name "NOAUDIT"
// makes the audit refuse with "不能审核", "NOAUDIT0" with an empty text.
#pragma once

#include "common/protocol.h"
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/procs/stock_serial.h"

#include <QDir>
#include <QMap>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

namespace billtest {

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;
using vendrel::server::testing::texts;

inline constexpr int kTestKind = 90;

// Calls the test procedures received, in order: "name flag1/flag2 tbid | fld | content | cond".
inline QStringList &calls()
{
    static QStringList c;
    return c;
}

inline const bills::BillTables &testTables()
{
    static const bills::BillTables t{QStringLiteral("tb_bill"), QStringLiteral("tbid"), QStringLiteral("tb_billrow"),
                                     QStringLiteral("tbrowid"), {QStringLiteral("billcode"), QStringLiteral("billstate")}, {}};
    return t;
}

inline QString opt(const ProcCall &p, const char *name)
{
    const QString n = QString::fromLatin1(name);
    return p.has(n) ? p.in(n).toString() : QStringLiteral("-");
}

inline void record(const ProcCall &p, const char *proc)
{
    calls() << QStringLiteral("%1 %2/%3 %4 | %5 | %6 | %7")
                   .arg(QString::fromLatin1(proc), opt(p, "@iFlag1") == QLatin1String("-") ? opt(p, "@iFlag") : opt(p, "@iFlag1"),
                        opt(p, "@iFlag2"), opt(p, "@iTbid"), opt(p, "@strFldName"), opt(p, "@strFldContent"),
                        opt(p, "@strCondition"));
}

inline int testCreate(ProcCall &p)
{
    record(p, "create");
    return bills::guarded(p, [&] {
        const qint64 id = bills::insertHeader(p, testTables(), {QStringLiteral("billstate")}, {0});
        const QString code = QStringLiteral("TB-%1").arg(id);
        p.db.exec(QStringLiteral("update tb_bill set billcode = ? where tbid = ?"), {code, id});
        p.out(QStringLiteral("@strBillid"), code);
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    });
}

inline int testEdit(ProcCall &p)
{
    record(p, "edit");
    return bills::guarded(p, [&] {
        switch (p.integer(QStringLiteral("@iFlag2"))) {
        case 0: bills::updateHeader(p, testTables()); return 0;
        case 1: {
            const qint64 row = bills::insertDetail(p, testTables());
            const QString goods = p.db.scalar(QStringLiteral("select goods from tb_billrow where tbrowid = ?"), {row}).toString();
            if (goods == QLatin1String("REFUSE"))
                throw bills::BillRefused(QStringLiteral("行被拒绝"));
            if (goods == QLatin1String("REFUSE0"))
                throw bills::BillRefused(QString());
            if (goods == QLatin1String("ACCREDIT") && bills::authoriser(p) <= 0)
                return bills::kNeedsAuthoriser;
            if (goods == QLatin1String("HOLD")) {
                std::printf("HOLDING\n");
                std::fflush(stdout);
                char line[8];
                (void)std::fgets(line, sizeof line, stdin);
            }
            if (p.has(QStringLiteral("@insnid")))
                p.out(QStringLiteral("@insnid"), row);
            p.message = QStringLiteral("行%1").arg(row);
            return 0;
        }
        case 2: bills::updateDetail(p, testTables()); return 0;
        case 3: bills::deleteDetail(p, testTables()); return 0;
        }
        return 9;
    });
}

inline int testAudit(ProcCall &p)
{
    record(p, "audit");
    const QString name =
        p.db.scalar(QStringLiteral("select name from tb_bill where tbid = ?"), {p.integer(QStringLiteral("@iTbid"))}).toString();
    if (name == QLatin1String("NOAUDIT"))
        return p.refuse(QStringLiteral("不能审核"));
    if (name == QLatin1String("NOAUDIT0"))
        return p.refuse(QString());
    p.db.exec(QStringLiteral("update tb_bill set billstate = 1 where tbid = ?"), {p.integer(QStringLiteral("@iTbid"))});
    p.message = QStringLiteral("审核通过");
    return 0;
}

inline int testUnaudit(ProcCall &p)
{
    record(p, "unaudit");
    if (p.integer(QStringLiteral("@iTbid")) == 404)
        return p.refuse(QString());
    p.message = QStringLiteral("已反审核");
    return 0;
}

inline int testSerial(ProcCall &p)
{
    record(p, "serial");
    return 0;
}

// The rules of the real kinds among the test kinds (contracts, kind 0), kept while a
// test lends the kind.
inline QMap<std::pair<int, int>, tables::BillRule> &realBillRules()
{
    static QMap<std::pair<int, int>, tables::BillRule> kept;
    return kept;
}

// The families and kinds that the test procedures save.
inline QList<std::pair<int, int>> testBillKinds()
{
    return {{bills::Purchasing, kTestKind}, {bills::Sales, kTestKind}, {bills::Contracts, kTestKind},
            {bills::Contracts, 0}, {bills::Stock, bills::kSerialKind}};
}

// Registers the test procedures once per process, and the test kind of the given
// families.
inline void registerTestKinds()
{
    static const bool once = [] {
        auto &reg = ProcedureRegistry::instance();
        reg.add(QStringLiteral("test_bill_create"), testCreate);
        reg.add(QStringLiteral("test_bill_edit"), testEdit);
        reg.add(QStringLiteral("test_bill_audit"), testAudit);
        reg.add(QStringLiteral("test_bill_unaudit"), testUnaudit);
        return true;
    }();
    (void)once;
    for (int family : {int(bills::Purchasing), int(bills::Sales), int(bills::Contracts)}) {
        bills::registerKind(family, kTestKind, bills::Step::Create, QStringLiteral("test_bill_create"));
        bills::registerKind(family, kTestKind, bills::Step::Edit, QStringLiteral("test_bill_edit"));
        bills::registerKind(family, kTestKind, bills::Step::Audit, QStringLiteral("test_bill_audit"));
        bills::registerKind(family, kTestKind, bills::Step::Unaudit, QStringLiteral("test_bill_unaudit"));
        bills::registerKind(family, kTestKind, bills::Step::Delete, QStringLiteral("test_bill_unaudit"));
    }
    bills::unregisterKind(bills::Stock, bills::kSerialKind); // the real serial bill's steps are lent, not mixed in
    bills::registerKind(bills::Stock, bills::kSerialKind, bills::Step::Create, QStringLiteral("test_bill_create"));
    bills::registerKind(bills::Stock, bills::kSerialKind, bills::Step::Edit, QStringLiteral("test_bill_edit"));
    bills::setLogKind(bills::Purchasing, kTestKind, 77);
    // Any operator may save the test bills (the rights of real bills have tests of their own);
    // a real kind's own rule comes back afterwards.
    const QStringList anyone = {tables::kAnyOperator};
    for (auto [family, kind] : testBillKinds()) {
        if (const tables::BillRule *real = tables::Registry::instance().findBill(family, kind);
            real && real->kind == kind && !realBillRules().contains({family, kind}))
            realBillRules().insert({family, kind}, *real);
        tables::Registry::instance().add(tables::BillRule{family, kind, anyone, anyone, anyone, anyone, anyone});
    }
}

inline void unregisterTestKinds()
{
    for (auto [family, kind] : testBillKinds()) {
        tables::Registry::instance().removeBill(family, kind);
        if (realBillRules().contains({family, kind}))
            tables::Registry::instance().add(realBillRules().value({family, kind}));
    }
    for (int family : {int(bills::Purchasing), int(bills::Sales), int(bills::Contracts)})
        bills::unregisterKind(family, kTestKind);
    bills::unregisterKind(bills::Stock, bills::kSerialKind);
    serials::registerSerialKind();
}

// The header of a bill save: family, kind, mode, id, key, columns, values, counts,
// operator 57 (the session's operator 1 acts), audit, and [12].
inline QStringList header(int family, int kind, int mode, qint64 id, const QString &columns, const QString &values,
                          int ins, int upd, int del, int audit, const QString &twelve = QString())
{
    return {QString::number(family), QString::number(kind), QString::number(mode), QString::number(id),
            QStringLiteral("tbid"), columns, values, QString::number(ins), QString::number(upd), QString::number(del),
            QStringLiteral("57"), QString::number(audit), twelve};
}

// Five strings per inserted row, as the client's change lists carry them.
inline QStringList insertedRow(const QString &columns, const QString &values, const QString &extra = QString())
{
    return {columns, values, QStringLiteral("tbrowid=0"), extra, QStringLiteral("tbrowid")};
}
inline QStringList updatedRow(const QString &set, qint64 id, const QString &serials = QString(), const QString &outRow = QString())
{
    return {set, serials.isNull() ? QStringLiteral("tbrowid=%1").arg(id) : serials,
            outRow.isNull() ? QStringLiteral("tbrowid=0") : outRow, QStringLiteral("tbrowid=%1").arg(id)};
}

class BillFixture : public MethodTest {
protected:
    void prepare() override
    {
        keepFilesInHome();
        const auto &d = fx->account().dialect();
        fx->account().exec(QStringLiteral("create table tb_bill (tbid %1, billcode varchar(50), name varchar(50), "
                                          "amount %2, billstate integer not null default 0, opid integer)")
                               .arg(d.idColumn(), d.decimal(18, 2)));
        fx->account().exec(QStringLiteral("create table tb_billrow (tbrowid %1, tbid integer not null, goods varchar(50), "
                                          "qty integer, outgoodssnid integer)")
                               .arg(d.idColumn()));
        gatecache::invalidateAll();
        registerTestKinds();
        calls().clear();
    }
    void TearDown() override
    {
        unregisterTestKinds();
        MethodTest::TearDown();
    }

    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(AA_EditBill, {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()),
                                  QVariant()},
                    4);
    }
    QString dump() { return fx->errorLogLines().join(QLatin1Char('\n')); }
};

} // namespace billtest
