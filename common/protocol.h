// The business protocol between VendrelClt / VendrelPrint and VendrelSrv:
// the server object's identity, the 50 methods by DISPID and the provider names.
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace vendrel {

inline constexpr quint16 kDefaultPort = 3002;
inline constexpr const char *kProgId = "VendrelSrv.VendrelAppSrv";
inline constexpr const char *kClsId = "{126B3E4A-D68B-41AD-84C4-C9486FBD11F6}";
inline constexpr const char *kIid = "{ABA33555-DFCB-4F09-9774-8F7FAFA6902A}";
inline constexpr const char *kLibId = "{83A1D945-6EBA-45CE-9E0C-C0832093D150}";
inline constexpr const char *kProviderClt = "DSPClt";
inline constexpr const char *kProviderSrv = "DSPSrv";

inline constexpr qint64 kServerVersion = 2013111301;
inline constexpr int kSchemaVersion = 93;

// Method status: 0 success, E_FAIL failure. Nothing else is ever answered.
inline constexpr qint32 S_OK_ = 0;
inline constexpr qint32 E_FAIL_ = static_cast<qint32>(0x80004005u);

enum Dispid : int {
    AA_Insert1 = 301, AA_Update1, AA_Delete1, AA_Query, AA_Tree1, AA_Insert2, AA_MutliTB,
    AA_ViewPic, XT_CreateBill, AA_NoPassDelBill, AA_EditBill, XT_SearchSet, AA_GetPrice,
    AA_Insert3, AC_EditBill, ISRP_CreateBill, DP_EditBill1, ISRP_EditBill, ISRP_Charge,
    DP_EditBill2, AA_EditPic, RP_BackEditBill, OA_OPnotice, XT_CheckSrvState,
    XT_LoginAccount, XT_LoginSrv, XT_LoginOP, Srv_update1, AC_StartBalance, OA_Checkingin,
    OA_CreateSalary, OA_ShareDoc, AA_CheckFormula, AA_ColConfig, AA_InitData, PR_Print,
    RE_AllReport, AA_InputData, AA_CheckConn, XT_Authority2, XT_Authority1, OA_Mysms,
    AA_UpdateDate, XT_DiscAccredit, AA_Authorization, AA_EditBillDoc, AA_BaddebtAnnul,
    AA_ContractType, OA_MyQuery, RE_Detail2,
};

inline constexpr int kFirstDispid = 301;
inline constexpr int kLastDispid = 350;

// How one parameter travels: a Variant (by reference, comes back) or a plain INT (in only).
enum class ParamKind : char { VariantIn, VariantOut, IntIn };

struct MethodInfo {
    int dispid;
    const char *name;
    // One letter pair per parameter: "Vi" Variant in, "Vo" Variant out, "Ii" INT in.
    const char *params;

    int paramCount() const;
    ParamKind param(int i) const;
};

// All 50 methods in DISPID order; methodInfo(d) is null for an unknown DISPID.
const std::array<MethodInfo, 50> &methodTable();
const MethodInfo *methodInfo(int dispid);
const MethodInfo *methodInfo(QStringView name);

} // namespace vendrel
