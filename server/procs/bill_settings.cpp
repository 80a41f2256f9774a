// The settings "bill" (the account set's settings row and its bill-number rules) and
// the operation log of bills.
#include "common/billcode.h"
#include "common/text.h"
#include "server/core/accountsettings.h"
#include "server/core/billregistry.h"
#include "server/core/gatecache.h"
#include "server/core/storage.h"
#include "server/core/tableregistry.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include <span>
#include <utility>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
namespace bills = vendrel::server::bills;
namespace tables = vendrel::server::tables;

namespace {

gate::Fragment need(gate::Fragment f, const char *what) { return gatecache::require(std::move(f), what); }

const QString kFolderRefused = QStringLiteral("图片路径只能是服务器存储目录下的一个文件夹名称，请重新输入！");

// The folder settings: each names one subfolder of the account set's folder under the
// server's storage root (server/core/storage.h).
const QStringList kFolders = {QStringLiteral("staffpic"), QStringLiteral("goodspic"), QStringLiteral("repairpic"),
                              QStringLiteral("installpic"), QStringLiteral("sharedoc"), QStringLiteral("contractdoc")};

// The texts of a bill-number rule with their limits in bytes as the dialog counts them
// (GBK: a Chinese character counts two); the settings row's are settingTextLimits. The
// database's own widths count characters, so without them a long text failed the save
// as an error and a Chinese one was kept beyond its column.
const tables::TextLimit kRuleTexts[] = {{"billmark", 10, "单据代号太长，请重新输入！"},
                                        {"codetype", 10, "编号方式太长，请重新输入！"},
                                        {"separator", 1, "分隔符太长，请重新输入！"},
                                        {"startno", 10, "起始编号太长，请重新输入！"},
                                        {"example", 50, "例子太长，请重新输入！"}};

// The code types and start numbers of a rule are the dialog's pick lists: the draw
// takes nothing else, and a row that named another would show what no code is.
const QString kUnknownCodeType = QStringLiteral("编号方式不正确，请重新选择！");
const QString kUnknownStartNumber = QStringLiteral("起始编号不正确，请重新选择！");

// Refuses (BillRefused) a code type or start number the SET list gives that is not one
// of the pick list's, or not as a plain text.
void checkRuleChoices(const gate::Fragment &set, const QHash<QString, QVariant> &bound)
{
    const struct {
        const char *column;
        const QStringList &choices;
        const QString &why;
    } choices[] = {{"codetype", kBillCodeTypes, kUnknownCodeType}, {"startno", kBillStartNumbers, kUnknownStartNumber}};
    for (const auto &c : choices) {
        const QString column = QString::fromLatin1(c.column);
        if (!set.names.contains(column, Qt::CaseInsensitive))
            continue;
        const QVariant v = bound.value(column);
        if (!v.isValid() || !c.choices.contains(v.toString().trimmed()))
            throw bills::BillRefused(c.why);
    }
}

// The rule's example is the first code it draws on the server's day, whatever the
// client sent for it.
void refreshExample(ProcCall &p, qint64 id)
{
    const RowPacket rule = p.db.query(
        QStringLiteral("select billmark, codetype, separator, startno from xt_billconfig where billconfigid = ?"),
        {id});
    if (rule.rows.isEmpty())
        return;
    const QVector<QVariant> &r = rule.rows.first();
    const BillCodeRule code = normalisedBillRule({.billconfigid = id,
                                                  .mark = r.value(0).toString().trimmed(),
                                                  .codetype = r.value(1).toString().trimmed(),
                                                  .separator = r.value(2).toString().trimmed(),
                                                  .startno = r.value(3).toString().trimmed()});
    p.db.exec(QStringLiteral("update xt_billconfig set example = ? where billconfigid = ?"),
              {billCodeExample(code, p.now().date()), id});
}

// The catalogue with no character widths on the limited texts of the table, so that
// a text beyond its limit gets its message from checkTexts rather than the gate's
// refusal (a failed save and a log line).
gate::Catalogue withoutWidths(gate::Catalogue cat, const QString &table, std::span<const tables::TextLimit> limits)
{
    const gate::Catalogue::Table *t = cat.table(table);
    if (!t)
        return cat;
    const QString name = t->name;
    QList<gate::Column> columns = t->columns;
    for (gate::Column &c : columns)
        for (const tables::TextLimit &l : limits)
            if (c.name.compare(QLatin1String(l.column), Qt::CaseInsensitive) == 0)
                c.size = 0;
    cat.addTable(name, columns);
    return cat;
}

// The pieces of a rendered list at its top-level commas (the rendered text holds no
// literal: every value is a bound parameter).
QStringList topLevelPieces(const QString &sql)
{
    QStringList out;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')'))
            --depth;
        else if (ch == QLatin1Char(',') && depth == 0) {
            out << sql.mid(start, i - start);
            start = i + 1;
        }
    }
    out << sql.mid(start);
    return out;
}

