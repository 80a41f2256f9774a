// XT_CreateBill: [0] mode, [1] bill kind, [2] "@iPost", [3] operator, [4] staff id,
// [5] log text. Mode 0 answers the next bill code (the numbering service). Mode 1
// clears the login password of staff [4] (it becomes the empty password) and writes
// an operation-log entry; only an administrator may clear a password, his own too (an
// operator changes his own with the old one, XT_LoginOP action 5: one left logged in
// must not be stripped of his password by whoever sits down at his desk), on the server
// machine only (an administrator without a password logs in there alone, so one who
// cleared his own elsewhere could neither come back nor set a new one); a member
// no longer on file is refused, with no entry written. The entry (kind 25) is the
// server's own, for the operator bound to the connection and under the names on file:
// "【name】初始化了登录密码" for his own row, "【name】初始化了【member】的登录密码" for
// another's; the text [5] is not read. Any other mode is refused, nothing written:
// the lines of password changes are written by the change itself (XT_LoginOP action 5),
// and a line of a client's own text would tell the log what the client likes.
// Result 0..1: [0] the code in mode 0, empty otherwise. Errors: code 10009, no message.
#include "server/core/admission.h"
#include "server/core/billnumbers.h"
#include "server/core/frame.h"
#include "server/core/tableregistry.h"

using namespace vendrel;
using namespace vendrel::server;

// Until the numbering service is linked in, mode 0 fails with an empty code; the
// service's own definition takes the place of this one.
__attribute__((weak)) qint32 vendrel::server::billNumberMode0(CallContext &c, const Request &)
{
    c.answer(1, Result(1));
    return E_FAIL_;
}

namespace {

QString staffNameOnFile(db::Connection &db, qint64 staffId)
{
    return db.scalar(QStringLiteral("select name from aa_staff where staffid=?"), {staffId}).toString();
}

// The entry of a cleared password, under the names on file.
QString passwordResetLine(db::Connection &db, qint64 op, qint64 member)
{
    const QString who = QStringLiteral("【") + staffNameOnFile(db, op) + QStringLiteral("】");
    const QString line = member == op ? who + QStringLiteral("初始化了登录密码")
                                      : who + QStringLiteral("初始化了【") + staffNameOnFile(db, member) +
                                            QStringLiteral("】的登录密码");
    return line.left(200);
}

} // namespace

VENDREL_METHOD(XT_CreateBill)
{
    const Request r = c.request(0);
    const qint32 mode = r.integer(0);
    // mode 0: bill numbers
    if (mode == 0)
        return billNumberMode0(c, r);

    (void)r.integer(1);
    (void)r.integer(2);
    (void)r.integer(3);
    const qint64 staffId = r.integer(4);
    (void)r.text(5);
    const qint64 op = actingOperator(c.session);
    Result res(1);
    if (mode != 1 || !tables::operatorOf(&c.session, c.account()).administrator ||
        (staffId == op && !isLoopback(c.session))) {
        c.answer(1, res);
        return E_FAIL_;
    }
    WriteSpec spec{10009, QString(), QString()};
    spec.keepMessage = true;
    const qint32 st = runWrite(c, spec, [&](WriteTx &tx) {
        // A member deleted since the list was loaded has no password to clear.
        if (tx.db().exec(QStringLiteral("update aa_staff set loginpwd='' where staffid=?"), {staffId}) == 0)
            throw Refusal();
        tx.runUnchecked(QStringLiteral("xt_insertlog"),
                        ProcArgs()
                            .integer(QStringLiteral("@iFlag"), 25)
                            .integer(QStringLiteral("@iOperatorid"), op)
                            .integer(QStringLiteral("@iTbid"), 0)
                            .text(QStringLiteral("@strContent"), passwordResetLine(tx.db(), op, staffId), 200));
    });
    c.message.clear();
    c.answer(1, res);
    return st;
}
