// Turns one wire message of a connection into its answer: creation of the server
// object, method calls by DISPID, and the two providers, which hand out rows only.
#pragma once

#include "appserver.h"
#include "session.h"
#include "platform/net/wireserver.h"

#include <QCborValue>
#include <QVariantList>
#include <functional>
#include <optional>

namespace vendrel::server {

class Dispatcher {
public:
    explicit Dispatcher(AppServer &app) : m_app(app) {}

    // Answers the reply to msg; *closeAfter tells the transport to end the connection.
    QCborValue handle(Session &s, const QCborValue &msg, bool *closeAfter);
    // The same answer as it goes to the network: a provider's rows are written straight
    // from the packet to the frame's bytes, a call's answer is answerCall()'s (with the
    // rows behind it when it asks for them); every other answer is handle()'s message.
    net::Answer answer(Session &s, const QCborValue &msg, bool *closeAfter);
    // The answer to a call read as [2, dispid, [args], flags] (wire::readInvoke): the
    // same as handle() gives for that message, followed by the rows of "DSPClt" when
    // the flags ask for them (wire::BringsItsRows) and the call answered status 0.
    // A call with a request key (wire::CarriesKey) whose write was carried out before
    // answers what it answered then (requestkeys.h). frame: the call's bytes as they
    // came, when the caller has them: a key's digest is then theirs
    // (RequestAnswers::frameDigest), else worked out from args, and only where a key
    // needs one.
    net::Answer answerCall(Session &s, qint64 dispid, QVariantList args, qint64 flags, const QByteArray &key,
                           bool *closeAfter, const QByteArray &frame = {});

    struct Outcome {
        bool fault = false; // the call itself failed (unknown method, malformed request)
        QString faultText;
        qint32 status = 0;
    };
    // One method call as the wire would make it; args come back changed. key: the
    // call's request key (empty: none); frame as answerCall's.
    Outcome invoke(Session &s, int dispid, QVariantList &args, const QByteArray &key = {},
                   const QByteArray &frame = {});

    // Admission of a call by the session's login state: answers a refusal message
    // for a call the session may not make yet (the call then fails with E_FAIL and
    // that message in element 0 of its result), or nothing to let it run.
    using Admission = std::function<std::optional<QString>(Session &, int dispid)>;
    void setAdmission(Admission a) { m_admission = std::move(a); }
    // A call answered by the login stage itself before admission (the login dialog's
    // operator list): answers the status with args filled, or nothing to go on.
    using Interception = std::function<std::optional<qint32>(Session &, int dispid, QVariantList &args)>;
    void setInterception(Interception i) { m_interception = std::move(i); }

private:
    // A call message [2, dispid, [args], flags] checked, then answerCall(); the rows it
    // asks for follow only where the answer goes to the network (withRows).
    net::Answer callMessage(Session &s, const QCborArray &a, bool withRows, bool *closeAfter);

    AppServer &m_app;
    Admission m_admission;
    Interception m_interception;
};

} // namespace vendrel::server
