#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace vendrel {

namespace {
// The text QSettings reads back for a value: an INI file keeps no types.
QStringList asRead(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList();
    return {v.toString()};
}

// A file's modification time in milliseconds, as QSettings compares it; -1 for none.
qint64 modifiedMs(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// QSettings takes a file it read before for unchanged while its size and modification
// time (to the millisecond) are the same, and a save of a value of the same length
// within the file system's clock tick (a few milliseconds) has both: the new file is
// made later than the one it replaces.
bool laterThan(const QString &path, qint64 replacedMs)
{
    if (replacedMs < 0 || modifiedMs(path) > replacedMs)
        return true;
    const qint64 ms = replacedMs + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}
} // namespace

bool saveIniValues(const QString &path, const IniValues &values)
{
    const QFileInfo info(path);
    QString temp = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('-') +
                   QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto fail = [&] {
        QFile::remove(temp);
        return false;
    };
    {
        QByteArray old;
        if (info.exists()) {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                return false;
            old = in.readAll();
            if (in.error() != QFileDevice::NoError)
                return false;
        }
        QFile out(temp);
        if (!QDir().mkpath(info.absolutePath()) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        // The copy is as private as the file it replaces before anything goes in.
        if (info.exists() && !out.setPermissions(QFile::permissions(path)))
            return fail();
        if (out.write(old) != old.size() || !out.flush())
            return fail();
        out.close();
        if (out.error() != QFileDevice::NoError)
            return fail();
    }
    QStringList keys;
    QList<QStringList> texts;
    {
        QSettings ini(temp, QSettings::IniFormat);
        for (const auto &[key, value] : values)
            if (value.isValid())
                ini.setValue(key, value);
            else
                ini.remove(key);
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return fail();
        keys = ini.allKeys();
        keys.sort();
        for (const QString &key : keys)
            texts.push_back(asRead(ini.value(key)));
    }
    // Read back from the disk under a name QSettings has not seen (it keeps what it
    // wrote in memory under the old one): every key with its value, or the file was cut
    // off.
    const QString written = temp + QStringLiteral("-written");
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(written).constData()) != 0)
        return fail();
    temp = written;
    {
        const QSettings back(temp, QSettings::IniFormat);
        QStringList read = back.allKeys();
        read.sort();
        if (back.status() != QSettings::NoError || read != keys)
            return fail();
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (asRead(back.value(keys[i])) != texts[i])
                return fail();
    }
    if (!laterThan(temp, modifiedMs(path)) ||
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        return fail();
    return true;
}

} // namespace vendrel
