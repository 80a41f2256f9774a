#include "common/rowcolumns.h"

#include <gtest/gtest.h>

using namespace vendrel;

// A column of texts read, changed and cut down keeps every cell as a list of values
// kept beside it does: texts of growing length (the buffer grows under them), changes
// to longer and shorter texts, nulls, a cell of another type, then rows kept in order.
TEST(CellColumn, TextsStayWholeThroughAppendsChangesAndKeptRows)
{
    CellColumn col(FieldType::String);
    QVariantList model;
    for (int i = 0; i < 300; ++i) {
        QVariant v;
        if (i % 7 == 0)
            v = QVariant(); // null
        else if (i % 11 == 0)
            v = QVariant(qint64(i)); // kept as it is
        else
            v = QString(i % 37 + 1, QChar(i % 2 ? u'机' : u'a')) + QString::number(i);
        col.append(v);
        model << v;
    }
    for (int i = 3; i < 300; i += 5) {
        const QVariant v = i % 2 ? QVariant(QStringLiteral("改%1").arg(i)) : QVariant(QString(80, QLatin1Char('z')));
        col.set(i, v);
        model[i] = v;
    }
    col.appendText(u"最后");
    model << QStringLiteral("最后");
    const auto same = [&] {
        ASSERT_EQ(col.size(), model.size());
        for (int r = 0; r < col.size(); ++r) {
            const QVariant &want = model[r];
            EXPECT_EQ(col.isNull(r), want.isNull()) << r;
            if (!want.isNull())
                EXPECT_EQ(col.value(r), want) << r;
        }
    };
    same();
    std::vector<int> kept;
    QVariantList keptModel;
    for (int r = 0; r < int(model.size()); r += 3) {
        kept.push_back(r);
        keptModel << model[r];
    }
    col.keepRows(kept);
    model = keptModel;
    same();
    col.appendText(u"又一行");
    model << QStringLiteral("又一行");
    same();
}
