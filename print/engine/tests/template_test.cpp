#include "platform/testing/filelimit.h"
#include "print/engine/template.h"

#include "print/engine/testing/testdata.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vendrel::report;

TEST(Template, SavesAndReadsBackUnchanged)
{
    ReportTemplate t = test::billTemplate();
    t.page.background = QByteArray("\x89PNG fake", 9);
    t.page.offsetX = 1.25;
    t.print.copies = 2;
    t.bands[3].objects[0].font.italic = true;
    t.bands[3].columns = 2;
    t.bands[3].columnGap = 3.5;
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

// A save cut off in its middle (the disk full) is told as failed and leaves the file on
// disk as it was, never the first part of the new template alone. The save runs in a
// child process whose files may not grow past a few kilobytes, so that its write stops
// part way.
TEST(Template, ASaveCutOffInTheMiddleLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bill.json"));
    QString err;
    const ReportTemplate small = test::billTemplate();
    ASSERT_TRUE(saveTemplate(small, path, &err)) << err.toStdString();
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray was = before.readAll();
    before.close();

    ReportTemplate large = small;
    large.page.background = QByteArray(256 * 1024, 'x');
    EXPECT_EQ(vendrel::testing::savedUnderFileLimit(was.size() + 4096,
                                                    [&] {
                                                        QString why;
                                                        return saveTemplate(large, path, &why);
                                                    }),
              0)
        << "the cut-off save was told as done";
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), was);
}

// A template whose pictures make it larger than the loader reads (a high-resolution scan of
// the pre-printed form) is not saved: the file on disk stays as it was, and opens again.
TEST(Template, WhatIsTooLargeToReadBackIsNotSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bill.json"));
    const ReportTemplate t = test::billTemplate();
    QString err;
    ASSERT_TRUE(saveTemplate(t, path, &err)) << err.toStdString();

    ReportTemplate large = t;
    large.page.background = QByteArray(50 << 20, '\x7f'); // beyond 64 MB in base64
    EXPECT_FALSE(saveTemplate(large, path, &err));
    EXPECT_EQ(err, QStringLiteral("报表模板大于64MB（图片太大），不能保存"));
    auto kept = loadTemplate(path, &err);
    ASSERT_TRUE(kept) << err.toStdString();
    EXPECT_TRUE(*kept == t);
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

// What is wrong with a template is told in Chinese, naming the band or part and the
// file's own key; no sentence of English is left in the text.
TEST(Template, FaultsAreToldInChinese)
{
    const QRegularExpression english(QStringLiteral("[A-Za-z]{2,} [A-Za-z]{2,}"));
    const struct {
        const char *json, *told;
    } cases[] = {
        {"not json", "不是报表模板"},
        {R"({"format":"other","version":1})", "不是报表模板（format不是"},
        {R"({"format":"vendrel-report","version":99})", "不支持的模板版本99"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"nonsense"}]})",
         "第1个带区：未知的带区类型“nonsense”"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","height":"x"}]})", "“height”不是数值"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","height":-1}]})", "“height”为-1毫米"},
        {R"({"format":"vendrel-report","version":1,"page":{"width":10,"left":6,"right":6}})", "页面：纸张小于页边距"},
        {R"({"format":"vendrel-report","version":1,"fontSize":5000})", "模板：字号5000超出"},
        {R"({"format":"vendrel-report","version":1,"print":{"copies":0}})", "打印设置：“copies”应为1到999的整数"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"groupHeader","name":"G1"}]})",
         "G1：分组头必须指定分组条件"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","objects":[{"type":"blob"}]}]})",
         "未知的对象类型“blob”"},
    };
    for (const auto &c : cases) {
        QString err;
        EXPECT_FALSE(parseTemplate(c.json, &err)) << c.json;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.told))) << c.json << ": " << err.toStdString();
        EXPECT_FALSE(english.match(err).hasMatch()) << err.toStdString();
    }
    QString err;
    EXPECT_FALSE(loadTemplate(QStringLiteral("/nonexistent/x.json"), &err));
    EXPECT_EQ(err, QStringLiteral("不能读取文件：/nonexistent/x.json"));
}

// A part of a damaged template that is not of its kind (a list that is no list, settings
// that are no settings) is refused with where it is, as a value of the wrong kind is:
// read as absent, it gave a report without its bands, objects or page setup and no word.
TEST(Template, PartsOfTheWrongKindAreRefused)
{
    const struct {
        const char *json, *told;
    } cases[] = {
        {R"({"format":"vendrel-report","version":1,"bands":"summary"})", "模板：“bands”应为JSON数组"},
        {R"({"format":"vendrel-report","version":1,"page":[210,297]})", "模板：“page”应为JSON对象"},
        {R"({"format":"vendrel-report","version":1,"print":"default"})", "模板：“print”应为JSON对象"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary"},"pageFooter"]})",
         "第2个带区：应为JSON对象"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","name":"S","objects":{"type":"text"}}]})",
         "S：“objects”应为JSON数组"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","name":"S","objects":[{"type":"text"},7]}]})",
         "S：第2个对象应为JSON对象"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","name":"S","objects":[{"name":"T","font":"宋体"}]}]})",
         "S T：“font”应为JSON对象"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","name":"S","autoExclude":"id"}]})",
         "S：“autoExclude”应为JSON数组"},
        {R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","name":"S","autoExclude":["id",3]}]})",
         "S：“autoExclude”应为文字的JSON数组"},
    };
    for (const auto &c : cases) {
        QString err;
        EXPECT_FALSE(parseTemplate(c.json, &err)) << c.json;
        EXPECT_EQ(err.toStdString(), c.told) << c.json;
    }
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
    EXPECT_TRUE(err.contains(QStringLiteral("数据带区必须指定数据集")));
    EXPECT_FALSE(parseTemplate(R"({"format":"vendrel-report","version":1,"bands":[{"type":"summary","height":"x"}]})", &err));
    EXPECT_FALSE(loadTemplate(QStringLiteral("/nonexistent/x.json"), &err));

    // A file far larger than any template is refused before it is read whole.
    QTemporaryDir dir;
    QFile huge(dir.filePath(QStringLiteral("huge.json")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(65) << 20)); // sparse: no disk is used
    huge.close();
    EXPECT_FALSE(loadTemplate(huge.fileName(), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("不是报表模板"))) << err.toStdString();
}

