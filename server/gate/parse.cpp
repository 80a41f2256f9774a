// Tokenizer and recursive-descent parser of the client's SQL Server dialect subset.
#include "server/gate/engine.h"

#include <QLatin1StringView>
#include <algorithm>

namespace vendrel::gate::detail {

// Throws, so no caller continues past a failed check. The code after such a call relies on that,
// for example when it reads a token whose kind has just been tested.
void refuse(const QString &reason) { throw Refusal{reason}; }

// The position is an index into the source text in UTF-16 units. The lexer passes its own scan
// index, the parser passes the pos of a token, so both count from the same start.
void refuseAt(const QString &what, int pos)
{
    throw Refusal{QStringLiteral("%1 at %2").arg(what).arg(pos)};
}

namespace {

// Words that start or join statements, or reach outside the database; never valid in
// a fragment (a column of that name can still be reached qualified, as a.name).
constexpr QLatin1StringView kForbiddenWords[] = {
    QLatin1StringView("alter"), QLatin1StringView("attach"), QLatin1StringView("backup"), QLatin1StringView("bulk"),
    QLatin1StringView("case"), QLatin1StringView("checkpoint"), QLatin1StringView("commit"), QLatin1StringView("copy"),
    QLatin1StringView("create"), QLatin1StringView("dbcc"), QLatin1StringView("deallocate"), QLatin1StringView("declare"),
    QLatin1StringView("delete"), QLatin1StringView("deny"), QLatin1StringView("detach"), QLatin1StringView("distinct"),
    QLatin1StringView("drop"), QLatin1StringView("except"), QLatin1StringView("exec"), QLatin1StringView("execute"),
    QLatin1StringView("grant"), QLatin1StringView("group"), QLatin1StringView("having"), QLatin1StringView("insert"),
    QLatin1StringView("intersect"), QLatin1StringView("into"), QLatin1StringView("kill"), QLatin1StringView("limit"),
    QLatin1StringView("merge"), QLatin1StringView("offset"), QLatin1StringView("openquery"), QLatin1StringView("openrowset"),
    QLatin1StringView("opendatasource"), QLatin1StringView("order"), QLatin1StringView("pragma"), QLatin1StringView("raiserror"),
    QLatin1StringView("reconfigure"), QLatin1StringView("reindex"), QLatin1StringView("restore"), QLatin1StringView("revoke"),
    QLatin1StringView("rollback"), QLatin1StringView("savepoint"), QLatin1StringView("shutdown"), QLatin1StringView("top"),
    QLatin1StringView("truncate"), QLatin1StringView("union"), QLatin1StringView("update"), QLatin1StringView("vacuum"),
    QLatin1StringView("waitfor"), QLatin1StringView("with")};

// The word must be lower-case ASCII, because findWord folds only the word it looks up and not the
// table side.
struct KwEntry {
    QLatin1StringView word;
    Kw kw;
};
// A word found here gets its Kw in lex() and is then skipped by the forbidden-word pass. A word
// listed both here and in kForbiddenWords would therefore be let through as a keyword.
constexpr KwEntry kKeywords[] = {
    {QLatin1StringView("and"), KwAnd},       {QLatin1StringView("or"), KwOr},
    {QLatin1StringView("not"), KwNot},       {QLatin1StringView("like"), KwLike},
    {QLatin1StringView("between"), KwBetween}, {QLatin1StringView("in"), KwIn},
    {QLatin1StringView("is"), KwIs},         {QLatin1StringView("null"), KwNull},
    {QLatin1StringView("exists"), KwExists}, {QLatin1StringView("select"), KwSelect},
    {QLatin1StringView("from"), KwFrom},     {QLatin1StringView("where"), KwWhere},
    {QLatin1StringView("join"), KwJoin},     {QLatin1StringView("left"), KwLeft},
    {QLatin1StringView("inner"), KwInner},   {QLatin1StringView("outer"), KwOuter},
    {QLatin1StringView("on"), KwOn},         {QLatin1StringView("as"), KwAs},
    {QLatin1StringView("escape"), KwEscape}, {QLatin1StringView("asc"), KwAsc},
    {QLatin1StringView("desc"), KwDesc},
};

// Folds the 26 ASCII letters and leaves all other characters alone, so the result does not depend
// on a locale.
inline char16_t lowerAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }

// Words are compared only when length and first letter match.
template <typename Entry, size_t N, typename Get>
const Entry *findWord(const Entry (&table)[N], QStringView w, Get word)
{
    // Table words must fit in 16 characters, since longer names leave here without a search. The
    // longest at present is opendatasource with 14.
    if (w.isEmpty() || w.size() > 16)
        return nullptr;
    const char16_t first = lowerAscii(w[0].unicode());
    for (const Entry &e : table) {
        const QLatin1StringView k = word(e);
        if (k.size() != w.size() || char16_t(k[0].unicode()) != first)
            continue;
        // The first letter has already matched, so the comparison starts at the second. Looking up
        // "ON" meets "or" first, stops at i = 1 and moves on; at "on" it reaches i = 2, the full
        // length, and that entry is returned.
        qsizetype i = 1;
        while (i < w.size() && lowerAscii(w[i].unicode()) == char16_t(k[i].unicode()))
            ++i;
        if (i == w.size())
            return &e;
    }
    return nullptr;
}

// KwNone marks a plain name. The parser tests for it wherever a table, an alias or an unqualified
// column may stand.
Kw keywordOf(QStringView w)
{
    const KwEntry *e = findWord(kKeywords, w, [](const KwEntry &x) { return x.word; });
    return e ? e->kw : KwNone;
}

bool isForbidden(QStringView w)
{
    return findWord(kForbiddenWords, w, [](QLatin1StringView x) { return x; }) != nullptr;
}

inline bool isAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }
// CJK ideographs (the basic block and extension A) count as letters: some account-set
// tables carry Chinese column names. The catalogue still decides which names exist.
inline bool isCjkLetter(char16_t c) { return (c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3400 && c <= 0x4dbf); }
// Digits are left out here and added in isIdentChar, so a name may contain them but not begin with
// one.
inline bool isIdentStart(char16_t c) { return isAsciiLetter(c) || c == '_' || isCjkLetter(c); }
inline bool isIdentChar(char16_t c) { return isIdentStart(c) || isDigit(c); }
// Only ASCII blanks separate tokens. A no-break space or an ideographic space falls through to the
// default case in lex() and is refused with its code.
inline bool isBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

