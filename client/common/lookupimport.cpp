// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/lookupimport.h"

#include "platform/db/filereplace.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>

namespace vendrel::client {

namespace {
// The largest list read: every division down to the villages comes to some forty
// megabytes, so a larger file is no list (read whole, it would take the memory).
constexpr qint64 kMaxCsvFile = 128 << 20;
const QString kCsvTooLarge = QStringLiteral("文件大于128M，不能导入：");
} // namespace

// Writes *error only when it answers none, and error must not be null. An empty file is no
// failure: it gives an empty list.
std::optional<QVector<CsvLine>> readCsvLines(const QString &path, QString *error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("不能打开文件：") + path;
        return std::nullopt;
    }
    // Checked before readAll, which would load the whole file into memory.
    if (in.size() > kMaxCsvFile) {
        *error = kCsvTooLarge + path;
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(in.readAll());
    // Asked only after decode, which is what finds the invalid bytes.
    if (utf8.hasError()) {
        *error = QStringLiteral("文件不是UTF-8编码：") + path;
        return std::nullopt;
    }
    QVector<CsvLine> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        // Blank lines are dropped but still counted: "a", "", "b" give the numbers 1 and 3, so a
        // message names the line as an editor shows it.
        if (!line.trimmed().isEmpty())
            out.append({i + 1, line});
    }
    return out;
}

// One pass with two flags. The line "a,""b""",c gives the fields a,"b" and c. An empty line gives
// one empty field, and a comma at the end adds an empty last field.
std::optional<QStringList> csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false, closed = false; // inside quotes; after a field's closing quote
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                field += line[++i];
            else
                quoted = false, closed = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            closed = false;
        } else if (closed) {
            // Blanks between a closing quote and the next comma are dropped.
            if (!c.isSpace())
                return std::nullopt;
        } else if (c == QLatin1Char('"') && field.trimmed().isEmpty()) {
            // Drops blanks before the opening quote. A quote after other text is an ordinary
            // character, so 5" pipe stays as it is.
            field.clear();
            quoted = true;
        } else {
            field += c;
        }
    }
    if (quoted)
        return std::nullopt;
    fields << field;
    return fields;
}

QString csvQuotesError(int line) { return csvLineError(line, QStringLiteral("引号不成对")); }

// The number goes in first: a mark such as %1 inside what would otherwise be replaced by the next
// arg.
QString csvLineError(int line, const QString &what) { return QStringLiteral("第%1行：%2").arg(line).arg(what); }

// *error is set on failure only. A failed write passes on the detail from replaceSqliteFile, a
// failed rename names the full path of the file that could not be replaced.
bool replaceLookupFile(const QString &path, const QString &connectionPrefix,
                       const std::function<void(db::Connection &)> &fill, const QString &what, QString *error)
{
    QString detail;
    switch (db::replaceSqliteFile(path, connectionPrefix, fill, &detail)) {
    case db::ReplaceResult::Done:
        return true;
    case db::ReplaceResult::WriteFailed:
        *error = QStringLiteral("写入%1文件失败：%2").arg(what, detail);
        return false;
    case db::ReplaceResult::RenameFailed:
        *error = QStringLiteral("不能替换%1文件：%2").arg(what, QFileInfo(path).absoluteFilePath());
        return false;
    }
    return false;
}

// The answer serves as the program's exit code. Texts are converted to the local encoding, since
// the console may not use UTF-8.
int finishImport(bool ok, const QString &error, const QString &done)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stdout, "%s\n", done.toLocal8Bit().constData());
    return 0;
}

} // namespace vendrel::client
