// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/companycolumns.h"

#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"

#include <algorithm>
#include <initializer_list>

namespace vendrel::client::frames {

namespace {

// Derives the columns of five company grids from one list, and adds the text message command and
// the debt field that go with companies. Each call of companyColumns() builds the full customer
// list afresh, then drops, renames, moves or inserts columns for the grid asked for. A column
// added to the base list therefore appears in every grid whose case does not drop it. Field names
// tie the steps together: find() is dereferenced unchecked, so a field must still be in the list
// when a case looks it up.
QVector<Column> customerColumns()
{
    QVector<Column> c = {
        {.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
        {.field = "tablecode", .title = "编号", .width = 100},
        {.field = "fullname", .title = "全称", .width = 150},
        {.field = "name", .title = "简称", .width = 100},
        {.field = "by_customertype", .title = "客户类别", .width = 80},
        {.field = "by_area", .title = "客户区域", .width = 80},
        {.field = "by_source", .title = "客户来源", .width = 80},
        {.field = "by_traffic", .title = "货运方式", .width = 80},
        {.field = "by_salesman", .title = "业务员", .width = 80},
        {.field = "linkman", .title = "联系人", .width = 80},
        {.field = "birthday", .title = "出生日期", .width = 75, .display = Display::Date},
        {.field = "phone", .title = "常用电话", .width = 80},
        {.field = "mobile", .title = "手机号码", .width = 80, .sortable = false},
        {.field = "fax", .title = "传真", .width = 80},
        {.field = "zip", .title = "邮编", .width = 60},
        {.field = "adr", .title = "地址", .width = 120},
        {.field = "e_mail", .width = 80},
        {.field = "qq", .width = 80},
        {.field = "url", .title = "网址", .width = 120},
        {.field = "bank", .title = "开户银行", .width = 120},
        {.field = "bankno", .title = "帐号", .width = 100},
        {.field = "taxno", .title = "税号", .width = 100},
        {.field = "creditamount", .title = "信用金额", .width = 70, .display = Display::Number},
        {.field = "creditdays", .title = "信用天数", .width = 60, .display = Display::Number},
        {.field = "by_invoice", .title = "发票类别", .width = 80},
        {.field = "by_chargetype", .title = "结算方式", .width = 80},
        {.field = "srate1", .title = "服务折扣", .width = 60, .display = Display::Number},
        {.field = "srate2", .title = "销售折扣", .width = 60, .display = Display::Number}};
    // Adds userdef1 to userdef5, titled 自定义1 to 自定义5, between the discounts and the member
    // columns.
    for (int i = 1; i <= 5; ++i)
        c << Column{.field = QStringLiteral("userdef%1").arg(i), .title = QStringLiteral("自定义%1").arg(i), .width = 70};
    c << Column{.field = "membercode", .title = "会员卡号", .width = 80}
      << Column{.field = "totalintegral", .title = "积分余额", .width = 60, .display = Display::Number}
      << Column{.field = "memberflag", .title = "会员标志", .width = 60, .display = Display::Check}
      << Column{.field = "visit", .title = "回访标志", .width = 55, .display = Display::Check}
      << Column{.field = "useflag", .title = "停用标志", .width = 55, .display = Display::Check}
      << Column{.field = "remark", .title = "备注", .width = 150};
    return c;
}

// Names are compared exactly, with case. A name that is not in the list is passed over silently,
// so a misspelt one leaves its column in the grid.
void drop(QVector<Column> &c, std::initializer_list<const char *> fields)
{
    c.removeIf([&](const Column &col) {
        return std::any_of(fields.begin(), fields.end(), [&](const char *f) { return col.field == QLatin1String(f); });
    });
}

// The pointer goes into the vector's own storage: use it before the next insert or removal. Null
// when no column has that field.
Column *find(QVector<Column> &c, QLatin1String field)
{
    const auto at = std::find_if(c.begin(), c.end(), [&](const Column &col) { return col.field == field; });
    return at == c.end() ? nullptr : &*at;
}

} // namespace

QVector<Column> companyColumns(CompanyGrid grid)
{
    QVector<Column> c = customerColumns();
    switch (grid) {
    case CompanyGrid::Customers:
        break;
    case CompanyGrid::Birthdays:
        // The mark column stays in this grid; only the points balance goes.
        drop(c, {"totalintegral"});
        break;
    case CompanyGrid::CustomerPicker: {
        drop(c, {"selectflag", "totalintegral"});
        QVector<Column> front;
        // The contact columns are copied to the front list before the drop below takes them out;
        // the other way round find() would return null. The result starts fullname, linkman,
        // phone, mobile, adr, and goes on with tablecode and name.
        for (const char *f : {"fullname", "linkman", "phone", "mobile", "adr"})
            front << *find(c, QLatin1String(f));
        drop(c, {"fullname", "linkman", "phone", "mobile", "adr"});
        c = front + c;
        break;
    }
    case CompanyGrid::Logistics:
        drop(c, {"selectflag", "by_customertype", "by_source", "by_traffic", "birthday", "srate1", "srate2",
                 "membercode", "totalintegral", "memberflag", "visit"});
        // Only the title changes; the column still reads by_area.
        find(c, QLatin1String("by_area"))->title = QStringLiteral("物流区域");
        find(c, QLatin1String("useflag"))->width = 60;
        break;
    case CompanyGrid::Manufacturers: {
        // by_customertype is not in this list because the column is reused below: it keeps its
        // place and width and gets another field and title.
        drop(c, {"by_source", "birthday", "srate1", "srate2", "membercode", "totalintegral", "memberflag", "visit"});
        Column *type = find(c, QLatin1String("by_customertype"));
        type->field = QStringLiteral("by_providertype");
        type->title = QStringLiteral("厂商类别");
        find(c, QLatin1String("by_area"))->title = QStringLiteral("厂商区域");
        find(c, QLatin1String("useflag"))->width = 60;
        const auto flag = [](const char *field, const char *title, bool sortable) {
            return Column{.field = field, .title = title, .width = 60, .display = Display::Check, .sortable = sortable};
        };
        // A position is kept and not a pointer, since insert() may move the storage. useflag is at
        // 37 in the full list and at 29 after the eight drops. The three flags go in at 29, 30 and
        // 31 in the order written, which pushes useflag to 32, just before remark.
        qsizetype at = find(c, QLatin1String("useflag")) - c.data();
        for (const Column &f : {flag("shop", "商场标志", true), flag("customer", "同为客户", false),
                                flag("specialrepair", "维修保内结算标志", false)})
            c.insert(at++, f);
        break;
    }
    }
    return c;
}

void sendSmsToCompanies(QWidget *owner, RowSet &rows, int marked)
{
    // No marks means the current row. Phone and mobile are joined with a comma into one text, so
    // ExtractMobileNumber() can look in both columns.
    if (marked == 0) {
        runRegisteredForm(owner, QStringLiteral("TForm_OA_Sms_Send1"),
                          {{"Edit5", ExtractMobileNumber(rows.fieldValue(u"phone").toString() + QLatin1Char(',') +
                                                         rows.fieldValue(u"mobile").toString())},
                           {"CustomerName", rows.fieldValue(u"name")},
                           {"Linkman", rows.fieldValue(u"linkman")},
                           {"Adr", rows.fieldValue(u"adr")}},
                          QStringLiteral("发送短信"));
        return;
    }
    // The count serves only to pick the branch and to word the question; it is not passed on.
    if (!AskYesNo(owner, QStringLiteral("您当前选中%1条记录，是否确定发送短信？").arg(marked)))
        return;
    // The form receives the caller's row set itself, not a copy, so the rows must live as long as
    // the form uses them.
    runRegisteredForm(owner, QStringLiteral("TForm_OA_Sms_Send2"),
                      {{"AllRows", 0}, {"listRows", QVariant::fromValue<QObject *>(&rows)}}, QStringLiteral("群发短信"));
}

EditorField customerDebtField()
{
    // The field starts at 0 and cannot be typed into.
    return {.field = QStringLiteral("by_balance"),
            .label = QStringLiteral("客户欠款："),
            .kind = FieldKind::Number,
            .initial = QStringLiteral("0"),
            .readOnly = true,
            .local = true};
}

} // namespace vendrel::client::frames
