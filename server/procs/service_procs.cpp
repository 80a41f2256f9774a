// Procedures of the service methods that belong to the server itself: an operator's
// tool bar.
#include "server/core/gatecache.h"
#include "server/core/procedures.h"

using namespace vendrel;
using namespace vendrel::server;

// aa_toolsbarconfig: with an empty column list clears the tool bar of @iOperatorid;
// otherwise adds one button from the column list @strFldName and the value list
// @strFldContent (opid, menuitem, btnno, imageno, btnflag; passed through the fragment
// gate) and answers its id in @iTbid. The button always belongs to @iOperatorid,
// whatever operator the lists name. No other column is the client's: a key it named
// would be one the key counter hands out later, to another operator's button.
VENDREL_PROCEDURE(aa_toolsbarconfig)
{
    const qint64 op = p.integer(QStringLiteral("@iOperatorid"));
    const QString columns = p.text(QStringLiteral("@strFldName"));
    if (columns.trimmed().isEmpty()) {
        p.db.exec(QStringLiteral("delete from xt_toolsbar where opid = ?"), {op});
        return 0;
    }
    auto g = gatecache::forConnection(p.db);
    const gate::Fragment row = gatecache::require(
        g->insertRow(QStringLiteral("xt_toolsbar"), columns, p.text(QStringLiteral("@strFldContent"))),
        "column or value list");
    if (!row.names.contains(QStringLiteral("opid"), Qt::CaseInsensitive))
        throw FragmentRefused(QStringLiteral("column list refused: the button names no operator"));
    static const QStringList kButtonColumns = {QStringLiteral("opid"), QStringLiteral("menuitem"),
                                               QStringLiteral("btnno"), QStringLiteral("imageno"),
                                               QStringLiteral("btnflag")};
    for (const QString &name : row.names)
        if (!kButtonColumns.contains(name, Qt::CaseInsensitive))
            throw FragmentRefused(QStringLiteral("column list refused: %1 is no column of a button").arg(name));
    const qint64 id = p.db.insert(QStringLiteral("insert into xt_toolsbar ") + row.sql, row.params, QStringLiteral("toolsbarid"));
    p.db.exec(QStringLiteral("update xt_toolsbar set opid = ? where toolsbarid = ?"), {op, id});
    p.out(QStringLiteral("@iTbid"), id);
    return 0;
}
