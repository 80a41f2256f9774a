// The settings "bill" (the account set's settings row and its bill-number rules) and
// the operation log of bills.
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"

#include <QDateTime>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;

namespace {

gate::Fragment need(gate::Fragment f, const char *what) { return gatecache::require(std::move(f), what); }

} // namespace

// xt_editbill: the settings of the account set, saved like a bill.
// @iFlag2 0: the SET list @strFldContent on the settings row @iTbid of xt_accountset;
//   the schema version and the key are not the client's to set (the gate already
//   keeps storage folders and secrets out). Refuses when there is no such row.
// @iFlag2 2: the SET list on one bill-number rule of xt_billconfig, named by the
//   row condition "billconfigid=<id>" in @strCondition; refuses an unknown rule.
// Settings have no new or deleted rows: @iFlag2 1 and 3 are refused.
VENDREL_PROCEDURE(xt_editbill)
{
    return bills::guarded(p, [&] {
        const qint64 step = p.integer(QStringLiteral("@iFlag2"));
        if (step == 0) {
            const bills::BillTables t{QStringLiteral("xt_accountset"), QStringLiteral("accountsetid"), QString(), QString(),
                                      {QStringLiteral("versionno")}, {}};
            if (!bills::updateHeader(p, t))
                throw bills::BillRefused(QStringLiteral("帐套设置不存在！"));
            return 0;
        }
        if (step != 2)
            throw bills::BillRefused(QStringLiteral("基本设置不能新增或删除明细！"));
        auto g = bills::gateOf(p.db);
        const QString table = QStringLiteral("xt_billconfig"), key = QStringLiteral("billconfigid");
        const qint64 id = bills::rowIdOf(*g, table, key, p.text(QStringLiteral("@strCondition")));
        const QString text = p.text(QStringLiteral("@strFldContent"));
        if (text.trimmed().isEmpty())
            return 0;
        const gate::Fragment set = need(g->setList(table, text), "rule SET list");
        for (const QString &n : set.names)
            if (n.compare(key, Qt::CaseInsensitive) == 0)
                throw FragmentRefused(QStringLiteral("rule SET list refused: it names the key"));
        if (p.db.exec(QStringLiteral("update xt_billconfig set %1 where billconfigid = ?").arg(set.sql),
                      set.params + QVariantList{id}) == 0)
            throw bills::BillRefused(QStringLiteral("编号规则不存在！"));
        return 0;
    });
}

// xt_updatelog: one operation-log entry for record @iTbid by operator @iOperatorid
// with the text @strContent. @iFlag1 and @iFlag2 are the bill family and kind of a
// bill save (the entry goes under that bill's log kind); any other @iFlag1 is the
// log kind itself (the commission rows of an order, rights groups). The entry keeps
// the record's bill code when its family names a header table. Never refuses.
VENDREL_PROCEDURE(xt_updatelog)
{
    const qint64 f1 = p.integer(QStringLiteral("@iFlag1"));
    const qint64 f2 = p.integer(QStringLiteral("@iFlag2"));
    const qint64 kind = bills::knownFamily(int(f1)) ? bills::logKind(int(f1), int(f2)) : f1;
    p.db.exec(QStringLiteral("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, ?, ?, ?, ?)"),
              {p.integer(QStringLiteral("@iTbid")), kind, p.integer(QStringLiteral("@iOperatorid")),
               p.now(), p.text(QStringLiteral("@strContent"))});
    return 0;
}
