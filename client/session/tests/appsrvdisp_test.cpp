// The call layer: every wrapper calls its own DISPID with the parameters the server's
// method table declares, out parameters come back into the caller's Variants, and a
// call that never ran throws.
#include "client/session/appsrvdisp.h"
#include "common/protocol.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace vendrel;
using namespace vendrel::client;

namespace {
// Takes the place of the server connection: it keeps the DISPID and arguments of the last call and
// ends with the status the test put in answer.
struct Recorder : ServerCalls {
    int dispid = 0;
    QVariantList seen;
    CallStatus answer = CallStatus::Ok;
    CallStatus call(int d, QVariantList &args, QString *error) override
    {
        dispid = d;
        // Copied before the out parameters are filled, so seen holds what the wrapper sent and not
        // what came back.
        seen = args;
        // The server fills every out parameter.
        const MethodInfo *mi = methodInfo(d);
        // Bounded by both the arguments sent and the parameters declared, so a wrapper that sends
        // the wrong number gets as far as the size check in the test. A DISPID missing from the
        // table fills nothing.
        for (int i = 0; mi && i < args.size() && i < mi->paramCount(); ++i)
            if (mi->param(i) == ParamKind::VariantOut)
                args[i] = QVariantList{QStringLiteral("out%1").arg(i)};
        if (error && answer != CallStatus::Ok)
            *error = QStringLiteral("gone");
        return answer;
    }
    bool fetch(const QString &, RowPacket *, QString *) override { return false; }
};
} // namespace

TEST(AppSrvDisp, EveryWrapperCallsItsDispidWithTheDeclaredParameters)
{
    Recorder rec;
    AppSrvDisp d(&rec);
    // Sixteen slots because AA_MutliTB reaches v[15]. Each slot holds a list, and what comes back
    // is a list too, so the same slots can serve one wrapper after another.
    QVariant v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = QVariantList{QStringLiteral("in%1").arg(i)};
    const int n = 7;
    // One call of every wrapper, in DISPID order.
    std::vector<std::function<void()>> all = {
        [&] { d.AA_Insert1(v[0], v[1]); }, [&] { d.AA_Update1(v[0], v[1]); }, [&] { d.AA_Delete1(v[0], v[1]); },
        [&] { d.AA_Query(v[0], v[1]); }, [&] { d.AA_Tree1(n, v[1], v[2], v[3], v[4]); },
        [&] { d.AA_Insert2(v[0], v[1]); },
        [&] { d.AA_MutliTB(n, n, v[2], v[3], v[4], v[5], v[6], n, v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]); },
        [&] { d.AA_ViewPic(v[0], v[1], v[2]); }, [&] { d.XT_CreateBill(v[0], v[1]); },
        [&] { d.AA_NoPassDelBill(v[0], v[1]); }, [&] { d.AA_EditBill(v[0], v[1], v[2], v[3], v[4]); },
        [&] { d.XT_SearchSet(v[0], v[1]); }, [&] { d.AA_GetPrice(v[0]); }, [&] { d.AA_Insert3(v[0]); },
        [&] { d.AC_EditBill(v[0], v[1], v[2]); }, [&] { d.ISRP_CreateBill(v[0], v[1], v[2], v[3]); },
        [&] { d.DP_EditBill1(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); }, [&] { d.ISRP_EditBill(v[0], v[1]); },
        [&] { d.ISRP_Charge(v[0], v[1], v[2]); }, [&] { d.DP_EditBill2(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); },
        [&] { d.AA_EditPic(v[0], v[1], v[2]); }, [&] { d.RP_BackEditBill(v[0], v[1], v[2]); },
        [&] { d.OA_OPnotice(v[0], v[1], v[2]); }, [&] { d.XT_CheckSrvState(v[0], v[1]); },
        [&] { d.XT_LoginAccount(n, v[1]); }, [&] { d.XT_LoginSrv(n); }, [&] { d.XT_LoginOP(v[0], v[1]); },
        [&] { d.Srv_update1(v[0], v[1]); }, [&] { d.AC_StartBalance(v[0], v[1], v[2], v[3]); },
        [&] { d.OA_Checkingin(v[0], v[1]); }, [&] { d.OA_CreateSalary(n, n); }, [&] { d.OA_ShareDoc(v[0], v[1], v[2]); },
        [&] { d.AA_CheckFormula(v[0]); }, [&] { d.AA_ColConfig(v[0], v[1], v[2]); }, [&] { d.AA_InitData(n); },
        [&] { d.PR_Print(v[0]); }, [&] { d.RE_AllReport(v[0]); }, [&] { d.AA_InputData(v[0], v[1], v[2], v[3]); },
        [&] { d.AA_CheckConn(); }, [&] { d.XT_Authority2(v[0], v[1], v[2], v[3]); },
        [&] { d.XT_Authority1(v[0], v[1]); }, [&] { d.OA_Mysms(v[0], v[1], v[2]); },
        [&] { d.AA_UpdateDate(v[0], v[1]); }, [&] { d.XT_DiscAccredit(v[0], v[1]); },
        [&] { d.AA_Authorization(v[0], v[1]); }, [&] { d.AA_EditBillDoc(v[0], v[1], v[2], v[3], v[4], v[5]); },
        [&] { d.AA_BaddebtAnnul(v[0], v[1]); }, [&] { d.AA_ContractType(v[0], v[1]); },
        [&] { d.OA_MyQuery(v[0], v[1]); }, [&] { d.RE_Detail2(v[0], v[1]); },
    };
    // Entry k of all is checked against row k of the method table, so a new method needs its
    // wrapper call at the same position here. The test stops on a different count, as the loop
    // would index past the table.
    ASSERT_EQ(all.size(), methodTable().size());
    for (size_t k = 0; k < all.size(); ++k) {
        const MethodInfo &mi = methodTable()[k];
        // Cleared so that a wrapper which makes no call cannot pass with the DISPID of the one
        // before.
        rec.dispid = 0;
        all[k]();
        EXPECT_EQ(rec.dispid, mi.dispid) << mi.name;
        // Stops the test on a wrong count, because the loop below indexes seen by the declared
        // parameters.
        ASSERT_EQ(rec.seen.size(), mi.paramCount()) << mi.name;
        for (int i = 0; i < mi.paramCount(); ++i) {
            if (mi.param(i) == ParamKind::IntIn) {
                // The wrappers take an int, here 7, but it has to travel as a 64-bit value.
                EXPECT_EQ(rec.seen[i].typeId(), QMetaType::LongLong) << mi.name << " parameter " << i;
                EXPECT_EQ(rec.seen[i].toInt(), n) << mi.name;
            } else {
                // Out parameters are checked here as well: the caller's Variant goes in as it
                // stands and is replaced only afterwards.
                EXPECT_EQ(rec.seen[i].typeId(), QMetaType::QVariantList) << mi.name << " parameter " << i;
            }
        }
    }
}

