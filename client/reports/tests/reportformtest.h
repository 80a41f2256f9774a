// SPDX-License-Identifier: GPL-3.0-or-later
// What the report windows' tests share: a real server on loopback (AreaFormTest) and the
// workstation's clock on kToday, so that a window opens on the 1st to the 20th of June 2026.
#pragma once

#include "client/common/clock.h"
#include "client/frames/tests/frametest.h"
#include "client/reports/reportframe.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <utility>

namespace reporttest {

inline const QDate kToday(2026, 6, 20);

class ReportFormTest : public frametest::AreaFormTest {
protected:
    // Runs 明细 on the window's current row and answers the drill-down's condition and the
    // values of codeField it lists.
    std::pair<QString, QStringList> drill(vendrel::client::reports::ReportWindow &w,
                                          const QString &codeField = QStringLiteral("billcode"))
    {
        std::pair<QString, QStringList> out;
        h.drivers.push_back([&](QDialog *d) {
            out.first = d->property("ReportCondition").toString();
            if (auto *r = qobject_cast<vendrel::client::reports::ReportWindow *>(d))
                out.second = frametest::column(r->rows(), codeField);
            return int(QDialog::Rejected);
        });
        frametest::trigger(&w, QStringLiteral("detail"));
        return out;
    }
    // Makes the row of a summary without its group (by_id 0 or empty) the current one;
    // false when the summary has none.
    static bool chooseTheRowWithoutAGroup(vendrel::client::reports::ReportWindow &w)
    {
        int row = -1;
        for (int r = 0; r < w.rows().rowCount(); ++r)
            if (w.rows().value(r, u"by_id").toLongLong() == 0)
                row = r;
        if (row >= 0)
            w.rows().setCurrentRow(row);
        return row >= 0;
    }

private:
    vendrel::client::ClockStandsStill m_clock{kToday};
};

} // namespace reporttest
