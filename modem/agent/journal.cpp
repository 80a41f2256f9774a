// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent/journal.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace modem {
namespace {

QJsonObject toJson(const Journal::Entry &e)
{
    QJsonArray indexes;
    for (int i : e.report.indexes)
        indexes.append(i);
    return QJsonObject{{"seq", e.seq},
                       {"kind", int(e.report.kind)},
                       {"smsid", e.report.smsId},
                       {"channel", e.report.channel},
                       {"text", e.report.text},
                       {"from", e.report.from},
                       {"key", e.report.key},
                       {"note", e.report.note},
                       {"indexes", indexes},
                       {"refusals", e.refusals},
                       {"set", e.accountSet}};
}

std::optional<Journal::Entry> fromJson(const QJsonObject &o, const QString &accountSet)
{
    const int kind = o.value("kind").toInt();
    if (kind != 1 && kind != 2 && kind != 4 && kind != 6)
        return std::nullopt;
    Journal::Entry e;
    e.seq = o.value("seq").toInteger();
    e.report.kind = Report::Kind(kind);
    e.report.smsId = o.value("smsid").toInteger();
    e.report.channel = o.value("channel").toInt();
    e.report.text = o.value("text").toString();
    e.report.from = o.value("from").toString();
    e.report.key = o.value("key").toString();
    e.report.note = o.value("note").toString();
    for (const QJsonValue &v : o.value("indexes").toArray())
        e.report.indexes << v.toInt();
    e.refusals = o.value("refusals").toInt();
    e.accountSet = o.contains("set") ? o.value("set").toString() : accountSet;
    return e;
}

} // namespace

Journal::Journal(QString path, QString accountSet) : m_path(std::move(path)), m_accountSet(std::move(accountSet))
{
    m_read = read(&m_entries);
    for (const Entry &e : std::as_const(m_entries))
        m_next = std::max(m_next, e.seq + 1);
}

bool Journal::read(QList<Entry> *into)
{
    QFile f(m_path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QList<Entry> read;
    while (!f.atEnd()) {
        const QJsonDocument d = QJsonDocument::fromJson(f.readLine());
        if (!d.isObject())
            continue;
        if (const std::optional<Entry> e = fromJson(d.object(), m_accountSet))
            read.append(*e);
    }
    numberUniquely(read);
    into->append(read);
    return true;
}

// An entry is told, replaced and removed by its number: a line whose number is missing, not a positive whole
// number the agent could have given, or that of an earlier line would take the others with it. Such a line is
// numbered after the file's highest.
void Journal::numberUniquely(QList<Entry> &entries)
{
    constexpr qint64 kMaxSeq = qint64(1) << 53;
    QSet<qint64> taken;
    qint64 next = 1;
    QList<Entry *> without;
    for (Entry &e : entries) {
        if (e.seq < 1 || e.seq > kMaxSeq || taken.contains(e.seq)) {
            without.append(&e);
            continue;
        }
        taken.insert(e.seq);
        next = std::max(next, e.seq + 1);
    }
    for (Entry *e : without)
        e->seq = next++;
}

bool Journal::recover()
{
    if (!m_read) {
        QList<Entry> file;
        if (!read(&file))
            return false;
        // What was given meanwhile follows what the file held, numbered after it. The SIM indexes of what the file
        // held are an earlier run's: the modem running now may hold other messages there (those copies are listed
        // again, and the server keeps a message once).
        qint64 next = 1;
        for (Entry &e : file) {
            next = std::max(next, e.seq + 1);
            e.report.indexes.clear();
        }
        for (Entry &e : m_entries)
            e.seq = next++;
        m_entries = file + m_entries;
        m_next = next;
        m_read = true;
    }
    if (!m_written)
        write();
    return sound();
}

bool Journal::write()
{
    m_written = false;
    if (!m_read)
        return false;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool whole = true;
    for (const Entry &e : std::as_const(m_entries)) {
        const QByteArray line = QJsonDocument(toJson(e)).toJson(QJsonDocument::Compact) + '\n';
        whole = whole && f.write(line) == line.size();
    }
    // The flush is asked for on its own: Qt's commit puts a file the system took only in
    // part (the disk full) in the place of the whole one, and the reports cut off with it
    // would be lost at the next start. Not committed, the old file stays.
    m_written = whole && f.flush() && f.commit();
    return m_written;
}

QList<Journal::Entry> Journal::entries() const
{
    QList<Entry> out;
    for (const Entry &e : m_entries)
        if (e.accountSet == m_accountSet)
            out.append(e);
    return out;
}

bool Journal::holdsIndex(int index) const
{
    const QList<Entry> own = entries();
    return std::any_of(own.cbegin(), own.cend(), [index](const Entry &e) {
        return e.report.kind == Report::Kind::Received && e.report.indexes.contains(index);
    });
}

qint64 Journal::add(const Report &r)
{
    m_entries.append(Entry{m_next, r, 0, m_accountSet});
    write();
    return m_next++;
}

void Journal::replace(qint64 seq, const Report &r)
{
    for (Entry &e : m_entries)
        if (e.seq == seq)
            e = Entry{seq, r, 0, e.accountSet};
    write();
}

void Journal::remove(qint64 seq)
{
    m_entries.removeIf([seq](const Entry &e) { return e.seq == seq; });
    write();
}

bool Journal::refused(qint64 seq)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].seq != seq)
            continue;
        if (++m_entries[i].refusals >= kMaxRefusals && m_entries[i].report.kind == Report::Kind::Received) {
            const Entry dropped = m_entries.takeAt(i);
            m_entries.removeIf([&dropped](const Entry &e) {
                return e.accountSet == dropped.accountSet && e.report.kind == Report::Kind::Received &&
                       std::any_of(e.report.indexes.cbegin(), e.report.indexes.cend(),
                                   [&dropped](int index) { return dropped.report.indexes.contains(index); });
            });
            write();
            return true;
        }
        write();
        return false;
    }
    return false;
}

} // namespace modem
