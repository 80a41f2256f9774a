#include "appsrvdisp.h"

#include "common/protocol.h"
#include "platform/net/socketconnection.h"

namespace vendrel::client {

ServerCallError::ServerCallError(CallStatus status, const QString &text)
    : std::runtime_error(text.toStdString()), m_status(status), m_text(text)
{
}

QString ServerCallError::shownText() const
{
    return net::callFailureText(broken() ? net::SocketConnection::CallResult::TransportError
                                         : net::SocketConnection::CallResult::Fault);
}

QVariantList requestArray(int n)
{
    QVariantList a;
    a.reserve(n + 1);
    for (int i = 0; i <= n; ++i)
        a.append(QString());
    return a;
}

QVariantList requestArray(std::initializer_list<QVariant> values)
{
    QVariantList a;
    a.reserve(int(values.size()));
    for (const QVariant &v : values) {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            a.append(QString::number(v.toLongLong()));
            break;
        case QMetaType::Double:
            a.append(QString::number(v.toDouble(), 'g', 15));
            break;
        default:
            a.append(v.toString());
        }
    }
    return a;
}

QString resultText(const QVariant &result, int i)
{
    const QVariantList l = result.toList();
    return i >= 0 && i < l.size() ? l.at(i).toString() : QString();
}

qint64 resultInt(const QVariant &result, int i)
{
    const QVariantList l = result.toList();
    if (i < 0 || i >= l.size())
        return 0;
    bool ok = false;
    const qint64 n = l.at(i).toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

namespace {
inline QVariant toArg(int v) { return QVariant(qint64(v)); }
inline QVariant toArg(const QVariant &v) { return v; }
inline void fromArg(int &, const QVariant &) {}
inline void fromArg(QVariant &v, const QVariant &back) { v = back; }
} // namespace

template <typename... A>
qint32 AppSrvDisp::invoke(int dispid, A &...a)
{
    if (!m_calls)
        throw ServerCallError(CallStatus::Unsent, QStringLiteral("not connected to the server"));
    QVariantList args;
    args.reserve(int(sizeof...(A)));
    (args.append(toArg(a)), ...);
    QString err;
    const CallStatus s = m_calls->call(dispid, args, &err);
    if (s == CallStatus::Fault || noAnswer(s))
        throw ServerCallError(s, err);
    if (args.size() == int(sizeof...(A))) {
        int i = 0;
        (fromArg(a, args.at(i++)), ...);
    }
    return statusCode(s);
}

using V = QVariant;

qint32 AppSrvDisp::AA_Insert1(V &a, V &r) { return invoke(vendrel::AA_Insert1, a, r); }
qint32 AppSrvDisp::AA_Update1(V &a, V &r) { return invoke(vendrel::AA_Update1, a, r); }
qint32 AppSrvDisp::AA_Delete1(V &a, V &r) { return invoke(vendrel::AA_Delete1, a, r); }
qint32 AppSrvDisp::AA_Query(V &a, V &r) { return invoke(vendrel::AA_Query, a, r); }
qint32 AppSrvDisp::AA_Tree1(int f, V &i, V &u, V &d, V &r) { return invoke(vendrel::AA_Tree1, f, i, u, d, r); }
qint32 AppSrvDisp::AA_Insert2(V &a, V &r) { return invoke(vendrel::AA_Insert2, a, r); }
qint32 AppSrvDisp::AA_MutliTB(int uf, int um, V &pn, V &pd, V &cb, V &mi, V &mu, int dc, V &dn, V &dic, V &di,
                              V &duc, V &du, V &ddc, V &dd, V &r)
{
    return invoke(vendrel::AA_MutliTB, uf, um, pn, pd, cb, mi, mu, dc, dn, dic, di, duc, du, ddc, dd, r);
}
qint32 AppSrvDisp::AA_ViewPic(V &a, V &p, V &r) { return invoke(vendrel::AA_ViewPic, a, p, r); }
qint32 AppSrvDisp::XT_CreateBill(V &a, V &r) { return invoke(vendrel::XT_CreateBill, a, r); }
qint32 AppSrvDisp::AA_NoPassDelBill(V &a, V &r) { return invoke(vendrel::AA_NoPassDelBill, a, r); }
qint32 AppSrvDisp::AA_EditBill(V &m, V &i, V &u, V &d, V &r) { return invoke(vendrel::AA_EditBill, m, i, u, d, r); }
qint32 AppSrvDisp::XT_SearchSet(V &a, V &r) { return invoke(vendrel::XT_SearchSet, a, r); }
qint32 AppSrvDisp::AA_GetPrice(V &a) { return invoke(vendrel::AA_GetPrice, a); }
qint32 AppSrvDisp::AA_Insert3(V &a) { return invoke(vendrel::AA_Insert3, a); }
qint32 AppSrvDisp::AC_EditBill(V &m, V &d, V &r) { return invoke(vendrel::AC_EditBill, m, d, r); }
qint32 AppSrvDisp::ISRP_CreateBill(V &m, V &d1, V &d2, V &r) { return invoke(vendrel::ISRP_CreateBill, m, d1, d2, r); }
qint32 AppSrvDisp::DP_EditBill1(V &m, V &ic, V &i, V &uc, V &u, V &dc, V &d, V &r)
{
    return invoke(vendrel::DP_EditBill1, m, ic, i, uc, u, dc, d, r);
}
qint32 AppSrvDisp::ISRP_EditBill(V &a, V &r) { return invoke(vendrel::ISRP_EditBill, a, r); }
qint32 AppSrvDisp::ISRP_Charge(V &m1, V &m2, V &r) { return invoke(vendrel::ISRP_Charge, m1, m2, r); }
qint32 AppSrvDisp::DP_EditBill2(V &m, V &ic, V &i, V &uc, V &u, V &dc, V &d, V &r)
{
    return invoke(vendrel::DP_EditBill2, m, ic, i, uc, u, dc, d, r);
}
qint32 AppSrvDisp::AA_EditPic(V &a, V &p, V &r) { return invoke(vendrel::AA_EditPic, a, p, r); }
qint32 AppSrvDisp::RP_BackEditBill(V &m, V &d, V &r) { return invoke(vendrel::RP_BackEditBill, m, d, r); }
qint32 AppSrvDisp::OA_OPnotice(V &m, V &d, V &r) { return invoke(vendrel::OA_OPnotice, m, d, r); }
qint32 AppSrvDisp::XT_CheckSrvState(V &a, V &r) { return invoke(vendrel::XT_CheckSrvState, a, r); }
qint32 AppSrvDisp::XT_LoginAccount(int id, V &r) { return invoke(vendrel::XT_LoginAccount, id, r); }
qint32 AppSrvDisp::XT_LoginSrv(int f) { return invoke(vendrel::XT_LoginSrv, f); }
qint32 AppSrvDisp::XT_LoginOP(V &a, V &r) { return invoke(vendrel::XT_LoginOP, a, r); }
qint32 AppSrvDisp::Srv_update1(V &a, V &r) { return invoke(vendrel::Srv_update1, a, r); }
qint32 AppSrvDisp::AC_StartBalance(V &m, V &d1, V &d2, V &d3) { return invoke(vendrel::AC_StartBalance, m, d1, d2, d3); }
qint32 AppSrvDisp::OA_Checkingin(V &a, V &r) { return invoke(vendrel::OA_Checkingin, a, r); }
qint32 AppSrvDisp::OA_CreateSalary(int y, int m) { return invoke(vendrel::OA_CreateSalary, y, m); }
qint32 AppSrvDisp::OA_ShareDoc(V &a, V &d, V &r) { return invoke(vendrel::OA_ShareDoc, a, d, r); }
qint32 AppSrvDisp::AA_CheckFormula(V &a) { return invoke(vendrel::AA_CheckFormula, a); }
qint32 AppSrvDisp::AA_ColConfig(V &m, V &d, V &r) { return invoke(vendrel::AA_ColConfig, m, d, r); }
qint32 AppSrvDisp::AA_InitData(int f)
{
    // Why a task was refused: the callers that show it (client/admin/clearing.cpp) call the
    // method themselves and read this argument.
    V reason = QVariantList{};
    return invoke(vendrel::AA_InitData, f, reason);
}
qint32 AppSrvDisp::PR_Print(V &a) { return invoke(vendrel::PR_Print, a); }
qint32 AppSrvDisp::RE_AllReport(V &a) { return invoke(vendrel::RE_AllReport, a); }
qint32 AppSrvDisp::AA_InputData(V &a1, V &a2, V &a3, V &r) { return invoke(vendrel::AA_InputData, a1, a2, a3, r); }
qint32 AppSrvDisp::AA_CheckConn() { return invoke(vendrel::AA_CheckConn); }
qint32 AppSrvDisp::XT_Authority2(V &a, V &i, V &d, V &r) { return invoke(vendrel::XT_Authority2, a, i, d, r); }
qint32 AppSrvDisp::XT_Authority1(V &a, V &r) { return invoke(vendrel::XT_Authority1, a, r); }
qint32 AppSrvDisp::OA_Mysms(V &m, V &d, V &r) { return invoke(vendrel::OA_Mysms, m, d, r); }
qint32 AppSrvDisp::AA_UpdateDate(V &a, V &r) { return invoke(vendrel::AA_UpdateDate, a, r); }
qint32 AppSrvDisp::XT_DiscAccredit(V &a, V &r) { return invoke(vendrel::XT_DiscAccredit, a, r); }
qint32 AppSrvDisp::AA_Authorization(V &a, V &r) { return invoke(vendrel::AA_Authorization, a, r); }
qint32 AppSrvDisp::AA_EditBillDoc(V &m, V &i, V &u, V &d, V &t, V &r)
{
    return invoke(vendrel::AA_EditBillDoc, m, i, u, d, t, r);
}
qint32 AppSrvDisp::AA_BaddebtAnnul(V &a, V &r) { return invoke(vendrel::AA_BaddebtAnnul, a, r); }
qint32 AppSrvDisp::AA_ContractType(V &a, V &r) { return invoke(vendrel::AA_ContractType, a, r); }
qint32 AppSrvDisp::OA_MyQuery(V &a, V &r) { return invoke(vendrel::OA_MyQuery, a, r); }
qint32 AppSrvDisp::RE_Detail2(V &a, V &r) { return invoke(vendrel::RE_Detail2, a, r); }

} // namespace vendrel::client
