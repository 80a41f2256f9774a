// The data a report sees: up to five named row sets, and the interface through which a
// print job asks for them.
#pragma once

#include "common/rowpacket.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace vendrel::report {

inline constexpr int kMaxDataSets = 5;
// The name under which templates see data set k (1 to 5): "frxDBDataset1" .. "frxDBDataset5".
QString dataSetName(int k);

// What the print library asks the server for one data set: print kind, second flag,
// data-set index (0 for the first), bill id, free text and operator id. On the wire it is
// an array of seven texts; the seventh is left empty.
struct PrintDataRequest {
    int kind = 0;
    int flag2 = 0;
    int index = 0;
    int billId = 0;
    QString text;
    int operatorId = 0;
    QStringList toArray() const;
    bool operator==(const PrintDataRequest &) const = default;
};

// Answers the rows of one data set. The print job calls it once per data set, in order.
class PrintDataSource {
public:
    virtual ~PrintDataSource() = default;
    // False with a reason when the rows cannot be had (the server refused the request,
    // the connection failed); a failure is never taken as an empty data set.
    virtual bool fetch(const PrintDataRequest &request, RowPacket *rows, QString *error) = 0;
    // The same with at most maxRows rows (0 or more), *more set when the data set holds
    // more than that: a print reads no more rows than its pages can show. This one reads
    // every row and cuts them; a source over the network asks for no more than it keeps.
    virtual bool fetchAtMost(const PrintDataRequest &request, qsizetype maxRows, RowPacket *rows, bool *more,
                             QString *error);
};

class ReportData {
public:
    void set(const QString &name, RowPacket rows);
    const RowPacket *find(const QString &name) const; // without regard to case
    QStringList names() const;
    void clear() { m_sets.clear(); }

private:
    struct Entry {
        QString name;
        RowPacket rows;
    };
    QVector<Entry> m_sets;
};

} // namespace vendrel::report
