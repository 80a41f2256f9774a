// SPDX-License-Identifier: GPL-3.0-or-later
// The form walker: every declared form of every area, opened offscreen against a real
// server with a fresh account set. For each form: its query answers and its rows hold
// every declared column; every editor field is a column of the table written, text
// fields with a byte limit that the column holds; every command is bound; an operator
// without rights finds the writing commands disabled; the form closes without a
// message. And the coverage of the menu: every form class of the menu table is
// registered or on the not-yet list, no listed class is registered, and every
// registered form is reached from the menu or says from where.
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/main/formregistry.h"
#include "client/main/menutable.h"
#include "client/print/printreport.h"
#include "client/session/directlogin.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "server/core/gatecache.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

QSet<QString> menuForms()
{
    QSet<QString> out;
    for (const MenuEntry &e : menuTable())
        if (e.kind == MenuKind::Command && !e.form.isEmpty())
            out.insert(e.form);
    return out;
}

// The not-yet list: one form class a line.
QStringList notYet() { return readFormsFile(QStringLiteral(VENDREL_FORMS_NOT_YET)).value_or(QStringList()); }

bool isTextKind(FieldKind k) { return k == FieldKind::Text || k == FieldKind::Memo; }

const QStringList kWritingCommands = {cmd::add, cmd::edit, cmd::remove, cmd::removeAll, cmd::exportRows};

class FormWalker : public LiveServerTest {
protected:
    // The forms find the shipped regions file where the program keeps it.
    FormWalker() : m_savedData(printHost().dataFolder)
    {
        QFile::copy(QStringLiteral(VENDREL_CITY_DB), QDir(m_data.path()).filePath(QStringLiteral("city.db")));
        printHost().dataFolder = m_data.path();
    }
    ~FormWalker() override { printHost().dataFolder = m_savedData; }
    QTemporaryDir m_data;
    QString m_savedData;
    std::unique_ptr<QWidget> openForm(const FormInfo &info)
    {
        FormRequest r;
        r.formClass = info.formClass;
        r.caption = info.caption;
        r.args = info.args;
        std::unique_ptr<QWidget> w(info.factory(r, nullptr));
        if (w)
            w->show();
        return w;
    }
    Headless h;
};

} // namespace

TEST_P(FormWalker, OpensEveryDeclaredForm)
{
    ASSERT_FALSE(FormCatalogue::all().isEmpty());
    auto gate = server::gatecache::forConnection(server->account());
    for (const FormInfo &info : FormCatalogue::all()) {
        SCOPED_TRACE(info.formClass.toStdString());
        h.clear();
        // The query answers, with every declared column.
        if (info.query > 0) {
            RowSet rows;
            ASSERT_TRUE(OpenQuery(rows, queryRequest(1, 0, info.query, 1, info.condition)));
            for (const QString &c : info.columns)
                EXPECT_GE(rows.fieldIndex(c), 0) << "column " << c.toStdString() << " of query " << info.query;
        }
        // Editor fields are columns of the table, text fields within the column's size.
        if (!info.table.isEmpty()) {
            const gate::Catalogue::Table *t = gate->catalogue().table(info.table.toLower());
            ASSERT_NE(t, nullptr) << "table " << info.table.toStdString();
            EXPECT_NE(t->column(info.key.toLower()), nullptr) << "key " << info.key.toStdString();
            for (const EditorField &f : info.fields) {
                const gate::Column *c = t->column(f.field.toLower());
                ASSERT_NE(c, nullptr) << "field " << f.field.toStdString();
                if (isTextKind(f.kind) && f.derivedFrom.isEmpty() && !f.readOnly && c->size > 0) {
                    EXPECT_GT(f.maxBytes, 0) << "field " << f.field.toStdString() << " needs a byte limit";
                    EXPECT_LE(f.maxBytes, c->size) << "field " << f.field.toStdString();
                }
            }
        }
        // Opened, every command bound, closed without a message.
        auto w = openForm(info);
        ASSERT_TRUE(w);
        for (QAction *a : w->findChildren<QAction *>())
            if (!a->isSeparator() && !a->objectName().isEmpty() && a->property("bound").isValid())
                EXPECT_TRUE(a->property("bound").toBool()) << "command " << a->objectName().toStdString();
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_P(FormWalker, WritingCommandsNeedTheirRights)
{
    loginOperator({});
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.rightItem.isEmpty())
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        FormRequest r;
        r.formClass = info.formClass;
        r.args = info.args;
        std::unique_ptr<QWidget> w(info.factory(r, nullptr));
        ASSERT_TRUE(w);
        for (QAction *a : w->findChildren<QAction *>())
            if (kWritingCommands.contains(a->objectName()))
                EXPECT_FALSE(a->isEnabled()) << "command " << a->objectName().toStdString();
    }
}

