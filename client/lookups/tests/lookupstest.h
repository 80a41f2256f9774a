// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the lookup forms' tests over a real server (both backends): seeding
// a table, the names a list shows, choosing a list of the lookup window.
#pragma once

#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/tests/frametest.h"

#include <QTreeWidget>

namespace lookupstest {

using namespace frametest;

class LookupForms : public LiveServerTest {
protected:
    qint64 seed(const QString &table, const QString &key, const QString &name, const QString &more = QString(),
                const QVariantList &moreValues = {})
    {
        const QString cols = more.isEmpty() ? QString() : QStringLiteral(", ") + more;
        QStringList marks;
        for (int i = 0; i < moreValues.size(); ++i)
            marks << QStringLiteral("?");
        const QString vals = marks.isEmpty() ? QString() : QStringLiteral(", ") + marks.join(QLatin1Char(','));
        return server->insert(
            QStringLiteral("insert into %1 (name, namecode%2) values (?, ?%3)").arg(table, cols, vals),
            QVariantList{name, GetNameCode(name)} + moreValues, key);
    }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return server->scalar(sql, params).toLongLong();
    }
    static QStringList names(CatalogueList &l, const QString &field = QStringLiteral("name"))
    {
        QStringList out;
        for (int r = 0; r < l.rows().rowCount(); ++r)
            out << l.rows().value(r, field).toString();
        return out;
    }
    // Clicks the lookup window's tree node of a list.
    static void chooseList(CatalogueList &window, const QString &caption)
    {
        auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        ASSERT_NE(tree, nullptr);
        const auto found = tree->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        tree->setCurrentItem(found.first());
        emit tree->itemClicked(found.first(), 0);
    }
    Headless h;
};

} // namespace lookupstest
