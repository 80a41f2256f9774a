// The generic row procedures, the paged query and the tree procedures. Every text a
// client sent (table, columns, values, SET lists, conditions, key columns) passes the
// fragment gate of the account set's database; a refused fragment throws
// FragmentRefused, which fails the calling method with its default text and a log
// line; a value beyond its column in aa_insert1's or aa_update1's row is their
// refusal in the operator's words, and so is a row that a unique index of the table
// refuses ("记录重复，请重新输入！", no log line). Which tables they write, and how, is the table
// registry's to say (server/core/tableregistry.h): each procedure asks it before and
// after its write. A subquery of a client's row, duplicate or own-row condition reads
// other tables only as far as the lists open to a non-administrator show them
// (tables::conditionReach): a table closed to him refuses the call ("您没有此项权限，
// 请联系管理员！", nothing written, no log line).
#include "common/billversion.h"
#include "server/core/admission.h"
#include "server/core/gatecache.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringTokenizer>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

gate::Fragment need(gate::Fragment f, const char *what) { return gatecache::require(std::move(f), what); }

QString tableOf(const gate::Gate &g, const QString &text)
{
    return need(g.tableName(text), "table name").names.value(0);
}

// The condition of an update or delete on one table: empty and always-true
// conditions are told apart by the table rules (tables::boundCondition), so the
// gate accepts them here.
gate::Fragment rowCondition(const gate::Gate &g, const QString &table, const QString &text, const char *what,
                            const gate::ConditionOptions &reach)
{
    return need(g.tableCondition(table, text, reach), what);
}

// The real key of a table, which the client's key column must name.
QString keyOf(ProcCall &p, const gate::Gate &g, const QString &table, const QString &text)
{
    const QString key = need(g.keyColumn(table, text), "key column").names.value(0);
    if (key.compare(tables::keyColumn(g, table), Qt::CaseInsensitive) != 0)
        throw FragmentRefused(QStringLiteral("key column refused: not the key of the table"));
    return key;
}

// Whether a duplicate condition finds a row (an empty condition asks for no check).
bool duplicateFound(db::Connection &db, const gate::Gate &g, const QString &table, const gate::ConditionOptions &reach,
                    const QString &text, const QString &exceptText = QString())
{
    const gate::Fragment w = need(g.tableCondition(table, text, reach), "duplicate condition");
    if (w.isEmpty())
        return false;
    QString sql = QStringLiteral("select count(*) from ") + db.dialect().quoteIdent(table) + QStringLiteral(" where (") +
                  w.sql + QLatin1Char(')');
    QVariantList params = w.params;
    if (!exceptText.trimmed().isEmpty()) {
        const gate::Fragment own = need(g.tableCondition(table, exceptText, reach), "own-row condition");
        if (!own.isEmpty()) {
            sql += QStringLiteral(" and not (") + own.sql + QLatin1Char(')');
            params += own.params;
        }
    }
    return db.scalar(sql, params).toLongLong() > 0;
}

// The most rows one batch update names.
constexpr int kBatchRows = 100000;

// The keys of a batch update: whole numbers separated by commas; refused otherwise.
QList<qint64> batchKeys(const QString &text)
{
    QList<qint64> out;
    // Read a key at a time and no further than the bound: a frame of "1,1,..." names
    // millions of keys, which split at once would hold a gigabyte before the refusal.
    for (const QStringView part : QStringTokenizer(text, u',')) {
        if (out.size() == kBatchRows)
            throw FragmentRefused(QStringLiteral("batch keys refused: more than %1 rows").arg(kBatchRows));
        bool ok = false;
        const qint64 k = part.trimmed().toLongLong(&ok);
        if (!ok)
            throw FragmentRefused(QStringLiteral("batch keys refused: not a list of whole numbers"));
        out << k;
    }
    return out;
}

// The condition of the rows of a batch, made by the server from its whole-number keys.
gate::Fragment keysCondition(const QString &key, const QList<qint64> &keys)
{
    QStringList texts;
    texts.reserve(keys.size());
    for (const qint64 k : keys)
        texts << QString::number(k);
    gate::Fragment f;
    f.ok = true;
    f.sql = key + QStringLiteral(" in (") + texts.join(QLatin1Char(',')) + QLatin1Char(')');
    return f;
}

// Whether the duplicate condition finds, for any row of a batch, a row other than
// itself: the test of every row, answered by the first two rows it finds.
bool batchDuplicateFound(db::Connection &db, const gate::Gate &g, const QString &table, const QString &key,
                         const gate::ConditionOptions &reach, const QString &text, const QList<qint64> &keys)
{
    const gate::Fragment w = need(g.tableCondition(table, text, reach), "duplicate condition");
    if (w.isEmpty())
        return false;
    const RowPacket found = db.query(QStringLiteral("select ") + key + QStringLiteral(" from ") +
                                         db.dialect().quoteIdent(table) + QStringLiteral(" where (") + w.sql +
                                         QLatin1Char(')') + db.dialect().limit(2),
                                     w.params);
    if (found.rows.size() > 1)
        return !keys.isEmpty();
    if (found.rows.isEmpty())
        return false;
    const qint64 only = found.rows.first().first().toLongLong();
    for (const qint64 k : keys)
        if (k != only)
            return true;
    return false;
}

QString duplicateMessage(const QString &caption)
{
    return caption.isEmpty() ? QStringLiteral("记录重复！") : QStringLiteral("【%1】已存在，请重新输入！").arg(caption);
}

const QString kCodeTaken = duplicateMessage(QStringLiteral("编号"));
// A class's code on file, in the tree editor's words.
const QString kClassCodeTaken = QStringLiteral("该编号已经存在，请重新输入！");