// The value of each item of a rendered SET list that assigns one bound text, by
// lower-case column name; the items of any other form are left out.
QHash<QString, QVariant> boundValues(const gate::Fragment &set)
{
    const QStringList parts = topLevelPieces(set.sql);
    if (parts.size() != set.names.size())
        throw FragmentRefused(QStringLiteral("SET list refused: unexpected form"));
    // One bound text: "?" (SQLite) or "cast(? as ...)" (PostgreSQL).
    static const QRegularExpression literal(QStringLiteral("^(\\?|cast\\(\\? as [A-Za-z0-9_ ()]+\\))$"));
    QHash<QString, QVariant> out;
    int param = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QString value = parts[i].section(QLatin1Char('='), 1).trimmed();
        if (literal.match(value).hasMatch() && param < set.params.size())
            out.insert(set.names[i].toLower(), set.params[param]);
        param += int(parts[i].count(QLatin1Char('?')));
    }
    return out;
}

// Refuses (BillRefused) the first text of the list's order that the SET list gives
// beyond its limit, before anything is written.
void checkTexts(const QHash<QString, QVariant> &bound, std::span<const tables::TextLimit> limits)
{
    for (const tables::TextLimit &t : limits) {
        const QVariant v = bound.value(QString::fromLatin1(t.column));
        if (v.isValid() && textWidth(v.toString()) > t.limit)
            throw bills::BillRefused(QString::fromUtf8(t.tooLong));
    }
}

// Refuses (BillRefused) a text the SET list named that the row now holds beyond its
// limit (a value given as other than a plain text); the save's rollback undoes it.
void checkStoredTexts(ProcCall &p, const QString &table, const QString &key, qint64 id, const QStringList &names,
                      std::span<const tables::TextLimit> limits)
{
    for (const tables::TextLimit &t : limits) {
        const QString column = QString::fromLatin1(t.column);
        if (!names.contains(column, Qt::CaseInsensitive))
            continue;
        const QVariant v = p.db.scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(column, table, key), {id});
        if (textWidth(v.toString()) > t.limit)
            throw bills::BillRefused(QString::fromUtf8(t.tooLong));
    }
}

// Refuses (BillRefused) a folder assignment that is not one plain folder name given
// as a text; an empty text leaves the kind's default folder.
const QString kDocumentsShareAFolder = QStringLiteral("共享文档与合同文档不能存放在同一文件夹，请重新输入！");
const QString kFilesLeftBehind = QStringLiteral("原文件夹中还有文件，请先将其移到新文件夹后再更改！");

// The folder setting of each storage kind, by the kind's number.
const char *const kKindFolders[] = {"repairpic", "installpic", "goodspic", "staffpic", "sharedoc", "contractdoc"};

// Whether a stored file of the kind (one its rows name) lies in the folder from and not
// in the folder to: moving the kind to that folder would leave it where nothing finds it.
bool filesLeftBehind(db::Connection &db, int kind, const QString &from, const QString &to)
{
    static const char *const rows[] = {"select picid from aa_pic where repairid is not null",
                                       "select picid from aa_pic where installid is not null",
                                       "select picid from aa_pic where goodsid is not null",
                                       "select picid from aa_pic where staffid is not null",
                                       "select sharedocid from oa_sharedoc",
                                       "select draftcontractid from oa_draftcontract"};
    const bool picture = kind <= storage::StaffPicture;
    for (const auto &r : db.query(QString::fromLatin1(rows[kind])).rows) {
        const qint64 id = r.value(0).toLongLong();
        const auto path = [&](const QString &folder) {
            return picture ? storage::picturePath(folder, id) : storage::documentPath(folder, id);
        };
        if (QFileInfo::exists(path(from)) && !QFileInfo::exists(path(to)))
            return true;
    }
    return false;
}

