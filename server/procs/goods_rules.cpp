// SPDX-License-Identifier: GPL-3.0-or-later
// The goods tables' rules (server/procs/goods_rules.h).
//
// Business rules written down:
// - A goods SET list holds values and price formulas only. A formula sets an adjustable
//   price (or costprice2, highenvironmental) from a base price, null counting as 0, by
//   + - * or / and a number; "/" by zero is refused, and so is a result that its column
//   cannot hold for any of the goods changed. by_newprice is the latest audited purchase
//   price, computed per goods by the server. updatetime and updateopid are the server's
//   stamps. Holders of 2200307 without 2200204 change prices only.
// - A goods names an existing class and brand (or none: null or 0) and one of the four
//   attributes 0 配件, 1 整机, 2 材料, 3 工具, and its commission and rebate modes are 0
//   none, 1 按金额 or 2 按比例, checked for the columns a write names.
//   A write that names the code, the full name or the default store leaves a code (a
//   changed one more than blanks), a full name and an existing store.
// - A goods with stock in any store keeps its serial-number flag (checksn): its stock
//   came in and leaves with serial records or without them, as the flag stood then.
//   Nor is the flag cleared while serial records of the goods are in stock (its stock
//   may have left before their outbound serial bill): only the flag lets them go out.
// - A goods is deleted only when nothing uses it: no stock in any store, no movement
//   in the journal, no open bill line, no registered use (machine models, other goods'
//   parts, contracts, promotion plans); its zero-stock store rows, its parts rows and
//   its pictures go with it.
// - A store row with stock is not deleted. Its goods and store are fixed once it exists,
//   and a goods has one row per store (a second is refused, naming the store).
//   Its opening figures post an opening movement, and may be set or changed only while
//   the goods has no other journal line in that store (after that they would add stock
//   at a chosen cost outside any bill).
// - A part is a goods on file, never the goods itself, nor a goods among whose parts (or
//   theirs, all the way down) the goods is already; its rated quantity is above 0.
// - A store row is of a store on file, and its storage place (if any) one of that store.
// - A stored price rule adjusts one of the 14 prices from one of the 16 bases by "+" or
//   "*" with an operand of at least 0, and its formula says exactly that.
#include "server/procs/goods_rules.h"

#include "common/decimal.h"
#include "server/core/gatecache.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/stockledger.h"
#include "server/core/storage.h"

