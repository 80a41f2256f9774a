// The SQL fragment gate: the client's bytes, read as UTF-8, go to every fragment kind
// on both backends. Nothing may crash, hang or leak; an accepted fragment has exactly
// one parameter per "?" and no statement separator, and a refusal has a reason.
#include "server/gate/gate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace vendrel;
using namespace vendrel::gate;

// The first table alone covers the types the others use and adds Boolean, Date, Float, Bytes and
// Unknown, so one table name reaches the handling of each type.
Catalogue fuzzCatalogue()
{
    using V = ValueType;
    // Left-out arguments mean size 0 and scale -1; totalamount passes 0 and 2, so it has a scale
    // but no size.
    auto c = [](const char *n, V t, int size = 0, int scale = -1) { return Column{QString::fromLatin1(n), t, size, scale}; };
    Catalogue cat;
    cat.addTable(QStringLiteral("ss_sale"),
                 {c("saleid", V::Integer), c("billcode", V::Text, 30), c("billdate", V::DateTime), c("billstate", V::Integer),
                  c("customerid", V::Integer), c("remark", V::Text, 200), c("totalamount", V::Decimal, 0, 2),
                  c("useflag", V::Boolean), c("duedate", V::Date), c("rate", V::Float), c("photo", V::Bytes), c("misc", V::Unknown)});
    cat.addTable(QStringLiteral("aa_customer"), {c("companyid", V::Integer), c("name", V::Text, 100), c("namecode", V::Text, 50),
                                                 c("birthday", V::DateTime), c("useflag", V::Integer)});
    cat.addTable(QStringLiteral("ss_saledetail"), {c("saledetailid", V::Integer), c("saleid", V::Integer), c("qty", V::Decimal, 0, 4)});
    cat.addTable(QStringLiteral("aa_staff"), {c("staffid", V::Integer), c("name", V::Text, 50), c("loginpwd", V::Text, 50)});
    cat.addTable(QStringLiteral("xt_authority"), {c("authorityid", V::Integer), c("name", V::Text, 50)});
    cat.addFunction({QStringLiteral("aa_getnamecode"), 1, 1, V::Text});
    return cat;
}

// Aborting turns a broken promise into a crash, which the fuzzer reports together with the input.
void check(const Fragment &f)
{
    if (f.ok) {
        // The count takes in every "?" of the text, quoted or not: two of them with one parameter
        // abort.
        if (f.sql.count(QLatin1Char('?')) != f.params.size() || f.sql.contains(QLatin1Char(';')) || !f.reason.isEmpty())
            std::abort();
        // The range is the BMP's private use area, compared per UTF-16 unit; surrogates lie below
        // it and pass.
        for (QChar ch : f.sql)
            if (ch.unicode() >= 0xE000 && ch.unicode() <= 0xF8FF)
                std::abort(); // a parameter marker left behind
    } else if (f.reason.isEmpty() || !f.sql.isEmpty() || !f.params.isEmpty()) {
        // A refusal that still carries SQL or parameters aborts too, so a caller cannot pick up a
        // half-built fragment.
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first input and shared by the later ones, which only read it.
    static const Catalogue cat = fuzzCatalogue();
    // by_name is known only through the scope: aa_customer has no such column in the catalogue.
    static const Scope scope{{QStringLiteral("a"), QStringLiteral("ss_sale")},
                             {QStringLiteral("f"), QStringLiteral("aa_customer"),
                              {Column{QStringLiteral("by_name"), ValueType::Text}}}};
    static const QStringList columns{QStringLiteral("billcode"), QStringLiteral("billdate"), QStringLiteral("totalamount"),
                                     QStringLiteral("useflag")};
    // Malformed bytes become U+FFFD, so every input yields a text, and zero bytes stay in it
    // because the size is passed.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Limits limits;
    limits.maxLength = 16 * 1024;
    for (const auto backend : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        const Gate g(cat, db::Dialect(backend), limits);
        check(g.tableName(text));
        check(g.columnList(QStringLiteral("ss_sale"), text));
        check(g.valueList(QStringLiteral("ss_sale"), columns, text));
        check(g.setList(QStringLiteral("ss_sale"), text));
        check(g.condition(text, scope));
        check(g.tableCondition(QStringLiteral("ss_sale"), text));
        check(g.keyColumn(QStringLiteral("ss_sale"), text));
        check(g.orderBy(text, scope));
    }
    return 0;
}
