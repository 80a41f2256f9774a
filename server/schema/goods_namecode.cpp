// SPDX-License-Identifier: GPL-3.0-or-later
// aa_getnamecode(text): the pinyin initials of a text in the account set's database,
// so that searches match typed initials against names that have no stored namecode
// (a goods' model, a bill's business name). It gives what the client stores as namecode
// (common/namecode.h). SQLite gets it on every connection the server opens; PostgreSQL
// keeps it in the database, made by the schema step below from the same table.
#include "common/namecode.h"
#include "platform/db/textfunctions.h"
#include "server/core/schema.h"

namespace {

const vendrel::db::SqliteTextFunction sqliteNameCode("aa_getnamecode", &vendrel::nameCode);

// The table as a bytea literal: byte i is the letter of character U+4E00 + i, or 0.
QString tableLiteral()
{
    return QStringLiteral("'\\x") + QString::fromLatin1(vendrel::nameCodeTable().toHex()) + QStringLiteral("'::bytea");
}

} // namespace

// The literal stands inside the loop's expression, so that the cached plan holds it as
// a constant and no call copies it.
VENDREL_SCHEMA_STEP(acc_0801_goods_namecode, AccountSet, "0801-goods-namecode-function")
{
    if (!db.dialect().isPostgres())
        return;
    db.exec(QStringLiteral(
                "create or replace function aa_getnamecode(t text) returns text language plpgsql immutable strict "
                "parallel safe as $f$\n"
                "declare\n"
                "  r text := '';\n"
                "  ch text;\n"
                "  c integer;\n"
                "  b integer;\n"
                "begin\n"
                "  if octet_length(t) = length(t) then\n" // ASCII only, most models: nothing to look up
                "    return t;\n"
                "  end if;\n"
                "  foreach ch in array string_to_array(t, null) loop\n"
                "    c := ascii(ch);\n"
                "    if c between %1 and %2 then\n"
                "      b := get_byte(%3, c - %1);\n"
                "      if b <> 0 then\n"
                "        r := r || chr(b);\n"
                "        continue;\n"
                "      end if;\n"
                "    end if;\n"
                "    r := r || ch;\n"
                "  end loop;\n"
                "  return r;\n"
                "end\n"
                "$f$")
                .arg(int(vendrel::kNameCodeFirst))
                .arg(int(vendrel::kNameCodeLast))
                .arg(tableLiteral()));
}
