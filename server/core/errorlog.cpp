#include "errorlog.h"

#include <QDir>
#include <QFile>

namespace vendrel::server {

namespace {

// The longest message or context a line keeps: a database's text may quote a whole
// statement, conditions the client built included.
constexpr qsizetype kLongestField = 4000;

// The line that closes a day's file which reached its bound. Code 0 is no writer's.
const QString kDayFull = QStringLiteral("本日错误日志已达上限，其后的错误不再记录");

// A line or paragraph separator, which editors break a line at, or a control of the
// direction of text, which would show the rest of the line reordered to its reader.
bool breaksOrReorders(char16_t u)
{
    return u == 0x2028 || u == 0x2029 || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// One field of a line. Line breaks and every other control character become spaces: a
// tab of a message would read as a field of its own, an escape sequence would drive the
// terminal of whoever reads the log. A context keeps its tabs, which separate its
// fields. A longer field is cut at kLongestField characters.
QString field(QString s, bool keepTabs)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &ch : s) {
        const char16_t u = ch.unicode();
        if ((u < 0x20 && !(keepTabs && u == u'\t')) || (u >= 0x7f && u <= 0x9f) || breaksOrReorders(u))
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

ErrorLog::ErrorLog(QString folder, std::shared_ptr<const Clock> clock, qint64 mostDayBytes)
    : m_folder(std::move(folder)), m_clock(clockOrSystem(std::move(clock))), m_mostDayBytes(mostDayBytes)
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
    QByteArray bytes = text.toUtf8();
    const QDate fileDay = day.isValid() ? day : m_clock->now().date();
    std::lock_guard lock(m_mutex);
    if (fileDay == m_fullDay)
        return;
    QDir().mkpath(m_folder);
    QFile f(fileFor(fileDay));
    // Unbuffered: the line goes out in one write, which no other writer of the file
    // (a second server on the folder) splits.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const qint64 before = f.size();
    if (before + bytes.size() > m_mostDayBytes) {
        m_fullDay = fileDay;
        bytes = line(0, kDayFull, {}, m_clock->now()).toUtf8();
    }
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
