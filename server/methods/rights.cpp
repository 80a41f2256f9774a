// Rights: the discount authorisation by a second operator, and the two writes of the
// rights-group editor (grant/revoke codes of a group, copy a group's codes). The
// writes are for administrators only; the operator they are logged for is the one
// bound to the connection.
#include "server/core/admission.h"
#include "server/core/frame.h"
#include "server/core/refusals.h"
#include "server/core/tableregistry.h"

#include <QDateTime>

using namespace vendrel;
using namespace vendrel::server;

// XT_DiscAccredit: [0] the authoriser's staff id, [1] his password as typed with
// single quotes doubled, [2] the dialog's mode (0 when absent). Answers [0] his role
// text, [1] his right codes, [2] the message. A success leaves one approval of the
// mode's purpose in the session (authoriser, rights, time), which the request that
// asked for it takes once. Database errors: code 10039.
VENDREL_METHOD(XT_DiscAccredit)
{
    const Request r = c.request(0);
    const qint64 staffId = r.integer(0);
    QString typed = r.text(1);
    const ApprovalPurpose purpose =
        approvalPurposeOfMode(r.has(2) && !r.text(2).trimmed().isEmpty() ? r.integer(2) : 0);
    typed.replace(QLatin1String("''"), QLatin1String("'"));
    // [3]: the authoriser's explicit administrator flag ("1"/"0"), beside the role
    // text, so that the client never has to guess it from the role's name.
    Result res(3);
    c.message.clear();
    qint32 status = S_OK_;
    try {
        const PasswordCheck check = checkOperatorLogin(c.session, staffId, typed, 10039);
        if (!check.accepted()) {
            c.message = check.outcome == PasswordCheck::Outcome::TooManyFailures
                            ? refusedCheckText(check.retryAfterMs, check.busy)
                            : QStringLiteral("该用户姓名或密码错误，请重新输入！");
            status = E_FAIL_;
        } else {
            const OperatorRights rights = buildRightsTexts(c.account(), staffId);
            res.set(0, rights.role);
            res.set(1, rights.codes);
            res.set(3, rights.administrator ? QStringLiteral("1") : QStringLiteral("0"));
            recordDiscountApproval(c.session, DiscountApproval{staffId, rights.role, rights.codes, rights.administrator,
                                                               c.now(), purpose});
        }
    } catch (const std::exception &e) {
        logFailure(c, 10039, e, QString());
        status = E_FAIL_;
    }
    res.set(2, c.message);
    c.answer(1, res);
    return status;
}

// XT_Authority2: vInData [0] the group, [1] how many codes vInsert grants, [2] how
// many vDelete revokes, [3] operator (the bound operator is logged instead). One
// transaction: xt_authorityedit per code, then one operation-log entry (kind 23)
// "【新增】权限明细" and/or "【删除】权限明细". An administrators' group and codes
// outside the table of right codes are refused with the procedure's text. Default
// text "保存失败！", code 10035.
VENDREL_METHOD(XT_Authority2)
{
    const Request head = c.request(0);
    const qint64 group = head.integer(0);
    const qint32 granted = head.integer(1);
    const qint32 revoked = head.integer(2);
    (void)head.integer(3);
    Result res(1);
    if (!tables::operatorOf(&c.session, c.account()).administrator) {
        res.set(0, kNoRight);
        c.answer(3, res);
        return E_FAIL_;
    }
    const qint32 st = runWrite(c, {10035, QStringLiteral("保存失败！"), QString()}, [&](WriteTx &tx) {
        if (granted < 0 || revoked < 0)
            throw std::invalid_argument("negative code count");
        const Request ins = granted > 0 ? c.request(1) : Request();
        const Request del = revoked > 0 ? c.request(2) : Request();
        for (int i = 0; i < granted; ++i)
            tx.run(QStringLiteral("xt_authorityedit"), ProcArgs()
                                                           .integer(QStringLiteral("@iFlag"), 0)
                                                           .integer(QStringLiteral("@iRightid"), group)
                                                           .text(QStringLiteral("@strRightNo"), ins.text(i), 10));
        for (int i = 0; i < revoked; ++i)
            tx.run(QStringLiteral("xt_authorityedit"), ProcArgs()
                                                           .integer(QStringLiteral("@iFlag"), 1)
                                                           .integer(QStringLiteral("@iRightid"), group)
                                                           .text(QStringLiteral("@strRightNo"), del.text(i), 10));
        QStringList parts;
        if (granted > 0)
            parts << QStringLiteral("【新增】权限明细");
        if (revoked > 0)
            parts << QStringLiteral("【删除】权限明细");
        if (!parts.isEmpty())
            tx.runUnchecked(QStringLiteral("xt_updatelog"), ProcArgs()
                                                                .integer(QStringLiteral("@iFlag1"), 23)
                                                                .integer(QStringLiteral("@iFlag2"), 23)
                                                                .integer(QStringLiteral("@iTbid"), group)
                                                                .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session))
                                                                .text(QStringLiteral("@strContent"),
                                                                      parts.join(QStringLiteral("、")), 200));
    });
    // A refusal answers the procedure's text (an administrators' group, an unknown
    // code), any other failure the default text.
    res.set(0, st == S_OK_ ? QString() : c.message);
    c.answer(3, res);
    return st;
}

// XT_Authority1: [0] source group, [1] target group, [2] operator (the bound operator
// is used instead). Runs xt_authoritycopy; an administrators' group as the target is
// refused with its text. Default text "复制失败！", code 10036.
VENDREL_METHOD(XT_Authority1)
{
    const Request r = c.request(0);
    const qint64 from = r.integer(0);
    const qint64 to = r.integer(1);
    (void)r.integer(2);
    Result res(1);
    if (!tables::operatorOf(&c.session, c.account()).administrator) {
        res.set(0, kNoRight);
        c.answer(1, res);
        return E_FAIL_;
    }
    const qint32 st = runWrite(c, {10036, QStringLiteral("复制失败！"), QString()}, [&](WriteTx &tx) {
        tx.run(QStringLiteral("xt_authoritycopy"), ProcArgs()
                                                       .integer(QStringLiteral("@iOldRightid"), from)
                                                       .integer(QStringLiteral("@iNewRightid"), to)
                                                       .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session)));
    });
    res.set(0, st == S_OK_ ? QString() : c.message);
    c.answer(1, res);
    return st;
}
