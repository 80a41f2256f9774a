// The operation-log procedures, as the login and rights methods use them: one entry
// in xt_oplog per call. They stand in only while no other definition of the same
// names is registered; a definition elsewhere takes their place.
#include "server/core/procedures.h"

#include <QDateTime>

namespace {

using vendrel::server::ProcCall;
using vendrel::server::ProcedureRegistry;

void writeEntry(ProcCall &p, qint64 kind, qint64 record, qint64 op, const QString &text)
{
    p.db.exec(QStringLiteral("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, ?, ?, ?, ?)"),
              {record, kind, op, p.now(), text});
}

// xt_insertlog: an entry of kind @iFlag for record @iTbid by operator @iOperatorid
// with the text @strContent. Never refuses.
int insertLog(ProcCall &p)
{
    writeEntry(p, p.integer(QStringLiteral("@iFlag")), p.integer(QStringLiteral("@iTbid")),
               p.integer(QStringLiteral("@iOperatorid")), p.text(QStringLiteral("@strContent")));
    return 0;
}

// xt_updatelog: an entry of kind @iFlag2 (@iFlag1 names the business area) for record
// @iTbid by operator @iOperatorid with the text @strContent. Never refuses.
int updateLog(ProcCall &p)
{
    writeEntry(p, p.integer(QStringLiteral("@iFlag2")), p.integer(QStringLiteral("@iTbid")),
               p.integer(QStringLiteral("@iOperatorid")), p.text(QStringLiteral("@strContent")));
    return 0;
}

struct FallbackRegistrar {
    FallbackRegistrar(const char *name, vendrel::server::ProcFn fn)
    {
        if (!ProcedureRegistry::instance().find(QString::fromLatin1(name)))
            ProcedureRegistry::instance().add(QString::fromLatin1(name), std::move(fn));
    }
};

const FallbackRegistrar insertLogReg("xt_insertlog", insertLog);
const FallbackRegistrar updateLogReg("xt_updatelog", updateLog);

} // namespace
