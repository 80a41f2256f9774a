#include "sessionsettings.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "common/protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vendrel::client {

SessionSettings &sessionSettings()
{
    static SessionSettings s;
    return s;
}

CompanyRecord &companyRecord()
{
    static CompanyRecord c;
    return c;
}

namespace {

QVariant column(const RowSet &rs, const char *name)
{
    if (!rs.isActive() || rs.isEmpty())
        return {};
    const int f = rs.fieldIndex(QString::fromLatin1(name));
    if (f < 0)
        return {};
    return rs.value(0, f);
}

bool asBool(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        return t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return v.toBool();
}

// A number beyond an int reads as the nearest one (an idle limit of 2^32 + 1 minutes is
// no limit of one minute); a text that is no finite number reads as 0.
int asInt(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    double d = 0;
    if (v.typeId() == QMetaType::QString) {
        d = v.toString().trimmed().toDouble();
    } else {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return int(std::clamp<qlonglong>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        d = v.toDouble();
    }
    if (!std::isfinite(d))
        return 0;
    return int(std::clamp<double>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double asReal(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    const double d = v.toString().trimmed().toDouble();
    return std::isfinite(d) ? d : 0;
}

QString asText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

} // namespace

namespace {
QVariantList settingsRequest() { return queryRequest(0, 0, 107, 1, QString()); }
QVariantList companyArgs() { return QVariantList{QVariant(qint64(1))}; }
} // namespace

QList<ListRead> sessionSettingsReads()
{
    ListRead company;
    company.dispid = XT_LoginSrv;
    company.args = companyArgs();
    company.bringsRows = false;
    company.thenFetch = QString::fromLatin1(kProviderSrv);
    return {queryRead(settingsRequest()), company, serverTodayRead()};
}

LoadOutcome LoadSessionSettings(const QDate &today)
{
    LoadOutcome out;
    ClientContext &ctx = clientContext();
    RowSet &rs = ctx.cltCDS2;

    SessionSettings s;
    out.settingsRead = OpenQuery(rs, settingsRequest());
    if (out.settingsRead && !rs.isEmpty()) {
        s.printview = asBool(column(rs, "printview"));
        s.salerate = asReal(column(rs, "salerate"));
        s.purchaserate = asReal(column(rs, "purchaserate"));
        s.sysidlemin = asInt(column(rs, "sysidlemin"));
        s.repairtimelimit = asInt(column(rs, "repairtimelimit"));
        s.installtimelimit = asInt(column(rs, "installtimelimit"));
        s.repairremark = asText(column(rs, "repairremark"));
        s.installremark = asText(column(rs, "installremark"));
        s.saleremark = asText(column(rs, "saleremark"));
        s.hidezerostock = asBool(column(rs, "hidezerostock"));
        s.showbarcode = asBool(column(rs, "showbarcode"));
        s.defaultprint = asBool(column(rs, "defaultprint"));
        s.installrefersale = asBool(column(rs, "installrefersale"));
        s.selectstore = asBool(column(rs, "selectstore"));
        s.autorefreshdata = asBool(column(rs, "autorefreshdata"));
        s.irneedvisit = asBool(column(rs, "irneedvisit"));
        s.saleshop = asBool(column(rs, "saleshop"));
        s.showprompt = asBool(column(rs, "showprompt"));
        s.royaltydisplay = asBool(column(rs, "royaltydisplay"));
        s.notnullsn = asBool(column(rs, "notnullsn"));
        s.initializationdate = asText(column(rs, "initializationdate"));
        s.twocost = asBool(column(rs, "twocost"));
        s.promotionplan = asBool(column(rs, "promotionplan"));
        s.allowenddateedit = asBool(column(rs, "allowenddateedit"));
        s.hidenegativestock = asBool(column(rs, "hidenegativestock"));
        s.memberuser = asText(column(rs, "memberuser"));
        s.memberPasswordStored = !asText(column(rs, "memberpwd")).isEmpty();
    } else {
        out.settingsRead = false;
    }
    // The row set held the member password column: drop the rows now.
    rs.close();
    sessionSettings() = s;

    CompanyRecord c;
    if (ctx.server) {
        QVariantList args = companyArgs();
        QString err;
        const CallStatus st = ReadAhead::call(XT_LoginSrv, args, &err);
        ctx.lastSrvResult = statusCode(st);
        RowColumns rows;
        RowPacket p;
        if (!noAnswer(st) && ReadAhead::fetchColumns(QString::fromLatin1(kProviderSrv), &rows, &err) &&
            !(p = rows.toPacket()).rows.isEmpty()) {
            auto text = [&p](const char *name) { return asText(p.value(0, QString::fromLatin1(name))); };
            c.username = text("username");
            c.phone = text("phone");
            c.fax = text("fax");
            c.zip = text("zip");
            c.adr = text("adr");
            c.linkman = text("linkman");
            out.companyRead = true;
        }
    }
    companyRecord() = c;

    // The work date is a day of the server's: it is behind when it is not the server's
    // today, whatever the workstation's clock says (a workstation a day behind left the
    // work date on yesterday's, one a day ahead refreshed it at every login).
    const QDate day = ctx.server ? serverToday().value_or(today) : today;
    if (s.initializationdate.left(10) != day.toString(QStringLiteral("yyyy-MM-dd"))) {
        out.workDateRefreshed = true;
        RefreshWorkDate();
    }
    return out;
}

bool RefreshWorkDate(QWidget *parent)
{
    ClientContext &ctx = clientContext();
    if (!ctx.server) {
        ShowMessage(parent, QStringLiteral("刷新失败！"));
        return false;
    }
    QVariantList args{QVariant(requestOf({0, ctx.currentStaffId()})), QVariant()};
    QString err;
    const CallStatus st = ctx.server->call(AA_UpdateDate, args, &err);
    ctx.lastSrvResult = statusCode(st);
    ctx.srvResult = args.value(1);
    if (st == CallStatus::Ok)
        return true;
    if (noAnswer(st) || st == CallStatus::Fault) {
        ShowMessage(parent, QStringLiteral("刷新失败！"));
        return false;
    }
    QString msg;
    const QVariant r = ctx.srvResult;
    if (r.typeId() == QMetaType::QVariantList)
        msg = r.toList().value(0).toString();
    else
        msg = r.toString();
    ShowMessage(parent, msg.isEmpty() ? QStringLiteral("刷新失败！") : msg);
    return false;
}

} // namespace vendrel::client
