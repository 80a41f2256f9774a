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
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "server/core/gatecache.h"

#include <QAction>
#include <QFile>
#include <QSet>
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

// The not-yet list: one form class a line; "#" starts a comment.
QStringList notYet()
{
    QFile f(QStringLiteral(VENDREL_FORMS_NOT_YET));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line).section(QLatin1Char('#'), 0, 0).trimmed();
        if (!l.isEmpty())
            out << l;
    }
    return out;
}

bool isTextKind(FieldKind k) { return k == FieldKind::Text || k == FieldKind::Memo; }

const QStringList kWritingCommands = {cmd::add, cmd::edit, cmd::remove, cmd::removeAll, cmd::exportRows};

class FormWalker : public LiveServerTest {
protected:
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
