// The numbering mode of XT_CreateBill: the next code of bill kind [1] from the
// account set's rules (xt_createbillid), for the operator bound to the connection.
// Result 0..1: [0] the code; a refusal answers what the numbering answered with it
// (nothing), any other failure an empty code and a log line with code 10009.
#include "server/core/admission.h"
#include "server/core/billnumbers.h"

namespace vendrel::server {

qint32 billNumberMode0(CallContext &c, const Request &r)
{
    const qint32 kind = r.integer(1);
    const qint32 post = r.integer(2);
    (void)r.integer(3);
    (void)r.integer(4);
    (void)r.text(5);
    Result res(1);
    QString code;
    WriteSpec spec{10009, QString(), QString()};
    spec.keepMessage = true;
    const qint32 st = runWrite(c, spec, [&](WriteTx &tx) {
        const ProcResult out = callProcedure(QStringLiteral("xt_createbillid"), tx.db(),
                                             ProcArgs()
                                                 .integer(QStringLiteral("@iBillid"), kind)
                                                 .integer(QStringLiteral("@iPost"), post)
                                                 .integer(QStringLiteral("@iOperatorid"), actingOperator(c.session)),
                                             QString(), &c.session, &c.app);
        code = out.output(QStringLiteral("@strBillid")).toString();
        if (out.ret != 0)
            throw Refusal();
    });
    c.message.clear();
    // A refused numbering answers what it answered with the refusal; code stays empty
    // when the procedure failed before answering.
    res.set(0, code);
    c.answer(1, res);
    return st;
}

} // namespace vendrel::server