QString describeChar(char16_t c)
{
    // Visible ASCII is shown as itself, anything else as at least four hex digits, so a no-break
    // space reads U+00A0. The unit is a single UTF-16 unit: a character outside the basic plane is
    // reported by its first surrogate.
    if (c >= 0x21 && c < 0x7f)
        return QStringLiteral("character '%1'").arg(QChar(c));
    return QStringLiteral("character U+%1").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// Reads a quoted literal starting at the opening quote; '' stands for one quote.
// Answers the index after the closing quote, or -1 when it is missing.
qsizetype readQuoted(QStringView text, qsizetype open, QString *value)
{
    const qsizetype n = text.size();
    qsizetype i = open + 1;
    // runStart marks the first character not yet copied into v. For 'a''b' the doubled quote at
    // index 2 copies a' and moves runStart to 4, the closing quote at 5 adds b, and the answer is
    // 6 with the value a'b.
    qsizetype runStart = i;
    QString v;
    bool pieces = false;
    while (i < n) {
        if (text[i] == QLatin1Char('\'')) {
            if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                // The run is copied with the first quote of the pair included, and the second is
                // stepped over. That is how two quotes become one.
                v += text.mid(runStart, i + 1 - runStart);
                pieces = true;
                i += 2;
                runStart = i;
                continue;
            }
            // Without a doubled quote the whole value is one run and is taken in a single copy.
            if (pieces)
                v += text.mid(runStart, i - runStart);
            else
                v = text.mid(runStart, i - runStart).toString();
            if (v.isNull())
                v = QStringLiteral("");
            *value = v;
            return i + 1;
        }
        ++i;
    }
    return -1;
}

} // namespace

