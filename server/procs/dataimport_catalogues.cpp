// SPDX-License-Identifier: GPL-3.0-or-later
// Import of catalogue rows: goods (aa_inputgoods), service items (aa_inputservice),
// machine models (aa_inputrepairmodal) and common troubles (aa_inputtrouble). Each row
// is written as its record editor writes one (see dataimport_rows.h).
//
// Rules:
// - A row without its name is refused ("<名称>不能为空！"); a goods row needs its full name
//   ("产品全称不能为空！") and its default store ("默认仓库不能为空，请重新输入！"), as the
//   goods editor does, a short name alone being no goods. An empty code draws the next
//   code of the catalogue's numbering series (goods 8, troubles 13, service items 14),
//   as the editors' automatic numbering does; a code already taken is refused
//   ("【产品编号】已存在，请重新输入！", "【编号】已存在，请重新输入！"). A model's name is
//   unique within its brand and machine category.
// - The category chosen in the wizard must be a node of its tree (0: none).
// - Units, brands, grades, colours and machine categories named by the row are found
//   by name, and added to their lists when missing and the operator may add there; the
//   default store must be a store in use ("默认仓库【…】不存在！").
// - A goods row's 属性 is 配件, 整机, 材料 or 工具 (or their numbers 0 to 3), 配件 when
//   empty; anything else refuses the row ("属性【…】不正确！"). The cost price is the stock
//   ledger's and no import sets it; no store row, no opening stock and no stock movement
//   come from an import.
// - 业务类型 of a service item is 安装, 维修 or 不限 (or 0 to 2), 不限 when empty; anything
//   else refuses the row ("业务类型【…】不正确！").
#include "server/procs/dataimport_rows.h"

#include "common/namecode.h"

using namespace vendrel;
using namespace vendrel::server;
namespace di = vendrel::server::dataimport;

namespace {

const di::List kUnits{"aa_unit", "unitid", "单位"};
const di::List kBrands{"aa_brand", "brandid", "品牌"};
const di::List kGrades{"aa_grade", "gradeid", "等级"};
const di::List kColours{"aa_color", "colorid", "颜色"};
const di::List kMachineTypes{"aa_repairtype", "repairtypeid", "机器类别"};

constexpr int kGoodsSeries = 8, kTroubleSeries = 13, kServiceSeries = 14;

const QString kNoStore = QStringLiteral("默认仓库不能为空，请重新输入！");

QString in(ProcCall &p, const char *name) { return p.text(QString::fromLatin1(name)).trimmed(); }

// A choice by its caption or its number; fallback for an empty text. Any other text
// refuses the row naming it ("<caption>【text】不正确！"), so that a choice typed wrong
// never becomes the fallback written in its place.
int choice(ProcCall &p, const QString &caption, const QString &text, const QStringList &captions, int fallback)
{
    if (text.isEmpty())
        return fallback;
    if (const qsizetype at = captions.indexOf(text); at >= 0)
        return int(at);
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 0 || n >= captions.size())
        di::refuse(p, caption + QStringLiteral("【") + text + QStringLiteral("】不正确！"));
    return n;
}

// The code of the row, or one drawn from the series when the cell was empty.
QString codeOf(ProcCall &p, const char *input, int series, const QString &table)
{
    const QString code = in(p, input);
    return code.isEmpty() ? di::drawCode(p, series, table, QStringLiteral("tablecode")) : code;
}

void requireName(ProcCall &p, const QString &name, const QString &caption)
{
    if (name.isEmpty())
        di::refuse(p, caption + QStringLiteral("不能为空！"));
}

} // namespace

