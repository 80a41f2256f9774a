// SPDX-License-Identifier: GPL-3.0-or-later
// What SQLite runs for a statement, for the tests that a report or a list reads only the
// rows of its bound: counted in steps of its virtual machine, not in time.
#pragma once

#include "platform/db/database.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

// The virtual machine steps SQLite runs for the statements of a connection while one is
// alive, counted as each statement finishes; 0 on PostgreSQL.
class StepCount {
public:
    explicit StepCount(vendrel::db::Connection &db)
    {
        const QVariant h = db.raw().driver()->handle();
        if (qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_handle = *static_cast<sqlite3 *const *>(h.constData());
        if (m_handle)
            sqlite3_trace_v2(m_handle, SQLITE_TRACE_PROFILE, &StepCount::finished, this);
    }
    ~StepCount()
    {
        if (m_handle)
            sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
    }
    StepCount(const StepCount &) = delete;
    StepCount &operator=(const StepCount &) = delete;
    qint64 steps() const { return m_steps; }

private:
    static int finished(unsigned, void *self, void *statement, void *)
    {
        static_cast<StepCount *>(self)->m_steps +=
            sqlite3_stmt_status(static_cast<sqlite3_stmt *>(statement), SQLITE_STMTSTATUS_VM_STEP, 0);
        return 0;
    }
    sqlite3 *m_handle = nullptr;
    qint64 m_steps = 0;
};
