// SPDX-License-Identifier: GPL-3.0-or-later
// 品牌列表: the brands with their settlement period of in-warranty repairs in days (a
// whole number: leaving the box, anything else becomes "0"; a save refuses a text that
// is no whole number, and a negative one), and 品牌类别 (TForm_AA_BrandType_Edit1), the
// dialog in which the manufacturer editor adds or changes a brand and machine-category
// pair of its own rows: it sends nothing, the opener saves the rows with its record.
//
// TForm_AA_BrandType_Edit1 for openers: request arguments (or properties) "listRows"
// (the opener's RowSet as a QObject *, with brandid, repairtypeid, remark, by_brand and
// by_repairtype; on the row to change for EditMode 1) and "EditMode" (0 new, 1 change).
#include "client/common/rowset.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/recordeditor.h"

namespace vendrel::client::lookups {
namespace {

using namespace vendrel::client::frames;

const QString kPeriodNotWhole = QStringLiteral("维修保内结算周期应为整数，请重新输入！");

// A negative period is refused at save as well (the leaving rule repairs it, a save
// reached while the box still has the focus checks it here).
QString checkPeriod(const RecordEditor &editor, QString *field)
{
    *field = QStringLiteral("chargetimes");
    double v = 0;
    return toNumber(editor.value(*field), &v) && v < 0 ? kPeriodNotWhole : QString();
}

const CatalogueRegistrar brands({
    .formClass = "TForm_AA_Brand",
    .caption = "品牌列表",
    .query = 4,
    .condition = " ",
    .table = "aa_brand",
    .key = "brandid",
    .rightItem = "01018",
    .columns = {{.field = "name", .title = "品牌", .width = 265},
                {.field = "chargetimes", .title = "维修保内结算周期", .width = 105, .display = Display::Number}},
    .minimumSize = {430, 470},
    .editor = {.formClass = "TForm_AA_Brand_Edit",
               .caption = "品牌资料",
               .fields = {{.field = "name", .label = "品牌：", .maxBytes = 50, .required = true, .unique = true},
                          {.field = "chargetimes",
                           .label = "维修保内结算周期(天)：",
                           .kind = FieldKind::Integer,
                           .caption = "维修保内结算周期",
                           .initial = "0",
                           .notNumberText = kPeriodNotWhole,
                           .zeroWhenInvalid = true},
                          {.field = "namecode", .derivedFrom = "name"}},
               .afterInsert = AfterInsert::NewMode,
               .beforeSave = checkPeriod},
});

// A brand is required, the machine category may stay empty (0); the same pair may
// stand twice in the opener's rows.
QString checkBrand(const RecordEditor &editor, QString *field)
{
    *field = QStringLiteral("brandid");
    return editor.value(*field).toLongLong() == 0 ? QStringLiteral("机器品牌不能为空！") : QString();
}

const EditorDecl kBrandTypeEditor{
    .formClass = "TForm_AA_BrandType_Edit1",
    .caption = "品牌类别",
    .fields = {{.field = "brandid",
                .label = "机器品牌：",
                .kind = FieldKind::Lookup,
                .lookupQuery = 4,
                .displayField = "by_brand"},
               {.field = "repairtypeid",
                .label = "机器类别：",
                .kind = FieldKind::Lookup,
                .lookupQuery = 48,
                .displayField = "by_repairtype"},
               {.field = "remark", .label = "备注："}},
    .afterInsert = AfterInsert::NewMode,
    .save = SaveMethod::CallerRows,
    .beforeSave = checkBrand,
};

const struct BrandTypeRegistrar {
    BrandTypeRegistrar()
    {
        registerDeclaredForm(
            {.formClass = kBrandTypeEditor.formClass,
             .frame = QStringLiteral("editor"),
             .caption = kBrandTypeEditor.caption,
             .args = {{QStringLiteral("EditMode"), 0}},
             .reachedFrom = QStringLiteral("TForm_AA_ProviderItem_Edit (品牌类别)"),
             .factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
                 auto *rows = qobject_cast<RowSet *>(r.args.value(QStringLiteral("listRows")).value<QObject *>());
                 const int mode = r.args.value(QStringLiteral("EditMode")).toInt() != 0 ? 1 : 0;
                 auto *editor =
                     new RecordEditor(kBrandTypeEditor, {rows, {}, {}, {}, kBrandTypeEditor.caption}, mode, owner);
                 setArguments(editor, r.args);
                 return editor;
             }});
    }
} brandTypes;

} // namespace
} // namespace vendrel::client::lookups
