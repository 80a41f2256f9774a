// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/testing/scriptedcalls.h"

#include "client/common/clientcontext.h"
#include "client/testing/headless.h"
#include "common/protocol.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace vendrel::client::testing {

namespace {
// Puts scripted outcomes in front of an inner server. A call picks its script under the mutex,
// gets its outcome from that script or from the inner server with the mutex released, and is then
// recorded. A connection marked broken comes before every script and uses none of them up. Rows of
// a scripted answer wait for the fetches that follow, and both kinds of fetch share one decision
// on whether the inner server is asked. The session variant sends its virtual calls through such a
// double, whose inner server leads back to the base class implementation.
int queryNumber(const QVariantList &args) { return args.value(0).toList().value(2).toString().toInt(); }
} // namespace

ScriptedCalls::ScriptedCalls(ServerCalls &inner, bool install) : m_inner(inner), m_installed(install)
{
    if (!install)
        return;
    m_previous = clientContext().server;
    clientContext().server = this;
}

ScriptedCalls::~ScriptedCalls()
{
    // Another double installed since then stays in place. Nested doubles therefore have to go in
    // reverse order, each putting back the one it found.
    if (m_installed && clientContext().server == this)
        clientContext().server = m_previous;
}

void ScriptedCalls::refuse(int dispid, const QString &message, int times)
{
    std::lock_guard lock(m_mutex);
    // Replaces whatever is left of an earlier script for the same method, whatever its outcome:
    // refuse(5, m, 2) followed by answer(5, r) leaves a single answer and no refusal.
    m_scripts[dispid] = Script{times, Outcome::Refuse, message, {}, {}};
}

void ScriptedCalls::refuseQuery(int queryNumber, const QString &message, int times)
{
    std::lock_guard lock(m_mutex);
    m_queryScripts[queryNumber] = Script{times, Outcome::Refuse, message, {}, {}};
}

void ScriptedCalls::answer(int dispid, const QVariantList &result, int times)
{
    std::lock_guard lock(m_mutex);
    m_scripts[dispid] = Script{times, Outcome::Answer, {}, result, {}};
}

void ScriptedCalls::answer(int dispid, const QVariantList &result, const RowPacket &rows, int times)
{
    std::lock_guard lock(m_mutex);
    m_scripts[dispid] = Script{times, Outcome::Answer, {}, result, rows};
}

void ScriptedCalls::breakOn(int dispid, int times, Loss loss)
{
    std::lock_guard lock(m_mutex);
    m_scripts[dispid] = Script{times, Outcome::Break, {}, {}, {}, loss};
}

namespace {
// Whether the wait cursor is up, asked on the GUI thread only.
bool waitCursorShown()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // The override cursor belongs to the GUI thread, so a call from a worker is recorded as not
    // busy.
    if (!app || QThread::currentThread() != app->thread())
        return false;
    const QCursor *c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}
} // namespace

CallStatus ScriptedCalls::call(int dispid, QVariantList &args, QString *error)
{
    // Copied first, because the result overwrites the last argument and the record has to hold
    // what was sent.
    const QVariantList sent = args;
    const bool busy = waitCursorShown();
    const QCoreApplication *app = QCoreApplication::instance();
    const bool loading = app && QThread::currentThread() == app->thread() && loadingWindowUp();
    std::optional<Script> script;
    bool broken = false;
    {
        // The lock ends with this block. The mutex is not recursive, and holding it during the
        // inner call would stall other threads and deadlock a call that came back into the double.
        std::lock_guard lock(m_mutex);
        broken = m_broken;
        Script *found = nullptr;
        if (dispid == AA_Query) {
            // The number is element 2 of the list in the first argument; a missing or non-numeric
            // one reads as 0.
            auto q = m_queryScripts.find(queryNumber(sent));
            if (q != m_queryScripts.end() && q->times > 0)
                found = &*q;
        }
        // A live query script goes before one for the whole method. With one refusal of query 7
        // and one of AA_Query, the first call of query 7 uses the former, the second the latter,
        // and the third reaches the server.
        if (auto it = m_scripts.find(dispid); !found && it != m_scripts.end() && it->times > 0)
            found = &*it;
        if (found) {
            script = *found;
            if (!broken)
                --found->times;
        }
        // Rows belong to the latest scripted answer; after any other call a fetch must not be
        // handed them.
        if (!script || script->outcome != Outcome::Answer)
            m_scriptedRows.reset();
    }
    CallStatus st;
    if (broken || (script && script->outcome == Outcome::Break)) {
        // On a broken connection a script's own loss is ignored, so the call ends as Broken, never
        // as Unsent.
        const Loss loss = !broken && script ? script->loss : Loss::Answer;
        if (loss == Loss::AfterRun) {
            // The server works on a copy, so the caller's arguments come back without the result,
            // as when an answer is lost.
            QVariantList ran = args;
            m_inner.call(dispid, ran);
        }
        if (error)
            *error = QStringLiteral("connection lost");
        st = loss == Loss::Request ? CallStatus::Unsent : CallStatus::Broken;
    } else if (script && script->outcome == Outcome::Refuse) {
        // The refusal travels in the result argument and error stays untouched; a call without
        // arguments has no place for the message.
        if (!args.isEmpty())
            args.last() = QVariantList{script->message, QString()};
        st = CallStatus::Refused;
    } else if (script) {
        if (!args.isEmpty())
            args.last() = script->result;
        std::lock_guard lock(m_mutex);
        m_scriptedRows = script->rows;
        st = CallStatus::Ok;
    } else {
        st = m_inner.call(dispid, args, error);
    }
    std::lock_guard lock(m_mutex);
    // Appended once the outcome is known, so calls from several threads stand in the order they
    // finished.
    calls.append({dispid, sent, st, busy, loading});
    return st;
}