// A damaged or hostile file: a version that is no whole number, sizes a page, a printer
// or the preview cannot hold, counts no int holds. Each is refused with a message that
// names the value; nothing of it reaches the layout or the printer.
TEST(Template, RefusesDamagedVersionsAndSizesWithAMessage)
{
    struct Case {
        const char *body; // inside {"format":"vendrel-report", ...}
        const char *said; // part of the message
    };
    const Case cases[] = {
        {R"("version":1.5)", "1.5"},
        {R"("version":1e300)", "1e+300"},
        {R"("version":"1")", "（无）"},
        {R"("version":0)", "版本0"},
        {R"("version":1,"page":{"width":1e7,"height":297})", "“width”为1e+07毫米"},
        {R"("version":1,"page":{"height":-5})", "“height”为-5毫米"},
        {R"("version":1,"page":{"left":-1})", "“left”"},
        {R"("version":1,"page":{"offsetX":1e9})", "“offsetX”"},
        {R"("version":1,"fontSize":1e7)", "字号1e+07"},
        {R"("version":1,"print":{"copies":1e9})", "“copies”应为1到999的整数"},
        {R"("version":1,"print":{"copies":2.5})", "“copies”"},
        {R"("version":1,"bands":[{"type":"summary","height":1e9}])", "“height”为1e+09毫米"},
        {R"("version":1,"bands":[{"type":"summary","height":-3}])", "“height”为-3毫米"},
        {R"("version":1,"bands":[{"type":"summary","autoColumns":1e12}])", "“autoColumns”"},
        {R"("version":1,"bands":[{"type":"summary","columns":2}])", "只有数据带区可以分栏"},
        {R"("version":1,"bands":[{"type":"masterData","dataSet":"frxDBDataset1","columns":0}])", "“columns”"},
        {R"("version":1,"bands":[{"type":"masterData","dataSet":"frxDBDataset1","columns":21}])", "“columns”"},
        {R"("version":1,"bands":[{"type":"masterData","dataSet":"frxDBDataset1","columns":2.5}])", "“columns”"},
        {R"("version":1,"bands":[{"type":"masterData","dataSet":"frxDBDataset1","columnGap":-1}])", "“columnGap”"},
        {R"("version":1,"bands":[{"type":"masterData","dataSet":"frxDBDataset1","columns":3,"columnGap":95}])",
         "页面放不下3栏"},
        {R"("version":1,"bands":[{"type":"summary","objects":[{"type":"text","w":1e12}]}])", "“w”为1e+12毫米"},
        {R"("version":1,"bands":[{"type":"summary","objects":[{"type":"text","x":-1e6}]}])", "“x”"},
        {R"("version":1,"bands":[{"type":"summary","objects":[{"type":"text","font":{"size":1e7}}]}])", "字号"},
        {R"("version":1,"bands":[{"type":"summary","objects":[{"type":"line","lineWidth":1e9}]}])", "“lineWidth”"},
        {R"("version":1,"bands":[{"type":"summary","objects":[{"type":"text","frameWidth":-1}]}])", "“frameWidth”"},
    };
    for (const Case &c : cases) {
        const QByteArray json = QByteArray(R"({"format":"vendrel-report",)") + c.body + "}";
        QString err;
        EXPECT_FALSE(parseTemplate(json, &err)) << c.body;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.said))) << c.body << " said: " << err.toStdString();
    }

    // What a real form needs stays readable: a long roll, a line drawn up and to the left,
    // a calibration offset.
    QString err;
    auto t = parseTemplate(R"({"format":"vendrel-report","version":1,"page":{"width":80,"height":2000,"offsetX":-3},
        "print":{"copies":3},"bands":[{"type":"summary","height":2000,"autoColumns":4,"objects":[
        {"type":"line","x":50,"y":20,"w":-40,"h":-10,"lineWidth":0.5}]}]})",
                           &err);
    ASSERT_TRUE(t) << err.toStdString();
    EXPECT_EQ(t->print.copies, 3);
    EXPECT_EQ(t->bands[0].objects[0].rect.width(), -40);

    // Nesting deeper than JSON allows is a message too, not a crash.
    const QByteArray deep = QByteArray(R"({"format":"vendrel-report","version":1,"bands":)") + QByteArray(100000, '[') +
                            QByteArray(100000, ']') + "}";
    EXPECT_FALSE(parseTemplate(deep, &err));
    EXPECT_FALSE(err.isEmpty());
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
