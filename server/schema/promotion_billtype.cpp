// SPDX-License-Identifier: GPL-3.0-or-later
// aa_getbilltype(kind, code): the name of a bill type code, so that a list searches a
// type by its name (the promotion plans' "按单价" ... by kind 30). Kind 30: 0 按单价, 1
// 按折扣, 2 按产品, 3 按品牌; kind 32 (contracts): 0 销售合同, 1 维修合同, 2 安装合同; any other
// kind or code: null. SQLite gets it on every
// connection the server opens; PostgreSQL keeps it in the database, made by the schema
// step below from the same table.
#include "platform/db/textfunctions.h"
#include "server/core/schema.h"

namespace {

struct TypeName {
    int kind, code;
    const char *name;
};
constexpr TypeName kTypeNames[] = {{30, 0, "按单价"},   {30, 1, "按折扣"},   {30, 2, "按产品"},  {30, 3, "按品牌"},
                                   {32, 0, "销售合同"}, {32, 1, "维修合同"}, {32, 2, "安装合同"}};

// The function's body over its two parameters.
QString typeNameSql(const QString &kind, const QString &code)
{
    QString cases;
    for (const TypeName &t : kTypeNames)
        cases += QStringLiteral(" when %1 = %2 and %3 = %4 then '%5'")
                     .arg(kind)
                     .arg(t.kind)
                     .arg(code)
                     .arg(t.code)
                     .arg(QString::fromUtf8(t.name));
    return QStringLiteral("select case") + cases + QStringLiteral(" end");
}

const QByteArray &sqliteStatement()
{
    static const QByteArray sql = typeNameSql(QStringLiteral("?1"), QStringLiteral("?2")).toUtf8();
    return sql;
}

const vendrel::db::SqliteQueryFunction sqliteBillType("aa_getbilltype", 2, sqliteStatement().constData());

void createOnPostgres(vendrel::db::Connection &db)
{
    if (!db.dialect().isPostgres())
        return;
    db.exec(QStringLiteral("create or replace function aa_getbilltype(k bigint, c bigint) returns text "
                           "language sql immutable as $f$ %1 $f$")
                .arg(typeNameSql(QStringLiteral("$1"), QStringLiteral("$2"))));
}

} // namespace

VENDREL_SCHEMA_STEP(acc_1141_promotion_billtype, AccountSet, "1141-promotion-billtype-function")
{
    createOnPostgres(db);
}

// The contract types joined the names: the function is made again from the whole table.
VENDREL_SCHEMA_STEP(acc_1358_contract_billtype, AccountSet, "1358-contract-billtype-function") { createOnPostgres(db); }
