// SPDX-License-Identifier: GPL-3.0-or-later
// The areas' bill lists after another clerk audited one bill and deleted another behind
// the list: 审核 of the first is refused "单据已审核！" and its row then shows it audited
// (反审核 offered, 审核 and 删除 not); 删除 of the second is refused "单据不存在，请刷新后重试！"
// and its row leaves the list.
#pragma once

#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "frametest.h"

#include <QComboBox>

namespace frametest {

struct ChangedBehind {
    const char *formClass;
    const char *table, *key;
    qint64 audited = 0, deleted = 0; // open bills the list shows
};

inline void expectRefusedStepsShowTheServersBills(vendrel::client::testing::LiveServer &server, Headless &h,
                                                  const ChangedBehind &c)
{
    auto list = open<PagedList>(QString::fromLatin1(c.formClass));
    ASSERT_TRUE(list);
    auto *period = list->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_TRUE(period);
    period->setCurrentIndex(period->count() - 1); // 全部业务
    emit period->activated(period->currentIndex());
    RowSet &rows = list->rows();
    const QString key = QString::fromLatin1(c.key), table = QString::fromLatin1(c.table);
    const int shown = rows.rowCount();
    ASSERT_TRUE(rows.locate(key, c.audited));
    ASSERT_EQ(rows.fieldValue(u"billstate").toInt(), 0);
    ASSERT_TRUE(rows.locate(key, c.deleted));
    server.exec(QStringLiteral("update %1 set billstate = 1 where %2 = ?").arg(table, key), {c.audited});
    server.exec(QStringLiteral("delete from %1 where %2 = ?").arg(table, key), {c.deleted});
    const auto step = [&](qint64 id, const char *command) {
        ASSERT_TRUE(rows.locate(key, id));
        ASSERT_TRUE(enabled(list.get(), command)) << command;
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        trigger(list.get(), command);
    };
    step(c.audited, "audit");
    EXPECT_EQ(h.last(), "单据已审核！");
    ASSERT_TRUE(rows.locate(key, c.audited));
    EXPECT_EQ(rows.fieldValue(u"billstate").toInt(), 1) << "the row as the server holds it";
    EXPECT_FALSE(enabled(list.get(), "audit"));
    EXPECT_FALSE(enabled(list.get(), "deleteBill"));
    EXPECT_TRUE(enabled(list.get(), "unaudit"));
    step(c.deleted, "deleteBill");
    EXPECT_EQ(h.last(), "单据不存在，请刷新后重试！");
    EXPECT_EQ(rows.find(rows.fieldIndex(key), c.deleted), -1) << "the deleted bill left the list";
    EXPECT_EQ(rows.rowCount(), shown - 1);
}

} // namespace frametest
