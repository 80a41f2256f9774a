// The gate's entry points: one per fragment kind. Each parses the client text, checks
// it against the catalogue and renders it; any refusal is caught here and answered as
// a Fragment with a reason.
#include "server/gate/engine.h"

#include <exception>

namespace vendrel::gate {

using namespace detail;

namespace {

// Only these six ASCII characters count as blank. An empty text is blank too, because the loop
// never runs. A space outside ASCII, such as the ideographic one, makes the text non-blank, and it
// goes on to the lexer.
bool isBlankText(QStringView s)
{
    for (QChar c : s)
        if (!(c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
              || c == QLatin1Char('\f') || c == QLatin1Char('\v')))
            return false;
    return true;
}

// Runs fn, turning every refusal (and any unexpected exception) into a refused Fragment.
template <typename F>
Fragment guarded(QStringView text, const Limits &limits, F &&fn)
{
    Fragment f;
    try {
        // Checked inside the try, so that this refusal is answered like any other, and before fn,
        // so that no overlong text is lexed. A text of exactly maxLength characters passes.
        if (text.size() > limits.maxLength)
            refuse(QStringLiteral("text too long (%1 characters, at most %2)").arg(text.size()).arg(limits.maxLength));
        fn(f);
        // Reached whenever fn returns, early returns included: to fn, returning means accepting,
        // and throwing is the only way to refuse. An fn that leaves a failed Fragment in f would
        // see it marked as accepted here.
        f.ok = true;
        f.reason.clear();
    } catch (const Refusal &r) {
        // fn may have filled part of f before it threw, such as the names of the first items of a
        // SET list. Starting from a new Fragment keeps those from leaking into the refusal.
        f = Fragment{};
        f.reason = r.reason;
        f.tooLargeAt = r.tooLargeAt;
        f.tooLargeLength = r.tooLargeLength;
        f.tooLongAt = r.tooLongAt;
        f.tooLongColumn = r.tooLongColumn;
        f.unstorableAt = r.unstorableAt;
        f.notNumberAt = r.notNumberAt;
        f.notDateAt = r.notDateAt;
    } catch (const std::exception &e) {
        f = Fragment{};
        f.reason = QStringLiteral("internal error: %1").arg(QString::fromUtf8(e.what()).left(80));
    }
    return f;
}

// For a table name that the caller passes, not the client's text, so its refusals carry no text
// position. The result is never null, since refuse() throws, and it points into the catalogue.
const Catalogue::Table *requireTable(const Catalogue &cat, const QString &table)
{
    const Catalogue::Table *t = cat.table(table);
    if (!t)
        refuse(QStringLiteral("unknown table '%1'").arg(table.left(40)));
    if (cat.isTableDenied(table))
        refuse(QStringLiteral("denied table '%1'").arg(table.toLower().left(40)));
    return t;
}

// One bare name token (keywords allowed: the context is a list of names).
QString nameAt(QStringView text, const Lexed &lx, int i)
{
    // Reads toks[i] without a bounds check: callers move on only after a token that is not End, so
    // the End token closing the list stops them.
    const Token &t = lx.toks[i];
    if (t.kind != Tk::Ident)
        refuseAt(t.kind == Tk::End ? QStringLiteral("expected a name, found end of text") : QStringLiteral("expected a name"), t.pos);
    return text.mid(t.pos, t.len).toString();
}

// The column returned lives in the catalogue's table. Callers keep its address and compare columns
// by it, so it must stay a reference to that one object and not become a copy.
const Column &requireColumn(const Catalogue &cat, const Catalogue::Table *t, const QString &name, int pos)
{
    // The table's index is keyed by lower-case names, so the client's spelling is folded before
    // the lookup.
    const Column *c = t->column(name.toLower());
    if (!c)
        refuseAt(QStringLiteral("unknown column '%1'").arg(name.toLower().left(40)), pos);
    // The table keeps the deny list's answer for each of its columns.
    const qsizetype at = c - t->columns.constData();
    // deniedColumns runs parallel to columns, so the column's offset in the array finds its
    // answer. Where that list is shorter than the columns, the catalogue is asked directly.
    if (at < t->deniedColumns.size() ? t->deniedColumns.at(at) : cat.isColumnDenied(t->name, c->name))
        refuseAt(QStringLiteral("denied column '%1'").arg(c->name.toLower().left(40)), pos);
    return *c;
}

// Splits "a, b, c" into names; refuses empty items and anything but names.
QList<QPair<QString, int>> nameList(QStringView text, const Limits &limits)
{
    QList<QPair<QString, int>> out;
    // Blank text gives an empty list and no refusal. Each caller decides what that means:
    // tableName and keyColumn refuse it, columnList accepts it.
    if (isBlankText(text))
        return out;
    Lexed lx;
    lex(text, limits, lx);
    int i = 0;
    for (;;) {
        // In "a, b" this reads token 0, finds the comma at 1, reads token 2 and stops at End. For
        // "a,,b" it meets the second comma, and for "a," the End token, and refuses both.
        const QString n = nameAt(text, lx, i);
        out.append({n, lx.toks[i].pos});
        ++i;
        const Token &t = lx.toks[i];
        if (t.kind == Tk::End)
            break;
        if (t.kind != Tk::Comma)
            refuseAt(t.kind == Tk::Dot ? QStringLiteral("qualified names") : QStringLiteral("expected ','"), t.pos);
        ++i;
    }
    return out;
}

} // namespace

namespace {
thread_local QDateTime t_now;
} // namespace

// The initialiser saves the outer time before the body replaces it, so scopes nest. They must end
// in reverse order, on the thread that made them, or the wrong time is restored.
ScopedNow::ScopedNow(const QDateTime &now) : m_previous(t_now) { t_now = now; }

ScopedNow::~ScopedNow() { t_now = m_previous; }

QDateTime ScopedNow::current() { return t_now; }

namespace {
// Points at the test held inside a living ScopedWithheld and owns nothing.
thread_local const ScopedWithheld::Test *t_withheld = nullptr;
} // namespace

ScopedWithheld::ScopedWithheld(Test withheld) : m_test(std::move(withheld)), m_previous(t_withheld)
{
    // The address taken is that of the member, which lives as long as the scope; the parameter is
    // gone once the constructor returns. An empty test stores null, which lifts an outer scope's
    // test until the destructor puts it back.
    t_withheld = m_test ? &m_test : nullptr;
}

ScopedWithheld::~ScopedWithheld() { t_withheld = m_previous; }

const ScopedWithheld::Test *ScopedWithheld::current() { return t_withheld; }

// The members are values, so changes that the caller makes to its catalogue afterwards do not
// reach this gate.
Gate::Gate(const Catalogue &catalogue, const db::Dialect &dialect, Limits limits)
    : m_cat(catalogue), m_dialect(dialect), m_limits(limits)
{
}

Fragment Gate::tableName(QStringView text) const
{
    return guarded(text, m_limits, [&](Fragment &f) {
        const auto names = nameList(text, m_limits);
        if (names.size() != 1)
            refuse(names.isEmpty() ? QStringLiteral("empty table name") : QStringLiteral("more than one table name"));
        const Catalogue::Table *t = m_cat.table(names[0].first);
        // requireTable is not used here because the name comes from the client's text: these
        // refusals can say where it stands.
        if (!t)
            refuseAt(QStringLiteral("unknown table '%1'").arg(names[0].first.toLower().left(40)), names[0].second);
        if (m_cat.isTableDenied(t->name))
            refuseAt(QStringLiteral("denied table '%1'").arg(t->name.toLower().left(40)), names[0].second);
        // The catalogue's spelling is rendered, never the client's, so any letter case the client
        // typed gives the same SQL.
        f.sql = renderIdent(m_dialect, t->name);
        f.names = {t->name};
    });
}

Fragment Gate::keyColumn(const QString &table, QStringView text) const
{
    return guarded(text, m_limits, [&](Fragment &f) {
        const Catalogue::Table *t = requireTable(m_cat, table);
        const auto names = nameList(text, m_limits);
        if (names.size() != 1)
            refuse(names.isEmpty() ? QStringLiteral("empty key column") : QStringLiteral("more than one key column"));
        const Column &c = requireColumn(m_cat, t, names[0].first, names[0].second);
        f.sql = renderIdent(m_dialect, c.name);
        f.names = {c.name};
    });
}

Fragment Gate::columnList(const QString &table, QStringView text) const
{
    return guarded(text, m_limits, [&](Fragment &f) {
        const Catalogue::Table *t = requireTable(m_cat, table);
        const auto names = nameList(text, m_limits);
        QStringList rendered;
        for (const auto &n : names) {
            const Column &c = requireColumn(m_cat, t, n.first, n.second);
            // f.names holds catalogue spellings, so "name, NAME" is refused at the second name
            // even though the texts differ.
            if (f.names.contains(c.name, Qt::CaseInsensitive))
                refuseAt(QStringLiteral("column '%1' named twice").arg(c.name.toLower().left(40)), n.second);
            f.names << c.name;
            rendered << renderIdent(m_dialect, c.name);
        }
        f.sql = rendered.join(QStringLiteral(", "));
    });
}

Gate::ValueColumns Gate::valueColumns(const QString &table, const QStringList &columns) const
{
    ValueColumns out;
    // guarded serves only to catch refusals here: its text is empty and the lambda ignores its
    // Fragment. The results go to out through the capture, so guarded's reset does not touch them.
    const Fragment f = guarded(QStringView(), m_limits, [&](Fragment &) {
        const Catalogue::Table *t = requireTable(m_cat, table);
        for (const QString &name : columns) {
            const Column &c = requireColumn(m_cat, t, name, 0);
            // Position 0 is passed above because these names arrive as a list and not as a place
            // in a client text.
            out.columns << &c;
            out.names << c.name;
        }
    });
    out.ok = f.ok;
    out.reason = f.reason;
    if (!out.ok) {
        // A refusal at the third name leaves the first two already appended. They are dropped, so
        // that a refused result never carries a partial list.
        out.columns.clear();
        out.names.clear();
    }
    return out;
}

Fragment Gate::valueList(const QString &table, const QStringList &columns, QStringView text) const
{
    // These columns live for this one call, so a parse kept in them is dropped on return. Callers
    // with many rows gain from it only by holding a ValueColumns themselves.
    const ValueColumns cols = valueColumns(table, columns);
    if (!cols) {
        Fragment f;
        f.reason = cols.reason;
        return f;
    }
    return valueList(cols, text);
}

namespace detail {

// A parsed value list kept for the next list of the same columns: its text and tokens,
// and the tree with its items. The tree names tokens by their place, so it serves any
// list whose tokens have the same kinds in the same places.
struct ValueShape {
    // An owned copy: the tokens hold positions and lengths into this text, and the view it was
    // read from may be gone by the next row.
    QString text;
    QVector<Token> toks;
    Ast ast;
    // The root node of each value as an index into ast, in the order of the columns.
    QVarLengthArray<int, 32> items;
};

} // namespace detail

namespace {

// Whether two names are spelt alike but for the case of ASCII letters (the only letters
// of a name that have a case: the others are CJK ideographs).
bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Adding 32 turns 'A' (65) into 'a' (97). Full-width letters are not folded, so they match
        // only when identical.
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// Whether a list's tokens are those of the kept list in what the parser decides by: the
// kind, a name's keyword and spelling, and a number's form.
bool sameShape(QStringView text, const Lexed &lx, const ValueShape &kept)
{
    // Equal counts also keep the index into kept.toks in range below. "12,'x'" matches "13,'y'",
    // but "1.5,'x'" differs in its number's form, and "-12,'x'" has one token more; both are
    // parsed anew.
    if (lx.toks.size() != kept.toks.size())
        return false;
    for (qsizetype i = 0; i < lx.toks.size(); ++i) {
        const Token &t = lx.toks[i], &k = kept.toks[i];
        if (t.kind != k.kind)
            return false;
        if (t.kind == Tk::Number && (t.decimal != k.decimal || t.exponent != k.exponent))
            return false;
        if (t.kind == Tk::Ident &&
            (t.kw != k.kw || !sameName(text.mid(t.pos, t.len), QStringView(kept.text).mid(k.pos, k.len))))
            return false;
    }
    return true;
}

} // namespace

Fragment Gate::valueList(const ValueColumns &columns, QStringView text) const
{
    return guarded(text, m_limits, [&](Fragment &f) {
        // A default-made ValueColumns is not ok and has no reason, hence the fallback wording.
        if (!columns)
            refuse(columns.reason.isEmpty() ? QStringLiteral("no columns") : columns.reason);
        const QList<const Column *> &cols = columns.columns;
        QVarLengthArray<int, 32> items;
        Lexed lx;
        Ast ast;
        const bool blank = isBlankText(text);
        const ValueShape *kept = nullptr;
        if (!blank) {
            if (columns.shape)
                lx.toks.reserve(columns.shape->toks.size());
            lex(text, m_limits, lx);
            // The raw pointer stays valid through the rendering, since columns.shape is replaced
            // only when nothing was kept.
            if (columns.shape && sameShape(text, lx, *columns.shape))
                kept = columns.shape.get();
        }
        if (kept) {
            items = kept->items;
        } else if (!blank) {
            Parser p(text, lx, m_limits, ast);
            for (;;) {
                // Taken before parsing, because the parser has moved past the value by the time it
                // can be judged.
                const int start = p.peek().pos;
                const int n = p.parseExpression();
                const Node &x = ast.nodes[n];
                // Accepts a literal, null, a minus sign before a number, and getdate() without
                // arguments. So "-5" passes, while "-'5'" and "1+2" are refused. The reference x
                // must not be used after the next parseExpression, which may grow ast.nodes and
                // move them.
                const bool literal = x.kind == NK::Lit || x.kind == NK::Null
                    || (x.kind == NK::Neg && ast.nodes[x.a].kind == NK::Lit && lx.toks[ast.nodes[x.a].tok].kind == Tk::Number)
                    || (x.kind == NK::Func && x.fn == FnGetdate && x.count == 0);
                if (!literal)
                    refuseAt(QStringLiteral("a value list holds only literals, null and getdate()"), start);
                items.append(n);
                if (p.at(Tk::End))
                    break;
                p.expect(Tk::Comma, "','");
            }
        }
        // This also keeps cols[k] in range below. A blank text has no items, so it passes only for
        // an empty column list.
        if (items.size() != cols.size())
            refuse(QStringLiteral("%1 values for %2 columns").arg(items.size()).arg(cols.size()));
        // Only the tree may be the kept one. The renderer always gets this row's text and tokens,
        // so the literals it reads are this row's.
        const Ast &tree = kept ? kept->ast : ast;
        Renderer r(m_cat, m_dialect, text, lx, tree);
        r.forbidSubqueries();
        r.reserveParams(items.size());
        QString sql;
        sql.reserve(items.size() * 4);
        QVector<int> valueParams(items.size(), -1);
        for (int k = 0; k < items.size(); ++k) {
            r.requireValue(items[k]);
            if (k)
                sql += QStringLiteral(", ");
            // For "'x',null,3" the count goes from 0 to 1, stays at 1, then goes to 2, which gives
            // valueParams 0, -1, 1.
            const qsizetype before = r.paramCount();
            sql += r.genAssign(items[k], *cols[k]);
            // A value is one parameter at most; its markers stand in the text in the order
            // they were made.
            if (r.paramCount() == before + 1)
                valueParams[k] = int(before);
        }
        r.finishLast(std::move(sql), f);
        f.valueParams = std::move(valueParams);
        f.names = columns.names;
        // This must come last: the renderer works on lx and ast, and both are moved from here. A
        // refusal throws before this point, so only a list that was accepted in full is kept.
        if (!kept && !blank)
            columns.shape = std::make_shared<const ValueShape>(
                ValueShape{text.toString(), std::move(lx.toks), std::move(ast), items});
    });
}

Fragment Gate::insertRow(const QString &table, QStringView columnsText, QStringView valuesText) const
{
    Fragment cols = columnList(table, columnsText);
    if (!cols)
        return cols;
    // columnList accepts a blank text, so the empty list has to be refused here; otherwise the
    // result would read "() values ()".
    if (cols.names.isEmpty()) {
        Fragment f;
        f.reason = QStringLiteral("no columns to insert");
        return f;
    }
    Fragment vals = valueList(table, cols.names, valuesText);
    if (!vals)
        return vals;
    // The column part holds names only and no markers, so putting it in front leaves the order of
    // vals.params and the indexes in valueParams correct. The rest of vals is returned as it is.
    vals.sql = QLatin1Char('(') + cols.sql + QStringLiteral(") values (") + vals.sql + QLatin1Char(')');
    return vals;
}

namespace detail {

QList<SetItem> parseSetItems(const Catalogue &cat, const Catalogue::Table *t, QStringView text, const Lexed &lx,
                             Parser &p)
{
    QList<SetItem> items;
    for (;;) {
        // The target name is read straight from the token list at the parser's place, and the
        // parser is then stepped over it so that both stay in line.
        const int i = p.index();
        const QString name = nameAt(text, lx, i);
        const int pos = lx.toks[i].pos;
        p.next();
        if (p.at(Tk::Dot))
            refuseAt(QStringLiteral("qualified names"), p.peek().pos);
        const Column &c = requireColumn(cat, t, name, pos);
        for (const SetItem &it : items)
            if (it.col == &c)
                refuseAt(QStringLiteral("column '%1' set twice").arg(c.name.toLower().left(40)), pos);
        p.expect(Tk::Eq, "'='");
        // Only the expression's node index is stored, so the items have meaning only together with
        // the Ast that p fills.
        items.append({&c, p.parseExpression(), pos});
        if (p.at(Tk::End))
            return items;
        p.expect(Tk::Comma, "','");
    }
}

} // namespace detail

Fragment Gate::setList(const QString &table, QStringView text) const
{
    return guarded(text, m_limits, [&](Fragment &f) {
        const Catalogue::Table *t = requireTable(m_cat, table);
        if (isBlankText(text))
            refuse(QStringLiteral("empty SET list"));
        Lexed lx;
        lex(text, m_limits, lx);
        Ast ast;
        Parser p(text, lx, m_limits, ast);
        const QList<SetItem> items = parseSetItems(m_cat, t, text, lx, p);
        Renderer r(m_cat, m_dialect, text, lx, ast);
        r.addTableUnqualified(t);
        r.forbidSubqueries();
        // This concerns the right-hand sides alone. The targets are written by renderIdent without
        // passing through the renderer, so a withheld column can still be assigned.
        r.refuseWithheld();
        QString sql;
        for (int k = 0; k < items.size(); ++k) {
            r.requireValue(items[k].expr);
            if (k)
                sql += QStringLiteral(", ");
            const Column &col = *items[k].col;
            sql += renderIdent(m_dialect, col.name) + QStringLiteral(" = ") + r.genAssign(items[k].expr, col);
            f.names << col.name;
            // "name=namecode" on a text column of known size is listed, because its length is
            // known only when the statement runs. A literal or null is not listed, nor is a column
            // of size 0, which has no known limit.
            if (col.type == ValueType::Text && col.size > 0 && !r.isLiteral(items[k].expr) &&
                ast.nodes[items[k].expr].kind != NK::Null)
                f.computedTexts << col.name;
        }
        r.finish(sql, f);
    });
}

Fragment Gate::condition(QStringView text, const Scope &scope, ConditionOptions options) const
{
    return guarded(text, m_limits, [&](Fragment &f) {
        if (isBlankText(text)) {
            if (!options.allowEmpty)
                refuse(QStringLiteral("empty condition"));
            // Returning with sql left empty is still an acceptance, and andClause() then adds
            // nothing to the caller's statement.
            f.alwaysTrue = true;
            return;
        }
        Lexed lx;
        lex(text, m_limits, lx);
        Ast ast;
        Parser p(text, lx, m_limits, ast);
        const int root = p.parseCondition(options.leadingAnd);
        Renderer r(m_cat, m_dialect, text, lx, ast);
        r.addScope(scope);
        if (options.subqueryRows)
            r.limitSubqueryRows(options.subqueryRows);
        r.requirePred(root);
        r.finish(r.gen(root), f);
        // Judged by the form of the tree, so "1=1" sets this although its SQL is not empty. Any
        // answer but Truth::True leaves it false.
        f.alwaysTrue = r.truth(root) == Truth::True;
    });
}

QStringList Gate::subqueryTables(QStringView text) const
{
    QStringList out;
    // This method does not run inside guarded, so it checks the length and catches refusals
    // itself.
    if (isBlankText(text) || text.size() > m_limits.maxLength)
        return out;
    try {
        Lexed lx;
        lex(text, m_limits, lx);
        Ast ast;
        Parser p(text, lx, m_limits, ast);
        p.parseCondition(true);
        for (const FromItem &f : ast.froms) {
            const Token &t = lx.toks[f.tableTok];
            // The lookup finds denied tables as well, so a name in the result does not mean that
            // the client may read the table.
            const Catalogue::Table *table = m_cat.table(text.mid(t.pos, t.len).toString());
            // One unknown table discards the names already collected: the answer is either
            // complete or empty.
            if (!table)
                return {};
            if (!out.contains(table->name))
                out << table->name;
        }
    } catch (const Refusal &) {
        // A text that does not parse names no table here: condition() refuses it.
        return {};
    }
    return out;
}

Fragment Gate::tableCondition(const QString &table, QStringView text, ConditionOptions options) const
{
    return guarded(text, m_limits, [&](Fragment &f) {
        const Catalogue::Table *t = requireTable(m_cat, table);
        // condition() returns its refusals instead of throwing them, which is what allows a second
        // reading of the same text.
        Fragment inner = condition(text, {Relation{QString(), t->name}}, options);
        if (!inner) {
            // Some lists send their row condition as they wrote it for the list's
            // query, with the main table's alias "a": accept that alias for the table.
            Fragment aliased = condition(text, {Relation{QStringLiteral("a"), t->name, {}, true}}, options);
            // A text that writes the alias is refused for what the alias's reading
            // found, not for the alias itself.
            if (!aliased) {
                // For "a.foo=1" the first reading stops at the alias, so the second reading's
                // reason, the unknown column, is the one given. For "foo=1" the first reading's
                // reason is kept.
                Refusal why{inner.reason.startsWith(QLatin1String("unknown alias 'a'")) ? aliased.reason
                                                                                        : inner.reason};
                why.unstorableAt = inner.unstorableAt; // a NUL is met as the text is read, in either reading
                // Thrown and not assigned to f, because the outer guarded marks f as accepted once
                // this lambda returns.
                throw why;
            }
            inner = aliased;
        }
        f = inner;
    });
}

Fragment Gate::orderBy(QStringView text, const Scope &scope) const
{
    return guarded(text, m_limits, [&](Fragment &f) {
        if (isBlankText(text))
            return;
        Lexed lx;
        lex(text, m_limits, lx);
        Ast ast;
        Parser p(text, lx, m_limits, ast);
        struct Item {
            int col;
            bool desc;
        };
        QList<Item> items;
        for (;;) {
            // Only a column reference is read as a sort key, so a position number or a computed
            // expression is refused.
            const int n = p.parseColumnRef();
            bool desc = false;
            if (p.atKw(KwAsc)) {
                p.next();
            } else if (p.atKw(KwDesc)) {
                desc = true;
                p.next();
            }
            items.append({n, desc});
            if (p.at(Tk::End))
                break;
            p.expect(Tk::Comma, "','");
        }
        Renderer r(m_cat, m_dialect, text, lx, ast);
        r.addScope(scope);
        QString sql;
        for (int k = 0; k < items.size(); ++k) {
            r.requireValue(items[k].col);
            if (k)
                sql += QStringLiteral(", ");
            // "asc" is the default order in SQL and is left out: "a.billdate desc, a.billcode asc"
            // keeps only its "desc".
            sql += r.gen(items[k].col) + (items[k].desc ? QStringLiteral(" desc") : QString());
        }
        r.finish(sql, f);
    });
}

} // namespace vendrel::gate
