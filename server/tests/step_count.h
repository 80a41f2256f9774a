// SPDX-License-Identifier: GPL-3.0-or-later
// What SQLite runs for a statement, for the tests that a report or a list reads only the
// rows of its bound: counted in steps of its virtual machine, not in time; and the plans
// PostgreSQL runs, with the rows each of their nodes found.
#pragma once

#include "platform/db/database.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

// Runs seen for each statement of a connection as it finishes (SQLite) while this is
// alive; nothing on PostgreSQL. One at a time on a connection (SQLite keeps one trace).
class FinishedStatements {
public:
    FinishedStatements(vendrel::db::Connection &db, std::function<void(sqlite3_stmt *)> seen) : m_seen(std::move(seen))
    {
        const QVariant h = db.raw().driver()->handle();
        if (qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_handle = *static_cast<sqlite3 *const *>(h.constData());
        if (m_handle)
            sqlite3_trace_v2(m_handle, SQLITE_TRACE_PROFILE, &FinishedStatements::finished, this);
    }
    ~FinishedStatements()
    {
        if (m_handle)
            sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
    }
    FinishedStatements(const FinishedStatements &) = delete;
    FinishedStatements &operator=(const FinishedStatements &) = delete;

private:
    static int finished(unsigned, void *self, void *statement, void *)
    {
        static_cast<FinishedStatements *>(self)->m_seen(static_cast<sqlite3_stmt *>(statement));
        return 0;
    }
    std::function<void(sqlite3_stmt *)> m_seen;
    sqlite3 *m_handle = nullptr;
};

// The virtual machine steps SQLite runs for the statements of a connection while one is
// alive, counted as each statement finishes; 0 on PostgreSQL.
class StepCount {
public:
    explicit StepCount(vendrel::db::Connection &db)
        : m_finished(db, [this](sqlite3_stmt *s) { m_steps += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 0); })
    {
    }
    qint64 steps() const { return m_steps; }

private:
    qint64 m_steps = 0;
    FinishedStatements m_finished;
};

// The statements a connection finishes while one is alive and the virtual machine steps of
// those runs alone (a statement kept prepared counts the steps of its runs since the last
// one it finished, not of all its runs); 0 on PostgreSQL.
class StatementWork {
public:
    explicit StatementWork(vendrel::db::Connection &db)
        : m_finished(db, [this](sqlite3_stmt *s) {
              ++m_statements;
              m_steps += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
          })
    {
    }
    qint64 statements() const { return m_statements; }
    qint64 steps() const { return m_steps; }

private:
    qint64 m_statements = 0, m_steps = 0;
    FinishedStatements m_finished;
};

// What the process writes to its standard error while one is alive, such as the plans
// auto_explain sends a PostgreSQL connection as notices (libpq prints them there).
class StandardError {
public:
    StandardError()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StandardError() { restore(); }
    StandardError(const StandardError &) = delete;
    StandardError &operator=(const StandardError &) = delete;
    QString text()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// The plans of the statements read() runs on a PostgreSQL connection, with the rows each
// node found ("actual ... rows=N"), as auto_explain gives them, each after its "Query
// Text:"; nothing on SQLite.
inline QString postgresPlans(vendrel::db::Connection &db, const std::function<void()> &read)
{
    if (!db.dialect().isPostgres()) {
        read();
        return {};
    }
    StandardError messages;
    db.exec("load 'auto_explain'");
    db.exec("set auto_explain.log_min_duration = 0");
    db.exec("set auto_explain.log_analyze = on");
    db.exec("set client_min_messages = log");
    read();
    db.exec("reset client_min_messages");
    db.exec("reset auto_explain.log_analyze");
    db.exec("reset auto_explain.log_min_duration");
    return messages.text();
}

// A period's reads, once before and once after grow() adds rows outside it: each read
// answers the same rows after, in at most twice its steps before and 2,000 more.
template <class Read>
void expectTheSameRowsInFewSteps(vendrel::db::Connection &db, int reads, Read read, const std::function<void()> &grow)
{
    QList<vendrel::RowPacket> before;
    QList<qint64> stepsBefore;
    for (int i = 0; i < reads; ++i) {
        const StepCount count(db);
        before << read(i);
        stepsBefore << count.steps();
        EXPECT_FALSE(before.last().rows.isEmpty()) << "read " << i;
    }
    grow();
    for (int i = 0; i < reads; ++i) {
        SCOPED_TRACE(i);
        const StepCount count(db);
        const vendrel::RowPacket after = read(i);
        const qint64 steps = count.steps();
        EXPECT_EQ(after.rows, before[i].rows);
        EXPECT_LE(steps, 2 * stepsBefore[i] + 2000) << "before the rows outside " << stepsBefore[i] << " steps";
    }
}

// On PostgreSQL, told to avoid full scans after an analyze of table: the plan of select
// names index. Nothing on SQLite.
inline void expectThePlanUses(vendrel::db::Connection &db, const QString &table, const QString &select,
                              const QString &index)
{
    if (!db.dialect().isPostgres())
        return;
    db.exec("analyze " + table);
    db.exec("set enable_seqscan = off");
    QStringList plan;
    for (const auto &row : db.query("explain " + select).rows)
        plan << row.value(row.size() - 1).toString();
    EXPECT_TRUE(plan.join('\n').contains(index)) << plan.join('\n').toStdString();
    db.exec("reset enable_seqscan");
}
