// SPDX-License-Identifier: GPL-3.0-or-later
// The small choosers that bill and record editors of other areas open by form class:
// 选择仓库 (a store, query 24), 选择仓位 (a storage place, query 5; opened for a store,
// the argument storeId, that store's places and those of no store) and 选择价格 (the
// named prices of a goods item, through AA_GetPrice). Each answers the chooser's
// properties "confirmed" and "chosenRow" (the chosen row's columns).
//
// The store list shows only stores in use and, for an operator with stores assigned,
// only his stores: the server narrows query 24 so for such an operator, and the
// dialog's condition names his stores as well; the bills that name a store are judged
// on the server.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/chooser.h"
#include "client/frames/pickers.h"
#include "client/session/appsrvdisp.h"

namespace vendrel::client::frames {
namespace {

// The two attributes of a store as the list shows them.
void addStoreTexts(RowSet &rows)
{
    rows.addCalculatedField({QStringLiteral("by_typeflag"), FieldType::String, 4}, [](const RowSet &rs, int storage) {
        const int f = rs.fieldIndex(u"typeflag");
        return f >= 0 && rs.storageValue(storage, f).toInt() != 0 ? QStringLiteral("废品") : QStringLiteral("良品");
    });
    rows.addCalculatedField({QStringLiteral("by_companyflag"), FieldType::String, 10}, [](const RowSet &rs,
                                                                                          int storage) {
        const int f = rs.fieldIndex(u"companyflag");
        return f >= 0 && rs.storageValue(storage, f).toInt() != 0 ? QStringLiteral("员工库") : QStringLiteral("公司库");
    });
}

// A store of waste goods is written in red.
bool wasteStore(const RowSet &rows, int row) { return rows.value(row, u"typeflag").toInt() == 1; }

const ChooserRegistrar storeChooser({
    .formClass = "TForm_AA_Store_Select1",
    .caption = "选择仓库",
    .query = kStoresQuery,
    .condition = " a.useflag=0",
    .key = "storeid",
    .columns = {{.field = "by_typeflag", .title = "属性1", .width = 40, .sortable = false},
                {.field = "by_companyflag", .title = "属性2", .width = 60, .sortable = false},
                {.field = "name", .title = "仓库", .width = 110},
                {.field = "remark", .title = "备注", .width = 160, .sortable = false}},
    .table = "aa_store",
    .emptyChoiceText = "",
    // 新增 and 修改 are not right-tested here: the store editor's save buttons follow
    // the store rights.
    .editorClass = "TForm_AA_Store_Edit",
    .redText = wasteStore,
    .ownStoresOnly = true,
    .prepareRows = addStoreTexts,
    .clientColumns = {"by_typeflag", "by_companyflag"},
    .minimumSize = {430, 500},
    .size = {430, 500},
    .reachedFrom = "the store column of the sales, purchase, stock, assembly, engineering and delivery bills",
});

// Opened for a store (the argument storeId, the goods editor's row), the storage places
// that may go with it: that store's and those of no store (the lookup window's), never
// another store's, which the save refuses.
QString placesOfTheStore(const QObject &dialog)
{
    const qint64 store = dialog.property("storeId").toLongLong();
    if (store <= 0)
        return QString();
    return QStringLiteral(" (a.storeid=%1 or a.storeid is null or a.storeid=0)").arg(store);
}

const ChooserRegistrar storeAreaChooser({
    .formClass = "TForm_AA_Storearea_Select1",
    .caption = "选择仓位",
    .query = 5,
    .searchCondition = " (a.name like '%%1%' or a.namecode like '%%1%')",
    .key = "storeareaid",
    .columns = {{.field = "name", .title = "仓位", .width = 375}},
    .table = "aa_storearea",
    .emptyChoiceText = "",
    .editorClass = "TForm_AA_BasicInfo_Edit",
    .editorArgs = {{"ListCaption", "仓位列表"},
                   {"ItemCaption", "仓位"},
                   {"TableName", "aa_storearea"},
                   {"NameField", "name"},
                   {"KeyField", "storeareaid"}},
    .argumentCondition = placesOfTheStore,
    .searchLabel = "模糊查询：",
    .searchButton = "查询(&F)",
    .minimumSize = {430, 500},
    .size = {430, 500},
    .reachedFrom = "the storage-place column of the goods editor's store grid",
});

// The price list of a goods item: AA_GetPrice in price mode 0 prepares the rows
// ("name", "price") for the bill kind (priceBillKind 0 purchase order ... 5 repair
// work order), the price column (priceColumn 0 undiscounted, 1 actual), the goods
// item (goodsId) and the partner (partnerId); they are then fetched.
bool loadPrices(ChooserDialog &d, RowSet &rows)
{
    auto arg = [&d](const char *name) { return QString::number(d.property(name).toLongLong()); };
    const WriteAnswer a = callServer([&](AppSrvDisp &disp, QVariant &) {
        QVariant in = requestOf({QStringLiteral("0"), QStringLiteral("0"), arg("priceBillKind"), arg("priceColumn"),
                                 arg("goodsId"), arg("partnerId"), clientContext().currentStaffId()});
        return disp.AA_GetPrice(in);
    });
    return a.ok && OpenDataset(rows);
}

const ChooserRegistrar priceChooser({
    .formClass = "TForm_AA_Price_Select1",
    .caption = "选择价格",
    .key = "price",
    .columns = {{.field = "name", .title = "名称", .width = 150},
                {.field = "price", .title = "价格", .width = 100, .display = Display::Number}},
    .emptyChoiceText = "",
    .loadRows = loadPrices,
    .minimumSize = {320, 400},
    .size = {320, 400},
    .reachedFrom = "the price columns of the purchase, sales and engineering bills and the work-order dispatch",
});

} // namespace
} // namespace vendrel::client::frames
