// SPDX-License-Identifier: GPL-3.0-or-later
// The attendance settings window against a real server: the tabs load their own
// lists, weekday 6 reads 星期天, and the editors' checks (times, bands, amounts, a
// duplicate weekday) stop a save before anything is written.
#include "client/common/rowset.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/tests/frametest.h"

#include <QComboBox>
#include <QDialog>
#include <QTabBar>

using namespace vendrel;
using namespace frametest;

namespace {

class AttendanceSettings : public LiveServerTest {
protected:
    qint64 count(const QString &sql) { return server->scalar(sql).toLongLong(); }
    static void chooseTab(CatalogueList &w, int i)
    {
        auto *tabs = w.findChild<QTabBar *>(QStringLiteral("PageControl1"));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(i);
    }
    // Adds a row through the tab's editor with the given texts (and weekday index).
    void addRow(CatalogueList &w, const QList<QPair<QString, QString>> &texts, int choice = -1)
    {
        h.drivers.push_back([texts, choice](QDialog *d) {
            if (choice >= 0)
                d->findChild<QComboBox *>()->setCurrentIndex(choice);
            for (const auto &[field, text] : texts)
                type(d, field, text);
            press(d, "saveExit");
            if (d->isVisible())
                press(d, "cancelExit");
            return d->result();
        });
        trigger(&w, cmd::add);
    }
    Headless h;
};

TEST_P(AttendanceSettings, TabsLoadTheirListsAndWeekdaySixIsSunday)
{
    server->exec("insert into oa_checkingin_time (week, starttime, endtime) values (6, '10:00:00', '12:00:00')");
    server->exec("insert into oa_checkingin_late (typeflag, startmin, endmin, amount) values (1, 0, 30, 5)");
    server->exec("insert into oa_checkingin_absence (name, amount) values ('病假', 20)");
    auto window = open<CatalogueList>("TForm_OA_Checkingin_config");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "考勤设置");
    EXPECT_EQ(column(window->rows(), "by_week"), QStringList{"星期天"});
    chooseTab(*window, 1);
    EXPECT_EQ(column(window->rows(), "by_typeflag"), QStringList{"早退"});
    chooseTab(*window, 2);
    EXPECT_EQ(column(window->rows(), "name"), QStringList{"病假"});
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

TEST_P(AttendanceSettings, EditorsRefuseWhatTheTablesMustNotHold)
{
    server->exec("insert into oa_checkingin_time (week, starttime, endtime) values (0, '09:00:00', '17:00:00')");
    auto window = open<CatalogueList>("TForm_OA_Checkingin_config");
    ASSERT_TRUE(window);
    const struct {
        int tab;
        QList<QPair<QString, QString>> texts;
        int choice;
        const char *message; // nullptr: saved
    } cases[] = {
        {0, {{"starttime", "22:00:00"}, {"endtime", "06:00:00"}}, 1, "上班时间不能大于下班时间！"},
        {0, {{"starttime", "9:00"}}, 1, "时间格式不正确，请输入 hh:mm:ss！"},
        {0, {{"starttime", "08:30:00"}}, 6, nullptr},
        {1, {{"startmin", "10"}, {"endmin", "5"}}, -1, "起始分钟不能大于截止分钟！"},
        {1, {{"startmin", "10"}, {"endmin", "10"}, {"amount", "3"}}, -1, nullptr},
        {2, {{"name", QString(26, QChar(0x75C5))}}, -1, "类别太长，请重新输入！"},
        {2, {{"name", QString(25, QChar(0x75C5))}, {"amount", "-1"}}, -1, "扣款金额不能小于0！"},
        {2, {{"name", QString(25, QChar(0x75C5))}}, -1, nullptr},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        chooseTab(*window, c.tab);
        h.clear();
        addRow(*window, c.texts, c.choice);
        if (c.message)
            EXPECT_TRUE(h.texts().contains(QString::fromUtf8(c.message))) << h.texts().join('|').toStdString();
        else
            EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
    EXPECT_EQ(count("select count(*) from oa_checkingin_time"), 2);
    EXPECT_EQ(count("select count(*) from oa_checkingin_time where week=6 and starttime='08:30:00'"), 1);
    EXPECT_EQ(count("select count(*) from oa_checkingin_late"), 1);
    EXPECT_EQ(count("select count(*) from oa_checkingin_absence"), 1);

    // A second row for Monday is refused.
    chooseTab(*window, 0);
    h.clear();
    addRow(*window, {}, 0);
    EXPECT_FALSE(h.texts().isEmpty());
    EXPECT_EQ(count("select count(*) from oa_checkingin_time"), 2);
}

} // namespace

VENDREL_LIVE_BACKENDS(AttendanceSettings);
