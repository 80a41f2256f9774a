// SPDX-License-Identifier: GPL-3.0-or-later
// 序列号查询: the serial records of goods (server query 140) by state, serial number,
// goods or customer, opening the stock document that brought the current record in or
// took it out, view-only.
#include "client/stock/serialentry.h"

#include "client/common/rowset.h"
#include "client/frames/formdecl.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"

namespace {

using namespace vendrel::client::frames;
using vendrel::client::RowSet;

// The window that shows a document of a serial code, and its arguments.
struct DocumentWindow {
    // Left empty when a code has no window; openSerialDocument tests this before it runs a form.
    QString formClass;
    QVariantMap args;
};

// The id means different things by code: a bill's id for 1 to 11, a work detail's id for 12 and
// 13. A new code needs its case here, or the record's document will not open.
DocumentWindow windowOf(int code, qint64 id)
{
    const auto bill = [id](const char *formClass) {
        // Both the bill's id and the view-only flag go through billArguments, so the cases that
        // use this helper differ in the form class alone.
        return DocumentWindow{QString::fromLatin1(formClass), billArguments({.id = id, .viewOnly = true})};
    };
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 10:
    case 11: return bill("TForm_ST_Inout_Edit1");
    case 4: return bill("TForm_ST_Allot_Edit1");
    case 5: return bill("TForm_ST_Bal_Edit1");
    case 6:
    case 7: return bill("TForm_ST_Discombin_Edit1");
    case 8: return bill("TForm_ST_Disrecondition_Edit1");
    case 9: return bill("TForm_ST_Draw_Edit1");
    case 12:
    case 13:
        // This window takes its own argument names instead of billArguments. Code 12 gives
        // OrderKind 0 and code 13 gives OrderKind 1.
        return {QStringLiteral("TForm_AA_Dispatch_Edit1"),
                {{QStringLiteral("OrderKind"), code - 12}, {QStringLiteral("WorkDetailId"), id}}};
    // An unknown code, and the 0 that a null column converts to, ends here with an empty form
    // class.
    default: return {};
    }
}

// 入库业务 / 出库业务: the document of the current record's side; a work order never
// brought a serial number in, and a record in stock has no out document.
void openDocument(FrameWindow &w, bool inbound)
{
    // The cast is unchecked, so this may be called only with a PagedList; its two callers are the
    // N1 and N2 commands of the list registered below.
    auto &list = static_cast<PagedList &>(w);
    const RowSet &rows = list.rows();
    const int r = rows.currentRow();
    // With no current row, as in an empty list, the command does nothing and shows no message.
    if (r < 0)
        return;
    const int code = rows.value(r, inbound ? u"inreferbilltype" : u"outreferbilltype").toInt();
    // The refusal holds for the inbound side alone: with 12 or 13 as the outbound type the call
    // goes on and opens the work order.
    if (inbound && (code == 12 || code == 13))
        return;
    vendrel::client::stock::openSerialDocument(&list, code,
                                               rows.value(r, inbound ? u"inreferbillid" : u"outreferbillid").toLongLong());
}

QVector<SearchMode> searchModes()
{
    const auto like = [](const char *caption, const char *column) {
        return SearchMode{.caption = QString::fromUtf8(caption),
                          .condition = QStringLiteral(" a.%1 like '%%1%'").arg(QLatin1String(column))};
    };
    // Serial number 2 is kept apart for the way in and the way out, so its mode looks in both
    // columns. The customer mode matches the name or what dbo.aa_getnamecode returns for it. The
    // last mode has no condition.
    return {like("按序列号1查询", "sn1"),
            {.caption = QStringLiteral("按序列号2查询"),
             .condition = QStringLiteral(" (a.by_insn2 like '%%1%' or a.by_outsn2 like '%%1%')")},
            like("按产品编号查询", "by_goodsno"),
            like("按产品名称查询", "by_goodsname"),
            like("按产品规格查询", "by_goodsmodal"),
            {.caption = QStringLiteral("按客户名称查询"),
             .condition = QStringLiteral(
                 " (a.by_outcustomer like '%%1%' or dbo.aa_getnamecode(a.by_outcustomer) like '%%1%')")},
            like("按联系人查询", "by_outlinkman"),
            like("按联系电话查询", "by_outphone"),
            like("按发票号码查询", "by_outinvoiceno"),
            {.caption = QStringLiteral("显示全部")}};
}

} // namespace

// Callers outside the list can use this too, as it needs just a parent, a code and an id, and
// reads nothing from the current record.
void vendrel::client::stock::openSerialDocument(QWidget *parent, int code, qint64 id)
{
    const DocumentWindow d = windowOf(code, id);
    // A code without a window is passed over silently: code 0 or 14 opens nothing and raises no
    // error.
    if (!d.formClass.isEmpty())
        runRegisteredForm(parent, d.formClass, d.args, QStringLiteral("单据明细"));
}

namespace {

// Built during static initialization, so the values it takes must not depend on a session or on
// statics of other files. The names N1 and N2 tie the commands to the top buttons and have to
// change together. The state column billstate drives both the tree and the red text, with 0 for in
// stock and 1 for gone out.
const PagedListRegistrar serialQuery({
    .formClass = "TForm_ST_GoodsSN_Query1",
    .caption = "序列号查询",
    .query = 140,
    .key = "goodssn1detailid",
    .codeField = "sn1",
    .rightItem = "22024",
    .columns = {{.field = "sn1", .title = "序列号1", .width = 120},
                {.field = "by_insn2", .title = "进库序列号2", .width = 150},
                {.field = "by_outsn2", .title = "离库序列号2", .width = 150},
                {.field = "by_billstate", .title = "状态", .width = 50},
                {.field = "by_goodsno", .title = "编号", .width = 90},
                {.field = "by_goodsname", .title = "名称", .width = 120},
                {.field = "by_goodsmodal", .title = "规格型号", .width = 90},
                {.field = "by_goodsunit", .title = "单位", .width = 40},
                {.field = "by_inbillcode", .title = "入库单号", .width = 120},
                {.field = "by_inbilldate", .title = "入库日期", .width = 80, .display = Display::Date},
                {.field = "by_inbilltype", .title = "入库类型", .width = 70},
                {.field = "by_inprovider", .title = "厂商名称", .width = 120},
                {.field = "by_outbillcode", .title = "出库单号", .width = 120},
                {.field = "by_outbilldate", .title = "出库日期", .width = 80, .display = Display::Date},
                {.field = "by_outbilltype", .title = "出库类型", .width = 70},
                {.field = "by_outcustomer", .title = "客户名称", .width = 120},
                {.field = "by_outlinkman", .title = "联系人", .width = 70},
                {.field = "by_outphone", .title = "联系电话", .width = 90},
                {.field = "by_outinvoiceno", .title = "发票号码", .width = 90}},
    // A record gone out (billstate 1) is written in red.
    .redText = flagSet("billstate"),
    .searchModes = searchModes(),
    .markField = "",
    .commands = {{.name = "N1", .caption = "入库业务", .run = [](FrameWindow &w) { openDocument(w, true); }},
                 {.name = "N2", .caption = "出库业务", .run = [](FrameWindow &w) { openDocument(w, false); }},
                 helpCommand()},
    .readOnly = true,
    .listTree = {.caption = "状态", .fixedNodes = {{"在库", "a.billstate=0"}, {"离库", "a.billstate=1"}}},
    .exportRight = "2202409",
    .stripe = listStripe(),
    .topButtons = {{"N1", "SpBtAdd"}, {"N2", "SpBtEdit"}},
});

} // namespace
