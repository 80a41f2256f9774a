// Internal notices between operators (OA_OPnotice) and the outgoing SMS queue
// (OA_Mysms).
#include "office_smsagent.h"
#include "service_common.h"

#include "common/sms.h"
#include "common/text.h"
#include "server/core/admission.h"

#include <QSet>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::service;

namespace {

const QString kSendFailed = QStringLiteral("发送消息失败！");
const QString kSmsFailed = QStringLiteral("发送短信失败！");
const QString kSmsNoText = QStringLiteral("发送内容不能为空，请重新输入！");
constexpr int kSmsMaxUnits = 500; // the width of oa_sms.content in characters (up to twice as many code-page bytes)

// A number as a modem dials it: its digits and a leading plus, full-width forms as the
// ASCII ones, without the blanks, hyphens and brackets it was written with. Two numbers
// that dial alike reach the same telephone.
QString dialled(const QString &number)
{
    QString out;
    for (const QChar ch : number.normalized(QString::NormalizationForm_KC))
        if (ch.isDigit() || ch == QLatin1Char('+'))
            out += ch;
    return out;
}

// After a call met a lost database connection: tests the system database and the
// connection's account set and opens again whichever does not answer. Nothing here
// fails the caller; a database still down is found again by the next call.
void recoverConnections(CallContext &c)
{
    try {
        if (!c.app.system().ping())
            c.app.resetSystemConnection();
    } catch (...) {
        c.app.resetSystemConnection();
    }
    try {
        if (!c.session.hasAccount())
            return;
        db::Connection &acc = c.session.account();
        if (acc.ping())
            return;
        const db::ConnectionSettings settings = acc.settings();
        const int id = c.session.accountId();
        const QString name = c.session.accountDbName();
        // Only give up the old connection once a new one answers.
        auto probe = db::Connection::open(settings, db::uniqueConnectionName(QStringLiteral("probe")));
        if (!probe->ping())
            return;
        probe.reset();
        c.session.openAccount(settings, id, name);
    } catch (...) {
    }
}

} // namespace

// OA_OPnotice: vMaster [0] action (0 send, 1 mark read, 2 fetch the next unread
// notice), [1] operator (the sender, or the reader; the session's operator acts),
// [2] title and [3] content (quotes doubled by the client), [4] number n of vDetail
// elements, [5] notice id; vDetail the receivers (for 1 and 2 the operator himself,
// whom the session decides, once whatever n says; for a send each receiver once, however
// often he is named). The first refused receiver rolls the whole call back.
// Result 0..7: for action 2 [0] title, [1] content, [2] sender id, [3] sender name,
// [4] time of sending, [5] notice id; [6] the message (for a failed send the refusal's,
// "收件人不存在，请重新选择！" for a receiver who is not an operator,
// "收件人已停用，请重新选择！" for one who has been stopped,
// else "发送消息失败！"; a fetch with nothing waiting fails with an empty message and
// no log line).
VENDREL_METHOD(OA_OPnotice)
{
    const Request m = c.request(0);
    const qint32 action = m.integer(0);
    (void)m.integer(1);
    QString title = unquoteSql(m.text(2)), content = unquoteSql(m.text(3));
    const qint32 n = m.integer(4);
    qint64 noticeId = m.integer(5);
    const qint64 op = actingOperator(c.session);
    qint64 senderId = op;
    QString sender, sendDate;
    bool lost = false;
    WriteSpec spec{10022, action == 0 ? kSendFailed : QString(), QString()};
    spec.keepMessage = action != 0;
    const qint32 st = runWrite(c, spec, [&](WriteTx &tx) {
        try {
            const Request receivers = optionalArray(c, 1);
            // A read or a fetch is the operator's own, once; a send goes to each receiver.
            const int times = action == 0 ? n : 1;
            QSet<qint64> sentTo;
            for (int i = 0; i < times; ++i) {
                const qint64 receiver = action == 0 ? qint64(receivers.integer(i)) : op;
                // A receiver named twice gets one copy: two would pop up twice.
                if (action == 0 && sentTo.contains(receiver))
                    continue;
                sentTo.insert(receiver);
                const ProcResult r = tx.run(QStringLiteral("oa_opnotice"),
                                            ProcArgs()
                                                .integer(QStringLiteral("@iFlag"), action)
                                                .integer(QStringLiteral("@senderid"), senderId)
                                                .text(QStringLiteral("@sender"), sender, 50)
                                                .text(QStringLiteral("@senddate"), sendDate, 50)
                                                .integer(QStringLiteral("@recerid"), receiver)
                                                .text(QStringLiteral("@title"), title, 50)
                                                .text(QStringLiteral("@content"), content, 500)
                                                .integer(QStringLiteral("@iTbid"), noticeId));
                if (action == 2) {
                    title = inout(r, QStringLiteral("@title"), title).toString();
                    content = inout(r, QStringLiteral("@content"), content).toString();
                    senderId = inout(r, QStringLiteral("@senderid"), senderId).toLongLong();
                    sender = inout(r, QStringLiteral("@sender"), sender).toString();
                    sendDate = inout(r, QStringLiteral("@senddate"), sendDate).toString();
                    noticeId = inout(r, QStringLiteral("@iTbid"), noticeId).toLongLong();
                }
            }
            // A fetch reads: the program asks every 30 s while a notice's pop-up stays open,
            // and such a poll keeps no commit and no request key.
            if (action == 2)
                tx.changedNothing();
        } catch (const db::DbError &e) {
            lost = e.connectionLost();
            throw;
        }
    });
    if (lost)
        recoverConnections(c);
    Result res(7);
    if (action == 2) {
        res.set(0, title);
        res.set(1, content);
        res.set(2, senderId);
        res.set(3, sender);
        res.set(4, sendDate);
        res.set(5, noticeId);
    }
    // A failed send answers why (a receiver refused) or the default text.
    res.set(6, st == S_OK_ || action == 0 ? c.message : QString());
    c.answer(2, res);
    return st;
}

