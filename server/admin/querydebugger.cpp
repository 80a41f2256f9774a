#include "querydebugger.h"

#include "platform/db/changes.h"
#include "platform/db/transaction.h"

#include "common/codepage.h"
#include "common/wholefile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace vendrel::server::admin {

namespace {
std::mutex g_fileMutex;
QString g_rememberedFile;
TextEncoding g_rememberedEncoding = TextEncoding::Utf8;

const QString kNoTransactionStatements =
    QStringLiteral("批查询中不能有事务语句（BEGIN、COMMIT、ROLLBACK 等），每次运行本身就是一个事务！");

// The system code page of the files the administrator's other tools write. GB18030
// reads GBK bytes as GBK, and writes every character: one outside GBK takes four bytes
// instead of being lost.
constexpr const char *kSystemCodePage = "GB18030";

QString fromSystemCodePage(const QByteArray &bytes)
{
    std::optional<QString> text = fromCodePage(kSystemCodePage, bytes);
    if (!text)
        throw std::runtime_error("the file could not be read in the system code page");
    return *std::move(text);
}

QByteArray toSystemCodePage(const QString &text)
{
    std::optional<QByteArray> bytes = toCodePage(kSystemCodePage, text);
    if (!bytes)
        throw std::runtime_error("the text could not be written in the system code page");
    return *std::move(bytes);
}

// The text of bytes in encoding; the byte-order mark stays out of the text.
QString decoded(const QByteArray &bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Gb18030:
        return fromSystemCodePage(bytes);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        QStringDecoder d(encoding == TextEncoding::Utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                         QStringConverter::Flag::Default);
        const QString text = d.decode(bytes.mid(2));
        return text;
    }
    case TextEncoding::Utf8Bom:
        return QString::fromUtf8(bytes.mid(3));
    case TextEncoding::Utf8:
        break;
    }
    return QString::fromUtf8(bytes);
}

TextEncoding encodingOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16Le;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16Be;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Default);
    const QString asUtf8 = utf8.decode(bytes); // the decoding runs when the result becomes a text
    return utf8.hasError() ? TextEncoding::Gb18030 : TextEncoding::Utf8;
}

QByteArray encoded(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Gb18030:
        return toSystemCodePage(text);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        QStringEncoder e(encoding == TextEncoding::Utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                         QStringConverter::Flag::WriteBom);
        return e.encode(text);
    }
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}
} // namespace

QList<QPair<int, QString>> QueryDebugger::accountSets()
{
    auto sys = m_env.openSystem();
    const RowPacket p = sys->query(QStringLiteral("select sysinfoid, accountname from xt_sysinfo where useflag=0 order by sysinfoid desc"));
    QList<QPair<int, QString>> out;
    for (const auto &r : p.rows)
        out.append({r[0].toInt(), r[1].toString()});
    return out;
}

