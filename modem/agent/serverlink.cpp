// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/serverlink.h"

#include "client/session/appsrvdisp.h"
#include "client/session/clientsession.h"
#include "common/protocol.h"

using vendrel::client::ClientSession;
using vendrel::client::ServerCallError;

namespace modem {
namespace {

constexpr int kAgentLogin = 6;   // XT_LoginOP: the SMS agent's login by its key
constexpr int kTake = 5;         // OA_Mysms: the next message to send
constexpr int kStillAgent = 7;   // OA_Mysms: whether this is still the set's agent

// Each value becomes its text, a null one an empty string, so positions stay as the server sent
// them. An answer that is no list gives an empty one.
QStringList texts(const QVariant &v)
{
    QStringList out;
    for (const QVariant &e : v.toList())
        out << e.toString();
    return out;
}

} // namespace

ServerLink::ServerLink(LinkSettings settings) : m_s(std::move(settings)) {}

// Defined here because the header only declares ClientSession, and the unique_ptr needs the whole
// type to delete it.
ServerLink::~ServerLink() = default;

// Both parts count: m_in is set only after the last login step, and the session can lose its
// connection later while m_in is still true.
bool ServerLink::connected() const { return m_in && m_session && m_session->connected(); }

// Works at any stage, also without a session: connect() uses it to start afresh and to undo a
// login that stopped part-way.
void ServerLink::disconnect()
{
    m_in = false;
    if (m_session)
        m_session->disconnect();
    m_session.reset();
}

bool ServerLink::connect(QString *why)
{
    disconnect();
    m_session = std::make_unique<ClientSession>();
    m_session->setTimeouts(5000, m_s.callTimeoutMs);
    m_session->state().serverAddress = m_s.host;
    m_session->state().serverPort = m_s.port;
    m_session->state().connectionPassword = m_s.connectionPassword;
    QString detail;
    const ClientSession::ConnectOutcome o = m_session->connectAndCheck(&detail);
    if (o != ClientSession::ConnectOutcome::Ok) {
        *why = ClientSession::connectMessage(o);
        disconnect();
        return false;
    }
    // The calls below may throw ServerCallError. Every way out but the last one fills *why and
    // disconnects, so no half logged-in session stays behind.
    try {
        vendrel::RowPacket sets;
        if (!m_session->accountSets(&sets)) {
            *why = QStringLiteral("帐套列表读取失败");
            disconnect();
            return false;
        }
        // 0 stands for "not found". The loop runs to the end, so of two rows with the same name
        // the later one's id is taken.
        int id = 0;
        for (int i = 0; i < sets.rows.size(); ++i)
            if (sets.value(i, QStringLiteral("accountname")).toString() == m_s.accountSet)
                id = sets.value(i, QStringLiteral("sysinfoid")).toInt();
        if (id == 0) {
            *why = QStringLiteral("帐套不存在：") + m_s.accountSet;
            disconnect();
            return false;
        }
        const ClientSession::AccountAnswer acc = m_session->loginAccount(id);
        if (acc.status != vendrel::S_OK_) {
            *why = acc.message;
            disconnect();
            return false;
        }
        QVariantList req = vendrel::client::requestArray(9);
        req[0] = QString::number(kAgentLogin);
        req[1] = QStringLiteral("0");
        req[7] = m_s.agentKey;
        req[9] = m_s.accountSet;
        QVariant in = req, result;
        // The reason for a refused login is read at position 1, while call() finds that of
        // OA_Mysms at position 0.
        if (m_session->disp().XT_LoginOP(in, result) != vendrel::S_OK_) {
            *why = vendrel::client::resultText(result, 1);
            disconnect();
            return false;
        }
    } catch (const ServerCallError &e) {
        *why = e.shownText();
        disconnect();
        return false;
    }
    m_in = true;
    return true;
}

// The one way to OA_Mysms for take(), report() and stillAgent(). Refused covers an answer with
// another status and an error that left the connection up; Lost means there was no connection or
// it broke during the call. *result is filled only when the server answered.
ServerLink::Answer ServerLink::call(const QVariantList &master, const QStringList &numbers, QStringList *result,
                                    QString *why)
{
    if (!connected()) {
        *why = QStringLiteral("未连接服务器");
        return Answer::Lost;
    }
    QVariantList detail;
    for (const QString &n : numbers)
        detail << n;
    QVariant m = master, d = detail, r;
    try {
        const qint32 st = m_session->disp().OA_Mysms(m, d, r);
        *result = texts(r);
        // value(0) gives an empty reason when the answer holds no texts, where an index would run
        // past the end.
        if (st != vendrel::S_OK_) {
            *why = result->value(0);
            return Answer::Refused;
        }
        return Answer::Done;
    } catch (const ServerCallError &e) {
        *why = e.shownText();
        // Once dropped, connected() is false and further calls answer Lost without reaching the
        // server, until connect() succeeds again.
        if (e.broken())
            disconnect();
        return e.broken() ? Answer::Lost : Answer::Refused;
    }
}

ServerLink::Answer ServerLink::take(Job *job, QString *why)
{
    *job = Job{};
    QStringList r;
    const Answer a = call({QString::number(kTake), QStringLiteral("0"), QStringLiteral("0"), QString(),
                           QStringLiteral("0"), QStringLiteral("0"), QString()},
                          {}, &r, why);
    // On any other answer the job stays as cleared above, with smsId 0. A short answer does the
    // same: a missing text reads as empty, and its number as 0.
    if (a == Answer::Done) {
        job->smsId = r.value(1).toLongLong();
        job->mobile = r.value(2);
        job->content = r.value(3);
        job->sendTimes = r.value(4).toInt();
    }
    return a;
}

// The enum's values are the request codes themselves, so renumbering Report::Kind changes what the
// server is asked. A Received report goes as "4" with "1" in the third place, its key last and the
// sender in the number list; a Failed one as "2" with "0", its note last and no numbers. The SIM
// indexes are not sent.
ServerLink::Answer ServerLink::report(const Report &rep, QString *why)
{
    QStringList r;
    const bool received = rep.kind == Report::Kind::Received;
    return call({QString::number(int(rep.kind)), QString::number(rep.smsId), QString::number(received ? 1 : 0),
                 rep.text, QStringLiteral("0"), QString::number(rep.channel), received ? rep.key : rep.note},
                received ? QStringList{rep.from} : QStringList{}, &r, why);
}

ServerLink::Answer ServerLink::stillAgent(QString *why)
{
    QStringList r;
    return call({QString::number(kStillAgent), QStringLiteral("0"), QStringLiteral("0"), QString(), QStringLiteral("0"),
                 QStringLiteral("0"), QString()},
                {}, &r, why);
}

} // namespace modem
