// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/procs/dataimport_rows.h"

#include "common/namecode.h"
#include "server/core/admission.h"
#include "server/core/refusals.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"

#include <QLocale>

namespace vendrel::server::dataimport {

namespace {

// Answers both a draw the numbering procedure refuses and a run of draws that yields no free code,
// so the procedure's own message is not passed on.
const QString kNumberingFailed = QStringLiteral("自动创建编号失败，请手动输入编号！");
const QString kNoCategory = QStringLiteral("所选类别不存在，请重新选择！");

// A row's refusal on its way out of the row's writes; importRow turns it into the
// procedure's answer, the text already in p.message.
struct RowRefusal {};

// Shared by existing, entry and model so that their refusals read alike: caption 型号 and name X1
// give "型号【X1】不存在！".
QString missing(const QString &caption, const QString &name)
{
    return caption + QStringLiteral("【") + name + QStringLiteral("】不存在！");
}

} // namespace

// Each adder appends to both lists or to neither, so the nth column stays paired with the nth
// value once columns() and values() join them with commas.
Row &Row::text(const QString &column, const QString &value)
{
    if (!value.isEmpty()) {
        m_columns << column;
        m_values << literal(value);
    }
    return *this;
}

Row &Row::number(const QString &column, double value)
{
    // The C locale keeps the decimal sign a point; a decimal comma would read as a separator in
    // the joined value list. Format 'f' avoids exponents and rounds to six decimals.
    QString t = QLocale::c().toString(value, 'f', 6);
    // 2.5 goes from "2.500000" to "2.5". For 100 the loop stops at the point, leaving "100.", so
    // the zeros of the whole part survive; the point is then dropped.
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    m_columns << column;
    m_values << t;
    return *this;
}

// A 0 is written here, which suits columns where 0 is a real value, such as a state or an order
// class; use id() where 0 means no reference.
Row &Row::integer(const QString &column, qint64 value)
{
    m_columns << column;
    m_values << QString::number(value);
    return *this;
}

Row &Row::id(const QString &column, qint64 value) { return value == 0 ? *this : integer(column, value); }

QString literal(const QString &text)
{
    QString q = text;
    // O'Brien becomes 'O''Brien', so the quote in the name does not end the literal early.
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

int importRow(ProcCall &p, const std::function<void()> &body)
{
    // Only RowRefusal is caught. Any other exception, such as the invalid_argument
    // aa_inputbusiness throws for an unknown kind, passes on to the caller and is not turned into
    // a refusal text.
    try {
        body();
    } catch (const RowRefusal &) {
        // The refusal's text is in p.message; the method rolls the row back.
        return 1;
    }
    return 0;
}

// Leaves by exception, so the rest of the row's body is skipped from any call depth. Call it only
// beneath importRow, the one place that catches RowRefusal.
void refuse(ProcCall &p, const QString &why)
{
    p.message = why;
    throw RowRefusal();
}

void requireRight(ProcCall &p, const QString &code)
{
    if (!tables::operatorOf(p.session, p.db).holds(code))
        refuse(p, kNoRight);
}

void requireAddRight(ProcCall &p, const QString &table)
{
    const tables::Rule *rule = tables::Registry::instance().find(table);
    // A table with no registered rule passes here, whereas entry and model treat a missing rule as
    // no right to add.
    if (rule && !tables::allows(rule->add, tables::operatorOf(p.session, p.db)))
        refuse(p, kNoRight);
}

qint64 insert(ProcCall &p, const QString &table, const QString &key, const Row &row, const QString &duplicate,
              const QString &caption)
{
    // Comes before the procedure call, so an operator without the right gets that answer and not a
    // complaint about the row's values.
    requireAddRight(p, table);
    const ProcResult r = callProcedure(QStringLiteral("aa_insert1"), p.db,
                                       ProcArgs()
                                           .text(QStringLiteral("@strTbName"), table, 50)
                                           .text(QStringLiteral("@strFldName"), row.columns(), 0)
                                           .text(QStringLiteral("@strFldContent"), row.values(), 0)
                                           .text(QStringLiteral("@strCondition"), duplicate, 0)
                                           .text(QStringLiteral("@strRepeat"), caption, 50)
                                           .text(QStringLiteral("@strTbid"), key, 50),
                                       QString(), p.session, p.app);
    if (r.ret != 0)
        refuse(p, r.message);
    return r.output(QStringLiteral("@iTbid")).toLongLong();
}

// The value is bound as a parameter, but the condition goes into the SQL as it stands: callers
// must build it from constants, numbers or literal().
qint64 find(ProcCall &p, const QString &table, const QString &key, const QString &column, const QString &value,
            const QString &condition)
{
    const db::Dialect &d = p.dialect();
    QString sql = QStringLiteral("select %1 from %2 where %3 = ?")
                      .arg(d.quoteIdent(key), d.quoteIdent(table), d.quoteIdent(column));
    // The parentheses keep an "or" inside the condition from widening the match beyond the column
    // test.
    if (!condition.isEmpty())
        sql += QStringLiteral(" and (") + condition + QLatin1Char(')');
    // With several matches the lowest key wins, so keys 5 and 9 answer 5 on every run.
    sql += QStringLiteral(" order by ") + d.quoteIdent(key) + d.limit(1);
    return p.db.scalar(sql, {value}).toLongLong();
}

qint64 existing(ProcCall &p, const QString &table, const QString &key, const QString &column, const QString &value,
                const QString &caption, const QString &condition)
{
    // An empty value counts as not given and passes as 0, which Row::id then leaves out. A caller
    // for whom the value is mandatory must test for that itself.
    if (value.isEmpty())
        return 0;
    const qint64 id = find(p, table, key, column, value, condition);
    if (id == 0)
        refuse(p, missing(caption, value));
    return id;
}

// Looks the name up first and adds it only on a miss, so rows of one import naming the same new
// entry share the key the first of them created.
qint64 entry(ProcCall &p, const List &list, const QString &name)
{
    if (name.isEmpty())
        return 0;
    // Table and key are plain ASCII identifiers; the caption holds Chinese text and is therefore
    // read as UTF-8 further down.
    const QString table = QString::fromLatin1(list.table), key = QString::fromLatin1(list.key);
    const QString condition = list.condition ? QString::fromLatin1(list.condition) : QString();
    if (const qint64 id = find(p, table, key, QStringLiteral("name"), name, condition))
        return id;
    const tables::Rule *rule = tables::Registry::instance().find(table);
    // Tested here and not through insert, whose refusal would speak of the missing right and not
    // name the entry that was not found.
    if (!rule || !tables::allows(rule->add, tables::operatorOf(p.session, p.db)))
        refuse(p, missing(QString::fromUtf8(list.caption), name));
    Row r;
    r.text(QStringLiteral("name"), name).text(QStringLiteral("namecode"), nameCode(name));
    QString columns = r.columns(), values = r.values();
    // Only extraColumns is tested, so a list that sets it must set extraValues too, with as many
    // comma-separated SQL values in the same order.
    if (list.extraColumns) {
        columns += QLatin1Char(',') + QString::fromLatin1(list.extraColumns);
        values += QLatin1Char(',') + QString::fromLatin1(list.extraValues);
    }
    const ProcResult out = callProcedure(QStringLiteral("aa_insert1"), p.db,
                                         ProcArgs()
                                             .text(QStringLiteral("@strTbName"), table, 50)
                                             .text(QStringLiteral("@strFldName"), columns, 0)
                                             .text(QStringLiteral("@strFldContent"), values, 0)
                                             .text(QStringLiteral("@strCondition"), QString(), 0)
                                             .text(QStringLiteral("@strRepeat"), QString(), 50)
                                             .text(QStringLiteral("@strTbid"), key, 50),
                                         QString(), p.session, p.app);
    if (out.ret != 0)
        refuse(p, out.message);
    return out.output(QStringLiteral("@iTbid")).toLongLong();
}

qint64 model(ProcCall &p, const QString &name, qint64 brand, qint64 type)
{
    if (name.isEmpty())
        return 0;
    // The coalesce lets 0 stand for "none": brand 3 with type 0 finds only models of brand 3 whose
    // category is null or 0, never a namesake under another category.
    const QString under = QStringLiteral("coalesce(brandid,0)=%1 and coalesce(repairtypeid,0)=%2").arg(brand).arg(type);
    if (const qint64 id = find(p, QStringLiteral("aa_repairmodal"), QStringLiteral("repairmodalid"),
                               QStringLiteral("name"), name, under)) {
        // The machine and order boxes offer the models in use: a stopped one is none to
        // name (and, its name taken, none can be added beside it).
        if (p.db.scalar(QStringLiteral("select useflag from aa_repairmodal where repairmodalid = ?"), {id}).toInt() !=
            0)
            refuse(p, missing(QStringLiteral("型号"), name));
        return id;
    }
    // The right is checked ahead of insert, which checks it again, so that the refusal names the
    // model.
    const tables::Rule *rule = tables::Registry::instance().find(QStringLiteral("aa_repairmodal"));
    if (!rule || !tables::allows(rule->add, tables::operatorOf(p.session, p.db)))
        refuse(p, missing(QStringLiteral("型号"), name));
    Row r;
    r.text(QStringLiteral("name"), name).text(QStringLiteral("namecode"), nameCode(name));
    r.id(QStringLiteral("brandid"), brand).id(QStringLiteral("repairtypeid"), type);
    return insert(p, QStringLiteral("aa_repairmodal"), QStringLiteral("repairmodalid"), r);
}

QString drawCode(ProcCall &p, int series, const QString &table, const QString &column)
{
    // Bounds the search: a long run of codes already taken ends in a refusal and not in an endless
    // loop.
    constexpr int kMaxDraws = 1000;
    for (int n = 0; n < kMaxDraws; ++n) {
        const ProcResult r =
            callProcedure(QStringLiteral("xt_createbillid"), p.db,
                          ProcArgs()
                              .text(QStringLiteral("@iBillid"), QString::number(series), 4)
                              .text(QStringLiteral("@iPost"), QStringLiteral("1"), 4)
                              .integer(QStringLiteral("@iOperatorid"), p.session ? actingOperator(*p.session) : 0),
                          QString(), p.session, p.app);
        if (r.ret != 0)
            refuse(p, kNumberingFailed);
        const QString code = r.output(QStringLiteral("@strBillid")).toString();
        // The series does not know of codes typed by hand, so each draw is counted against the
        // table: if the draw gives 12 and a row holds 12, the loop draws again.
        if (p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?")
                            .arg(p.dialect().quoteIdent(table), p.dialect().quoteIdent(column)),
                        {code})
                .toLongLong() == 0)
            return code;
    }
    // No return follows because refuse is declared noreturn.
    refuse(p, kNumberingFailed);
}

// Hands the id back unchanged once its node is found, so the call can stand directly where the
// value is written; 0 skips the query.
qint64 category(ProcCall &p, const QString &tree, const QString &key, qint64 id)
{
    if (id == 0)
        return 0;
    if (p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?")
                        .arg(p.dialect().quoteIdent(tree), p.dialect().quoteIdent(key)),
                    {id})
            .toLongLong() == 0)
        refuse(p, kNoCategory);
    return id;
}

} // namespace vendrel::server::dataimport
