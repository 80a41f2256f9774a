#include "errorlog.h"

#include <QDir>
#include <QFile>

namespace vendrel::server {

namespace {

// The longest message or context a line keeps: a database's text may quote a whole
// statement, conditions the client built included.
constexpr qsizetype kLongestField = 4000;

// One field of a line. Line breaks and every other control character become spaces: a
// tab of a message would read as a field of its own, an escape sequence would drive the
// terminal of whoever reads the log. A context keeps its tabs, which separate its
// fields. A longer field is cut at kLongestField characters.
QString field(QString s, bool keepTabs)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &ch : s) {
        const char16_t u = ch.unicode();
        if ((u < 0x20 && !(keepTabs && u == u'\t')) || (u >= 0x7f && u <= 0x9f))
            ch = QLatin1Char(' ');
    }
    if (s.size() > kLongestField) {
        qsizetype keep = kLongestField;
        if (s.at(keep - 1).isHighSurrogate())
            --keep;
        s = s.left(keep) + QStringLiteral("...");
    }
    return s;
}

} // namespace

ErrorLog::ErrorLog(QString folder, std::shared_ptr<const Clock> clock)
    : m_folder(std::move(folder)), m_clock(clockOrSystem(std::move(clock)))
{
}

QString ErrorLog::line(int code, const QString &message, const QString &context, const QDateTime &at)
{
    return QStringLiteral("错误代码：") + QString::number(code) + QStringLiteral("\t错误信息：") +
           field(message, false) + field(context, true) + QStringLiteral("\t时间：") +
           at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("\r\n");
}

QString ErrorLog::fileFor(const QDate &day) const
{
    return m_folder + QLatin1Char('/') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

void ErrorLog::write(const QString &text, const QDate &day)
{
    const QByteArray bytes = text.toUtf8();
    std::lock_guard lock(m_mutex);
    QDir().mkpath(m_folder);
    QFile f(fileFor(day.isValid() ? day : m_clock->now().date()));
    // Unbuffered: the line goes out in one write, which no other writer of the file
    // (a second server on the folder) splits.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const qint64 before = f.size();
    // A line written in part (the disk full) is taken back: the next line would be glued
    // to it.
    if (f.write(bytes) != bytes.size())
        f.resize(before);
}

void ErrorLog::write(int code, const QString &message, const QString &context)
{
    const QDateTime at = m_clock->now();
    write(line(code, message, context, at), at.date());
}

} // namespace vendrel::server
