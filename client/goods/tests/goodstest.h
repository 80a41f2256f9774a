// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the goods forms' tests: goods and stores seeded directly, the forms
// opened by class against a real server, and stand-ins for what the lookups area
// brings (the store list 24, the colour list 2 and its table's rule) while that area
// is not there: each stand-in is used only when the real one is missing.
#pragma once

#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <memory>

namespace goodstest {

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using frametest::AreaFormTest;
using vendrel::client::testing::ScriptedCalls;

using frametest::column;
using frametest::make;
using frametest::press;
using frametest::text;
using frametest::trigger;
using frametest::type;

class GoodsFormTest : public AreaFormTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (server)
            standIns();
    }

    void standIns()
    {
        standInStoreList();
        standInQuery({.number = 2, .select = "a.*", .from = "aa_color a", .aliases = {{"a", "aa_color"}},
                      .orderBy = "a.colorid", .paged = false});
        auto &tables = server::tables::Registry::instance();
        if (!tables.find(QStringLiteral("aa_color")))
            tables.add(server::tables::Rule{.table = "aa_color", .add = {"0100103"}, .unique = {{"name"}}});
    }

    qint64 goods(const QString &code, const QString &name, const QVariantMap &more = {})
    {
        QString cols = "tablecode, name, fullname";
        QString marks = "?, ?, ?";
        QVariantList params{code, name, name};
        for (auto it = more.begin(); it != more.end(); ++it) {
            cols += ", " + it.key();
            marks += ", ?";
            params << it.value();
        }
        return add("insert into aa_goods (" + cols + ") values (" + marks + ")", params, "goodsid");
    }
};

} // namespace goodstest
