// What the clerks' everyday forms cost over a slow link: the requests and the round
// trips (each a wait for the server before the client sends on) of opening a form,
// counted on the session's connection.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/frames/framecore.h"
#include "client/print/printreport.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "platform/net/callrecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class FormRoundTrips : public LiveServerTest {
protected:
    FormRoundTrips() : m_saved(printHost().dataFolder)
    {
        QFile::copy(QStringLiteral(VENDREL_CITY_DB), QDir(m_data.path()).filePath(QStringLiteral("city.db")));
        printHost().dataFolder = m_data.path();
    }
    ~FormRoundTrips() override { printHost().dataFolder = m_saved; }
    QTemporaryDir m_data;
    QString m_saved;
    Headless h;
    // The form as its menu entry makes it, shown.
    static std::unique_ptr<QWidget> openForm(const QString &formClass)
    {
        const FormInfo *info = FormCatalogue::find(formClass);
        if (!info)
            return nullptr;
        FormRequest r;
        r.formClass = info->formClass;
        r.caption = info->caption;
        r.args = info->args;
        std::unique_ptr<QWidget> w(info->factory(r, nullptr));
        if (w)
            w->show();
        QApplication::processEvents();
        return w;
    }
    // Every combo of the form with its items ("name: text=id|text=id").
    static QStringList combos(const QWidget &form)
    {
        QStringList out;
        for (const QComboBox *c : form.findChildren<QComboBox *>()) {
            QString line = c->objectName() + QStringLiteral(":");
            for (int i = 0; i < c->count(); ++i)
                line += QLatin1Char(' ') + c->itemText(i) + QLatin1Char('=') + c->itemData(i).toString();
            out << line;
        }
        out.sort();
        return out;
    }
};

} // namespace

// A report's condition panel and an advanced-query dialog fill their lookup combos with
// one round trip for them all (a lookup two combos share is read once), where each
// combo waited for the one before; the combos hold what they held when filled one by one.
TEST_P(FormRoundTrips, ALookupPanelsCombosAreReadInOneRoundTrip)
{
    server->exec(QStringLiteral("insert into aa_department (name) values ('售后一部')"));
    struct Case {
        const char *form;
        int rounds;  // the panel's lookups in one, then what the form reads besides
        int queries; // distinct lookups (and the form's own reads)
    } cases[] = {
        // 6 lookups (two alike), then the report and its rows: 8 round trips before.
        {"TForm_RE_AC_Cashin_Detail1", 3, 5},
        // 7 lookups (two alike): 7 round trips before.
        {"TForm_RP_GroupCondition", 1, 6},
    };
    net::CallRecorder &rec = session->callRecorder();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        rec.clear();
        auto form = openForm(QString::fromLatin1(c.form));
        ASSERT_TRUE(form);
        EXPECT_EQ(rec.rounds(), c.rounds) << rec.text().toStdString();
        EXPECT_EQ(rec.requestsOf(AA_Query), c.queries) << rec.text().toStdString();
        const QStringList together = combos(*form);
        form.reset();
        // The same form over calls made one by one (the double sends each on its own).
        QStringList oneByOne;
        {
            vendrel::client::testing::ScriptedCalls single(*session);
            rec.clear();
            auto again = openForm(QString::fromLatin1(c.form));
            ASSERT_TRUE(again);
            EXPECT_GT(rec.rounds(), c.rounds);
            oneByOne = combos(*again);
        }
        EXPECT_EQ(together, oneByOne);
        EXPECT_FALSE(together.filter(QStringLiteral("售后一部")).isEmpty())
            << together.join(QLatin1Char('\n')).toStdString();
    }
}

