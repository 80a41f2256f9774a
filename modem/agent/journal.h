// SPDX-License-Identifier: GPL-3.0-or-later
// The agent's journal: every report (a message sent or failed, a message received) is written here and
// flushed before the server is told, and leaves once the server took it. After a crash, a lost server
// or a restart the agent tells the server again what the journal still holds; the server's actions take
// a repeated report without harm. A report of a sending (sent, failed, refused) is never left: without it
// the message would be sent again. Only a received message, whose copy stays on the SIM and is read
// again, is left after kMaxRefusals. One file "journal" in the agent's home, a JSON object a line.
// A file that is there but cannot be read is never written over (what it holds would be lost): the journal then
// keeps what it is given in memory alone, as it does when a write fails, and says so (sound()).
// Each report belongs to the account set whose message it tells of: a journal opened for another set (new
// settings) neither shows nor tells it, and keeps it in the file until an agent of its own set is back, since
// a message number means another message in another set.
#pragma once

#include "agent/serverlink.h"

#include <QList>
#include <QString>

namespace modem {

class Journal {
public:
    struct Entry {
        qint64 seq = 0;
        Report report;
        int refusals = 0; // answers of the server that refused it; a received message is left after kMaxRefusals
        QString accountSet; // the set it belongs to (lines of older files: the set the journal is opened for)
    };
    static constexpr int kMaxRefusals = 3;

    // Reads what the file holds (lines that do not read are skipped), for the agent of `accountSet`.
    explicit Journal(QString path, QString accountSet = QString());

    // Whether what the journal holds is in its file: the file was read (or is not there yet) and the last write
    // went through.
    bool sound() const { return m_read && m_written; }
    // Tries again what failed (reading the file, then writing it); answers sound().
    bool recover();

    // Adds a report and writes the file; answers its number. False write: the report is still kept in memory.
    qint64 add(const Report &r);
    // Puts r in the place of the entry seq (its refusals start again) and writes the file.
    void replace(qint64 seq, const Report &r);
    void remove(qint64 seq);
    // Counts a refusal; true when the entry was dropped for it (a received message at kMaxRefusals). The other rows of
    // a long received message (the entries of the same SIM indexes) are dropped with it: the message is read again
    // from the SIM as a whole, rather than its rows after the one dropped kept and its copies deleted.
    bool refused(qint64 seq);
    // Whether a received message the journal holds has its copy at this SIM index.
    bool holdsIndex(int index) const;
    // The entries of the journal's own set, in the order written.
    QList<Entry> entries() const;
    bool isEmpty() const { return entries().isEmpty(); }

private:
    bool write();
    // The entries of the file; false when it is there but cannot be read.
    bool read(QList<Entry> *into);
    static void numberUniquely(QList<Entry> &entries);
    QString m_path;
    QString m_accountSet;
    QList<Entry> m_entries; // of every set
    qint64 m_next = 1;
    bool m_read = true, m_written = true;
};

} // namespace modem