// A change that would give two rows the values of a unique set, and a row that a
// unique index of the table finds on file where no rule of the table looked.
const QString kDuplicateRecord = QStringLiteral("记录重复，请重新输入！");
// An update of rows on file that finds one of them no more.
const QString kRecordGone = QStringLiteral("该记录不存在，请刷新后重试！");

// A value beyond its column in the row a generic write names is the operator's to
// mend: answered as the refusal, nothing written and nothing logged. So is a write (a
// delete too) of a table whose rule answers a missing right in its own words
// (Rule::rightRefusal; a right refusal that is logged goes on to the write frame, which
// answers it as kNoRight with its log line), and a row that a unique index refuses: the database wrote
// nothing of the statement, and the refusal rolls back the call's transaction (on
// PostgreSQL the failed statement has closed it to anything but the rollback).
int answeringOperatorsFaults(ProcCall &p, int (*write)(ProcCall &))
{
    try {
        return write(p);
    } catch (const ValueBeyondColumn &e) {
        return p.refuse(e.message());
    } catch (const tables::RightRefused &e) {
        if (e.logged())
            throw;
        return p.refuse(e.message());
    } catch (const db::DbError &e) {
        if (!e.uniqueViolation())
            throw;
        return p.refuse(kDuplicateRecord);
    }
}

// The version a change or delete of one row names (@strVersion; Rule::version): the
// write's condition selects that one row, and it still holds that version, under the
// row's lock for the rest of the write; the statement that takes the lock sets the
// version to itself and so raises nothing. Answers the row's key, or the refusal.
struct VersionHeld {
    QVariant row;
    QString refusal;
};
VersionHeld holdVersion(ProcCall &p, const tables::Rule &rule, const QString &table, const QString &key,
                        const gate::Fragment &where)
{
    const QString column = QString::fromLatin1(billversion::kColumn);
    if (!rule.version)
        throw FragmentRefused(QStringLiteral("version refused: the table keeps none"));
    const QVariantList rows = tables::selectedKeys(p.db, table, key, where);
    if (rows.isEmpty())
        return {{}, rule.goneRefusal.isEmpty() ? kRecordGone : rule.goneRefusal};
    if (rows.size() > 1)
        throw FragmentRefused(QStringLiteral("version refused: the condition selects several rows"));
    if (p.db.exec(QStringLiteral("update %1 set %2 = %2 where %3 = ? and %2 = ?")
                      .arg(p.db.dialect().quoteIdent(table), column, p.db.dialect().quoteIdent(key)),
                  {rows.first(), p.text(QStringLiteral("@strVersion")).toLongLong()}) == 0)
        return {{}, billversion::kBillChangedMeanwhile};
    return {rows.first(), {}};
}

int insertOne(ProcCall &p);
int updateRows(ProcCall &p);
int insertNode(ProcCall &p);
int updateNode(ProcCall &p);
int deleteRows(ProcCall &p);
int deleteTree(ProcCall &p);

} // namespace

// aa_insert1: inserts one row into @strTbName: columns @strFldName, values
// @strFldContent (one literal per column); never into a classification tree. Refuses
// when the duplicate condition @strCondition finds a row ("【caption】已存在" with the
// caption @strRepeat), when its code is on file (tables::codeRefusal: "A01 " is "A01"),
// or when a unique rule of the table clashes (tested before the insert where the row
// names its columns). Serial numbers are filed as kept (tables::keepSerials: Ａ００１ is
// A001). Answers the new value of the key column @strTbid in @iTbid.
VENDREL_PROCEDURE(aa_insert1) { return answeringOperatorsFaults(p, insertOne); }

namespace {

int insertOne(ProcCall &p)
{
    const gate::ScopedNow now(p.now());
    const tables::Rule &rule = tables::require(p, p.text(QStringLiteral("@strTbName")), tables::Op::Add);
    // A class of a tree takes its path code from its parent: only aa_inserttree adds one.
    if (rule.tree)
        throw tables::WriteRefused(QStringLiteral("table '%1' is a classification tree: its classes are added by "
                                                  "AA_Tree1")
                                       .arg(rule.table));
    const auto base = gatecache::forConnection(p.db);
    auto g = tables::gateFor(base, rule, true);
    auto cond = tables::gateFor(base, rule, false);
    const QString table = tableOf(*g, p.text(QStringLiteral("@strTbName")));
    const QString key = keyOf(p, *g, table, p.text(QStringLiteral("@strTbid")));
    const gate::Fragment row = tables::insertColumns(
        p, *g, rule,
        need(g->insertRow(table, p.text(QStringLiteral("@strFldName")), p.text(QStringLiteral("@strFldContent"))),
             "column or value list"));
    if (const QString why = tables::requiredRefusal(p, *g, rule, tables::Op::Add, row); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::wholeKeyRefusal(rule, tables::Op::Add, row); !why.isEmpty())
        return p.refuse(why);
    // A subquery of the duplicate condition reads other tables only as his lists show them.
    const auto reach = tables::conditionReach(p, *cond, table, {p.text(QStringLiteral("@strCondition"))});
    if (!reach)
        return p.refuse(kNoRight);
    const QString duplicate = duplicateMessage(p.text(QStringLiteral("@strRepeat")));
    if (duplicateFound(p.db, *cond, table, *reach, p.text(QStringLiteral("@strCondition"))))
        return p.refuse(duplicate);
    // A code on file is refused in the caption's words, else as the code (编号) it is.
    const QString codeTaken = p.text(QStringLiteral("@strRepeat")).isEmpty() ? kCodeTaken : duplicate;
    if (const QString why = tables::codeRefusal(p, rule, tables::Op::Add, row, {}, codeTaken); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::nameRefusal(p, rule, tables::Op::Add, row, {}, duplicate); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::uniqueRefusal(p, rule, row, duplicate); !why.isEmpty())
        return p.refuse(why);
    const qint64 id = p.db.insert(QStringLiteral("insert into ") + p.db.dialect().quoteIdent(table) +
                                      QLatin1Char(' ') + row.sql,
                                  row.params, key);
    tables::keepSerials(p.db, table, key, row.names, {id});
    if (const QString why = tables::afterWrite(p, rule, tables::Op::Add, key, {id}, duplicate); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::runCheck(p, rule, rule.checkAfter, tables::Op::Add, key, row.names, {id});
        !why.isEmpty())
        return p.refuse(why);
    // A new row of a table that keeps versions starts at 0, whatever the server's own
    // writes of it after the insert raised (its numbers kept in one width): the version
    // its writer holds. Setting the version, the statement raises none.
    if (rule.version)
        p.db.exec(QStringLiteral("update %1 set %2 = 0 where %3 = ? and %2 <> 0")
                      .arg(p.db.dialect().quoteIdent(table), QString::fromLatin1(billversion::kColumn),
                           p.db.dialect().quoteIdent(key)),
                  {id});
    p.out(QStringLiteral("@iTbid"), id);
    return 0;
}
} // namespace

