// SPDX-License-Identifier: GPL-3.0-or-later
// What the report windows' tests share: a real server on loopback (AreaFormTest) and the
// reports' clock on kToday, so that a window opens on the 1st to the 20th of June 2026.
#pragma once

#include "client/frames/tests/frametest.h"
#include "client/reports/reportframe.h"

#include <QDate>
#include <functional>

namespace reporttest {

inline const QDate kToday(2026, 6, 20);

class ReportFormTest : public frametest::AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        m_saved = vendrel::client::reports::reportToday();
        vendrel::client::reports::reportToday() = [] { return kToday; };
    }
    void TearDown() override
    {
        vendrel::client::reports::reportToday() = m_saved;
        AreaFormTest::TearDown();
    }

private:
    std::function<QDate()> m_saved;
};

} // namespace reporttest
