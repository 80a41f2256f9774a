#include "storage.h"

#include "accountsettings.h"
#include "appserver.h"
#include "common/wire.h"
#include "procedures.h"
#include "session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace vendrel::server::storage {

namespace {

const char *const kDefaultFolders[] = {"repairpic", "installpic", "goodspic", "staffpic", "sharedoc", "contractdoc"};

QString settingsColumn(int kind) { return QString::fromLatin1(kDefaultFolders[kind]); }

// The moves of replaced files committed with their rows (FileChanges::write).
const QString kMoves = QStringLiteral("xt_filemove");

// The name of a temporary file, as FileChanges::write makes it.
const QRegularExpression &tempFileName()
{
    static const QRegularExpression temp(
        QStringLiteral("^\\.tmp-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return temp;
}

// The folder's entries on disk (a file renamed into it survives a power cut); false
// where the folder cannot be opened or synced.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool validKind(int kind) { return kind >= RepairPicture && kind <= ContractDocument; }

QString root(const AppServer &app) { return root(app.options().home, app.options().storageRoot); }

QString root(const QString &homeFolder, const QString &configured)
{
    const QDir home(homeFolder);
    // One variable read, not the whole environment copied: this runs on every save that
    // may touch a file.
    QString r = qEnvironmentVariable("VENDREL_STORAGE_ROOT");
    if (r.isEmpty())
        r = configured.trimmed();
    if (r.isEmpty()) {
        r = home.filePath(QStringLiteral("files"));
        // Servers set up before the setting existed keep their files where they are.
        const QString older = home.filePath(QStringLiteral("storage"));
        if (!QFileInfo::exists(r) && QFileInfo(older).isDir())
            r = older;
    }
    return QDir::cleanPath(home.absoluteFilePath(r));
}

namespace {
constexpr qint64 kDefaultMaxBytes = qint64(64) * 1024 * 1024;

qint64 environmentMaxBytes()
{
    bool ok = false;
    const qint64 n = qEnvironmentVariable("VENDREL_STORAGE_MAX_BYTES").toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// The limit as the environment or the server's setting give it.
qint64 configuredMaxBytes(const AppServer &app)
{
    if (const qint64 n = environmentMaxBytes())
        return n;
    return app.options().storageMaxBytes > 0 ? app.options().storageMaxBytes : kDefaultMaxBytes;
}
} // namespace

qint64 maxFileBytes(const AppServer &app) { return std::min(configuredMaxBytes(app), wire::largestFile()); }

qint64 maxFetchedBytes(const AppServer &app) { return std::min(configuredMaxBytes(app), wire::Limits{}.maxFrame); }

qint64 maxFileBytes()
{
    const qint64 n = environmentMaxBytes();
    return std::min(n > 0 ? n : kDefaultMaxBytes, wire::largestFile());
}

bool isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name.size() > 100 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.unicode() < 0x20
            || ch.unicode() == 0x7f)
            return false;
    }
    return !name.contains(QLatin1String(".."));
}

bool isBareDocumentName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar ch) {
        return ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.unicode() < 0x20 ||
               ch.unicode() == 0x7f;
    });
}