// aa_update1: applies the SET list @strFldContent to the rows of @strTbName that
// @strCondition selects. Refuses when the duplicate condition @strCheckFld finds a
// row other than the own row (@strCheckid), when a code it assigns is another row's
// (tables::codeRefusal), or when a unique rule clashes afterwards; serial numbers it
// assigns are filed as kept (tables::keepSerials). The condition must bound the rows
// (neither empty nor true whatever the row); lifted columns (the member-portal login)
// may be assigned, never named in the conditions.
// With @strVersion (a table that keeps a version of its rows, Rule::version), the
// change is of the one row its own-row condition names, refused with
// billversion::kBillChangedMeanwhile when that row holds another version; @iVersion
// answers the row's version once written.
// A batch (@strKeys, the keys of the rows, the conditions empty) changes those rows
// alike, each row's duplicate test made with itself as the own row. An update whose
// condition is the own-row condition must find its row (else "该记录不存在，请刷新后
// 重试！"), as must every change of a table with a goneRefusal (its text), and a batch
// each of its rows; another condition may select none.
VENDREL_PROCEDURE(aa_update1) { return answeringOperatorsFaults(p, updateRows); }

namespace {

int updateRows(ProcCall &p)
{
    const gate::ScopedNow now(p.now());
    const auto base = gatecache::forConnection(p.db);
    const tables::Rule &rule =
        tables::requireChange(p, p.text(QStringLiteral("@strTbName")), [&](const tables::Rule &r) {
            auto sg = tables::gateFor(base, r, true);
            // A value beyond its column is answered once the operator's rights held: at
            // once for a text of a state column (he may change those), else after the
            // change right is tested.
            try {
                return need(sg->setList(tableOf(*sg, p.text(QStringLiteral("@strTbName"))),
                                        p.text(QStringLiteral("@strFldContent"))),
                            "SET list")
                    .names;
            } catch (const ValueBeyondColumn &e) {
                if (!e.column().isEmpty() && r.stateColumns.contains(e.column(), Qt::CaseInsensitive))
                    throw;
                return QStringList();
            }
        });
    auto setGate = tables::gateFor(base, rule, true);
    auto g = tables::gateFor(base, rule, false);
    const QString table = tableOf(*setGate, p.text(QStringLiteral("@strTbName")));
    const gate::Fragment given =
        rule.setReader ? rule.setReader(p, *setGate, rule, p.text(QStringLiteral("@strFldContent")))
                       : need(setGate->setList(table, p.text(QStringLiteral("@strFldContent"))), "SET list");
    if (given.isEmpty())
        throw FragmentRefused(QStringLiteral("SET list refused: empty"));
    const gate::Fragment set = tables::setColumns(p, *setGate, rule, given);
    const QString key = tables::keyColumn(*g, table);
    const bool batch = p.has(QStringLiteral("@strKeys"));
    const QList<qint64> batchRows = batch ? batchKeys(p.text(QStringLiteral("@strKeys"))) : QList<qint64>();
    if (batch && (!p.text(QStringLiteral("@strCondition")).trimmed().isEmpty() ||
                  !p.text(QStringLiteral("@strCheckid")).trimmed().isEmpty()))
        throw FragmentRefused(QStringLiteral("batch refused: the rows are named by their keys alone"));
    // Subqueries of its conditions read other tables only as his lists show them.
    const auto reach =
        tables::conditionReach(p, *g, table,
                               {p.text(QStringLiteral("@strCondition")), p.text(QStringLiteral("@strCheckFld")),
                                p.text(QStringLiteral("@strCheckid"))});
    if (!reach)
        return p.refuse(kNoRight);
    const gate::Fragment where = tables::boundCondition(
        p, rule, tables::Op::Change,
        batch ? keysCondition(key, batchRows)
              : rowCondition(*g, table, p.text(QStringLiteral("@strCondition")), "update condition", *reach));
    tables::checkLoneChange(p, rule, given.names, where);
    // A change that names the version its writer read is of one row, by its own-row
    // condition (holdVersion).
    const QString own = p.text(QStringLiteral("@strCheckid")).simplified();
    QVariant versioned;
    if (p.has(QStringLiteral("@strVersion"))) {
        if (batch || own.isEmpty() || own != p.text(QStringLiteral("@strCondition")).simplified())
            throw FragmentRefused(QStringLiteral("version refused: not the change of one row by its own condition"));
        const VersionHeld held = holdVersion(p, rule, table, key, where);
        if (!held.refusal.isEmpty())
            return p.refuse(held.refusal);
        versioned = held.row;
    }
    // The version the row holds once written, for the writer's next change.
    const auto answerVersion = [&] {
        if (versioned.isValid())
            p.out(QStringLiteral("@iVersion"),
                  p.db.scalar(QStringLiteral("select %1 from %2 where %3 = ?")
                                  .arg(QString::fromLatin1(billversion::kColumn), p.db.dialect().quoteIdent(table),
                                       p.db.dialect().quoteIdent(key)),
                              {versioned}));
        return 0;
    };
    const QString &duplicate = kDuplicateRecord;
    if (batch ? batchDuplicateFound(p.db, *g, table, key, *reach, p.text(QStringLiteral("@strCheckFld")), batchRows)
              : duplicateFound(p.db, *g, table, *reach, p.text(QStringLiteral("@strCheckFld")),
                               p.text(QStringLiteral("@strCheckid"))))
        return p.refuse(duplicate);
    const QString t = p.db.dialect().quoteIdent(table);
    const bool checked = rule.checkBefore || rule.checkAfter;
    QVariantList keys;
    if (checked || tables::namesUnique(rule, given.names) || tables::namesSerials(table, given.names))
        keys = tables::selectedKeys(p.db, table, key, where);
    if (const QString why = tables::runCheck(p, rule, rule.checkBefore, tables::Op::Change, key, given.names, keys);
        !why.isEmpty())
        return p.refuse(why);
    if (set.isEmpty())
        return answerVersion(); // nothing the client may write was in the list
    if (const QString why = tables::requiredRefusal(p, *setGate, rule, tables::Op::Change, set, where); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::wholeKeyRefusal(rule, tables::Op::Change, set); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::codeRefusal(p, rule, tables::Op::Change, set, where, kCodeTaken); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::nameRefusal(p, rule, tables::Op::Change, set, where, duplicate); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::uniqueChangeRefusal(p, rule, key, set, where, duplicate); !why.isEmpty())
        return p.refuse(why);
    const int changed = gatecache::execSet(p.db, given,
                                           QStringLiteral("update ") + t + QStringLiteral(" set ") + set.sql +
                                               QStringLiteral(" where ") + where.sql,
                                           set.params + where.params);
    // An editor's save of its own row (the update condition is the own-row condition)
    // that finds no row: the record was deleted meanwhile, or is outside the operator's
    // scope. Saying "saved" would lose the user's change without a word.
    if (changed == 0 && !rule.goneRefusal.isEmpty())
        return p.refuse(rule.goneRefusal);
    if (changed == 0 && !batch && !own.isEmpty() && own == p.text(QStringLiteral("@strCondition")).simplified())
        return p.refuse(kRecordGone);
    // A batch is its rows' own-row updates: a marked row deleted since the list was read,
    // or one the operator may not touch, refuses them all, as its own update would.
    if (batch && changed < QSet<qint64>(batchRows.cbegin(), batchRows.cend()).size())
        return p.refuse(rule.goneRefusal.isEmpty() ? kRecordGone : rule.goneRefusal);
    tables::keepSerials(p.db, table, key, given.names, keys);
    if (const QString why = tables::afterWrite(p, rule, tables::Op::Change, key, keys, duplicate); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::runCheck(p, rule, rule.checkAfter, tables::Op::Change, key, given.names, keys);
        !why.isEmpty())
        return p.refuse(why);
    return answerVersion();
}
} // namespace