bool ScriptedCalls::scriptedFetch(QString *error, bool *ok, std::optional<RowPacket> *rows)
{
    std::lock_guard lock(m_mutex);
    ++fetches;
    if (m_broken || m_failingFetches > 0) {
        // Scripted failures are not used up while the connection is broken; they still apply after
        // it is restored.
        if (!m_broken)
            --m_failingFetches;
        if (error)
            *error = m_broken ? QStringLiteral("connection lost") : QStringLiteral("no rows");
        *ok = false;
        return false;
    }
    // Copied rather than moved out, so repeated fetches get the same rows until a later call
    // replaces or drops them.
    if (m_scriptedRows) {
        *rows = *m_scriptedRows;
        *ok = true;
        return false;
    }
    return true;
}

bool ScriptedCalls::fetch(const QString &provider, RowPacket *out, QString *error)
{
    bool ok = false;
    std::optional<RowPacket> rows;
    if (!scriptedFetch(error, &ok, &rows)) {
        if (rows)
            *out = std::move(*rows);
        return ok;
    }
    return m_inner.fetch(provider, out, error);
}

bool ScriptedCalls::fetchColumns(const QString &provider, RowColumns *out, QString *error)
{
    bool ok = false;
    std::optional<RowPacket> rows;
    if (!scriptedFetch(error, &ok, &rows)) {
        if (rows)
            *out = RowColumns::fromPacket(std::move(*rows));
        return ok;
    }
    return m_inner.fetchColumns(provider, out, error);
}

int ScriptedCalls::count(int dispid) const
{
    int n = 0;
    for (const Call &c : calls)
        n += c.dispid == dispid;
    return n;
}

QVector<int> ScriptedCalls::queryNumbers() const
{
    QVector<int> out;
    for (const Call &c : calls)
        if (c.dispid == AA_Query)
            out << queryNumber(c.args);
    return out;
}

QVector<ScriptedCalls::Call> ScriptedCalls::callsOf(int dispid) const
{
    QVector<Call> out;
    for (const Call &c : calls)
        if (c.dispid == dispid)
            out << c;
    return out;
}

QStringList ScriptedCalls::lastRequest(int dispid, int arg) const
{
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->dispid != dispid)
            continue;
        QStringList out;
        for (const QVariant &v : it->args.value(arg).toList())
            out << v.toString();
        return out;
    }
    return {};
}

// The qualified calls bypass virtual dispatch. A plain m_s.call() would land in
// ScriptedSession::call, go through the double and return here without end.
class ScriptedSession::Direct : public ServerCalls {
public:
    explicit Direct(ClientSession &s) : m_s(s) {}
    CallStatus call(int dispid, QVariantList &args, QString *error) override
    {
        return m_s.ClientSession::call(dispid, args, error);
    }
    bool fetch(const QString &provider, RowPacket *out, QString *error) override
    {
        return m_s.ClientSession::fetch(provider, out, error);
    }
    bool fetchColumns(const QString &provider, RowColumns *out, QString *error) override
    {
        return m_s.ClientSession::fetchColumns(provider, out, error);
    }

private:
    ClientSession &m_s;
};

// The double is not installed, so clientContext().server stays as it is. It keeps a reference to
// m_direct, which therefore has to be declared before m_calls: built first, destroyed last.
ScriptedSession::ScriptedSession()
    : m_direct(std::make_unique<Direct>(*this)), m_calls(std::make_unique<ScriptedCalls>(*m_direct, false))
{
}

// Defined here because unique_ptr needs the complete Direct to delete it, and the header only
// declares that class.
ScriptedSession::~ScriptedSession() = default;

CallStatus ScriptedSession::call(int dispid, QVariantList &args, QString *error)
{
    return m_calls->call(dispid, args, error);
}

bool ScriptedSession::fetch(const QString &provider, RowPacket *out, QString *error)
{
    return m_calls->fetch(provider, out, error);
}

bool ScriptedSession::fetchColumns(const QString &provider, RowColumns *out, QString *error)
{
    return m_calls->fetchColumns(provider, out, error);
}

} // namespace vendrel::client::testing
