// Procedures of the rights groups.
#include "common/rightcodes.h"
#include "server/core/procedures.h"
#include "server/core/tableregistry.h"

#include <QRegularExpression>

namespace {

const QString kAdministratorsGroup = QStringLiteral("系统管理员权限组不能修改！");
const QString kUnknownCode = QStringLiteral("权限代码不存在！");

bool groupExists(vendrel::server::ProcCall &p, qint64 id)
{
    return p.db.scalar(QStringLiteral("select count(*) from xt_authority where authorityid=?"), {id}).toLongLong() > 0;
}

// The administrators' groups (and group 1) hold every right by their role: their
// codes are never edited or copied over.
bool administratorsGroup(vendrel::server::ProcCall &p, qint64 id)
{
    return id == 1 || p.db.scalar(QStringLiteral("select count(*) from xt_authority where authorityid=? and sysflag=1"),
                                  {id})
                              .toLongLong() > 0;
}

} // namespace

// xt_authorityedit: grants (@iFlag 0) or revokes (@iFlag 1) the right code
// @strRightNo of the group @iRightid. Refuses an unknown group, a code that is not
// seven digits, the grant of a code outside the table of right codes, and any change
// of an administrators' group. Granting a code the group already holds changes
// nothing; revoking removes every row of that code.
VENDREL_PROCEDURE(xt_authorityedit)
{
    const qint64 group = p.integer(QStringLiteral("@iRightid"));
    const QString code = p.text(QStringLiteral("@strRightNo")).trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{7}$"));
    if (!digits.match(code).hasMatch() || !groupExists(p, group))
        return 1;
    if (administratorsGroup(p, group))
        return p.refuse(kAdministratorsGroup);
    if (p.integer(QStringLiteral("@iFlag")) == 0) {
        if (!vendrel::rightcodes::isKnown(code))
            return p.refuse(kUnknownCode);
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
// @iOldRightid. Refuses when either group does not exist, and an administrators'
// group as the target. Copying a group onto itself changes nothing.
VENDREL_PROCEDURE(xt_authoritycopy)
{
    const qint64 from = p.integer(QStringLiteral("@iOldRightid"));
    const qint64 to = p.integer(QStringLiteral("@iNewRightid"));
    if (!groupExists(p, from) || !groupExists(p, to))
        return 1;
    if (administratorsGroup(p, to))
        return p.refuse(kAdministratorsGroup);
    if (from == to)
        return 0;
    p.db.exec(QStringLiteral("delete from xt_authoritydetail where authorityid=?"), {to});
    p.db.exec(QStringLiteral("insert into xt_authoritydetail (authorityid, tablecode) select ?, tablecode from "
                             "xt_authoritydetail where authorityid=? order by authoritydetailid"),
              {to, from});
    vendrel::server::tables::rightsChanged();
    return 0;
}
