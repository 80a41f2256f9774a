#include "dispatcher.h"

#include "common/protocol.h"
#include "common/rowbytes.h"
#include "common/wire.h"
#include "frame.h"

#include <QCborArray>

namespace vendrel::server {

using wire::MsgType;

namespace {
// The out parameter that carries a method's result array: its last Variant out.
int resultArg(const MethodInfo &m)
{
    for (int i = m.paramCount() - 1; i >= 0; --i)
        if (m.param(i) == ParamKind::VariantOut)
            return i;
    return -1;
}

// Whether the call's request key counts (requestkeys.h): on the calls of an operator
// or of the SMS agent, not on the login calls, which change the connection itself.
bool keyCounts(const Session &s, int dispid)
{
    if (s.stage != Session::Stage::OperatorIn && s.stage != Session::Stage::AgentIn)
        return false;
    return dispid != XT_LoginSrv && dispid != XT_LoginAccount && dispid != XT_LoginOP;
}
} // namespace

Dispatcher::Outcome Dispatcher::invoke(Session &s, int dispid, QVariantList &args, const QByteArray &key,
                                       const QByteArray &frame)
{
    Outcome out;
    s.answerDelayMs = 0;
    const MethodInfo *m = methodInfo(dispid);
    if (!m) {
        out.fault = true;
        out.faultText = QStringLiteral("Unknown method: %1").arg(dispid);
        return out;
    }
    if (args.size() != m->paramCount()) {
        out.fault = true;
        out.faultText = QStringLiteral("%1 takes %2 parameters, %3 were sent")
                            .arg(QLatin1String(m->name)).arg(m->paramCount()).arg(args.size());
        return out;
    }
    for (int i = 0; i < m->paramCount(); ++i) {
        if (m->param(i) == ParamKind::IntIn && args[i].typeId() != QMetaType::LongLong && args[i].typeId() != QMetaType::Int) {
            out.fault = true;
            out.faultText = QStringLiteral("%1: parameter %2 must be an integer").arg(QLatin1String(m->name)).arg(i + 1);
            return out;
        }
    }
    if (m_interception && m_app.serviceStarted()) { // a stopped service answers the login dialog nothing either
        if (auto status = m_interception(s, dispid, args)) {
            out.status = *status;
            s.lastStatus = out.status;
            return out;
        }
    }
    if (m_admission) {
        if (auto refusal = m_admission(s, dispid)) {
            const int r = resultArg(*m);
            if (r >= 0) {
                Result res(0);
                res.set(0, *refusal);
                args[r] = res.toVariant();
            }
            out.status = E_FAIL_;
            s.lastStatus = out.status;
            return out;
        }
    }
    const MethodFn *fn = MethodRegistry::instance().find(dispid);
    if (!fn) {
        out.fault = true;
        out.faultText = QStringLiteral("%1 is not available on this server").arg(QLatin1String(m->name));
        return out;
    }
    CallContext c(m_app, s, *m, args);
    QVariantList sent;
    if (!key.isEmpty() && keyCounts(s, dispid)) {
        c.requestKey = key;
        c.requestKeyOperator = s.stage == Session::Stage::OperatorIn ? s.operatorId : -1;
        sent = args;
    }
    const auto argumentsDigest = [&] {
        return frame.isEmpty() ? RequestAnswers::argumentsDigest(sent) : RequestAnswers::frameDigest(frame);
    };
    const QByteArray keyId = c.requestKey.isEmpty()
                                 ? QByteArray()
                                 : RequestAnswers::identity(s.accountId(), c.requestKeyOperator, c.requestKey);
    try {
        out.status = (*fn)(c);
    } catch (const AnsweredBefore &) {
        // Carried out before: its answer again, or, when the server no longer has it,
        // the failure with the text that says so.
        // One sent with other arguments than the first (see requestkeys.h) gets the
        // text too: the first's answer is not its own.
        const std::optional<RequestAnswers::Answer> a = m_app.requestAnswers().answerOf(keyId);
        if (a && a->whole && a->arguments == argumentsDigest()) {
            out.fault = a->fault;
            out.faultText = a->faultText;
            out.status = a->status;
            args = sent;
            for (const auto &[i, v] : a->changed)
                if (i < args.size())
                    args[i] = v;
        } else {
            args = sent;
            const int r = resultArg(*m);
            if (r >= 0) {
                Result res(0);
                res.set(0, kAnsweredBeforeText);
                args[r] = res.toVariant();
            }
            out.status = E_FAIL_;
        }
        s.lastStatus = out.status;
        return out;
    } catch (const MalformedRequest &e) {
        out.fault = true;
        out.faultText = QStringLiteral("%1: %2").arg(QLatin1String(m->name), QString::fromUtf8(e.what()));
        out.status = E_FAIL_;
    } catch (const std::exception &e) {
        // A method lets nothing escape but a malformed request; anything else is a
        // fault of ours: answer a failure and keep the connection.
        m_app.errorLog().write(0, QString::fromUtf8(e.what()), QStringLiteral("\t") + QLatin1String(m->name));
        out.fault = true;
        out.faultText = QStringLiteral("%1 failed").arg(QLatin1String(m->name));
        out.status = E_FAIL_;
    } catch (...) {
        // Nor may anything else end the worker that runs the call, and the server with it.
        m_app.errorLog().write(0, QStringLiteral("unknown error"), QStringLiteral("\t") + QLatin1String(m->name));
        out.fault = true;
        out.faultText = QStringLiteral("%1 failed").arg(QLatin1String(m->name));
        out.status = E_FAIL_;
    }
    if (c.requestKeyWritten) {
        // What a call sent again with this key answers.
        RequestAnswers::Answer a{argumentsDigest(), out.fault, out.faultText, out.status, {}};
        for (int i = 0; i < args.size(); ++i)
            if (i >= sent.size() || !wire::unchangedSince(args[i], sent[i]))
                a.changed.append({i, args[i]});
        m_app.requestAnswers().answered(keyId, std::move(a));
    }
    s.lastStatus = out.status;
    return out;
}

namespace {
// The frame of a rows answer [4, packet] (an array of two, the message type, then the
// packet of the fields and at most maxRows rows; -1 all), with room for its length in front.
QByteArray rowsFrame(const RowPacket &rows, qint64 maxRows = -1)
{
    QByteArray bytes(net::kFrameHead, '\0');
    bytes.append(char(0x82));
    bytes.append(char(int(MsgType::GetRecords)));
    appendRowPacketCbor(rows, bytes, qsizetype(maxRows));
    return bytes;
}

// The packet of a rows answer as a message: the fields and at most maxRows rows.
QCborValue rowsMessage(const RowPacket &rows, qint64 maxRows)
{
    if (maxRows < 0 || maxRows >= rows.rows.size())
        return QCborArray{int(MsgType::GetRecords), rows.toCbor()};
    RowPacket first;
    first.fields = rows.fields;
    first.rows = rows.rows.first(qsizetype(maxRows));
    return QCborArray{int(MsgType::GetRecords), first.toCbor()};
}
} // namespace

net::Answer Dispatcher::answer(Session &s, const QCborValue &msg, bool *closeAfter)
{
    const QCborArray a = msg.toArray();
    if (s.objectCreated && a.size() >= 2 && a.at(0).isInteger() && a.at(0).toInteger() == int(MsgType::GetRecords)) {
        const QString p = a.at(1).toString();
        const RowPacket *rows = p == QLatin1String(kProviderClt)   ? &s.queryClt
                                : p == QLatin1String(kProviderSrv) ? &s.querySrv
                                                                   : nullptr;
        if (rows) {
            *closeAfter = false;
            return net::Answer::written(rowsFrame(*rows, wire::rowsRequestBound(a)));
        }
    }
    if (a.at(0).isInteger() && a.at(0).toInteger() == int(MsgType::Invoke))
        return callMessage(s, a, true, closeAfter);
    return handle(s, msg, closeAfter);
}

net::Answer Dispatcher::callMessage(Session &s, const QCborArray &a, bool withRows, bool *closeAfter)
{
    *closeAfter = false;
    if (!s.objectCreated)
        return wire::faultMessage(QStringLiteral("No server object on this connection"));
    if (!a.at(1).isInteger() || !a.at(2).isArray())
        return wire::faultMessage(QStringLiteral("Malformed call"));
    qint64 flags = a.size() > 3 ? wire::toInt64(a.at(3)) : 0;
    if (!withRows)
        flags &= ~qint64(wire::BringsItsRows);
    const std::optional<QByteArray> key = wire::callKey(a);
    if (!key)
        return wire::faultMessage(
            QStringLiteral("Malformed call: its request key is not %1 bytes").arg(wire::kRequestKeyBytes));
    return answerCall(s, a.at(1).toInteger(), wire::cborToVariants(a.at(2).toArray()), flags, *key, closeAfter);
}

net::Answer Dispatcher::answerCall(Session &s, qint64 dispid, QVariantList args, qint64 flags, const QByteArray &key,
                                   bool *closeAfter, const QByteArray &frame)
{
    *closeAfter = false;
    if (!s.objectCreated)
        return wire::faultMessage(QStringLiteral("No server object on this connection"));
    // A caller that keeps what it sent gets back only the arguments the call changed.
    const bool keeps = (flags & wire::KeepsUnchangedArguments) != 0;
    const QVariantList sent = keeps ? args : QVariantList();
    if (dispid < kFirstDispid || dispid > kLastDispid)
        return wire::faultMessage(QStringLiteral("Unknown method: %1").arg(dispid));
    const Outcome o = invoke(s, int(dispid), args, key, frame);
    *closeAfter = s.closeAfterAnswer;
    if (o.fault)
        return wire::faultMessage(o.faultText);
    QByteArray frames = wire::encodeAnswerFrame(o.status, args, keeps ? &sent : nullptr);
    // The rows the call left, in the same write: no second request to read and hand over.
    if ((flags & wire::BringsItsRows) != 0 && o.status == S_OK_)
        frames += net::Answer::written(rowsFrame(s.queryClt)).frame;
    return net::Answer::frames(std::move(frames));
}

QCborValue Dispatcher::handle(Session &s, const QCborValue &msg, bool *closeAfter)
{
    *closeAfter = false;
    const QCborArray a = msg.toArray();
    if (!msg.isArray() || a.isEmpty() || !a.at(0).isInteger()) {
        *closeAfter = true;
        return wire::faultMessage(QStringLiteral("Malformed request"));
    }
    const auto type = MsgType(a.at(0).toInteger());
    switch (type) {
    case MsgType::CreateObject: {
        const QString name = a.at(1).toString();
        if (name.compare(QLatin1String(kProgId), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(kClsId), Qt::CaseInsensitive) == 0) {
            s.objectCreated = true;
            return QCborArray{int(MsgType::CreateObject)};
        }
        return wire::faultMessage(QStringLiteral("Object not available: %1").arg(clipped(name)));
    }
    case MsgType::Invoke: {
        // A message (in-process callers, tests) answers the call alone: written as it
        // goes to the network, read back here.
        const net::Answer answer = callMessage(s, a, false, closeAfter);
        return answer.frame.isEmpty() ? answer.message : QCborValue::fromCbor(answer.frame.mid(net::kFrameHead));
    }
    case MsgType::ProviderNames:
        if (!s.objectCreated)
            return wire::faultMessage(QStringLiteral("No server object on this connection"));
        return QCborArray{int(MsgType::ProviderNames), QCborArray{QLatin1String(kProviderClt), QLatin1String(kProviderSrv)}};
    case MsgType::GetRecords: {
        if (!s.objectCreated)
            return wire::faultMessage(QStringLiteral("No server object on this connection"));
        const QString p = a.at(1).toString();
        if (p == QLatin1String(kProviderClt))
            return rowsMessage(s.queryClt, wire::rowsRequestBound(a));
        if (p == QLatin1String(kProviderSrv))
            return rowsMessage(s.querySrv, wire::rowsRequestBound(a));
        return wire::faultMessage(QStringLiteral("Provider not found: %1").arg(clipped(p)));
    }
    case MsgType::ProviderCommand:
        return wire::faultMessage(QStringLiteral("The providers accept no commands or updates"));
    default:
        *closeAfter = true;
        return wire::faultMessage(QStringLiteral("Unknown message type"));
    }
}

} // namespace vendrel::server
