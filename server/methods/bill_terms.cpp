// The formula check (AA_CheckFormula), the contract type of a machine
// (AA_ContractType) and the promotion terms of a goods item (AA_Authorization).
#include "data_common.h"

#include "common/text.h"
#include "server/core/formula.h"

using namespace vendrel;
using namespace vendrel::server;

// AA_CheckFormula: [0] a commission formula with its variables replaced by numbers.
// The status is the verdict; no result array, no transaction. A refused formula, a
// text too long for any formula among them, writes no log line.
VENDREL_METHOD(AA_CheckFormula)
{
    const Request r = c.request(0);
    const QString formula = r.text(0);
    if (textWidth(formula) > formula::kMaxBytes)
        return E_FAIL_;
    try {
        const ProcResult out = callProcedure(QStringLiteral("aa_checkformula"), c.account(),
                                             ProcArgs().text(QStringLiteral("@strFormula"), formula, 1000), QString(),
                                             &c.session, &c.app);
        return out.ret == 0 ? S_OK_ : E_FAIL_;
    } catch (const std::exception &e) {
        logFailure(c, 10030, e, QString());
    }
    return E_FAIL_;
}

// AA_ContractType: [0] 0 installation, 1 repair; [1] the machine's serial number.
// Result 0..1: [0] the contract's service type (5: no contract covers it).
VENDREL_METHOD(AA_ContractType)
{
    const Request r = c.request(0);
    const qint32 kind = r.integer(0);
    const QString sn = r.text(1);
    Result res(1);
    qint64 type = 0;
    WriteSpec spec{10043, QString(), QString()};
    spec.keepMessage = true;
    const qint32 st = runWrite(c, spec, [&](WriteTx &tx) {
        const ProcResult out = tx.runUnchecked(QStringLiteral("aa_contracttype"),
                                               ProcArgs()
                                                   .integer(QStringLiteral("@iFlag"), kind)
                                                   .text(QStringLiteral("@SN1"), sn, 50)
                                                   .integer(QStringLiteral("@iReferbilltype"), 0));
        type = out.output(QStringLiteral("@iReferbilltype")).toLongLong();
        if (out.ret != 0)
            throw Refusal();
        // A read, asked at every serial number typed: no commit and no request key.
        tx.changedNothing();
    });
    res.set(0, type);
    c.answer(1, res);
    return st;
}

// AA_Authorization: [0] 0 (any other value fails at once), [1] the sale's bill type,
// [2] its department, [3] the goods. Result 0..2: [0] promotion price, [1] discount
// (-99: the promotion sets none), [2] message.
VENDREL_METHOD(AA_Authorization)
{
    const Request r = c.request(0);
    const qint32 flag = r.integer(0), type = r.integer(1), department = r.integer(2), goods = r.integer(3);
    Result res(2);
    double price = 0, disc = 0;
    QString message;
    qint32 st = E_FAIL_;
    if (flag == 0) {
        WriteSpec spec{10040, QString(), QString()};
        spec.keepMessage = true;
        st = runWrite(c, spec, [&](WriteTx &tx) {
            const ProcResult out = tx.runUnchecked(QStringLiteral("aa_authorization"),
                                                   ProcArgs()
                                                       .integer(QStringLiteral("@iFlag"), flag)
                                                       .integer(QStringLiteral("@iType"), type)
                                                       .integer(QStringLiteral("@iDepartment"), department)
                                                       .integer(QStringLiteral("@iGoodsid"), goods)
                                                       .real(QStringLiteral("@price"), 0)
                                                       .real(QStringLiteral("@disc"), 0));
            price = out.output(QStringLiteral("@price")).toDouble();
            disc = out.output(QStringLiteral("@disc")).toDouble();
            message = out.message;
            // A read, asked for every goods row of a sale: no commit and no request key.
            tx.changedNothing();
        });
    }
    res.set(0, QString::number(price, 'g', 15));
    res.set(1, QString::number(disc, 'g', 15));
    res.set(2, message);
    c.answer(1, res);
    return st;
}