// aa_delete1: deletes the rows of @strTbName that @strCondition selects. The
// condition must bound the rows, unless the table may be emptied as a whole (the
// catalogue lists' 全部删除); system rows are never deleted, and when a selected row
// is still named by another table (the registry's references) nothing is deleted.
// With @strVersion (a table that keeps versions of its rows) the condition selects one
// row, refused with billversion::kBillChangedMeanwhile when it holds another version and
// as gone when it is gone.
VENDREL_PROCEDURE(aa_delete1) { return answeringOperatorsFaults(p, deleteRows); }

namespace {
int deleteRows(ProcCall &p)
{
    const gate::ScopedNow now(p.now());
    const tables::Rule &rule = tables::require(p, p.text(QStringLiteral("@strTbName")), tables::Op::Delete);
    auto g = tables::gateFor(gatecache::forConnection(p.db), rule, false);
    const QString table = tableOf(*g, p.text(QStringLiteral("@strTbName")));
    // A subquery of the condition reads other tables only as his lists show them.
    const auto reach = tables::conditionReach(p, *g, table, {p.text(QStringLiteral("@strCondition"))});
    if (!reach)
        return p.refuse(kNoRight);
    const gate::Fragment where = tables::boundCondition(
        p, rule, tables::Op::Delete,
        rowCondition(*g, table, p.text(QStringLiteral("@strCondition")), "delete condition", *reach));
    const QString key = tables::keyColumn(*g, table);
    // A delete that names the version its writer read is of one row (holdVersion).
    if (p.has(QStringLiteral("@strVersion")))
        if (const VersionHeld held = holdVersion(p, rule, table, key, where); !held.refusal.isEmpty())
            return p.refuse(held.refusal);
    const bool checked = rule.checkBefore || !tables::Registry::instance().references(rule.table).isEmpty();
    const QVariantList keys = checked ? tables::selectedKeys(p.db, table, key, where) : QVariantList();
    if (const QString why = tables::runCheck(p, rule, rule.checkBefore, tables::Op::Delete, key, {}, keys);
        !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::referenceRefusal(p, rule, key, keys); !why.isEmpty())
        return p.refuse(why);
    p.db.exec(QStringLiteral("delete from ") + p.db.dialect().quoteIdent(table) + QStringLiteral(" where ") + where.sql,
              where.params);
    if (const QString why = tables::afterWrite(p, rule, tables::Op::Delete, QString(), {}, QString()); !why.isEmpty())
        return p.refuse(why);
    return 0;
}

// The operator a numbered query runs for, as its data scopes and its read rights need
// him: read only when the entry declares them, or whole when the client's condition
// may read other lists' tables in a subquery, or name columns that lists open by a right or
// withhold under a restriction.
queries::Viewer viewerOf(ProcCall &p, const queries::Entry &e, const QString &condition)
{
    const qint64 op = p.actingOp();
    if (queries::needsWholeViewer(condition) || queries::mayNameWithheldColumn(condition)) {
        const tables::Operator who = tables::operatorOf(p.session, p.db);
        return queries::viewerOf(p.db, op, who.administrator, who.codes);
    }
    if (!e.dependsOnViewer() && e.readRights.isEmpty()) {
        queries::Viewer v;
        v.operatorId = op;
        return v;
    }
    const tables::Operator who = tables::operatorOf(p.session, p.db);
    return queries::viewerOf(p.db, e, op, who.administrator, who.codes);
}

// The footer sums as the client reads them: a JSON object of numbers by field, the
// sums of masked columns null; empty without sums.
QString sumsText(const QVariantMap &sums, const QStringList &masked)
{
    if (sums.isEmpty())
        return QString();
    QJsonObject out;
    for (auto it = sums.begin(); it != sums.end(); ++it)
        out.insert(it.key(),
                   masked.contains(it.key(), Qt::CaseInsensitive) ? QJsonValue() : QJsonValue(it.value().toDouble()));
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

} // namespace

// aa_querytable: runs the numbered query @iQueryNo of the query catalogue with the
// client's condition @strCondition; @iFlag 1 answers page @iPage (page size: the
// settings' pagecount), 0 all rows. Answers the rows, @iPageCount and @iCounts. An
// unknown query number is an error. Entries limited to the operator's own rows
// answer those of the session's operator; entries with data scopes add the first
// scope that applies to him; entries that answer administrators more (or others
// less) ask who he is first. @strSearch names a search of the entry (queries::Search)
// that the server builds from the text @strSearchText.
// Paged, @iCount 1 answers the page without the counts unless they are kept already or
// the page is a first page that came short (@iCounted 0 when not), and 2 the counts
// without rows; @iStep 1 or 2 reads the page after or before the row whose sort key is
// @strKey, 3 the last page (queries::PageRequest). Answers the sort keys of the page's
// first and last rows as @strFirstKey and @strLastKey; a page after a row also
// @iRowsAfter (1 when rows follow it, 0 when it ends the list, -1 for other pages), and a
// page before a row that reached the list's start is its first page, @iFirstPage 1. The counts alone of an entry with
// footer sums (queries::Entry::sums) answer them as @strSums, a JSON object by field
// (a masked column's sum null); empty otherwise.
// A condition longer than the gate reads answers 1 and no rows, with kConditionTooLong
// in @strMsg. An entry whose readRights the operator holds none of answers 1 and no rows, with the
// refusal in @strMsg; so does a condition whose subquery names a table every list of
// which is closed to him (queries::SubqueryReach), and the other tables that lists keep
// him to a scope of give his rows only.
VENDREL_PROCEDURE(aa_querytable)
{
    const gate::ScopedNow now(p.now());
    const int number = int(p.integer(QStringLiteral("@iQueryNo")));
    const queries::Entry *found = queries::Catalogue::instance().find(number);
    if (!found)
        throw std::runtime_error(QStringLiteral("no query number %1").arg(number).toStdString());
    // A condition longer than the gate reads (a search typed too long) is refused as the
    // clerk's to shorten, before any of it is read: nothing runs, nothing is logged.
    if (p.text(QStringLiteral("@strCondition")).size() > gatecache::forConnection(p.db)->limits().maxLength)
        return p.refuse(kConditionTooLong);
    const queries::Viewer viewer = viewerOf(p, *found, p.text(QStringLiteral("@strCondition")));
    if (!queries::mayRead(*found, viewer))
        return p.refuse(kNoRight);
    if (!viewer.administrator && !found->oneRecord.isEmpty() &&
        !queries::namesOneRecord(found->oneRecord, p.text(QStringLiteral("@strCondition"))))
        throw FragmentRefused(QStringLiteral("condition refused: query %1 answers one record to a non-administrator")
                                  .arg(number));
    if (found->searchOnly && (!p.has(QStringLiteral("@strSearch")) || p.text(QStringLiteral("@strSearch")).isEmpty() ||
                              !p.text(QStringLiteral("@strCondition")).trimmed().isEmpty()))
        throw FragmentRefused(QStringLiteral("condition refused: query %1 answers its searches only").arg(number));
    const QStringList masked = queries::maskedFor(*found, viewer);
    if (queries::namesMasked(masked, p.text(QStringLiteral("@strCondition"))))
        throw FragmentRefused(QStringLiteral("condition refused: query %1 names a column hidden from the operator")
                                  .arg(number));
    const queries::Entry e = queries::forOperator(*found, viewer);
    auto g = queries::gateFor(gatecache::forConnection(p.db), *found, viewer);
    // A subquery reads another list's table only as far as that list is open to him.
    if (!queries::closedSubqueryTable(*g, viewer, p.text(QStringLiteral("@strCondition"))).isEmpty())
        return p.refuse(kNoRight);
    if (queries::namesClosedColumn(*g, *found, viewer, p.text(QStringLiteral("@strCondition"))))
        throw FragmentRefused(
            QStringLiteral("condition refused: query %1 names a column closed to the operator").arg(number));
    // A column some list withholds from him (the stock costs under 2702602), named through a
    // joined table or a subquery of a list that shows none of it, would tell its value too.
    if (queries::namesWithheldColumn(*g, *found, viewer, p.text(QStringLiteral("@strCondition"))))
        throw FragmentRefused(
            QStringLiteral("condition refused: query %1 names a column hidden from the operator").arg(number));
    const bool paged = p.integer(QStringLiteral("@iFlag")) != 0;
    queries::SearchArgument search;
    if (p.has(QStringLiteral("@strSearch")))
        search = {p.text(QStringLiteral("@strSearch")), p.text(QStringLiteral("@strSearchText"))};
    const int mode = int(p.integer(QStringLiteral("@iMode")));
    const QString condition = p.text(QStringLiteral("@strCondition"));
    queries::Page page;
    if (paged) {
        queries::PageRequest r;
        r.page = int(p.integer(QStringLiteral("@iPage")));
        r.viewer = viewer.operatorId;
        if (p.has(QStringLiteral("@iCount"))) {
            static const queries::PageRequest::Count counts[] = {queries::PageRequest::Count::WithPage,
                                                                 queries::PageRequest::Count::Later,
                                                                 queries::PageRequest::Count::Only};
            static const queries::PageRequest::Step steps[] = {
                queries::PageRequest::Step::Offset, queries::PageRequest::Step::After,
                queries::PageRequest::Step::Before, queries::PageRequest::Step::Last};
            const qint64 count = p.integer(QStringLiteral("@iCount")), step = p.integer(QStringLiteral("@iStep"));
            if (count < 0 || count > 2 || step < 0 || step > 3)
                throw FragmentRefused(QStringLiteral("paging refused: count %1 step %2").arg(count).arg(step));
            r.count = counts[count];
            r.step = steps[step];
            r.anchor = p.text(QStringLiteral("@strKey"));
        }
        page = queries::run(p.db, *g, e, mode, condition, queries::pageSize(p.db), r, search);
    } else {
        page = queries::run(p.db, *g, e, false, mode, 1, condition, 0, search);
    }
    queries::maskRows(masked, page.rows);
    p.rows = std::move(page.rows);
    p.out(QStringLiteral("@iPageCount"), page.pageCount);
    p.out(QStringLiteral("@iCounts"), page.recordCount);
    p.out(QStringLiteral("@iCounted"), page.counted ? 1 : 0);
    p.out(QStringLiteral("@strSums"), sumsText(page.sums, masked));
    p.out(QStringLiteral("@strFirstKey"), page.firstKey);
    p.out(QStringLiteral("@strLastKey"), page.lastKey);
    p.out(QStringLiteral("@iRowsAfter"), page.rowsAfter);
    p.out(QStringLiteral("@iFirstPage"), page.firstPage ? 1 : 0);
    return 0;
}

// ------------------------------------------------------------------ trees

namespace {

// A tree table: declared as a classification tree, with the node columns.
QString treeTable(const gate::Gate &g, const tables::Rule &rule, const QString &text)
{
    if (!rule.tree)
        throw tables::WriteRefused(QStringLiteral("table '%1' is not a classification tree").arg(rule.table));
    const QString table = tableOf(g, text);
    const gate::Catalogue::Table *t = g.catalogue().table(table);
    for (const char *c : {"name", "namecode", "tablecode", "parentid", "levelcode"})
        if (!t || !t->column(QString::fromLatin1(c)))
            throw FragmentRefused(QStringLiteral("table name refused: not a classification tree"));
    return table;
}

// A parent whose three digits are all taken by its children.
struct LevelFull {};

// The longest path code a class keeps (levelcode varchar(200)): 66 levels of three
// digits. A deeper class is refused on both backends alike (PostgreSQL would fail the
// statement, SQLite keep the longer code).
constexpr int kLevelCodeWidth = 200;
const QString kTooDeep = QStringLiteral("类别层次太多，不能再增加！");

// The next path code under a parent: the parent's code followed by three digits, one
// above the highest a child holds; past 999 the lowest number no child holds (a fourth
// digit would make the code of a child read as the start of another's, and the next
// child would get the same code again). Throws LevelFull when 001 to 999 are all held.
QString nextLevelCode(db::Connection &db, const QString &table, const QString &key, qint64 parentId, qint64 exceptId)
{
    QString prefix;
    if (parentId > 0) {
        const QVariant pl = db.scalar(QStringLiteral("select levelcode from %1 where %2 = ?").arg(table, key), {parentId});
        if (pl.isNull() && !db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, key), {parentId}).toLongLong())
            throw std::invalid_argument("the parent node does not exist");
        prefix = pl.toString();
    }
    const RowPacket rows = db.query(QStringLiteral("select levelcode from %1 where parentid = ? and %2 <> ?").arg(table, key),
                                    {parentId > 0 ? parentId : -1, exceptId});
    constexpr int kLast = 999;
    std::vector<bool> held(kLast + 1, false);
    int last = 0;
    for (const auto &r : rows.rows) {
        const QString lc = r.value(0).toString();
        if (lc.size() != prefix.size() + 3 || !lc.startsWith(prefix))
            continue;
        bool ok = false;
        const int n = lc.right(3).toInt(&ok);
        if (!ok || n < 1 || n > kLast)
            continue;
        held[n] = true;
        last = std::max(last, n);
    }
    int next = last + 1;
    if (next > kLast) {
        next = 1;
        while (next <= kLast && held[next])
            ++next;
        if (next > kLast)
            throw LevelFull{};
    }
    return prefix + QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
}

