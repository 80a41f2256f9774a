// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the partner forms' tests: forms opened by class against a real server,
// manufacturers, shops, brands and classes seeded straight into the account set.
#pragma once

#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "common/protocol.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace partnertest {

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using frametest::AreaFormTest;

using frametest::column;
using frametest::make;
using frametest::press;
using frametest::tick;
using frametest::trigger;
using frametest::type;

// The walk-in customer (id 1) comes with every account set.
class PartnerFormTest : public AreaFormTest {
protected:
    qint64 company(const QString &roles, const QString &code, const QString &name, const QString &more = {},
                   const QVariantList &values = {})
    {
        QString cols = QStringLiteral("tablecode, name, fullname, ") + roles;
        QString marks = QStringLiteral("?, ?, ?") + QStringLiteral(", 1").repeated(roles.count(',') + 1);
        for (const QString &c : more.split(',', Qt::SkipEmptyParts)) {
            cols += ", " + c.trimmed();
            marks += ", ?";
        }
        return add("insert into aa_company (" + cols + ") values (" + marks + ")", QVariantList{code, name, name} + values,
                   "companyid");
    }
    qint64 provider(const QString &code, const QString &name) { return company("provider", code, name); }
    QString text(const QString &sql, const QVariantList &params = {})
    {
        return server->scalar(sql, params).toString();
    }
};

} // namespace partnertest
