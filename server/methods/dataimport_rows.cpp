// SPDX-License-Identifier: GPL-3.0-or-later
// The spreadsheet import (AA_InputData): one workbook row per call. The row's cells
// are matched to the inputs of its kind's import procedure by their captions,
// converted by each input's class, and the procedure runs once in the call's own
// transaction. What a row writes, and by which rules, is the procedure's
// (server/procs/dataimport_*.cpp); this file decides only which cell becomes which
// input. An empty cell keeps its input's default; a cell that does not convert
// refuses the row ("<caption>【cell】不正确！", a long cell shown by its first 50
// characters and "…"), so that a price, a flag or a date typed
// wrong never becomes a default written in its place; a text is cut to its input's
// size in bytes (GBK: two for a Chinese character), but a cell that names a record
// and is longer refuses the row ("<caption>太长，请重新输入！"), and so does a cell
// holding a NUL character, a figure's or a date's too ("<caption>含有不能保存的字符，请修改后重新导入！"). A code or
// a name (of a record named, or of the record the row adds) holding a line break, a tab or
// another control character refuses the row as the editors' writes refuse such a text
// ("输入内容含有非法字符，请重新输入！").
#include "server/core/admission.h"
#include "server/core/frame.h"
#include "server/core/refusals.h"
#include "server/core/tableregistry.h"

#include "common/text.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <limits>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr int kErrorCode = 10034;
const QString kEntryTooLong = QStringLiteral("名称太长，请重新输入！");
// Below 10^14: a quantity column (decimal 18,4) holds fourteen digits before its point.
constexpr double kLargestNumber = 99999999999999.99;

// Who may not import: the holders of the restriction of the master data (every kind but
// the orders) or of the business data; administrators always may.
const QString kMasterImportRestriction = QStringLiteral("2700402");
const QString kBusinessImportRestriction = QStringLiteral("2700502");

// How a cell becomes an input's value.
enum class Cell {
    Text,         // as it is
    Number,       // a decimal number
    Whole,        // a whole number
    Flag,         // a whole number, true when not 0
    Date,         // yyyy-m-d (or y/m/d), a time of day dropped, written yyyy-MM-dd
    DateTime,     // yyyy-m-d with an optional time of day, written yyyy-MM-dd hh:mm:ss
    PurchaseDate, // yyyy-m-d, with its time of day when one was given
};

// Where an input's value comes from.
enum class Source {
    Cells,     // the cell of one of its captions (the later column wins)
    ShortName, // its caption's cell, or the fallback caption's when that is empty
    Category,  // element 3 of the request: the category chosen in the wizard
    History,   // element 3 of the request: 0 new business, 1 historical business
    Kind,      // element 0 of the request
    Operator,  // the session's operator (never the id the client sent)
};

enum class Type { Text, Integer, Float, Boolean };

struct Input {
    const char *param;
    Type type = Type::Text;
    int size = 0; // bytes a text is cut to
    Source source = Source::Cells;
    const char *caption = nullptr;
    const char *caption2 = nullptr; // a second caption filling the same input
    Cell cell = Cell::Text;
    double byDefault = 0;
    const char *fallback = nullptr; // ShortName: the full name's caption
    // The cell names a record (a list entry, a store, a salesman, a customer, a model, a
    // code): one longer than the input refuses the row, since cut it would name another
    // record, or add one under a name nobody typed.
    bool names = false;
    // The cell is a code or a name: one line, refused with a control character in it.
    bool oneLine = false;
};

using Inputs = std::vector<Input>;

Input text(const char *param, int size, const char *caption, const char *caption2 = nullptr)
{
    return {.param = param, .size = size, .caption = caption, .caption2 = caption2};
}
Input name(const char *param, int size, const char *caption, const char *caption2 = nullptr)
{
    Input in = text(param, size, caption, caption2);
    in.names = true;
    in.oneLine = true;
    return in;
}
// The name of the record the row adds.
Input title(const char *param, int size, const char *caption)
{
    Input in = text(param, size, caption);
    in.oneLine = true;
    return in;
}
Input date(const char *param, const char *caption, Cell cell)
{
    return {.param = param, .size = 50, .caption = caption, .cell = cell};
}
Input number(const char *param, const char *caption, double byDefault = 0)
{
    return {.param = param, .type = Type::Float, .caption = caption, .cell = Cell::Number, .byDefault = byDefault};
}
Input whole(const char *param, const char *caption, Cell cell = Cell::Whole)
{
    return {.param = param, .type = Type::Integer, .caption = caption, .cell = cell};
}
Input flag(const char *param, const char *caption)
{
    return {.param = param, .type = Type::Boolean, .caption = caption, .cell = Cell::Flag};
}
Input shortName(const char *caption, const char *fallback)
{
    return {.param = "@strname",
            .size = 50,
            .source = Source::ShortName,
            .caption = caption,
            .fallback = fallback,
            .oneLine = true};
}
Input from(const char *param, Source source) { return {.param = param, .type = Type::Integer, .source = source}; }

