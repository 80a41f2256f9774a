// Office procedures: internal notices, the SMS queue and shared-document rows.
#include "common/text.h"
#include "server/core/gatecache.h"
#include "server/core/insertstamps.h"
#include "server/core/procedures.h"
#include "server/core/tableregistry.h"

#include <QDateTime>

using namespace vendrel;
using namespace vendrel::server;

namespace {

QString dateTimeText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v.toString();
}

// The texts of a shared document with their limits in bytes as the editor counts them
// (the file name, which the method writes, is held to its limit there).
const struct {
    const char *column;
    int limit;
} kSharedocTexts[] = {{"filetype", 50}, {"filesize", 50}, {"sharename", 50}, {"shareuser", 500}, {"remark", 100}};

// Whether a text of the document row is over its limit.
bool sharedocTooLong(db::Connection &db, qint64 id)
{
    QStringList columns;
    for (const auto &t : kSharedocTexts)
        columns << QString::fromLatin1(t.column);
    const RowPacket rows = db.query(
        QStringLiteral("select %1 from oa_sharedoc where sharedocid = ?").arg(columns.join(QLatin1Char(','))), {id}, 1);
    if (rows.rows.isEmpty())
        return false;
    for (int i = 0; i < int(std::size(kSharedocTexts)); ++i)
        if (textWidth(rows.rows.first().value(i).toString()) > kSharedocTexts[i].limit)
            return true;
    return false;
}

// A receiver of a notice who is not an operator: the send dialog lists operators alone.
const QString kNoReceiver = QStringLiteral("收件人不存在，请重新选择！");
// A receiver who has been stopped: he logs in no more, and would never read the notice.
const QString kStoppedReceiver = QStringLiteral("收件人已停用，请重新选择！");

} // namespace

// oa_opnotice, by @iFlag:
//   0 send: the notice @title/@content from @senderid to @recerid is stored twice,
//     as the receiver's unread copy (flag 1) and as the sender's copy (flag 0), both
//     with the time of sending. A receiver is one the send dialog lists, an operator
//     (loginflag 1); another, or one not on file, is refused with kNoReceiver, and a
//     stopped one (useflag set), who may not log in to read it, with kStoppedReceiver.
//   1 mark read: the received copy @iTbid of @recerid gets state 1 and the time of
//     reading (the first, when it is read again), and so does the sender's copy of it
//     (the outbox shows each receiver's time of reading); a notice that is not
//     @recerid's own received copy is refused.
//   2 fetch: the oldest unread received copy of @recerid comes back in @title,
//     @content, @senderid, @sender (the sender's name), @senddate
//     ("yyyy-mm-dd hh:mm:ss") and @iTbid; refused when none is waiting.
// Any other flag is refused.
VENDREL_PROCEDURE(oa_opnotice)
{
    const qint64 flag = p.integer(QStringLiteral("@iFlag"));
    const qint64 receiver = p.integer(QStringLiteral("@recerid"));
    if (flag == 0) {
        const qint64 sender = p.integer(QStringLiteral("@senderid"));
        const RowPacket who = p.db.query(
            QStringLiteral("select useflag from aa_staff where staffid = ? and loginflag = 1"), {receiver}, 1);
        if (who.rows.isEmpty())
            return p.refuse(kNoReceiver);
        if (who.rows.first().value(0).toLongLong() != 0)
            return p.refuse(kStoppedReceiver);
        const QDateTime now = p.now();
        const QString title = p.text(QStringLiteral("@title")), content = p.text(QStringLiteral("@content"));
        const qint64 id = p.db.insert(QStringLiteral("insert into oa_notice (flag, senderid, recerid, title, content, "
                                                     "senddate, state) values (1, ?, ?, ?, ?, ?, 0)"),
                                      {sender, receiver, title, content, now}, QStringLiteral("noticeid"));
        p.db.exec(QStringLiteral("insert into oa_notice (flag, senderid, recerid, title, content, senddate, state) "
                                 "values (0, ?, ?, ?, ?, ?, 0)"),
                  {sender, receiver, title, content, now});
        p.out(QStringLiteral("@iTbid"), id);
        return 0;
    }
    if (flag == 1) {
        const qint64 id = p.integer(QStringLiteral("@iTbid"));
        const QDateTime now = p.now();
        const bool unread = p.db.scalar(QStringLiteral("select count(*) from oa_notice where noticeid = ? and "
                                                       "recerid = ? and flag = 1 and state = 0"),
                                        {id, receiver})
                                .toLongLong() > 0;
        // A copy read before keeps its first time of reading, as the sender's copy does.
        const int n = p.db.exec(QStringLiteral("update oa_notice set state = 1, recdate = coalesce(recdate, ?) "
                                               "where noticeid = ? and recerid = ? and flag = 1"),
                                {now, id, receiver});
        if (n == 0)
            return 1;
        if (!unread)
            return 0;
        // The sender's copy of this notice to this receiver shows when it was read: the
        // first of those still unread, as one send may hold the same text twice.
        p.db.exec(QStringLiteral("update oa_notice set state = 1, recdate = ? where noticeid = (select min(o.noticeid) "
                                 "from oa_notice o, oa_notice i where i.noticeid = ? and o.flag = 0 and "
                                 "o.recdate is null and o.senderid = i.senderid and o.recerid = i.recerid and "
                                 "o.senddate = i.senddate and coalesce(o.title, '') = coalesce(i.title, '') and "
                                 "coalesce(o.content, '') = coalesce(i.content, ''))"),
                  {now, id});
        return 0;
    }
    if (flag == 2) {
        const RowPacket rows = p.db.query(
            QStringLiteral("select a.noticeid, a.title, a.content, a.senderid, b.name, a.senddate from oa_notice a "
                           "left join aa_staff b on b.staffid = a.senderid "
                           "where a.recerid = ? and a.flag = 1 and a.state = 0 order by a.senddate, a.noticeid"),
            {receiver}, 1);
        if (rows.rows.isEmpty())
            return 1;
        const auto &r = rows.rows.first();
        p.out(QStringLiteral("@iTbid"), r.value(0).toLongLong());
        p.out(QStringLiteral("@title"), r.value(1).toString());
        p.out(QStringLiteral("@content"), r.value(2).toString());
        p.out(QStringLiteral("@senderid"), r.value(3).toLongLong());
        p.out(QStringLiteral("@sender"), r.value(4).toString());
        p.out(QStringLiteral("@senddate"), dateTimeText(r.value(5)));
        return 0;
    }
    return 1;
}

