// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks and device files built to harm the workstation that imports them, as the
// import windows read them: listed (the sheet box), their headings read (the template
// editor) and their sheet read (the wizards and the bill-row import), a stocktaking
// device's file read. Each is refused, with the message the windows show for it, before
// it takes the workstation's memory or holds the window up; a workbook merely large is
// not.
#include "client/common/devicefile.h"
#include "client/common/xlsxreader.h"
#include "client/dataimport/importkinds.h"
#include "client/dataimport/importrun.h"
#include "client/dataimport/importwizard.h"
#include "client/testing/zippackage.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using namespace vendrel::client;
using namespace vendrel::client::dataimport;

namespace {

const QByteArray kWorkbook =
    R"(<workbook xmlns:r="r"><sheets><sheet name="客户" r:id="rId1"/></sheets>%USE%</workbook>)";
const QByteArray kRelationships =
    R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/>%USE%</Relationships>)";
const QByteArray kShared = R"(<sst><si><t>编号</t></si><si><t>全称</t></si>%USE%</sst>)";
const QByteArray kStyles = R"(<styleSheet><cellXfs><xf numFmtId="0"/></cellXfs>%USE%</styleSheet>)";
const QByteArray kSheet = R"(<worksheet><sheetData>
    <row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>
    <row r="2"><c r="A2" t="inlineStr"><is><t>C001</t></is></c><c r="B2" t="inlineStr"><is><t>甲</t></is></c></row>
    %USE%</sheetData></worksheet>)";

// A document type declaring an entity of 4,000 characters, and a text naming it a hundred
// times where the part holds a text: the parser keeps each expansion within its own limit,
// so that such names, written in three bytes each and packed to nothing, read as
// gigabytes.
QByteArray declaring(const QByteArray &part, const QByteArray &rootName, const QByteArray &use)
{
    const QByteArray doctype = "<!DOCTYPE " + rootName + " [<!ENTITY a \"" + QByteArray(4000, 'A') + "\">]>";
    return doctype + QByteArray(part).replace("%USE%", use);
}

struct Case {
    const char *part;
    const char *root;
    const char *use; // where the part holds a text naming the entity
    bool listed;     // the sheet list does not read the part
};

QString packageFile(const QTemporaryDir &dir, const Case *hostile)
{
    const QByteArray names = QByteArray("&a;").repeated(100);
    const QVector<std::tuple<const char *, const char *, QByteArray>> parts = {
        {"xl/workbook.xml", "workbook", kWorkbook},
        {"xl/_rels/workbook.xml.rels", "Relationships", kRelationships},
        {"xl/sharedStrings.xml", "sst", kShared},
        {"xl/styles.xml", "styleSheet", kStyles},
        {"xl/worksheets/sheet1.xml", "worksheet", kSheet},
    };
    QVector<vendrel::client::testing::zip::Part> stored;
    for (const auto &[name, root, text] : parts) {
        const bool spoiled = hostile && qstrcmp(hostile->part, name) == 0;
        const QByteArray use = spoiled ? QByteArray(hostile->use).replace("%NAMES%", names) : QByteArray();
        stored.append({QString::fromLatin1(name),
                       spoiled ? declaring(text, root, use) : QByteArray(text).replace("%USE%", QByteArray())});
    }
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(vendrel::client::testing::zip::package(stored));
    return path;
}