namespace {

int be16(const QByteArray &b, qsizetype at) { return (quint8(b[at]) << 8) | quint8(b[at + 1]); }

// A frame header (SOF0 to SOF15 but DHT, JPG and DAC): precision, height, width and
// the components.
bool isFrameMarker(int m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

bool validFrame(const QByteArray &b, qsizetype at, int length)
{
    if (length < 8)
        return false;
    const int precision = quint8(b[at]);
    const int height = be16(b, at + 1), width = be16(b, at + 3), components = quint8(b[at + 5]);
    return precision >= 2 && precision <= 16 && height > 0 && width > 0 && components >= 1 && components <= 4 &&
           length == 8 + 3 * components;
}

bool validScanHeader(const QByteArray &b, qsizetype at, int length)
{
    if (length < 6)
        return false;
    const int components = quint8(b[at]);
    return components >= 1 && components <= 4 && length == 6 + 2 * components;
}

} // namespace

bool isJpegPicture(const QByteArray &b)
{
    if (b.size() < 4 || quint8(b[0]) != 0xFF || quint8(b[1]) != 0xD8 || quint8(b[2]) != 0xFF)
        return false;
    bool frame = false, scanned = false;
    qsizetype i = 2;
    while (i < b.size()) {
        if (quint8(b[i]) != 0xFF)
            return false;
        while (i < b.size() && quint8(b[i]) == 0xFF) // fill bytes before a marker
            ++i;
        if (i >= b.size())
            return false;
        const int m = quint8(b[i++]);
        if (m == 0xD9)
            return frame && scanned;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7) || m == 0x00 || m == 0xD8)
            return false; // no segment starts with these outside a scan
        if (i + 2 > b.size())
            return false;
        const int length = be16(b, i);
        if (length < 2 || i + length > b.size())
            return false;
        if (isFrameMarker(m)) {
            if (frame || !validFrame(b, i + 2, length)) // one frame per picture
                return false;
            frame = true;
        }
        const bool scan = m == 0xDA;
        if (scan && (!frame || !validScanHeader(b, i + 2, length)))
            return false;
        i += length;
        if (!scan)
            continue;
        // Entropy-coded data up to the next marker that is neither a stuffed zero nor
        // a restart marker.
        const qsizetype data = i;
        while (i + 1 < b.size() &&
               !(quint8(b[i]) == 0xFF && quint8(b[i + 1]) != 0x00 &&
                 !(quint8(b[i + 1]) >= 0xD0 && quint8(b[i + 1]) <= 0xD7) && quint8(b[i + 1]) != 0xFF))
            ++i;
        if (i + 1 >= b.size() || i == data)
            return false;
        scanned = true;
    }
    return false;
}

namespace {

bool underRoot(const QString &r, const QString &path)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p.startsWith(r + QLatin1Char('/'));
}

} // namespace

bool underRoot(const AppServer &app, const QString &path) { return underRoot(root(app), path); }

QString folder(const AppServer &app, const Session &s, db::Connection &db, int kind)
{
    return folder(root(app), s.accountDbName(), db, kind);
}

namespace {

// The folder of a kind under the account set's own, as its setting names it.
QString subfolder(db::Connection &db, int kind)
{
    QString sub = accountSetting(db, settingsColumn(kind)).toString().trimmed();
    // Older settings hold folders written as "\name\": keep the bare name.
    while (sub.startsWith(QLatin1Char('\\')) || sub.startsWith(QLatin1Char('/')))
        sub.remove(0, 1);
    while (sub.endsWith(QLatin1Char('\\')) || sub.endsWith(QLatin1Char('/')))
        sub.chop(1);
    return isSafeFileName(sub) ? sub : settingsColumn(kind);
}

} // namespace

bool documentsShareAFolder(db::Connection &db)
{
    return subfolder(db, SharedDocument) == subfolder(db, ContractDocument);
}

QString folder(const QString &storageRoot, const QString &account, db::Connection &db, int kind)
{
    if (!validKind(kind))
        throw StorageError(QStringLiteral("no storage folder for kind %1").arg(kind));
    if (!isSafeFileName(account))
        throw StorageError(QStringLiteral("the account set has no usable folder name"));
    const QString sub = subfolder(db, kind);
    const QString f = QDir::cleanPath(storageRoot + QLatin1Char('/') + account + QLatin1Char('/') + sub);
    if (!underRoot(storageRoot, f + QStringLiteral("/x")))
        throw StorageError(QStringLiteral("storage folder outside the root"));
    return f;
}

QString picturePath(const QString &folder, qint64 picId) { return folder + QStringLiteral("/%1.jpg").arg(picId); }
QString documentPath(const QString &folder, qint64 rowId) { return folder + QStringLiteral("/%1").arg(rowId); }

