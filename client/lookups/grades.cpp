// SPDX-License-Identifier: GPL-3.0-or-later
// 技术等级: technician grades with their installation and repair commission ratios. A
// ratio that is no number becomes 1 at save without a word; a ratio of 1 is left out
// of an insert (the table's default); ratios are compared and sent as numbers (1.00
// is no change from 1; "0,8" typed under a comma locale is 0.8).
#include "client/frames/cataloguelist.h"

namespace vendrel::client::lookups {
namespace {

using namespace vendrel::client::frames;

EditorField ratio(const QString &field, const QString &label)
{
    return {.field = field,
            .label = label,
            .kind = FieldKind::Number,
            .initial = "1",
            .insertOmits = "1",
            .notNumberValue = "1"};
}

const CatalogueRegistrar grades({
    .formClass = "TForm_AA_DispatchGrade",
    .caption = "技术等级",
    .query = 34,
    .table = "aa_dispatchgrade",
    .key = "dispatchgradeid",
    .rightItem = "01015",
    .columns = {{.field = "name", .title = "等级", .width = 150},
                {.field = "dispatchrate", .title = "安装提成比例", .width = 100, .display = Display::Number},
                {.field = "dispatchrate2", .title = "维修提成比例", .width = 100, .display = Display::Number}},
    .editor = {.formClass = "TForm_AA_DispatchGrade_Edit",
               .caption = "等级资料",
               .fields = {{.field = "name",
                           .label = "等级：",
                           .maxBytes = 50,
                           .required = true,
                           .unique = true,
                           .tooLongText = "等级内容太长，请重新输入！"},
                          {.field = "namecode", .derivedFrom = "name"},
                          ratio("dispatchrate", "安装提成比例："),
                          ratio("dispatchrate2", "维修提成比例：")},
               .afterInsert = AfterInsert::NewMode},
});

} // namespace
} // namespace vendrel::client::lookups