// Works in two passes: the first cuts the text into tokens, the second refuses statement words,
// and an End token closes the list. Tokens hold positions into text rather than copies, so the
// parser needs the same text again. If this throws, out is partly filled and has no End token, so
// it must not be parsed.
void lex(QStringView text, const Limits &limits, Lexed &out)
{
    // Tested before any scanning, so an oversized text costs one comparison. It also bounds the
    // positions that are narrowed to int further down.
    if (text.size() > limits.maxLength)
        refuse(QStringLiteral("text too long (%1 characters, at most %2)").arg(text.size()).arg(limits.maxLength));
    out.toks.clear();
    out.strings.clear();
    out.toks.reserve(text.size() / 3 + 4);
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto push = [&](Tk k, qsizetype pos, qsizetype len) {
        // Tested before the append, so the list holds at most maxTokens tokens. The closing End
        // token is appended directly and does not count.
        if (out.toks.size() >= limits.maxTokens)
            refuse(QStringLiteral("too many tokens (at most %1)").arg(limits.maxTokens));
        Token t;
        t.kind = k;
        t.pos = int(pos);
        t.len = int(len);
        out.toks.append(t);
        // The pointer is good until the next push, which may move the list. Callers fill in the
        // remaining fields at once and do not keep it.
        return &out.toks.last();
    };
    // The text literal from start whose opening quote is at open; the index after it.
    auto pushString = [&](qsizetype start, qsizetype open) {
        QString value;
        const qsizetype end = readQuoted(text, open, &value);
        // Reports the start of the literal, which for a national literal is the N and not the
        // quote.
        if (end < 0)
            refuseAt(QStringLiteral("unbalanced quote"), int(start));
        // No backend keeps a NUL in a text: PostgreSQL refuses it, and what reads
        // SQLite's texts as C strings cuts them there.
        if (value.contains(QChar(0)))
            throw Refusal{QStringLiteral("NUL character in a text at %1").arg(start), -1, 0, -1, {}, int(start)};
        // The token spans the literal as written, with its quotes and any N prefix, while the
        // unescaped value goes to out.strings. str is taken before the append, so it is the index
        // the value is about to get.
        Token *t = push(Tk::String, start, end - start);
        t->str = int(out.strings.size());
        out.strings.append(value);
        return end;
    };
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (isBlank(c)) {
            ++i;
            continue;
        }
        // At the last character c1 is 0, which matches none of the two-character tests below, so
        // they need no bounds check of their own.
        const char16_t c1 = i + 1 < n ? text[i + 1].unicode() : 0;
        // Has to come before the name branch, which would otherwise read the N as a name. With a
        // blank between them, N is a name and the quote starts a separate literal.
        if ((c == 'N' || c == 'n') && c1 == '\'') {
            // N'...': a national text literal; the same as '...'.
            i = pushString(i, i + 1);
            continue;
        }
        if (isIdentStart(c)) {
            const qsizetype start = i;
            while (i < n && isIdentChar(text[i].unicode()))
                ++i;
            if (i < n && (text[i] == QLatin1Char('@') || text[i] == QLatin1Char('#') || text[i] == QLatin1Char('$')))
                refuseAt(describeChar(text[i].unicode()), int(i));
            Token *t = push(Tk::Ident, start, i - start);
            t->kw = keywordOf(text.mid(start, i - start));
            continue;
        }
        // Accepts 12, 1.5, .5, 1. and 1e3. A dot with no digit after it is left to the Dot case,
        // which is what separates the parts of a qualified name.
        if (isDigit(c) || (c == '.' && isDigit(c1))) {
            const qsizetype start = i;
            bool point = false, exp = false;
            while (i < n && isDigit(text[i].unicode()))
                ++i;
            if (i < n && text[i] == QLatin1Char('.')) {
                point = true;
                ++i;
                while (i < n && isDigit(text[i].unicode()))
                    ++i;
            }
            if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
                // The exponent is looked at through j and consumed only if a digit follows. For
                // 1e+ the index stays on the e, and the check below then refuses the number as
                // malformed.
                qsizetype j = i + 1;
                if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && isDigit(text[j].unicode())) {
                    exp = true;
                    i = j;
                    while (i < n && isDigit(text[i].unicode()))
                        ++i;
                }
            }
            // Without this, 12ab would split into the number 12 and a name ab, and 1.2.3 into 1.2
            // and .3. A number must end at something that cannot continue it.
            if (i < n && (isIdentChar(text[i].unicode()) || text[i] == QLatin1Char('.')))
                refuseAt(QStringLiteral("malformed number"), int(start));
            Token *t = push(Tk::Number, start, i - start);
            t->decimal = point;
            t->exponent = exp;
            continue;
        }
        switch (c) {
        case '\'':
            i = pushString(i, i);
            continue;
        case '(': push(Tk::LParen, i, 1); ++i; continue;
        case ')': push(Tk::RParen, i, 1); ++i; continue;
        case ',': push(Tk::Comma, i, 1); ++i; continue;
        case '.': push(Tk::Dot, i, 1); ++i; continue;
        case '+': push(Tk::Plus, i, 1); ++i; continue;
        case '%': push(Tk::Percent, i, 1); ++i; continue;
        case '=': push(Tk::Eq, i, 1); ++i; continue;
        case '*':
            if (c1 == '/')
                refuseAt(QStringLiteral("comment"), int(i));
            push(Tk::Star, i, 1);
            ++i;
            continue;
        // Two adjacent minus signs are refused wherever they stand, even where arithmetic was
        // meant: 5--3 fails, while 5 - -3 passes and reaches parseUnary as a negated operand.
        case '-':
            if (c1 == '-')
                refuseAt(QStringLiteral("comment"), int(i));
            push(Tk::Minus, i, 1);
            ++i;
            continue;
        case '/':
            if (c1 == '*')
                refuseAt(QStringLiteral("comment"), int(i));
            push(Tk::Slash, i, 1);
            ++i;
            continue;
        case '<':
            // The two-character operators are tried first, otherwise <= would become Lt followed
            // by Eq. Both <> and != yield Ne, so the parser sees one form of inequality.
            if (c1 == '=') { push(Tk::Le, i, 2); i += 2; }
            else if (c1 == '>') { push(Tk::Ne, i, 2); i += 2; }
            else { push(Tk::Lt, i, 1); ++i; }
            continue;
        case '>':
            if (c1 == '=') { push(Tk::Ge, i, 2); i += 2; }
            else { push(Tk::Gt, i, 1); ++i; }
            continue;
        case '!':
            if (c1 == '=') { push(Tk::Ne, i, 2); i += 2; continue; }
            // refuseAt() throws, so this case and those after it do not fall into the next one
            // although they have no break.
            refuseAt(describeChar(c), int(i));
        case ';':
            refuseAt(QStringLiteral("more than one statement (';')"), int(i));
        case '"':
            refuseAt(QStringLiteral("quoted name"), int(i));
        case '[':
            refuseAt(QStringLiteral("bracketed name"), int(i));
        default:
            refuseAt(describeChar(c), int(i));
        }
    }
    // Statement words, unless they follow a dot (a.copy names a column).
    for (int k = 0; k < out.toks.size(); ++k) {
        // Runs after the whole text has been cut up, so a bad character anywhere is reported
        // before a forbidden word, even one that stands earlier. Text literals are a different
        // token kind, so the word drop inside quotes passes.
        const Token &t = out.toks[k];
        if (t.kind != Tk::Ident || t.kw != KwNone)
            continue;
        if (k > 0 && out.toks[k - 1].kind == Tk::Dot)
            continue;
        const QStringView w = text.mid(t.pos, t.len);
        if (isForbidden(w))
            refuseAt(QStringLiteral("forbidden word '%1'").arg(w.toString().toLower()), t.pos);
    }
    // The parser depends on this token: peek() and next() stop at it. Its position is the text
    // length, so a complaint about a missing piece points just past the last character.
    Token end;
    end.kind = Tk::End;
    end.pos = int(n);
    out.toks.append(end);
}

