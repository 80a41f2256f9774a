// SPDX-License-Identifier: GPL-3.0-or-later
// The visit results catalogue: titles (aa_visittitle, a question asked on a return
// visit) and their contents (aa_visitcontent, the possible answers, each with its
// reward or penalty amount). A visit's rows name the contents its visitor ticked.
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

// 回访内容 (area 01, item 014): add 0101403, change 0101404, delete and delete all
// 0101405. A title's name is unique, a content's name within its title.
const vendrel::server::tables::Registrar visitCatalogue({
    Rule{.table = "aa_visittitle", .add = {"0101403"}, .change = {"0101404"}, .remove = {"0101405"},
         .flags = {"useflag"}, .unique = {{"name"}}, .wholeTableDelete = true},
    Rule{.table = "aa_visitcontent", .add = {"0101403"}, .change = {"0101404"}, .remove = {"0101405"},
         .unique = {{"name", "visittitleid"}}, .wholeTableDelete = true},
});

// A title with contents, and a content that a visit names, stay.
const vendrel::server::tables::ReferenceRegistrar visitCatalogueRefs({
    {.table = "aa_visittitle", .by = "aa_visitcontent", .column = "visittitleid", .use = "回访内容"},
    {.table = "aa_visitcontent", .by = "aa_visitdetail", .column = "visitcontentid", .use = "回访单"},
});

} // namespace