// Whether class `node` is class `id` or hangs beneath it, by the parents on file: a
// class without a path code (one written other than by the tree editor) has no prefix
// to be found by. A chain that comes round to a class already passed ends the walk.
bool hangsUnder(db::Connection &db, const QString &table, const QString &key, qint64 node, qint64 id)
{
    QSet<qint64> passed;
    while (node > 0 && !passed.contains(node)) {
        if (node == id)
            return true;
        passed.insert(node);
        node = db.scalar(QStringLiteral("select parentid from %1 where %2 = ?").arg(table, key), {node}).toLongLong();
    }
    return false;
}

const QString kLevelFull = QStringLiteral("该类别的下级分类已满，不能再增加！");

} // namespace

// aa_inserttree: adds a node to the tree @strTbName: @strFldContent holds its name,
// pinyin initials, code and parent id; refuses a code that @strCondition finds
// already, or that another class holds (tables::codeRefusal: "01 " is "01"). The
// node's path code is its parent's followed by the next free three digits among its
// siblings; none below the 66th level (kTooDeep). A value beyond its column is
// answered as for aa_insert1.
VENDREL_PROCEDURE(aa_inserttree) { return answeringOperatorsFaults(p, insertNode); }

namespace {

int insertNode(ProcCall &p)
{
    const gate::ScopedNow now(p.now());
    const tables::Rule &rule = tables::require(p, p.text(QStringLiteral("@strTbName")), tables::Op::Add);
    auto g = tables::gateFor(gatecache::forConnection(p.db), rule, true);
    const QString table = treeTable(*g, rule, p.text(QStringLiteral("@strTbName")));
    const QString key = keyOf(p, *g, table, p.text(QStringLiteral("@strTbid")));
    const QStringList cols = {QStringLiteral("name"), QStringLiteral("namecode"), QStringLiteral("tablecode"),
                              QStringLiteral("parentid")};
    const gate::Fragment values = need(g->valueList(table, cols, p.text(QStringLiteral("@strFldContent"))), "value list");
    gate::Fragment row = values;
    row.sql = QStringLiteral("(name, namecode, tablecode, parentid) values (") + values.sql + QLatin1Char(')');
    row = tables::withTrimmedCodes(rule, row, true);
    if (const QString why = tables::requiredRefusal(p, *g, rule, tables::Op::Add, row); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::wholeKeyRefusal(rule, tables::Op::Add, row); !why.isEmpty())
        return p.refuse(why);
    const auto reach = tables::conditionReach(p, *g, table, {p.text(QStringLiteral("@strCondition"))});
    if (!reach)
        return p.refuse(kNoRight);
    if (duplicateFound(p.db, *g, table, *reach, p.text(QStringLiteral("@strCondition"))))
        return p.refuse(kClassCodeTaken);
    if (const QString why = tables::codeRefusal(p, rule, tables::Op::Add, row, {}, kClassCodeTaken); !why.isEmpty())
        return p.refuse(why);
    const qint64 parent = p.integer(QStringLiteral("@iParentid"));
    QString level;
    try {
        level = nextLevelCode(p.db, table, key, parent, -1);
    } catch (const std::invalid_argument &) {
        return p.refuse(QStringLiteral("上级类别不存在！"));
    } catch (const LevelFull &) {
        return p.refuse(kLevelFull);
    }
    if (level.size() > kLevelCodeWidth)
        return p.refuse(kTooDeep);
    const qint64 id = p.db.insert(QStringLiteral("insert into %1 (name, namecode, tablecode, parentid, levelcode) values (%2, ?)")
                                      .arg(table, values.sql),
                                  row.params + QVariantList{level}, key);
    // The node's parent is the one its path code was made from.
    if (p.db.scalar(QStringLiteral("select parentid from %1 where %2 = ?").arg(table, key), {id}).toLongLong() !=
        (parent > 0 ? parent : -1))
        throw FragmentRefused(QStringLiteral("value list refused: its parent id is not @iParentid"));
    if (const QString why = tables::afterWrite(p, rule, tables::Op::Add, key, {id}, kClassCodeTaken); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::runCheck(p, rule, rule.checkAfter, tables::Op::Add, key, row.names, {id});
        !why.isEmpty())
        return p.refuse(why);
    return 0;
}
} // namespace