QStringList QueryDebugger::splitStatements(const QString &sql)
{
    QStringList out;
    QString cur;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            cur += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n - 1;
            cur += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            j = j < 0 ? n - 1 : j + 1;
            cur += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('$')) {
            // PostgreSQL dollar quoting: $tag$ ... $tag$
            static const QRegularExpression tag(QStringLiteral("^\\$[A-Za-z_0-9]*\\$"));
            const auto m = tag.match(QStringView(sql).mid(i));
            if (m.hasMatch()) {
                const QString t = m.captured(0);
                int j = int(sql.indexOf(t, i + t.size()));
                j = j < 0 ? n - 1 : j + int(t.size()) - 1;
                cur += sql.mid(i, j - i + 1);
                i = j;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char(';')) {
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

namespace {

// The statement from its first word on: the comments and opening brackets before it go.
QString fromFirstWord(const QString &statement)
{
    QString s = statement;
    for (;;) {
        s = s.trimmed();
        if (s.startsWith(QLatin1String("--"))) {
            const int nl = int(s.indexOf(QLatin1Char('\n')));
            s = nl < 0 ? QString() : s.mid(nl + 1);
        } else if (s.startsWith(QLatin1String("/*"))) {
            const int end = int(s.indexOf(QLatin1String("*/")));
            s = end < 0 ? QString() : s.mid(end + 2);
        } else if (s.startsWith(QLatin1Char('('))) {
            s = s.mid(1);
        } else {
            break;
        }
    }
    return s;
}

// The first two words of a statement, in small letters.
QStringList firstWords(const QString &statement)
{
    static const QRegularExpression words(QStringLiteral("^([A-Za-z]+)(?:\\s+([A-Za-z]+))?"));
    const auto m = words.match(fromFirstWord(statement));
    return {m.captured(1).toLower(), m.captured(2).toLower()};
}

} // namespace

bool QueryDebugger::isReadStatement(const QString &statement)
{
    const QString w = firstWords(statement).first();
    const bool reads = w == QLatin1String("select") || w == QLatin1String("with") || w == QLatin1String("values") ||
                       w == QLatin1String("explain") || w == QLatin1String("show");
    // A WITH list may stand before an insert, update or delete (SQLite, whose read
    // transaction would not refuse it, too), or write itself.
    return reads && db::writtenTable(fromFirstWord(statement)).isEmpty();
}

bool QueryDebugger::isTransactionStatement(const QString &statement)
{
    const QStringList w = firstWords(statement);
    static const QStringList ends = {QStringLiteral("begin"), QStringLiteral("start"), QStringLiteral("commit"),
                                     QStringLiteral("end"),   QStringLiteral("abort"), QStringLiteral("rollback")};
    // ROLLBACK TO a savepoint stays inside the run's transaction.
    return ends.contains(w[0]) && !(w[0] == QLatin1String("rollback") && w[1] == QLatin1String("to"));
}

QueryRun QueryDebugger::run(int sysinfoId, const QString &sql, bool allowWrite)
{
    QueryRun r;
    if (sysinfoId <= 0) {
        r.message = QStringLiteral("请选择帐套名称！");
        return r;
    }
    if (sql.trimmed().isEmpty()) {
        r.message = QStringLiteral("请输入您要查询的内容！");
        return r;
    }
    const QStringList statements = splitStatements(sql);
    if (std::any_of(statements.cbegin(), statements.cend(), isTransactionStatement)) {
        r.message = kNoTransactionStatements;
        return r;
    }
    if (!allowWrite) {
        for (const QString &s : statements)
            if (!isReadStatement(s)) {
                r.needsWriteConfirmation = true;
                return r;
            }
    } else if (const QString refused = m_env.replaceRefusal(); !refused.isEmpty()) {
        // A confirmed batch writes the set's data as a restore replaces it.
        r.message = refused;
        return r;
    }
    QString dbName;
    std::unique_ptr<db::Connection> acc;
    try {
        auto sys = m_env.openSystem();
        const RowPacket p = sys->query(QStringLiteral("select databasename from xt_sysinfo where useflag=0 and sysinfoid=?"), {sysinfoId});
        if (p.rows.isEmpty())
            return r; // disabled meanwhile: a silent stop
        dbName = p.rows[0][0].toString();
        acc = m_env.openAccount(dbName);
    } catch (const std::exception &e) {
        r.error = errorText(e);
        r.status = QStringLiteral("批查询出错。");
        return r;
    }
    try {
        // Without the confirmation the transaction is always rolled back, and only
        // statements that read are run in it; PostgreSQL also refuses writes in it.
        db::Transaction tx(*acc);
        if (!allowWrite && acc->dialect().isPostgres())
            acc->exec(QStringLiteral("set transaction read only"));
        for (const QString &s : statements) {
            if (isReadStatement(s)) {
                RowPacket rows = acc->query(s, {}, kDebuggerMaxRows + 1);
                if (!rows.fields.isEmpty()) {
                    r.truncated = rows.rows.size() > kDebuggerMaxRows;
                    if (r.truncated)
                        rows.rows.resize(kDebuggerMaxRows);
                    r.rows = std::move(rows);
                    r.hasRows = true;
                }
            } else {
                const int n = acc->exec(s);
                if (n > 0)
                    r.affected += n;
            }
        }
        if (allowWrite) {
            tx.commit();
            // The statements may have written tables in ways their words do not tell the
            // connection (a comment or a WITH before the verb, a DO block, a function):
            // whatever was worked out from the set's tables goes, as after a restore.
            db::ChangeCounters::instance().bump(db::databaseKey(acc->settings()), {QStringLiteral("*")});
        }
    } catch (const std::exception &e) {
        r.hasRows = false;
        r.truncated = false;
        r.rows = {};
        r.affected = 0;
        r.error = errorText(e);
        r.status = QStringLiteral("批查询出错。");
        return r;
    }
    r.ok = true;
    r.status = QStringLiteral("批查询完成。");
    return r;
}

QString QueryDebugger::rememberedFile()
{
    std::lock_guard lock(g_fileMutex);
    return g_rememberedFile;
}

TextEncoding QueryDebugger::rememberedEncoding()
{
    std::lock_guard lock(g_fileMutex);
    return g_rememberedEncoding;
}

void QueryDebugger::setRememberedFile(const QString &f, TextEncoding encoding)
{
    std::lock_guard lock(g_fileMutex);
    g_rememberedFile = f;
    g_rememberedEncoding = encoding;
}

TextFile QueryDebugger::loadText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法打开文件：%1").arg(file).toStdString());
    const QByteArray bytes = f.readAll();
    TextFile t;
    t.encoding = encodingOf(bytes);
    t.text = decoded(bytes, t.encoding);
    t.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

void QueryDebugger::saveText(const QString &file, const QString &text, TextEncoding encoding)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = encoded(t, encoding);
    // The new text goes into a file beside the old one and takes its name once all of it
    // is on disk: a save cut off (the server killed, the disk full) leaves the old text,
    // and says it failed. Written in place, the buffered write seemed done while the
    // file was left with the first part of the new text.
    if (!saveWholeFile(file, bytes))
        throw std::runtime_error(QStringLiteral("无法保存文件：%1").arg(file).toStdString());
}

int TextFind::findNext(const QString &text, const QString &needle, int from)
{
    if (needle.isEmpty())
        return -1;
    return int(text.indexOf(needle, std::max(0, from), Qt::CaseSensitive));
}

int TextFind::replaceAll(QString &text, const QString &needle, const QString &replacement, int from)
{
    int count = 0;
    int pos = findNext(text, needle, from);
    while (pos >= 0) {
        text.replace(pos, needle.size(), replacement);
        ++count;
        pos = findNext(text, needle, pos + int(replacement.size()));
    }
    return count;
}

QString TextFind::caretText(const QString &text, int position)
{
    const QString before = text.left(position);
    const int line = int(before.count(QLatin1Char('\n'))) + 1;
    const int col = position - int(before.lastIndexOf(QLatin1Char('\n')) + 1) + 1;
    return QStringLiteral("行 %1, 列 %2").arg(line).arg(col);
}

} // namespace vendrel::server::admin
