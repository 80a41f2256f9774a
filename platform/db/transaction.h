// SPDX-License-Identifier: GPL-3.0-or-later
// A transaction for the length of a scope: the constructor opens it, the destructor
// rolls it back unless commit() ran, so that a throw anywhere in between leaves
// nothing half-written.
//
//   db::Transaction tx(conn);
//   conn.exec(...);
//   tx.commit();
//
// An answer made of several reads that must not contradict each other reads them at one
// moment (OneMoment) for the length of a scope:
//
//   const db::OneMoment oneMoment(conn);
//   rows = conn.query(...); totals = conn.query(...);
#pragma once

#include "platform/db/database.h"

#include <optional>

namespace vendrel::db {

class Transaction {
public:
    enum class Mode { Write, ReadOnly };

    explicit Transaction(Connection &c, Mode mode = Mode::Write) : m_c(c), m_mode(mode) { open(); }
    ~Transaction() { rollback(); }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DbError; after a failed commit the destructor still rolls back.
    void commit()
    {
        m_c.commit();
        m_done = true;
    }
    // Commits what was written so far and opens the next transaction in the same mode:
    // long writes in batches (the guard then covers the next batch).
    void commitAndContinue()
    {
        commit();
        open();
        m_done = false;
    }
    // Ends the transaction without its changes now rather than at the end of the scope.
    void rollback()
    {
        if (!m_done)
            m_c.rollback();
        m_done = true;
    }

private:
    void open()
    {
        if (m_mode == Mode::ReadOnly)
            m_c.beginReadOnly();
        else
            m_c.begin();
    }

    Connection &m_c;
    Mode m_mode;
    bool m_done = false;
};

// The reads of one answer at one moment: a read-only transaction while it lives, so that
// on both backends every read sees the database as it stood at the first (what another
// clerk commits meanwhile is in none of them). Inside a transaction already open it adds
// nothing: the reads are that transaction's. Never held across a client's round trips:
// on SQLite the reader keeps the log from being checkpointed past its snapshot.
class OneMoment {
public:
    explicit OneMoment(Connection &c)
    {
        if (!c.inTransaction())
            m_tx.emplace(c, Transaction::Mode::ReadOnly);
    }
    OneMoment(const OneMoment &) = delete;
    OneMoment &operator=(const OneMoment &) = delete;

private:
    std::optional<Transaction> m_tx;
};

} // namespace vendrel::db
