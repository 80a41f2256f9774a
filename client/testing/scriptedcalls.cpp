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
    m_scripts[dispid] = Script{times, false, message};
}

void ScriptedCalls::breakOn(int dispid, int times) { m_scripts[dispid] = Script{times, true, {}}; }

CallStatus ScriptedCalls::call(int dispid, QVariantList &args, QString *error)
{
    const QVariantList sent = args;
    CallStatus st;
    auto it = m_scripts.find(dispid);
    if (m_broken || (it != m_scripts.end() && it->times > 0 && it->broken)) {
        if (!m_broken)
            --it->times;
        if (error)
            *error = QStringLiteral("connection lost");
        st = CallStatus::Broken;
    } else if (it != m_scripts.end() && it->times > 0) {
        --it->times;
        if (!args.isEmpty())
            args.last() = QVariantList{it->message, QString()};
        st = CallStatus::Refused;
    } else {
        st = m_inner.call(dispid, args, error);
    }
    calls.append({dispid, sent, st});
    return st;
}

bool ScriptedCalls::fetch(const QString &provider, RowPacket *out, QString *error)
{
    if (m_broken) {
        if (error)
            *error = QStringLiteral("connection lost");
        return false;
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
