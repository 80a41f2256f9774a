// SPDX-License-Identifier: GPL-3.0-or-later
// The SMS agent's queue actions of OA_Mysms: take the next message, report it sent,
// failed for now or refused for good, and store a received message. Only a connection
// logged in with the account set's agent key reaches them (stage AgentIn), and only the
// newest agent of a set; an agent a newer one replaced may still report on the messages it
// took itself (also through a connection it lost since), so that none of them falls back and
// is sent again. Every message ends sent,
// retrying or given up with its reason: claims expire, failures are paced and counted,
// replays change nothing.
#include "office_smsagent.h"

#include "service_common.h"

#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/clock.h"
#include "server/core/reminders.h"

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::service;

namespace {

const QString kSmsFailed = QStringLiteral("发送短信失败！");
const QString kAgentElsewhere = QStringLiteral("短信代理已在别处登录");
const QString kPastWindow = QStringLiteral("超过发送期限");
const QString kGivenUp = QStringLiteral("多次发送失败");

constexpr int kStateWaiting = 0, kStateSent = 1, kStateFailed = 2, kStateReceived = 3, kStateGivenUp = 4,
              kStateSending = 5;
constexpr int kMaxFailures = 5;           // the fifth failure gives the message up
constexpr qint64 kPauseSecsPerFailure = 300; // a failed message waits 5 minutes per failure so far
constexpr qint64 kClaimSecs = 15 * 60;    // a claim the agent never reported on falls back
constexpr int kKeyDays = 30;              // a received message's key is kept against replays this long
constexpr int kContentUnits = 500;        // the width of oa_sms.content
constexpr int kMobileUnits = 20;          // the width of oa_sms.mobile
constexpr int kResultUnits = 200;         // the width of sendresult, msgkey and msgref
const QString kClaimsKey = QStringLiteral("smsagent.claims"); // the messages this connection took, not yet reported

// A text the agent reports comes from a modem or a gateway: a NUL in it is noise (the
// padding of a phone's UCS-2 or 8-bit data, a byte of a gateway's answer) that neither
// backend keeps, and refused, the report would come again until the agent gave the
// message up. Dropped; every other character is kept as it came.
QString reported(QString s) { return s.remove(QChar(0)); }

// Cut to at most n UTF-16 units, never between the halves of a surrogate pair.
QString cut(const QString &s, int n)
{
    if (s.size() <= n)
        return s;
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}

struct Taken {
    qint64 id = 0;
    QString mobile, content;
    qint64 sendTimes = 0;
};

// Claims that outlived their time go back to waiting (never tried) or failed; answers
// how many.
int releaseExpiredClaims(db::Connection &db, const QDateTime &now)
{
    return db.exec(QStringLiteral("update oa_sms set billstate = case when sendtimes > 0 then %1 else %2 end "
                                  "where billstate = %3 and (claimdate is null or claimdate < ?)")
                       .arg(kStateFailed)
                       .arg(kStateWaiting)
                       .arg(kStateSending),
                   {now.addSecs(-kClaimSecs)});
}

// Messages queued before the sending window (smsextraction whole days before the
// server's day; 0: today only) are given up. A window is at most a hundred years
// (reminders::kMostDaysAhead): the start of a longer one (a setting near the largest
// integer) is no day PostgreSQL holds, and every take failed there.
QDateTime windowStart(db::Connection &db, const QDateTime &now)
{
    const qint64 days = std::clamp<qint64>(accountSetting(db, QStringLiteral("smsextraction")).toLongLong(), 0,
                                           reminders::kMostDaysAhead);
    return QDateTime(now.date().addDays(-days), QTime(0, 0));
}

int giveUpPastWindow(db::Connection &db, const QDateTime &start)
{
    return db.exec(QStringLiteral("update oa_sms set billstate = %1, sendresult = ? "
                                  "where billstate in (%2, %3) and coalesce(queuedate, createdate) < ?")
                       .arg(kStateGivenUp)
                       .arg(kStateWaiting)
                       .arg(kStateFailed),
                   {kPastWindow, start});
}

// The next message: waiting ones before failed ones, the oldest queued first; a failed
// one only once its pause (5 minutes per failure so far, from the last attempt) is over.
std::optional<Taken> nextMessage(db::Connection &db, const QDateTime &now, const QDateTime &start)
{
    const QString cols = QStringLiteral("select smsid, mobile, content, sendtimes from oa_sms ");
    const QString order = QStringLiteral(" order by coalesce(queuedate, createdate), smsid");
    RowPacket rows =
        db.query(cols + QStringLiteral("where billstate = %1 and coalesce(queuedate, createdate) >= ?").arg(kStateWaiting) +
                     order,
                 {start}, 1);
    if (rows.rows.isEmpty()) {
        QVariantList params{start};
        QStringList paced;
        for (int n = 1; n < kMaxFailures; ++n) {
            paced << QStringLiteral("(sendtimes %1 %2 and claimdate <= ?)")
                         .arg(n == 1 ? QStringLiteral("<=") : n == kMaxFailures - 1 ? QStringLiteral(">=") : QStringLiteral("="))
                         .arg(n);
            params << now.addSecs(-kPauseSecsPerFailure * n);
        }
        rows = db.query(cols +
                            QStringLiteral("where billstate = %1 and coalesce(queuedate, createdate) >= ? and "
                                           "(claimdate is null or %2)")
                                .arg(kStateFailed)
                                .arg(paced.join(QStringLiteral(" or "))) +
                            order,
                        params, 1);
    }
    if (rows.rows.isEmpty())
        return std::nullopt;
    const auto &r = rows.rows[0];
    return Taken{r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toLongLong()};
}

// Action 5: the next message, claimed (state 5) until the agent reports on it. The agent
// asks every second all day: a take that finds the queue as it was writes nothing, so
// that an idle queue costs no commit and leaves no request key behind.
void take(WriteTx &tx, const QDateTime &now, Result &res)
{
    db::Connection &db = tx.db();
    const int released = releaseExpiredClaims(db, now);
    const QDateTime start = windowStart(db, now);
    const int givenUp = giveUpPastWindow(db, start);
    res.set(1, QStringLiteral("0"));
    const std::optional<Taken> t = nextMessage(db, now, start);
    if (!t) {
        if (released == 0 && givenUp == 0)
            tx.changedNothing();
        return;
    }
    db.exec(QStringLiteral("update oa_sms set billstate = %1, claimdate = ? where smsid = ?").arg(kStateSending),
            {now, t->id});
    res.set(1, t->id);
    res.set(2, t->mobile);
    res.set(3, t->content);
    res.set(4, t->sendTimes);
}

// Action 1: sent, on a row not yet final (a report replayed after a fall-back still counts); the
// note of a message cut off part-way, which is not sent again, becomes its result.
void sent(db::Connection &db, const QDateTime &now, qint64 id, int channel, const QString &refs, const QString &note)
{
    const QVariant result = note.isEmpty() ? QVariant() : QVariant(cut(note, kResultUnits));
    db.exec(QStringLiteral("update oa_sms set billstate = %1, senddate = ?, billtype = ?, msgref = ?, sendresult = ? "
                           "where smsid = ? and billstate in (%2, %3, %4)")
                .arg(kStateSent)
                .arg(kStateWaiting)
                .arg(kStateFailed)
                .arg(kStateSending),
            {now, channel, cut(refs, kResultUnits), result, id});
}

// Actions 2 and 6: a failure of the claimed row, for now (given up at the fifth) or for good.
void failed(db::Connection &db, const QDateTime &now, qint64 id, int channel, const QString &reason, bool forGood)
{
    const RowPacket r = db.query(
        QStringLiteral("select sendtimes from oa_sms where smsid = ? and billstate = %1").arg(kStateSending), {id}, 1);
    if (r.rows.isEmpty())
        return;
    const qint64 times = r.rows[0][0].toLongLong() + 1;
    const bool givenUp = forGood || times >= kMaxFailures;
    const QString why = forGood || !givenUp ? reason : kGivenUp;
    db.exec(QStringLiteral("update oa_sms set billstate = ?, sendtimes = ?, sendresult = ?, claimdate = ?, billtype = ? "
                           "where smsid = ? and billstate = %1")
                .arg(kStateSending),
            {givenUp ? kStateGivenUp : kStateFailed, times, cut(why, kResultUnits), now, channel, id});
}

// Action 4: a received message, once per key within kKeyDays.
void received(db::Connection &db, const QDateTime &now, const QString &from, const QString &text, const QString &key,
              int channel)
{
    const QString k = cut(key, kResultUnits);
    if (!k.isEmpty()
        && db.scalar(QStringLiteral("select count(*) from oa_sms where msgkey = ? and createdate >= ?"),
                     {k, now.addDays(-kKeyDays)})
                   .toLongLong() > 0)
        return;
    db.exec(QStringLiteral("insert into oa_sms (mobile, content, billstate, sendtimes, billtype, opid, createdate, "
                           "recdate, msgkey) values (?, ?, %1, 0, ?, 0, ?, ?, ?)")
                .arg(kStateReceived),
            {cut(from, kMobileUnits), cut(text, kContentUnits), channel, now, now, k.isEmpty() ? QVariant() : k});
}

// Reports on one message taken: sent, failed for now, refused for good.
bool isClaimReport(qint32 flag) { return flag == 1 || flag == 2 || flag == 6; }

QList<qint64> claimsOf(const Session &s)
{
    QList<qint64> out;
    for (const QVariant &v : s.values.value(kClaimsKey).toList())
        out << v.toLongLong();
    return out;
}

void keepClaims(Session &s, const QList<qint64> &ids)
{
    QVariantList list;
    for (qint64 id : ids)
        list << id;
    s.values.insert(kClaimsKey, list);
}

// A message still being sent (state 5) that the set's newest agent did not take: a connection of the agent that took
// it is gone (lost, or the server started again since), and the agent, logged in anew and replaced since by another,
// reports on it from this one. Refused, its report stayed in that agent's journal while the claim ran out and the
// newer agent sent the message a second time.
bool takenByAGoneAgent(CallContext &c, qint64 id)
{
    if (id <= 0 || claimedByNewestSmsAgent(c.session, id))
        return false;
    try {
        return c.account()
                   .scalar(QStringLiteral("select count(*) from oa_sms where smsid = ? and billstate = %1")
                               .arg(kStateSending),
                           {id})
                   .toLongLong() > 0;
    } catch (const std::exception &) {
        return false; // refused as any report of a replaced agent; its journal keeps it
    }
}

} // namespace