// oa_mysms, @iFlag 0 (the only flag): queues one waiting row (billstate 0, sendtimes 0)
// for the number @strNo with the text @strContent, the kind @billtype, the operator and
// the time of queuing (both createdate and queuedate, by which the agent sends). The SMS
// agent's reports do not come through here but through OA_Mysms's agent actions
// (server/methods/office_smsagent.cpp). Any other flag is refused.
VENDREL_PROCEDURE(oa_mysms)
{
    if (p.integer(QStringLiteral("@iFlag")) != 0)
        return p.refuse(QStringLiteral("发送短信失败！"));
    const QDateTime now = p.now();
    p.db.exec(QStringLiteral("insert into oa_sms (mobile, content, billstate, sendtimes, billtype, opid, createdate, "
                             "queuedate) values (?, ?, 0, 0, ?, ?, ?, ?)"),
              {p.text(QStringLiteral("@strNo")), p.text(QStringLiteral("@strContent")),
               p.integer(QStringLiteral("@billtype")), p.integer(QStringLiteral("@iOperatorid")), now, now});
    return 0;
}

// oa_sharedoc_edit, by @iFlag: 0 adds a document row from the column list
// @strFldName and value list @strFldContent and answers its id in @iTbid; 1 applies
// the SET list @strFldContent to the row @iTbid; 2 deletes the row @iTbid. Adding
// needs 2402103, changing 2402104 and deleting 2402105; only the uploader changes or
// deletes his document (administrators too), and a change names only the share
// columns and the remark. The uploader and the upload time are the server's. Client
// texts pass the fragment gate and are held to the editor's limits. Any other flag, a
// row that is not the operator's own and a text over its limit are refused.
VENDREL_PROCEDURE(oa_sharedoc_edit)
{
    static const tables::Rule kAdd{.table = "oa_sharedoc",
                                   .writable = {"name", "filename", "filetype", "filesize", "sharename", "shareuser",
                                                "remark"}};
    static const tables::Rule kChange{.table = "oa_sharedoc", .writable = {"sharename", "shareuser", "remark"}};
    static const char *const kRights[] = {"2402103", "2402104", "2402105"};
    const qint64 flag = p.integer(QStringLiteral("@iFlag"));
    const qint64 id = p.integer(QStringLiteral("@iTbid"));
    const QString table = QStringLiteral("oa_sharedoc");
    if (flag < 0 || flag > 2)
        return 1;
    const tables::Operator who = tables::operatorOf(p.session, p.db);
    if (!who.holds(QString::fromLatin1(kRights[flag])))
        throw tables::WriteRefused(QStringLiteral("shared document refused: the operator lacks right %1")
                                       .arg(QString::fromLatin1(kRights[flag])));
    auto g = gatecache::forConnection(p.db);
    if (flag == 0) {
        const gate::Fragment row = tables::insertColumns(
            p, *g, kAdd,
            gatecache::require(
                g->insertRow(table, p.text(QStringLiteral("@strFldName")), p.text(QStringLiteral("@strFldContent"))),
                "column or value list"));
        const qint64 added =
            p.db.insert(QStringLiteral("insert into oa_sharedoc ") + row.sql, row.params, QStringLiteral("sharedocid"));
        if (sharedocTooLong(p.db, added))
            return 1;
        p.out(QStringLiteral("@iTbid"), added);
        return 0;
    }
    if (flag == 1) {
        const gate::Fragment set = tables::setColumns(
            p, *g, kChange,
            gatecache::require(g->setList(table, p.text(QStringLiteral("@strFldContent"))), "SET list"));
        if (set.isEmpty())
            throw FragmentRefused(QStringLiteral("SET list refused: empty"));
        const int n = p.db.exec(QStringLiteral("update oa_sharedoc set ") + set.sql +
                                    QStringLiteral(" where sharedocid = ? and opid = ?"),
                                set.params + QVariantList{id, who.id});
        return n > 0 && !sharedocTooLong(p.db, id) ? 0 : 1;
    }
    const int n = p.db.exec(QStringLiteral("delete from oa_sharedoc where sharedocid = ? and opid = ?"), {id, who.id});
    return n > 0 ? 0 : 1;
}

namespace {

// The uploader and the upload time of a shared document are the server's.
const tables::InsertStampRegistrar sharedocStamps({{.table = "oa_sharedoc", .columns = {"opid", "opdate"}}});

} // namespace
