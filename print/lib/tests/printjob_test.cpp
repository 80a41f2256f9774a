/*
 * Runs print jobs end to end over a temporary program folder and an in-memory data source, and
 * checks the outcome's status and message, the requests made and the files written. A job test
 * builds a Folder first, because that creates the configuration database and the bill template,
 * then hands args(), a FakeSource and Folder::env() to runPrintJob. The source records what the
 * job asked for, so a test can tell a refusal before fetching from one after it. The last two
 * tests leave the job out and lay out the delivered templates directly over generated data.
 */
#include "print/lib/printjob.h"

#include "billdata.h"
#include "servicedata.h"

#include "platform/db/database.h"
#include "print/engine/layout.h"
#include "print/engine/testing/testdata.h"

#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::print;
using report::PrintDataRequest;

namespace {

// Hands out the rows of its data sets as the server would, a bounded request no more
// than it asks for, and counts the rows handed out and the bound of each request (-1:
// none).
class FakeSource : public report::PrintDataSource {
public:
    // Requests in the order they came, a refused one included, so an empty list proves that the
    // job stopped before fetching.
    QVector<PrintDataRequest> requests;
    // Runs parallel to requests: bounds[i] belongs to requests[i].
    QVector<qsizetype> bounds;
    // Summed over all requests; a request refused through failAt adds nothing.
    qsizetype rowsHandedOut = 0;
    report::ReportData data = report::test::billData(5);
    // Zero-based index of the request to refuse. Request indexes start at 0, so -1 refuses none.
    int failAt = -1;
    bool fetch(const PrintDataRequest &req, RowPacket *rows, QString *err) override
    {
        return handOut(req, -1, rows, err);
    }
    // Sets *more only after a successful hand-out: a data set of 200 rows asked for at most 94
    // gives 94 rows and true, one of exactly 94 rows gives 94 and false. A data set that is not
    // held gives false.
    bool fetchAtMost(const PrintDataRequest &req, qsizetype maxRows, RowPacket *rows, bool *more, QString *err) override
    {
        if (!handOut(req, maxRows, rows, err))
            return false;
        // Request indexes count from 0 and data set names from 1, hence the + 1 here and in
        // handOut.
        const RowPacket *p = data.find(report::dataSetName(req.index + 1));
        *more = p && p->rows.size() > maxRows;
        return true;
    }

private:
    // Common path of both fetches. A negative maxRows means no bound, which is how fetch gets
    // whole data sets.
    bool handOut(const PrintDataRequest &req, qsizetype maxRows, RowPacket *rows, QString *err)
    {
        // Recorded before the refusal below, so that a failed request still shows up in the test's
        // counts.
        requests << req;
        bounds << maxRows;
        if (req.index == failAt) {
            *err = QStringLiteral("服务器拒绝");
            return false;
        }
        // A data set that is not held is no error: rows stays as the caller passed it and the
        // request succeeds.
        if (const RowPacket *p = data.find(report::dataSetName(req.index + 1))) {
            rows->fields = p->fields;
            // The bound is cut to the size because first() must not be asked for more elements
            // than the vector has.
            rows->rows = maxRows < 0 ? p->rows : p->rows.first(std::min(maxRows, qsizetype(p->rows.size())));
        }
        rowsHandedOut += rows->rows.size();
        return true;
    }
};

// A program folder with print.mdb and the bill template as report 201.
struct Folder {
    // Removes the folder with all its contents on destruction, so a Folder has to live until the
    // test has read its output files.
    QTemporaryDir dir;
    // The folder Print must exist before the template can be saved into it. EXPECT is used because
    // the ASSERT macros of gtest return from the function and cannot stand in a constructor.
    Folder()
    {
        QString err;
        EXPECT_TRUE(PrintConfigStore::open(dir.path(), &err)) << err.toStdString();
        QDir().mkpath(dir.filePath(QStringLiteral("Print")));
        EXPECT_TRUE(report::saveTemplate(report::test::billTemplate(),
                                         templateFilePath(dir.path(), QStringLiteral("ss_sale_out.json")), &err));
    }
    // Opens a connection of its own under a unique name on each call, so a test can change the
    // configuration between two jobs; the next job over the folder sees the change.
    void sql(const QString &s)
    {
        auto c = db::Connection::open({db::Backend::SQLite, configFilePath(dir.path())}, db::uniqueConnectionName("t"));
        c->exec(s);
    }
    // An empty output sends the job to the printer, or to the preview or designer if the args ask
    // for them. With interactive off no window can open, so those paths end in a status the tests
    // can check. Clock and maxPages keep their defaults unless the test sets them.
    PrintEnvironment env(const QString &output = {}) const
    {
        PrintEnvironment e;
        e.folder = dir.path();
        e.outputFile = output;
        e.interactive = false;
        return e;
    }
};

// The reportNo is the RecID of the row in PrintConfig; 201 is the one whose template Folder saves.
// No fax is set, so the printed contact line must show its label with nothing after it.
PrintArgs args(int reportNo = 201)
{
    PrintArgs a;
    a.company = QStringLiteral("维德家电");
    a.phone = QStringLiteral("0571-1234567");
    a.zip = QStringLiteral("310000");
    a.address = QStringLiteral("杭州市");
    a.saleRemark = QStringLiteral("货物当面点清");
    a.operatorId = 7;
    a.billId = 42;
    a.text = QStringLiteral("XS-001");
    a.reportNo = reportNo;
    return a;
}

} // namespace

