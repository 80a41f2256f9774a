// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the repair forms' tests: the forms opened by class against a real
// server, repair orders and their customers seeded straight into the account set.
#pragma once

#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/tests/frametest.h"

#include <QComboBox>
#include <ostream>

// Texts in test messages as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace repairtest {

using namespace vendrel;
using namespace vendrel::client;
using frametest::enabled;
using frametest::open;
using frametest::press;
using frametest::tick;
using frametest::trigger;
using frametest::type;
using frametest::typeUnpicked;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

// A registered form of a class without Q_OBJECT, shown when asked (it loads then).
template <typename T> std::unique_ptr<T> make(const QString &formClass, const QVariantMap &args = {}, bool show = false)
{
    std::unique_ptr<QWidget> w = frametest::make<QWidget>(formClass, args);
    auto *t = dynamic_cast<T *>(w.get());
    if (!t)
        return nullptr;
    w.release();
    if (show)
        t->show();
    return std::unique_ptr<T>(t);
}

class RepairFormTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        customer = server->insert("insert into aa_company (tablecode, name, namecode, customer) values ('K1', '张三', "
                                  "'zs', 1)",
                                  {}, "companyid");
    }
    // A repair order of the customer in a state; `set` names further columns.
    qint64 order(const QString &code, int state, const QString &set = {}, const QVariantList &params = {})
    {
        const qint64 id = server->insert("insert into rp_repair (billcode, billstate, customerid, billdate) "
                                         "values (?, ?, ?, '2026-12-17 09:00:00')",
                                         {code, state, customer}, "repairid");
        if (!set.isEmpty())
            server->exec("update rp_repair set " + set + " where repairid = " + QString::number(id), params);
        return id;
    }
    // The codes of the orders a condition finds on query 89, in the list's order.
    QStringList codes(const QString &condition)
    {
        RowSet rows;
        if (!OpenQuery(rows, queryRequest(0, 0, 89, 1, condition)))
            return {QStringLiteral("<failed>")};
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, u"billcode").toString();
        out.sort();
        return out;
    }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return server->scalar(sql, params).toLongLong();
    }

    Headless h;
    qint64 customer = 0;
};

} // namespace repairtest
