#include "protocol.h"

#include <cstring>

namespace vendrel {

namespace {
const std::array<MethodInfo, 50> kMethods{{
    {301, "AA_Insert1", "Vi Vo"},
    {302, "AA_Update1", "Vi Vo"},
    {303, "AA_Delete1", "Vi Vo"},
    {304, "AA_Query", "Vi Vo"},
    {305, "AA_Tree1", "Ii Vi Vi Vi Vo"},
    {306, "AA_Insert2", "Vi Vo"},
    {307, "AA_MutliTB", "Ii Ii Vi Vi Vi Vi Vi Ii Vi Vi Vi Vi Vi Vi Vi Vo"},
    {308, "AA_ViewPic", "Vi Vo Vo"},
    {309, "XT_CreateBill", "Vi Vo"},
    {310, "AA_NoPassDelBill", "Vi Vo"},
    {311, "AA_EditBill", "Vi Vi Vi Vi Vo"},
    {312, "XT_SearchSet", "Vi Vo"},
    {313, "AA_GetPrice", "Vi"},
    {314, "AA_Insert3", "Vi"},
    {315, "AC_EditBill", "Vi Vi Vo"},
    {316, "ISRP_CreateBill", "Vi Vi Vi Vo"},
    {317, "DP_EditBill1", "Vi Vi Vi Vi Vi Vi Vi Vo"},
    {318, "ISRP_EditBill", "Vi Vo"},
    {319, "ISRP_Charge", "Vi Vi Vo"},
    {320, "DP_EditBill2", "Vi Vi Vi Vi Vi Vi Vi Vo"},
    {321, "AA_EditPic", "Vi Vi Vo"},
    {322, "RP_BackEditBill", "Vi Vi Vo"},
    {323, "OA_OPnotice", "Vi Vi Vo"},
    {324, "XT_CheckSrvState", "Vi Vo"},
    {325, "XT_LoginAccount", "Ii Vo"},
    {326, "XT_LoginSrv", "Ii"},
    {327, "XT_LoginOP", "Vi Vo"},
    {328, "Srv_update1", "Vi Vo"},
    {329, "AC_StartBalance", "Vi Vi Vi Vi"},
    {330, "OA_Checkingin", "Vi Vo"},
    {331, "OA_CreateSalary", "Ii Ii"},
    {332, "OA_ShareDoc", "Vi Vi Vo"},
    {333, "AA_CheckFormula", "Vi"},
    {334, "AA_ColConfig", "Vi Vi Vo"},
    {335, "AA_InitData", "Ii Vo"},
    {336, "PR_Print", "Vi"},
    {337, "RE_AllReport", "Vi"},
    {338, "AA_InputData", "Vi Vi Vi Vo"},
    {339, "AA_CheckConn", ""},
    {340, "XT_Authority2", "Vi Vi Vi Vo"},
    {341, "XT_Authority1", "Vi Vo"},
    {342, "OA_Mysms", "Vi Vi Vo"},
    {343, "AA_UpdateDate", "Vi Vo"},
    {344, "XT_DiscAccredit", "Vi Vo"},
    {345, "AA_Authorization", "Vi Vo"},
    {346, "AA_EditBillDoc", "Vi Vi Vi Vi Vi Vo"},
    {347, "AA_BaddebtAnnul", "Vi Vo"},
    {348, "AA_ContractType", "Vi Vo"},
    {349, "OA_MyQuery", "Vi Vo"},
    {350, "RE_Detail2", "Vi Vo"},
}};
} // namespace

int MethodInfo::paramCount() const
{
    const size_t n = std::strlen(params);
    return n == 0 ? 0 : int((n + 1) / 3);
}

ParamKind MethodInfo::param(int i) const
{
    const char *p = params + i * 3;
    if (p[0] == 'I')
        return ParamKind::IntIn;
    return p[1] == 'o' ? ParamKind::VariantOut : ParamKind::VariantIn;
}

const std::array<MethodInfo, 50> &methodTable() { return kMethods; }

const MethodInfo *methodInfo(int dispid)
{
    if (dispid < kFirstDispid || dispid > kLastDispid)
        return nullptr;
    return &kMethods[size_t(dispid - kFirstDispid)];
}

const MethodInfo *methodInfo(QStringView name)
{
    for (const auto &m : kMethods)
        if (name == QLatin1String(m.name))
            return &m;
    return nullptr;
}

} // namespace vendrel