namespace vendrel::server::goods {

namespace {

const QString kNewPrice = QStringLiteral("by_newprice");
const QString kInUse = QStringLiteral("产品【%1】已被%2使用，不能删除！");
const QString kHasStock = QStringLiteral("产品【%1】还有库存，不能删除！");
const QString kHasMovements = QStringLiteral("产品【%1】已有出入库记录，不能删除！");
const QString kOpenLine = QStringLiteral("产品【%1】已被%2【%3】使用，不能删除！");
const QString kStoreRowTwice = QStringLiteral("仓库【%1】重复，请修改！");
const QString kStoreRowStock = QStringLiteral("仓库【%1】中还有该产品的库存，不能删除！");
const QString kOpeningClosed = QStringLiteral("产品【%1】在仓库【%2】中已有出入库记录，不能再修改期初库存！");
const QString kPartIsGoods = QStringLiteral("拆装关系中的配件不能是产品本身！");
const QString kPartQty = QStringLiteral("拆装关系中的额定数量必须大于0！");
const QString kPartMissing = QStringLiteral("拆装关系中的配件不存在，请重新选择！");
const QString kAreaElsewhere = QStringLiteral("仓位不属于该仓库，请重新选择！");
const QString kNegativeLimit = QStringLiteral("最大库存和最小库存不能小于0！");
const QString kLimitsCrossed = QStringLiteral("最小库存不能大于最大库存！");
const QString kPartLoop = QStringLiteral("配件【%1】的拆装关系中已有产品【%2】，不能互为配件！");
const QString kRuleTarget = QStringLiteral("需调价的价格不正确！");
const QString kRuleBase = QStringLiteral("使用基准价格不正确！");
const QString kRuleOperator = QStringLiteral("运算符只能是“+”或“*”！");
const QString kRuleOperand = QStringLiteral("运算值不能小于0！");
const QString kRuleFormula = QStringLiteral("调价公式与调价设置不一致！");
const QString kNoClass = QStringLiteral("该类别不存在，请重新选择！");
const QString kNoBrand = QStringLiteral("该品牌不存在，请重新选择！");
const QString kNoUnit = QStringLiteral("该单位不存在，请重新选择！");
const QString kNoGrade = QStringLiteral("该等级不存在，请重新选择！");
const QString kNoColour = QStringLiteral("该颜色不存在，请重新选择！");
const QString kNoManufacturer = QStringLiteral("该默认厂商不存在，请重新选择！");
const QString kBadKind = QStringLiteral("产品属性只能是配件、整机、材料或工具！");
const QString kBadDispatchMode = QStringLiteral("提成方式不正确，请重新选择！");
const QString kBadPurchaseRebateMode = QStringLiteral("采购返利不正确，请重新选择！");
const QString kBadSaleRebateMode = QStringLiteral("批发返利不正确，请重新选择！");
const QString kNoCode = QStringLiteral("产品编号不能为空！");
const QString kNoFullName = QStringLiteral("产品全称不能为空！");
const QString kNoStore = QStringLiteral("默认仓库不能为空，请重新输入！");
const QString kNoSuchStore = QStringLiteral("该仓库不存在，请重新选择！");
const QString kStoppedStore = QStringLiteral("该仓库已停用，请重新选择！");
const QString kStoppedManufacturer = QStringLiteral("该默认厂商已停用，请重新选择！");
const QString kPriceTooLarge = QStringLiteral("产品【%1】调价后的%2太大！");
const QString kPriceBelowZero = QStringLiteral("产品【%1】调价后的%2小于0！");
const QString kWarrantyNegative = QStringLiteral("保修期(天)不能小于0，请重新输入！");
const QString kPriceNegative = QStringLiteral("%1不能小于0，请重新输入！");
const QString kSerialFlagWithStock = QStringLiteral("产品【%1】还有库存，不能修改序列号管理标志！");
const QString kSerialFlagWithSerials = QStringLiteral("产品【%1】还有在库序列号，不能取消序列号管理标志！");

// Uses of a goods known to this area; later areas declare theirs as references to
// aa_goods (tables::ReferenceRegistrar) beside their tables.
const tables::ReferenceRegistrar kUses({
    {.table = "aa_goods", .by = "aa_repairmodal", .column = "goodsid", .use = "机器型号"},
    {.table = "aa_goods", .by = "aa_dismountingconfig", .column = "goodsid2", .use = "其他产品的拆装关系"},
    {.table = "aa_goods", .by = "oa_draftcontractdetail", .column = "goodsid", .use = "合同"},
    {.table = "aa_goods", .by = "sp_promotionplandetail", .column = "goodsid", .use = "促销方案"},
    {.table = "aa_goods", .by = "aa_goodsdetail", .column = "goodsid", .use = "派工单"},
    {.table = "aa_goods", .by = "st_stockjournal", .column = "goodsid", .use = "库存流水"},
});

bool listed(const QStringList &list, const QString &name) { return list.contains(name, Qt::CaseInsensitive); }

QString priceColumnOf(const QString &caption, bool adjustableOnly)
{
    for (const PriceCaption &c : priceCaptions())
        if (caption == QString::fromUtf8(c.caption) && (c.adjustable || !adjustableOnly))
            return QString::fromLatin1(c.column);
    return QString();
}

// The rendered right-hand side of a price formula for the column.
QString formulaSql(ProcCall &p, const gate::Gate &g, const gate::Assignment &a, QVariantList *params)
{
    const db::Dialect &d = p.db.dialect();
    const QString base = a.baseIsColumn ? d.quoteIdent(a.base)
                                        : openlines::latestPurchasePrice(d.quoteIdent(QStringLiteral("aa_goods")) +
                                                                         QStringLiteral(".goodsid"));
    const gate::Catalogue::Table *t = g.catalogue().table(QStringLiteral("aa_goods"));
    const gate::Column *c = t ? t->column(a.column.toLower()) : nullptr;
    const int scale = c && c->scale >= 0 ? c->scale : 2;
    const QString operand = d.isPostgres() ? QStringLiteral("cast(? as numeric)") : QStringLiteral("?");
    *params << (d.isPostgres() ? QVariant(a.operand) : QVariant(a.operand.toDouble()));
    return QStringLiteral("round(coalesce(%1, 0) %2 %3, %4)").arg(base, QString(a.op), operand).arg(scale);
}

QString inList(const QList<qint64> &ids)
{
    QStringList s;
    for (qint64 id : ids)
        s << QString::number(id);
    return s.join(QLatin1Char(','));
}

// Empty while the goods has no journal line in the store but the row's own opening
// movement; else the refusal naming both.
QString openingClosed(db::Connection &db, qint64 partStoreId, qint64 goods, qint64 store)
{
    const qint64 others = db.scalar(QStringLiteral("select count(*) from st_stockjournal where goodsid = ? and storeid = ? "
                                                   "and not (family = ? and kind = 0 and billid = ?)"),
                                    {goods, store, stock::kOpeningFamily, partStoreId})
                              .toLongLong();
    if (others == 0)
        return QString();
    const RowPacket names = db.query(QStringLiteral("select coalesce(g.fullname, g.name), s.name from aa_goods g, aa_store s "
                                                    "where g.goodsid = ? and s.storeid = ?"),
                                     {goods, store});
    return names.rows.isEmpty() ? kOpeningClosed.arg(goods).arg(store)
                                : kOpeningClosed.arg(names.rows.first().value(0).toString(), names.rows.first().value(1).toString());
}

} // namespace

const QList<PriceCaption> &priceCaptions()
{
    static const QList<PriceCaption> list = {
        {"参考进价", "pprice", true},       {"参考售价", "sprice", true},        {"最高进价", "highprice", true},
        {"最低售价", "lowprice", true},     {"批发价1", "lprice1", true},        {"批发价2", "lprice2", true},
        {"批发价3", "lprice3", true},       {"批发价4", "lprice4", true},        {"批发价5", "lprice5", true},
        {"保内价", "providerprice", true},  {"厂商配送价", "expressprice1", true}, {"物流配送价", "expressprice2", true},
        {"下乡补贴", "highsubsidy", true},  {"以旧换新", "highchange", true},     {"成本单价", "costprice", false},
        {"最新进价", "by_newprice", false},
    };
    return list;
}

const QStringList &formulaTargets()
{
    static const QStringList list = [] {
        QStringList l;
        for (const PriceCaption &c : priceCaptions())
            if (c.adjustable)
                l << QString::fromLatin1(c.column);
        return l << QStringLiteral("costprice2") << QStringLiteral("highenvironmental");
    }();
    return list;
}

const QStringList &formulaBases()
{
    static const QStringList list = [] {
        QStringList l;
        for (const PriceCaption &c : priceCaptions())
            l << QString::fromLatin1(c.column);
        return l << QStringLiteral("highenvironmental");
    }();
    return list;
}

QString canonicalFormula(const QString &column1, const QString &column2, const QString &separator, const QString &price)
{
    return column1 + QStringLiteral("=isnull(") + column2 + QStringLiteral(",0)") + separator + price;
}

gate::Fragment readGoodsSetList(ProcCall &p, const gate::Gate &g, const tables::Rule &r, const QString &text)
{
    const gate::Assignments list = g.assignments(r.table, text, {kNewPrice});
    if (!list && (list.tooLongAt >= 0 || list.tooLargeAt >= 0 || list.notNumberAt >= 0 || list.notDateAt >= 0))
        throw ValueBeyondColumn(QStringLiteral("SET list refused: ") + list.reason,
                                list.tooLongAt >= 0     ? kTextTooLong
                                : list.tooLargeAt >= 0  ? kNumberTooLarge
                                : list.notNumberAt >= 0 ? kNotANumber
                                                        : kNotADate,
                                list.tooLongColumn);
    if (!list)
        throw tables::WriteRefused(QStringLiteral("SET list refused: ") + list.reason);
    const bool general = tables::operatorOf(p.session, p.db).holds(QStringLiteral("2200204"));
    gate::Fragment out;
    out.ok = true;
    QStringList parts;
    for (const gate::Assignment &a : list.items) {
        const bool price = listed(formulaTargets(), a.column);
        if (a.kind == gate::Assignment::Kind::Formula) {
            if (!price)
                throw tables::WriteRefused(QStringLiteral("SET list refused: a formula for '%1', which is no adjustable price")
                                               .arg(a.column.toLower()));
            if (!listed(formulaBases(), a.base))
                throw tables::WriteRefused(
                    QStringLiteral("SET list refused: base '%1' is no price").arg(a.base.toLower().left(40)));
            parts << p.db.dialect().quoteIdent(a.column) + QStringLiteral(" = ") + formulaSql(p, g, a, &out.params);
        } else {
            if (!price && !general && !listed(r.stamps, a.column))
                throw tables::WriteRefused(
                    QStringLiteral("SET list refused: column '%1' is no price (2200204 needed)").arg(a.column.toLower()));
            parts << p.db.dialect().quoteIdent(a.column) + QStringLiteral(" = ") + a.sql;
            out.params += a.params;
        }
        out.names << a.column;
    }
    out.sql = parts.join(QStringLiteral(", "));
    return out;
}

QString formulasWithinColumns(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Change || w.keys.isEmpty() || !w.p.has(QStringLiteral("@strFldContent")))
        return QString();
    ProcCall &p = w.p;
    auto g = gatecache::forConnection(p.db);
    const gate::Catalogue::Table *t = g->catalogue().table(QStringLiteral("aa_goods"));
    const gate::Assignments list =
        g->assignments(QStringLiteral("aa_goods"), p.text(QStringLiteral("@strFldContent")), {kNewPrice});
    if (!t || !list)
        return QString(); // the SET reader refused it already
    QList<qint64> ids;
    for (const QVariant &k : w.keys)
        ids << k.toLongLong();
    for (const gate::Assignment &a : list.items) {
        const gate::Column *c = t->column(a.column.toLower());
        if (a.kind != gate::Assignment::Kind::Formula || !c || c->precision <= 0 || c->scale < 0)
            continue;
        QVariantList params;
        const QString value = formulaSql(p, *g, a, &params);
        // Whole digits the column holds: 10^(precision - scale) is beyond it.
        const QString limit = QLatin1Char('1') + QString(c->precision - c->scale, QLatin1Char('0'));
        const auto first = [&](const QString &wrong) {
            const RowPacket found =
                p.db.query(QStringLiteral("select coalesce(fullname, name, tablecode) from aa_goods "
                                          "where goodsid in (%1) and %2 order by goodsid")
                                   .arg(inList(ids), wrong) +
                               p.db.dialect().limit(1),
                           params);
            return found.rows.isEmpty() ? QString() : found.rows.first().value(0).toString();
        };
        const auto caption = [&] {
            static const QList<PriceCaption> others = {{"保外成本价", "costprice2", true},
                                                       {"节能补贴", "highenvironmental", true}};
            QString text = a.column.toLower();
            for (const QList<PriceCaption> *captions : {&priceCaptions(), &others})
                for (const PriceCaption &pc : *captions)
                    if (text == QLatin1String(pc.column))
                        text = QString::fromUtf8(pc.caption);
            return text;
        };
        if (const QString goods = first(QStringLiteral("abs(%1) >= %2").arg(value, limit)); !goods.isEmpty())
            return kPriceTooLarge.arg(goods, caption());
        // A price lowered by more than it was ("参考售价 = 参考进价 - 50" on a goods bought
        // at 30) is no price.
        if (const QString goods = first(value + QStringLiteral(" < 0")); !goods.isEmpty())
            return kPriceBelowZero.arg(goods, caption());
    }
    return QString();
}