// ------------------------------------------------------------------ parser

const Token &Parser::peek(int ahead) const
{
    // Looking beyond the last token gives End again, so a caller can ask for peek(1) without
    // checking how much is left. The list must hold at least the End token.
    const int k = std::min<int>(m_i + ahead, int(m_lx.toks.size()) - 1);
    return m_lx.toks[k];
}

const Token &Parser::next()
{
    // Does not step past End, so m_i stays a valid index however often this is called. References
    // to tokens outlive the step because parsing adds no tokens, and several methods read t after
    // calling next().
    const Token &t = m_lx.toks[m_i];
    if (t.kind != Tk::End)
        ++m_i;
    return t;
}

// The contents of a text literal are not echoed in messages, and other tokens are cut to 32
// characters.
QString Parser::tokenText(const Token &t) const
{
    if (t.kind == Tk::End)
        return QStringLiteral("end of text");
    if (t.kind == Tk::String)
        return QStringLiteral("text literal");
    QString s = m_text.mid(t.pos, std::min(t.len, 32)).toString();
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

void Parser::expect(Tk k, const char *what)
{
    if (peek().kind != k)
        refuseAt(QStringLiteral("expected %1, found %2").arg(QLatin1String(what), tokenText(peek())), peek().pos);
    next();
}

void Parser::expectEnd()
{
    if (peek().kind != Tk::End)
        refuseAt(QStringLiteral("unexpected %1").arg(tokenText(peek())), peek().pos);
}

// Counts the nested constructs open at the moment and is called before the recursive descent, so
// the call stack is bounded by maxDepth. Each successful path pairs it with leave(); after a
// refusal the count stays raised.
void Parser::enter()
{
    if (++m_depth > m_limits.maxDepth)
        refuseAt(QStringLiteral("nesting too deep (at most %1)").arg(m_limits.maxDepth), peek().pos);
}

// Children must be stored before their parent, since their depth is read here and a parent refers
// to them by index. A negative index means no child. A subquery referenced through sel does not
// add to this depth.
int Parser::makeNode(Node n)
{
    auto depthOf = [&](int c) { return c >= 0 ? m_ast.nodes[c].depth : 0; };
    int d = std::max({depthOf(n.a), depthOf(n.b), depthOf(n.c)});
    for (int k = 0; k < n.count; ++k)
        d = std::max(d, depthOf(m_ast.lists[n.list + k]));
    n.depth = d + 1;
    // enter() does not see left-leaning chains, which are built in a loop: a + b + c has depth 3
    // without any nesting. With a maxDepth of 10, a sum of 40 columns passes at depth 40 and the
    // 41st is refused. This bounds recursion for code that walks the tree.
    if (n.depth > m_limits.maxDepth * 4)
        refuseAt(QStringLiteral("expression nested too deep"), n.tok >= 0 ? m_lx.toks[n.tok].pos : peek().pos);
    m_ast.nodes.append(n);
    return int(m_ast.nodes.size()) - 1;
}

// Takes a finished collection because operands may themselves write lists while they are parsed.
// Appending items one by one during parsing would mix inner and outer lists, and a list is read as
// count consecutive entries from its start.
int Parser::makeList(const QVarLengthArray<int, 16> &items)
{
    const int start = int(m_ast.lists.size());
    for (int x : items)
        m_ast.lists.append(x);
    return start;
}

int Parser::parseCondition(bool leadingAnd)
{
    // With leadingAnd a fragment such as "and a = 1" is taken as a = 1. Without it the same text
    // is refused by parsePrimary, because 'and' cannot begin a value.
    if (leadingAnd && atKw(KwAnd)) {
        next();
        if (at(Tk::End))
            refuseAt(QStringLiteral("nothing after 'and'"), peek().pos);
    }
    const int root = parseOr();
    // Anything left over is an error here. The lower levels simply return at a token they do not
    // know, so this is what catches "a = 1 b".
    expectEnd();
    return root;
}

// Does not check for the end of the text, unlike parseCondition(), so what may follow the
// expression is up to the caller.
int Parser::parseExpression() { return parseAdditive(); }

// Builds one flat node for a whole chain: a or b or c becomes an Or with count 3, not two nested
// ones, so long chains do not run into the depth limit. A single operand is returned as it is,
// without a wrapper.
int Parser::parseChain(Kw keyword, NK kind, int (Parser::*operand)())
{
    const int startTok = m_i;
    QVarLengthArray<int, 16> items;
    items.append((this->*operand)());
    while (atKw(keyword)) {
        next();
        items.append((this->*operand)());
    }
    if (items.size() == 1)
        return items[0];
    Node n;
    n.kind = kind;
    n.tok = startTok;
    n.list = makeList(items);
    n.count = int(items.size());
    return makeNode(n);
}

// Precedence comes from which level calls which: or calls and, and calls not. So a or b and c
// becomes an Or over a and the And of b and c.
int Parser::parseOr() { return parseChain(KwOr, NK::Or, &Parser::parseAnd); }

int Parser::parseAnd() { return parseChain(KwAnd, NK::And, &Parser::parseNot); }

int Parser::parseNot()
{
    // "not exists" is left to parsePredicate, which records it as a flag on the Exists node. Any
    // other leading not wraps a whole predicate, so not a = 1 negates the comparison and not the
    // column.
    if (atKw(KwNot) && !(peek(1).kind == Tk::Ident && peek(1).kw == KwExists)) {
        const int tok = m_i;
        next();
        enter();
        Node n;
        n.kind = NK::Not;
        n.tok = tok;
        n.a = parseNot();
        leave();
        return makeNode(n);
    }
    return parsePredicate();
}

int Parser::parsePredicate()
{
    if (atKw(KwExists) || (atKw(KwNot) && peek(1).kind == Tk::Ident && peek(1).kw == KwExists)) {
        Node n;
        n.kind = NK::Exists;
        // For "not exists" this is the token of the not, since it is taken before the not is
        // consumed.
        n.tok = m_i;
        if (atKw(KwNot)) {
            n.neg = true;
            next();
        }
        next(); // exists
        expect(Tk::LParen, "'(' after exists");
        enter();
        if (!atKw(KwSelect))
            refuseAt(QStringLiteral("expected select after exists ("), peek().pos);
        n.sel = parseSelect();
        leave();
        expect(Tk::RParen, "')' closing the subquery");
        return makeNode(n);
    }
    const int left = parseAdditive();
    const Token &t = peek();
    Op cmp = OpNone;
    switch (t.kind) {
    case Tk::Eq: cmp = OpEq; break;
    case Tk::Ne: cmp = OpNe; break;
    case Tk::Lt: cmp = OpLt; break;
    case Tk::Gt: cmp = OpGt; break;
    case Tk::Le: cmp = OpLe; break;
    case Tk::Ge: cmp = OpGe; break;
    default: break;
    }
    // One comparison per predicate: in a = b = c the second = is left standing, and the caller
    // refuses it when it looks for the end or a closing parenthesis.
    if (cmp != OpNone) {
        Node n;
        n.kind = NK::Cmp;
        n.op = cmp;
        n.tok = m_i;
        next();
        n.a = left;
        n.b = parseAdditive();
        return makeNode(n);
    }
    // With no operator following, the value itself is the result. This lets parentheses, which go
    // through parseOr, hold either a plain value or a condition.
    if (t.kind != Tk::Ident)
        return left;
    bool negated = false;
    int opTok = m_i;
    if (t.kw == KwNot) {
        const Token &t1 = peek(1);
        // A not after a value belongs to it only before like, between or in. Otherwise it stays
        // unread and the caller meets it as an unexpected token.
        if (t1.kind == Tk::Ident && (t1.kw == KwLike || t1.kw == KwBetween || t1.kw == KwIn)) {
            negated = true;
            next();
            // Moves on to the operator word, so the node for "a not in (1)" points at in and
            // carries the negation in neg.
            opTok = m_i;
        } else {
            return left;
        }
    }
    switch (peek().kw) {
    case KwLike: {
        next();
        Node n;
        n.kind = NK::Like;
        n.neg = negated;
        n.tok = opTok;
        n.a = left;
        n.b = parseAdditive();
        if (atKw(KwEscape)) {
            next();
            n.c = parsePrimary();
        }
        return makeNode(n);
    }
    case KwBetween: {
        next();
        Node n;
        n.kind = NK::Between;
        n.neg = negated;
        n.tok = opTok;
        n.a = left;
        n.b = parseAdditive();
        // The bounds are parsed as additive expressions, which stop at 'and', so the first one
        // belongs to between. In a between 1 and 5 and b = 2, the second 'and' is left for
        // parseAnd and joins the two predicates.
        if (!atKw(KwAnd))
            refuseAt(QStringLiteral("expected 'and' in between, found %1").arg(tokenText(peek())), peek().pos);
        next();
        n.c = parseAdditive();
        return makeNode(n);
    }
    case KwIn: {
        next();
        expect(Tk::LParen, "'(' after in");
        enter();
        Node n;
        n.neg = negated;
        n.tok = opTok;
        n.a = left;
        if (atKw(KwSelect)) {
            n.kind = NK::InSelect;
            n.sel = parseSelect();
        } else {
            n.kind = NK::InList;
            QVarLengthArray<int, 16> items;
            // At least one item is required: for an empty pair of parentheses this call meets the
            // closing one and refuses it.
            items.append(parseAdditive());
            while (at(Tk::Comma)) {
                next();
                items.append(parseAdditive());
            }
            n.list = makeList(items);
            n.count = int(items.size());
        }
        leave();
        expect(Tk::RParen, "')' closing in");
        return makeNode(n);
    }
    case KwIs: {
        if (negated)
            refuseAt(QStringLiteral("unexpected 'not'"), peek().pos);
        next();
        Node n;
        n.kind = NK::IsNull;
        n.tok = opTok;
        n.a = left;
        if (atKw(KwNot)) {
            n.neg = true;
            next();
        }
        if (!atKw(KwNull))
            refuseAt(QStringLiteral("expected null after is"), peek().pos);
        next();
        return makeNode(n);
    }
    default:
        return left;
    }
}

int Parser::parseAdditive()
{
    int left = parseMultiplicative();
    while (at(Tk::Plus) || at(Tk::Minus)) {
        Node n;
        n.kind = NK::Arith;
        n.op = at(Tk::Plus) ? OpAdd : OpSub;
        n.tok = m_i;
        next();
        n.a = left;
        n.b = parseMultiplicative();
        // The result so far becomes the left operand of the next step, which makes the operators
        // group from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5, not 10 - 1 = 9.
        left = makeNode(n);
    }
    return left;
}

int Parser::parseMultiplicative()
{
    int left = parseUnary();
    while (at(Tk::Star) || at(Tk::Slash) || at(Tk::Percent)) {
        Node n;
        n.kind = NK::Arith;
        n.op = at(Tk::Star) ? OpMul : at(Tk::Slash) ? OpDiv : OpMod;
        n.tok = m_i;
        next();
        n.a = left;
        // The operand is a unary expression, so signs bind tighter than multiplication: -a * b
        // multiplies the negated a by b.
        n.b = parseUnary();
        left = makeNode(n);
    }
    return left;
}

int Parser::parseUnary()
{
    if (at(Tk::Minus) || at(Tk::Plus)) {
        const bool minus = at(Tk::Minus);
        const int tok = m_i;
        next();
        // Each sign recurses once, so a long run of signs is held by the same limit as
        // parentheses.
        enter();
        const int operand = parseUnary();
        leave();
        // A plus sign leaves no node. A minus always becomes a Neg around its operand, also for
        // numbers: -5 is Neg over the literal 5, as number tokens carry no sign.
        if (!minus)
            return operand;
        Node n;
        n.kind = NK::Neg;
        n.tok = tok;
        n.a = operand;
        return makeNode(n);
    }
    return parsePrimary();
}

int Parser::parsePrimary()
{
    const Token &t = peek();
    switch (t.kind) {
    case Tk::Number:
    case Tk::String: {
        Node n;
        n.kind = NK::Lit;
        // The node keeps only the token index. The digits or the unescaped text are found through
        // the token.
        n.tok = m_i;
        next();
        return makeNode(n);
    }
    case Tk::LParen: {
        const int tok = m_i;
        next();
        enter();
        Node n;
        n.tok = tok;
        if (atKw(KwSelect)) {
            n.kind = NK::Scalar;
            n.sel = parseSelect();
        } else {
            // Parentheses keep a node of their own instead of vanishing, so the grouping that was
            // written stays visible in the tree.
            n.kind = NK::Paren;
            n.a = parseOr();
        }
        leave();
        expect(Tk::RParen, "')'");
        return makeNode(n);
    }
    case Tk::Ident: {
        if (t.kw == KwNull) {
            Node n;
            n.kind = NK::Null;
            n.tok = m_i;
            next();
            return makeNode(n);
        }
        // An unqualified keyword is not a name, which also rules out calling left() as a function.
        // After a dot the keyword is not looked at, so a.left is a column.
        if (t.kw != KwNone)
            refuseAt(QStringLiteral("unexpected %1").arg(tokenText(t)), t.pos);
        const int first = m_i;
        next();
        if (at(Tk::LParen))
            return parseFunction(first, -1);
        if (at(Tk::Dot)) {
            next();
            if (!at(Tk::Ident))
                refuseAt(QStringLiteral("expected a name after '.'"), peek().pos);
            const int second = m_i;
            next();
            if (at(Tk::Dot))
                refuseAt(QStringLiteral("names of more than two parts"), peek().pos);
            if (at(Tk::LParen)) {
                // The only qualifier allowed before a function name is dbo, in any letter case.
                // The qualifier test waits until the parenthesis is seen, because dbo.x without
                // one is an ordinary qualified column.
                if (m_text.mid(m_lx.toks[first].pos, m_lx.toks[first].len).compare(QLatin1StringView("dbo"), Qt::CaseInsensitive) != 0)
                    refuseAt(QStringLiteral("unexpected '('"), peek().pos);
                return parseFunction(second, first);
            }
            Node n;
            n.kind = NK::Col;
            n.qtok = first;
            n.tok = second;
            return makeNode(n);
        }
        Node n;
        n.kind = NK::Col;
        n.tok = first;
        return makeNode(n);
    }
    case Tk::End:
        refuseAt(QStringLiteral("unexpected end of text"), t.pos);
    default:
        refuseAt(QStringLiteral("unexpected %1").arg(tokenText(t)), t.pos);
    }
}

namespace {
struct FnEntry {
    QLatin1StringView name;
    Fn fn;
};
// Matched in parseFunction without regard to case, and only for names written without dbo.
constexpr FnEntry kFunctions[] = {
    {QLatin1StringView("getdate"), FnGetdate},     {QLatin1StringView("convert"), FnConvert},
    {QLatin1StringView("datediff"), FnDatediff},   {QLatin1StringView("dateadd"), FnDateadd},
    {QLatin1StringView("isnull"), FnIsnull},       {QLatin1StringView("len"), FnLen},
    {QLatin1StringView("substring"), FnSubstring}, {QLatin1StringView("charindex"), FnCharindex},
    {QLatin1StringView("month"), FnMonth},         {QLatin1StringView("year"), FnYear},
    {QLatin1StringView("day"), FnDay},             {QLatin1StringView("upper"), FnUpper},
    {QLatin1StringView("lower"), FnLower},         {QLatin1StringView("ltrim"), FnLtrim},
    {QLatin1StringView("rtrim"), FnRtrim},         {QLatin1StringView("abs"), FnAbs},
    {QLatin1StringView("count"), FnCount},         {QLatin1StringView("max"), FnMax},
    {QLatin1StringView("min"), FnMin},             {QLatin1StringView("sum"), FnSum},
    {QLatin1StringView("avg"), FnAvg},
};

// Gives the numeric value of the DateUnit, or -1 for an unknown part. Watch the short forms: m and
// mm are months, while mi and n are minutes.
int dateUnitOf(QStringView u)
{
    static const struct {
        const char *name;
        DateUnit unit;
    } units[] = {{"day", DateUnit::Day},     {"dd", DateUnit::Day},      {"d", DateUnit::Day},
                 {"month", DateUnit::Month}, {"mm", DateUnit::Month},    {"m", DateUnit::Month},
                 {"year", DateUnit::Year},   {"yy", DateUnit::Year},     {"yyyy", DateUnit::Year},
                 {"hour", DateUnit::Hour},   {"hh", DateUnit::Hour},     {"minute", DateUnit::Minute},
                 {"mi", DateUnit::Minute},   {"n", DateUnit::Minute}};
    for (const auto &e : units)
        if (qsizetype(qstrlen(e.name)) == u.size() && u.compare(QLatin1StringView(e.name), Qt::CaseInsensitive) == 0)
            return int(e.unit);
    return -1;
}
} // namespace

// Called with the current token on the opening parenthesis. dboTok is the index of the dbo
// qualifier or -1 when there is none.
int Parser::parseFunction(int nameTok, int dboTok)
{
    const Token &nt = m_lx.toks[nameTok];
    const QStringView name = m_text.mid(nt.pos, nt.len);
    Node n;
    n.kind = NK::Func;
    n.tok = nameTok;
    n.qtok = dboTok;
    // Starts as FnUdf and changes only for a bare name found in the table. So dbo.len(x) stays a
    // user function, and so does an unknown bare name: whether it exists is not decided here.
    n.fn = FnUdf;
    if (dboTok < 0) {
        for (const auto &e : kFunctions)
            if (e.name.size() == name.size() && name.compare(e.name, Qt::CaseInsensitive) == 0)
                n.fn = e.fn;
    }
    expect(Tk::LParen, "'('");
    enter();
    QVarLengthArray<int, 16> args;
    if (n.fn == FnConvert) {
        // convert(varchar[(n)], expr[, style])
        const Token &ty = peek();
        const QStringView tn = ty.kind == Tk::Ident ? m_text.mid(ty.pos, ty.len) : QStringView();
        // A token that is not a name leaves tn empty, which equals none of the four types and is
        // refused. Which of them was written is not kept in the node.
        const bool textType = tn.compare(QLatin1StringView("varchar"), Qt::CaseInsensitive) == 0
            || tn.compare(QLatin1StringView("nvarchar"), Qt::CaseInsensitive) == 0
            || tn.compare(QLatin1StringView("char"), Qt::CaseInsensitive) == 0
            || tn.compare(QLatin1StringView("nchar"), Qt::CaseInsensitive) == 0;
        if (!textType)
            refuseAt(QStringLiteral("convert only to varchar"), ty.pos);
        next();
        if (at(Tk::LParen)) {
            next();
            const Token &len = peek();
            // At most four characters, so the conversion to int cannot overflow. The range check
            // that follows then turns away 0 and 8001 to 9999.
            if (len.kind != Tk::Number || len.decimal || len.exponent || len.len > 4)
                refuseAt(QStringLiteral("expected a length"), len.pos);
            n.num1 = m_text.mid(len.pos, len.len).toInt();
            if (n.num1 < 1 || n.num1 > 8000)
                refuseAt(QStringLiteral("length out of range"), len.pos);
            next();
            expect(Tk::RParen, "')'");
        }
        expect(Tk::Comma, "','");
        args.append(parseAdditive());
        if (at(Tk::Comma)) {
            next();
            const Token &st = peek();
            if (st.kind != Tk::Number || st.decimal || st.exponent || st.len > 3)
                refuseAt(QStringLiteral("expected a style number"), st.pos);
            // For convert(varchar(10), d, 120) the node ends with num1 = 10, num2 = 120 and one
            // argument, d. The type, length and style are not list entries.
            n.num2 = m_text.mid(st.pos, st.len).toInt();
            next();
        }
    } else if (n.fn == FnDatediff || n.fn == FnDateadd) {
        const Token &u = peek();
        if (u.kind != Tk::Ident)
            refuseAt(QStringLiteral("expected a date part"), u.pos);
        n.num1 = dateUnitOf(m_text.mid(u.pos, u.len));
        // Relies on the numbering of DateUnit: datediff refuses every unit numbered above Year,
        // while dateadd takes all that dateUnitOf knows. The part is stored in num1, so
        // dateadd(day, 7, d) has two arguments, 7 and d.
        if (n.num1 < 0 || (n.fn == FnDatediff && n.num1 > int(DateUnit::Year)))
            refuseAt(QStringLiteral("date part not supported"), u.pos);
        next();
        expect(Tk::Comma, "','");
        args.append(parseAdditive());
        expect(Tk::Comma, "','");
        args.append(parseAdditive());
    } else if (n.fn == FnCount && at(Tk::Star)) {
        // The star is accepted as an argument of count alone. In other functions it reaches
        // parsePrimary, which refuses it.
        Node s;
        s.kind = NK::Star;
        s.tok = m_i;
        next();
        args.append(makeNode(s));
    } else if (!at(Tk::RParen)) {
        args.append(parseAdditive());
        while (at(Tk::Comma)) {
            next();
            args.append(parseAdditive());
        }
    }
    leave();
    expect(Tk::RParen, "')' closing the function");
    n.list = makeList(args);
    n.count = int(args.size());
    return makeNode(n);
}

// Expects the current token to be select, which the callers have checked. Returns an index into
// m_ast.selects, and the closing parenthesis is left to the caller.
int Parser::parseSelect()
{
    Select s;
    s.pos = peek().pos;
    // A running total for the whole parse that does not go down when a subquery ends, so
    // subqueries side by side count as much as nested ones.
    if (++m_subqueries > m_limits.maxSubqueries)
        refuseAt(QStringLiteral("too many subqueries (at most %1)").arg(m_limits.maxSubqueries), s.pos);
    next(); // select
    if (at(Tk::Star)) {
        s.star = true;
        next();
    } else {
        // Exactly one item is read. A second column would leave a comma here, and the check for
        // from refuses it.
        s.item = parseAdditive();
    }
    if (!atKw(KwFrom))
        refuseAt(QStringLiteral("expected from, found %1").arg(tokenText(peek())), peek().pos);
    next();
    QVarLengthArray<FromItem, 4> froms;
    auto parseTable = [&](quint8 join) {
        FromItem f;
        f.join = join;
        if (!at(Tk::Ident) || peek().kw != KwNone)
            refuseAt(QStringLiteral("expected a table name, found %1").arg(tokenText(peek())), peek().pos);
        f.tableTok = m_i;
        next();
        if (at(Tk::Dot))
            refuseAt(QStringLiteral("qualified table names"), peek().pos);
        if (atKw(KwAs))
            next();
        // Keywords are not taken as an alias, so the where, left or on after a table name is left
        // for the code that expects it.
        if (at(Tk::Ident) && peek().kw == KwNone) {
            f.aliasTok = m_i;
            next();
        }
        froms.append(f);
    };
    parseTable(0);
    for (;;) {
        // The join codes stored in FromItem are 0 for the first table, 1 for an inner join and 2
        // for a left join.
        quint8 join = 0;
        if (atKw(KwLeft)) {
            next();
            if (atKw(KwOuter))
                next();
            join = 2;
        } else if (atKw(KwInner)) {
            next();
            join = 1;
        } else if (atKw(KwJoin)) {
            // A bare join is not consumed here, unlike left and inner, because the shared check
            // below expects to find the join word still standing.
            join = 1;
        } else {
            break;
        }
        if (!atKw(KwJoin))
            refuseAt(QStringLiteral("expected join"), peek().pos);
        if (++m_joins > m_limits.maxJoins)
            refuseAt(QStringLiteral("too many joins (at most %1)").arg(m_limits.maxJoins), peek().pos);
        next();
        parseTable(join);
        if (!atKw(KwOn))
            refuseAt(QStringLiteral("expected on after the joined table"), peek().pos);
        next();
        // A subquery inside the condition collects its tables in its own froms, so last() is still
        // the table just joined.
        froms.last().on = parseOr();
    }
    if (at(Tk::Comma))
        refuseAt(QStringLiteral("comma joins"), peek().pos);
    if (atKw(KwWhere)) {
        next();
        s.where = parseOr();
    }
    // The tables are moved over only now, because subqueries in the conditions have already
    // appended theirs. For "from a join b on exists (select * from c)" with an empty list, c gets
    // index 0 and a and b get 1 and 2, so from = 1 and fromCount = 2 describe an unbroken range.
    s.from = int(m_ast.froms.size());
    s.fromCount = int(froms.size());
    for (const auto &f : froms)
        m_ast.froms.append(f);
    m_ast.selects.append(s);
    return int(m_ast.selects.size()) - 1;
}

// Reads a name or a qualified name and produces the same Col node as parsePrimary, with the
// qualifier in qtok. It accepts no calls or literals and leaves what follows to the caller.
int Parser::parseColumnRef()
{
    const Token &t = peek();
    if (t.kind != Tk::Ident)
        refuseAt(QStringLiteral("expected a column, found %1").arg(tokenText(t)), t.pos);
    const int first = m_i;
    next();
    Node n;
    n.kind = NK::Col;
    if (at(Tk::Dot)) {
        next();
        if (!at(Tk::Ident))
            refuseAt(QStringLiteral("expected a name after '.'"), peek().pos);
        n.qtok = first;
        n.tok = m_i;
        next();
        if (at(Tk::Dot))
            refuseAt(QStringLiteral("names of more than two parts"), peek().pos);
    } else {
        // The keyword test is for a name standing alone: desc is refused here, while a.desc is
        // accepted as a column.
        if (t.kw != KwNone)
            refuseAt(QStringLiteral("unexpected %1").arg(tokenText(t)), t.pos);
        n.tok = first;
    }
    return makeNode(n);
}

} // namespace vendrel::gate::detail