TEST(PrintJob, RequestsFollowTheDefinition)
{
    PrintDefinition d;
    d.flag1 = 4;
    d.flag2 = 500;
    const PrintArgs a = args();
    // The number of data sets is qty held within 1 to 5: 0 and -3 still give one request, 3 gives
    // three, and 9 gives five.
    for (auto [qty, sets] : {std::pair{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {5, 5}, {9, 5}}) {
        d.qty = qty;
        const auto reqs = dataRequests(a, d);
        ASSERT_EQ(reqs.size(), sets) << "qty " << qty;
        for (int i = 0; i < reqs.size(); ++i) {
            // Only the index differs between the requests of one job; the definition's two flags,
            // the bill id, the text and the operator repeat in each.
            EXPECT_EQ(reqs[i], (PrintDataRequest{4, 500, i, 42, QStringLiteral("XS-001"), 7}));
            // The array form has seven strings in a fixed order, numbers written as decimal text,
            // and ends in an empty one.
            EXPECT_EQ(reqs[i].toArray(), (QStringList{"4", "500", QString::number(i), "42", "XS-001", "7", ""}));
        }
    }
}

TEST(PrintJob, NamedTexts)
{
    PrintDefinition d;
    d.mydefineName = QStringLiteral("销售出库单");
    PrintArgs a;
    a.zip = QStringLiteral("310000");
    a.address = QStringLiteral("杭州");
    // The company is still empty here, so Title is the definition's name alone; further down the
    // name is cleared and Title is the company alone. With both set they are joined without a
    // space.
    auto t = namedTexts(a, d);
    EXPECT_EQ(t.value(QStringLiteral("Title")), QStringLiteral("销售出库单"));
    // The labels for phone and fax stay although their values are empty, and nothing separates one
    // part from the next.
    EXPECT_EQ(t.value(QStringLiteral("Myinfo")), QStringLiteral("联系电话：传真：邮编：310000地址：杭州"));
    a.company = QStringLiteral("维德");
    d.mydefineName.clear();
    EXPECT_EQ(namedTexts(a, d).value(QStringLiteral("Title")), QStringLiteral("维德"));
}

TEST(PrintJob, WritesTheBillToPdf)
{
    Folder f;
    FakeSource src;
    const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
    const PrintOutcome o = runPrintJob(args(), src, f.env(pdf));
    ASSERT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
    // Report 201 asks for two data sets, the bill's header and its rows.
    EXPECT_EQ(src.requests.size(), 2);
    EXPECT_EQ(src.requests[0].kind, 1);
    EXPECT_EQ(src.requests[0].flag2, 201);
    // Only shows that more than an empty shell was written; what the pages say is checked through
    // pdftotext below.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    // Without the tool the test ends here and passes on the checks above, instead of being skipped
    // as a whole.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return;
    QProcess p;
    // The dash makes pdftotext write to its standard output, which is read below, instead of to a
    // file.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished();
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("维德家电销售出库单"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("联系电话：0571-1234567传真：邮编：310000地址：杭州市")));
    EXPECT_TRUE(text.contains(QStringLiteral("货物当面点清")));
    // The total in words: 37 yuan and 5 jiao, that is 37.50.
    EXPECT_TRUE(text.contains(QStringLiteral("大写：叁拾柒圆伍角")));
}

