// SPDX-License-Identifier: GPL-3.0-or-later
#include "accountsettings.h"

#include "platform/db/keptvalues.h"
#include "server/core/tableregistry.h"

#include <QHash>

namespace vendrel::server {

namespace {

using SettingsRow = QHash<QString, QVariant>; // lower-case column -> value

db::KeptValues<SettingsRow> &keptSettings()
{
    // Built on the first call, once even if several threads arrive together, and then shared by
    // all callers for the life of the process.
    static db::KeptValues<SettingsRow> kept({QStringLiteral("xt_accountset")});
    return kept;
}

// The numeric settings with their captions in the settings dialog and their least values.
struct SettingNumber {
    const char *column;
    const char *caption;
    int least;
};
const SettingNumber kSettingNumbers[] = {
    {"pagecount", "分页大小", 1},        {"purchaserate", "采购税率", 0},
    {"salerate", "销售税率", 0},         {"saleintegralnorm", "销售积分", 0},
    {"repairdays", "维保天数", 0},       {"repairtimelimit", "维修时限", 0},
    {"installtimelimit", "安装时限", 0}, {"sysidlemin", "离开锁定", 0},
    {"smsextraction", "短信发送", 0},    {"pausecoefficient", "效率系数", 0},
    {"providerahead", "保内到期", 0},    {"repairahead", "维保到期", 0},
    {"ppahead", "采购订单", 0},          {"ssahead", "销售订单", 0},
    {"birthdayahead", "生日提醒", 0},    {"chargeahead", "账款到期", 0},
    {"repairorderahead", "预约维修", 0}, {"installorderahead", "预约安装", 0},
    {"promotionalvisit", "促销拜访", 0}, {"warningserviceparts", "预警配件", 0},
};
// A page size of 0 gives "分页大小不能小于1，请重新输入！": the caption fills %1, the least value %2.
const QString kSettingTooSmall = QStringLiteral("%1不能小于%2，请重新输入！");

// At two bytes a Chinese character, 500 leaves room for 250 of them and 100 for 50.
const tables::TextLimit kSettingTexts[] = {
    {"saleremark", 500, "销售条款太长，请重新输入！"},     {"installremark", 500, "安装条款太长，请重新输入！"},
    {"repairremark", 500, "维修条款太长，请重新输入！"},   {"staffpic", 100, "员工图片路径太长，请重新输入！"},
    {"goodspic", 100, "产品图片路径太长，请重新输入！"},   {"repairpic", 100, "维修图片路径太长，请重新输入！"},
    {"installpic", 100, "安装图片路径太长，请重新输入！"}, {"sharedoc", 100, "文档路径太长，请重新输入！"},
    {"contractdoc", 100, "合同路径太长，请重新输入！"}};

SettingsRow readSettings(db::Connection &db)
{
    const RowPacket p = db.query(QStringLiteral("select * from xt_accountset order by accountsetid"), {}, 1);
    SettingsRow row;
    if (p.rows.isEmpty())
        return row;
    // The hash compares keys by case, so names are lowered here; a lookup with capitals would find
    // nothing.
    for (int i = 0; i < p.fields.size(); ++i)
        row.insert(p.fields[i].name.toLower(), p.rows.first().value(i));
    return row;
}

} // namespace

QVariant accountSetting(db::Connection &db, const QString &column)
{
    // Inside a transaction that wrote the settings the row is read as it stands there,
    // and not kept.
    const auto terms = keptSettings().terms(db, QString());
    if (terms)
        if (const auto kept = keptSettings().find(*terms))
            return kept->value(column);
    SettingsRow row = readSettings(db);
    // Taken before the row is moved into the keeper, which may leave it empty.
    const QVariant v = row.value(column);
    // Kept under the terms obtained before the read: terms asked for afterwards could file an
    // older row under a newer change count.
    if (terms)
        keptSettings().keep(*terms, std::move(row));
    return v;
}

QString settingNumbersRefusal(db::Connection &db, const QVariant &id, const QStringList &names)
{
    // Follows the order of the table, so a column repeated in names is checked once, and entry i
    // matches field i of the row read below.
    QList<const SettingNumber *> named;
    for (const SettingNumber &n : kSettingNumbers)
        if (names.contains(QLatin1String(n.column), Qt::CaseInsensitive))
            named << &n;
    // Without a numeric setting the select below would have no columns.
    if (named.isEmpty())
        return {};
    QStringList columns;
    for (const SettingNumber *n : named)
        columns << QString::fromLatin1(n->column);
    // Column names cannot be bound as parameters; these come from the table's own literals, never
    // from the caller's text.
    const RowPacket p = db.query(
        QStringLiteral("select %1 from xt_accountset where accountsetid = ?").arg(columns.join(QLatin1String(", "))),
        {id});
    if (p.rows.isEmpty())
        return {};
    for (int i = 0; i < named.size(); ++i) {
        const QVariant v = p.rows.first().value(i);
        // NULL passes, and the comparison keeps fractions: a page size of 0.5 or a rate of -0.01
        // is refused, a rate of 0 is not. The first failure in table order is the one reported.
        if (!v.isNull() && v.toDouble() < named[i]->least)
            return kSettingTooSmall.arg(QString::fromUtf8(named[i]->caption)).arg(named[i]->least);
    }
    return {};
}

// The span owns nothing; it stays valid because the array it views is static.
std::span<const tables::TextLimit> settingTextLimits() { return kSettingTexts; }

} // namespace vendrel::server
