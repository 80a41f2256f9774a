// Cash bill pairs (AC_EditBill), opening balances (AC_StartBalance) and bad-debt
// write-offs (AA_BaddebtAnnul).
#include "data_common.h"

#include "server/core/admission.h"
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/tableregistry.h"

#include <cmath>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;

namespace {

const QString kNoItem = QStringLiteral("往来单据不存在！");
constexpr int kStartBalanceMessage = 4; // the element of AC_StartBalance's vMaster that answers the message

} // namespace

// AC_EditBill: the two cash bills of an offsetting ([0] 0) or an account transfer
// ([0] 1) in one transaction: [1] the key column of the rows, [2]/[3] the first
// bill's (the receipt's) column and value lists, [4]/[5] the second's (the
// payment's), [6]/[7] their row counts, [8] operator, [9] audit flag. vDetail holds
// the inserted rows of both bills, the first bill's first. The order of the calls:
// create bill 1 and its rows, create bill 2 (paired with bill 1) and its rows, check
// both, then audit bill 1, which audits its pair. An offsetting (receipt 应收款 and
// payment 应付款 of one partner and account, hedgingflag 1 by the server) settles
// receivables against payables; a transfer (receipt type 6 on the receiving account,
// payment type 7 on the paying one) has no partner and no rows. Rights: offsetting
// 2300503 to save, 2300507 to save and audit; transfers 2300703 / 2300707. Result
// 0..3: [0] message, [1] "", [2] "0".
VENDREL_METHOD(AC_EditBill)
{
    const Request r = c.request(0);
    const qint32 mode = r.integer(0);
    const QString key = r.text(1);
    const QString columns[2] = {r.text(2), r.text(4)};
    const QString values[2] = {r.text(3), r.text(5)};
    const qint32 rows[2] = {r.integer(6), r.integer(7)};
    (void)r.integer(8);
    const qint32 audit = r.integer(9);
    if (rows[0] < 0 || rows[1] < 0)
        throw MalformedRequest(QStringLiteral("negative row count"));
    Result res(3);
    const qint64 op = actingOperator(c.session);
    const QString context = CallContext::context(r, {0}, QString());
    const QString defaultText = audit != 0 ? QStringLiteral("审核失败！") : QStringLiteral("保存失败！");
    res.set(2, QStringLiteral("0"));
    if (mode != 0 && mode != 1)
        return refuse(c, res, 2, 10015, QStringLiteral("cash pair mode %1 refused").arg(mode), defaultText, context);
    const QString right = mode == 0 ? (audit != 0 ? QStringLiteral("2300507") : QStringLiteral("2300503"))
                                    : (audit != 0 ? QStringLiteral("2300707") : QStringLiteral("2300703"));
    const qint32 st = runWrite(c, WriteSpec{10015, defaultText, context}, data::naming(c, [&](WriteTx &tx) {
        if (!tables::operatorOf(&c.session, tx.db()).holds(right)) {
            c.message = kNoRight;
            throw Refusal();
        }
        const bills::CallScope scope(tx.db());
        const Request detail = rows[0] + rows[1] > 0 ? c.request(1) : Request();
        QString code;
        qint64 ids[2] = {0, 0};
        int cursor = 0;
        for (int b = 0; b < 2; ++b) {
            const ProcResult out =
                tx.run(bills::procedureFor(bills::Cash, b, bills::Step::Create),
                       ProcArgs()
                           .integer(QStringLiteral("@iFlag"), b)
                           .integer(QStringLiteral("@iMode"), mode)
                           .integer(QStringLiteral("@iOperatorid"), op)
                           .text(QStringLiteral("@strFldName"), columns[b], 500)
                           .text(QStringLiteral("@strFldContent"), values[b], 2000)
                           .text(QStringLiteral("@strBillid"), code, 50)
                           .integer(QStringLiteral("@iTbid"), b == 0 ? 0 : ids[0]));
            code = out.output(QStringLiteral("@strBillid")).toString();
            ids[b] = out.output(QStringLiteral("@iTbid")).toLongLong();
            const QString edit = bills::procedureFor(bills::Cash, b, bills::Step::Edit);
            for (int i = 0; i < rows[b]; ++i, cursor += 5)
                tx.run(edit, ProcArgs()
                                 .integer(QStringLiteral("@iFlag1"), b)
                                 .integer(QStringLiteral("@iFlag2"), 1)
                                 .integer(QStringLiteral("@iTbid"), ids[b])
                                 .text(QStringLiteral("@strFldName"), detail.text(cursor) + QLatin1Char(',') + key, 500)
                                 .text(QStringLiteral("@strFldContent"),
                                       detail.text(cursor + 1) + QLatin1Char(',') + QString::number(ids[b]), 2000)
                                 .text(QStringLiteral("@strCondition"), QString(), 50)
                                 .integer(QStringLiteral("@iOperatorid"), op));
        }
        for (int b = 0; b < 2; ++b)
            tx.run(bills::procedureFor(bills::Cash, b, bills::Step::Check),
                   ProcArgs()
                       .integer(QStringLiteral("@iFlag"), b)
                       .integer(QStringLiteral("@iTbid"), ids[b])
                       .integer(QStringLiteral("@iOperatorid"), op));
        if (audit != 0)
            tx.run(bills::procedureFor(bills::Cash, 0, bills::Step::Audit),
                   ProcArgs()
                       .integer(QStringLiteral("@iFlag"), 0)
                       .integer(QStringLiteral("@iTbid"), ids[0])
                       .integer(QStringLiteral("@iOperatorid"), op));
    }));
    res.set(0, c.message);
    res.set(1, QString());
    res.set(2, QStringLiteral("0"));
    c.answer(2, res);
    return st;
}