// The folders, as they stand, of the kinds whose folder setting the SET list names.
std::vector<std::pair<int, QString>> namedFolders(ProcCall &p, const QStringList &names)
{
    std::vector<std::pair<int, QString>> out;
    if (!p.app || !p.session)
        return out;
    for (int kind = 0; kind < int(std::size(kKindFolders)); ++kind)
        if (names.contains(QLatin1String(kKindFolders[kind]), Qt::CaseInsensitive))
            out.emplace_back(kind, storage::folder(*p.app, *p.session, p.db, kind));
    return out;
}

void checkFolders(const gate::Fragment &set, const QHash<QString, QVariant> &bound)
{
    for (const QString &name : set.names) {
        const QString column = name.toLower();
        if (!kFolders.contains(column))
            continue;
        if (!bound.contains(column))
            throw bills::BillRefused(kFolderRefused);
        const QString folder = bound.value(column).toString();
        if (!folder.isEmpty() && !storage::isSafeFileName(folder))
            throw bills::BillRefused(kFolderRefused);
    }
}

// The columns of the settings row that the server alone writes: the key, the schema
// version, the set's own database name (which a backup is matched by before it is
// restored into a set) and the work date of the day's start.
const char *const kServerSettings[] = {"accountsetid", "versionno", "databasename", "initializationdate"};

// The settings row's SET list: the columns of kServerSettings are not the client's;
// an administrator may set the storage folders, as plain folder names only (the gate
// keeps them and every secret from everyone else). Answers whether the row exists.
bool updateSettings(ProcCall &p)
{
    const QString text = p.text(QStringLiteral("@strFldContent"));
    if (text.trimmed().isEmpty())
        return true;
    auto g = bills::gateOf(p.db);
    const bool administrator = tables::operatorOf(p.session, p.db).administrator;
    gate::Catalogue cat = withoutWidths(g->catalogue(), QStringLiteral("xt_accountset"), settingTextLimits());
    if (administrator)
        for (const QString &c : kFolders)
            cat.allowColumn(QStringLiteral("xt_accountset"), c);
    const gate::Gate lifted(cat, g->dialect(), g->limits());
    const gate::Fragment set = need(lifted.setList(QStringLiteral("xt_accountset"), text), "settings SET list");
    for (const QString &n : set.names)
        if (std::any_of(std::cbegin(kServerSettings), std::cend(kServerSettings),
                        [&n](const char *c) { return n.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; }))
            throw FragmentRefused(QStringLiteral("settings SET list refused: it names a column the server writes"));
    const QHash<QString, QVariant> bound = boundValues(set);
    checkTexts(bound, settingTextLimits());
    if (administrator)
        checkFolders(set, bound);
    const std::vector<std::pair<int, QString>> before =
        administrator ? namedFolders(p, set.names) : std::vector<std::pair<int, QString>>();
    const qint64 id = p.integer(QStringLiteral("@iTbid"));
    if (p.db.exec(QStringLiteral("update xt_accountset set %1 where accountsetid = ?").arg(set.sql),
                  set.params + QVariantList{id}) == 0)
        return false;
    checkStoredTexts(p, QStringLiteral("xt_accountset"), QStringLiteral("accountsetid"), id, set.names,
                     settingTextLimits());
    if (const QString why = settingNumbersRefusal(p.db, id, set.names); !why.isEmpty())
        throw bills::BillRefused(why);
    if (administrator && storage::documentsShareAFolder(p.db))
        throw bills::BillRefused(kDocumentsShareAFolder);
    // A kind's stored files stay where its folder is; a change that would leave some in
    // the old folder, where nothing reads them any more, waits until they were moved.
    for (const auto &[kind, from] : before)
        if (const QString to = storage::folder(*p.app, *p.session, p.db, kind);
            to != from && filesLeftBehind(p.db, kind, from, to))
            throw bills::BillRefused(kFilesLeftBehind);
    return true;
}

} // namespace

