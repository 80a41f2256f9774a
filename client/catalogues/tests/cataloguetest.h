// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the catalogues' tests over a real server: open a registered form
// offscreen, reach its rows (the child RowSet "ClientDataSet1"), commands and controls
// by object name, seed the tables the catalogues read.
#pragma once

#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/tests/frametest.h"
#include "client/main/formregistry.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace cattest {

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::testing::Headless;
using frametest::AreaFormTest;
using vendrel::client::testing::ScriptedCalls;

using frametest::enabled;
using frametest::press;
using frametest::tick;
using frametest::trigger;
using frametest::type;

// The registered form, made with the request's arguments and shown (lists load then).
inline std::unique_ptr<QWidget> open(const QString &formClass, const QVariantMap &args = {})
{
    return frametest::open<QWidget>(formClass, args);
}

inline RowSet &rowsOf(QWidget *form)
{
    static RowSet none;
    auto *rows = form->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    return rows ? *rows : none;
}

// One column of a form's rows, in view order.
inline QStringList column(QWidget *form, const QString &field)
{
    QStringList out;
    RowSet &rows = rowsOf(form);
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, field).toString();
    return out;
}

// The text of a line edit or of a drop-down list's choice.
inline QString text(QWidget *form, const QString &field)
{
    if (auto *c = form->findChild<QComboBox *>(field))
        return c->currentText();
    return frametest::text(form, field);
}

// Chooses the item with that text in a drop-down list.
inline void choose(QWidget *form, const QString &field, const QString &item)
{
    auto *c = form->findChild<QComboBox *>(field);
    ASSERT_NE(c, nullptr) << field.toStdString();
    const int i = c->findText(item);
    ASSERT_GE(i, 0) << item.toStdString();
    c->setCurrentIndex(i);
}

inline bool buttonEnabled(QWidget *form, const QString &button)
{
    auto *b = form->findChild<QPushButton *>(button);
    return b && b->isEnabled();
}

// A click on the tree's node of that text ("全部": the root).
inline void clickNode(QWidget *form, const QString &name)
{
    auto *tree = form->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << name.toStdString();
    tree->setCurrentItem(found.first());
    emit tree->itemClicked(found.first(), 0);
}

// The text in the search box, then 查询.
inline void search(QWidget *form, const QString &text)
{
    type(form, QStringLiteral("Edit1"), text);
    trigger(form, QStringLiteral("search"));
}

class CataloguesTest : public AreaFormTest {
protected:
    qint64 brand(const QString &name)
    {
        return add(QStringLiteral("insert into aa_brand (name, namecode) values (?, ?)"), {name, name}, "brandid");
    }
    qint64 machineType(const QString &name, int useflag = 0)
    {
        return add(QStringLiteral("insert into aa_repairtype (name, namecode, useflag) values (?, ?, ?)"),
                   {name, name, useflag}, "repairtypeid");
    }
    qint64 model(const QString &name, qint64 type = 0, qint64 brandId = 0, int useflag = 0)
    {
        return add(QStringLiteral("insert into aa_repairmodal (name, namecode, repairtypeid, brandid, useflag) "
                                  "values (?, ?, ?, ?, ?)"),
                   {name, name, type ? QVariant(type) : QVariant(), brandId ? QVariant(brandId) : QVariant(), useflag},
                   "repairmodalid");
    }
    // A class of the service-item tree under a parent (-1: the top).
    qint64 serviceClass(const QString &name, const QString &levelcode, qint64 parent = -1)
    {
        return add(
            QStringLiteral("insert into aa_servicetype (name, tablecode, levelcode, parentid) values (?, ?, ?, ?)"),
            {name, levelcode, levelcode, parent}, "servicetypeid");
    }
};

} // namespace cattest
