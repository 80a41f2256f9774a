// SPDX-License-Identifier: GPL-3.0-or-later
// The import templates: for an import case (aa_inputcase) and an import kind (typeflag),
// which workbook column (txtfld) fills which field of the system (sysfld). A field is
// paired once per case and kind. The template editor writes the pairs one at a time
// through the generic methods; nobody changes a pair, and a case with pairs is kept.
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

#include <QStringList>

using vendrel::db::Connection;

VENDREL_SCHEMA_STEP(acc_1290_inputcasedetail, AccountSet, "1290-dataimport-templatepairs")
{
    vendrel::server::execTypedSql(
        db,
        {QStringLiteral("create table if not exists aa_inputcasedetail (inputcasedetailid {id}, typeflag integer not "
                        "null default 0, inputcaseid integer not null default 0, txtfld varchar(100) not null, "
                        "sysfld varchar(50) not null)"),
         QStringLiteral("create index if not exists ix_inputcasedetail_case on aa_inputcasedetail (inputcaseid, "
                        "typeflag)")});
}

namespace {

using vendrel::server::tables::ReferenceRegistrar;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::Required;

// Everyone but the holders of the template restriction (administrators always).
const QStringList kTemplateWriters = {QStringLiteral("!2700102")};

const Registrar rules({
    {.table = "aa_inputcasedetail",
     .add = kTemplateWriters,
     .change = {},
     .remove = kTemplateWriters,
     .unique = {{"typeflag", "inputcaseid", "sysfld"}},
     .required = {Required{.column = "inputcaseid", .caption = "导入方案", .reference = true},
                  Required{.column = "txtfld", .caption = "文件字段"},
                  Required{.column = "sysfld", .caption = "系统字段"}}},
});

const ReferenceRegistrar references({
    {.table = "aa_inputcase", .by = "aa_inputcasedetail", .column = "inputcaseid", .use = "导入模板"},
});

} // namespace
