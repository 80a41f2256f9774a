/*
 * Opens the district file once, read-only, and answers each list of divisions with a fresh query
 * sorted here. Failures become a text in m_error and an empty list, so callers need not catch
 * database errors.
 */
#include "client/print/districts.h"

#include "client/common/collation.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vendrel::client {

DistrictBook::DistrictBook(const QString &cityDbPath)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(cityDbPath).absoluteFilePath());
    if (!QFileInfo(cityDbPath).isFile()) {
        m_error = QStringLiteral("找不到地区文件：") + shown;
        return;
    }
    try {
        db::ConnectionSettings s;
        s.path = cityDbPath;
        s.readOnly = true;
        auto c = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("citydb")));
        // The connection is kept only once the table is known to exist; a null m_db is what makes
        // later reads return empty.
        if (c->tableExists(QStringLiteral("District")))
            m_db = std::move(c);
        else
            m_error = QStringLiteral("地区文件中没有地区表（District）：") + shown;
    } catch (const db::DbError &e) {
        m_error = QStringLiteral("不能读取地区文件%1：%2").arg(shown, e.text());
    }
}

// Defined here because the header only forward-declares db::Connection, which unique_ptr must see
// complete to delete.
DistrictBook::~DistrictBook() = default;

// The SQL must select name first and id second, since rows are unpacked by position.
QVector<District> DistrictBook::read(const QString &sql, const QVariantList &params)
{
    QVector<District> out;
    if (!m_db)
        return out;
    try {
        const RowPacket p = m_db->query(sql, params);
        for (const auto &r : p.rows)
            out.append({r.value(1).toLongLong(), r.value(0).toString()});
    } catch (const db::DbError &e) {
        m_error = QStringLiteral("不能读取地区文件：") + e.text();
        return {};
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const District &a, const District &b) { return collateCompare(a.name, b.name) < 0; });
    return out;
}

QVector<District> DistrictBook::provinces()
{
    return read(QStringLiteral("select name, id from District where level=1"), {});
}

// The level is that of the children, not the parent: children(2, 5) lists level 2 rows whose upid
// is 5.
QVector<District> DistrictBook::children(int level, qint64 parentId)
{
    return read(QStringLiteral("select name, id from District where level=? and upid=?"), {level, parentId});
}

} // namespace vendrel::client