QString serialFlagKept(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Change || w.keys.isEmpty() || !listed(w.names, QStringLiteral("checksn")) ||
        !w.p.has(QStringLiteral("@strFldContent")))
        return QString();
    ProcCall &p = w.p;
    auto g = gatecache::forConnection(p.db);
    const gate::Assignments list =
        g->assignments(QStringLiteral("aa_goods"), p.text(QStringLiteral("@strFldContent")), {kNewPrice});
    if (!list)
        return QString(); // the SET reader refuses it
    for (const gate::Assignment &a : list.items) {
        if (a.kind != gate::Assignment::Kind::Value || a.column.compare(QLatin1String("checksn"), Qt::CaseInsensitive))
            continue;
        // The flag as it would be stored (the gate reads flag values as 0 or 1).
        const int flag = a.value.toLongLong() != 0 ? 1 : 0;
        const RowPacket moved = p.db.query(
            QStringLiteral("select coalesce(g.tablecode, g.name) from aa_goods g where g.goodsid in (%1) and "
                           "coalesce(g.checksn, 0) <> ? and exists (select 1 from aa_partstore s where s.goodsid = "
                           "g.goodsid and s.stock <> 0)")
                    .arg(tables::keyList(w.keys)) +
                p.db.dialect().limit(1),
            {flag});
        if (!moved.rows.isEmpty())
            return kSerialFlagWithStock.arg(moved.rows.first().value(0).toString());
        if (flag != 0)
            continue;
        const RowPacket numbered = p.db.query(
            QStringLiteral("select coalesce(g.tablecode, g.name) from aa_goods g where g.goodsid in (%1) and "
                           "coalesce(g.checksn, 0) <> 0 and exists (select 1 from st_goodssn1detail n where "
                           "n.goodsid = g.goodsid and n.billstate = 0)")
                .arg(tables::keyList(w.keys)) +
            p.db.dialect().limit(1));
        if (!numbered.rows.isEmpty())
            return kSerialFlagWithSerials.arg(numbered.rows.first().value(0).toString());
    }
    return QString();
}

