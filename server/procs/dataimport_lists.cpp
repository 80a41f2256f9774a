// SPDX-License-Identifier: GPL-3.0-or-later
// Import of lookup entries (aa_inputbasicdata): one new entry of one of the lookup
// window's lists per row.
//
// Rules:
// - @iFlag is the list's place in the wizard's list of lists (0 计量单位 ... 21 产地列表);
//   any other number refuses the row.
// - @strName comes as a text literal (quoted, its quotes doubled); the entry is the text
//   inside it. An empty entry refuses the row, and so does one longer than its list's
//   names (50 bytes, 产地列表 100: "名称太长，请重新输入！"), which would join the list cut.
// - The entry is written as the lookup window writes one (the list's add right, its
//   unique name: an entry already in the list refuses the row with "【名称】已存在，
//   请重新输入！"); stock-in and stock-out types are told apart by their typeflag.
#include "server/procs/dataimport_rows.h"

#include "common/namecode.h"
#include "common/text.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

const QString kNoList = QStringLiteral("基础信息类别不存在！");
const QString kNoName = QStringLiteral("名称不能为空！");
const QString kNameTooLong = QStringLiteral("名称太长，请重新输入！");

struct LookupList {
    const char *table;
    const char *key;
    int typeflag = -1; // the stock-in (0) and stock-out (1) types share their table
    int nameBytes = 50;
};

// By the wizard's code.
const LookupList kLists[] = {
    {"aa_unit", "unitid"},                            // 0 计量单位
    {"aa_color", "colorid"},                          // 1 颜色列表
    {"aa_grade", "gradeid"},                          // 2 产品等级
    {"aa_brand", "brandid"},                          // 3 常见品牌
    {"aa_storearea", "storeareaid"},                  // 4 仓位列表
    {"aa_inouttype", "inouttypeid", 0},               // 5 入库类型
    {"aa_inouttype", "inouttypeid", 1},               // 6 出库类型
    {"aa_traffic", "trafficid"},                      // 7 货运方式
    {"aa_area", "areaid"},                            // 8 区域列表
    {"aa_source", "sourceid"},                        // 9 客户/单据来源
    {"aa_face", "faceid"},                            // 10 外观列表
    {"aa_affix", "affixid"},                          // 11 随机附件
    {"aa_serviceplan", "serviceplanid"},              // 12 服务进度
    {"aa_cancel", "cancelid"},                        // 13 取消原因
    {"aa_invoice", "invoiceid"},                      // 14 发票类别
    {"aa_visittype", "visittypeid"},                  // 15 回访形式
    {"aa_teltype", "teltypeid"},                      // 16 来电类别
    {"aa_jobtype", "jobtypeid"},                      // 17 事务类别
    {"aa_telresult", "telresultid"},                  // 18 处理结果
    {"aa_roletype", "roletypeid"},                    // 19 提成角色
    {"aa_priority", "priorityid"},                    // 20 业务优先级
    {"aa_producingarea", "producingareaid", -1, 100}, // 21 产地列表
};

// The text inside a literal: a doubled quote is one quote, a lone one ends it (a cut
// may have taken the closing quote).
QString unquoted(const QString &literal)
{
    const QString body = literal.startsWith(QLatin1Char('\'')) ? literal.mid(1) : literal;
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == QLatin1Char('\'')) {
            if (i + 1 < body.size() && body[i + 1] == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                ++i;
                continue;
            }
            break;
        }
        out += body[i];
    }
    return out.trimmed();
}

} // namespace

VENDREL_PROCEDURE(aa_inputbasicdata)
{
    return dataimport::importRow(p, [&] {
        const qint64 code = p.integer(QStringLiteral("@iFlag"));
        if (code < 0 || code >= qint64(std::size(kLists)))
            dataimport::refuse(p, kNoList);
        const LookupList &list = kLists[code];
        const QString name = unquoted(p.text(QStringLiteral("@strName")));
        if (name.isEmpty())
            dataimport::refuse(p, kNoName);
        if (textWidth(name) > list.nameBytes)
            dataimport::refuse(p, kNameTooLong);
        dataimport::Row row;
        row.text(QStringLiteral("name"), name).text(QStringLiteral("namecode"), nameCode(name));
        QString duplicate = QStringLiteral("name=") + dataimport::literal(name);
        if (list.typeflag >= 0) {
            row.integer(QStringLiteral("typeflag"), list.typeflag);
            duplicate += QStringLiteral(" and typeflag=") + QString::number(list.typeflag);
        }
        dataimport::insert(p, QString::fromLatin1(list.table), QString::fromLatin1(list.key), row, duplicate,
                           QStringLiteral("名称"));
    });
}