// aa_updatetree: changes node @iTbid of @strTbName with the SET list @strFldContent;
// refuses when another node has the code @strCheckFld (a quoted literal) or the code
// the list assigns (tables::codeRefusal: "01 " is "01"). With @iFlag 1 the node moves
// under @iParentid (not under itself or its own subtree) and the path codes of its
// whole subtree follow (none of them below the 66th level); under the parent it has
// already it keeps them. A value beyond
// its column is answered as for aa_update1.
VENDREL_PROCEDURE(aa_updatetree) { return answeringOperatorsFaults(p, updateNode); }

namespace {

int updateNode(ProcCall &p)
{
    const gate::ScopedNow now(p.now());
    const tables::Rule &rule = tables::require(p, p.text(QStringLiteral("@strTbName")), tables::Op::Change);
    auto g = tables::gateFor(gatecache::forConnection(p.db), rule, true);
    const QString table = treeTable(*g, rule, p.text(QStringLiteral("@strTbName")));
    const QString key = keyOf(p, *g, table, p.text(QStringLiteral("@strTbid")));
    const gate::Fragment set =
        tables::setColumns(p, *g, rule, need(g->setList(table, p.text(QStringLiteral("@strFldContent"))), "SET list"));
    const qint64 id = p.integer(QStringLiteral("@iTbid"));
    const QString oldLevel =
        p.db.scalar(QStringLiteral("select levelcode from %1 where %2 = ?").arg(table, key), {id}).toString();
    if (!p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, key), {id}).toLongLong())
        return p.refuse(QStringLiteral("该类别不存在！"));
    const QString code = p.text(QStringLiteral("@strCheckFld")).trimmed();
    const auto reach = tables::conditionReach(p, *g, table, {QStringLiteral("tablecode=") + code});
    if (!reach)
        return p.refuse(kNoRight);
    if (!code.isEmpty() && duplicateFound(p.db, *g, table, *reach, QStringLiteral("tablecode=") + code,
                                          QStringLiteral("%1=%2").arg(key).arg(id)))
        return p.refuse(kClassCodeTaken);
    const gate::Fragment own =
        need(g->tableCondition(table, QStringLiteral("%1=%2").arg(key).arg(id)), "node condition");
    if (const QString why = tables::requiredRefusal(p, *g, rule, tables::Op::Change, set, own); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::wholeKeyRefusal(rule, tables::Op::Change, set); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::codeRefusal(p, rule, tables::Op::Change, set, own, kClassCodeTaken); !why.isEmpty())
        return p.refuse(why);
    if (!set.isEmpty())
        p.db.exec(QStringLiteral("update %1 set %2 where %3 = ?").arg(table, set.sql, key),
                  set.params + QVariantList{id});
    if (const QString why = tables::afterWrite(p, rule, tables::Op::Change, key, {id}, kClassCodeTaken); !why.isEmpty())
        return p.refuse(why);
    if (const QString why = tables::runCheck(p, rule, rule.checkAfter, tables::Op::Change, key, set.names, {id});
        !why.isEmpty())
        return p.refuse(why);
    if (p.integer(QStringLiteral("@iFlag")) == 1) {
        const qint64 parent = p.integer(QStringLiteral("@iParentid"));
        // A move under the parent it hangs under already (an editor opened before
        // another clerk made the same move) leaves the class where it is: a new path
        // code would move it and its subtree away from the lists open on them.
        const qint64 current =
            p.db.scalar(QStringLiteral("select parentid from %1 where %2 = ?").arg(table, key), {id}).toLongLong();
        if (!oldLevel.isEmpty() && std::max<qint64>(parent, 0) == std::max<qint64>(current, 0))
            return 0;
        if (parent == id || (parent > 0 && hangsUnder(p.db, table, key, parent, id)))
            return p.refuse(QStringLiteral("不能移动到自身或下级类别下！"));
        if (parent > 0) {
            const QString parentLevel =
                p.db.scalar(QStringLiteral("select levelcode from %1 where %2 = ?").arg(table, key), {parent}).toString();
            if (!oldLevel.isEmpty() && parentLevel.startsWith(oldLevel))
                return p.refuse(QStringLiteral("不能移动到自身或下级类别下！"));
        }
        QString level;
        try {
            level = nextLevelCode(p.db, table, key, parent, id);
        } catch (const std::invalid_argument &) {
            return p.refuse(QStringLiteral("上级类别不存在！"));
        } catch (const LevelFull &) {
            return p.refuse(kLevelFull);
        }
        // The deepest class of the subtree moves with it.
        const qsizetype deepest =
            oldLevel.isEmpty()
                ? 0
                : p.db.scalar(QStringLiteral("select max(length(levelcode)) from %1 where levelcode like ?").arg(table),
                              {oldLevel + QLatin1Char('%')})
                      .toLongLong();
        if (level.size() + std::max<qsizetype>(0, deepest - oldLevel.size()) > kLevelCodeWidth)
            return p.refuse(kTooDeep);
        p.db.exec(QStringLiteral("update %1 set parentid = ?, levelcode = ? where %2 = ?").arg(table, key),
                  {parent > 0 ? parent : -1, level, id});
        if (!oldLevel.isEmpty()) {
            const RowPacket sub = p.db.query(QStringLiteral("select %1, levelcode from %2 where levelcode like ? and %1 <> ?")
                                                 .arg(key, table),
                                             {oldLevel + QLatin1Char('%'), id});
            for (const auto &r : sub.rows) {
                const QString lc = r.value(1).toString();
                if (!lc.startsWith(oldLevel))
                    continue;
                p.db.exec(QStringLiteral("update %1 set levelcode = ? where %2 = ?").arg(table, key),
                          {level + lc.mid(oldLevel.size()), r.value(0)});
            }
        }
    }
    return 0;
}
} // namespace

// aa_deletetree: removes every node of the tree @strTbName (a tree that may be
// cleared as a whole); nothing when a record still names one of its classes.
VENDREL_PROCEDURE(aa_deletetree) { return answeringOperatorsFaults(p, deleteTree); }

namespace {
int deleteTree(ProcCall &p)
{
    const tables::Rule &rule = tables::require(p, p.text(QStringLiteral("@strTbName")), tables::Op::Delete);
    auto g = tables::gateFor(gatecache::forConnection(p.db), rule, false);
    const QString table = treeTable(*g, rule, p.text(QStringLiteral("@strTbName")));
    gate::Fragment everything;
    everything.ok = true;
    const gate::Fragment where = tables::boundCondition(p, rule, tables::Op::Delete, everything);
    const QString key = tables::keyColumn(*g, table);
    if (const QString why = tables::referenceRefusal(p, rule, key, tables::selectedKeys(p.db, table, key, where));
        !why.isEmpty())
        return p.refuse(why);
    // The rows the references were checked for, within the rule's own rows.
    p.db.exec(QStringLiteral("delete from ") + p.db.dialect().quoteIdent(table) + QStringLiteral(" where ") + where.sql,
              where.params);
    return 0;
}
} // namespace
