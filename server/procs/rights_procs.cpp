// Procedures of the rights groups.
#include "server/core/procedures.h"
#include "server/core/tableregistry.h"

#include <QRegularExpression>

namespace {
bool groupExists(vendrel::server::ProcCall &p, qint64 id)
{
    return p.db.scalar(QStringLiteral("select count(*) from xt_authority where authorityid=?"), {id}).toLongLong() > 0;
}
} // namespace

// xt_authorityedit: grants (@iFlag 0) or revokes (@iFlag 1) the right code
// @strRightNo of the group @iRightid. Refuses an unknown group and a code that is
// not seven digits. Granting a code the group already holds changes nothing;
// revoking removes every row of that code.
VENDREL_PROCEDURE(xt_authorityedit)
{
    const qint64 group = p.integer(QStringLiteral("@iRightid"));
    const QString code = p.text(QStringLiteral("@strRightNo")).trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{7}$"));
    if (!digits.match(code).hasMatch() || !groupExists(p, group))
        return 1;
    if (p.integer(QStringLiteral("@iFlag")) == 0) {
        const qint64 n = p.db.scalar(QStringLiteral("select count(*) from xt_authoritydetail where authorityid=? and "
                                                    "tablecode=?"),
                                     {group, code})
                             .toLongLong();
        if (n == 0)
            p.db.exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)"),
                      {group, code});
    } else {
        p.db.exec(QStringLiteral("delete from xt_authoritydetail where authorityid=? and tablecode=?"), {group, code});
    }
    vendrel::server::tables::rightsChanged();
    return 0;
}

// xt_authoritycopy: the group @iNewRightid gets exactly the right codes of the group
// @iOldRightid. Refuses when either group does not exist. Copying a group onto
// itself changes nothing.
VENDREL_PROCEDURE(xt_authoritycopy)
{
    const qint64 from = p.integer(QStringLiteral("@iOldRightid"));
    const qint64 to = p.integer(QStringLiteral("@iNewRightid"));
    if (!groupExists(p, from) || !groupExists(p, to))
        return 1;
    if (from == to)
        return 0;
    p.db.exec(QStringLiteral("delete from xt_authoritydetail where authorityid=?"), {to});
    p.db.exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) select ?, tablecode from "
                             "xt_authoritydetail where authorityid=? order by authoritydetailid"),
              {to, from});
    vendrel::server::tables::rightsChanged();
    return 0;
}