QString beforeGoodsWrite(const tables::RowWrite &w)
{
    if (w.op == tables::Op::Change) {
        if (const QString why = serialFlagKept(w); !why.isEmpty())
            return why;
        return formulasWithinColumns(w);
    }
    return beforeGoodsDelete(w);
}

QString beforeGoodsDelete(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Delete || w.keys.isEmpty())
        return QString();
    ProcCall &p = w.p;
    auto g = gatecache::forConnection(p.db);
    const QList<tables::Reference> refs = tables::Registry::instance().references(QStringLiteral("aa_goods"));
    QList<qint64> ids;
    for (const QVariant &key : w.keys) {
        const qint64 id = key.toLongLong();
        const QString code =
            p.db.scalar(QStringLiteral("select tablecode from aa_goods where goodsid = ?"), {id}).toString();
        ids << id;
        if (p.db.scalar(QStringLiteral("select count(*) from aa_partstore where goodsid = ? and stock <> 0"), {id}).toLongLong())
            return kHasStock.arg(code);
        if (p.db.scalar(QStringLiteral("select count(*) from st_stockjournal where goodsid = ?"), {id}).toLongLong())
            return kHasMovements.arg(code);
        if (const auto open = openlines::firstOpenLine(p.db, id))
            return kOpenLine.arg(code, open->billType.isEmpty() ? QStringLiteral("单据") : open->billType, open->billCode);
        for (const tables::Reference &u : refs) {
            // The area that keeps this table is not in this account set yet.
            const gate::Catalogue::Table *t = g->catalogue().table(u.by.toLower());
            if (!t || !t->column(u.column.toLower()))
                continue;
            const QString sql = QStringLiteral("select count(*) from %1 where %2 = ?")
                                    .arg(p.db.dialect().quoteIdent(t->name), u.column.toLower());
            if (p.db.scalar(sql, {id}).toLongLong())
                return kInUse.arg(code, u.use);
        }
    }
    p.db.exec(QStringLiteral("delete from aa_partstore where goodsid in (%1)").arg(inList(ids)));
    p.db.exec(QStringLiteral("delete from aa_dismountingconfig where goodsid in (%1)").arg(inList(ids)));
    storage::dropOwnerPictures(p, storage::GoodsPicture, w.keys);
    return QString();
}

