// SPDX-License-Identifier: GPL-3.0-or-later
// The right of 导出Excel on the office records, whose area's 06 is 打印: 内部消息 asks no
// right beyond the list's own (2402202), which an operator who may read his messages
// need not hold; 记事本 and 共享文档 the area's 导出 (09). Headless through a real server on
// both backends.
#include "client/common/clientcontext.h"
#include "client/common/gridexport.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"
#include "server/core/clock.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <utility>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class NoticeExportRight : public AreaFormTest {};

TEST_P(NoticeExportRight, TheMessagesExportUnderTheListsOwnRight)
{
    QTemporaryDir folder;
    const QString savedFolder = exportFolder();
    exportFolder() = folder.path();
    const auto restore = qScopeGuard([savedFolder] { exportFolder() = savedFolder; });
    const qint64 sender =
        add("insert into aa_staff (tablecode, name, loginpwd, loginflag) values ('B', '别人', 'x', 1)", {}, "staffid");
    server->clock().set(QDateTime(QDate(2027, 1, 15), QTime(10, 0)));
    int n = 0;
    for (const QStringList &rights : {QStringList{"2402202"}, QStringList{"2402202", "2402206"}}) {
        SCOPED_TRACE(rights.join(',').toStdString());
        loginOperator(rights, QStringLiteral("收信人%1").arg(++n));
        // A message received on the server's day: the list opens on that day's inbox.
        add("insert into oa_notice (flag, senderid, recerid, title, content, senddate, state) "
            "values (1, ?, ?, '通知', '正文', ?, 0)",
            {sender, clientContext().currentStaffId(), QDateTime(QDate(2027, 1, 15), QTime(9, 0))}, "noticeid");
        auto l = open<frames::PagedList>("TForm_OA_Notice");
        ASSERT_TRUE(l);
        ASSERT_EQ(l->rows().rowCount(), 1);
        ASSERT_TRUE(enabled(l.get(), "export"));
        h.clear();
        trigger(l.get(), "export");
        EXPECT_EQ(h.opened.size(), 1) << h.texts().join('|').toStdString();
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    }
}

// 记事本 and 共享文档 export under their 09, not under the print right (06).
TEST_P(NoticeExportRight, NotesAndSharedDocumentsExportUnderTheAreasExportRight)
{
    const struct {
        const char *form, *browse, *print, *exportRight;
    } cases[] = {{"TForm_OA_Note", "2402302", "2402306", "2402309"},
                 {"TForm_OA_Sharedoc", "2402102", "2402106", "2402109"}};
    int n = 0;
    for (const auto &c : cases)
        for (const auto &[extra, exports] : {std::pair{c.print, false}, std::pair{c.exportRight, true}}) {
            SCOPED_TRACE(std::string(c.form) + " " + extra);
            loginOperator({QString::fromLatin1(c.browse), QString::fromLatin1(extra)},
                          QStringLiteral("操作员%1").arg(++n));
            auto l = open<QWidget>(QString::fromLatin1(c.form));
            ASSERT_TRUE(l);
            EXPECT_EQ(enabled(l.get(), "export"), exports);
            if (!exports)
                continue;
            h.clear();
            trigger(l.get(), "export");
            EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        }
}

} // namespace

VENDREL_LIVE_BACKENDS(NoticeExportRight);
