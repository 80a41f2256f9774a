// SPDX-License-Identifier: GPL-3.0-or-later
// Import of lookup entries (aa_inputbasicdata): one new entry of one of the lookup
// window's lists per row.
//
// Rules:
// - @iFlag is the list's place in the wizard's list of lists (0 计量单位 ... 21 产地列表);
//   any other number refuses the row.
// - @strName comes as a text literal (quoted, its quotes doubled, cut to 50 bytes);
//   the entry is the text inside it. An empty entry refuses the row.
// - The entry is written as the lookup window writes one (the list's add right, its
//   unique name: an entry already in the list refuses the row with "【名称】已存在，
//   请重新输入！"); stock-in and stock-out types are told apart by their typeflag.
#include "server/procs/dataimport_rows.h"

#include "common/namecode.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

const QString kNoList = QStringLiteral("基础信息类别不存在！");
const QString kNoName = QStringLiteral("名称不能为空！");

struct LookupList {
    const char *table;
    const char *key;
    int typeflag = -1; // the stock-in (0) and stock-out (1) types share their table
};

// By the wizard's code.
const LookupList kLists[] = {
    {"aa_unit", "unitid"},         {"aa_color", "colorid"},           {"aa_grade", "gradeid"},
    {"aa_brand", "brandid"},       {"aa_storearea", "storeareaid"},   {"aa_inouttype", "inouttypeid", 0},
    {"aa_inouttype", "inouttypeid", 1}, {"aa_traffic", "trafficid"},  {"aa_area", "areaid"},
    {"aa_source", "sourceid"},     {"aa_face", "faceid"},             {"aa_affix", "affixid"},
    {"aa_serviceplan", "serviceplanid"}, {"aa_cancel", "cancelid"},   {"aa_invoice", "invoiceid"},
    {"aa_visittype", "visittypeid"}, {"aa_teltype", "teltypeid"},     {"aa_jobtype", "jobtypeid"},
    {"aa_telresult", "telresultid"}, {"aa_roletype", "roletypeid"},   {"aa_priority", "priorityid"},
    {"aa_producingarea", "producingareaid"},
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
