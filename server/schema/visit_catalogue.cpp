// SPDX-License-Identifier: GPL-3.0-or-later
// The visit results catalogue: titles (aa_visittitle, a question asked on a return
// visit) and their contents (aa_visitcontent, the possible answers, each with its
// reward or penalty amount). A visit's rows name the contents its visitor ticked.
#include "common/decimal.h"
#include "common/text.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

VENDREL_SCHEMA_STEP(acc_1220_visit_catalogue, AccountSet, "1220-visits-catalogue")
{
    vendrel::server::execTypedSql(
        db, {"create table aa_visittitle (visittitleid {id}, name varchar(100) not null, namecode varchar(100), "
             "useflag integer not null default 0)",
             "create table aa_visitcontent (visitcontentid {id}, name varchar(50) not null, amount {money}, "
             "remark varchar(500), visittitleid integer, namecode varchar(50))",
             "create index aa_visitcontent_title on aa_visitcontent (visittitleid)"});
}

namespace {

using vendrel::server::tables::Rule;
using vendrel::server::tables::RowWrite;

const QString kTooLong = QStringLiteral("输入内容太长，请重新输入！");
const QString kNoTitle = QStringLiteral("回访标题不能为空！");
const QString kRemarkTooLong = QStringLiteral("备注太长，请重新输入！");
const QString kAmountTooLarge = QStringLiteral("金额太大！");
constexpr int kRemarkBytes = 500;

// A name within its bytes (GBK: a Chinese character counts two): a title's 100, a
// content's 50; a content's remark within 500, as its editor holds it; a content under
// a title that exists, and its reward or fine a money figure (below 10^14 in magnitude: the
// column holds more, but the visits' amounts are summed as every money figure is).
QString namesFit(const RowWrite &w, const QString &table, int bytes)
{
    const bool content = table == QLatin1String("aa_visitcontent");
    for (const QVariant &k : w.keys) {
        const vendrel::RowPacket r = w.p.db.query(
            QStringLiteral("select name%1 from %2 where %3 = ?")
                .arg(content ? QStringLiteral(", visittitleid, (select count(*) from aa_visittitle t where "
                                              "t.visittitleid = aa_visitcontent.visittitleid), remark, amount")
                             : QString(),
                     table, w.key),
            {k});
        if (r.rows.isEmpty())
            continue;
        if (vendrel::textWidth(r.rows[0].value(0).toString()) > bytes)
            return kTooLong;
        if (content && vendrel::textWidth(r.rows[0].value(3).toString()) > kRemarkBytes)
            return kRemarkTooLong;
        if (content && !r.rows[0].value(4).isNull() && !vendrel::Decimal::fromStored(r.rows[0].value(4)))
            return kAmountTooLarge;
        // A content stored before its title was required keeps it unnamed until changed.
        const bool titleNamed = w.op == vendrel::server::tables::Op::Add ||
                                w.names.contains(QStringLiteral("visittitleid"), Qt::CaseInsensitive);
        if (content && titleNamed && r.rows[0].value(2).toLongLong() == 0)
            return kNoTitle;
    }
    return QString();
}

// 回访内容 (area 01, item 014): add 0101403, change 0101404, delete and delete all
// 0101405. A title's name is unique, a content's name within its title; every name
// is given, and a content has its title.
const vendrel::server::tables::Registrar visitCatalogue({
    Rule{.table = "aa_visittitle",
         .add = {"0101403"},
         .change = {"0101404"},
         .remove = {"0101405"},
         .flags = {"useflag"},
         .unique = {{"name"}},
         .wholeTableDelete = true,
         .checkAfter = [](const RowWrite &w) { return namesFit(w, QStringLiteral("aa_visittitle"), 100); },
         .required = {{.column = "name", .caption = "输入内容"}}},
    Rule{.table = "aa_visitcontent",
         .add = {"0101403"},
         .change = {"0101404"},
         .remove = {"0101405"},
         .unique = {{"name", "visittitleid"}},
         .wholeTableDelete = true,
         .checkAfter = [](const RowWrite &w) { return namesFit(w, QStringLiteral("aa_visitcontent"), 50); },
         .required = {{.column = "name", .caption = "输入内容"},
                      {.column = "visittitleid", .caption = "回访标题", .reference = true}}},
});

// A title with contents, and a content that a visit names, stay.
const vendrel::server::tables::ReferenceRegistrar visitCatalogueRefs({
    {.table = "aa_visittitle", .by = "aa_visitcontent", .column = "visittitleid", .use = "回访内容"},
    {.table = "aa_visitcontent", .by = "aa_visitdetail", .column = "visitcontentid", .use = "回访单"},
});

} // namespace