// AC_StartBalance: [1] 0 stores (right 2300404), 1 initialises (2300407) the opening
// balances; [2] the row count n; [3] operator (the session's acts). vDetail1..3 hold
// per row the partner id, the opening receivable and the opening payable, and after
// the empty element [n] of vDetail2 and vDetail3 the row's amounts as the client read
// them (row i at [n + 1 + i]): a row another clerk changed since is refused, or, when a
// save leaves it as read, passed over (see ac_startbalance). All rows or none: a row the procedure refuses (a negative
// amount, a stopped partner, a changed initialised partner) leaves every partner as it was. The method has no result
// array: the status answers, and vMaster comes back with its elements as sent and the message in [4] (the element the
// client sends empty; added when the request is shorter), so that the form shows the refusal that names the partner.
VENDREL_METHOD(AC_StartBalance)
{
    const Request r = c.request(0);
    const qint32 action = r.integer(1), n = r.integer(2);
    (void)r.integer(3);
    if (n < 0)
        throw MalformedRequest(QStringLiteral("negative row count"));
    if (action != 0 && action != 1) {
        logRefusal(c, 10026, QStringLiteral("opening balance action %1 refused").arg(action));
        return E_FAIL_;
    }
    const QString right = action == 0 ? QStringLiteral("2300404") : QStringLiteral("2300407");
    const qint64 op = actingOperator(c.session);
    const qint32 st = runWrite(c, WriteSpec{10026, QString(), QString()}, [&](WriteTx &tx) {
        if (!tables::operatorOf(&c.session, tx.db()).holds(right)) {
            c.message = kNoRight;
            throw Refusal();
        }
        if (n == 0)
            return;
        const Request ids = c.request(1), ar = c.request(2), ap = c.request(3);
        // An amount is the figure its text stands for, in any notation (1e2 is 100, 1e-300
        // is 0), to the cent; one beyond every stored figure (1e20, inf) goes on as sent,
        // for the procedure to refuse by the partner's name; NaN is no number, as "abc".
        auto amount = [](const Request &a, int i) {
            const QString text = a.text(i).trimmed();
            const std::optional<Decimal> d = text.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::fromText(text);
            if (d)
                return d->toString();
            bool number = false;
            const double v = text.toDouble(&number);
            if (!number || std::isnan(v))
                throw MalformedRequest(QStringLiteral("opening amount is no number"));
            if (std::fabs(v) < 1e14)
                return Decimal::fromVariant(v, openitems::kMoneyPlaces).toString();
            return text;
        };
        // The amounts as the client's list read them follow the empty element [n]; an
        // older client sends none, and its rows are stored as sent.
        const bool asRead = ar.size() > 2 * n && ap.size() > 2 * n;
        for (int i = 0; i < n; ++i) {
            ProcArgs args;
            args.integer(QStringLiteral("@iFlag"), action)
                .integer(QStringLiteral("@iTbid"), ids.integer(i))
                .text(QStringLiteral("@startar"), amount(ar, i), 30)
                .text(QStringLiteral("@startap"), amount(ap, i), 30)
                .integer(QStringLiteral("@iOperatorid"), op);
            if (asRead)
                args.text(QStringLiteral("@readar"), amount(ar, n + 1 + i), 30)
                    .text(QStringLiteral("@readap"), amount(ap, n + 1 + i), 30);
            tx.run(QStringLiteral("ac_startbalance"), args);
        }
    });
    c.answerInRequest(0, kStartBalanceMessage, c.message);
    return st;
}

// AA_BaddebtAnnul: [0] 0 write off (right 2300611), 1 take back (2301111); [1] 0
// receivable, 1 payable; [2] the open item, which must lie inside the operator's scope
// of the item lists. Result 0..1: [0] the procedure's message as it gave it (no
// default text).
VENDREL_METHOD(AA_BaddebtAnnul)
{
    const Request r = c.request(0);
    const qint32 action = r.integer(0), side = r.integer(1), id = r.integer(2);
    Result res(1);
    WriteSpec spec{10042, QString(), QString()};
    spec.keepMessage = true;
    const QString right = action == 0 ? QStringLiteral("2300611") : QStringLiteral("2301111");
    const qint32 st = runWrite(c, spec, [&](WriteTx &tx) {
        if (!tables::operatorOf(&c.session, tx.db()).holds(right)) {
            c.message = kNoRight;
            throw Refusal();
        }
        ProcCall scope(tx.db(), ProcArgs(), QString(), &c.session, &c.app);
        if (!openitems::inScope(scope, id)) {
            c.message = kNoItem;
            throw Refusal();
        }
        tx.run(QStringLiteral("ac_baddebtannul"), ProcArgs()
                                                      .integer(QStringLiteral("@iFlag1"), action)
                                                      .integer(QStringLiteral("@iFlag2"), side)
                                                      .integer(QStringLiteral("@iTbid"), id));
    });
    res.set(0, c.message);
    c.answer(1, res);
    return st;
}