// Runs check in a forked child whose memory is bounded, so that a read that would take
// the machine's memory fails there instead. Answers true when check answered true within
// the time; a child still running after it is ended. The parent waits on a pipe whose
// only writer is the child: it reads its end when the child has ended.
bool holdsInABoundedChild(const std::function<bool()> &check)
{
    int ended[2];
    if (::pipe(ended) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ended[0]);
        ::close(ended[1]);
        return false;
    }
    if (child == 0) {
        ::close(ended[0]);
        const rlimit most{rlim_t(3) << 30, rlim_t(3) << 30};
        ::setrlimit(RLIMIT_AS, &most);
        bool held = false;
        try {
            held = check();
        } catch (...) {
        }
        ::_exit(held ? 0 : 1);
    }
    ::close(ended[1]);
    pollfd end{ended[0], POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&end, 1, 60000);
    while (ready < 0 && errno == EINTR);
    ::close(ended[0]);
    int status = 0;
    if (ready <= 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// A path that names no regular file (a device that never ends, as a link on a stick or a
// share may name one, or a pipe, whose opening waits for a writer that never comes) is
// refused at once: as a device's file, as a workbook to list and as a sheet to read.
TEST(HostileFiles, APathThatNamesNoRegularFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("盘点.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    const QString pipe = dir.filePath(QStringLiteral("pipe.xlsx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &path : {link, pipe}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(holdsInABoundedChild([&] {
            const DeviceFile f = readDeviceText(path);
            return f.opened && f.text.isEmpty() &&
                   f.refusal == QStringLiteral("您要导入的文件不是盘点机导出的文本文件，请重新选择！");
        })) << "the device file";
        EXPECT_TRUE(holdsInABoundedChild([&] {
            QString why;
            return sheetNames(path, &why).isEmpty() && workbookRefusal(why) == kFileBad;
        })) << "the sheet list";
        EXPECT_TRUE(holdsInABoundedChild([&] {
            QString why;
            return !readImportSheet(path, QStringLiteral("客户"), &why) && workbookRefusal(why) == kFileBad;
        })) << "the sheet";
    }
}

// A part that declares a document type (no writer of workbooks declares one) is a damaged
// part: the sheet list, the headings and the sheet are refused with 您要导入的文件错误，
// 请重新选择！ wherever the part is read, and the workbook without the declaration reads.
TEST(HostileWorkbooks, APartDeclaringADocumentTypeIsADamagedFile)
{
    const Case cases[] = {
        {"xl/workbook.xml", "workbook",
         R"(<definedNames><definedName name="%NAMES%">客户!$A$1:$B$2</definedName>)"
         R"(</definedNames>)",
         false},
        {"xl/_rels/workbook.xml.rels", "Relationships", R"(<Relationship Id="rId9" Type="x/other" Target="%NAMES%"/>)",
         false},
        {"xl/sharedStrings.xml", "sst", "<si><t>%NAMES%</t></si>", true},
        {"xl/styles.xml", "styleSheet", "<numFmts><numFmt numFmtId=\"200\" formatCode=\"%NAMES%\"/></numFmts>", true},
        {"xl/worksheets/sheet1.xml", "worksheet",
         R"(<row r="3"><c r="A3" t="inlineStr"><is><t>%NAMES%</t></is></c></row>)", true},
    };
    {
        QTemporaryDir dir;
        const QString path = packageFile(dir, nullptr);
        QString why;
        EXPECT_EQ(sheetNames(path, &why), QStringList{"客户"}) << why.toStdString();
        EXPECT_EQ(sheetHeadings(path, QStringLiteral("客户"), &why), (QStringList{"编号", "全称"}));
        const auto sheet = readImportSheet(path, QStringLiteral("客户"), &why);
        ASSERT_TRUE(sheet) << why.toStdString();
        EXPECT_EQ(sheet->rows.size(), 1);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        QTemporaryDir dir;
        const QString path = packageFile(dir, &c);
        QString why;
        const QStringList names = sheetNames(path, &why);
        if (c.listed) {
            EXPECT_EQ(names, QStringList{"客户"}) << why.toStdString();
        } else {
            EXPECT_TRUE(names.isEmpty());
            EXPECT_EQ(workbookRefusal(why), kFileBad) << why.toStdString();
        }
        why.clear();
        EXPECT_TRUE(sheetHeadings(path, QStringLiteral("客户"), &why).isEmpty());
        EXPECT_EQ(workbookRefusal(why), kFileBad) << why.toStdString();
        why.clear();
        const auto sheet = readImportSheet(path, QStringLiteral("客户"), &why);
        EXPECT_FALSE(sheet) << "a cell of "
                            << (sheet && !sheet->rows.isEmpty() ? sheet->rows.last().cells.value(0).size() : 0)
                            << " characters";
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(workbookRefusal(why), kFileBad) << why.toStdString();
    }
}

// A workbook whose sheet is larger than a part the reader keeps whole (a customer list of
// some 100,000 rows) is read with its cells handed over as they are read: its sheets are
// listed too, so that the windows can offer the sheet to read, the sheet left unread.
TEST(LargeWorkbooks, AWorkbookWhoseSheetPassesSixtyFourMebibytesIsListed)
{
    constexpr int kRows = 40000;
    const QByteArray remark(1700, 'x');
    QByteArray xml = R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>编号</t></is></c>)"
                     R"(<c r="B1" t="inlineStr"><is><t>备注</t></is></c></row>)";
    xml.reserve(kRows * (remark.size() + 100));
    for (int r = 2; r <= kRows + 1; ++r) {
        const QByteArray n = QByteArray::number(r);
        xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
               "\" t=\"inlineStr\"><is><t>" + remark + "</t></is></c></row>";
    }
    xml += "</sheetData></worksheet>";
    ASSERT_GT(xml.size(), qsizetype(64) << 20);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.xlsx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vendrel::client::testing::zip::package(
            {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="客户" r:id="rId1"/>)"
                                 R"(<sheet name="说明" r:id="rId2"/></sheets></workbook>)"},
             {"xl/worksheets/sheet1.xml", xml},
             {"xl/worksheets/sheet2.xml", "<worksheet><sheetData/></worksheet>"}}));
    }
    xml.clear();
    QString why;
    EXPECT_EQ(sheetNames(path, &why), (QStringList{"客户", "说明"})) << why.toStdString();
    EXPECT_EQ(sheetHeadings(path, QStringLiteral("客户"), &why), (QStringList{"编号", "备注"})) << why.toStdString();
}