// xt_editbill: the settings of the account set, saved like a bill.
// @iFlag2 0: the SET list @strFldContent on the settings row @iTbid of xt_accountset;
//   the schema version and the key are not the client's to set. The storage folders
//   are an administrator's, each one plain folder name under the storage root (or
//   empty: the default folder); anything else is refused with a message, and so is a
//   change of a kind's folder while files of its rows lie in the old folder and not in
//   the new one (nothing would find them there). Secrets stay
//   out (the gate). The warranty terms and the folders keep to the dialog's byte
//   limits, refused with its messages. Refuses when there is no such row.
// @iFlag2 2: the SET list on one bill-number rule of xt_billconfig, named by the
//   row condition "billconfigid=<id>" in @strCondition; refuses an unknown rule, the
//   kind's name, texts beyond their columns' bytes and a code type or start number
//   outside the dialog's pick lists. The example is the server's: the rule's first
//   code on the server's day.
// Settings have no new or deleted rows: @iFlag2 1 and 3 are refused.
VENDREL_PROCEDURE(xt_editbill)
{
    return bills::guarded(p, [&] {
        const qint64 step = p.integer(QStringLiteral("@iFlag2"));
        if (step == 0) {
            if (!updateSettings(p))
                throw bills::BillRefused(QStringLiteral("帐套设置不存在！"));
            return 0;
        }
        if (step != 2)
            throw bills::BillRefused(QStringLiteral("基本设置不能新增或删除明细！"));
        auto g = bills::gateOf(p.db);
        const QString table = QStringLiteral("xt_billconfig"), key = QStringLiteral("billconfigid");
        const qint64 id = bills::rowIdOf(*g, table, key, p.text(QStringLiteral("@strCondition")));
        const QString text = p.text(QStringLiteral("@strFldContent"));
        if (text.trimmed().isEmpty())
            return 0;
        const gate::Gate widthless(withoutWidths(g->catalogue(), table, kRuleTexts), g->dialect(), g->limits());
        const gate::Fragment set = need(widthless.setList(table, text), "rule SET list");
        // The key and the bill kind's name (read-only in the grid) are the server's.
        for (const QString &n : set.names)
            if (n.compare(key, Qt::CaseInsensitive) == 0 ||
                n.compare(QLatin1String("billtype"), Qt::CaseInsensitive) == 0)
                throw FragmentRefused(QStringLiteral("rule SET list refused: it names the key or the kind's name"));
        const QHash<QString, QVariant> bound = boundValues(set);
        checkTexts(bound, kRuleTexts);
        checkRuleChoices(set, bound);
        if (p.db.exec(QStringLiteral("update xt_billconfig set %1 where billconfigid = ?").arg(set.sql),
                      set.params + QVariantList{id}) == 0)
            throw bills::BillRefused(QStringLiteral("编号规则不存在！"));
        checkStoredTexts(p, table, key, id, set.names, kRuleTexts);
        refreshExample(p, id);
        return 0;
    });
}

// xt_updatelog: one operation-log entry for record @iTbid by operator @iOperatorid
// with the text @strContent. @iFlag1 and @iFlag2 are the bill family and kind of a
// bill save (the entry goes under that bill's log kind); any other @iFlag1 is the
// log kind itself (the commission rows of an order, rights groups). The entry keeps
// the record's bill code when its family names a header table. Never refuses.
VENDREL_PROCEDURE(xt_updatelog)
{
    const qint64 f1 = p.integer(QStringLiteral("@iFlag1"));
    const qint64 f2 = p.integer(QStringLiteral("@iFlag2"));
    const qint64 kind = bills::knownFamily(int(f1)) ? bills::logKind(int(f1), int(f2)) : f1;
    p.db.exec(QStringLiteral("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, ?, ?, ?, ?)"),
              {p.integer(QStringLiteral("@iTbid")), kind, p.integer(QStringLiteral("@iOperatorid")),
               p.now(), p.text(QStringLiteral("@strContent"))});
    return 0;
}
