// SPDX-License-Identifier: GPL-3.0-or-later
// The right 导出Excel asks on the bill lists whose rights item has 打印 where other areas
// have 导出: the purchase and sales lists and the contract query export under the list's
// own browse right, the asset lists under their area's 导出; 打印 keeps its own right.
// Headless through a real server on both backends.
#include "client/common/gridexport.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class ListExportRights : public AreaFormTest {};

// Each list: an operator with the rights that suffice for 导出Excel writes the list to a
// file with no refusal, and one with the list's right and its print right alone (where
// that is not enough) finds it disabled; 打印, where the list has it, only with its own
// right.
TEST_P(ListExportRights, EachListExportsUnderItsRightAndPrintsUnderThePrintRight)
{
    QTemporaryDir folder;
    const QString savedFolder = exportFolder();
    exportFolder() = folder.path();
    const auto restore = qScopeGuard([savedFolder] { exportFolder() = savedFolder; });
    const qint64 company =
        add("insert into aa_company (name, customer, provider) values ('海风电器', 1, 1)", {}, "companyid");
    add("insert into ss_order (billcode, billdate, customerid, billstate) values ('XD1', '2024-06-01 00:00:00', ?, 0)",
        {company}, "orderid");
    add("insert into ss_checkaccount (billcode, billdate, billtype, companyid, billstate) "
        "values ('DZ1', '2024-06-02 00:00:00', 0, ?, 0)",
        {company}, "checkaccountid");
    add("insert into sp_promotionplan (billcode, billdate, billtype, promotiontype, startdate, enddate, billstate) "
        "values ('FA1', '2024-06-01 00:00:00', 0, 0, '2024-06-01 00:00:00', '2024-06-30 00:00:00', 0)",
        {}, "promotionplanid");
    add("insert into pp_order (billcode, billdate, providerid, billstate) values ('CD1', '2024-06-01 00:00:00', ?, 0)",
        {company}, "orderid");
    add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate) "
        "values ('CG1', '2024-06-01 00:00:00', 0, ?, 0)",
        {company}, "purchaseid");
    add("insert into oa_draftcontract (billcode, customerid, billtype, billstate, billdate, startdate, enddate) "
        "values ('HT1', ?, 1, 0, '2024-06-01 00:00:00', '2024-06-01 00:00:00', '2024-12-31 00:00:00')",
        {company}, "draftcontractid");
    add("insert into st_assetsin (billcode, billdate) values ('ZR1', '2024-06-01 00:00:00')", {}, "assetsinid");
    add("insert into st_assetsborrow (billcode, billdate, billtype) values ('JY1', '2024-06-01 00:00:00', 0)", {},
        "assetsborrowid");

    struct Case {
        const char *form, *browse;
        const char *exportRight; // beyond browse; empty: browse is enough
        const char *print;       // empty: the list prints nothing
    } cases[] = {
        {"TForm_SS_Order_Query1", "0400202", "", "0400206"},
        {"TForm_SS_Checkaccount_Query1", "0400702", "", "0400706"},
        {"TForm_SP_PromotionPlan_Query", "0400902", "", ""},
        {"TForm_PP_Order_Query1", "0300202", "", "0300206"},
        {"TForm_PP_Purchase_Query1", "0300402", "", "0300406"},
        {"TForm_OA_DraftContract_Query", "2402902", "", "2402906"},
        {"TForm_ST_AssetsIn_Query", "2202802", "2202809", ""},
        {"TForm_ST_Assets_Inout_Query", "2203002", "2203009", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString print = QString::fromLatin1(c.print), more = QString::fromLatin1(c.exportRight);
        const QString sameItemPrint = QString::fromLatin1(c.browse).left(5) + QStringLiteral("06");
        struct Login {
            QStringList rights;
            bool exports, prints;
        };
        QList<Login> logins{{{c.browse}, more.isEmpty(), false},
                            {{c.browse, sameItemPrint}, more.isEmpty(), !print.isEmpty()}};
        if (!more.isEmpty())
            logins << Login{{c.browse, more}, true, false};
        for (const Login &login : logins) {
            SCOPED_TRACE(std::string(c.form) + " " + login.rights.join(',').toStdString());
            loginOperator(login.rights, QStringLiteral("操作员%1").arg(++n));
            auto l = open<frames::PagedList>(QString::fromLatin1(c.form));
            ASSERT_TRUE(l);
            auto *range = l->findChild<QComboBox *>("ComboBox2");
            ASSERT_TRUE(range);
            range->setCurrentIndex(range->count() - 1); // 全部业务
            emit range->activated(range->count() - 1);
            ASSERT_EQ(l->rows().rowCount(), 1);
            if (!print.isEmpty())
                EXPECT_EQ(enabled(l.get(), "print"), login.prints);
            EXPECT_EQ(enabled(l.get(), "export"), login.exports);
            if (!login.exports || !enabled(l.get(), "export"))
                continue;
            h.clear();
            trigger(l.get(), "export");
            EXPECT_EQ(h.opened.size(), 1) << h.texts().join('|').toStdString();
            EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
        }
    }
}

} // namespace

VENDREL_LIVE_BACKENDS(ListExportRights);
