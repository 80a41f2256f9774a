// SPDX-License-Identifier: GPL-3.0-or-later
// 厂商里程补贴: the mileage bands of the manufacturers (query 83, table aa_roadsubsidy)
// and their editor. Only manufacturers in use with the repair in-warranty settlement
// flag can be chosen. The server checks the bands (0 <= start < end, amounts not
// negative, no overlap with another band of the same manufacturer) and refuses with
// its own message; 全部删除 empties the table for holders of 0200605.
//
// Rules:
// - After 保存新增 the editor is in new-record mode, so 保存退出 never overwrites the
//   band just added.
// - A band keeps its manufacturer when the list no longer offers it (stopped, or no
//   longer settling repairs in warranty): the list is filled when it is dropped down,
//   and until then the box shows the band's own manufacturer.
#include "client/frames/cataloguelist.h"

namespace vendrel::client::partners {
namespace {

using frames::Display;
using frames::EditorField;
using frames::FieldKind;

EditorField mileage(const char *field, const char *label, const char *notNumber)
{
    return {.field = field, .label = label, .kind = FieldKind::Number, .initial = "0", .notNumberText = notNumber};
}

const frames::CatalogueRegistrar roadSubsidy({
    .formClass = "TForm_AA_RoadSubsidy",
    .caption = "厂商里程补贴",
    .query = 83,
    .table = "aa_roadsubsidy",
    .key = "roadsubsidyid",
    .rightItem = "02006",
    .columns = {{.field = "by_provider", .title = "厂商名称", .width = 140},
                {.field = "startroad", .title = "起始里程", .width = 65, .display = Display::Number},
                {.field = "endroad", .title = "截止里程", .width = 65, .display = Display::Number},
                {.field = "subsidyamount", .title = "补贴金额", .width = 65, .display = Display::Number},
                {.field = "dispatchamount", .title = "提成金额", .width = 65, .display = Display::Number}},
    .minimumSize = {460, 500},
    .editor = {.formClass = "TForm_AA_RoadSubsidy_Edit",
               .caption = "厂商里程补贴",
               .fields = {{.field = "providerid",
                           .label = "厂商名称：",
                           .kind = FieldKind::Lookup,
                           .required = true,
                           .emptyText = "厂商名称不能为空！",
                           .lookupQuery = 44,
                           .lookupCondition = " a.useflag=0 and a.provider=1 and a.specialrepair=1",
                           .lookupId = "companyid",
                           .displayField = "by_provider",
                           .lookupOnDropDown = true},
                          mileage("startroad", "起始里程：", "起始里程应为数字，请重新输入！"),
                          mileage("endroad", "截止里程：", "截止里程应为数字，请重新输入！"),
                          mileage("subsidyamount", "补贴金额：", "补贴金额应为数字，请重新输入！"),
                          mileage("dispatchamount", "提成金额：", "提成金额应为数字，请重新输入！")},
               .afterInsert = frames::AfterInsert::NewMode,
               .size = {347, 230}},
});

} // namespace
} // namespace vendrel::client::partners
