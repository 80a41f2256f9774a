// SPDX-License-Identifier: GPL-3.0-or-later
// Import of companies: customers (aa_inputcustomer) and manufacturers or shops
// (aa_inputprovider), written into aa_company as the customer and manufacturer
// editors write them (see dataimport_rows.h).
//
// Rules:
// - A customer needs the customer add right (0200203), a manufacturer the partner add
//   right (0200503), besides the import's own.
// - The full name is required ("客户全称不能为空！", "厂商全称不能为空！"), a short name alone
//   too; the short name (the method sends the full name when the short one is empty) is the
//   record's name.
// - An empty code draws the next code of the numbering series (customers 1,
//   manufacturers and shops 2), as the editors' automatic numbering does; a code that
//   a company holds already is refused ("【编号】已存在，请重新输入！").
// - The category chosen in the wizard must be a node of its tree (0: none).
// - Area, source, freight method, invoice type and settlement method are found by name
//   in their lists, added when missing and the operator may add there; the salesman
//   must be a staff member in service ("业务员【…】不存在！"); a manufacturer's brand is
//   found or added in the brand list and becomes the manufacturer's brand row.
// - A birthday reaches the record when it reads as a date from 1900 on (year first,
//   "-" or "/" between the parts); any other text refuses the row. A discount, credit amount or
//   credit days below 0 refuses the row ("【服务折扣】不能小于0！"). Receivables, payables,
//   balance and points start at 0: they are the bills' and the cash methods'.
#include "server/procs/dataimport_rows.h"

#include "common/namecode.h"

#include <QDate>
#include <QRegularExpression>

using namespace vendrel;
using namespace vendrel::server;
namespace di = vendrel::server::dataimport;

namespace {

const di::List kAreas{"aa_area", "areaid", "区域"};
const di::List kSources{"aa_source", "sourceid", "客户来源"};
const di::List kTraffic{"aa_traffic", "trafficid", "货运方式"};
const di::List kInvoices{"aa_invoice", "invoiceid", "发票类别"};
const di::List kChargeTypes{"aa_chargetype", "chargetypeid", "结算方式"};
const di::List kBrands{"aa_brand", "brandid", "厂商品牌"};

constexpr int kCustomerSeries = 1, kPartnerSeries = 2;

// A salesman is a member still in service: one who left is no company's salesman, and a
// namesake who left never stands for the one in service.
const QString kInService = QStringLiteral("useflag = 0");

QString in(ProcCall &p, const char *name) { return p.text(QString::fromLatin1(name)).trimmed(); }

// yyyy-m-d or yyyy/m/d (a time of day after it dropped) as yyyy-MM-dd; empty for an
// empty text. A text that is no such date, or one before 1900 (which the forms show as
// none), refuses the row ("出生日期【…】不正确！"): the record never keeps none in place
// of a birthday typed wrong.
QString birthday(ProcCall &p, const QString &text)
{
    if (text.isEmpty())
        return QString();
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})(?:\\s+\\d{1,2}:\\d{1,2}(?::\\d{1,2})?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    const QDate d = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt()) : QDate();
    if (!d.isValid() || d < QDate(1900, 1, 1))
        di::refuse(p, QStringLiteral("出生日期【") + text + QStringLiteral("】不正确！"));
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// A figure of the row, refused below 0 ("【caption】不能小于0！") rather than written as
// another.
double notBelowZero(ProcCall &p, const char *input, const char *caption)
{
    const double v = p.real(QString::fromLatin1(input));
    if (v < 0)
        di::refuse(p, QStringLiteral("【") + QString::fromUtf8(caption) + QStringLiteral("】不能小于0！"));
    return v;
}

struct CompanyKind {
    const char *right;
    const char *role;
    const char *tree, *treeKey, *typeColumn;
    int series;
    const char *fullNameCaption;
};

const CompanyKind kCustomer{"0200203",        "customer",      "aa_customertype", "customertypeid",
                            "customertypeid", kCustomerSeries, "客户全称"};
const CompanyKind kPartner{"0200503",        "provider",     "aa_providertype", "providertypeid",
                           "providertypeid", kPartnerSeries, "厂商全称"};

