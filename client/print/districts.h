// The administrative divisions of city.db (table District: id, name, level, upid),
// the client's local file beside the program: provinces (level 1), their cities
// (level 2), the cities' counties (level 3) and, in an imported list, the counties'
// towns (level 4). Ids are 64-bit: an imported list may use the twelve-digit codes.
#pragma once

#include <QString>
#include <QVector>
#include <memory>

namespace vendrel::db {
class Connection;
}

namespace vendrel::client {

struct District {
    qint64 id = 0;
    QString name;
};

class DistrictBook {
public:
    // Opens the file; a missing file or table leaves every list empty.
    explicit DistrictBook(const QString &cityDbPath);
    ~DistrictBook();

    // Why the file could not be read (missing, not a database, no table District, a
    // failed query); empty while it reads.
    QString error() const { return m_error; }
    QVector<District> provinces();
    // The divisions of a level below a parent, by name in pinyin order.
    QVector<District> children(int level, qint64 parentId);

private:
    QVector<District> read(const QString &sql, const QVariantList &params);
    std::unique_ptr<db::Connection> m_db;
    QString m_error;
};

} // namespace vendrel::client
