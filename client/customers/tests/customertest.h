// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the customer forms' tests: the forms opened by class against a real
// server, customers, logistics companies and devices seeded straight into the account
// set, and a device editor stand-in while the real one is missing.
#pragma once

#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <memory>
#include <ostream>

// Texts in test messages as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace customertest {

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using frametest::AreaFormTest;
using vendrel::client::testing::ScriptedCalls;

using frametest::column;
using frametest::make;
using frametest::press;
using frametest::trigger;
using frametest::type;

// The walk-in customer (id 1) comes with every account set.
class CustomerFormTest : public AreaFormTest {
protected:
    qint64 customer(const QString &code, const QString &name, const QString &moreColumns = {},
                    const QVariantList &more = {})
    {
        return company("customer", code, name, moreColumns, more);
    }
    qint64 logistics(const QString &code, const QString &name, const QString &moreColumns = {},
                     const QVariantList &more = {})
    {
        return company("express", code, name, moreColumns, more);
    }
    qint64 company(const QString &role, const QString &code, const QString &name, const QString &moreColumns,
                   const QVariantList &more)
    {
        QString cols = "tablecode, name, fullname, useflag, " + role, marks = "?, ?, ?, 0, 1";
        for (const QString &c : moreColumns.split(',', Qt::SkipEmptyParts)) {
            cols += ", " + c.trimmed();
            marks += ", ?";
        }
        return add("insert into aa_company (" + cols + ") values (" + marks + ")", QVariantList{code, name, name} + more,
                   "companyid");
    }
    qint64 device(qint64 customerId, const QString &sn1)
    {
        return add("insert into aa_devicedetail (customerid, sn1, useflag) values (?, ?, 0)", {customerId, sn1},
                   "devicedetailid");
    }
    qint64 category(const QString &name, const QString &levelcode)
    {
        return add("insert into aa_customertype (name, levelcode, tablecode, parentid) values (?, ?, ?, 0)",
                   {name, levelcode, levelcode}, "customertypeid");
    }
};

} // namespace customertest