namespace {

constexpr auto kHoldWait = std::chrono::seconds(30); // as long as a save waits for the write lock

// The stored files that a FileChanges holds, for the whole server: each at most once.
struct HeldFiles {
    std::mutex mutex;
    std::condition_variable letGo;
    QSet<QString> held;
    TestHooks hooks;
};

HeldFiles &heldFiles()
{
    static HeldFiles h;
    return h;
}

TestHooks currentHooks()
{
    HeldFiles &h = heldFiles();
    const std::lock_guard<std::mutex> lock(h.mutex);
    return h.hooks;
}

// One name for a file however a caller spelled its path.
QString heldName(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

} // namespace

void setHooksForTests(TestHooks hooks)
{
    HeldFiles &h = heldFiles();
    const std::lock_guard<std::mutex> lock(h.mutex);
    h.hooks = std::move(hooks);
}

FileChanges::FileChanges(const AppServer &app) : m_maxBytes(maxFileBytes(app)) {}

FileChanges::~FileChanges() { discard(); }

namespace {

// Takes the file of name for the caller, waiting while another holds it.
void holdFile(const QString &name)
{
    HeldFiles &h = heldFiles();
    std::unique_lock<std::mutex> lock(h.mutex);
    if (h.held.contains(name)) {
        if (const auto waiting = h.hooks.waiting) {
            lock.unlock();
            waiting(name);
            lock.lock();
        }
        // Whoever holds it is past its own database work (the write lock keeps two
        // transactions of a set apart; a reader holds no database lock) and lets go once
        // its files are changed or read.
        if (!h.letGo.wait_for(lock, kHoldWait, [&] { return !h.held.contains(name); }))
            throw StorageError(QStringLiteral("the stored file is held by another save: ") +
                               QFileInfo(name).fileName());
    }
    h.held.insert(name);
}

void letFilesGo(const QSet<QString> &names)
{
    HeldFiles &h = heldFiles();
    {
        const std::lock_guard<std::mutex> lock(h.mutex);
        for (const QString &name : names)
            h.held.remove(name);
    }
    h.letGo.notify_all();
}

} // namespace

void FileChanges::take(const QString &path)
{
    const QString name = heldName(path);
    if (m_held.contains(name))
        return;
    holdFile(name);
    m_held.insert(name);
}

void FileChanges::letGo()
{
    if (m_held.isEmpty())
        return;
    letFilesGo(m_held);
    m_held.clear();
}

FileReadHold::FileReadHold(const QString &path) : m_name(heldName(path)) { holdFile(m_name); }

FileReadHold::~FileReadHold() { letFilesGo({m_name}); }

void FileChanges::write(db::Connection &db, const QString &path, const QByteArray &bytes)
{
    const qint64 cap = m_maxBytes > 0 ? m_maxBytes : maxFileBytes();
    if (bytes.size() > cap)
        throw StorageError(QStringLiteral("file larger than %1 bytes").arg(cap));
    take(path);
    // A record an earlier save left for this file (its move failed, or so did the
    // forgetting of its record) is no move to make any more: this save holds the file, so
    // that save is over, and what this one writes is the newer content.
    db.exec(QStringLiteral("delete from %1 where filepath = ?").arg(kMoves), {path});
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw StorageError(QStringLiteral("cannot create the storage folder"));
    const QString temp = info.absolutePath() + QStringLiteral("/.tmp-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile f(temp);
    // On disk before the database commits the row that names it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush() ||
        ::fsync(f.handle()) != 0) {
        f.remove();
        throw StorageError(QStringLiteral("cannot write the file"));
    }
    f.close();
    // No file under the name (this transaction holds it, so none comes): the file takes
    // it now, and a rollback removes it again. Whatever else has the name (a folder)
    // fails the save here, before a row names the file.
    if (!QFileInfo(path).isFile()) {
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(temp);
            throw StorageError(QStringLiteral("cannot put the file in place: ") + info.fileName());
        }
        m_ops.push_back({path, QString(), true});
        syncFolder(info.absolutePath());
        return;
    }
    // The move commits with the row, so that a start after a server cut off before the
    // move still makes it (finishCommittedMoves).
    qint64 record = 0;
    try {
        record = db.insert(QStringLiteral("insert into %1 (filepath, tempname) values (?, ?)").arg(kMoves),
                           {path, QFileInfo(temp).fileName()}, QStringLiteral("filemoveid"));
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    m_ops.push_back({path, temp, false, record});
    m_db = &db;
}

void FileChanges::forgetMoves(const std::vector<qint64> &records)
{
    if (records.empty() || !m_db)
        return;
    QStringList ids;
    for (qint64 id : records)
        ids << QString::number(id);
    const QString sql =
        QStringLiteral("delete from %1 where filemoveid in (%2)").arg(kMoves, ids.join(QLatin1Char(',')));
    // A record that stays (the connection lost; a caller's transaction still open, which
    // this must not commit) costs the next start one error-log line: its temporary file
    // is gone, moved or removed here.
    if (m_db->inTransaction())
        return;
    try {
        m_db->begin();
        m_db->exec(sql);
        m_db->commit();
    } catch (...) {
        m_db->rollback();
    }
}

void FileChanges::remove(const QString &path)
{
    take(path);
    m_ops.push_back({path, QString(), false});
}

bool FileChanges::commit(QStringList *failures)
{
    if (!m_ops.empty())
        if (const auto beforeMove = currentHooks().beforeMove) {
            QStringList paths;
            for (const Op &op : m_ops)
                paths << op.path;
            beforeMove(paths);
        }
    bool ok = true;
    QSet<QString> folders;
    std::vector<qint64> records;
    for (const Op &op : m_ops) {
        if (op.record > 0)
            records.push_back(op.record);
        if (op.placed)
            continue;
        if (op.temp.isEmpty()) {
            if (QFile::exists(op.path) && !QFile::remove(op.path)) {
                ok = false;
                if (failures)
                    *failures << QFileInfo(op.path).fileName();
            }
            continue;
        }
        // One step: the old file stands until the new one has taken its place.
        if (std::rename(QFile::encodeName(op.temp).constData(), QFile::encodeName(op.path).constData()) != 0) {
            QFile::remove(op.temp);
            ok = false;
            if (failures)
                *failures << QFileInfo(op.path).fileName();
            continue;
        }
        folders.insert(QFileInfo(op.path).absolutePath());
    }
    for (const QString &folder : std::as_const(folders))
        syncFolder(folder);
    m_ops.clear();
    letGo();
    // Once the files are let go: a save waiting for one of them may hold the write lock
    // of the database this transaction waits for.
    forgetMoves(records);
    m_db = nullptr;
    return ok;
}

void FileChanges::discard()
{
    for (const Op &op : m_ops) {
        if (op.placed)
            QFile::remove(op.path);
        else if (!op.temp.isEmpty())
            QFile::remove(op.temp);
    }
    m_ops.clear();
    m_db = nullptr;
    letGo();
}

void dropOwnerPictures(ProcCall &p, int kind, const QVariantList &owners)
{
    if (owners.isEmpty() || (kind != GoodsPicture && kind != StaffPicture))
        return;
    const QString column = kind == GoodsPicture ? QStringLiteral("goodsid") : QStringLiteral("staffid");
    QStringList marks, pics;
    for (int i = 0; i < owners.size(); ++i)
        marks << QStringLiteral("?");
    const QString where = column + QStringLiteral(" in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    for (const auto &r : p.db.query(QStringLiteral("select picid from aa_pic where ") + where, owners).rows)
        pics << QString::number(kind) + QLatin1Char(':') + r.value(0).toString();
    if (pics.isEmpty())
        return;
    p.db.exec(QStringLiteral("delete from aa_pic where ") + where, owners);
    const QString earlier = p.outputs().value(QStringLiteral("@strPics")).toString();
    p.out(QStringLiteral("@strPics"),
          earlier.isEmpty() ? pics.join(QLatin1Char(',')) : earlier + QLatin1Char(',') + pics.join(QLatin1Char(',')));
}

namespace {

// The highest key that names a file in the folder: "<key>.jpg" for a picture, "<key>"
// for a document (0 when none; temporary files name no key).
qint64 highestFile(const QString &folder, int kind)
{
    const bool picture = kind <= StaffPicture;
    qint64 highest = 0;
    QDirIterator it(folder, picture ? QStringList{QStringLiteral("*.jpg")} : QStringList{}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        QString name = it.fileName();
        if (picture)
            name.chop(4);
        bool ok = false;
        const qint64 id = name.toLongLong(&ok);
        if (ok && id > highest)
            highest = id;
    }
    return highest;
}

// Sets the key counter of table (key column key) so that the next key drawn is above
// floor, unless it is already.
void raiseKeyCounter(db::Connection &db, const QString &table, const QString &key, qint64 floor)
{
    if (floor <= 0)
        return;
    if (db.dialect().isPostgres()) {
        const QString sequence =
            db.scalar(QStringLiteral("select pg_get_serial_sequence(?, ?)"), {table, key}).toString();
        if (sequence.isEmpty())
            return;
        const RowPacket at = db.query(QStringLiteral("select last_value, is_called from %1").arg(sequence));
        const qint64 drawn = at.rows.isEmpty()                   ? 0
                             : at.rows.first().value(1).toBool() ? at.rows.first().value(0).toLongLong()
                                                                 : at.rows.first().value(0).toLongLong() - 1;
        if (drawn < floor)
            db.scalar(QStringLiteral("select setval(cast(? as regclass), ?, true)"), {sequence, floor});
        return;
    }
    // A table that never had a row has no counter row yet.
    if (db.exec(QStringLiteral("update sqlite_sequence set seq = ? where name = ? and seq < ?"),
                {floor, table, floor}) == 0)
        db.exec(QStringLiteral("insert into sqlite_sequence (name, seq) select ?, ? where not exists "
                               "(select 1 from sqlite_sequence where name = ?)"),
                {table, floor, table});
}

} // namespace

FinishedMoves finishCommittedMoves(const QString &storageRoot, const QString &accountDb, db::Connection &db)
{
    FinishedMoves out;
    if (!db.tableExists(kMoves))
        return out;
    const QString setFolder = QDir::cleanPath(storageRoot + QLatin1Char('/') + accountDb) + QLatin1Char('/');
    std::vector<qint64> done;
    QSet<QString> folders;
    // In the order they were recorded: of two records of one file the later one's
    // content is the newer (a write drops the earlier ones, so there is one at most).
    for (const auto &r :
         db.query(QStringLiteral("select filemoveid, filepath, tempname from %1 order by filemoveid").arg(kMoves))
             .rows) {
        const qint64 id = r.value(0).toLongLong();
        const QString path = QDir::cleanPath(r.value(1).toString()), name = r.value(2).toString();
        const QString temp = QFileInfo(path).absolutePath() + QLatin1Char('/') + name;
        if (!path.startsWith(setFolder) || !tempFileName().match(name).hasMatch() || !QFileInfo(temp).isFile()) {
            out.lost << path;
            done.push_back(id);
            continue;
        }
        if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
            out.failed << path;
            out.kept << temp;
            continue;
        }
        ++out.moved;
        folders.insert(QFileInfo(path).absolutePath());
        done.push_back(id);
    }
    for (const QString &folder : std::as_const(folders))
        syncFolder(folder);
    if (!done.empty()) {
        QStringList ids;
        for (qint64 id : done)
            ids << QString::number(id);
        db.begin();
        try {
            db.exec(QStringLiteral("delete from %1 where filemoveid in (%2)").arg(kMoves, ids.join(QLatin1Char(','))));
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    }
    return out;
}

int removeUnfinishedFiles(const QString &storageRoot, const QStringList &keep)
{
    int removed = 0;
    if (storageRoot.isEmpty() || !QFileInfo(storageRoot).isDir())
        return 0;
    QStringList kept;
    for (const QString &k : keep)
        kept << QDir::cleanPath(k);
    const auto isKept = [&](const QString &file) {
        return std::any_of(kept.cbegin(), kept.cend(),
                           [&](const QString &k) { return file == k || file.startsWith(k + QLatin1Char('/')); });
    };
    QDirIterator it(storageRoot, {QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (tempFileName().match(it.fileName()).hasMatch() && !isKept(QDir::cleanPath(it.filePath())) &&
            QFile::remove(it.filePath()))
            ++removed;
    }
    return removed;
}

std::vector<FileKeyFloor> fileKeyFloors(const QString &storageRoot, const QString &accountDb, db::Connection &db)
{
    qint64 pictures = 0;
    for (int kind : {RepairPicture, InstallPicture, GoodsPicture, StaffPicture})
        pictures = std::max(pictures, highestFile(folder(storageRoot, accountDb, db, kind), kind));
    return {{QStringLiteral("aa_pic"), QStringLiteral("picid"), pictures},
            {QStringLiteral("oa_sharedoc"), QStringLiteral("sharedocid"),
             highestFile(folder(storageRoot, accountDb, db, SharedDocument), SharedDocument)},
            {QStringLiteral("oa_draftcontract"), QStringLiteral("draftcontractid"),
             highestFile(folder(storageRoot, accountDb, db, ContractDocument), ContractDocument)}};
}

std::vector<FileKeyFloor> fileKeyFloors(const AppServer &app, const Session &s, db::Connection &db)
{
    return fileKeyFloors(root(app), s.accountDbName(), db);
}

void keepKeysAboveFiles(const QString &storageRoot, const QString &accountDb, db::Connection &db)
{
    for (const FileKeyFloor &f : fileKeyFloors(storageRoot, accountDb, db))
        raiseKeyCounter(db, f.table, f.key, f.highest);
}

void removePictureFiles(const AppServer &app, const Session &s, db::Connection &db, const QString &pics,
                        FileChanges &files)
{
    for (const QString &pic : pics.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int kind = pic.section(QLatin1Char(':'), 0, 0).toInt();
        if (kind != GoodsPicture && kind != StaffPicture)
            continue;
        files.remove(picturePath(folder(app, s, db, kind), pic.section(QLatin1Char(':'), 1).toLongLong()));
    }
}

} // namespace vendrel::server::storage
