// Checking a saved statement of the user-defined statistics. The statement is cut
// into its clauses here; every piece then passes the fragment gate, which resolves
// the names, binds the literals and renders the backend's SQL.
#include "office_userquery.h"

#include "server/core/gatecache.h"

#include <QSet>

namespace vendrel::server::office {

namespace {

[[noreturn]] void refuse(const QString &why) { throw FragmentRefused(QStringLiteral("saved statement refused: ") + why); }

struct Tok {
    enum Kind { Word, Str, Quoted, Num, Punct, LP, RP, Comma } kind;
    int pos = 0, end = 0;
    int depth = 0; // parentheses around the token
    QString lower;  // Word: lower-case text; Punct: the character
};

bool wordStart(QChar ch) { return ch.isLetter() || ch == QLatin1Char('_'); }
bool wordPart(QChar ch) { return ch.isLetterOrNumber() || ch == QLatin1Char('_'); }

QList<Tok> lex(const QString &s)
{
    QList<Tok> out;
    int depth = 0;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar ch = s.at(i);
        if (ch.isSpace()) {
            ++i;
            continue;
        }
        Tok t{Tok::Punct, i, i + 1, depth, QString()};
        if (ch == QLatin1Char(';')) {
            // One statement ended by a semicolon, as one may write it; nothing may follow.
            if (QStringView(s).mid(i + 1).trimmed().isEmpty())
                break;
            refuse(QStringLiteral("only one statement may be saved"));
        }
        if ((ch == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) ||
            (ch == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')))
            refuse(QStringLiteral("comments are not accepted"));
        if (ch == QLatin1Char('\'')) {
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    refuse(QStringLiteral("unbalanced quote"));
                if (s.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            t.kind = Tok::Str;
            t.end = j + 1;
        } else if (ch == QLatin1Char('[') || ch == QLatin1Char('"')) {
            const QChar close = ch == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int j = int(s.indexOf(close, i + 1));
            if (j < 0)
                refuse(QStringLiteral("unbalanced quoted name"));
            t.kind = Tok::Quoted;
            t.end = j + 1;
        } else if (ch.isDigit()) {
            int j = i;
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
            t.kind = Tok::Num;
            t.end = j;
        } else if (wordStart(ch)) {
            int j = i;
            while (j < n && wordPart(s.at(j)))
                ++j;
            t.kind = Tok::Word;
            t.end = j;
            t.lower = s.mid(i, j - i).toLower();
        } else if (ch == QLatin1Char('(')) {
            t.kind = Tok::LP;
            ++depth;
        } else if (ch == QLatin1Char(')')) {
            if (--depth < 0)
                refuse(QStringLiteral("unbalanced parentheses"));
            t.kind = Tok::RP;
            t.depth = depth;
        } else if (ch == QLatin1Char(',')) {
            t.kind = Tok::Comma;
        } else {
            t.lower = ch;
        }
        out << t;
        i = t.end;
    }
    if (depth != 0)
        refuse(QStringLiteral("unbalanced parentheses"));
    return out;
}

// A piece of the statement: tokens [b, e).
struct Range {
    int b = 0, e = 0;
    bool empty() const { return b >= e; }
};

class Checker {
public:
    Checker(const gate::Gate &g, const QString &text) : m_g(g), m_text(text), m_t(lex(text)) {}

    UserQuery run()
    {
        if (m_t.isEmpty() || !isWord(0, "select"))
            refuse(QStringLiteral("it must begin with select"));
        int i = 1;
        bool distinct = false;
        if (isWord(i, "distinct")) {
            distinct = true;
            ++i;
        }
        if (isWord(i, "top")) {
            if (i + 1 >= m_t.size() || m_t[i + 1].kind != Tok::Num)
                refuse(QStringLiteral("top needs a number"));
            // A whole number: "top 1.5" or one past 64 bits answered no rows, as "top 0".
            bool whole = false;
            m_out.top = slice({i + 1, i + 2}).toLongLong(&whole);
            if (!whole)
                refuse(QStringLiteral("top needs a whole number"));
            i += 2;
        }
        // Clauses at the outer level, in their order.
        static const char *const order[] = {"from", "where", "group", "having", "order"};
        int at[5] = {-1, -1, -1, -1, -1};
        int last = -1;
        for (int k = i; k < m_t.size(); ++k) {
            const Tok &t = m_t[k];
            if (t.depth != 0 || t.kind != Tok::Word)
                continue;
            static const QSet<QString> never = {QStringLiteral("union"), QStringLiteral("intersect"),
                                                QStringLiteral("except"), QStringLiteral("into"),
                                                QStringLiteral("for"), QStringLiteral("option"),
                                                QStringLiteral("compute")};
            if (never.contains(t.lower))
                refuse(t.lower + QStringLiteral(" is not accepted"));
            for (int c = 0; c < 5; ++c) {
                if (t.lower == QLatin1String(order[c])) {
                    if (c <= last)
                        refuse(t.lower + QStringLiteral(" out of place"));
                    at[c] = k;
                    last = c;
                }
            }
        }
        if (at[0] < 0)
            refuse(QStringLiteral("from is missing"));
        if (at[3] >= 0)
            refuse(QStringLiteral("having is not accepted"));
        auto endOf = [&](int c) {
            for (int d = c + 1; d < 5; ++d)
                if (at[d] >= 0)
                    return at[d];
            return int(m_t.size());
        };
        const Range items{i, at[0]};
        const Range from{at[0] + 1, endOf(0)};
        const Range where = at[1] >= 0 ? Range{at[1] + 1, endOf(1)} : Range{};
        Range group, orderBy;
        if (at[2] >= 0) {
            if (!isWord(at[2] + 1, "by"))
                refuse(QStringLiteral("group without by"));
            group = {at[2] + 2, endOf(2)};
        }
        if (at[4] >= 0) {
            if (!isWord(at[4] + 1, "by"))
                refuse(QStringLiteral("order without by"));
            orderBy = {at[4] + 2, int(m_t.size())};
        }
        if (items.empty() || from.empty())
            refuse(QStringLiteral("nothing selected"));

        readFrom(from);
        // From and where as the gate renders an exists subquery over them.
        QString sub = QStringLiteral("exists (select 1 from ") + slice(from);
        if (!where.empty())
            sub += QStringLiteral(" where ") + slice(where);
        sub += QLatin1Char(')');
        gate::ConditionOptions o;
        o.leadingAnd = false;
        o.allowEmpty = false;
        const gate::Fragment fw = gatecache::require(m_g.condition(sub, {}, o), "from or where clause");
        const QString head = QStringLiteral("exists (select 1 ");
        if (!fw.sql.startsWith(head) || !fw.sql.endsWith(QLatin1Char(')')))
            refuse(QStringLiteral("from clause not understood"));
        const QString fromSql = fw.sql.mid(head.size(), fw.sql.size() - head.size() - 1);

        QStringList selectList;
        QVariantList params;
        for (const Range &item : split(items))
            selectList << renderItem(item, params);
        QString sql = QStringLiteral("select ") + (distinct ? QStringLiteral("distinct ") : QString()) +
                      selectList.join(QStringLiteral(", ")) + QLatin1Char(' ') + fromSql;
        params += fw.params;
        if (!group.empty()) {
            QStringList parts;
            for (const Range &r : split(group)) {
                QVariantList own;
                const QString v = value(r, own);
                // A value with literals that the select list shows as well is grouped by
                // its place there: its literals are bound apart in each, and PostgreSQL
                // would not know the shown value for the grouped one.
                const int at = own.isEmpty() ? 0 : shownAt(v, own);
                if (at > 0) {
                    parts << QString::number(at);
                } else {
                    parts << v;
                    params += own;
                }
            }
            sql += QStringLiteral(" group by ") + parts.join(QStringLiteral(", "));
        }
        if (!orderBy.empty()) {
            QStringList parts;
            for (const Range &r : split(orderBy))
                parts << orderItem(r, m_columns);
            sql += QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
        }
        m_out.sql = sql;
        m_out.params = params;
        return m_out;
    }

private:
    bool isWord(int k, const char *w) const
    {
        return k >= 0 && k < m_t.size() && m_t[k].kind == Tok::Word && m_t[k].lower == QLatin1String(w);
    }
    QString slice(Range r) const
    {
        if (r.empty())
            return QString();
        return m_text.mid(m_t[r.b].pos, m_t[r.e - 1].end - m_t[r.b].pos);
    }
    // Splits a range at its outer commas.
    QList<Range> split(Range r) const
    {
        QList<Range> out;
        const int base = m_t[r.b].depth;
        int start = r.b;
        for (int k = r.b; k < r.e; ++k) {
            if (m_t[k].kind == Tok::Comma && m_t[k].depth == base) {
                out << Range{start, k};
                start = k + 1;
            }
        }
        out << Range{start, r.e};
        for (const Range &x : out)
            if (x.empty())
                refuse(QStringLiteral("empty list element"));
        return out;
    }

    // The tables and aliases of the from clause: table [[as] alias], then joins.
    void readFrom(Range r)
    {
        static const QSet<QString> stop = {QStringLiteral("left"), QStringLiteral("inner"), QStringLiteral("join"),
                                           QStringLiteral("on"), QStringLiteral("right"), QStringLiteral("full"),
                                           QStringLiteral("cross"), QStringLiteral("outer")};
        int k = r.b;
        bool first = true;
        while (k < r.e) {
            if (!first) {
                if (isWord(k, "left")) {
                    ++k;
                    if (isWord(k, "outer"))
                        ++k;
                } else if (isWord(k, "inner")) {
                    ++k;
                }
                if (!isWord(k, "join"))
                    refuse(QStringLiteral("tables are joined with join ... on"));
                ++k;
            }
            if (k >= r.e || m_t[k].kind != Tok::Word || stop.contains(m_t[k].lower))
                refuse(QStringLiteral("table name expected"));
            const gate::Fragment tf = gatecache::require(m_g.tableName(slice({k, k + 1})), "table name");
            const QString table = tf.names.value(0);
            ++k;
            if (isWord(k, "as"))
                ++k;
            QString alias;
            if (k < r.e && m_t[k].kind == Tok::Word && !stop.contains(m_t[k].lower))
                alias = m_t[k++].lower;
            m_scope << gate::Relation{alias, table};
            m_out.tables << table;
            if (!first) {
                if (!isWord(k, "on"))
                    refuse(QStringLiteral("join without on"));
                // The condition runs up to the next join at the same level.
                ++k;
                while (k < r.e && !(m_t[k].depth == 0 && m_t[k].kind == Tok::Word &&
                                    (m_t[k].lower == QLatin1String("left") || m_t[k].lower == QLatin1String("inner") ||
                                     m_t[k].lower == QLatin1String("join") || m_t[k].lower == QLatin1String("right") ||
                                     m_t[k].lower == QLatin1String("full") || m_t[k].lower == QLatin1String("cross"))))
                    ++k;
            } else if (k < r.e && m_t[k].kind == Tok::Comma) {
                refuse(QStringLiteral("tables are joined with join ... on"));
            }
            first = false;
        }
    }

    // One value over the tables of the from clause, rendered by the gate.
    QString value(Range r, QVariantList &params) const
    {
        gate::ConditionOptions o;
        o.leadingAnd = false;
        o.allowEmpty = false;
        const gate::Fragment f = gatecache::require(
            m_g.condition(QLatin1Char('(') + slice(r) + QStringLiteral(") is null"), m_scope, o), "select value");
        const QString tail = QStringLiteral(" is null");
        if (!f.sql.endsWith(tail))
            refuse(QStringLiteral("value not understood"));
        params += f.params;
        return f.sql.chopped(tail.size());
    }

    QString columnsOf(const gate::Relation &rel, QVariantList &params)
    {
        const gate::Catalogue::Table *t = m_g.catalogue().table(rel.table);
        QStringList out;
        const QString q = rel.alias.isEmpty() ? rel.table : rel.alias;
        for (int c = 0; t && c < t->columns.size(); ++c) {
            if (t->deniedColumns.value(c))
                continue;
            const QString col = q + QLatin1Char('.') + t->columns[c].name;
            gate::ConditionOptions o;
            o.leadingAnd = false;
            const gate::Fragment f = gatecache::require(m_g.condition(col + QStringLiteral(" is null"), m_scope, o),
                                                        "select column");
            params += f.params;
            out << f.sql.chopped(8) + QStringLiteral(" as ") + m_g.dialect().quoteIdent(t->columns[c].name);
        }
        if (out.isEmpty())
            refuse(QStringLiteral("no column to select"));
        m_columns += int(out.size());
        return out.join(QStringLiteral(", "));
    }

    QString aliasName(const Tok &t) const
    {
        QString s = m_text.mid(t.pos, t.end - t.pos);
        if (t.kind == Tok::Quoted || t.kind == Tok::Str) {
            s = s.mid(1, s.size() - 2);
            if (t.kind == Tok::Str)
                s.replace(QStringLiteral("''"), QStringLiteral("'"));
        }
        if (s.isEmpty() || s.size() > 64)
            refuse(QStringLiteral("column name of the result too long or empty"));
        for (const QChar ch : s)
            if (ch.category() == QChar::Other_Control)
                refuse(QStringLiteral("column name of the result not accepted"));
        return s;
    }

    QString renderItem(Range r, QVariantList &params)
    {
        const int n = r.e - r.b;
        // * and alias.*
        if (n == 1 && m_t[r.b].kind == Tok::Punct && m_t[r.b].lower == QLatin1String("*")) {
            QStringList all;
            for (const auto &rel : m_scope)
                all << columnsOf(rel, params);
            return all.join(QStringLiteral(", "));
        }
        if (n == 3 && m_t[r.b].kind == Tok::Word && m_t[r.b + 1].lower == QLatin1String(".") &&
            m_t[r.b + 2].lower == QLatin1String("*")) {
            for (const auto &rel : m_scope)
                if ((rel.alias.isEmpty() ? rel.table.toLower() : rel.alias) == m_t[r.b].lower)
                    return columnsOf(rel, params);
            refuse(QStringLiteral("unknown alias before .*"));
        }
        // The name of the result column.
        QString name;
        Range expr = r;
        auto nameTok = [](const Tok &t) { return t.kind == Tok::Word || t.kind == Tok::Quoted || t.kind == Tok::Str; };
        if (n >= 3 && nameTok(m_t[r.b]) && m_t[r.b + 1].kind == Tok::Punct && m_t[r.b + 1].lower == QLatin1String("=")) {
            name = aliasName(m_t[r.b]);
            expr = {r.b + 2, r.e};
        } else if (n >= 2 && nameTok(m_t[r.e - 1]) && m_t[r.e - 1].lower != QLatin1String("null")) {
            const Tok &before = m_t[r.e - 2];
            if (before.kind == Tok::Word && before.lower == QLatin1String("as")) {
                name = aliasName(m_t[r.e - 1]);
                expr = {r.b, r.e - 2};
            } else if (before.kind == Tok::Word || before.kind == Tok::Num || before.kind == Tok::Str ||
                       before.kind == Tok::RP || before.kind == Tok::Quoted) {
                name = aliasName(m_t[r.e - 1]);
                expr = {r.b, r.e - 1};
            }
        }
        if (expr.empty())
            refuse(QStringLiteral("empty select value"));
        QVariantList own;
        QString sql = selectValue(expr, own);
        m_shown << Shown{sql, own, m_columns + 1};
        params += own;
        ++m_columns;
        if (!name.isEmpty()) {
            m_names << name.toLower();
            sql += QStringLiteral(" as ") + m_g.dialect().quoteIdent(name);
        } else {
            m_names << QString();
            // A value without a name of its own, other than a column, is named by its text
            // as the statement writes it: each backend would name it its own way (SQLite
            // by the text rendered for it, parameters and all; PostgreSQL "count",
            // "?column?"), so the same statement showed other columns on the other.
            if (!isColumn(expr))
                sql += QStringLiteral(" as ") + m_g.dialect().quoteIdent(textName(expr));
        }
        return sql;
    }

    // A column alone (name, alias.name), which both backends name by the column's name.
    bool isColumn(Range r) const
    {
        const auto name = [&](int k) { return m_t[k].kind == Tok::Word || m_t[k].kind == Tok::Quoted; };
        if (r.e - r.b == 1)
            return name(r.b);
        return r.e - r.b == 3 && name(r.b) && m_t[r.b + 1].lower == QLatin1String(".") && name(r.b + 2);
    }

    // The statement's text of a value as the name of its column: its blanks and line
    // breaks each one blank, within the 63 bytes a PostgreSQL name holds.
    QString textName(Range r) const
    {
        QString out;
        for (const QChar ch : slice(r)) {
            if (ch.isSpace() || ch.category() == QChar::Other_Control) {
                if (!out.endsWith(QLatin1Char(' ')))
                    out += QLatin1Char(' ');
            } else {
                out += ch;
            }
        }
        out = out.trimmed();
        while (out.toUtf8().size() > 63) {
            out.chop(1);
            if (!out.isEmpty() && out.back().isHighSurrogate())
                out.chop(1);
        }
        return out;
    }

    // A value of the select list, count(*) / count|sum|avg|min|max([distinct] value) or a
    // value.
    QString selectValue(Range expr, QVariantList &params) const
    {
        static const QSet<QString> aggregates = {QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("avg"),
                                                 QStringLiteral("min"), QStringLiteral("max")};
        const Tok &f = m_t[expr.b];
        if (expr.e - expr.b >= 3 && f.kind == Tok::Word && aggregates.contains(f.lower) &&
            m_t[expr.b + 1].kind == Tok::LP && m_t[expr.e - 1].kind == Tok::RP &&
            m_t[expr.e - 1].depth == f.depth && closes(expr.b + 1) == expr.e - 1) {
            const Range inner{expr.b + 2, expr.e - 1};
            if (f.lower == QLatin1String("count") && inner.e - inner.b == 1 && m_t[inner.b].lower == QLatin1String("*"))
                return QStringLiteral("count(*)");
            if (inner.empty())
                refuse(QStringLiteral("empty aggregate"));
            // count(distinct value) and the like: each value once.
            if (isWord(inner.b, "distinct") && inner.e - inner.b >= 2)
                return f.lower + QStringLiteral("(distinct ") + value({inner.b + 1, inner.e}, params) +
                       QLatin1Char(')');
            return f.lower + value(inner, params);
        }
        return value(expr, params);
    }

    // The place (from 1) in the result of a select value rendered as sql with params, 0
    // when the select list shows no such value.
    int shownAt(const QString &sql, const QVariantList &params) const
    {
        for (const Shown &s : m_shown)
            if (s.sql == sql && s.params == params)
                return s.column;
        return 0;
    }

    // The token that closes the parenthesis at k.
    int closes(int k) const
    {
        const int d = m_t[k].depth;
        for (int j = k + 1; j < m_t.size(); ++j)
            if (m_t[j].kind == Tok::RP && m_t[j].depth == d)
                return j;
        return -1;
    }

    // An order-by element: a position in the select list, a result column's name, a
    // column of the tables or a value the select list shows, with asc or desc. Nulls come
    // first, last when descending, as the statement's own dialect and SQLite place them;
    // PostgreSQL is told so.
    QString orderItem(Range r, int columns) const
    {
        QString dir;
        if (r.e - r.b >= 2 && (isWord(r.e - 1, "asc") || isWord(r.e - 1, "desc"))) {
            dir = QLatin1Char(' ') + m_t[r.e - 1].lower;
            --r.e;
        }
        if (m_g.dialect().isPostgres())
            dir += dir == QLatin1String(" desc") ? QStringLiteral(" nulls last") : QStringLiteral(" nulls first");
        if (r.e - r.b == 1 && m_t[r.b].kind == Tok::Num) {
            bool ok = false;
            const int pos = slice(r).toInt(&ok);
            if (!ok || pos < 1 || pos > columns)
                refuse(QStringLiteral("order by position out of range"));
            return QString::number(pos) + dir;
        }
        if (r.e - r.b == 1 && m_t[r.b].kind != Tok::Num) {
            const Tok &t = m_t[r.b];
            if (t.kind == Tok::Word || t.kind == Tok::Quoted || t.kind == Tok::Str) {
                const QString n = aliasName(t).toLower();
                if (m_names.contains(n))
                    return m_g.dialect().quoteIdent(aliasName(t)) + dir;
            }
        }
        const gate::Fragment f = m_g.orderBy(slice(r), m_scope);
        if (!f) {
            // A value that the select list shows, such as its sum, by its place there.
            QVariantList own;
            int at = 0;
            try {
                const QString v = selectValue(r, own);
                at = shownAt(v, own);
            } catch (const std::exception &) {
            }
            if (at > 0)
                return QString::number(at) + dir;
        }
        return gatecache::require(f, "order by").sql + dir;
    }

    const gate::Gate &m_g;
    const QString m_text;
    const QList<Tok> m_t;
    gate::Scope m_scope;
    QStringList m_names; // result column names given in the select list (lower case)
    // The select values but stars, as rendered, with their place in the result.
    struct Shown {
        QString sql;
        QVariantList params;
        int column = 0;
    };
    QList<Shown> m_shown;
    int m_columns = 0; // the columns of the result so far, each of a star counted
    UserQuery m_out;
};

} // namespace

UserQuery checkUserQuery(const gate::Gate &g, const QString &text)
{
    if (text.size() > 8000)
        refuse(QStringLiteral("too long"));
    return Checker(g, text).run();
}

QString statementRefusal(db::Connection &db, const QString &text)
{
    try {
        checkUserQuery(*gatecache::forConnection(db), text);
    } catch (const FragmentRefused &e) {
        return e.text();
    }
    return QString();
}

} // namespace vendrel::server::office