QString goodsNamesHold(const tables::RowWrite &w)
{
    if ((w.op != tables::Op::Add && w.op != tables::Op::Change) || w.keys.isEmpty())
        return QString();
    static const struct {
        const char *column;
        const char *wrong; // over the goods row g
        const QString &refusal;
    } kNames[] = {
        {"goodstypeid",
         "g.goodstypeid <> 0 and not exists (select 1 from aa_goodstype t where t.goodstypeid = g.goodstypeid)",
         kNoClass},
        {"brandid", "g.brandid <> 0 and not exists (select 1 from aa_brand b where b.brandid = g.brandid)", kNoBrand},
        // The unit, grade, colour and default manufacturer: one on file or none (another
        // clerk may have deleted the one the editor offered; the goods would name no row,
        // its lists and bills would show no unit, and no delete could keep it any more).
        {"unitid", "g.unitid <> 0 and not exists (select 1 from aa_unit u where u.unitid = g.unitid)", kNoUnit},
        {"gradeid", "g.gradeid <> 0 and not exists (select 1 from aa_grade r where r.gradeid = g.gradeid)", kNoGrade},
        {"colorid", "g.colorid <> 0 and not exists (select 1 from aa_color c where c.colorid = g.colorid)", kNoColour},
        {"providerid", "g.providerid <> 0 and not exists (select 1 from aa_company m where m.companyid = g.providerid)",
         kNoManufacturer},
        // The default manufacturer and store the editor offers: manufacturers and stores
        // in use (a customer is no manufacturer; one stopped meanwhile is refused).
        {"providerid",
         "g.providerid <> 0 and exists (select 1 from aa_company m where m.companyid = g.providerid and "
         "coalesce(m.provider, 0) = 0)",
         kNoManufacturer},
        {"providerid",
         "g.providerid <> 0 and exists (select 1 from aa_company m where m.companyid = g.providerid and "
         "coalesce(m.useflag, 0) <> 0)",
         kStoppedManufacturer},
        {"goodsflag", "g.goodsflag not in (0, 1, 2, 3)", kBadKind},
        // The modes of the commission and the two rebates: 0 none, 1 按金额, 2 按比例.
        {"dispatchflag", "g.dispatchflag not in (0, 1, 2)", kBadDispatchMode},
        {"prebatesflag", "g.prebatesflag not in (0, 1, 2)", kBadPurchaseRebateMode},
        {"srebatesflag", "g.srebatesflag not in (0, 1, 2)", kBadSaleRebateMode},
        // What the editor requires: a code and a full name (blanks are a text there,
        // except in a changed code), and a default store that exists.
        {"tablecode", "g.tablecode is null or g.tablecode = ''", kNoCode},
        {"fullname", "g.fullname is null or g.fullname = ''", kNoFullName},
        {"storeid", "g.storeid is null or g.storeid <= 0", kNoStore},
        {"storeid", "not exists (select 1 from aa_store s where s.storeid = g.storeid)", kNoSuchStore},
        {"storeid", "exists (select 1 from aa_store s where s.storeid = g.storeid and coalesce(s.useflag, 0) <> 0)",
         kStoppedStore},
    };
    QList<qint64> ids;
    for (const QVariant &k : w.keys)
        ids << k.toLongLong();
    // A changed code is a code only when it is more than blanks (the editor's check).
    if (w.op == tables::Op::Change && listed(w.names, QStringLiteral("tablecode")) &&
        w.p.db.scalar(
                  QStringLiteral("select count(*) from aa_goods g where g.goodsid in (%1) and trim(g.tablecode) = ''")
                      .arg(inList(ids)))
                .toLongLong() > 0)
        return kNoCode;
    // The prices a formula may set are no prices below 0 when typed either (a 参考售价
    // of -5 put a goods on a bill at a price it paid the customer), by the editor's
    // captions.
    static const struct {
        const char *column, *caption;
    } kPrices[] = {
        {"pprice", "参考进价"},       {"sprice", "参考售价"},          {"highprice", "最高进价"},
        {"lowprice", "最低售价"},     {"lprice1", "批发价1"},          {"lprice2", "批发价2"},
        {"lprice3", "批发价3"},       {"lprice4", "批发价4"},          {"lprice5", "批发价5"},
        {"providerprice", "保内价"},  {"expressprice1", "厂商配送价"}, {"expressprice2", "物流配送价"},
        {"highsubsidy", "下乡补贴"},  {"highchange", "换新补贴"},      {"highenvironmental", "节能补贴"},
        {"costprice2", "保外成本价"},
    };
    // The warranty days, as the editor keeps them, none below 0 either: the first of the
    // named columns below 0 on any row written, in one read.
    QStringList below;
    QStringList refusals;
    if (listed(w.names, QStringLiteral("providerdays"))) {
        below << QStringLiteral("g.providerdays < 0");
        refusals << kWarrantyNegative;
    }
    for (const auto &price : kPrices)
        if (listed(w.names, QString::fromLatin1(price.column))) {
            below << QStringLiteral("g.%1 < 0").arg(QString::fromLatin1(price.column));
            refusals << kPriceNegative.arg(QString::fromUtf8(price.caption));
        }
    if (!below.isEmpty()) {
        QString first = QStringLiteral("case");
        for (int i = 0; i < below.size(); ++i)
            first += QStringLiteral(" when %1 then %2").arg(below[i]).arg(i);
        first += QStringLiteral(" end");
        const QVariant hit = w.p.db.scalar(
            QStringLiteral("select min(%1) from aa_goods g where g.goodsid in (%2)").arg(first, inList(ids)));
        if (!hit.isNull())
            return refusals.value(hit.toInt());
    }
    for (const auto &n : kNames)
        if (listed(w.names, QString::fromLatin1(n.column)) &&
            w.p.db.scalar(QStringLiteral("select count(*) from aa_goods g where g.goodsid in (%1) and (%2)")
                              .arg(inList(ids), QString::fromLatin1(n.wrong)))
                    .toLongLong() > 0)
            return n.refusal;
    return QString();
}