// The print date and time come from the caller's clock, not from the machine's: a bill
// printed under a clock standing on a day shows that day and time in every form a
// template writes them.
TEST(PrintJob, ThePrintTimeIsTheCallersClock)
{
    // Every check of this test reads the PDF's text, so without the tool there is nothing to test
    // and it is skipped at once.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Folder f;
    report::ReportTemplate t = report::test::billTemplate();
    // The added text starts at 15 and is 6 high, so it ends at 21 and fits the band's new height
    // of 22.
    t.bands[0].height = 22; // the report title, which gets a line more
    t.bands[0].objects << report::test::text(QStringLiteral("PrintedAt"), 0, 15, 190, 6,
                                             QStringLiteral("打印时间：[Now] 日期[Date] 时刻[Time]"));
    QString err;
    // Replaces the template that Folder saved under the same name, so report 201 prints the
    // changed one.
    ASSERT_TRUE(report::saveTemplate(t, templateFilePath(f.dir.path(), QStringLiteral("ss_sale_out.json")), &err))
        << err.toStdString();
    // The first moment has one-digit parts, which must come out padded as 07:08:09; the second
    // lies just before the turn of a year. Neither can be mistaken for the machine's own time.
    const QDateTime moments[] = {QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)),
                                 QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))};
    for (const QDateTime &at : moments) {
        SCOPED_TRACE(at.toString(Qt::ISODate).toStdString());
        // Both passes write the same file, so the second one also needs the job to replace an
        // existing output.
        const QString pdf = f.dir.filePath(QStringLiteral("at.pdf"));
        PrintEnvironment env = f.env(pdf);
        env.clock = [at] { return at; };
        FakeSource src;
        const PrintOutcome o = runPrintJob(args(), src, env);
        ASSERT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // For the first moment this is 2031-05-06 07:08:09 in full, then 2031-05-06 and 07:08:09
        // on their own.
        const QString expected =
            QStringLiteral("打印时间：%1 日期%2 时刻%3")
                .arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), at.toString(QStringLiteral("yyyy-MM-dd")),
                     at.toString(QStringLiteral("HH:mm:ss")));
        EXPECT_TRUE(text.contains(expected)) << text.toStdString();
    }
}