namespace vendrel::server::service {

bool isSmsAgentAction(qint32 flag)
{
    return flag == 1 || flag == 2 || flag == 4 || flag == 5 || flag == 6 || flag == 7;
}

qint32 runSmsAgentAction(CallContext &c, const Request &m, qint32 flag)
{
    Result res(4);
    const qint64 id = m.integer(1);
    QList<qint64> claims = claimsOf(c.session);
    if (!isNewestSmsAgent(c.session) && !(isClaimReport(flag) && (claims.contains(id) || takenByAGoneAgent(c, id))))
        return refuse(c, res, 2, 10037, QStringLiteral("an SMS agent replaced by a newer login"), kAgentElsewhere);
    // Action 7: whether the connection is still the set's agent, asked by one that takes nothing while its channel is
    // down; nothing is read or written.
    if (flag == 7) {
        res.set(0, QString());
        c.answer(2, res);
        return S_OK_;
    }
    const QString text = reported(m.text(3));
    const int channel = m.integer(5) == 1 ? 1 : 0;
    const QString key = flag == 4 || flag == 1 ? reported(m.text(6)) : QString(); // received: its key; sent: the note
    const QDateTime now = c.app.clock().nowSeconds();
    const qint32 st = runWrite(c, WriteSpec{10037, kSmsFailed, QString()}, [&](WriteTx &tx) {
        switch (flag) {
        case 5: take(tx, now, res); break;
        case 1: sent(tx.db(), now, id, channel, text, key); break;
        case 2: failed(tx.db(), now, id, channel, text, false); break;
        case 6: failed(tx.db(), now, id, channel, text, true); break;
        case 4:
            received(tx.db(), now, reported(optionalArray(c, 1).text(0)), text, key, channel);
            break;
        default: break;
        }
    });
    if (st == S_OK_) {
        if (isClaimReport(flag)) {
            claims.removeAll(id);
            forgetSmsClaim(c.session, id);
        } else if (flag == 5 && res.at(1) != QStringLiteral("0")) {
            claims << res.at(1).toLongLong();
            noteSmsClaim(c.session, res.at(1).toLongLong());
        }
        keepClaims(c.session, claims);
    }
    res.set(0, c.message);
    c.answer(2, res);
    return st;
}

} // namespace vendrel::server::service
