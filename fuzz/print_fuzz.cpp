// SPDX-License-Identifier: GPL-3.0-or-later
// The print templates' reader and the texts it fills in. An input that reads as a template is
// saved again (what is written must load again) and each of its texts, band conditions and
// formats is filled in from two small data sets; any other input is one text with bracketed
// expressions, filled in with each format. Nothing may crash, hang or grow without bound; a
// text that cannot be filled in throws the engine's own error.
#include "print/engine/expression.h"
#include "print/engine/template.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>

using namespace vendrel;
using namespace vendrel::report;

namespace {

const ReportData &data()
{
    static const ReportData d = [] {
        ReportData out;
        RowPacket bill;
        bill.fields = {{QStringLiteral("billcode"), FieldType::String, 20},
                       {QStringLiteral("amount"), FieldType::Decimal, 0},
                       {QStringLiteral("billdate"), FieldType::DateTime, 0},
                       {QStringLiteral("qty"), FieldType::Integer, 0},
                       {QStringLiteral("paid"), FieldType::Boolean, 0}};
        bill.rows = {{QStringLiteral("XS2026-0001"), 1234.5, QDateTime(QDate(2026, 3, 1), QTime(9, 30)), 3, true},
                     {QString(), -0.01, QVariant(), 0, false},
                     {QStringLiteral("  客户 '甲' "), 1e15, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), -7, QVariant()}};
        out.set(dataSetName(1), bill);
        out.set(dataSetName(2), bill);
        return out;
    }();
    return d;
}

void fill(const QString &text, const QString &format, bool hideZero)
{
    TextTemplate t;
    QString err;
    if (!t.parse(text, &err))
        return;
    (void)t.isLiteral();
    (void)t.readsPage();
    (void)t.referencedDataSets();
    for (int row = 0; row < 3; ++row) {
        EvalContext ctx;
        ctx.data = &data();
        ctx.row.insert(QStringLiteral("frxdbdataset1"), row);
        ctx.row.insert(QStringLiteral("frxdbdataset2"), row);
        ctx.bandDataSet.insert(QStringLiteral("masterdata1"), QStringLiteral("frxdbdataset1"));
        ctx.now = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
        ctx.page = 2;
        ctx.totalPages = 3;
        ctx.line = row + 1;
        try {
            (void)t.render(ctx, format, hideZero);
        } catch (const EvalError &) {
        }
    }
}

void evaluateOne(const QString &source)
{
    QString err;
    const ExprPtr e = parseExpression(source, &err);
    if (!e)
        return;
    (void)referencedDataSets(e);
    (void)readsPage(e);
    EvalContext ctx;
    ctx.data = &data();
    ctx.now = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    try {
        (void)evaluate(e, ctx);
    } catch (const EvalError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    QString err;
    if (const std::optional<ReportTemplate> t = parseTemplate(input, &err)) {
        const QByteArray saved = serializeTemplate(*t);
        QString again;
        if (!parseTemplate(saved, &again))
            __builtin_trap(); // the designer would write a template that no longer loads
        for (const Band &band : t->bands) {
            if (!band.condition.isEmpty())
                evaluateOne(band.condition);
            for (const ReportObject &o : band.objects) {
                if (o.type == ObjectType::Text)
                    fill(o.text, o.format, o.hideZero);
                else if (!o.text.isEmpty())
                    evaluateOne(o.text);
            }
        }
        return 0;
    }
    if (err.isEmpty())
        __builtin_trap();
    const QString text = QString::fromUtf8(input);
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        // "format|text"
        fill(text.mid(bar + 1), text.left(bar), true);
        fill(text.mid(bar + 1), text.left(bar), false);
        return 0;
    }
    for (const char *format : {"", "number:2", "number:2,", "date:yyyy-MM-dd", "datetime:yyyy-MM-dd HH:mm"})
        fill(text, QString::fromLatin1(format), false);
    evaluateOne(text);
    return 0;
}