TEST(AppSrvDisp, OutParametersComeBackAndBrokenCallsThrow)
{
    Recorder rec;
    AppSrvDisp d(&rec);
    QVariant in = requestArray({0, 0, 35, 1, QStringLiteral("x")});
    QVariant result;
    rec.answer = CallStatus::Refused;
    // Refused means the method ran and failed: the wrapper returns E_FAIL_ instead of throwing.
    // The result is parameter 1, hence the text "out1".
    EXPECT_EQ(d.AA_Query(in, result), E_FAIL_);
    EXPECT_EQ(resultText(result, 0), "out1") << "a failed call still replaces the result";
    EXPECT_EQ(in.toList().size(), 5);

    rec.answer = CallStatus::Broken;
    QVariant before = result;
    // Caught by hand rather than with EXPECT_THROW, because broken() has to be read from the
    // exception.
    try {
        d.AA_Query(in, result);
        FAIL() << "no exception";
    } catch (const ServerCallError &e) {
        EXPECT_TRUE(e.broken());
    }
    rec.answer = CallStatus::Fault;
    EXPECT_THROW(d.AA_CheckConn(), ServerCallError);

    // Without a ServerCalls behind it a wrapper throws the same exception type as a failed call,
    // so callers need one handler only.
    AppSrvDisp unbound;
    EXPECT_THROW(unbound.AA_CheckConn(), ServerCallError);
}

TEST(AppSrvDisp, RequestArraysAreTextsWithNumbersInDecimal)
{
    // An int, a 64-bit number, a text, a double and a null text: each has to arrive as a text, and
    // the quote in "a'b" is not doubled.
    const QVariantList r = requestArray({-1, qint64(35), QStringLiteral("a'b"), 2.5, QString()});
    ASSERT_EQ(r.size(), 5);
    for (const QVariant &v : r)
        EXPECT_EQ(v.typeId(), QMetaType::QString);
    EXPECT_EQ(r[0].toString(), "-1");
    EXPECT_EQ(r[1].toString(), "35");
    EXPECT_EQ(r[2].toString(), "a'b");
    EXPECT_EQ(r[3].toString(), "2.5");
    // A bare number acts as the last index, not the count: 9 gives elements 0 to 9.
    EXPECT_EQ(requestArray(9).size(), 10);
    // Reading a result does not fail on odd content: "x" read as a number gives 0, and index 9 of
    // these three elements gives an empty text.
    const QVariant res = QVariantList{QStringLiteral("7"), QStringLiteral("x"), QStringLiteral("-3")};
    EXPECT_EQ(resultInt(res, 0), 7);
    EXPECT_EQ(resultInt(res, 1), 0);
    EXPECT_EQ(resultInt(res, 2), -3);
    EXPECT_EQ(resultText(res, 9), "");
}
