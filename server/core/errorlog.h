// The server's error log: one UTF-8 text file per day in the folder "ErrorLog" beside
// the server's home, one line per unexpected failure of a method or an
// administration task. Refusals of procedures are never logged. Written only. A day's
// file is bounded: a client that makes the server fail on purpose, call after call,
// cannot fill the disk that holds the data.
#pragma once

#include "clock.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <mutex>

namespace vendrel::server {

// The most bytes of a day's file that lines fill.
constexpr qint64 kMostErrorLogDayBytes = qint64(64) * 1024 * 1024;

class ErrorLog {
public:
    // Lines are dated by the clock (null: the machine's).
    explicit ErrorLog(QString folder, std::shared_ptr<const Clock> clock = {},
                      qint64 mostDayBytes = kMostErrorLogDayBytes);
    QString folder() const { return m_folder; }

    // Builds a complete line: "错误代码：<code>\t错误信息：<message><context>\t时间：<time>\r\n".
    // Line breaks and other control characters inside message and context become
    // spaces (the context keeps its tabs), so every line ends with exactly one CR LF and
    // holds no field it was not given; each of the two is cut at 4000 characters.
    static QString line(int code, const QString &message, const QString &context = {},
                        const QDateTime &at = QDateTime::currentDateTime());

    // Appends a line to the file of the day (today by the clock when null), created
    // with its folder when missing. Lines from several threads never interleave. A
    // line that cannot be written is lost, and one written in part is taken back; the
    // caller's outcome never depends on it. A line that would take the day's file past
    // its bound is left out, and so is every later line of that day: the first one left
    // out is replaced by one line saying so (once per day and run of the program).
    void write(const QString &line, const QDate &day = QDate());
    void write(int code, const QString &message, const QString &context = {});

    QString fileFor(const QDate &day) const;

private:
    QString m_folder;
    std::shared_ptr<const Clock> m_clock;
    qint64 m_mostDayBytes;
    QDate m_fullDay; // the day whose file reached its bound; guarded by m_mutex
    std::mutex m_mutex;
};

} // namespace vendrel::server
