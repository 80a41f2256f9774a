// The settings "bill" (the account set's settings row and its bill-number rules) and
// the operation log of bills.
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;

namespace {

gate::Fragment need(gate::Fragment f, const char *what) { return gatecache::require(std::move(f), what); }

const QString kFolderRefused = QStringLiteral("图片路径只能是服务器存储目录下的一个文件夹名称，请重新输入！");

// The folder settings: each names one subfolder of the account set's folder under the
// server's storage root (server/core/storage.h).
const QStringList kFolders = {QStringLiteral("staffpic"), QStringLiteral("goodspic"), QStringLiteral("repairpic"),
                              QStringLiteral("installpic"), QStringLiteral("sharedoc"), QStringLiteral("contractdoc")};

// The pieces of a rendered list at its top-level commas (the rendered text holds no
// literal: every value is a bound parameter).
QStringList topLevelPieces(const QString &sql)
{
    QStringList out;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')'))
            --depth;
        else if (ch == QLatin1Char(',') && depth == 0) {
            out << sql.mid(start, i - start);
            start = i + 1;
        }
    }
    out << sql.mid(start);
    return out;
}

// Refuses (BillRefused) a folder assignment that is not one plain folder name given
// as a text; an empty text leaves the kind's default folder.
void checkFolders(const gate::Fragment &set)
{
    const QStringList parts = topLevelPieces(set.sql);
    if (parts.size() != set.names.size())
        throw FragmentRefused(QStringLiteral("settings SET list refused: unexpected form"));
    int param = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QString value = parts[i].section(QLatin1Char('='), 1).trimmed();
        if (kFolders.contains(set.names[i].toLower())) {
            // One bound text: "?" (SQLite) or "cast(? as ...)" (PostgreSQL).
            static const QRegularExpression literal(QStringLiteral("^(\\?|cast\\(\\? as [A-Za-z0-9_ ()]+\\))$"));
            if (!literal.match(value).hasMatch() || param >= set.params.size())
                throw bills::BillRefused(kFolderRefused);
            const QString folder = set.params[param].toString();
            if (!folder.isEmpty() && !storage::isSafeFileName(folder))
                throw bills::BillRefused(kFolderRefused);
        }
        param += int(parts[i].count(QLatin1Char('?')));
    }
}

// The settings row's SET list: the schema version and the key are not the client's;
// an administrator may set the storage folders, as plain folder names only (the gate
// keeps them and every secret from everyone else). Answers whether the row exists.
bool updateSettings(ProcCall &p)
{
    const QString text = p.text(QStringLiteral("@strFldContent"));
    if (text.trimmed().isEmpty())
        return true;
    auto g = bills::gateOf(p.db);
    const bool administrator = tables::operatorOf(p.session, p.db).administrator;
    std::shared_ptr<const gate::Gate> lifted = g;
    if (administrator) {
        gate::Catalogue cat = g->catalogue();
        for (const QString &c : kFolders)
            cat.allowColumn(QStringLiteral("xt_accountset"), c);
        lifted = std::make_shared<const gate::Gate>(cat, g->dialect(), g->limits());
    }
    const gate::Fragment set = need(lifted->setList(QStringLiteral("xt_accountset"), text), "settings SET list");
    for (const QString &n : set.names)
        if (n.compare(QLatin1String("accountsetid"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("versionno"), Qt::CaseInsensitive) == 0)
            throw FragmentRefused(QStringLiteral("settings SET list refused: it names a column the server writes"));
    if (administrator)
        checkFolders(set);
    return p.db.exec(QStringLiteral("update xt_accountset set %1 where accountsetid = ?").arg(set.sql),
                     set.params + QVariantList{p.integer(QStringLiteral("@iTbid"))}) > 0;
}

} // namespace

// xt_editbill: the settings of the account set, saved like a bill.
// @iFlag2 0: the SET list @strFldContent on the settings row @iTbid of xt_accountset;
//   the schema version and the key are not the client's to set. The storage folders
//   are an administrator's, each one plain folder name under the storage root (or
//   empty: the default folder); anything else is refused with a message. Secrets stay
//   out (the gate). Refuses when there is no such row.
// @iFlag2 2: the SET list on one bill-number rule of xt_billconfig, named by the
//   row condition "billconfigid=<id>" in @strCondition; refuses an unknown rule.
// Settings have no new or deleted rows: @iFlag2 1 and 3 are refused.
VENDREL_PROCEDURE(xt_editbill)
{
    return bills::guarded(p, [&] {
        const qint64 step = p.integer(QStringLiteral("@iFlag2"));
        if (step == 0) {
            if (!updateSettings(p))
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
