// SPDX-License-Identifier: GPL-3.0-or-later
// The one scripted double of the client tests: it stands between the forms and a real
// server (clientContext().server) and passes every call on, except those the test
// scripted to misbehave: a refusal with a message of the test's choice, an answer the
// server would not give (unreadable results, rows of another server version), a fetch
// that fails, or a connection that is gone. Every call is recorded with its arguments
// and outcome (and whether the wait cursor and the loading window were up), every fetch counted.
#pragma once

#include "client/common/servercalls.h"
#include "client/session/clientsession.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <mutex>
#include <optional>

namespace vendrel::client::testing {

class ScriptedCalls : public ServerCalls {
public:
    // inner: the real session. The double is installed as clientContext().server
    // until it goes (unless told not to).
    explicit ScriptedCalls(ServerCalls &inner, bool install = true);
    ~ScriptedCalls() override;
    ScriptedCalls(const ScriptedCalls &) = delete;
    ScriptedCalls &operator=(const ScriptedCalls &) = delete;

    // The next `times` calls of the method answer a failure status with the message
    // in element 0 of their result argument (the last one), without reaching the server.
    void refuse(int dispid, const QString &message, int times = 1);
    // The same for the next `times` AA_Query calls of one numbered query.
    void refuseQuery(int queryNumber, const QString &message, int times = 1);
    // The next `times` calls of the method answer success with `result` as their
    // result argument (the last one), without reaching the server; with rows, the
    // fetch after such a call answers them.
    void answer(int dispid, const QVariantList &result, int times = 1);
    void answer(int dispid, const QVariantList &result, const RowPacket &rows, int times = 1);
    // How a call finds the connection gone.
    enum class Loss {
        Answer,   // after its request went out, which never reached the server (Broken)
        Request,  // before: the server had closed the connection (Unsent)
        AfterRun, // the server ran the call (and wrote what it writes); its answer was lost (Broken)
    };
    // The three losses, for tables of test cases: lost when the request went out, so
    // that the operator is told its answer never came.
    struct LossCase {
        const char *what;
        Loss loss;
        bool lost;
    };
    static constexpr LossCase kLosses[] = {{"the server had closed the connection", Loss::Request, false},
                                           {"no answer", Loss::Answer, true},
                                           {"done, the answer lost", Loss::AfterRun, true}};
    // The next `times` calls of the method find the connection gone.
    void breakOn(int dispid, int times = 1, Loss loss = Loss::Answer);
    // The next `times` fetches fail (the connection stays).
    void failFetch(int times = 1)
    {
        std::lock_guard lock(m_mutex);
        m_failingFetches = times;
    }
    // Every call and fetch from now on (until false) finds the connection gone.
    void breakConnection(bool broken = true)
    {
        std::lock_guard lock(m_mutex);
        m_broken = broken;
    }

    CallStatus call(int dispid, QVariantList &args, QString *error = nullptr) override;
    bool fetch(const QString &provider, RowPacket *out, QString *error = nullptr) override;
    bool fetchColumns(const QString &provider, RowColumns *out, QString *error = nullptr) override;

    struct Call {
        int dispid;
        QVariantList args; // as sent
        CallStatus status;
        bool busy = false;    // made on the GUI thread under the wait cursor
        bool loading = false; // made while the loading window was up
    };
    QVector<Call> calls;
    int fetches = 0;
    int count(int dispid) const;
    QVector<Call> callsOf(int dispid) const;
    // The query numbers of the AA_Query calls, in order.
    QVector<int> queryNumbers() const;
    // Element texts of argument `arg` of the last call of the method (empty when none).
    QStringList lastRequest(int dispid, int arg = 0) const;
    void clear()
    {
        std::lock_guard lock(m_mutex);
        calls.clear();
        fetches = 0;
    }

private:
    enum class Outcome { Refuse, Break, Answer };
    struct Script {
        int times = 0;
        Outcome outcome = Outcome::Refuse;
        QString message;
        QVariantList result;
        std::optional<RowPacket> rows;
        Loss loss = Loss::Answer; // Break
    };
    ServerCalls &m_inner;
    ServerCalls *m_previous = nullptr;
    bool m_installed;
    std::mutex m_mutex; // calls may come from a worker thread too
    QHash<int, Script> m_scripts;
    QHash<int, Script> m_queryScripts; // AA_Query by query number
    // What a fetch answers before it reaches the server: false when it is answered
    // (*ok the fetch's result; rows the scripted ones when there are).
    bool scriptedFetch(QString *error, bool *ok, std::optional<RowPacket> *rows);
    std::optional<RowPacket> m_scriptedRows; // answered by the next fetch
    int m_failingFetches = 0;
    bool m_broken = false;
};

// A client session whose own calls (connection check, logins, queries, and those of
// whoever is handed the session) pass through a scripted double, for the tests of the
// session and of the login dialogs.
class ScriptedSession : public ClientSession {
public:
    ScriptedSession();
    ~ScriptedSession() override;
    ScriptedCalls &calls() { return *m_calls; }

    CallStatus call(int dispid, QVariantList &args, QString *error = nullptr) override;
    bool fetch(const QString &provider, RowPacket *out, QString *error = nullptr) override;
    bool fetchColumns(const QString &provider, RowColumns *out, QString *error = nullptr) override;
    // A call and its rows as two requests, each through the double.
    CallStatus callThenFetchColumns(int dispid, QVariantList &args, const QString &provider,
                                    const std::function<bool()> &wanted, RowColumns *rows, bool *rowsRead,
                                    QString *error = nullptr, QString *rowsError = nullptr) override
    {
        return ServerCalls::callThenFetchColumns(dispid, args, provider, wanted, rows, rowsRead, error, rowsError);
    }

private:
    class Direct;
    std::unique_ptr<Direct> m_direct; // the session's own calls, past the double
    std::unique_ptr<ScriptedCalls> m_calls;
};

} // namespace vendrel::client::testing