const Input kCategory = from("@iGoodsFlag", Source::Category);
const Input kOperator = from("@iOperatorid", Source::Operator);

Inputs goodsInputs()
{
    return {kCategory,
            name("@strno", 50, "产品编号"),
            shortName("产品简称", "产品全称"),
            title("@strfullname", 100, "产品全称"),
            text("@strProviderno", 50, "原厂编号"),
            text("@strGoodsFlag", 50, "属性"),
            text("@strProduct", 100, "产地"),
            text("@strModal", 100, "规格型号"),
            name("@strUnit", 50, "单位"),
            name("@strBrand", 50, "品牌"),
            name("@strGrade", 50, "等级"),
            name("@strColor", 50, "颜色"),
            name("@strStock", 50, "默认仓库"),
            text("@strusedevice", 500, "适用机型"),
            text("@strBarcode", 50, "条码"),
            text("@strRemark", 500, "备注"),
            number("@dPPrice", "参考进价"),
            number("@dSPrice", "参考售价"),
            number("@dHighPrice", "最高进价"),
            number("@dLowPirce", "最低售价"),
            number("@dSPrice1", "批发价1"),
            number("@dSPrice2", "批发价2"),
            number("@dSPrice3", "批发价3"),
            number("@dSPrice4", "批发价4"),
            number("@dSPrice5", "批发价5"),
            number("@dSBPrice", "保内价"),
            number("@dProviderPirce", "厂商配送价"),
            number("@dWLPirce", "物流配送价"),
            number("@dcostprice", "成本价"),
            text("@strUserdef1", 50, "自定义1"),
            text("@strUserdef2", 50, "自定义2"),
            text("@strUserdef3", 50, "自定义3"),
            text("@strUserdef4", 50, "自定义4"),
            text("@strUserdef5", 50, "自定义5"),
            flag("@losestock", "允许负库存标志"),
            flag("@dismounting", "拆卸组装标志"),
            flag("@pull", "需拉货标志"),
            flag("@deliver", "需送货标志"),
            flag("@install", "需安装标志"),
            flag("@qift", "赠品标志"),
            flag("@checksn", "序列号管理标志"),
            kOperator};
}

Inputs serviceInputs()
{
    return {kCategory,
            text("@typeflag", 50, "业务类型"),
            name("@strno", 50, "编号"),
            title("@strname", 50, "名称"),
            number("@customeramount", "对客户收费"),
            number("@provideramount", "对厂商收费"),
            number("@dispatchamount", "技术员提成"),
            text("@strRemark", 500, "备注"),
            kOperator};
}

// The contact, bank and settlement inputs that customers and manufacturers share.
Inputs companyContact(bool customer)
{
    Inputs out{text("@strCustomerLinkman", 50, "联系人")};
    if (customer)
        out.push_back(text("@strBirthday", 50, "出生日期")); // as typed: no date conversion
    for (const Input &i :
         {text("@strPhone", 50, "常用电话"), text("@strCustomerMobile", 50, "手机号码"),
          text("@strCustomerFax", 50, "传真"), text("@strZip", 10, "邮编"), text("@strCustomerAdr", 100, "地址"),
          text("@strEmail", 50, "e_mail"), text("@strqq", 50, "qq"), text("@strURL", 50, "网址"),
          text("@strBank", 100, "开户银行"), text("@strAccount", 50, "账号"), text("@strTax", 50, "税号"),
          number("@dCreditAmount", "信用金额"),
          Input{.param = "@dCreditDays", .type = Type::Integer, .caption = "信用天数", .cell = Cell::Number},
          name("@strInoviceType", 50, "发票类别"), name("@strChargeType", 50, "结算方式")})
        out.push_back(i);
    return out;
}

Inputs userDefined()
{
    return {text("@strUserdef1", 50, "自定义1"), text("@strUserdef2", 50, "自定义2"),
            text("@strUserdef3", 50, "自定义3"), text("@strUserdef4", 50, "自定义4"),
            text("@strUserdef5", 50, "自定义5")};
}