// Reads sent together each come back with their own answer and rows, in their order,
// a refused one among them too; the connection serves on.
TEST_P(FormRoundTrips, ReadsSentTogetherEachTakeTheirOwnAnswer)
{
    server->exec(QStringLiteral("insert into aa_department (name) values ('售后一部')"));
    server->exec(QStringLiteral("insert into aa_department (name) values ('售后二部')"));
    const int departments = server->scalar(QStringLiteral("select count(*) from aa_department")).toInt();
    auto read = [](int query, const QString &condition) {
        ListRead r;
        r.dispid = AA_Query;
        r.args = QVariantList{QVariant(queryRequest(0, 0, query, 1, condition)), QVariant()};
        return r;
    };
    QList<ListRead> reads{read(25, QString()), read(999999, QString()), read(25, QStringLiteral("a.name='售后二部'")),
                          read(35, QStringLiteral("a.staffid=1"))};
    net::CallRecorder &rec = session->callRecorder();
    rec.clear();
    session->readAll(reads);
    EXPECT_EQ(rec.rounds(), 1) << rec.text().toStdString();
    EXPECT_EQ(rec.requests(), 4);
    ASSERT_EQ(reads[0].status, CallStatus::Ok);
    EXPECT_TRUE(reads[0].rowsRead);
    EXPECT_EQ(reads[0].rows.rowCount, departments);
    EXPECT_NE(reads[1].status, CallStatus::Ok) << "an unknown query is refused";
    EXPECT_FALSE(reads[1].rowsRead);
    ASSERT_EQ(reads[2].status, CallStatus::Ok);
    EXPECT_EQ(reads[2].rows.rowCount, 1);
    ASSERT_EQ(reads[3].status, CallStatus::Ok);
    EXPECT_EQ(reads[3].rows.rowCount, 1);
    // The next call reads its own answer.
    RowSet rows;
    ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 25, 1, QStringLiteral("a.name='售后一部'"))));
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_TRUE(session->connected());
}

// A picker of a bill to quote reads the rows of its current bill once as it opens, where
// the list's reset and its current bill each read them; moving to another bill reads
// that bill's rows.
TEST_P(FormRoundTrips, AQuotePickerReadsItsBillsRowsOnceAsItOpens)
{
    net::CallRecorder &rec = session->callRecorder();
    for (const char *picker : {"TForm_SS_Order_Select1", "TForm_PP_Purchase_Select1", "TForm_SS_Sale_Select1"}) {
        SCOPED_TRACE(picker);
        rec.clear();
        auto form = openForm(QString::fromLatin1(picker));
        ASSERT_TRUE(form);
        // The bills of the day, their rows, the search mode: 4 round trips before.
        EXPECT_EQ(rec.rounds(), 3) << rec.text().toStdString();
        EXPECT_EQ(rec.requestsOf(AA_Query), 2) << rec.text().toStdString();
    }
}

TEST_P(FormRoundTrips, MeasureEveryDeclaredForm)
{
    if (qEnvironmentVariableIsEmpty("VENDREL_MEASURE_ROUNDS"))
        GTEST_SKIP() << "a measurement: VENDREL_MEASURE_ROUNDS=1";
    net::CallRecorder &rec = session->callRecorder();
    rec.keepDetail = true;
    struct Row {
        int rounds, requests;
        QString line;
    };
    QList<Row> rows;
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.testOnly)
            continue;
        FormRequest r;
        r.formClass = info.formClass;
        r.caption = info.caption;
        r.args = info.args;
        rec.clear();
        std::unique_ptr<QWidget> w(info.factory(r, nullptr));
        if (!w)
            continue;
        w->show();
        QApplication::processEvents();
        rows.append({rec.rounds(), rec.requests(),
                     info.frame + QLatin1Char(' ') + info.formClass + QLatin1Char(' ') + info.caption +
                         QStringLiteral(": ") + rec.text()});
        w->close();
        w.reset();
        QApplication::processEvents();
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.rounds > b.rounds; });
    for (const Row &r : rows)
        std::printf("%3d rounds %3d requests  %s\n", r.rounds, r.requests, qPrintable(r.line));
}

VENDREL_LIVE_BACKENDS(FormRoundTrips);
