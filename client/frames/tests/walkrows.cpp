// SPDX-License-Identifier: GPL-3.0-or-later
#include "walkrows.h"

#include "client/frames/framecore.h"
#include "client/testing/liveserver.h"
#include "server/core/gatecache.h"
#include "server/queries/catalogue.h"

#include <QAction>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>

namespace vendrel::client::testing {

// Makes a form from its catalogue entry, fills the tables behind the forms with rows, and sorts a
// form's commands by caption. The form is made without a parent, so the returned pointer alone
// owns it. seedFormRows goes through the catalogue twice, first for the tables the forms write and
// then for the main tables of their queries, and hands each table to seedRows at most once. A
// command's text has to pass through plainCaption before useOf can match it, since useOf compares
// whole captions without accelerators.
std::unique_ptr<QWidget> makeFromTheMenu(const frames::FormInfo &info)
{
    FormRequest r;
    r.formClass = info.formClass;
    r.caption = info.caption;
    r.args = info.args;
    return std::unique_ptr<QWidget>(info.factory(r, nullptr));
}

using frames::FormCatalogue;
using frames::FormInfo;

namespace {

// A few rows in a table: every column but the key a value of its kind (ids 1, flags
// clear in the first row and set in the others but the in-use flag, kinds and states
// 0, 1, 2, amounts 1, texts numbered, fixed dates, no parent). Rows the table's rules
// refuse are left out.
void seedRows(LiveServer &server, const gate::Catalogue::Table &t, const QString &key, int rows)
{
    for (int n = 1; n <= rows; ++n) {
        QStringList names, marks;
        QVariantList values;
        for (const gate::Column &c : t.columns) {
            const QString name = c.name.toLower();
            // The key is left out of the insert, so the database has to supply it. With an empty
            // key no column is skipped by name. Bytes and Unknown columns have no value to offer
            // here.
            if (name == key.toLower() || c.type == gate::ValueType::Bytes || c.type == gate::ValueType::Unknown)
                continue;
            QVariant v;
            switch (c.type) {
            case gate::ValueType::Integer:
                // Tested before c.flag, so that useflag stays 0 in all rows even where the column
                // is a flag.
                if (name == u"useflag")
                    v = 0;
                else if (c.flag)
                    v = n == 1 ? 0 : 1;
                else if (name.endsWith(u"id") && name != u"parentid")
                    v = 1;
                else
                    v = n - 1; // kinds and states 0, 1, 2
                break;
            case gate::ValueType::Decimal:
            case gate::ValueType::Float:
                v = 1;
                break;
            case gate::ValueType::Boolean:
                v = false;
                break;
            case gate::ValueType::Date:
                // The zero before %1 is literal, so the text is a valid date only while n has one
                // digit: 3 gives 2026-01-03.
                v = QStringLiteral("2026-01-0%1").arg(n);
                break;
            case gate::ValueType::DateTime:
                v = QStringLiteral("2026-01-0%1 10:00:00").arg(n);
                break;
            default: {
                QString text = name == u"levelcode" ? QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'))
                                                    : QStringLiteral("walk%1").arg(n);
                // A short column can make the rows alike: with size 4, walk1 and walk2 both become
                // walk. A size of 0 or less leaves the text whole.
                if (c.size > 0)
                    text.truncate(c.size);
                v = text;
            }
            }
            names << c.name;
            marks << QStringLiteral("?");
            values << v;
        }
        try {
            // The three lists grow together, so each question mark meets the value of the column
            // at the same place.
            server.exec(QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(t.name, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                        values);
        } catch (const std::exception &e) {
            // A refused row does not end the loop; the next one is still tried, and the reason is
            // printed only when the variable is set.
            if (qEnvironmentVariableIsSet("VENDREL_WALK_TRACE"))
                std::fprintf(stderr, "seed %s: %s\n", qPrintable(t.name), e.what());
        }
    }
}

} // namespace

QString plainCaption(const QAction *a)
{
    QString t = a->text();
    // The bracketed accelerator goes first: were the ampersand removed before it, the pattern
    // would not match and "刷新(&R)" would end as "刷新(R)".
    t.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    t.remove(QLatin1Char('&'));
    return t.trimmed();
}

Use useOf(const QString &caption)
{
    static const QSet<QString> looks = {QStringLiteral("刷新"),       QStringLiteral("查询"),
                                        QStringLiteral("高级查询"),   QStringLiteral("更多条件..."),
                                        QStringLiteral("展开全部"),   QStringLiteral("只显示第一级"),
                                        QStringLiteral("操作日志"),   QStringLiteral("我的配置列"),
                                        QStringLiteral("配置我的列"), QStringLiteral("在线帮助")};
    static const QSet<QString> viewers = {
        QStringLiteral("修改"),     QStringLiteral("修改单据"),     QStringLiteral("修改信息"),
        QStringLiteral("单据"),     QStringLiteral("查看引用单据"), QStringLiteral("查看引用的原始单据"),
        QStringLiteral("浏览图片"), QStringLiteral("历史维修"),     QStringLiteral("历史业务")};
    static const QSet<QString> rowEdits = {QStringLiteral("新增明细"), QStringLiteral("删除明细"),
                                           QStringLiteral("增加明细"), QStringLiteral("选择明细"),
                                           QStringLiteral("修改优惠卷明细")};
    if (looks.contains(caption))
        return Use::Look;
    if (caption == u"导出Excel" || caption == u"导出")
        return Use::Export;
    // The ending 明细 is enough to make a viewer, except for the captions in rowEdits. Those fall
    // through to None, as 新增明细 is not equal to 新增.
    if (viewers.contains(caption) || (caption.endsWith(u"明细") && !rowEdits.contains(caption)))
        return Use::Viewer;
    if (caption == u"新增" || caption == u"新单")
        return Use::New;
    return Use::None;
}

void seedFormRows(LiveServer &server)
{
    auto gate = server::gatecache::forConnection(server.account());
    // The tables the forms write and the main tables (a) of the queries they list.
    QSet<QString> seeded;
    // Names are compared in lower case, so two spellings of one table count as the same. A table
    // the catalogue lacks, or one without columns, is passed over.
    const auto seed = [&](const QString &name, QString key) {
        const gate::Catalogue::Table *t = gate->catalogue().table(name.toLower());
        if (!t || t->columns.isEmpty() || seeded.contains(name.toLower()))
            return;
        seeded.insert(name.toLower());
        const gate::Column &first = t->columns.first(); // the key, where none is declared
        // Applies only where the first column is an integer whose name ends in id; otherwise the
        // key stays empty and that column gets a value like the others.
        if (key.isEmpty() && first.type == gate::ValueType::Integer && first.name.endsWith(u"id", Qt::CaseInsensitive))
            key = first.name;
        seedRows(server, *t, key, 3);
    };
    // The forms' own tables come first because they bring a declared key. The second pass has none
    // to give, and a table seeded here is skipped there.
    for (const FormInfo &info : FormCatalogue::all())
        if (!info.table.isEmpty())
            seed(info.table, info.key);
    for (const FormInfo &info : FormCatalogue::all())
        if (const auto *e = info.query > 0 ? server::queries::Catalogue::instance().find(info.query) : nullptr)
            for (const server::queries::Alias &a : e->aliases)
                if (a.alias == u"a" && !a.table.isEmpty())
                    seed(a.table, QString());
}

} // namespace vendrel::client::testing
