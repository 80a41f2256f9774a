// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/goods/goodssearch.h"

namespace vendrel::client::goods {

namespace {

QString namePair(const QString &alias)
{
    return QStringLiteral(" (") + alias + QStringLiteral(".name like '%%1%' or ") + alias +
           QStringLiteral(".namecode like '%%1%')");
}

QString fuzzy(bool customFields)
{
    QString c = QStringLiteral(" (a.tablecode like '%%1%' or ");
    c += QStringLiteral(" (a.name like '%%1%' or a.fullname like '%%1%' or a.namecode like '%%1%') or");
    c += QStringLiteral(" a.producingarea like '%%1%' or");
    c += QStringLiteral(" a.goodsmodal like '%%1%'  or");
    for (const QString alias : {"e", "d", "h", "g"})
        c += namePair(alias) + QStringLiteral(" or");
    c += QStringLiteral(" a.barcode like '%%1%' or");
    if (customFields)
        for (int i = 1; i <= 5; ++i)
            c += QStringLiteral(" a.userdef") + QString::number(i) + QStringLiteral(" like '%%1%'  or");
    c += QStringLiteral(" a.remark like '%%1%')");
    return c;
}

frames::SearchMode mode(const char *caption, const QString &condition = QString())
{
    frames::SearchMode m;
    m.caption = QString::fromUtf8(caption);
    m.condition = condition;
    return m;
}

} // namespace

QVector<frames::SearchMode> goodsSearchModes(bool customFields)
{
    return {mode("按编号查询", " a.tablecode like '%%1%'"),
            mode("按原厂编号查询", " a.providerno like '%%1%'"),
            mode("按名称查询", " (a.name like '%%1%' or a.namecode like '%%1%' or a.fullname like '%%1%')"),
            mode("按产地查询", " a.producingarea like '%%1%'"),
            mode("按规格查询", " a.goodsmodal like '%%1%'"),
            mode("按单位查询", namePair(QStringLiteral("c"))),
            mode("按品牌查询", namePair(QStringLiteral("d"))),
            mode("按默认厂商查询", namePair(QStringLiteral("h"))),
            mode("按默认仓库查询", namePair(QStringLiteral("g"))),
            mode("按条码查询", " a.barcode like '%%1%' "),
            mode("按备注查询", " a.remark like '%%1%' "),
            mode("按名称规格查询", " a.namecode+dbo.aa_getnamecode(a.goodsmodal) like '%%1%' "),
            mode("模糊查询", fuzzy(customFields)),
            mode("显示全部")};
}

} // namespace vendrel::client::goods
