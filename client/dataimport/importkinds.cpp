// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/dataimport/importkinds.h"

#include "client/common/xlsxreader.h"

#include <QMap>
#include <algorithm>
#include <limits>

namespace vendrel::client::dataimport {

namespace {

// Holds the table of what can be imported, with the field names of each kind, and reads from a
// workbook the names and headings a user chooses from. The field lists are written as one text cut
// at single spaces, so a name cannot contain a space. sheetNames() and sheetHeadings() belong
// together: the first offers named ranges alongside the sheets, so the second must accept either
// sort of name.
QStringList split(const char *names) { return QString::fromUtf8(names).split(QLatin1Char(' ')); }

// The business kinds differ in their category, mode and content fields only.
ImportKind business(int code, const char *caption, const char *category, const char *mode, const char *content)
{
    // The mode field leads the second list and the content field sits between 序列号2 and 附件. For
    // code 8 that gives 维修方式, 优先级 and so on to 序列号2, 报称故障, 附件. The category must be spelled as in
    // the business wizard, which removes it from the system fields by its text.
    return {
        code,
        QString::fromUtf8(caption),
        {QString::fromUtf8(category), QStringLiteral("客户名称"), QStringLiteral("机器品牌")},
        QStringList{QString::fromUtf8(mode)} +
            split(
                "优先级 联系人 联系电话 地址 预约时间 自编号 单据来源 业务部门 备注 机器类别 机器型号 机器外观 序列号1 "
                "序列号2") +
            QStringList{QString::fromUtf8(content)} +
            split("附件 购买商场 商场单号 购买日期 发票号码 生产日期 安装日期 时限 业绩点 单据编号 登记时间 服务进度")};
}

} // namespace

// Built once, on the first call, and never changed, so references and pointers into it stay valid
// until the program ends.
const QVector<ImportKind> &importKinds()
{
    // Where a text runs over several literals, each piece but the last must end in a space, or two
    // names fuse into one. A kind without further fields uses {}, since splitting an empty text
    // would give one empty name.
    static const QVector<ImportKind> kinds{
        {0, QStringLiteral("产品资料"), split("产品编号 产品全称 默认仓库"),
         split("产品简称 默认厂商 原厂编号 属性 产地 规格型号 单位 品牌 等级 颜色 适用机型 条码 备注 参考进价 参考售价 "
               "最高进价 "
               "最低售价 批发价1 批发价2 批发价3 批发价4 批发价5 保内价 厂商配送价 物流配送价 成本价 自定义1 自定义2 "
               "自定义3 "
               "自定义4 自定义5 需拉货标志 需送货标志 需安装标志 赠品标志 拆卸组装标志 允许负库存标志 序列号管理标志")},
        {1, QStringLiteral("客户资料"), split("编号 全称"),
         split("简称 客户区域 客户来源 货运方式 业务员 联系人 出生日期 常用电话 手机号码 传真 邮编 地址 e_mail qq 网址 "
               "开户银行 "
               "账号 税号 信用金额 信用天数 发票类别 结算方式 服务折扣 销售折扣 自定义1 自定义2 自定义3 自定义4 "
               "自定义5 会员卡号 "
               "备注")},
        {2, QStringLiteral("基础信息"), split("名称"), {}},
        {3, QStringLiteral("厂商资料"), split("编号 全称"),
         split("简称 厂商品牌 厂商区域 货运方式 业务员 联系人 常用电话 手机号码 传真 邮编 地址 e_mail qq 网址 开户银行 "
               "账号 税号 "
               "信用金额 信用天数 发票类别 结算方式 自定义1 自定义2 自定义3 自定义4 自定义5 备注")},
        {4, QStringLiteral("机器档案"), split("客户编号 型号"),
         split("客户名称 联系人 联系电话 地址 品牌 类别 外观 序列号1 序列号2 购买商场 购买日期 发票号码 生产日期 "
               "安装日期 保内截止 "
               "维保截止 最近维修 维修次数 机器状态 备注")},
        {5, QStringLiteral("服务项目"), split("编号 名称"), split("业务类型 对客户收费 对厂商收费 技术员提成 备注")},
        {9, QStringLiteral("机器型号"), split("型号"), split("品牌 类别 信息费 保修期")},
        {10, QStringLiteral("常见故障"), split("编号 名称"), split("维修措施 机器类别 备注")},
        business(7, "安装业务", "安装类别", "安装方式", "安装内容"),
        business(8, "维修业务", "维修类别", "维修方式", "报称故障"),
    };
    return kinds;
}

// Searches by code because position and code differ: code 7 stands at index 8, index 7 holds code
// 10, and there is no code 6. An unknown code gives null, which the caller must check.
const ImportKind *importKind(int code)
{
    for (const ImportKind &k : importKinds())
        if (k.code == code)
            return &k;
    return nullptr;
}

QStringList sheetNames(const QString &path, QString *error)
{
    const auto list = readXlsxSheetList(path, error);
    QStringList names;
    if (list) {
        // Sheets come first, ranges after them. If the list cannot be read, the result is empty
        // and the reader's error text tells why.
        names = list->sheets;
        for (const XlsxRange &r : list->ranges)
            names << r.name;
    }
    return names;
}

QStringList sheetHeadings(const QString &path, const QString &sheet, QString *error)
{
    // The cells taken as they are read, as the import takes them, so that a sheet too
    // large to be kept in the book gives its headings as well.
    QMap<QPair<int, int>, QString> first; // (row, column) of the rows read
    const auto book = readXlsx(path,
                               {.only = sheet,
                                .firstRowOnly = true,
                                .cells =
                                    [&](int r, int c, XlsxCell &&cell) {
                                        first.insert({r, c}, std::move(cell.value));
                                    }},
                               error);
    if (!book)
        return {};
    // The defaults describe a whole sheet: its row 0, from column 0 without a right limit.
    int top = 0, left = 0, right = std::numeric_limits<int>::max();
    // When the book's first sheet does not bear the name asked for, the name must be a range, and
    // its edges replace the defaults. A range with top 4, left 1 and right 3 leaves only the cells
    // (4,1) to (4,3).
    if (book->sheets.isEmpty() || book->sheets.first().name != sheet) {
        const auto block = std::find_if(book->ranges.cbegin(), book->ranges.cend(),
                                        [&](const XlsxRange &r) { return r.name == sheet; });
        if (block == book->ranges.cend()) {
            if (error)
                *error = kXlsxNoSheet;
            return {};
        }
        top = block->top;
        left = block->left;
        right = block->right;
    }
    QStringList headings;
    // Empty cells are skipped, so an index in the result is not a column number: 编号, an empty cell
    // and 数量 give two headings, with 数量 at index 1 although it stands in column 2.
    for (auto it = first.cbegin(); it != first.cend(); ++it) // ordered by (row, column)
        if (it.key().first == top && it.key().second >= left && it.key().second <= right && !it.value().isEmpty())
            headings << it.value();
    // Can be empty without an error, when the top row has no text.
    return headings;
}

} // namespace vendrel::client::dataimport