// A number format of zeros pads each whole number of its cells to as many digits as it
// has (up to the 255 characters a spreadsheet keeps), so that a package of a few hundred
// kilobytes whose every cell is a 1 so formatted read as gigabytes of zeros. The zeros a
// sheet's formats add are bounded: past them the sheet is too large, as one of too many
// cells is; a sheet's codes padded as clerks pad them read.
TEST(HostileWorkbooks, ASheetWhoseFormatsPadItsNumbersToGigabytesIsTooLarge)
{
    const auto package = [](int rows) {
        QByteArray xml = R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>编号</t></is></c></row>)";
        for (int r = 2; r <= rows + 1; ++r) {
            const QByteArray n = QByteArray::number(r);
            xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"1\"><v>1</v></c></row>";
        }
        xml += "</sheetData></worksheet>";
        return vendrel::client::testing::zip::package(
            {{"xl/workbook.xml",
              R"(<workbook xmlns:r="r"><sheets><sheet name="客户" r:id="rId1"/></sheets></workbook>)"},
             {"xl/styles.xml", "<styleSheet><numFmts><numFmt numFmtId=\"176\" formatCode=\"" + QByteArray(255, '0') +
                                   "\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"176\"/></cellXfs>"
                                   "</styleSheet>"},
             {"xl/worksheets/sheet1.xml", xml}});
    };
    QTemporaryDir dir;
    const auto written = [&](const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    QString why;
    const auto codes =
        readImportSheet(written(QStringLiteral("codes.xlsx"), package(1000)), QStringLiteral("客户"), &why);
    ASSERT_TRUE(codes) << why.toStdString();
    ASSERT_EQ(codes->rows.size(), 1000);
    EXPECT_EQ(codes->rows.last().cells.value(0), QString(254, u'0') + QLatin1Char('1'));

    const auto zeros =
        readImportSheet(written(QStringLiteral("zeros.xlsx"), package(270000)), QStringLiteral("客户"), &why);
    EXPECT_FALSE(zeros) << "a sheet of " << (zeros ? zeros->rows.size() : 0) << " rows of 255 characters";
    EXPECT_EQ(why, kXlsxTooLarge);
    EXPECT_EQ(workbookRefusal(why), kFileTooLarge);
}
