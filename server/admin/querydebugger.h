// The query debugger of the server's own window: runs the administrator's SQL on one
// account set, read-only unless a write was explicitly confirmed. It is part of the
// server program's window only; no client call reaches it.
#pragma once

#include "adminenv.h"

#include "common/rowpacket.h"

#include <QList>
#include <QPair>

namespace vendrel::server::admin {

// The most rows a run shows of a statement's result; the rest are not read.
constexpr qint64 kDebuggerMaxRows = 10000;

// How a text file of the debugger is written. A file is saved back in the encoding it
// was read in: a file another program wrote in the system code page (GBK) or in
// UTF-16 stays readable to it.
enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Gb18030 };

struct TextFile {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

struct QueryRun {
    bool ok = false;
    bool needsWriteConfirmation = false; // a statement would change data; nothing ran
    bool hasRows = false;
    RowPacket rows;                      // the last statement that answered rows, its first kDebuggerMaxRows
    bool truncated = false;              // that statement answered more rows than rows holds
    qint64 affected = 0;                 // rows changed by the other statements
    QString message;                     // a refusal for a message box
    QString error;                       // the database's error text for the error memo
    QString status;                      // "批查询完成。" / "批查询出错。"
};

class QueryDebugger {
public:
    explicit QueryDebugger(AdminEnv env) : m_env(std::move(env)) {}

    // The sets in use, newest first: (sysinfoid, accountname).
    QList<QPair<int, QString>> accountSets();
    // Runs every statement of sql once, in one transaction that is committed only
    // when allowWrite is set (and rolled back otherwise); a batch with a transaction
    // statement is refused before anything runs.
    QueryRun run(int sysinfoId, const QString &sql, bool allowWrite);

    // Statements of a batch, split at ';' outside quotes and comments.
    static QStringList splitStatements(const QString &sql);
    // SELECT, WITH, VALUES, EXPLAIN and SHOW read, unless a WITH list writes or stands
    // before a statement that writes; everything else may write.
    static bool isReadStatement(const QString &statement);
    // BEGIN, START, COMMIT, END, ABORT and ROLLBACK (not ROLLBACK TO a savepoint): a
    // statement that would end the run's transaction or open another. A batch holding
    // one is not run: the statements after a COMMIT would be kept one by one, and a
    // later failure would roll back only part of the batch.
    static bool isTransactionStatement(const QString &statement);

    // The file last opened or saved in this run of the program, with the encoding it
    // is saved in.
    static QString rememberedFile();
    static TextEncoding rememberedEncoding();
    static void setRememberedFile(const QString &f, TextEncoding encoding = TextEncoding::Utf8);
    // Plain text files, lines ending in CR LF. A file is read by its byte-order mark,
    // else as UTF-8 when it is valid UTF-8, else in the system code page (GB18030,
    // which reads every GBK file as GBK does; the mark itself is not part of the
    // text). Throw std::runtime_error on failure.
    static TextFile loadText(const QString &file);
    static void saveText(const QString &file, const QString &text, TextEncoding encoding = TextEncoding::Utf8);

private:
    AdminEnv m_env;
};

// Find and replace in the editor's text, always matching letter case.
struct TextFind {
    // The first occurrence at or after from, -1 when none.
    static int findNext(const QString &text, const QString &needle, int from);
    // Replaces every occurrence from from to the end; answers how many.
    static int replaceAll(QString &text, const QString &needle, const QString &replacement, int from);
    // "行 <line>, 列 <column>", both from 1.
    static QString caretText(const QString &text, int position);
};

} // namespace vendrel::server::admin
