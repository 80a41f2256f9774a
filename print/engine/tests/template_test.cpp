#include "print/engine/template.h"

#include "print/engine/testing/testdata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel::report;

TEST(Template, SavesAndReadsBackUnchanged)
{
    ReportTemplate t = test::billTemplate();
    t.page.background = QByteArray("\x89PNG fake", 9);
    t.page.offsetX = 1.25;
    t.print.copies = 2;
    t.bands[3].objects[0].font.italic = true;
    const QByteArray json = serializeTemplate(t);
    QString err;
    auto back = parseTemplate(json, &err);
    ASSERT_TRUE(back) << err.toStdString();
    EXPECT_TRUE(*back == t);
    EXPECT_EQ(serializeTemplate(*back), json);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bill.json"));
    ASSERT_TRUE(saveTemplate(t, path, &err)) << err.toStdString();
    auto loaded = loadTemplate(path, &err);
    ASSERT_TRUE(loaded) << err.toStdString();
    EXPECT_TRUE(*loaded == t);
}

TEST(Template, MillimetresKeepTwoDecimals)
{
    ReportTemplate t = test::billTemplate();
    t.bands[0].objects[0].rect = QRectF(1.0 / 3, 2.005, 10.123456, 5);
    QString err;
    auto back = parseTemplate(serializeTemplate(t), &err);
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->bands[0].objects[0].rect.x(), 0.33);
    EXPECT_EQ(serializeTemplate(*back), serializeTemplate(*parseTemplate(serializeTemplate(*back), &err)));
}

TEST(Template, RefusesWhatIsNotOurs)
{
    QString err;
    EXPECT_FALSE(parseTemplate("not json", &err));
    EXPECT_FALSE(parseTemplate(R"({"format":"other","version":1})", &err));
    EXPECT_FALSE(parseTemplate(R"({"format":"vendrel-report","version":99})", &err));
    EXPECT_TRUE(err.contains(QStringLiteral("99")));
    EXPECT_FALSE(parseTemplate(R"({"format":"vendrel-report","version":1,"bands":[{"type":"nonsense"}]})", &err));
    EXPECT_TRUE(err.contains(QStringLiteral("nonsense")));
    EXPECT_FALSE(parseTemplate(R"({"format":"vendrel-report","version":1,"bands":[{"type":"masterData"}]})", &err));
    EXPECT_TRUE(err.contains(QStringLiteral("data set")));
    EXPECT_FALSE(parseTemplate(R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","height":"x"}]})", &err));
    EXPECT_FALSE(loadTemplate(QStringLiteral("/nonexistent/x.json"), &err));
}

TEST(Template, FindsObjectsWithoutRegardToCase)
{
    ReportTemplate t = test::billTemplate();
    ASSERT_NE(t.findObject(QStringLiteral("TITLE")), nullptr);
    EXPECT_EQ(t.findObject(QStringLiteral("title"))->name, QStringLiteral("Title"));
    EXPECT_EQ(t.findObject(QStringLiteral("none")), nullptr);
}

// The delivered templates are kept in the canonical form, so that the designer saves
// an unchanged template byte for byte.
TEST(Template, DeliveredTemplatesAreCanonical)
{
    QDir dir(QStringLiteral(VENDREL_TEMPLATES_DIR));
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &f : files) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QString err;
        auto t = parseTemplate(bytes, &err);
        ASSERT_TRUE(t) << f.toStdString() << ": " << err.toStdString();
        EXPECT_EQ(serializeTemplate(*t), bytes) << f.toStdString() << " is not in canonical form";
    }
}
