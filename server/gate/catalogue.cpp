// The gate's catalogue: tables, columns and types of one database, the database
// functions that fragments may call, and the deny list.
#include "server/gate/engine.h"


namespace vendrel::gate {

namespace {

// Records which tables, columns and functions a database has, and decides which of them are
// denied. The schema is read from PostgreSQL's information_schema or from SQLite's own listings,
// and each declared type is mapped to a gate type. Names are looked up in lower case but kept as
// the database spells them. The deny and allow rules are held apart from the tables; each change
// to them recomputes the flags stored in every table, so rules and tables may be added in either
// order.
QString lower(const QString &s) { return s.toLower(); }

// SQLite's declared type (or a SQL type name in general) as a gate type.
Column columnFromDecl(const QString &name, const QString &declRaw)
{
    Column c;
    c.name = name;
    const QString decl = declRaw.trimmed().toLower();
    // SQLite allows a column without a type, and a view's computed column has none either.
    if (decl.isEmpty()) {
        c.type = ValueType::Unknown;
        return c;
    }
    // Splits the name from its numbers: "numeric(10, 2)" gives the base "numeric" and the numbers
    // 10 and 2.
    const int paren = int(decl.indexOf(QLatin1Char('(')));
    const QString base = (paren >= 0 ? decl.left(paren) : decl).trimmed();
    QList<int> nums;
    if (paren >= 0) {
        const int close = int(decl.indexOf(QLatin1Char(')'), paren));
        // Without a closing parenthesis the length is -1, which takes the rest of the text. A part
        // that is no number becomes 0, so "varchar(max)" ends with size 0.
        const QStringList parts = decl.mid(paren + 1, close > paren ? close - paren - 1 : -1).split(QLatin1Char(','));
        for (const QString &p : parts)
            nums << p.trimmed().toInt();
    }
    // The first word is enough for most types: "double precision" is found as "double", "character
    // varying(50)" as "character".
    const QString first = base.section(QLatin1Char(' '), 0, 0);
    // Compared with the whole base, not its first word: "bit varying" is no boolean.
    if (base == QLatin1String("bit") || base == QLatin1String("bool") || base == QLatin1String("boolean")) {
        c.type = ValueType::Boolean;
    } else if (first.contains(QLatin1String("int"))) {
        c.type = ValueType::Integer;
        // The width the column has on PostgreSQL, where the same declaration makes it.
        c.bits = first == QLatin1String("bigint") ? 64 : first == QLatin1String("smallint") ? 16 : 32;
    } else if (first == QLatin1String("numeric") || first == QLatin1String("decimal") || first == QLatin1String("money")
               || first == QLatin1String("smallmoney")) {
        c.type = ValueType::Decimal;
        // -1 means no declared scale. numeric(10, 2) has 2, numeric(10) has 0 as in standard SQL,
        // the money types have 4, and a bare numeric has -1.
        c.scale = nums.size() >= 2 ? nums[1] : (first.endsWith(QLatin1String("money")) ? 4 : (nums.size() == 1 ? 0 : -1));
        c.precision = !nums.isEmpty()                        ? nums[0]
                      : first == QLatin1String("money")      ? 19
                      : first == QLatin1String("smallmoney") ? 10
                                                             : -1;
    } else if (first == QLatin1String("real") || first == QLatin1String("float") || first == QLatin1String("double")) {
        c.type = ValueType::Float;
    } else if (first == QLatin1String("timestamp") || first == QLatin1String("datetime") || first == QLatin1String("smalldatetime")
               || first == QLatin1String("datetime2")) {
        c.type = ValueType::DateTime;
    } else if (first == QLatin1String("date")) {
        c.type = ValueType::Date;
    } else if (first == QLatin1String("blob") || first == QLatin1String("bytea") || first == QLatin1String("varbinary")
               || first == QLatin1String("binary") || first == QLatin1String("image")) {
        c.type = ValueType::Bytes;
    } else {
        // Whatever was not matched above is text. A size is taken only from a type with "char" in
        // its name, so varchar(40) has one and text(40) does not.
        c.type = ValueType::Text;
        if ((first.contains(QLatin1String("char"))) && !nums.isEmpty())
            c.size = nums[0];
    }
    return c;
}

// The data_type names of information_schema are spelled out and carry no numbers; length, scale
// and precision come in columns of their own, null where the declaration gives none.
Column columnFromPg(const QString &name, const QString &dataType, const QVariant &charLen, const QVariant &scale,
                    const QVariant &precision)
{
    Column c;
    c.name = name;
    const QString t = dataType.toLower();
    if (t == QLatin1String("integer") || t == QLatin1String("bigint") || t == QLatin1String("smallint")) {
        c.type = ValueType::Integer;
        c.bits = t == QLatin1String("bigint") ? 64 : t == QLatin1String("smallint") ? 16 : 32;
    } else if (t == QLatin1String("numeric")) {
        c.type = ValueType::Decimal;
        c.scale = scale.isNull() ? -1 : scale.toInt();
        c.precision = precision.isNull() ? -1 : precision.toInt();
    } else if (t == QLatin1String("real") || t == QLatin1String("double precision")) {
        c.type = ValueType::Float;
    } else if (t.startsWith(QLatin1String("timestamp"))) {
        // Matches the forms with and without time zone, which are both spelled out after
        // "timestamp".
        c.type = ValueType::DateTime;
    } else if (t == QLatin1String("date")) {
        c.type = ValueType::Date;
    } else if (t == QLatin1String("boolean")) {
        c.type = ValueType::Boolean;
    } else if (t == QLatin1String("bytea")) {
        c.type = ValueType::Bytes;
    } else if (t == QLatin1String("character varying") || t == QLatin1String("character") || t == QLatin1String("text")) {
        c.type = ValueType::Text;
        // Null for text and for a varchar without a limit; 0 then stands for no limit.
        c.size = charLen.isNull() ? 0 : charLen.toInt();
    } else {
        // An unlisted type such as uuid stays unknown here, whereas columnFromDecl would make it
        // text.
        c.type = ValueType::Unknown;
    }
    return c;
}

} // namespace

// The name must already be in lower case, as the index is keyed that way. The pointer leads into
// columns, and callers may derive the column's index from it.
const Column *Catalogue::Table::column(const QString &lowerName) const
{
    const auto it = index.constFind(lowerName);
    return it == index.constEnd() ? nullptr : &columns.at(*it);
}

// The deny list is in place before the first table, so addTable can flag each table as it comes.
Catalogue::Catalogue() { applyDefaultDeny(); }

void Catalogue::applyDefaultDeny()
{
    // Rights: the groups, their codes and the memberships.
    for (const char *t : {"xt_authority", "xt_authoritydetail", "aa_staffauthority"})
        denyTable(QString::fromLatin1(t));
    // The system database's tables (account sets with their logins, the login log,
    // the company record), the schema bookkeeping and the stored files' pending moves
    // (the server's paths).
    for (const char *t : {"xt_sysinfo", "xt_log", "xt_userinfo", "xt_schemasteps", "xt_filemove"})
        denyTable(QString::fromLatin1(t));
    // Prefixes are compared as plain text, so the underscore is no wildcard. allowTable can still
    // open a single table under a prefix.
    denyTablePrefix(QStringLiteral("sqlite_"));
    denyTablePrefix(QStringLiteral("pg_"));
    denyTablePrefix(QStringLiteral("information_schema"));
    // Passwords, tokens and secrets wherever they are.
    for (const char *p : {"pwd", "password", "passwd", "token", "secret"})
        denyColumnsContaining(QString::fromLatin1(p));
    // "*" stands for every table, and isColumnDenied tests it along with the table's own name.
    for (const char *c : {"srvuser", "connectionstring"})
        denyColumn(QStringLiteral("*"), QString::fromLatin1(c));
    // Storage folders of pictures and documents.
    for (const char *c : {"repairpic", "installpic", "goodspic", "staffpic", "sharedoc", "contractdoc"})
        denyColumn(QStringLiteral("xt_accountset"), QString::fromLatin1(c));
    // The member-portal login of the settings row (its password is denied above):
    // written only by an administrator's membership dialog.
    denyColumn(QStringLiteral("xt_accountset"), QStringLiteral("memberuser"));
}

// Being listed is not enough: fromConnection adds a function only when the database reports it
// too. It looks these names up among lower-cased ones, so they must be written in lower case.
QList<DbFunction> Catalogue::knownDatabaseFunctions()
{
    return {
        {QStringLiteral("aa_getnamecode"), 1, 1, ValueType::Text}, // pinyin initials of a text
        {QStringLiteral("aa_getbilltype"), 2, 2, ValueType::Text}, // name of a bill type code
        // The code of a referenced bill.
        {QStringLiteral("aa_getreferbillcode"), 3, 3, ValueType::Text, false, {}, 2},
        // The serial numbers of a project row.
        {QStringLiteral("aa_getengineeringsn"),
         2,
         2,
         ValueType::Text,
         true,
         {QStringLiteral("ep_engineeringdetail")},
         1},
        // An open item's reference numbers, read from its source bill.
        {QStringLiteral("aa_getqueryspecial"), 3, 3, ValueType::Text, false, {"ac_cash", "is_install", "rp_repair"}, 2},
    };
}

// Starts from a catalogue with the default deny list. A database error while reading tables or
// columns goes on to the caller.
Catalogue Catalogue::fromConnection(db::Connection &c)
{
    Catalogue cat;
    QSet<QString> functions;
    if (c.dialect().isPostgres()) {
        // The loop below depends on this order: rows of one table must follow each other, and
        // columns come in their declared order. The rows are read by position, so a change to the
        // select list must be followed there.
        const RowPacket p = c.query(QStringLiteral(
            "select table_name, column_name, data_type, character_maximum_length, numeric_scale, is_nullable, "
            "numeric_precision "
            "from information_schema.columns where table_schema = current_schema() "
            "order by table_name, ordinal_position"));
        QString current;
        QList<Column> cols;
        for (const auto &row : p.rows) {
            const QString t = row.at(0).toString();
            // A new name closes the table before it; the first row has none to close.
            if (t != current) {
                if (!current.isEmpty())
                    cat.addTable(current, cols);
                current = t;
                cols.clear();
            }
            cols << columnFromPg(row.at(1).toString(), row.at(2).toString(), row.at(3), row.at(4), row.at(6));
            cols.last().notNull = row.at(5).toString() == QLatin1String("NO");
        }
        // The last table has no row after it to close it. With no rows at all, nothing is added.
        if (!current.isEmpty())
            cat.addTable(current, cols);
        // Only names are compared, so overloads of a function fall together in the set.
        const RowPacket f = c.query(QStringLiteral(
            "select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
            "where n.nspname = current_schema()"));
        for (const auto &row : f.rows)
            functions.insert(row.at(0).toString().toLower());
    } else {
        const RowPacket t = c.query(QStringLiteral(
            "select name from sqlite_master where type in ('table', 'view') order by name"));
        for (const auto &row : t.rows) {
            const QString table = row.at(0).toString();
            const RowPacket p =
                c.query(QStringLiteral("select name, type, \"notnull\", pk from pragma_table_info(?)"), {table});
            QList<Column> cols;
            for (const auto &r : p.rows) {
                cols << columnFromDecl(r.at(0).toString(), r.at(1).toString());
                // pk is the column's place in the primary key, 0 outside it. Key columns count as
                // not null even when the declaration does not say so.
                cols.last().notNull = r.at(2).toInt() != 0 || r.at(3).toInt() != 0;
            }
            cat.addTable(table, cols);
        }
        try {
            const RowPacket f = c.query(QStringLiteral("select name from pragma_function_list"));
            for (const auto &row : f.rows)
                functions.insert(row.at(0).toString().toLower());
        } catch (const db::DbError &) {
            // An SQLite built without the introspection pragmas: no database functions.
        }
    }
    for (const DbFunction &f : knownDatabaseFunctions())
        if (functions.contains(f.name))
            cat.addFunction(f);
    return cat;
}

// Builds the lists that run parallel to columns (rendered, deniedColumns) and the index by
// lower-case name. A table whose name differs only in case from an earlier one replaces it.
void Catalogue::addTable(const QString &name, const QList<Column> &columns)
{
    Table t;
    t.name = name;
    t.columns = columns;
    for (int i = 0; i < t.columns.size(); ++i) {
        t.index.insert(lower(t.columns[i].name), i);
        t.rendered << detail::nameAsWritten(t.columns[i].name);
    }
    // Must come before the insert, which stores a copy: flags set on t afterwards would not reach
    // the catalogue.
    refreshDenied(t);
    m_tables.insert(lower(name), t);
}

void Catalogue::addFunction(const DbFunction &f) { m_functions.insert(lower(f.name), f); }

void Catalogue::refreshDenied(Table &t) const
{
    t.denied = isTableDenied(t.name);
    t.deniedColumns.resize(t.columns.size());
    for (int i = 0; i < t.columns.size(); ++i)
        t.deniedColumns[i] = isColumnDenied(t.name, t.columns[i].name);
}

// Run after every rule change. Without it the stored flags, which Gate::assignments reads for
// columns, would still follow the old rules.
void Catalogue::refreshDenied()
{
    for (auto it = m_tables.begin(); it != m_tables.end(); ++it)
        refreshDenied(*it);
}

// Denied tables are found as well; the caller has to check for denial itself. The pointer is to
// the stored entry, not a copy.
const Catalogue::Table *Catalogue::table(const QString &name) const
{
    const auto it = m_tables.constFind(lower(name));
    return it == m_tables.constEnd() ? nullptr : &*it;
}

const DbFunction *Catalogue::function(const QString &name) const
{
    const auto it = m_functions.constFind(lower(name));
    return it == m_functions.constEnd() ? nullptr : &*it;
}

// Sorted, in the database's spelling, denied tables included.
QStringList Catalogue::tableNames() const
{
    QStringList out;
    for (const Table &t : m_tables)
        out << t.name;
    out.sort();
    return out;
}

// Takes back an earlier allowance, so for one table the later of denyTable and allowTable decides.
void Catalogue::denyTable(const QString &table)
{
    m_deniedTables.insert(lower(table));
    m_allowedTables.remove(lower(table));
    refreshDenied();
}

void Catalogue::denyTablePrefix(const QString &prefix)
{
    m_deniedTablePrefixes << lower(prefix);
    refreshDenied();
}

// Rules are keyed by column first, then by the set of tables they cover; "*" is kept in that set
// like a table name.
void Catalogue::denyColumn(const QString &table, const QString &column)
{
    m_deniedColumns[lower(column)].insert(lower(table));
    // Tested first because operator[] would create an empty entry for a column that was never
    // allowed.
    if (m_allowedColumns.contains(lower(column)))
        m_allowedColumns[lower(column)].remove(lower(table));
    refreshDenied();
}

void Catalogue::denyColumnsContaining(const QString &part)
{
    m_deniedColumnParts << lower(part);
    refreshDenied();
}

void Catalogue::allowTable(const QString &table)
{
    m_deniedTables.remove(lower(table));
    m_allowedTables.insert(lower(table));
    refreshDenied();
}

// Lifts a rule for this very table and outweighs the name parts, but not a "*" rule: that entry
// stays in the set and is tested before the allowances.
void Catalogue::allowColumn(const QString &table, const QString &column)
{
    if (m_deniedColumns.contains(lower(column)))
        m_deniedColumns[lower(column)].remove(lower(table));
    m_allowedColumns[lower(column)].insert(lower(table));
    refreshDenied();
}

// Clears the default rules too, and the allowances; applyDefaultDeny puts the defaults back.
void Catalogue::clearDenyList()
{
    m_deniedTables.clear();
    m_deniedTablePrefixes.clear();
    m_deniedColumns.clear();
    m_deniedColumnParts.clear();
    m_allowedTables.clear();
    m_allowedColumns.clear();
    refreshDenied();
}

// The order decides: an exact denial, then an allowance, then the prefixes. With "pg_" denied, an
// allowed "pg_notes" passes and any other "pg_" name does not.
bool Catalogue::isTableDenied(const QString &table) const
{
    const QString t = lower(table);
    if (m_deniedTables.contains(t))
        return true;
    if (m_allowedTables.contains(t))
        return false;
    for (const QString &p : m_deniedTablePrefixes)
        if (t.startsWith(p))
            return true;
    return false;
}

// Same order as for tables, with the name parts last. It judges the column alone: a column of a
// denied table is not denied for that reason.
bool Catalogue::isColumnDenied(const QString &table, const QString &column) const
{
    const QString t = lower(table);
    const QString c = lower(column);
    const auto d = m_deniedColumns.constFind(c);
    if (d != m_deniedColumns.constEnd() && (d->contains(t) || d->contains(QStringLiteral("*"))))
        return true;
    const auto a = m_allowedColumns.constFind(c);
    if (a != m_allowedColumns.constEnd() && a->contains(t))
        return false;
    // A part matches anywhere in the name: "pwd" denies "userpwd" and "pwdhash" alike.
    for (const QString &p : m_deniedColumnParts)
        if (c.contains(p))
            return true;
    return false;
}

const char *typeName(ValueType t)
{
    switch (t) {
    case ValueType::Integer: return "integer";
    case ValueType::Decimal: return "decimal";
    case ValueType::Float: return "float";
    case ValueType::Text: return "text";
    case ValueType::DateTime: return "datetime";
    case ValueType::Date: return "date";
    case ValueType::Boolean: return "boolean";
    case ValueType::Bytes: return "bytes";
    // Also answers for a type added to ValueType without a case here.
    default: return "unknown";
    }
}

} // namespace vendrel::gate
