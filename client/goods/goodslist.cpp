// SPDX-License-Identifier: GPL-3.0-or-later
// 产品目录 (TForm_AA_GoodsItem): the goods page by page under their class tree, with
// fourteen search modes, marks and the deletion of the marked goods, and the batch
// actions on the ticked goods (goodsbatch.h). The goods editor, the picture viewer and
// the dialogs of the batch changes open through the form registry.
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/goods/goodsbatch.h"
#include "client/goods/goodssearch.h"

namespace vendrel::client::goods {

using frames::Column;
using frames::Display;

namespace {

// The design columns, in order; 选中, 颜色 and the three subsidies do not sort.
const QVector<Column> kColumns = {
    {.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
    {.field = "tablecode", .title = "编号", .width = 90},
    {.field = "fullname", .title = "全称", .width = 150},
    {.field = "name", .title = "简称", .width = 120},
    {.field = "providerno", .title = "原厂编号", .width = 90},
    {.field = "by_goodstype", .title = "类别", .width = 80},
    {.field = "producingarea", .title = "产地", .width = 70},
    {.field = "goodsmodal", .title = "规格型号", .width = 100},
    {.field = "by_goodsunit", .title = "单位", .width = 50},
    {.field = "by_goodsbrand", .title = "品牌", .width = 70},
    {.field = "by_goodsgrade", .title = "等级", .width = 60},
    {.field = "by_goodscolor", .title = "颜色", .width = 60, .sortable = false},
    {.field = "by_goodsprovider", .title = "默认厂商", .width = 100},
    {.field = "by_goodsstore", .title = "默认仓库", .width = 80},
    {.field = "pprice", .title = "参考进价", .width = 70, .display = Display::Number},
    {.field = "sprice", .title = "参考售价", .width = 70, .display = Display::Number},
    {.field = "highprice", .title = "最高进价", .width = 70, .display = Display::Number},
    {.field = "lowprice", .title = "最低售价", .width = 70, .display = Display::Number},
    {.field = "lprice1", .title = "批发价1", .width = 70, .display = Display::Number},
    {.field = "lprice2", .title = "批发价2", .width = 70, .display = Display::Number},
    {.field = "lprice3", .title = "批发价3", .width = 70, .display = Display::Number},
    {.field = "lprice4", .title = "批发价4", .width = 70, .display = Display::Number},
    {.field = "lprice5", .title = "批发价5", .width = 70, .display = Display::Number},
    {.field = "providerprice", .title = "保内价", .width = 70, .display = Display::Number},
    {.field = "expressprice1", .title = "厂商配送价", .width = 80, .display = Display::Number},
    {.field = "expressprice2", .title = "物流配送价", .width = 80, .display = Display::Number},
    {.field = "highsubsidy", .title = "最高下乡补贴", .width = 90, .display = Display::Number, .sortable = false},
    {.field = "highchange", .title = "最高以旧换新", .width = 90, .display = Display::Number, .sortable = false},
    {.field = "highenvironmental", .title = "节能补贴", .width = 70, .display = Display::Number, .sortable = false},
    {.field = "barcode", .title = "条码", .width = 100},
    {.field = "userdef1", .title = "自定义1", .width = 80},
    {.field = "userdef2", .title = "自定义2", .width = 80},
    {.field = "userdef3", .title = "自定义3", .width = 80},
    {.field = "userdef4", .title = "自定义4", .width = 80},
    {.field = "userdef5", .title = "自定义5", .width = 80},
    {.field = "useflag", .title = "停用标志", .width = 55, .display = Display::Check},
    {.field = "remark", .title = "备注", .width = 150},
};

// Opens a form of another screen on the current goods.
void openOnGoods(frames::FrameWindow &form, const QString &formClass, const QVariantMap &args, const QString &caption)
{
    frames::runRegisteredForm(&form, formClass, args, caption);
}

// 复制产品 and 浏览图片, then the batch actions on the ticked goods (全部选中 and 全部取消
// before 批量调价), and 在线帮助 after 导出Excel.
QVector<frames::Command> listCommands()
{
    QVector<frames::Command> commands = {
        {.name = "copyGoods",
         .caption = "复制产品",
         .right = "2200204",
         .run =
             [](frames::FrameWindow &form) {
                 auto &list = static_cast<frames::PagedList &>(form);
                 openOnGoods(form, QStringLiteral("TForm_AA_GoodsItem_Edit"),
                             {{QStringLiteral("editMode"), 1},
                              {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&list.rows())}},
                             QStringLiteral("产品目录"));
             }},
        {.name = "picture", .caption = "浏览图片", .run = [](frames::FrameWindow &form) {
             auto &list = static_cast<frames::PagedList &>(form);
             openOnGoods(form, QStringLiteral("TForm_AA_GoodsItem_Pic1"),
                         {{QStringLiteral("goodsId"), list.rows().fieldValue(u"goodsid")}}, QStringLiteral("浏览图片"));
         }}};
    return commands + goodsBatchCommands() + QVector<frames::Command>{frames::helpCommand()};
}

const frames::PagedListRegistrar goodsList({
    .formClass = "TForm_AA_GoodsItem",
    .caption = "产品目录",
    .query = 43,
    .condition = " a.goodsid>0",
    .table = "aa_goods",
    .key = "goodsid",
    .rightItem = "22002",
    .columns = kColumns,
    .redText = frames::flagSet("useflag"),
    .searchModes = goodsSearchModes(true),
    .treeKind = 28,
    .treeKey = "goodstypeid",
    .treeLevelcode = "b.levelcode",
    .layoutForm = 20,
    .minimumSize = {835, 500},
    .commands = listCommands(),
    .marksBefore = "adjustPrices",
    .editorClass = "TForm_AA_GoodsItem_Edit",
    .exportRight = "2200209",
});

} // namespace

} // namespace vendrel::client::goods