// The columns both kinds fill alike.
di::Row companyRow(ProcCall &p, const CompanyKind &k, const QString &code)
{
    const QString name = in(p, "@strname");
    di::Row r;
    r.text("tablecode", code)
        .text("name", name)
        .text("namecode", nameCode(name))
        .text("fullname", in(p, "@strfullname"))
        .integer(QString::fromLatin1(k.role), 1)
        .id(QString::fromLatin1(k.typeColumn),
            di::category(p, QString::fromLatin1(k.tree), QString::fromLatin1(k.treeKey),
                         p.integer(QStringLiteral("@iGoodsFlag"))))
        .id("areaid", di::entry(p, kAreas, in(p, "@strArea")))
        .id("trafficid", di::entry(p, kTraffic, in(p, "@strTraffic")))
        .id("salesmanid", di::existing(p, QStringLiteral("aa_staff"), QStringLiteral("staffid"), QStringLiteral("name"),
                                       in(p, "@strSaleman"), QStringLiteral("业务员"), kInService))
        .text("linkman", in(p, "@strCustomerLinkman"))
        .text("phone", in(p, "@strPhone"))
        .text("mobile", in(p, "@strCustomerMobile"))
        .text("fax", in(p, "@strCustomerFax"))
        .text("zip", in(p, "@strZip"))
        .text("adr", in(p, "@strCustomerAdr"))
        .text("e_mail", in(p, "@strEmail"))
        .text("qq", in(p, "@strqq"))
        .text("url", in(p, "@strURL"))
        .text("bank", in(p, "@strBank"))
        .text("bankno", in(p, "@strAccount"))
        .text("taxno", in(p, "@strTax"))
        .number("creditamount", notBelowZero(p, "@dCreditAmount", "信用金额"))
        .integer("creditdays", qint64(notBelowZero(p, "@dCreditDays", "信用天数")))
        .id("invoiceid", di::entry(p, kInvoices, in(p, "@strInoviceType")))
        .id("chargetypeid", di::entry(p, kChargeTypes, in(p, "@strChargeType")))
        .text("remark", in(p, "@strRemark"))
        .text("startdate", p.now().date().toString(QStringLiteral("yyyy-MM-dd")));
    for (int i = 1; i <= 5; ++i)
        r.text(QStringLiteral("userdef%1").arg(i), p.text(QStringLiteral("@strUserdef%1").arg(i)).trimmed());
    return r;
}

// Checks the row and answers its code (drawn when the cell was empty).
QString checkedCode(ProcCall &p, const CompanyKind &k)
{
    di::requireRight(p, QString::fromLatin1(k.right));
    // The editors require the full name; a short name alone is no company.
    if (in(p, "@strfullname").isEmpty())
        di::refuse(p, QString::fromUtf8(k.fullNameCaption) + QStringLiteral("不能为空！"));
    const QString code = in(p, "@strno");
    return code.isEmpty() ? di::drawCode(p, k.series, QStringLiteral("aa_company"), QStringLiteral("tablecode")) : code;
}

qint64 insertCompany(ProcCall &p, const QString &code, const di::Row &r)
{
    return di::insert(p, QStringLiteral("aa_company"), QStringLiteral("companyid"), r,
                      QStringLiteral("tablecode=") + di::literal(code), QStringLiteral("编号"));
}

} // namespace

VENDREL_PROCEDURE(aa_inputcustomer)
{
    return di::importRow(p, [&] {
        const QString code = checkedCode(p, kCustomer);
        di::Row r = companyRow(p, kCustomer, code);
        r.id("sourceid", di::entry(p, kSources, in(p, "@strSource")))
            .text("birthday", birthday(p, in(p, "@strBirthday")))
            .number("srate1", notBelowZero(p, "@ddiscService", "服务折扣"))
            .number("srate2", notBelowZero(p, "@ddiscSales", "销售折扣"))
            .text("membercode", in(p, "@strCard"));
        insertCompany(p, code, r);
    });
}

VENDREL_PROCEDURE(aa_inputprovider)
{
    return di::importRow(p, [&] {
        const QString code = checkedCode(p, kPartner);
        const qint64 company = insertCompany(p, code, companyRow(p, kPartner, code));
        if (const qint64 brand = di::entry(p, kBrands, in(p, "@strBrand"))) {
            di::Row b;
            b.integer("companyid", company).integer("brandid", brand);
            di::insert(p, QStringLiteral("aa_brandtype"), QStringLiteral("brandtypeid"), b);
        }
    });
}
