// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the staff forms' tests: the forms opened by class against a real
// server, and stand-ins for what other areas bring (the role, store, department and
// grade lists, the rights-group and department pickers) while those areas are not
// there: each stand-in is used only when the real one is missing.
#pragma once

#include "client/common/rowset.h"
#include "client/frames/chooser.h"
#include "client/frames/framecore.h"
#include "client/frames/tests/frametest.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/schema.h"
#include "server/queries/catalogue.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace stafftest {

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

// The default name is that of the main row set in the forms under test. The search covers all
// descendants and gives null when none matches; the result belongs to the form's object tree, so
// it must not be used after the form is gone.
inline RowSet *rowsOf(QWidget *form, const QString &name = QStringLiteral("ClientDataSet1"))
{
    return form->findChild<RowSet *>(name);
}

// Fixture for tests that open staff forms on a live server. It fills in missing lists and pickers
// before each test and offers helpers that insert departments and members.
class StaffFormTest : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        if (!server)
            return;
        standIns();
    }
    void TearDown() override
    {
        // Only classes registered by this fixture are taken out again. They sit in FormRegistry,
        // not in the fixture, so they would otherwise still be there for later tests.
        for (const QString &c : m_registered)
            FormRegistry::unregisterForm(c);
        AreaFormTest::TearDown();
    }

    // What the lookups, stores and rights areas bring, until they are merged: the
    // lists of roles (16), stores (24), departments (25), grades (34) and rights groups
    // (129), and the rights-group and department pickers.
    void standIns()
    {
        auto &db = server->account();
        // Remembers whether either table had to be made, so the caches are dropped once after both
        // checks, and not at all when the schema was left alone.
        bool created = false;
        if (!db.tableExists(QStringLiteral("aa_roletype"))) {
            server->exec(server::typedSql(db, "create table aa_roletype (roletypeid {id}, name varchar(50), "
                                                      "namecode varchar(50), sysflag integer not null default 0)"));
            created = true;
        }
        if (!db.tableExists(QStringLiteral("aa_dispatchgrade"))) {
            server->exec(server::typedSql(db, "create table aa_dispatchgrade (dispatchgradeid {id}, "
                                                      "name varchar(50), namecode varchar(50))"));
            created = true;
        }
        if (created)
            server::gatecache::invalidateAll();
        // The number is the link between the parts: a form or picker asks for a list by it, as the
        // pickers below do with 129 and 25.
        standInQuery({.number = 16, .select = "a.*", .from = "aa_roletype a", .aliases = {{"a", "aa_roletype"}},
                      .orderBy = "a.roletypeid", .paged = false});
        standInStoreList();
        standInQuery({.number = 25, .select = "a.*", .from = "aa_department a", .aliases = {{"a", "aa_department"}},
                      .orderBy = "a.departmentid", .paged = false});
        standInQuery({.number = 34, .select = "a.*", .from = "aa_dispatchgrade a",
                      .aliases = {{"a", "aa_dispatchgrade"}}, .orderBy = "a.dispatchgradeid", .paged = false});
        standInQuery({.number = 129, .select = "a.authorityid, a.name", .from = "xt_authority a",
                      .aliases = {{"a", "xt_authority"}}, .orderBy = "a.authorityid", .paged = false});
        standInChooser({.formClass = "TForm_XT_Authority_Select1", .caption = "选择权限组", .query = 129,
                        .key = "authorityid",
                        .columns = {{.field = "selectflag", .title = "选中", .width = 60},
                                    {.field = "name", .title = "权限组", .width = 190}},
                        .multi = true});
        standInChooser({.formClass = "TForm_AA_Department_Select1", .caption = "选择部门", .query = 25,
                        .key = "departmentid",
                        .columns = {{.field = "selectflag", .title = "选中", .width = 40},
                                    {.field = "name", .title = "部门名称", .width = 225}},
                        .multi = true});
    }
    void standInChooser(const frames::ChooserDecl &decl)
    {
        // A class that is already registered wins and is not recorded, so the teardown leaves it
        // in place.
        if (FormRegistry::has(QString(), decl.formClass))
            return;
        // The declaration is captured by value because the factory runs later, when the temporary
        // passed in by the caller no longer exists.
        FormRegistry::registerForm(decl.formClass, [decl](const FormRequest &, QWidget *owner) -> QWidget * {
            return new frames::ChooserDialog(decl, owner);
        });
        m_registered << decl.formClass;
    }

    // Returns the new row's departmentid, which tests pass on to member().
    qint64 department(const QString &name)
    {
        return add("insert into aa_department (name) values (?)", {name}, "departmentid");
    }
    // Inserts a member and returns the staffid. Further columns are named in moreColumns,
    // separated by commas, and take their values from more by position, so both must have the same
    // length.
    qint64 member(const QString &code, const QString &name, const QVariantList &more = {},
                  const QString &moreColumns = {})
    {
        QString cols = "tablecode, name", marks = "?, ?";
        // Each extra column adds one name and one mark: "technician,departmentid" gives four
        // columns and four marks. Skipping empty parts keeps the default empty text from adding a
        // nameless column.
        for (const QString &c : moreColumns.split(',', Qt::SkipEmptyParts)) {
            cols += ", " + c;
            marks += ", ?";
        }
        // Code and name lead the values just as they lead the columns; the extra values follow in
        // their given order.
        return add("insert into aa_staff (" + cols + ") values (" + marks + ")", QVariantList{code, name} + more,
                   "staffid");
    }

private:
    // Form classes this fixture registered itself, kept for the teardown.
    QStringList m_registered;
};

} // namespace stafftest