TEST(PrintJob, TheDataSetCountComesFromTheDefinition)
{
    Folder f;
    f.sql(QStringLiteral("update PrintConfig set qty=9 where RecID=201"));
    FakeSource src;
    EXPECT_EQ(runPrintJob(args(), src, f.env(f.dir.filePath(QStringLiteral("a.pdf")))).status, PrintStatus::Ok);
    // An ASSERT, because the loop below indexes five entries and would run past the end of a
    // shorter list.
    ASSERT_EQ(src.requests.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(src.requests[i].index, i);
}

// The blocks share one folder, and later ones build on what earlier ones left there, so their
// order matters. Each has its own source, which starts with no requests, and none may leave a PDF
// behind.
TEST(PrintJob, FailuresAreReportedNeverTakenAsPrinted)
{
    Folder f;
    const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
    {
        FakeSource src;
        // The first data set is delivered and the second refused, so the job must give up although
        // it already holds part of its data.
        src.failAt = 1;
        const PrintOutcome o = runPrintJob(args(), src, f.env(pdf));
        EXPECT_EQ(o.status, PrintStatus::DataFailed);
        EXPECT_TRUE(o.message.contains(QStringLiteral("服务器拒绝"))) << o.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    {
        FakeSource src;
        // No definition has this number, so the job ends at the lookup, before any request.
        const PrintOutcome o = runPrintJob(args(4242), src, f.env(pdf));
        EXPECT_EQ(o.status, PrintStatus::NoDefinition);
        EXPECT_TRUE(src.requests.isEmpty());
    }
    {
        FakeSource src;
        const PrintOutcome o = runPrintJob(args(202), src, f.env(pdf)); // its template is not in Print
        EXPECT_EQ(o.status, PrintStatus::NoTemplate);
        EXPECT_TRUE(o.message.contains(QStringLiteral("报表文件不存在或丢失！")));
        EXPECT_TRUE(src.requests.isEmpty()) << "nothing is fetched for a report that cannot be printed";
    }
    {
        // A definition that names no template file ends like one whose file is missing.
        f.sql(QStringLiteral("update PrintConfig set PrintFile='' where RecID=203"));
        FakeSource src;
        EXPECT_EQ(runPrintJob(args(203), src, f.env(pdf)).status, PrintStatus::NoTemplate);
    }
    {
        // Puts a file that is not valid JSON where report 202 looks for its template. This has to
        // follow the block above that expects the file to be missing; the same report now ends as
        // BadTemplate instead of NoTemplate.
        QFile bad(templateFilePath(f.dir.path(), QStringLiteral("ss_sale_back.json")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("{ broken");
        bad.close();
        FakeSource src;
        EXPECT_EQ(runPrintJob(args(202), src, f.env(pdf)).status, PrintStatus::BadTemplate);
    }
    {
        FakeSource src;
        RowPacket other;
        other.fields = {{QStringLiteral("other"), FieldType::Integer, 0}};
        other.rows = {{1}};
        // Both fetches succeed here, and the mismatch only shows when the template is applied to
        // the rows. The message must name the missing field.
        src.data.set(report::dataSetName(2), other); // rows without the fields the template reads
        const PrintOutcome o = runPrintJob(args(), src, f.env(pdf));
        EXPECT_EQ(o.status, PrintStatus::BadTemplate);
        EXPECT_TRUE(o.message.contains(QStringLiteral("goodsname"))) << o.message.toStdString();
    }
    {
        FakeSource src;
        // Definition, template and data are all in order; only the writing of the file can fail.
        const PrintOutcome o = runPrintJob(args(), src, f.env(QStringLiteral("/nonexistent/dir/out.pdf")));
        EXPECT_EQ(o.status, PrintStatus::PrintFailed);
    }
    {
        PrintEnvironment env = f.env();
        env.folder = f.dir.filePath(QStringLiteral("nope"));
        FakeSource src;
        EXPECT_EQ(runPrintJob(args(), src, env).status, PrintStatus::NoConfig);
    }
    {
        FakeSource src;
        PrintArgs a = args();
        // A preview needs a window, which the non-interactive environment of Folder does not give.
        a.preview = true;
        EXPECT_EQ(runPrintJob(a, src, f.env()).status, PrintStatus::PrintFailed) << "no window can be shown";
    }
}

// A print past the pages one print may have is neither shown, printed nor written: the
// clerk is told the bound and what to do. Within it the same rows print.
TEST(PrintJob, APrintOfTooManyPagesIsRefusedWithTheBound)
{
    Folder f;
    const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
    // 90 rows are within what two pages' rows could be (94) but take three pages: the
    // layout's own bound refuses them.
    struct Case {
        int maxPages;
        int rows;
        bool printed;
    } const cases[] = {{kMaxPrintPages, 200, true}, {2, 200, false}, {2, 90, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.maxPages);
        SCOPED_TRACE(c.rows);
        FakeSource src;
        src.data = report::test::billData(c.rows);
        PrintEnvironment env = f.env(pdf);
        env.maxPages = c.maxPages;
        const PrintOutcome o = runPrintJob(args(), src, env);
        if (c.printed) {
            EXPECT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
            // Removing the file proves it was written and clears the way for the next cases, which
            // expect no file.
            EXPECT_TRUE(QFile::remove(pdf));
        } else {
            EXPECT_EQ(o.status, PrintStatus::PrintFailed);
            // Both ways of refusal must give the same message, with the bound of this case, 2, in
            // it.
            EXPECT_EQ(o.message, QStringLiteral("报表超过2页，页数太多，不能预览或打印。请缩小查询范围后分批打印。"));
            EXPECT_FALSE(QFileInfo::exists(pdf));
            // One header row plus the rows up to the bound: 1 + 94 = 95 for 200 rows, and 1 + 90 =
            // 91 for 90 rows, which are read in full.
            EXPECT_EQ(src.rowsHandedOut, 1 + std::min(c.rows, 94));
        }
    }
}

// A print whose rows cannot fit in the pages one print may have is refused before they
// are read: the job asks for no more rows of a data set than its master band can place on
// those pages, and a data set that holds more ends the job with the bound's message, in
// print, preview, file output and design alike, nothing written and nothing laid out.
TEST(PrintJob, RowsPastWhatThePagesCanShowAreNeverRead)
{
    Folder f;
    const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
    const report::ReportData customers = report::test::billData(100000);
    const qsizetype most = *report::mostRowsShown(report::test::billTemplate(), report::dataSetName(2), kMaxPrintPages);
    // Guards the fixture: if the pages could hold all 100000 rows, no case below would reach the
    // bound.
    ASSERT_LT(most, 100000);
    // The designer case ends as Cancelled because no designer can open here, yet it must read no
    // more rows than the others.
    struct Case {
        const char *what;
        bool preview;
        int mode;
        QString output;
        PrintStatus status;
    } const cases[] = {
        {"to a file", false, 0, pdf, PrintStatus::PrintFailed},
        {"on the printer", false, 0, QString(), PrintStatus::PrintFailed},
        {"in the preview", true, 0, QString(), PrintStatus::PrintFailed},
        {"in the designer (no screen here)", false, 1, QString(), PrintStatus::Cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeSource src;
        src.data = customers;
        PrintArgs a = args();
        a.preview = c.preview;
        a.mode = c.mode;
        const PrintOutcome o = runPrintJob(a, src, f.env(c.output));
        EXPECT_EQ(o.status, c.status);
        if (c.status == PrintStatus::PrintFailed)
            EXPECT_EQ(o.message,
                      QStringLiteral("报表超过1000页，页数太多，不能预览或打印。请缩小查询范围后分批打印。"));
        EXPECT_EQ(src.bounds, (QVector<qsizetype>{-1, most})) << "the header is read whole, the rows up to the bound";
        // The header's one row plus the bound. The rows beyond it are known only through the
        // source's more flag, never handed out.
        EXPECT_EQ(src.rowsHandedOut, 1 + most);
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

// A print that fits reads every row and prints the same pages as when nothing bounded
// what it read, at the page bound too.
TEST(PrintJob, APrintThatFitsPrintsTheSamePagesAsAnUnboundedOne)
{
    Folder f;
    struct Case {
        int rows;
        int maxPages;
    } const cases[] = {{3, 1}, {70, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        // Runs one job that writes its pages as PNG files, and returns their bytes in the order of
        // the file names. The checks inside are EXPECT, since an ASSERT cannot return from a
        // lambda that has a result.
        const auto pages = [&](int maxPages, const QString &name, FakeSource &src) {
            src.data = report::test::billData(c.rows);
            PrintEnvironment env = f.env(f.dir.filePath(name + QStringLiteral(".png")));
            // A bound of 0 means none: the job then reads both data sets whole, as the bounds
            // checked below show.
            env.maxPages = maxPages;
            // A fixed clock keeps the two runs from differing by the time printed on them; the
            // pages are compared byte by byte.
            env.clock = [] { return QDateTime(QDate(2030, 3, 4), QTime(5, 6, 7)); };
            const PrintOutcome o = runPrintJob(args(), src, env);
            EXPECT_EQ(o.status, PrintStatus::Ok) << o.message.toStdString();
            QVector<QByteArray> out;
            for (const QFileInfo &fi :
                 QDir(f.dir.path()).entryInfoList({name + QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
                QFile file(fi.filePath());
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                out << file.readAll();
                file.close();
                // Removed once read, so that no page of this run is left in the folder for a later
                // one to pick up.
                file.remove();
            }
            return out;
        };
        FakeSource unbounded, bounded;
        const QVector<QByteArray> before = pages(0, QStringLiteral("all"), unbounded);
        // Makes sure that the case sits right at its bound, 3 rows on one page and 70 on two; with
        // a page to spare the comparison would prove less.
        ASSERT_EQ(before.size(), c.maxPages) << "the fixture fills the pages of its bound";
        EXPECT_EQ(pages(c.maxPages, QStringLiteral("bounded"), bounded), before);
        EXPECT_EQ(unbounded.bounds, (QVector<qsizetype>{-1, -1}));
        EXPECT_EQ(bounded.bounds[1],
                  *report::mostRowsShown(report::test::billTemplate(), report::dataSetName(2), c.maxPages));
        EXPECT_EQ(bounded.rowsHandedOut, 1 + c.rows);
    }
}

// A definition whose template file name leads out of the folder Print is refused before
// anything is fetched: a template there is not printed, and the designer, which saves to
// the file it opened, is not opened on it.
TEST(PrintJob, TheTemplateIsReadOnlyFromTheFolderPrint)
{
    Folder f;
    QString err;
    // Lies beside the folder Print, not in it. It is a valid template, so the refusal can only
    // come from where it is.
    const QString outside = f.dir.filePath(QStringLiteral("outside.json"));
    ASSERT_TRUE(report::saveTemplate(report::test::billTemplate(), outside, &err)) << err.toStdString();
    const QString pdf = f.dir.filePath(QStringLiteral("out.pdf"));
    // One name climbs out of Print by a relative path, the other is absolute.
    for (const QString &name : {QStringLiteral("../outside.json"), outside}) {
        f.sql(QStringLiteral("update PrintConfig set PrintFile='%1' where RecID=201").arg(name));
        // Mode 0 prints and mode 1 opens the designer; both must refuse the name in the same way.
        for (int mode : {0, 1}) {
            FakeSource src;
            PrintArgs a = args();
            a.mode = mode;
            const PrintOutcome o = runPrintJob(a, src, f.env(pdf));
            EXPECT_EQ(o.status, PrintStatus::NoTemplate) << name.toStdString() << " mode " << mode;
            EXPECT_TRUE(o.message.contains(QStringLiteral("报表文件不存在或丢失！"))) << o.message.toStdString();
            EXPECT_TRUE(src.requests.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }
    }
}

TEST(PrintJob, DesignModeFetchesTheDataFirst)
{
    Folder f;
    FakeSource src;
    PrintArgs a = args();
    a.mode = 1;
    const PrintOutcome o = runPrintJob(a, src, f.env());
    // The fetch comes before the attempt to open the designer, so both requests are made even
    // though the job then ends as cancelled.
    EXPECT_EQ(src.requests.size(), 2) << "the designer offers the fields of the fetched data sets";
    EXPECT_EQ(o.status, PrintStatus::Cancelled) << "no designer without a screen";
}

TEST(PrintJob, WithoutAPrinterThePrintFails)
{
    // With a printer present the job could succeed and put paper out, so the test runs only where
    // there is none.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    Folder f;
    FakeSource src;
    const PrintOutcome o = runPrintJob(args(), src, f.env());
    EXPECT_EQ(o.status, PrintStatus::PrintFailed);
    EXPECT_TRUE(o.message.contains(QStringLiteral("打印失败"))) << o.message.toStdString();
}

// Every delivered template lays out over data sets of the shape its print kind delivers.
// The bound on the rows read is sound for every delivered template: for each data set
// whose rows its pages bound, one row past the bound never lays out within those pages,
// so no print that fits is ever refused for its rows.
TEST(PrintJob, NoDeliveredPrintThatFitsIsRefusedForItsRows)
{
    // Two pages keep the generated data small while still making each layout break across pages.
    constexpr int kPages = 2;
    int bounded = 0;
    for (const PrintDefinition &d : deliveredDefinitions()) {
        QString err;
        auto t = report::loadTemplate(QStringLiteral(VENDREL_TEMPLATES_DIR "/") + d.printFile, &err);
        ASSERT_TRUE(t) << err.toStdString();
        for (int k = 1; k <= report::kMaxDataSets; ++k) {
            // No value means that the pages set no limit to this data set's rows; there is then
            // nothing to check.
            const std::optional<qsizetype> most = report::mostRowsShown(*t, report::dataSetName(k), kPages);
            if (!most)
                continue;
            SCOPED_TRACE(d.printFile.toStdString() + " data set " + std::to_string(k));
            ++bounded;
            // The smallest count that must not fit: a bound of 94 is tried with 95 rows.
            const int rows = int(*most) + 1;
            // The bill layouts' rows are their data set 2, the lists' their data set 1;
            // the service layouts' data sets each hold rows of their own columns; other
            // layouts read rows of any columns, one in each data set but the bounded one.
            std::optional<report::ReportData> data = test::serviceLayoutData(d.flag2, k, rows);
            if (!data && k == test::billLayoutRowsSet(d.flag2))
                data = test::billLayoutData(d.flag2, rows);
            if (!data) {
                data = report::ReportData{};
                for (int j = 1; j <= report::kMaxDataSets; ++j) {
                    RowPacket p;
                    p.fields = {{QStringLiteral("billid"), FieldType::Integer, 0},
                                {QStringLiteral("name"), FieldType::String, 50}};
                    for (int i = 1; i <= (j == k ? rows : 1); ++i)
                        p.rows.append({i, QStringLiteral("甲%1").arg(i)});
                    data->set(report::dataSetName(j), p);
                }
            }
            report::LayoutOptions o;
            o.objectTexts = namedTexts(args(), d);
            o.maxPages = kPages;
            bool tooMany = false;
            EXPECT_FALSE(report::layoutReport(*t, *data, o, &err, &tooMany));
            // The flag tells a refusal for too many pages from any other layout failure, such as a
            // missing field, which would also return nothing.
            EXPECT_TRUE(tooMany) << err.toStdString();
        }
    }
    // Keeps the test from passing with little checked, should mostRowsShown stop giving bounds for
    // the templates.
    EXPECT_GT(bounded, 30) << "the lists and bills read their rows bounded";
}

TEST(PrintJob, DeliveredTemplatesLayOut)
{
    const QStringList waybillFields{"collectioncountry", "collectionprovince", "collectioncity", "collectiondistrict",
                                    "collectionadr",     "collectionlinkman",  "collectionzip",  "collectionphone",
                                    "mailingcountry",    "mailingprovince",    "mailingcity",    "mailingdistrict",
                                    "mailingadr",        "mailinglinkman",     "mailingzip",     "mailingphone"};
    for (const PrintDefinition &d : deliveredDefinitions()) {
        QString err;
        auto t = report::loadTemplate(QStringLiteral(VENDREL_TEMPLATES_DIR "/") + d.printFile, &err);
        ASSERT_TRUE(t) << err.toStdString();
        // The bill layouts name the columns of their server's data sets.
        std::optional<report::ReportData> bill = test::billLayoutData(d.flag2, 2);
        // Bill data is tried first, then service data with two rows in the data set that holds the
        // layout's rows. If neither knows the number, the loop below fills the definition's qty
        // data sets with generic columns.
        if (!bill)
            bill = test::serviceLayoutData(d.flag2, test::serviceLayoutRowsSet(d.flag2), 2);
        report::ReportData data = bill.value_or(report::ReportData{});
        for (int k = 1; k <= d.qty && !bill; ++k) {
            RowPacket p;
            if (d.flag1 == 10) {
                for (const QString &f : waybillFields)
                    p.fields.append({f, FieldType::String, 50});
                p.fields.append({QStringLiteral("billdate"), FieldType::Date, 0});
                // Every text column gets the same value, so the address built from country,
                // province, city and district reads 北京 four times in a row, which is checked
                // below.
                QVector<QVariant> row(waybillFields.size(), QStringLiteral("北京"));
                row << QDate(2024, 5, 1);
                p.rows = {row};
            } else {
                p.fields = {{QStringLiteral("billid"), FieldType::Integer, 0},
                            {QStringLiteral("billcode"), FieldType::String, 20},
                            {QStringLiteral("name"), FieldType::String, 50},
                            {QStringLiteral("amount"), FieldType::Decimal, 0}};
                p.rows = {{1, QStringLiteral("B-1"), QStringLiteral("甲"), 12.5}, {2, QStringLiteral("B-2"), QStringLiteral("乙"), 3}};
            }
            data.set(report::dataSetName(k), p);
        }
        report::LayoutOptions o;
        o.objectTexts = namedTexts(args(), d);
        auto laid = report::layoutReport(*t, data, o, &err);
        ASSERT_TRUE(laid) << d.printFile.toStdString() << ": " << err.toStdString();
        EXPECT_GE(laid->pages.size(), 1);
        QStringList texts;
        // The lines of an item are joined without a gap, so a text that wrapped still matches; the
        // bar between items keeps a match from running over two of them.
        for (const report::LaidItem &i : laid->pages[0].items)
            texts << i.lines.join(QString());
        const QString all = texts.join(u'|');
        if (d.flag1 == 10)
            EXPECT_TRUE(all.contains(QStringLiteral("北京北京北京北京"))) << d.printFile.toStdString();
        else
            EXPECT_TRUE(all.contains(QStringLiteral("维德家电") + d.mydefineName)) << d.printFile.toStdString();
    }
}
