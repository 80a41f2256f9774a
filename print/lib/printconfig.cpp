#include "printconfig.h"

#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QHash>
#include <algorithm>

namespace vendrel::print {

extern const char *const kDeliveredDefinitionsJson; // definitions.json, built in

namespace {
// Delivered rows whose number of data sets an earlier delivery gave wrong: an installed
// file that still holds the old number takes the new one (a number set by hand stays).
struct Recount {
    int recId, was, now;
};
constexpr Recount kRecounted[] = {{502, 1, 3}, {503, 1, 3}, {600, 1, 3}, {601, 1, 3}, {804, 2, 1},
                                  {900, 2, 3}, {901, 1, 3}, {902, 1, 3}, {1100, 1, 2}};

// What the operator is told of a print configuration file that failed: the database's
// own words are English and say nothing the operator can act on.
QString fileProblem(const db::DbError &e)
{
    return e.damaged() ? QStringLiteral("文件已损坏") : QStringLiteral("文件不能读写（可能被其他程序占用或没有权限）");
}
} // namespace

const QVector<PrintDefinition> &deliveredDefinitions()
{
    static const QVector<PrintDefinition> defs = [] {
        QVector<PrintDefinition> out;
        const QJsonArray rows = QJsonDocument::fromJson(QByteArray(kDeliveredDefinitionsJson)).array();
        for (const QJsonValue &v : rows) {
            const QJsonObject o = v.toObject();
            PrintDefinition d;
            d.recId = o.value(QLatin1String("RecID")).toInt();
            d.defaultName = o.value(QLatin1String("DefaultName")).toString();
            d.mydefineName = o.value(QLatin1String("MydefineName")).toString();
            d.printFile = o.value(QLatin1String("PrintFile")).toString();
            d.flag1 = o.value(QLatin1String("flag1")).toInt();
            d.flag2 = o.value(QLatin1String("flag2")).toInt();
            d.qty = o.value(QLatin1String("qty")).toInt(1);
            out << d;
        }
        return out;
    }();
    return defs;
}

QString configFilePath(const QString &folder) { return QDir(folder).filePath(QStringLiteral("print.mdb")); }
QString templateFilePath(const QString &folder, const QString &printFile)
{
    return QDir(folder).filePath(QStringLiteral("Print/") + printFile);
}
QString backupFilePath(const QString &folder, const QString &printFile)
{
    return QDir(folder).filePath(QStringLiteral("Print_bak/") + printFile);
}

bool isTemplateFileName(const QString &printFile)
{
    if (printFile.trimmed().isEmpty() || printFile == QLatin1String(".") || printFile == QLatin1String(".."))
        return false;
    for (const QChar c : printFile)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

namespace {

PrintDefinition rowOf(const RowPacket &p, int r)
{
    PrintDefinition d;
    d.recId = p.value(r, QStringLiteral("RecID")).toInt();
    d.defaultName = p.value(r, QStringLiteral("DefaultName")).toString();
    d.mydefineName = p.value(r, QStringLiteral("MydefineName")).toString();
    d.printFile = p.value(r, QStringLiteral("PrintFile")).toString();
    d.flag1 = p.value(r, QStringLiteral("flag1")).toInt();
    d.flag2 = p.value(r, QStringLiteral("flag2")).toInt();
    d.qty = p.value(r, QStringLiteral("qty")).toInt();
    return d;
}

const char *const kColumns = "RecID, DefaultName, MydefineName, PrintFile, flag1, flag2, qty";

} // namespace

PrintConfigStore::~PrintConfigStore() = default;

std::unique_ptr<PrintConfigStore> PrintConfigStore::open(const QString &folder, QString *err)
{
    std::unique_ptr<PrintConfigStore> s(new PrintConfigStore);
    db::ConnectionSettings cs;
    cs.backend = db::Backend::SQLite;
    cs.path = configFilePath(folder);
    try {
        if (!QFileInfo(folder).isDir()) {
            if (err)
                *err = QStringLiteral("文件夹不存在：%1").arg(folder);
            return nullptr;
        }
        s->m_db = db::Connection::open(cs, db::uniqueConnectionName(QStringLiteral("printconfig")));
        db::Connection &c = *s->m_db;
        if (!c.tableExists(QStringLiteral("PrintConfig")))
            c.exec(QStringLiteral("create table PrintConfig (RecID integer primary key, DefaultName varchar(100),"
                                  " MydefineName varchar(200), PrintFile varchar(200), flag1 integer default 0,"
                                  " flag2 integer default 0, qty integer default 1)"));
        // Only rows that are missing are written, and a row that still fetches the number
        // of data sets an earlier delivery gave it where the print data now answers
        // another (kRecounted): a complete, current file is only read.
        QHash<int, int> present; // RecID -> qty
        const RowPacket ids = c.query(QStringLiteral("select RecID, qty from PrintConfig"));
        for (const auto &row : ids.rows)
            present.insert(row.value(0).toInt(), row.value(1).toInt());
        QVector<PrintDefinition> missing, recounted;
        for (const PrintDefinition &d : deliveredDefinitions())
            if (!present.contains(d.recId))
                missing << d;
            else if (std::any_of(std::begin(kRecounted), std::end(kRecounted), [&](const Recount &r) {
                         return r.recId == d.recId && r.was == present.value(d.recId) && r.now == d.qty;
                     }))
                recounted << d;
        if (!missing.isEmpty() || !recounted.isEmpty()) {
            db::Transaction tx(c);
            for (const PrintDefinition &d : missing)
                c.exec(QStringLiteral("insert into PrintConfig (%1) values (?, ?, ?, ?, ?, ?, ?)").arg(QLatin1String(kColumns)),
                       {d.recId, d.defaultName, d.mydefineName, d.printFile, d.flag1, d.flag2, d.qty});
            for (const PrintDefinition &d : recounted)
                c.exec(QStringLiteral("update PrintConfig set qty = ? where RecID = ?"), {d.qty, d.recId});
            tx.commit();
        }
    } catch (const db::DbError &e) {
        // A file the operator may read but not write (a program folder of the
        // administrator's, a file another program holds for writing) is read as it is:
        // every report it holds prints, only its titles cannot be changed and rows
        // delivered since are not added. A damaged file is not read.
        s->m_db.reset();
        if (!e.damaged() && QFileInfo(cs.path).isFile()) {
            // Read-only first, beside writers that may still change it; then, in a
            // folder where not even SQLite's files beside it can be made, as it lies.
            for (const bool immutable : {false, true}) {
                try {
                    db::ConnectionSettings ro = cs;
                    ro.readOnly = true;
                    ro.immutable = immutable;
                    s->m_db = db::Connection::open(ro, db::uniqueConnectionName(QStringLiteral("printconfig")));
                    s->m_db->query(
                        QStringLiteral("select %1 from PrintConfig where RecID=0").arg(QLatin1String(kColumns)));
                    return s;
                } catch (const db::DbError &) {
                    s->m_db.reset();
                }
            }
        }
        if (err)
            *err = cs.path + QStringLiteral("：") + fileProblem(e);
        return nullptr;
    }
    return s;
}

std::optional<PrintDefinition> PrintConfigStore::definition(int recId, QString *err)
{
    if (err)
        err->clear();
    try {
        const RowPacket p = m_db->query(
            QStringLiteral("select %1 from PrintConfig where RecID=?").arg(QLatin1String(kColumns)), {recId});
        if (p.rows.isEmpty())
            return std::nullopt;
        return rowOf(p, 0);
    } catch (const db::DbError &e) {
        if (err)
            *err = fileProblem(e);
        return std::nullopt;
    }
}

QVector<PrintDefinition> PrintConfigStore::definitions(int from, int to, QString *err)
{
    QVector<PrintDefinition> out;
    try {
        const RowPacket p = m_db->query(QStringLiteral("select %1 from PrintConfig where RecID>=? and RecID<? order by RecID")
                                            .arg(QLatin1String(kColumns)),
                                        {from, to});
        for (int r = 0; r < p.rows.size(); ++r)
            out << rowOf(p, r);
    } catch (const db::DbError &e) {
        if (err)
            *err = fileProblem(e);
    }
    return out;
}

bool PrintConfigStore::setTitle(int recId, const QString &title, QString *err)
{
    try {
        if (m_db->exec(QStringLiteral("update PrintConfig set MydefineName=? where RecID=?"), {title, recId}) != 1) {
            if (err)
                *err = QStringLiteral("报表定义不存在（报表号 %1）").arg(recId);
            return false;
        }
        return true;
    } catch (const db::DbError &e) {
        if (err)
            *err = fileProblem(e);
        return false;
    }
}

RestoreResult restoreDefaultTemplate(const QString &folder, const QString &printFile, QString *err)
{
    const QString source = backupFilePath(folder, printFile);
    const QString target = templateFilePath(folder, printFile);
    if (!isTemplateFileName(printFile) || !QFileInfo(source).isFile()) {
        if (err)
            *err = QStringLiteral("默认报表模板不存在：%1").arg(source);
        return RestoreResult::NoBackup;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (err)
            *err = QStringLiteral("不能读取文件：%1").arg(source);
        return RestoreResult::Failed;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile out(target); // a temporary file beside the target, renamed into place on commit
    if (!out.open(QIODevice::WriteOnly)) {
        if (err)
            *err = QStringLiteral("不能写入文件：%1").arg(target);
        return RestoreResult::Failed;
    }
    // A chunk the disk took only in part is told by the count alone, not as an error.
    bool whole = true;
    while (whole && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        whole = out.write(chunk) == chunk.size();
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        out.commit();
        if (err)
            *err = QStringLiteral("不能读取文件：%1").arg(source);
        return RestoreResult::Failed;
    }
    // Flushed on its own: a commit after a write the disk took only in part would still
    // put the cut-off copy in the target's place.
    if (!whole || !out.flush() || !out.commit()) {
        if (err)
            *err = QStringLiteral("不能写入文件：%1").arg(target);
        return RestoreResult::Failed;
    }
    return RestoreResult::Restored;
}

int installMissingTemplates(const QString &folder)
{
    const QDir bak(QDir(folder).filePath(QStringLiteral("Print_bak")));
    int n = 0;
    for (const QString &f : bak.entryList(QDir::Files)) {
        const QString target = templateFilePath(folder, f);
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (QFile::copy(bak.filePath(f), target))
            ++n;
    }
    return n;
}

} // namespace vendrel::print
