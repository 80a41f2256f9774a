// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/repair/editrules.h"

#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "common/serialtext.h"

#include <QDateTime>

namespace vendrel::client::repair {

namespace {

// Turns the values of an edited order into either a refusal or the SET list of its changed
// columns. One column table per order kind drives the work: each row's form decides how a cell is
// normalised on loading, how old and new values are compared and how the new one is written as
// SQL. Loading goes through loadedValue, and a save needs orderAsFiled first, so that
// checkEditedOrder and changeList both see serial numbers in their filed form. Apart from the
// constant tables no state is kept between calls.
struct Limit {
    const char *column;
    int bytes;
    const char *message;
};
// The byte limits before the brand test, then the ones after it.
const Limit kBeforeBrand[] = {{"linkman", 50, "联系人太长！"},
                              {"phone", 50, "联系电话太长！"},
                              {"adr", 100, "地址太长！"},
                              {"myno", 50, "自编号太长！"},
                              {"remark", 500, "备注太长！"}};
// An installation order has 安装内容 in place of 报称故障 and no 维保范围.
const Limit kInstallAfterBrand[] = {{"face", 50, "机器外观太长！"},        {"sn1", 100, "序列号1太长！"},
                                    {"sn2", 100, "序列号2太长！"},         {"installcontent", 500, "安装内容太长！"},
                                    {"affix", 100, "附件内容太长！"},      {"shopno", 50, "商场单号太长！"},
                                    {"buyinvoiceno", 50, "发票号码太长！"}};
const Limit kAfterBrand[] = {{"face", 50, "机器外观太长！"},         {"sn1", 100, "序列号1太长！"},
                             {"sn2", 100, "序列号2太长！"},          {"trouble", 500, "报称故障太长！"},
                             {"affix", 100, "附件内容太长！"},       {"shopno", 50, "商场单号太长！"},
                             {"buyinvoiceno", 50, "发票号码太长！"}, {"repairendremark", 100, "维保范围太长！"}};

// Searches both kinds' tables, because trouble is found only among the repair columns and
// installcontent only among the installation ones. A column of both kinds has the same control in
// each, so the order of the search does not matter.
QString controlOf(const QString &column)
{
    for (const ChangeColumn &c : changeColumns(OrderKind::Installation) + changeColumns(OrderKind::Repair))
        if (c.column == column)
            return c.control;
    return QString();
}

// The limit counts code page bytes, not characters, and is inclusive: a linkman of 50 bytes passes
// and one of 51 is refused. A column missing from the values reads as empty text.
std::optional<Refusal> tooLong(const Values &now, const Limit &l)
{
    const QString column = QString::fromLatin1(l.column);
    if (frames::codePageBytes(now.value(column).toString()) > l.bytes)
        return Refusal{QString::fromUtf8(l.message), controlOf(column)};
    return std::nullopt;
}

QString sqlValue(const ChangeColumn &c, const QVariant &v)
{
    switch (c.form) {
    case ValueForm::Id:
        // Id 0 means nothing chosen, so it is written as null and the column is cleared rather
        // than pointed at a row 0.
        return v.toLongLong() == 0 ? QStringLiteral("null") : QString::number(v.toLongLong());
    case ValueForm::Text:
        return SqlLiteral(v.toString());
    case ValueForm::Number:
        return frames::numberText(v.toDouble());
    case ValueForm::Flag:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ValueForm::DateTime:
    case ValueForm::Date:
        return v.toString().isEmpty() ? QStringLiteral("null") : SqlLiteral(v.toString());
    }
    return QString();
}

// Values are converted by the column's form before comparing, so their QVariant types may differ:
// the number 1.5 and the text "1.50" are the same Number but would be different Text.
bool same(const ChangeColumn &c, const QVariant &was, const QVariant &is)
{
    switch (c.form) {
    case ValueForm::Id:
        return was.toLongLong() == is.toLongLong();
    case ValueForm::Number:
        return was.toDouble() == is.toDouble();
    case ValueForm::Flag:
        // The old flag may be a boolean or a number; any nonzero number counts as set, so 2
        // against true is no change.
        return (was.toInt() != 0 || was.toBool()) == is.toBool();
    default:
        return was.toString() == is.toString();
    }
}

} // namespace

namespace {

// Declared ahead because changeColumns() builds the installation list from these rows, while the
// table itself is defined further down.
const QVector<ChangeColumn> &repairColumns();

} // namespace

// The returned reference is to a static list built on first use, so it stays valid for the caller.
const QVector<ChangeColumn> &changeColumns(OrderKind kind)
{
    // An installation order's columns are the repair order's, with 安装方式 and 安装内容
    // for 维修方式 and 报称故障, in the installation editor's order.
    static const QVector<ChangeColumn> installation = [] {
        QVector<ChangeColumn> l;
        // Shared columns are copied from the repair table, so their form and control are kept in
        // one place. A name with no row there adds nothing to the list, so a new shared column
        // must be entered in repairColumns() as well.
        for (const char *c : {"installmodeid", "customerid",   "linkman",        "phone",
                              "adr",           "billtype",     "myno",           "sourceid",
                              "priorityid",    "departmentid", "salesmanid",     "remark",
                              "brandid",       "repairtypeid", "repairmodalid",  "face",
                              "sn1",           "sn2",          "installcontent", "affix",
                              "shopid",        "providerid",   "providerinfoid", "shopno",
                              "buyinvoiceno",  "billdate",     "ordertime",      "buydate",
                              "producedate",   "installdate",  "timelimit",      "performancepoint",
                              "needvisit"}) {
            const QString column = QString::fromLatin1(c);
            if (column == QLatin1String("installmodeid"))
                l.append({column, ValueForm::Id, QStringLiteral("BoxInstallmode")});
            else if (column == QLatin1String("installcontent"))
                l.append({column, ValueForm::Text, QStringLiteral("ComboBox1")});
            else
                for (const ChangeColumn &r : repairColumns())
                    if (r.column == column)
                        l.append(r);
        }
        return l;
    }();
    return kind == OrderKind::Installation ? installation : repairColumns();
}

namespace {

const QVector<ChangeColumn> &repairColumns()
{
    // The form given here must suit the column: Id writes 0 as null, whereas Number writes it as a
    // number.
    static const QVector<ChangeColumn> columns = {
        {"repairmodeid", ValueForm::Id, "BoxRepairmode"},
        {"customerid", ValueForm::Id, "BoxCustomer"},
        {"linkman", ValueForm::Text, "Edit7"},
        {"phone", ValueForm::Text, "Edit8"},
        {"adr", ValueForm::Text, "Edit11"},
        {"billtype", ValueForm::Number, "BoxBillType"},
        {"myno", ValueForm::Text, "Edit3"},
        {"sourceid", ValueForm::Id, "BoxSource"},
        {"priorityid", ValueForm::Id, "BoxPriority"},
        {"departmentid", ValueForm::Id, "BoxDepartment"},
        {"salesmanid", ValueForm::Id, "BoxSalesman"},
        {"remark", ValueForm::Text, "Edit2"},
        {"brandid", ValueForm::Id, "BoxBrand"},
        {"repairtypeid", ValueForm::Id, "BoxRepairtype"},
        {"repairmodalid", ValueForm::Id, "BoxRepairmodal"},
        {"face", ValueForm::Text, "BoxFace"},
        {"sn1", ValueForm::Text, "Edit4"},
        {"sn2", ValueForm::Text, "Edit9"},
        {"trouble", ValueForm::Text, "BoxTrouble"},
        {"affix", ValueForm::Text, "BoxAffix"},
        {"shopid", ValueForm::Id, "BoxShop"},
        {"shopno", ValueForm::Text, "Edit5"},
        {"buyinvoiceno", ValueForm::Text, "Edit10"},
        {"timelimit", ValueForm::Number, "Edit12"},
        {"repairendremark", ValueForm::Text, "Edit13"},
        {"performancepoint", ValueForm::Number, "Edit14"},
        {"providerid", ValueForm::Id, "BoxProvider"},
        {"providerinfoid", ValueForm::Id, "BoxProviderinfo"},
        {"needdelivery", ValueForm::Flag, "CheckBox1"},
        {"needvisit", ValueForm::Flag, "CheckBox2"},
        {"repeatrepair", ValueForm::Flag, "CheckBox3"},
        {"billdate", ValueForm::DateTime, "DB_BillDateTime"},
        {"ordertime", ValueForm::DateTime, "DBDateTimeEditEh3"},
        {"buydate", ValueForm::Date, "DBDateTimeEditEh4"},
        {"producedate", ValueForm::Date, "DBDateTimeEditEh1"},
        {"installdate", ValueForm::Date, "DBDateTimeEditEh2"},
        {"repairenddate", ValueForm::Date, "DBDateTimeEditEh5"},
    };
    return columns;
}

} // namespace

// A null cell becomes the form's empty value (0, 0.0, false or empty text), the same as an
// untouched empty control gives, so it does not count as a change.
QVariant loadedValue(const ChangeColumn &c, const QVariant &cell)
{
    switch (c.form) {
    case ValueForm::Id:
        return cell.isNull() ? 0 : cell.toLongLong();
    case ValueForm::Number:
        return cell.isNull() ? 0.0 : cell.toDouble();
    case ValueForm::Flag:
        return !cell.isNull() && cell.toInt() != 0;
    case ValueForm::DateTime:
    case ValueForm::Date: {
        if (cell.isNull())
            return QString();
        const QDateTime t = cell.toDateTime();
        // Text that cannot be read as a date is kept as it stands instead of turning into an empty
        // date.
        if (!t.isValid())
            return cell.toString();
        // Dates are later compared as text, so this format must match the one the form delivers;
        // otherwise an untouched date would enter the SET list.
        return t.toString(c.form == ValueForm::Date ? QStringLiteral("yyyy-MM-dd")
                                                    : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case ValueForm::Text:
        break;
    }
    return cell.isNull() ? QString() : cell.toString();
}

// With brandid going from 3 to 0 and needvisit from false to true, the result is
// "brandid=null,needvisit=1". The new values must hold every column of the kind: a missing one
// reads as empty or 0 and would clear a filled column.
QString changeList(const Values &loaded, const Values &now, OrderKind kind)
{
    QStringList items;
    for (const ChangeColumn &c : changeColumns(kind)) {
        const QVariant is = now.value(c.column);
        if (!same(c, loaded.value(c.column), is))
            items << c.column + QLatin1Char('=') + sqlValue(c, is);
    }
    return items.join(QLatin1Char(','));
}

Values orderAsFiled(Values now, const Values &loaded)
{
    // Only a retyped serial number is converted. Converting an untouched one stored in full width
    // would make it differ from the loaded value and send a change the clerk never made. The
    // contains test keeps absent columns absent.
    for (const QString &c : {QStringLiteral("sn1"), QStringLiteral("sn2")})
        if (now.contains(c) && now.value(c).toString() != loaded.value(c).toString())
            now[c] = keptSerial(now.value(c).toString());
    return now;
}

// The first failure wins, so the order of the tests and of the table rows decides which message
// appears: an order with a 101-byte adr and no brand is refused for the address.
std::optional<Refusal> checkEditedOrder(const Values &now, OrderKind kind)
{
    if (now.value(QStringLiteral("billdate")).toString().isEmpty())
        return Refusal{QStringLiteral("登记时间不能为空！"), QStringLiteral("DB_BillDateTime")};
    if (now.value(QStringLiteral("customerid")).toLongLong() == 0)
        return Refusal{QStringLiteral("客户名称不能为空，请重新选择！"), QStringLiteral("BoxCustomer")};
    for (const Limit &l : kBeforeBrand)
        if (auto r = tooLong(now, l))
            return r;
    if (now.value(QStringLiteral("brandid")).toLongLong() == 0)
        return Refusal{QStringLiteral("机器品牌不能为空，请重新选择！"), QStringLiteral("BoxBrand")};
    if (kind == OrderKind::Installation) {
        for (const Limit &l : kInstallAfterBrand)
            if (auto r = tooLong(now, l))
                return r;
        // Returning here keeps the repair-only limits, trouble and repairendremark, away from an
        // installation order.
        return std::nullopt;
    }
    for (const Limit &l : kAfterBrand)
        if (auto r = tooLong(now, l))
            return r;
    return std::nullopt;
}

// "abc" and "-3" both give "0", while zero itself is accepted. An accepted number is formatted
// from the typed text, not from the parsed double.
QString repairedNumber(const QString &text)
{
    double v = 0;
    if (!frames::toNumber(text, &v) || v < 0)
        return QStringLiteral("0");
    return frames::typedNumberText(text);
}

} // namespace vendrel::client::repair