Inputs customerInputs()
{
    Inputs out{kCategory,
               name("@strno", 50, "编号"),
               shortName("简称", "全称"),
               title("@strfullname", 100, "全称"),
               name("@strArea", 50, "客户区域"),
               name("@strSource", 50, "客户来源"),
               name("@strTraffic", 50, "货运方式"),
               name("@strSaleman", 50, "业务员")};
    for (const Input &i : companyContact(true))
        out.push_back(i);
    out.push_back(number("@ddiscService", "服务折扣", 1));
    out.push_back(number("@ddiscSales", "销售折扣", 1));
    for (const Input &i : userDefined())
        out.push_back(i);
    out.push_back(text("@strCard", 50, "会员卡号"));
    out.push_back(text("@strRemark", 500, "备注"));
    out.push_back(kOperator);
    return out;
}

Inputs providerInputs()
{
    Inputs out{kCategory,
               name("@strno", 50, "编号"),
               shortName("简称", "全称"),
               title("@strfullname", 100, "全称"),
               name("@strBrand", 50, "厂商品牌"),
               name("@strArea", 50, "厂商区域"),
               name("@strTraffic", 50, "货运方式"),
               name("@strSaleman", 50, "业务员")};
    for (const Input &i : companyContact(false))
        out.push_back(i);
    for (const Input &i : userDefined())
        out.push_back(i);
    out.push_back(text("@strRemark", 500, "备注"));
    out.push_back(kOperator);
    return out;
}

Inputs deviceInputs()
{
    return {name("@strno", 50, "客户编号"),
            title("@strname", 50, "客户名称"),
            text("@strCustomerLinkman", 50, "联系人"),
            text("@strPhone", 50, "联系电话"),
            text("@strCustomerAdr", 100, "地址"),
            name("@strBrand", 50, "品牌"),
            name("@strType", 50, "类别"),
            name("@strModal", 50, "型号"),
            text("@strFace", 50, "外观"),
            text("@strGoodsSN1", 100, "序列号1"),
            text("@strGoodsSN2", 100, "序列号2"),
            name("@strShop", 50, "购买商场"),
            date("@strSaleDate", "购买日期", Cell::Date),
            text("@strInoviceno", 50, "发票号码"),
            date("@strProductDate", "生产日期", Cell::Date),
            date("@strInstallData", "安装日期", Cell::Date),
            date("@strWar1", "保内截止", Cell::Date),
            date("@strWar2", "维保截止", Cell::Date),
            text("@strDevicestate", 50, "机器状态"),
            text("@strRemark", 500, "备注"),
            kOperator};
}

// The information fee, the time limit and the performance points travel as numbers:
// a decimal text of four characters would refuse 1000.5.
Inputs modelInputs()
{
    return {name("@strrepairmodal", 50, "型号"), name("@strbrand", 50, "品牌"), name("@strrepairtype", 50, "类别"),
            number("@infoamount", "信息费"), whole("@providerdays", "保修期")};
}

Inputs troubleInputs()
{
    return {name("@strno", 50, "编号"),
            title("@strname", 50, "名称"),
            text("@strrepairmeasure", 100, "维修措施"),
            name("@strGoodsType", 50, "机器类别"),
            text("@strRemark", 100, "备注"),
            kOperator};
}

Inputs businessInputs()
{
    return {from("@iFlag", Source::Kind),
            text("@strBillflag", 10, "安装类别", "维修类别"),
            name("@strBillcode", 50, "单据编号"),
            name("@strServiceFlag", 50, "安装方式", "维修方式"),
            date("@strBilldate", "登记时间", Cell::DateTime),
            text("@strMycode", 50, "自编号"),
            name("@strSource", 50, "单据来源"),
            name("@strBilllevel", 10, "优先级"),
            date("@strRecDate", "预约时间", Cell::DateTime),
            text("@strRemark", 500, "备注"),
            text("@strAccessory", 100, "附件"),
            name("@strDepartment", 50, "业务部门"),
            name("@strGoodsBand", 50, "机器品牌"),
            name("@strGoodsType", 50, "机器类别"),
            name("@strGoodsModal", 50, "机器型号"),
            name("@strShop", 50, "购买商场"),
            name("@strCustomer", 100, "客户名称"),
            text("@strPhone", 50, "联系电话"),
            text("@strCustomerLinkman", 50, "联系人"),
            text("@strCustomerAdr", 100, "地址"),
            text("@strGoodsSN1", 100, "序列号1"),
            text("@strGoodsSN2", 100, "序列号2"),
            date("@strSaleDate", "购买日期", Cell::PurchaseDate),
            text("@strInoviceno", 50, "发票号码"),
            date("@strProductDate", "生产日期", Cell::Date),
            date("@strInstallDate", "安装日期", Cell::Date),
            number("@dTimeLimit", "时限"),
            number("@dPoint", "业绩点"),
            name("@strSaleman", 50, "业务员"),
            text("@strFace", 100, "机器外观"),
            text("@strConnect", 500, "安装内容", "报称故障"),
            text("@strShopno", 50, "商场单号"),
            name("@strSeverPlan", 50, "服务进度"),
            kOperator,
            from("@iOldFlag", Source::History)};
}