QString storeRowClash(ProcCall &p, const QString &clash, const QVariantList &params)
{
    const RowPacket rows =
        p.db.query(QStringLiteral("select b.storeid, s.name from aa_partstore b left join aa_store s on s.storeid = "
                                  "b.storeid where ") +
                       clash + p.db.dialect().limit(1),
                   params);
    if (rows.rows.isEmpty())
        return kStoreRowTwice.arg(QString());
    const auto &r = rows.rows.first();
    return kStoreRowTwice.arg(r.value(1).isNull() ? r.value(0).toString() : r.value(1).toString());
}

QString beforeStoreRowDelete(const tables::RowWrite &w)
{
    if (w.op != tables::Op::Delete)
        return QString();
    for (const QVariant &key : w.keys) {
        const RowPacket rows = w.p.db.query(QStringLiteral("select b.name from aa_partstore a join aa_store b on "
                                                           "b.storeid = a.storeid where a.partstoreid = ? and a.stock <> 0"),
                                            {key});
        if (!rows.rows.isEmpty())
            return kStoreRowStock.arg(rows.rows.first().value(0).toString());
    }
    return QString();
}

QString openingCostRefusal(const tables::RowWrite &w)
{
    if (!w.who.restrictedBy(QStringLiteral("2702602")))
        return QString();
    for (const QString &n : w.names)
        if (n.compare(QLatin1String("startcost"), Qt::CaseInsensitive) == 0)
            return kNoRight;
    return QString();
}

