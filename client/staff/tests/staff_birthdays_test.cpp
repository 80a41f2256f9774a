// SPDX-License-Identifier: GPL-3.0-or-later
// The birthday reminder's marking of today's birthdays against a real server on both
// backends, on the days where the calendar leaves a birthday without its own date.
#include "client/common/datagrid.h"
#include "client/frames/rowstyle.h"
#include "server/core/clock.h"
#include "stafftest.h"

using namespace stafftest;

namespace {

class StaffBirthdays : public StaffFormTest {};

// A member born on 29 February has his birthday on the 28th in a year without that
// day: the reminder lists him then as one of today's birthdays, and writes him in red
// as it writes the others; in a leap year the 28th is not his day, the 29th is.
TEST_P(StaffBirthdays, BornOnTheTwentyNinthOfFebruaryIsRedOnTheTwentyEighthOfOtherYears)
{
    server->exec("update xt_accountset set birthdayahead=0");
    member("L29", "闰日", {"1992-02-29 00:00:00"}, "birthday");
    member("F28", "二八", {"1990-02-28 00:00:00"}, "birthday");
    member("M01", "三一", {"1990-03-01 00:00:00"}, "birthday");
    const struct {
        QDate today;
        QStringList listed, red;
    } days[] = {
        {QDate(2027, 2, 28), {"F28", "L29"}, {"F28", "L29"}},
        {QDate(2028, 2, 28), {"F28"}, {"F28"}},
        {QDate(2028, 2, 29), {"L29"}, {"L29"}},
        {QDate(2027, 3, 1), {"M01"}, {"M01"}},
    };
    for (const auto &d : days) {
        SCOPED_TRACE(d.today.toString(Qt::ISODate).toStdString());
        server->clock().set(QDateTime(d.today, QTime(9, 0)));
        auto reminder = make("TForm_AA_Staff2");
        ASSERT_TRUE(reminder);
        reminder->show();
        RowSet *rows = rowsOf(reminder.get(), QString());
        ASSERT_TRUE(rows);
        auto *grid = reminder->findChild<DataGrid *>("DBGridEh1");
        ASSERT_TRUE(grid);
        auto *style = dynamic_cast<vendrel::client::frames::RowStyle *>(grid->view()->itemDelegate());
        ASSERT_TRUE(style);
        QStringList listed, red;
        for (int r = 0; r < rows->rowCount(); ++r) {
            listed << rows->value(r, u"tablecode").toString();
            if (style->isRed(r))
                red << rows->value(r, u"tablecode").toString();
        }
        listed.sort();
        red.sort();
        EXPECT_EQ(listed, d.listed);
        EXPECT_EQ(red, d.red);
    }
}

VENDREL_LIVE_BACKENDS(StaffBirthdays);

} // namespace
