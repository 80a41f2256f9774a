// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/testing/scriptedcalls.h"

#include "client/common/clientcontext.h"
#include "common/protocol.h"

namespace vendrel::client::testing {

ScriptedCalls::ScriptedCalls(ServerCalls &inner) : m_inner(inner), m_previous(clientContext().server)
{
    clientContext().server = this;
}

ScriptedCalls::~ScriptedCalls()
{
    if (clientContext().server == this)
        clientContext().server = m_previous;
}

void ScriptedCalls::refuse(int dispid, const QString &message, int times)
{
    m_scripts[dispid] = Script{times, Outcome::Refuse, message, {}, {}};
}

void ScriptedCalls::answer(int dispid, const QVariantList &result, int times)
{
    m_scripts[dispid] = Script{times, Outcome::Answer, {}, result, {}};
}

void ScriptedCalls::answer(int dispid, const QVariantList &result, const RowPacket &rows, int times)
{
    m_scripts[dispid] = Script{times, Outcome::Answer, {}, result, rows};
}

void ScriptedCalls::breakOn(int dispid, int times) { m_scripts[dispid] = Script{times, Outcome::Break, {}, {}, {}}; }

CallStatus ScriptedCalls::call(int dispid, QVariantList &args, QString *error)
{
    const QVariantList sent = args;
    auto it = m_scripts.find(dispid);
    const Script *script = it != m_scripts.end() && it->times > 0 ? &*it : nullptr;
    if (script && !m_broken)
        --it->times;
    CallStatus st;
    if (m_broken || (script && script->outcome == Outcome::Break)) {
        if (error)
            *error = QStringLiteral("connection lost");
        st = CallStatus::Broken;
    } else if (script && script->outcome == Outcome::Refuse) {
        if (!args.isEmpty())
            args.last() = QVariantList{script->message, QString()};
        st = CallStatus::Refused;
    } else if (script) {
        if (!args.isEmpty())
            args.last() = script->result;
        m_scriptedRows = script->rows;
        st = CallStatus::Ok;
    } else {
        m_scriptedRows.reset();
        st = m_inner.call(dispid, args, error);
    }
    calls.append({dispid, sent, st});
    return st;
}

bool ScriptedCalls::fetch(const QString &provider, RowPacket *out, QString *error)
{
    ++fetches;
    if (m_broken || m_failingFetches > 0) {
        if (!m_broken)
            --m_failingFetches;
        if (error)
            *error = m_broken ? QStringLiteral("connection lost") : QStringLiteral("no rows");
        return false;
    }
    if (m_scriptedRows) {
        *out = *m_scriptedRows;
        return true;
    }
    return m_inner.fetch(provider, out, error);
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
            out << c.args.value(0).toList().value(2).toString().toInt();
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

} // namespace vendrel::client::testing