struct ImportKind {
    int kind;
    const char *procedure;
    Inputs inputs;
    bool business = false; // the business-data import's right
};

// The import kinds (6, the serial numbers, is the client's own and never sent). The
// lookup entries (2) have no captions: see lookupEntryArgs.
const ImportKind *importKind(int kind)
{
    static const std::vector<ImportKind> kinds = {
        {0, "aa_inputgoods", goodsInputs()},
        {1, "aa_inputcustomer", customerInputs()},
        {2, "aa_inputbasicdata", {}},
        {3, "aa_inputprovider", providerInputs()},
        {4, "aa_inputdevice", deviceInputs()},
        {5, "aa_inputservice", serviceInputs()},
        {7, "aa_inputbusiness", businessInputs(), true},
        {8, "aa_inputbusiness", businessInputs(), true},
        {9, "aa_inputrepairmodal", modelInputs()},
        {10, "aa_inputtrouble", troubleInputs()},
    };
    for (const ImportKind &k : kinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// ------------------------------------------------------------------ conversions

struct Moment {
    QDate date;
    QTime time; // null: none given
};

// The first day a date may name: the forms show none before it (theirs is blank), the
// export writes none and a workbook holds none as a date, so an earlier one ("0213-5-1"
// for 2013) is a year typed wrong.
const QDate kFirstDay(1900, 1, 1);

// yyyy-m-d (or yyyy/m/d) from 1900 on, optionally followed by blanks and h:mm or h:mm:ss.
std::optional<Moment> readMoment(const QString &cell)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = re.match(cell.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    Moment out{QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt()), QTime()};
    if (!out.date.isValid() || out.date < kFirstDay)
        return std::nullopt;
    if (m.capturedLength(5) > 0) {
        out.time = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
        if (!out.time.isValid())
            return std::nullopt;
    }
    return out;
}

// A date as its input is written; none when the cell is no date.
std::optional<QString> convertDate(const QString &cell, Cell how)
{
    const auto m = readMoment(cell);
    if (!m)
        return std::nullopt;
    const QString day = m->date.toString(QStringLiteral("yyyy-MM-dd"));
    switch (how) {
    case Cell::DateTime:
        return day + QLatin1Char(' ') +
               (m->time.isValid() ? m->time : QTime(0, 0)).toString(QStringLiteral("hh:mm:ss"));
    case Cell::PurchaseDate:
        return m->time.isValid() ? day + QLatin1Char(' ') + m->time.toString(QStringLiteral("hh:mm:ss")) : day;
    default:
        return day;
    }
}

// The input's value of a cell that is no text (see textOf): its default for an empty
// cell, none for a cell that does not convert.
std::optional<QVariant> convert(const Input &in, const QString &cell)
{
    const QString t = cell.trimmed();
    if (t.isEmpty())
        return in.cell == Cell::Number ? QVariant(in.byDefault) : in.cell >= Cell::Date ? QVariant(QString()) : 0;
    bool ok = false;
    switch (in.cell) {
    case Cell::Number: {
        const double v = QLocale::c().toDouble(t, &ok);
        // A number no column of the imports holds (a quantity's fourteen digits before its
        // point, a whole number's 32 bits) is one typed wrong, not a failure of the database
        // (nor, where the database takes it, a figure no sum can carry).
        const double largest = in.type == Type::Integer ? double(std::numeric_limits<qint32>::max()) : kLargestNumber;
        return ok && std::isfinite(v) && std::abs(v) <= largest ? std::optional<QVariant>(v) : std::nullopt;
    }
    case Cell::Whole:
    case Cell::Flag: {
        const int v = t.toInt(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    default:
        if (const auto d = convertDate(t, in.cell))
            return *d;
        return std::nullopt;
    }
}

// The request's header (vInData1).
struct Header {
    qint32 kind = 0, columns = 0, category = 0, row = 0;
};

Header readHeader(const Request &r)
{
    Header h;
    h.kind = r.integer(0);
    h.columns = r.integer(1);
    (void)r.integer(2); // the operator the client names: the session's acts
    h.category = r.integer(3);
    h.row = r.integer(4);
    if (h.columns < 0)
        throw MalformedRequest(QStringLiteral("AA_InputData: a negative number of columns"));
    return h;
}

// The cells of a row by caption: the column that comes later wins.
struct Cells {
    QHash<QString, std::pair<int, QString>> byCaption;
    // The cell of a caption and its column (-1: none).
    std::pair<int, QString> at(const char *caption) const
    {
        return caption ? byCaption.value(QString::fromUtf8(caption), {-1, QString()}) : std::pair<int, QString>{-1, {}};
    }
};

// A NUL character (a workbook writes one as _x0000_) is no text the database keeps: the
// row is refused naming the cell's column.
void refuseNul(CallContext &c, const QString &caption, const QString &cell)
{
    if (!cell.contains(QChar(0)))
        return;
    c.message = caption + QStringLiteral("含有不能保存的字符，请修改后重新导入！");
    throw Refusal();
}

// The characters of a cell that does not convert that its refusal shows: a figure or a
// date is far shorter, and a workbook cell may hold 32,767 characters (a client's, any
// number), which no message box shows.
constexpr int kShownCell = 50;

// Refuses the row naming the cell that does not convert, one longer than kShownCell by its
// beginning and "…".
[[noreturn]] void refuseCell(CallContext &c, const char *caption, const QString &cell)
{
    QString shown = cell;
    if (shown.size() > kShownCell) {
        shown.truncate(shown.at(kShownCell - 1).isHighSurrogate() ? kShownCell - 1 : kShownCell);
        shown += QStringLiteral("…");
    }
    c.message = QString::fromUtf8(caption) + QStringLiteral("【") + shown + QStringLiteral("】不正确！");
    throw Refusal();
}

// A code or a name holding a control character: the row is refused as the editors' writes
// refuse it, the clerk's to mend.
void refuseControl(CallContext &c, const QString &cell)
{
    if (!tables::holdsAControl(cell))
        return;
    c.message = tables::kControlInText;
    throw Refusal();
}

// A text as its input takes it: cut to the input's size, unless the cell names a record.
QString textOf(CallContext &c, const Input &in, const char *caption, const QString &cell)
{
    refuseNul(c, QString::fromUtf8(caption), cell);
    if (in.oneLine)
        refuseControl(c, cell);
    if (in.names && textWidth(cell) > in.size) {
        c.message = QString::fromUtf8(caption) + QStringLiteral("太长，请重新输入！");
        throw Refusal();
    }
    return truncateText(cell, in.size);
}

QVariant valueOf(CallContext &c, const Input &in, const Cells &cells, const Header &h, qint64 op)
{
    switch (in.source) {
    case Source::Category:
    case Source::History:
        return h.category;
    case Source::Kind:
        return h.kind;
    case Source::Operator:
        return op;
    case Source::ShortName: {
        // A short name of blanks is none: the record would be written without a name
        // (a company's refused by the database), its full name beside it.
        const QString shortName = cells.at(in.caption).second;
        const bool given = !shortName.trimmed().isEmpty();
        return textOf(c, in, given ? in.caption : in.fallback, given ? shortName : cells.at(in.fallback).second);
    }
    case Source::Cells:
        break;
    }
    const auto a = cells.at(in.caption), b = cells.at(in.caption2);
    const bool first = a.first >= b.first;
    const QString cell = a.first < 0 && b.first < 0 ? QString() : first ? a.second : b.second;
    if (in.cell == Cell::Text)
        return textOf(c, in, first ? in.caption : in.caption2, cell);
    // Qt reads a whole number only up to a NUL: "1" and a NUL would be a flag of 1.
    refuseNul(c, QString::fromUtf8(first ? in.caption : in.caption2), cell);
    const std::optional<QVariant> v = convert(in, cell);
    if (!v)
        refuseCell(c, first ? in.caption : in.caption2, cell);
    return *v;
}

ProcArgs argsOf(CallContext &c, const ImportKind &k, const Cells &cells, const Header &h, qint64 op)
{
    ProcArgs args;
    for (const Input &in : k.inputs) {
        const QString name = QString::fromLatin1(in.param);
        const QVariant v = valueOf(c, in, cells, h, op);
        switch (in.type) {
        case Type::Text:
            args.text(name, v.toString(), in.size);
            break;
        case Type::Integer:
            args.integer(name, in.cell == Cell::Number ? qRound64(v.toDouble()) : v.toLongLong());
            break;
        case Type::Float:
            args.real(name, v.toDouble());
            break;
        case Type::Boolean:
            args.integer(name, v.toLongLong() != 0 ? 1 : 0);
            break;
        }
    }
    return args;
}

// The widest name of a lookup list (产地列表's 100 bytes); the procedure holds each list
// to its own width.
constexpr int kEntryBytes = 100;

// A lookup entry as a text literal: quoted, its quotes doubled. It goes whole: an entry
// cut to fit would join its list under a name nobody typed.
QString entryLiteral(const QString &cell)
{
    QString q = cell;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Kind 2: each column carries the code of its lookup list in place of a caption; the
// last column counts. Without a column the list is -1, which no list has.
ProcArgs lookupEntryArgs(CallContext &c, const Request &codes, const Request &values, qint32 n)
{
    qint32 list = -1;
    QString entry;
    for (int i = 0; i < n; ++i) {
        list = codes.integer(i);
        const QString cell = values.text(i);
        refuseNul(c, QStringLiteral("名称"), cell);
        refuseControl(c, cell);
        if (textWidth(cell) > kEntryBytes) {
            c.message = kEntryTooLong;
            throw Refusal();
        }
        entry = entryLiteral(cell);
    }
    return ProcArgs().integer(QStringLiteral("@iFlag"), list).text(QStringLiteral("@strName"), entry, 0);
}

Cells cellsOf(const Request &captions, const Request &values, qint32 n)
{
    Cells cells;
    for (int i = 0; i < n; ++i)
        cells.byCaption.insert(captions.text(i), {i, values.text(i)});
    return cells;
}

// Element 4 of the header as the error-log line names it, read without failing: a
// row number, or what the client sent instead cut to a short prefix, so that no
// request writes a line of its own length into the log.
QString rowContext(CallContext &c)
{
    const QVariantList header = c.args.value(0).toList();
    const QString row = header.size() > 4 ? header[4].toString().trimmed() : QString();
    return QStringLiteral("\t行数(") + contextText(row) + QLatin1Char(')');
}

} // namespace

// AA_InputData: vInData1 [0] import kind, [1] n the number of matched columns, [2]
// operator (the session's operator acts), [3] the category chosen in the wizard
// (kinds 0, 1, 3, 5) or 0 new / 1 historical business (kinds 7, 8), [4] the row's
// number in the sheet; vInData2 [0..n-1] the columns' captions (kind 2: the lookup
// list's code); vInData3 [0..n-1] their cells. Result 0..1: [0] the procedure's
// message, [1] empty. A refusal (no right, a cell that does not convert, the
// procedure's) is not logged; any other
// failure, a malformed request among them, writes one line with the row's number.
VENDREL_METHOD(AA_InputData)
{
    Result res(1);
    WriteSpec spec{kErrorCode, QString(), rowContext(c)};
    spec.keepMessage = true;
    const qint32 st = runWrite(c, spec, [&](WriteTx &tx) {
        const Header h = readHeader(c.request(0));
        const Request captions = c.request(1), values = c.request(2);
        const ImportKind *kind = importKind(h.kind);
        if (!kind)
            throw std::invalid_argument(QStringLiteral("AA_InputData: no import kind %1").arg(h.kind).toStdString());
        const tables::Operator who = tables::operatorOf(&c.session, tx.db());
        if (!who.administrator &&
            who.codes.contains(kind->business ? kBusinessImportRestriction : kMasterImportRestriction)) {
            c.message = kNoRight;
            throw Refusal();
        }
        const ProcArgs args =
            h.kind == 2 ? lookupEntryArgs(c, captions, values, h.columns)
                        : argsOf(c, *kind, cellsOf(captions, values, h.columns), h, actingOperator(c.session));
        tx.run(QString::fromLatin1(kind->procedure), args);
    });
    res.set(0, c.message);
    c.answer(3, res);
    return st;
}