QString postOpeningStock(const tables::RowWrite &w)
{
    ProcCall &p = w.p;
    for (const QVariant &key : w.keys) {
        const RowPacket rows = p.db.query(
            QStringLiteral("select goodsid, storeid, startstock, startcost from aa_partstore where partstoreid = ?"), {key});
        if (rows.rows.isEmpty())
            continue;
        const auto &r = rows.rows.first();
        const qint64 id = key.toLongLong();
        const Decimal qty = Decimal::fromVariant(r.value(2)).rounded(Decimal::kQuantityPlaces);
        const Decimal cost = Decimal::fromVariant(r.value(3)).rounded(Decimal::kPricePlaces);
        const RowPacket posted = p.db.query(
            QStringLiteral("select qty, price from st_stockjournal where family = ? and kind = 0 and billid = ?"),
            {stock::kOpeningFamily, id});
        if (posted.rows.size() == 1 && Decimal::fromVariant(posted.rows.first().value(0)) == qty &&
            (qty.isNegative() || Decimal::fromVariant(posted.rows.first().value(1)) == cost))
            continue; // posted as it stands
        if (posted.rows.isEmpty() && qty.isZero())
            continue;
        if (const QString why = openingClosed(p.db, id, r.value(0).toLongLong(), r.value(1).toLongLong()); !why.isEmpty())
            return why;
        if (!posted.rows.isEmpty())
            if (const QString why = stock::reverse(p, stock::kOpeningFamily, 0, id); !why.isEmpty())
                return why;
        if (!qty.isZero()) {
            stock::Movement m;
            m.family = stock::kOpeningFamily;
            m.billId = id;
            m.rowId = id;
            m.goodsId = r.value(0).toLongLong();
            m.storeId = r.value(1).toLongLong();
            m.qty = qty;
            m.price = cost;
            if (const QString why = stock::post(p, m); !why.isEmpty())
                return why;
        }
        p.db.exec(QStringLiteral("update aa_partstore set startstate = ? where partstoreid = ?"), {qty.isZero() ? 0 : 1, id});
    }
    return QString();
}

QString partsHold(db::Connection &db)
{
    if (db.scalar(QStringLiteral("select count(*) from aa_dismountingconfig where goodsid2 = goodsid")).toLongLong())
        return kPartIsGoods;
    if (db.scalar(QStringLiteral("select count(*) from aa_dismountingconfig where qty <= 0")).toLongLong())
        return kPartQty;
    return QString();
}

QString storeRowsHold(const tables::RowWrite &w)
{
    if ((w.op != tables::Op::Add && w.op != tables::Op::Change) || w.keys.isEmpty())
        return QString();
    QList<qint64> ids;
    for (const QVariant &k : w.keys)
        ids << k.toLongLong();
    const auto any = [&](const QString &wrong) {
        return w.p.db
                   .scalar(QStringLiteral("select count(*) from aa_partstore r where r.partstoreid in (%1) and (%2)")
                               .arg(inList(ids), wrong))
                   .toLongLong() > 0;
    };
    if (w.op == tables::Op::Add &&
        any(QStringLiteral("not exists (select 1 from aa_store s where s.storeid = r.storeid)")))
        return kNoSuchStore;
    // A place of the row's store, or one of no store (the lookup window's places, which
    // name none, serve every store); never one of another store or none on file.
    if (listed(w.names, QStringLiteral("storeareaid")) &&
        any(QStringLiteral("r.storeareaid <> 0 and not exists (select 1 from aa_storearea a where a.storeareaid = "
                           "r.storeareaid and (a.storeid = r.storeid or coalesce(a.storeid, 0) = 0))")))
        return kAreaElsewhere;
    // The limits a write names: none below 0 (a maximum of -1 put every stock above it),
    // and a minimum not above a maximum that is set (0 is no limit).
    if (listed(w.names, QStringLiteral("minstock")) || listed(w.names, QStringLiteral("maxstock"))) {
        if (any(QStringLiteral("r.minstock < 0 or r.maxstock < 0")))
            return kNegativeLimit;
        if (any(QStringLiteral("r.maxstock <> 0 and r.minstock > r.maxstock")))
            return kLimitsCrossed;
    }
    return QString();
}

