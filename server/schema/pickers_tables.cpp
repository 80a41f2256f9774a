// SPDX-License-Identifier: GPL-3.0-or-later
// What the shared pickers and the classification trees need of the schema: the full
// name of a company that the company picker lists, and the references that keep a
// class while a record or a child class names it.
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

// The company picker lists a company's full name beside its short one.
VENDREL_SCHEMA_STEP(acc_0620_pickers_company_fullname, AccountSet, "0620-pickers-company-fullname")
{
    db.exec(QStringLiteral("alter table aa_company add column fullname varchar(200)"));
}

// A class of a tree is deleted only when no child class and no record names it; a
// tree is cleared only when no record names any of its classes (its own nodes go
// with it). Areas that file further records under a tree declare their columns the
// same way beside their tables.
namespace {

using vendrel::server::tables::ReferenceRegistrar;

const QString kHasChildren = QStringLiteral("该类别包含下级分类，请先删除下级分类！");
const QString kClassInUse = QStringLiteral("该类别已被使用，不能删除！");

const ReferenceRegistrar treeReferences({
    {.table = "aa_customertype", .by = "aa_customertype", .column = "parentid", .use = kHasChildren},
    {.table = "aa_providertype", .by = "aa_providertype", .column = "parentid", .use = kHasChildren},
    {.table = "aa_goodstype", .by = "aa_goodstype", .column = "parentid", .use = kHasChildren},
    {.table = "aa_servicetype", .by = "aa_servicetype", .column = "parentid", .use = kHasChildren},
    {.table = "oa_studytype", .by = "oa_studytype", .column = "parentid", .use = kHasChildren},
    {.table = "st_assetstype", .by = "st_assetstype", .column = "parentid", .use = kHasChildren},
    {.table = "aa_customertype", .by = "aa_company", .column = "customertypeid", .use = kClassInUse},
    {.table = "aa_providertype", .by = "aa_company", .column = "providertypeid", .use = kClassInUse},
    {.table = "aa_goodstype", .by = "aa_goods", .column = "goodstypeid", .use = kClassInUse},
    {.table = "aa_servicetype", .by = "aa_service", .column = "servicetypeid", .use = kClassInUse},
});

} // namespace