// A list's system layout, made with every account set, holds the list's declared
// columns in order with the standard values as the user values; a form number that no
// list declares has no columns. On a difference the message lists the declaration as
// rows of the server's table of system columns.
TEST_P(FormWalker, SystemLayoutsHoldTheListsDeclaredColumns)
{
    QMap<int, QVector<Column>> declared;
    QMap<int, QString> declaredBy;
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.layoutForm <= 0 || info.testOnly)
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        if (declared.contains(info.layoutForm)) {
            const QVector<Column> &first = declared.value(info.layoutForm);
            EXPECT_EQ(first.size(), info.layoutColumns.size()) << "form number " << info.layoutForm << " is also "
                                                                 << declaredBy.value(info.layoutForm).toStdString();
            continue;
        }
        declared.insert(info.layoutForm, info.layoutColumns);
        declaredBy.insert(info.layoutForm, info.formClass);
    }
    ASSERT_FALSE(declared.isEmpty());
    RowSet layouts;
    ASSERT_TRUE(OpenQuery(layouts, queryRequest(0, 0, 142, 1, QStringLiteral(" a.gridid<100"))));
    QSet<int> systemForms;
    for (int r = 0; r < layouts.rowCount(); ++r)
        systemForms.insert(layouts.value(r, u"formid").toInt());
    for (int form : systemForms) {
        SCOPED_TRACE("form number " + std::to_string(form));
        RowSet rows;
        ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 143, 1, QStringLiteral(" a.gridid=") + QString::number(form))));
        QStringList seeded, expected, table;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const auto v = [&](const char16_t *f) { return rows.value(r, QStringView(f)).toString(); };
            seeded << QStringList{v(u"fieldenname"), v(u"fieldchname"), v(u"fieldwidth"), v(u"defaultorder"),
                                  v(u"defaultvisible"), v(u"userdefname"), v(u"fielduserwidth"), v(u"userorder"),
                                  v(u"isvisible")}
                          .join(QLatin1Char('|'));
        }
        const QVector<Column> cols = declared.value(form);
        for (int i = 0; i < cols.size(); ++i) {
            const Column &c = cols[i];
            const QString title = c.title.isEmpty() ? c.field : c.title, width = QString::number(c.width),
                          order = QString::number(i + 1);
            expected << QStringList{c.field, title, width, order, QStringLiteral("1"), title, width, order,
                                    QStringLiteral("1")}
                            .join(QLatin1Char('|'));
            table << QStringLiteral("    {%1, \"%2\", \"%3\", %4},").arg(form).arg(c.field, title).arg(c.width);
        }
        EXPECT_EQ(seeded, expected) << (cols.isEmpty() ? QStringLiteral("no list declares this form number")
                                                       : declaredBy.value(form) + QStringLiteral(" declares:\n") +
                                                             table.join(QLatin1Char('\n')))
                                           .toStdString();
    }
    for (auto it = declared.cbegin(); it != declared.cend(); ++it)
        EXPECT_TRUE(systemForms.contains(it.key())) << "no system layout of form number " << it.key();
}

VENDREL_LIVE_BACKENDS(FormWalker);

TEST(FormCoverage, EveryMenuFormIsRegisteredOrNotYetAndEveryFormIsReached)
{
    const QSet<QString> menu = menuForms();
    const QStringList pending = notYet();
    const QSet<QString> pendingSet(pending.begin(), pending.end());
    QStringList missing, stale;
    for (const QString &form : menu)
        if (!FormRegistry::has(QString(), form) && !pendingSet.contains(form))
            missing << form;
    for (const QString &form : pending)
        if (FormRegistry::has(QString(), form))
            stale << form;
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "neither registered nor on the not-yet list: "
                                   << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(stale.isEmpty()) << "registered, take them off the not-yet list: "
                                 << stale.join(QLatin1Char(' ')).toStdString();
    for (const FormInfo &info : FormCatalogue::all())
        if (!info.testOnly)
            EXPECT_TRUE(menu.contains(info.formClass) || !info.reachedFrom.isEmpty())
                << info.formClass.toStdString() << " is reached from no menu entry and says from nowhere";
}
