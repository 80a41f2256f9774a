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
using vendrel::client::testing::LiveServerTest;

using frametest::make;
using frametest::trigger;
using frametest::type;

inline void press(QWidget *form, const QString &name)
{
    auto *b = form->findChild<QAbstractButton *>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    ASSERT_TRUE(b->isEnabled()) << name.toStdString();
    b->click();
}

inline void tick(QWidget *form, const QString &name, bool on)
{
    auto *c = form->findChild<QCheckBox *>(name);
    ASSERT_NE(c, nullptr) << name.toStdString();
    c->setChecked(on);
}

inline QStringList column(const RowSet &rows, const QString &field)
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, field).toString();
    return out;
}

class PartnerFormTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        if (count("select count(*) from aa_company where companyid = 1") == 0)
            ASSERT_EQ(company("customer", "0000", "临时客户"), 1);
    }
    qint64 company(const QString &roles, const QString &code, const QString &name, const QString &more = {},
                   const QVariantList &values = {})
    {
        QString cols = QStringLiteral("tablecode, name, fullname, ") + roles;
        QString marks = QStringLiteral("?, ?, ?") + QStringLiteral(", 1").repeated(roles.count(',') + 1);
        for (const QString &c : more.split(',', Qt::SkipEmptyParts)) {
            cols += ", " + c.trimmed();
            marks += ", ?";
        }
        return server->insert("insert into aa_company (" + cols + ") values (" + marks + ")",
                              QVariantList{code, name, name} + values, "companyid");
    }
    qint64 provider(const QString &code, const QString &name) { return company("provider", code, name); }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return server->scalar(sql, params).toLongLong();
    }
    QString text(const QString &sql, const QVariantList &params = {})
    {
        return server->scalar(sql, params).toString();
    }

    Headless h;
};

} // namespace partnertest