VENDREL_PROCEDURE(aa_inputgoods)
{
    return di::importRow(p, [&] {
        di::requireAddRight(p, QStringLiteral("aa_goods"));
        const QString fullName = in(p, "@strfullname"), name = in(p, "@strname");
        requireName(p, fullName, QStringLiteral("产品全称"));
        const qint64 type = di::category(p, QStringLiteral("aa_goodstype"), QStringLiteral("goodstypeid"),
                                         p.integer(QStringLiteral("@iGoodsFlag")));
        const QString storeName = in(p, "@strStock");
        if (storeName.isEmpty())
            di::refuse(p, kNoStore);
        // The editor's store box lists the stores in use: a stopped one is none to choose.
        const qint64 store =
            di::existing(p, QStringLiteral("aa_store"), QStringLiteral("storeid"), QStringLiteral("name"), storeName,
                         QStringLiteral("默认仓库"), QStringLiteral("useflag = 0"));
        const QString code = codeOf(p, "@strno", kGoodsSeries, QStringLiteral("aa_goods"));
        di::Row r;
        r.text("tablecode", code)
            .text("name", name)
            .text("namecode", nameCode(name))
            .text("fullname", fullName)
            .text("providerno", in(p, "@strProviderno"))
            .integer("goodsflag",
                     choice(p, QStringLiteral("属性"), in(p, "@strGoodsFlag"), {"配件", "整机", "材料", "工具"}, 0))
            .id("goodstypeid", type)
            .text("producingarea", in(p, "@strProduct"))
            .text("goodsmodal", in(p, "@strModal"))
            .id("unitid", di::entry(p, kUnits, in(p, "@strUnit")))
            .id("brandid", di::entry(p, kBrands, in(p, "@strBrand")))
            .id("gradeid", di::entry(p, kGrades, in(p, "@strGrade")))
            .id("colorid", di::entry(p, kColours, in(p, "@strColor")))
            .id("storeid", store)
            .text("usedevice", in(p, "@strusedevice"))
            .text("barcode", in(p, "@strBarcode"))
            .text("remark", in(p, "@strRemark"));
        const QList<std::pair<const char *, const char *>> prices = {{"pprice", "@dPPrice"},
                                                                     {"sprice", "@dSPrice"},
                                                                     {"highprice", "@dHighPrice"},
                                                                     {"lowprice", "@dLowPirce"},
                                                                     {"lprice1", "@dSPrice1"},
                                                                     {"lprice2", "@dSPrice2"},
                                                                     {"lprice3", "@dSPrice3"},
                                                                     {"lprice4", "@dSPrice4"},
                                                                     {"lprice5", "@dSPrice5"},
                                                                     {"providerprice", "@dSBPrice"},
                                                                     {"expressprice1", "@dProviderPirce"},
                                                                     {"expressprice2", "@dWLPirce"}};
        for (const auto &[column, input] : prices)
            r.number(QString::fromLatin1(column), p.real(QString::fromLatin1(input)));
        for (int i = 1; i <= 5; ++i)
            r.text(QStringLiteral("userdef%1").arg(i), p.text(QStringLiteral("@strUserdef%1").arg(i)).trimmed());
        const QList<std::pair<const char *, const char *>> flags = {
            {"losestock", "@losestock"}, {"dismounting", "@dismounting"}, {"pull", "@pull"},
            {"deliver", "@deliver"},     {"install", "@install"},         {"qift", "@qift"},
            {"checksn", "@checksn"}};
        for (const auto &[column, input] : flags)
            r.integer(QString::fromLatin1(column), p.integer(QString::fromLatin1(input)) != 0 ? 1 : 0);
        di::insert(p, QStringLiteral("aa_goods"), QStringLiteral("goodsid"), r,
                   QStringLiteral("tablecode=") + di::literal(code), QStringLiteral("产品编号"));
    });
}

VENDREL_PROCEDURE(aa_inputservice)
{
    return di::importRow(p, [&] {
        const QString name = in(p, "@strname");
        requireName(p, name, QStringLiteral("名称"));
        const qint64 type = di::category(p, QStringLiteral("aa_servicetype"), QStringLiteral("servicetypeid"),
                                         p.integer(QStringLiteral("@iGoodsFlag")));
        const QString code = codeOf(p, "@strno", kServiceSeries, QStringLiteral("aa_service"));
        di::Row r;
        r.text("tablecode", code)
            .text("name", name)
            .text("namecode", nameCode(name))
            .number("customeramount", p.real(QStringLiteral("@customeramount")))
            .number("provideramount", p.real(QStringLiteral("@provideramount")))
            .number("dispatchamount", p.real(QStringLiteral("@dispatchamount")))
            .id("servicetypeid", type)
            .text("remark", in(p, "@strRemark"))
            .integer("typeflag",
                     choice(p, QStringLiteral("业务类型"), in(p, "@typeflag"), {"安装", "维修", "不限"}, 2));
        di::insert(p, QStringLiteral("aa_service"), QStringLiteral("serviceid"), r,
                   QStringLiteral("tablecode=") + di::literal(code), QStringLiteral("编号"));
    });
}

VENDREL_PROCEDURE(aa_inputrepairmodal)
{
    return di::importRow(p, [&] {
        const QString name = in(p, "@strrepairmodal");
        requireName(p, name, QStringLiteral("型号"));
        const qint64 brand = di::entry(p, kBrands, in(p, "@strbrand"));
        const qint64 type = di::entry(p, kMachineTypes, in(p, "@strrepairtype"));
        di::Row r;
        r.text("name", name)
            .text("namecode", nameCode(name))
            .id("brandid", brand)
            .id("repairtypeid", type)
            .number("infoamount", p.real(QStringLiteral("@infoamount")))
            .integer("providerdays", p.integer(QStringLiteral("@providerdays")));
        // A model is unique by name, brand and machine category (none counting as 0).
        const auto same = [](const char *column, qint64 id) {
            const QString c = QString::fromLatin1(column);
            return id == 0 ? QStringLiteral("(%1 is null or %1=0)").arg(c) : QStringLiteral("%1=%2").arg(c).arg(id);
        };
        const QString duplicate = QStringLiteral("name=") + di::literal(name) + QStringLiteral(" and ") +
                                  same("brandid", brand) + QStringLiteral(" and ") + same("repairtypeid", type);
        di::insert(p, QStringLiteral("aa_repairmodal"), QStringLiteral("repairmodalid"), r, duplicate,
                   QStringLiteral("型号"));
    });
}

VENDREL_PROCEDURE(aa_inputtrouble)
{
    return di::importRow(p, [&] {
        const QString name = in(p, "@strname");
        requireName(p, name, QStringLiteral("名称"));
        const qint64 type = di::entry(p, kMachineTypes, in(p, "@strGoodsType"));
        const QString code = codeOf(p, "@strno", kTroubleSeries, QStringLiteral("aa_trouble"));
        di::Row r;
        r.text("tablecode", code)
            .text("name", name)
            .text("namecode", nameCode(name))
            .text("repairmeasure", in(p, "@strrepairmeasure"))
            .id("repairtypeid", type)
            .text("remark", in(p, "@strRemark"));
        di::insert(p, QStringLiteral("aa_trouble"), QStringLiteral("troubleid"), r,
                   QStringLiteral("tablecode=") + di::literal(code), QStringLiteral("编号"));
    });
}