QString partsWithoutLoop(const tables::RowWrite &w)
{
    if ((w.op != tables::Op::Add && w.op != tables::Op::Change) || w.keys.isEmpty())
        return QString();
    db::Connection &db = w.p.db;
    {
        QList<qint64> ids;
        for (const QVariant &k : w.keys)
            ids << k.toLongLong();
        if (db.scalar(QStringLiteral("select count(*) from aa_dismountingconfig d where d.dismountingconfigid in (%1) "
                                     "and not exists (select 1 from aa_goods g where g.goodsid = d.goodsid2)")
                          .arg(inList(ids)))
                .toLongLong() > 0)
            return kPartMissing;
    }
    const QString start = db.dialect().isPostgres() ? QStringLiteral("cast(? as integer)") : QStringLiteral("?");
    for (const QVariant &key : w.keys) {
        const RowPacket row = db.query(
            QStringLiteral("select goodsid, goodsid2 from aa_dismountingconfig where dismountingconfigid = ?"), {key});
        if (row.rows.isEmpty())
            continue;
        const qint64 head = row.rows.first().value(0).toLongLong(), part = row.rows.first().value(1).toLongLong();
        if (head == part)
            continue; // the goods itself: partsHold's refusal
        // The goods reached from the part through the parts lists; union stops at a
        // goods reached before.
        const qint64 back = db.scalar(QStringLiteral("with recursive down (goodsid) as (select %1 union select "
                                                     "d.goodsid2 from aa_dismountingconfig d join down on d.goodsid = "
                                                     "down.goodsid) select count(*) from down where goodsid = ?")
                                          .arg(start),
                                      {part, head})
                                .toLongLong();
        if (back == 0)
            continue;
        const auto codeOf = [&db](qint64 goods) {
            const QString code =
                db.scalar(QStringLiteral("select coalesce(tablecode, name) from aa_goods where goodsid = ?"), {goods})
                    .toString();
            return code.isEmpty() ? QString::number(goods) : code;
        };
        return kPartLoop.arg(codeOf(part), codeOf(head));
    }
    return QString();
}

QString canonicalPriceRule(const tables::RowWrite &w)
{
    ProcCall &p = w.p;
    auto g = gatecache::forConnection(p.db);
    for (const QVariant &key : w.keys) {
        const RowPacket rows = p.db.query(QStringLiteral("select pricename1, pricename2, separator, price, formula from "
                                                         "aa_goodsadjustconfig where goodsadjustconfigid = ?"),
                                          {key});
        if (rows.rows.isEmpty())
            continue;
        const auto &r = rows.rows.first();
        const QString target = priceColumnOf(r.value(0).toString(), true);
        const QString base = priceColumnOf(r.value(1).toString(), false);
        const QString separator = r.value(2).toString().trimmed();
        const Decimal price = Decimal::fromVariant(r.value(3));
        if (target.isEmpty())
            return kRuleTarget;
        if (base.isEmpty())
            return kRuleBase;
        if (separator != QLatin1String("+") && separator != QLatin1String("*"))
            return kRuleOperator;
        if (price.isNegative())
            return kRuleOperand;
        // The rule's formula is only kept here, not applied: its base may be a cost that
        // is withheld from the operator (gate::ScopedWithheld lifted).
        const gate::ScopedWithheld stored{gate::ScopedWithheld::Test()};
        const gate::Assignments f = g->assignments(QStringLiteral("aa_goods"), r.value(4).toString(), {kNewPrice});
        if (!f || f.items.size() != 1 || f.items.first().kind != gate::Assignment::Kind::Formula)
            return kRuleFormula;
        const gate::Assignment &a = f.items.first();
        if (a.column.compare(target, Qt::CaseInsensitive) != 0 || a.base.compare(base, Qt::CaseInsensitive) != 0 ||
            QString(a.op) != separator || Decimal::parse(a.operand) != price)
            return kRuleFormula;
        p.db.exec(QStringLiteral("update aa_goodsadjustconfig set formula = ?, separator = ? where goodsadjustconfigid = ?"),
                  {canonicalFormula(target, base, separator, price.toString()), separator, key});
    }
    return QString();
}

} // namespace vendrel::server::goods