// OA_Mysms: vMaster [0] queue action (only 0, queue a new message, comes from an
// operator; the SMS agent's actions 1, 2, 4, 5 and 6 only from the agent's connection,
// see office_smsagent.h: [1] row id, [3] reason or references, [5] channel, [6] the
// received message's key, vDetail[0] its sender), [1] row id,
// [2] number n of vDetail numbers, [3] the text, [4] operator (the session's operator
// acts), [5] message kind (not kept: a queued row has the channel 0 until the agent
// sends it); vDetail the numbers. Queues one row per number with the whole text, in one
// transaction, numbers that dial alike once (the first as written); the SMS agent sends a
// long text as joined parts. A text of more than kSmsMaxUnits UTF-16 units is refused,
// and so is one of blanks alone (kSmsNoText), a blank number (with sms::kNoNumber), one of
// more than sms::kNumberBytes bytes (sms::kNumberTooLong) or one not written as a
// telephone number (sms::kNotANumber: no modem or gateway would ever send it); a number
// is queued without the blanks around it. Result 0..1: [0] message.
VENDREL_METHOD(OA_Mysms)
{
    const Request m = c.request(0);
    const qint32 flag = m.integer(0);
    if (c.session.stage == Session::Stage::AgentIn) {
        if (isSmsAgentAction(flag))
            return runSmsAgentAction(c, m, flag);
        Result res(1);
        return refuse(c, res, 2, 10037, QStringLiteral("queue action %1 refused to the SMS agent").arg(flag), kSmsFailed);
    }
    const qint32 rowId = m.integer(1), n = m.integer(2);
    const QString text = m.text(3);
    (void)m.integer(4);
    (void)m.integer(5); // the message kind: the row's billtype is the channel, the agent's to write
    const qint64 op = actingOperator(c.session);
    Result res(1);
    if (flag != 0) {
        return refuse(c, res, 2, 10037, QStringLiteral("queue action %1 refused").arg(flag), kSmsFailed);
    }
    if (text.size() > kSmsMaxUnits) {
        return refuse(c, res, 2, 10037, QStringLiteral("text of %1 units refused").arg(text.size()), kSmsFailed);
    }
    // Blanks and line breaks alone would reach the customer as a blank message (an empty
    // text queues nothing).
    if (!text.isEmpty() && text.trimmed().isEmpty())
        return refuse(c, res, 2, 10037, QStringLiteral("blank text refused"), kSmsNoText);
    const Request numbers = optionalArray(c, 1);
    // A number is kept without the blanks around it. A blank one, one wider than the
    // queue's column or one that is no number is the typist's, told as such; a missing
    // one fails the write below.
    auto number = [&](int i) { return numbers.text(i).trimmed(); };
    for (int i = 0; i < n && numbers.has(i); ++i) {
        if (number(i).isEmpty())
            return refuse(c, res, 2, 10037, QStringLiteral("number %1 is blank").arg(i), sms::kNoNumber);
        if (textWidth(number(i)) > sms::kNumberBytes)
            return refuse(c, res, 2, 10037,
                          QStringLiteral("number %1 of %2 bytes refused").arg(i).arg(textWidth(number(i))),
                          sms::kNumberTooLong);
        // A NUL pasted into a number is answered by the write below, as in every text a
        // clerk pastes ("输入内容含有非法字符，请重新输入！", nothing logged).
        if (number(i).contains(QChar(0)))
            continue;
        if (!sms::isNumberText(number(i)))
            return refuse(c, res, 2, 10037, QStringLiteral("number %1 is no telephone number").arg(i),
                          sms::kNotANumber);
    }
    const qint32 st = runWrite(c, WriteSpec{10037, kSmsFailed, QString()}, [&](WriteTx &tx) {
        if (text.isEmpty())
            return;
        // A number the list holds twice (two contacts of one household, a technician on
        // a work order twice) gets the message once: the telephone would ring twice and
        // the company pay for both.
        QSet<QString> queued;
        for (int i = 0; i < n; ++i) {
            const QString key = dialled(number(i));
            if (numbers.has(i) && !number(i).contains(QChar(0)) && queued.contains(key))
                continue;
            queued.insert(key);
            tx.run(QStringLiteral("oa_mysms"), ProcArgs()
                                                   .integer(QStringLiteral("@iFlag"), flag)
                                                   .integer(QStringLiteral("@iTbid"), rowId)
                                                   .text(QStringLiteral("@strNo"), number(i), sms::kNumberBytes)
                                                   .text(QStringLiteral("@strContent"), text, 2 * kSmsMaxUnits)
                                                   .integer(QStringLiteral("@billtype"), 0)
                                                   .integer(QStringLiteral("@iOperatorid"), op));
        }
    });
    res.set(0, c.message);
    c.answer(2, res);
    return st;
}
