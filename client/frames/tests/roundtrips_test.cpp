// What the clerks' everyday forms cost over a slow link: the requests and the round
// trips (each a wait for the server before the client sends on) of opening a form,
// counted on the session's connection.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "platform/net/callrecorder.h"
#include "server/core/clock.h"
#include "shippeddata.h"
#include "walkrows.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::frames;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

using vendrel::client::testing::ShippedDataFolder;

namespace {

class FormRoundTrips : public LiveServerTest {
protected:
    // The forms find the shipped regions file where the program keeps it.
    ShippedDataFolder m_data;
    Headless h;
    // The form as its menu entry makes it, not yet shown.
    static std::unique_ptr<QWidget> makeForm(const QString &formClass)
    {
        const FormInfo *info = FormCatalogue::find(formClass);
        if (!info)
            return nullptr;
        FormRequest r;
        r.formClass = info->formClass;
        r.caption = info->caption;
        r.args = info->args;
        return std::unique_ptr<QWidget>(info->factory(r, nullptr));
    }
    // The same, shown.
    // The form opened again (open) over calls made one by one, each its own round trip
    // (more than rounds): what shown tells of it, to compare with what it showed when its
    // reads went together.
    template <typename Open, typename Shown> QStringList shownOneByOne(Open open, Shown shown, int rounds)
    {
        vendrel::client::testing::ScriptedCalls single(*session);
        net::CallRecorder &rec = session->callRecorder();
        rec.clear();
        const auto again = open();
        EXPECT_TRUE(again);
        if (!again)
            return {};
        EXPECT_GT(rec.rounds(), rounds) << rec.text().toStdString();
        return shown(*again);
    }
    static std::unique_ptr<QWidget> openForm(const QString &formClass)
    {
        std::unique_ptr<QWidget> w = makeForm(formClass);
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
    // The form as its menu entry makes it, opening the saved record `id` by its key.
    static std::unique_ptr<QWidget> makeForm(const QString &formClass, const QString &key, qint64 id)
    {
        const FormInfo *info = FormCatalogue::find(formClass);
        if (!info)
            return nullptr;
        FormRequest r;
        r.formClass = info->formClass;
        r.caption = info->caption;
        r.args = info->args;
        r.args.insert(key, id);
        return std::unique_ptr<QWidget>(info->factory(r, nullptr));
    }
    // What a bill form shows: its header's values (the code box among them), its lookup
    // lists, its rows' columns as the operator laid them out, and its rows.
    static QStringList billShown(QWidget &form)
    {
        auto *bill = qobject_cast<BillForm *>(&form);
        if (!bill)
            return {QStringLiteral("not a bill form")};
        QStringList out = combos(form);
        out << QStringLiteral("header ") + bill->values().join(QLatin1Char('|'));
        const DataGrid *g = bill->detail().grid();
        for (int c = 0; c < g->columnCount(); ++c)
            out << QStringLiteral("column %1 %2 %3 %4")
                       .arg(g->column(c).field, g->column(c).title)
                       .arg(g->columnWidth(c))
                       .arg(g->visibleColumns().contains(c));
        const RowSet &rows = bill->detail().rows();
        for (int r = 0; r < rows.rowCount(); ++r)
            out << QStringLiteral("row %1 %2")
                       .arg(rows.value(r, u"goodsid").toString(), rows.value(r, u"qty").toString());
        return out;
    }
    // What a form shows in its combos, trees and grids: each grid's columns as laid out
    // and its rows' first shown cells.
    static QStringList formShown(const QWidget &form)
    {
        QStringList out = combos(form);
        for (const QComboBox *c : form.findChildren<QComboBox *>())
            out << c->objectName() + QStringLiteral(" at ") + c->currentText();
        for (QTreeWidget *t : form.findChildren<QTreeWidget *>())
            for (QTreeWidgetItemIterator it(t); *it; ++it)
                out << t->objectName() + QStringLiteral(" node ") + (*it)->text(0);
        for (const DataGrid *g : form.findChildren<const DataGrid *>()) {
            const QString name = g->objectName();
            for (int c = 0; c < g->columnCount(); ++c)
                out << name + QStringLiteral(" column %1 %2 %3 %4")
                                  .arg(g->column(c).field, g->column(c).title)
                                  .arg(g->columnWidth(c))
                                  .arg(g->isColumnVisible(c));
            if (const RowSet *rows = g->rowSet(); rows && g->columnCount() > 0)
                for (int r = 0; r < rows->rowCount(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < g->columnCount() && cells.size() < 3; ++c)
                        if (g->isColumnVisible(c))
                            cells << rows->value(r, g->column(c).field).toString();
                    out << name + QStringLiteral(" row ") + cells.join(QLatin1Char('|'));
                }
        }
        for (const QLineEdit *e : form.findChildren<QLineEdit *>())
            if (!e->objectName().isEmpty())
                out << e->objectName() + QStringLiteral(" text ") + e->text();
        for (const QDateEdit *d : form.findChildren<QDateEdit *>())
            out << d->objectName() + QStringLiteral(" day ") + d->date().toString(Qt::ISODate);
        out.sort();
        return out;
    }
    // What a paged list shows: its columns, its tree, its rows and its search mode.
    static QStringList listShown(const QWidget &form)
    {
        QStringList out;
        if (const auto *g = form.findChild<const DataGrid *>(QStringLiteral("DBGridEh1")))
            for (int c = 0; c < g->columnCount(); ++c)
                out << QStringLiteral("column %1 %2 %3 %4")
                           .arg(g->column(c).field, g->column(c).title)
                           .arg(g->column(c).width)
                           .arg(g->column(c).visible);
        if (auto *t = form.findChild<QTreeWidget *>(QStringLiteral("TreeView1")))
            for (QTreeWidgetItemIterator it(t); *it; ++it)
                out << QStringLiteral("node ") + (*it)->text(0);
        if (const auto *rows = form.findChild<const RowSet *>(QStringLiteral("ClientDataSet1")))
            for (int r = 0; r < rows->rowCount(); ++r)
                out << QStringLiteral("row ") + rows->value(r, u"name").toString();
        if (const auto *mode = form.findChild<const QComboBox *>(QStringLiteral("ComboBox1")))
            out << QStringLiteral("mode %1").arg(mode->currentIndex());
        return out;
    }
};

} // namespace

// A report's condition panel, an advanced-query dialog and a record editor fill their
// lookup combos with one round trip for them all (a lookup two combos of a panel share
// is read once), where each combo waited for the one before, and the report's rows
// come in its own answer; the combos hold what they held when filled one by one.
TEST_P(FormRoundTrips, ALookupPanelsCombosAreReadInOneRoundTrip)
{
    server->exec(QStringLiteral("insert into aa_department (name) values ('售后一部')"));
    struct Case {
        const char *form;
        int rounds;  // the panel's lookups in one, then what the form reads besides
        int queries; // distinct lookups (and the form's own reads)
        bool departments = true; // a combo lists the departments
    } cases[] = {
        // 6 lookups (two alike) and the report with its rows in its answer: 8 round
        // trips when each waited, 3 with the report's rows fetched on their own, 2 with the
        // report after its lookups.
        {"TForm_RE_AC_Cashin_Detail1", 1, 5},
        // 7 lookups (two alike): 7 round trips before.
        {"TForm_RP_GroupCondition", 1, 6},
        // 8 lookups (two alike): 8 round trips before.
        {"TForm_AC_Cash_GroupCondition", 1, 7},
        // A record editor's 5 lookup lists in one (5 round trips before), then its two
        // lower grids in one (3 with each on its own).
        {"TForm_AA_ProviderItem_Edit", 2, 7, false},
        // A work order's editor: its header, its three lists and their three column
        // choices in one (7 round trips before, 4 with the lists together).
        {"TForm_AA_Dispatch_Edit1", 1, 7, false},
        // The staff editor: its two lookups in one, then its four lists in one (6 before).
        {"TForm_AA_Staff_Edit", 2, 6},
        // 回访客户: its three lookups in one, its tree's two reads and the visit's code
        // in one (6 before, 3 with the code on its own).
        {"TForm_AA_Visit", 2, 5},
        // 调度派工: its tree, its orders and its column choice, then the current work
        // order's three lists in one (6 before).
        {"TForm_AA_Dispatch", 2, 6, false},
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
        EXPECT_EQ(together, shownOneByOne([&] { return openForm(QString::fromLatin1(c.form)); }, &combos, c.rounds));
        if (c.departments)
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
    // A read that leaves no rows, and one whose rows stay on "DSPSrv", asked behind it.
    ListRead company;
    company.dispid = XT_LoginSrv;
    company.args = QVariantList{QVariant(qint64(1))};
    company.bringsRows = false;
    company.thenFetch = QLatin1String(kProviderSrv);
    QList<ListRead> reads{read(25, QString()),
                          read(999999, QString()),
                          searchModeRead(QStringLiteral("客户目录")),
                          company,
                          read(25, QStringLiteral("a.name='售后二部'")),
                          read(35, QStringLiteral("a.staffid=1"))};
    net::CallRecorder &rec = session->callRecorder();
    rec.clear();
    session->readAll(reads);
    EXPECT_EQ(rec.rounds(), 1) << rec.text().toStdString();
    EXPECT_EQ(rec.requests(), 7);
    EXPECT_EQ(reads[2].status, CallStatus::Ok);
    EXPECT_FALSE(reads[2].rowsRead);
    ASSERT_EQ(reads[3].status, CallStatus::Ok);
    ASSERT_TRUE(reads[3].rowsRead) << reads[3].rowsError.toStdString();
    EXPECT_EQ(reads[3].rows.rowCount, 1);
    EXPECT_TRUE(std::any_of(reads[3].rows.fields.begin(), reads[3].rows.fields.end(),
                            [](const FieldDesc &f) { return f.name == QLatin1String("username"); }));
    reads.remove(2, 2);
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
        // The bills of the day with the search mode, then the current bill's rows: 4
        // round trips when the rows were read twice, 3 with the mode on its own.
        EXPECT_EQ(rec.rounds(), 2) << rec.text().toStdString();
        EXPECT_EQ(rec.requestsOf(AA_Query), 2) << rec.text().toStdString();
    }
}

// A paged list sends the reads of its opening that wait for no answer of another (its
// grid layout, its tree, its first page and its search mode) together: one round trip,
// where each waited for the one before (4); a list whose opening sets its condition sends
// the page and the mode together after it. It shows what it showed then: the operator's
// layout, the tree, the rows and the remembered search mode.
TEST_P(FormRoundTrips, APagedListsOpeningReadsGoInOneRoundTrip)
{
    for (int i = 1; i <= 3; ++i) {
        server->exec(QStringLiteral("insert into aa_company (tablecode, name, customer) values (?, ?, 1)"),
                     {QStringLiteral("K%1").arg(i), QStringLiteral("客户%1").arg(i)});
        server->exec(QStringLiteral("insert into aa_goods (tablecode, name, useflag) values (?, ?, 0)"),
                     {QStringLiteral("G%1").arg(i), QStringLiteral("空调%1").arg(i)});
    }
    server->exec(QStringLiteral("insert into aa_customertype (name, tablecode, levelcode, parentid) "
                                "values ('家庭用户', 'J', '001', -1)"));
    // The operator's own layout of the customer list (form 2) and his search modes.
    const qint64 grid = server->insert(QStringLiteral("insert into xt_grid (formid, fixedcols) values (2, 1)"), {},
                                       QStringLiteral("gridid"));
    server->exec(QStringLiteral("insert into xt_griduser (gridid, opid) values (?, ?)"),
                 {grid, clientContext().currentStaffId()});
    server->exec(
        QStringLiteral("insert into xt_griddetail (gridid, userorder, fieldenname, userdefname, "
                       "fielduserwidth) values (?, 1, 'name', '客户名', 140), (?, 2, 'tablecode', '编号', 90)"),
        {grid, grid});
    LoadOrSaveSearchMode(1, QStringLiteral("客户目录"), 2);
    LoadOrSaveSearchMode(1, QStringLiteral("产品目录"), 1);
    net::CallRecorder &rec = session->callRecorder();
    rec.keepDetail = true;
    struct Case {
        const char *form;
        int rounds, requests;
    } cases[] = {
        // The layout, the tree, the first page and the search mode: 4 round trips before.
        {"TForm_AA_CustomerItem", 1, 4},
        {"TForm_AA_GoodsItem", 1, 4},
        // An opening of its own sets the day's condition: the page and the search mode
        // go together after it (2 round trips before, 3 with the layout).
        {"TForm_ST_Draw_Query1", 1, 2},
        {"TForm_RP_Query1", 2, 3},
    };
    for (const Case &c : cases) {
        const char *list = c.form;
        SCOPED_TRACE(list);
        rec.clear();
        auto form = openForm(QString::fromLatin1(list));
        ASSERT_TRUE(form);
        EXPECT_EQ(rec.rounds(), c.rounds) << rec.text().toStdString();
        EXPECT_EQ(rec.requests(), c.requests) << rec.text().toStdString();
        const QStringList together = listShown(*form);
        form.reset();
        EXPECT_EQ(together, shownOneByOne([&] { return openForm(QString::fromLatin1(list)); }, &listShown, c.rounds));
    }
    auto customers = openForm(QStringLiteral("TForm_AA_CustomerItem"));
    const QStringList shown = listShown(*customers);
    EXPECT_TRUE(shown.contains(QStringLiteral("row 客户3"))) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("mode 2"))) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(listShown(*openForm(QStringLiteral("TForm_AA_GoodsItem"))).contains(QStringLiteral("mode 1")));
    EXPECT_TRUE(shown.contains(QStringLiteral("column name 客户名 140 1")))
        << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("node 家庭用户"))) << shown.join(QLatin1Char('\n')).toStdString();
    // A list made and shown only after the event loop ran on (a tab opened later) reads
    // anew: a customer added meanwhile shows.
    auto later = makeForm(QStringLiteral("TForm_AA_CustomerItem"));
    ASSERT_TRUE(later);
    QApplication::processEvents();
    server->exec(QStringLiteral("insert into aa_company (tablecode, name, customer) values ('K9', '客户9', 1)"));
    rec.clear();
    later->show();
    QApplication::processEvents();
    const QStringList laterShown = listShown(*later);
    EXPECT_TRUE(laterShown.contains(QStringLiteral("row 客户9"))) << laterShown.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(rec.requestsOf(AA_Query), 1) << rec.text().toStdString();
}

// A read made ahead answers its helper's same call once and nothing else: a call that
// differs goes to the server, the same call again too, and after a call that may write
// (a search mode saved) the answers kept from before it are forgotten, so the helper
// reads what the write left.
TEST_P(FormRoundTrips, AReadAheadAnswersTheSameCallOnceAndNothingAfterAWrite)
{
    server->exec(QStringLiteral("insert into aa_department (name) values ('售后一部')"));
    const QString caption = QStringLiteral("测试目录");
    LoadOrSaveSearchMode(1, caption, 1);
    net::CallRecorder &rec = session->callRecorder();
    const QVariantList departments = queryRequest(0, 0, 25, 1, QStringLiteral(" 1=1"));
    {
        rec.clear();
        ReadAhead ahead({searchModeRead(caption), queryRead(departments)});
        EXPECT_EQ(rec.rounds(), 1);
        EXPECT_EQ(ahead.waiting(), 2);
        RowSet rows;
        ASSERT_TRUE(OpenQuery(rows, departments));
        EXPECT_EQ(rows.rowCount(), server->scalar(QStringLiteral("select count(*) from aa_department")).toInt());
        EXPECT_EQ(rec.rounds(), 1) << "answered from the read ahead";
        ASSERT_TRUE(OpenQuery(rows, departments));
        EXPECT_EQ(rec.rounds(), 2) << "the same read again goes to the server";
        ASSERT_TRUE(OpenQuery(rows, queryRequest(0, 0, 25, 1, QStringLiteral(" a.name='售后一部'"))));
        EXPECT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(rec.rounds(), 3) << "another read goes to the server";
        EXPECT_EQ(ahead.waiting(), 1);
        // The mode saved anew: the kept answer (1) is stale and forgotten.
        LoadOrSaveSearchMode(1, caption, 3);
        EXPECT_EQ(LoadOrSaveSearchMode(0, caption, 0), 3);
        EXPECT_EQ(ahead.waiting(), 0);
    }
    // Gone with its ReadAhead: nothing is answered from it.
    {
        ReadAhead ahead({searchModeRead(caption), queryRead(departments)});
    }
    rec.clear();
    EXPECT_EQ(LoadOrSaveSearchMode(0, caption, 0), 3);
    EXPECT_EQ(rec.rounds(), 1);
    // A helper reading ahead inside a form that read ahead for it asks again only what
    // the form's does not hold: here nothing, so nothing goes.
    {
        const QVariantList staff = queryRequest(0, 0, 35, 1, QStringLiteral(" 1=1"));
        ReadAhead form({queryRead(departments), queryRead(staff)});
        rec.clear();
        ReadAhead helper({queryRead(departments), queryRead(staff)});
        EXPECT_EQ(rec.requests(), 0);
        EXPECT_EQ(helper.waiting(), 0);
        RowSet rows;
        ASSERT_TRUE(OpenQuery(rows, staff));
        EXPECT_EQ(rec.rounds(), 0) << "answered from the form's read ahead";
        EXPECT_EQ(form.waiting(), 1);
    }
}

// A bill form sends the reads of its opening that wait for no answer of another (its
// header's lookup lists, the operator's columns of its rows, the bill's header and rows,
// a new bill's code, the operator's own row) in one round trip, where each waited for
// the one before; the window coming to the front as it opens does not read the code just
// read again. Each form shows what it showed when read one by one.
TEST_P(FormRoundTrips, ABillFormsOpeningReadsGoInOneRoundTrip)
{
    const ClockStandsStill clock(QDateTime(QDate(2026, 12, 31), QTime(9, 0)));
    const qint64 customer =
        server->insert(QStringLiteral("insert into aa_company (tablecode, name, customer) values ('K1', '客户1', 1)"),
                       {}, "companyid");
    const qint64 store = server->insert(QStringLiteral("insert into aa_store (name) values ('一号库')"), {}, "storeid");
    QList<qint64> goods;
    for (int i = 1; i <= 2; ++i)
        goods << server->insert(QStringLiteral("insert into aa_goods (tablecode, name, useflag) values (?, ?, 0)"),
                                {QStringLiteral("G%1").arg(i), QStringLiteral("空调%1").arg(i)}, "goodsid");
    const qint64 order =
        server->insert(QStringLiteral("insert into ss_order (billcode, billdate, customerid, linkman, billstate, opid) "
                                      "values ('DD-0001', ?, ?, '张三', 0, 1)"),
                       {QDate(2026, 12, 30), customer}, "orderid");
    for (int i = 0; i < 2; ++i)
        server->exec(QStringLiteral("insert into ss_orderdetail (orderid, goodsid, storeid, qty, newprice, amount) "
                                    "values (?, ?, ?, ?, 2.5, ?)"),
                     {order, goods[i], store, i + 1, 2.5 * (i + 1)});
    // The operator's own columns of the sales orders' rows (saved under the entry form's
    // title, which its editor shares) and of the counts' rows: the code narrow, the name
    // hidden.
    const qint64 staff = clientContext().currentStaffId();
    for (const auto &[form, grid] :
         {std::pair{u"销售订单", u"ss_orderdetail"}, std::pair{u"盘点开单", u"st_baldetail"}})
        server->exec(QStringLiteral("insert into aa_colconfig (opid, formname, gridname, indexid, length, hideflag, "
                                    "fieldname) values (?, ?, ?, 0, 33, 0, 'by_goodsno'), "
                                    "(?, ?, ?, 1, 80, 1, 'by_goodsname')"),
                     {staff, QString::fromUtf16(form), QString::fromUtf16(grid), staff, QString::fromUtf16(form),
                      QString::fromUtf16(grid)});
    net::CallRecorder &rec = session->callRecorder();
    rec.keepDetail = true;
    struct Case {
        const char *form;
        qint64 id;    // a saved bill opened by its key, or 0: a new bill
        int rounds;   // as the form shows
        int requests; // of them
    } cases[] = {
        // The columns, the rows, the code and the operator's row (his lowest discount):
        // 5 round trips before, 2 with the code read again as the window came to the front.
        {"TForm_SS_Order", 0, 1, 4},
        {"TForm_SS_Sale1", 0, 1, 4},
        // A saved order: its header, rows, columns and the operator's row (4 before).
        {"TForm_SS_Order_Edit1", order, 1, 4},
        // The columns, the rows and the code: 4 before (the code twice).
        {"TForm_ST_Bal", 0, 1, 3},
        // A header's lookup list, the columns, the rows and the code: 5 before (the code
        // twice).
        {"TForm_ST_AssetsIn", 0, 1, 4},
        // The rows and the code: 3 before (the code twice).
        {"TForm_AC_Cash", 0, 1, 2},
    };
    const auto open = [](const Case &c) {
        std::unique_ptr<QWidget> w = c.id ? makeForm(QString::fromLatin1(c.form), QStringLiteral("orderid"), c.id)
                                          : makeForm(QString::fromLatin1(c.form));
        if (w)
            w->show();
        QApplication::processEvents();
        return w;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        rec.clear();
        auto form = open(c);
        ASSERT_TRUE(form);
        EXPECT_EQ(rec.rounds(), c.rounds) << rec.text().toStdString();
        EXPECT_EQ(rec.requests(), c.requests) << rec.text().toStdString();
        // A new bill's code: with the opening's reads, once.
        EXPECT_EQ(rec.requestsOf(XT_CreateBill), c.id ? 0 : 1) << rec.text().toStdString();
        const QStringList together = billShown(*form);
        form.reset();
        EXPECT_EQ(together, shownOneByOne([&] { return open(c); }, &billShown, c.rounds));
        if (QString::fromLatin1(c.form).startsWith(QStringLiteral("TForm_SS_Order")) ||
            c.form == std::string("TForm_ST_Bal"))
            EXPECT_FALSE(together.filter(QRegularExpression(QStringLiteral("^column .* 33 1$"))).isEmpty())
                << together.join(QLatin1Char('\n')).toStdString();
    }
    // The saved order shows its header and its two rows.
    auto saved = open({"TForm_SS_Order_Edit1", order, 0, 0});
    const QStringList shown = billShown(*saved);
    EXPECT_FALSE(shown.filter(QStringLiteral("DD-0001")).isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("row %1 2").arg(goods[1])))
        << shown.join(QLatin1Char('\n')).toStdString();
    saved.reset();
    // A bill made and shown only after the event loop ran on reads anew: a row added
    // meanwhile shows.
    auto later = makeForm(QStringLiteral("TForm_SS_Order_Edit1"), QStringLiteral("orderid"), order);
    ASSERT_TRUE(later);
    QApplication::processEvents();
    server->exec(QStringLiteral("insert into ss_orderdetail (orderid, goodsid, storeid, qty, newprice, amount) "
                                "values (?, ?, ?, 7, 2.5, 17.5)"),
                 {order, goods[0], store});
    later->show();
    QApplication::processEvents();
    const QStringList laterShown = billShown(*later);
    EXPECT_TRUE(laterShown.contains(QStringLiteral("row %1 7").arg(goods[0])))
        << laterShown.join(QLatin1Char('\n')).toStdString();
}

// A new bill brought to the front again reads its code anew once the moment of its
// opening has passed, or at once after this workstation wrote (a code another window
// took, a setting saved), so that a code taken meanwhile does not stay shown; the code it
// reads is shown.
TEST_P(FormRoundTrips, ANewBillReadsItsCodeAgainAsItComesToTheFrontLaterOrAfterAWrite)
{
    const QDateTime opened(QDate(2026, 12, 31), QTime(9, 0));
    const ClockStandsStill clock(opened);
    net::CallRecorder &rec = session->callRecorder();
    auto form = openForm(QStringLiteral("TForm_AC_Cash"));
    ASSERT_TRUE(form);
    auto *bill = qobject_cast<BillForm *>(form.get());
    ASSERT_TRUE(bill);
    const QString shown = bill->value(QStringLiteral("billcode"));
    ASSERT_FALSE(shown.isEmpty());
    const auto broughtToTheFront = [&] {
        rec.clear();
        QEvent deactivate(QEvent::WindowDeactivate), activate(QEvent::WindowActivate);
        QApplication::sendEvent(form.get(), &deactivate);
        QApplication::sendEvent(form.get(), &activate);
        return rec.requestsOf(XT_CreateBill);
    };
    EXPECT_EQ(broughtToTheFront(), 0) << "within the moment of its opening";
    workstationClock() = standingClock(opened.addSecs(60));
    EXPECT_EQ(broughtToTheFront(), 1) << "a minute later";
    EXPECT_EQ(bill->value(QStringLiteral("billcode")), shown) << "no code taken meanwhile";
    EXPECT_EQ(broughtToTheFront(), 0) << "right after that read";
    // This workstation takes the code the box shows: the box shows the next one at once.
    const QString taken = GetNewBillCode(11, 0);
    ASSERT_EQ(taken, shown);
    EXPECT_EQ(broughtToTheFront(), 1) << "after a write";
    EXPECT_NE(bill->value(QStringLiteral("billcode")), shown);
    EXPECT_FALSE(bill->value(QStringLiteral("billcode")).isEmpty());
}

// The slowest forms besides the bills send together what waits for no answer of another:
// each then shows what it showed when read one by one.
TEST_P(FormRoundTrips, TheSlowFormsOpeningReadsGoTogether)
{
    // The workstation's clock stands: 维修登记's date box shows its moment, the
    // same in both openings even across midnight.
    const ClockStandsStill clock(QDateTime(QDate(2026, 12, 31), QTime(9, 0)));
    // Stores of both kinds and goods with stock in them, for 分仓库存 and 选择产品.
    const qint64 own =
        server->insert(QStringLiteral("insert into aa_store (name, companyflag) values ('本部仓', 0)"), {}, "storeid");
    const qint64 other =
        server->insert(QStringLiteral("insert into aa_store (name, companyflag) values ('代管仓', 1)"), {}, "storeid");
    for (int i = 1; i <= 2; ++i) {
        const qint64 g =
            server->insert(QStringLiteral("insert into aa_goods (tablecode, name, useflag) values (?, ?, 0)"),
                           {QStringLiteral("G%1").arg(i), QStringLiteral("空调%1").arg(i)}, "goodsid");
        server->exec(QStringLiteral("insert into aa_partstore (goodsid, storeid, stock) values (?, ?, ?), (?, ?, ?)"),
                     {g, own, 3 * i, g, other, i});
    }
    net::CallRecorder &rec = session->callRecorder();
    rec.keepDetail = true;
    struct Case {
        const char *form;
        int rounds;
    } cases[] = {
        // The windows and the chosen window's layouts, then the layout's columns and
        // operators: 6 round trips before (the columns and operators read twice).
        {"TForm_XT_Gridconfig", 2},
        // The layout, the tree, the search mode and the store box's two fills, then the
        // first store's page: 4 before.
        {"TForm_AA_GoodsItem_PartStock", 2},
        // The tree, the operator's columns, the stores and the first page, then the
        // current goods' stock by store: 5 before.
        {"TForm_AA_GoodsItem_Select1", 2},
        // The work order's header, its three lists and their column choices: 4 before.
        {"TForm_AA_Dispatch_Edit1", 1},
        // The code's preview, the remembered bill type and the default repair mode: 3
        // before.
        {"TForm_RP_Reg", 1},
        // The lookups, then the tree's titles and contents with the visit's code: 3
        // before.
        {"TForm_AA_Visit", 2},
        // A new goods' stores, its parts and every store: 3 before.
        {"TForm_AA_GoodsItem_Edit", 1},
        // The lookups, then the two lower grids: 3 before.
        {"TForm_AA_ProviderItem_Edit", 2},
        // The two sides' rows: 2 before.
        {"TForm_AC_Counteract_hedging", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        rec.clear();
        auto form = openForm(QString::fromLatin1(c.form));
        ASSERT_TRUE(form);
        EXPECT_EQ(rec.rounds(), c.rounds) << rec.text().toStdString();
        const QStringList together = formShown(*form);
        form.reset();
        EXPECT_EQ(together, shownOneByOne([&] { return openForm(QString::fromLatin1(c.form)); }, &formShown, c.rounds));
        if (c.form == std::string("TForm_XT_Gridconfig"))
            // The delivered layout of the staff list (window 1) with its columns.
            EXPECT_TRUE(together.contains(QStringLiteral("DBGridEh2 row 工号|1|工号")))
                << together.join(QLatin1Char('\n')).toStdString();
        if (c.form == std::string("TForm_AA_GoodsItem_PartStock"))
            EXPECT_TRUE(together.contains(QStringLiteral("ComboBox2 at 本部仓")))
                << together.join(QLatin1Char('\n')).toStdString();
    }
}

// The lists that open on the server's day send its read with their tree, the reports'
// detail windows bring their rows in their query's answer, and the settings read the day
// with the settings and the code rules: each shows what it showed when read one by one,
// the date boxes on the server's day.
TEST_P(FormRoundTrips, TheFormsOnTheServersDayReadItWithTheirOtherReads)
{
    // A day the workstation's clock is not on: the boxes show the server's.
    const QDate serverDay(2031, 5, 20);
    server->clock().set(QDateTime(serverDay, QTime(10, 0)));
    // Attendance rows of the server's day (one of its evening) and of the day before: one
    // staff member's open (for 缺勤审核), another's approved with a deduction (for 异常考勤明细).
    for (int state : {0, 1}) {
        const qint64 staff =
            server->insert(QStringLiteral("insert into aa_staff (tablecode, name, useflag, checkingin) "
                                          "values (?, ?, 0, 1)"),
                           {QStringLiteral("S%1").arg(state), QStringLiteral("员工%1").arg(state)}, "staffid");
        for (const QDateTime &at : {QDateTime(serverDay, QTime(21, 0)), QDateTime(serverDay.addDays(-1), QTime(9, 0))})
            server->exec(QStringLiteral("insert into oa_checkingindetail (billdate, staffid, billstate, absenceamount, "
                                        "remark) values (?, ?, ?, 30, ?)"),
                         {at, staff, state, at.date().toString(Qt::ISODate)});
    }
    net::CallRecorder &rec = session->callRecorder();
    rec.keepDetail = true;
    struct Case {
        const char *form;
        int rounds;
        bool daysShown;
    } cases[] = {
        // The tree, the day (for the date boxes) and the page of the server's day, which
        // the server finds by its own day: 2 before (the page after the day), 3 before that.
        {"TForm_OA_Dispatchdetail1", 1, true},
        {"TForm_OA_Dispatchdetail2", 1, true},
        {"TForm_OA_Checkingindetail1", 1, true},
        {"TForm_OA_Checkingindetail2", 1, true},
        {"TForm_OA_Todaywork", 1, true},
        // The day and the page: 2 before.
        {"TForm_OA_Checkingin_absencefinish1", 1, true},
        {"TForm_OA_Checkingin_today", 1, false},
        // The settings and the day, then the birthdays within the settings' days ahead.
        {"TForm_AA_Staff2", 2, false},
        // The day, the settings and the code rules.
        {"TForm_XT_Config", 1, false},
        // The panel's lookups and the rows with their query: 2 before (the rows after the
        // lookups), 3 before that.
        {"TForm_RE_RP_Detail1", 1, false},
        {"TForm_RE_IS_Detail3", 1, false},
        {"TForm_RE_EX_Detail1", 1, false},
        {"TForm_RE_VI_Detail1", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        rec.clear();
        auto form = openForm(QString::fromLatin1(c.form));
        ASSERT_TRUE(form);
        EXPECT_EQ(rec.rounds(), c.rounds) << rec.text().toStdString();
        const QStringList together = formShown(*form);
        // The attendance lists show the rows of the server's day alone.
        if (auto *list = qobject_cast<PagedList *>(form.get()); list && list->declaration().query == 122) {
            ASSERT_FALSE(list->rows().isEmpty());
            for (int r = 0; r < list->rows().rowCount(); ++r)
                EXPECT_EQ(list->rows().value(r, u"remark").toString(), serverDay.toString(Qt::ISODate));
        }
        form.reset();
        EXPECT_EQ(together, shownOneByOne([&] { return openForm(QString::fromLatin1(c.form)); }, &formShown, c.rounds));
        if (c.daysShown)
            for (const char *box : {"DateTimePicker1", "DateTimePicker2"})
                EXPECT_TRUE(together.contains(
                    QStringLiteral("%1 day %2").arg(QLatin1String(box), serverDay.toString(Qt::ISODate))))
                    << together.join(QLatin1Char('\n')).toStdString();
    }
}

// A list opened on the server's day and refreshed after the server's midnight: a list
// with date boxes shows the rows of the day its boxes show, the one it opened on (the
// rows and the boxes over them agree); 今日签到情况, which shows no day, shows the new
// day's sign-ins.
TEST_P(FormRoundTrips, AListOpenedOnTheServersDayRefreshesAfterMidnightOnWhatItShows)
{
    const QDate opened(2031, 5, 20);
    const QDate next = opened.addDays(1);
    server->clock().set(QDateTime(opened, QTime(23, 50)));
    // Rows of the evening of the day it opens on and of the first hour of the next,
    // each naming its day: open ones (缺勤审核, 考勤汇总) and approved ones with a deduction
    // (异常考勤明细), work orders (今日工单).
    QList<qint64> staff;
    for (int state : {0, 1})
        staff << server->insert(QStringLiteral("insert into aa_staff (tablecode, name, useflag, checkingin) "
                                               "values (?, ?, 0, 1)"),
                                {QStringLiteral("S%1").arg(state), QStringLiteral("员工%1").arg(state)}, "staffid");
    for (const QDateTime &at : {QDateTime(opened, QTime(23, 0)), QDateTime(next, QTime(0, 5))}) {
        for (int state : {0, 1})
            server->exec(QStringLiteral("insert into oa_checkingindetail (billdate, staffid, billstate, absenceamount, "
                                        "remark) values (?, ?, ?, 30, ?)"),
                         {at, staff[state], state, at.date().toString(Qt::ISODate)});
        server->exec(QStringLiteral("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                                    "values (?, 1, 0, 0, ?)"),
                     {at.date().toString(Qt::ISODate), at});
    }
    struct Case {
        const char *form;
        const char *dayField; // the field naming the row's day
        QDate shown;          // the day of the rows after the refresh
        bool boxes;
    } cases[] = {
        {"TForm_OA_Checkingindetail1", "remark", opened, true},
        {"TForm_OA_Checkingindetail2", "remark", opened, true},
        {"TForm_OA_Checkingin_absencefinish1", "remark", opened, true},
        {"TForm_OA_Todaywork", "billcode", opened, true},
        {"TForm_OA_Checkingin_today", "remark", next, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        server->clock().set(QDateTime(opened, QTime(23, 50)));
        auto form = openForm(QString::fromLatin1(c.form));
        auto *list = qobject_cast<PagedList *>(form.get());
        ASSERT_TRUE(list);
        const auto days = [&] {
            QStringList out;
            for (int r = 0; r < list->rows().rowCount(); ++r)
                out << list->rows().value(r, QString::fromLatin1(c.dayField)).toString();
            out.removeDuplicates();
            return out.join(QLatin1Char(' ')).toStdString();
        };
        EXPECT_EQ(days(), opened.toString(Qt::ISODate).toStdString()) << "as it opened";
        server->clock().set(QDateTime(next, QTime(0, 10)));
        list->refresh();
        EXPECT_EQ(days(), c.shown.toString(Qt::ISODate).toStdString()) << "refreshed past midnight";
        if (c.boxes)
            for (const char *name : {"DateTimePicker1", "DateTimePicker2"}) {
                auto *box = list->findChild<QDateEdit *>(QString::fromLatin1(name));
                ASSERT_TRUE(box) << name;
                EXPECT_EQ(box->date(), c.shown) << name;
            }
        form.reset();
    }
}

// The due items (明细 of 到/超期应收款) are found by the server by its own day and the
// settings' days ahead: the list asks for its page and its counts with the footers' sums
// at once, each once (3 round trips before: the settings, the page, the counts), and
// shows what it showed when read one by one.
TEST_P(FormRoundTrips, TheDueListReadsItsPageAndCountsOnceInOneRoundTrip)
{
    const QDate serverDay(2031, 5, 20);
    server->clock().set(QDateTime(serverDay, QTime(10, 0)));
    server->exec(QStringLiteral("update xt_accountset set chargeahead = 3"));
    const qint64 partner =
        server->insert(QStringLiteral("insert into aa_company (tablecode, name, customer) values ('K1', '客户1', 1)"),
                       {}, "companyid");
    qint64 source = 0;
    for (const auto &[side, code, day] :
         {std::tuple{0, "overdue", QDate(2031, 5, 1)}, std::tuple{0, "due", QDate(2031, 5, 23)},
          std::tuple{0, "later", QDate(2031, 5, 24)}, std::tuple{1, "payable", QDate(2031, 5, 20)}})
        server->exec(QStringLiteral("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, "
                                    "referbillid, totalamount, referamount, warndate, billstate, baddebt) "
                                    "values (?, 3, ?, '2031-04-01', ?, ?, 100, 10, ?, 0, 0)"),
                     {side, QString::fromLatin1(code), partner, ++source, day});
    net::CallRecorder &rec = session->callRecorder();
    rec.keepDetail = true;
    rec.clear();
    auto form = openForm(QStringLiteral("TForm_AC_Counteract_Query2"));
    ASSERT_TRUE(form);
    EXPECT_EQ(rec.rounds(), 1) << rec.text().toStdString();
    EXPECT_EQ(rec.requests(), 2) << rec.text().toStdString();
    for (const net::CallRecorder::Request &r : rec.recorded()) {
        EXPECT_EQ(r.method, AA_Query);
        EXPECT_TRUE(r.detail.startsWith(QStringLiteral("1,0,151,1,"))) << r.detail.toStdString();
    }
    // The rows' codes and the footers' sums with what else the form shows.
    const auto shown = [](QWidget &w) {
        QStringList out = formShown(w);
        auto *list = qobject_cast<PagedList *>(&w);
        if (!list)
            return out << QStringLiteral("not a paged list");
        for (int r = 0; r < list->rows().rowCount(); ++r)
            out << QStringLiteral("code ") + list->rows().value(r, u"billcode").toString();
        const DataGrid *g = list->grid();
        for (const char *field : {"totalamount", "referamount", "by_shouldamount"})
            out << QStringLiteral("sum %1 %2")
                       .arg(QLatin1String(field), g->footerText(g->findColumn(QLatin1String(field))));
        return out;
    };
    const QStringList together = shown(*form);
    EXPECT_EQ(together.filter(QRegularExpression(QStringLiteral("^code "))),
              (QStringList{QStringLiteral("code overdue"), QStringLiteral("code due")}));
    EXPECT_TRUE(together.contains(QStringLiteral("sum totalamount 200.00")) ||
                together.contains(QStringLiteral("sum totalamount 200")))
        << together.join(QLatin1Char('\n')).toStdString();
    form.reset();
    EXPECT_EQ(together,
              shownOneByOne([&] { return openForm(QStringLiteral("TForm_AC_Counteract_Query2")); }, shown, 1));
}

// Every report window as its menu entry opens it asks for nothing twice: its lookups and
// the rows of its boxes' defaults go once each, the rows read with the lookups being the
// rows it shows (a request foreseen wrongly would be read again, and a report read for
// nothing); a window whose rows wait for a hook or a choice asks for them after its lookups.
TEST_P(FormRoundTrips, EveryReportWindowAsksForNothingTwiceAsItOpens)
{
    net::CallRecorder &rec = session->callRecorder();
    rec.keepDetail = true;
    int together = 0;
    for (const FormInfo &info : FormCatalogue::all()) {
        if (info.testOnly || info.frame != QLatin1String("report"))
            continue;
        SCOPED_TRACE(info.formClass.toStdString());
        rec.clear();
        auto form = openForm(info.formClass);
        ASSERT_TRUE(form);
        QStringList asked;
        for (const net::CallRecorder::Request &r : rec.recorded())
            asked << QString::number(r.method) + QLatin1Char(' ') + r.detail;
        const QStringList once(QSet<QString>(asked.begin(), asked.end()).values());
        EXPECT_EQ(asked.size(), once.size()) << rec.text().toStdString();
        together += rec.rounds() == 1 && rec.requestsOf(RE_AllReport) + rec.requestsOf(AA_Query) > 1;
        form->close();
        form.reset();
        QApplication::processEvents();
    }
    EXPECT_GT(together, 50) << "the report windows that read their rows with their lookups";
}

// A bill code's preview takes no number: the answers read ahead stay kept over it. A code
// taken (any other post) clears them, a kept preview among them, which would show the
// code just taken.
TEST_P(FormRoundTrips, ABillCodesPreviewKeepsTheReadsAheadAndACodeTakenClearsThem)
{
    constexpr int kind = 22, other = 23;
    net::CallRecorder &rec = session->callRecorder();
    const QVariantList departments = queryRequest(0, 0, 25, 1, QStringLiteral(" 1=1"));
    ReadAhead ahead({queryRead(departments), billCodePreviewRead(kind)});
    ASSERT_EQ(ahead.waiting(), 2);
    // Another kind's preview goes to the server and leaves what was read ahead kept.
    rec.clear();
    EXPECT_FALSE(PreviewBillCode(other).isEmpty());
    EXPECT_EQ(rec.rounds(), 1);
    RowSet rows;
    ASSERT_TRUE(OpenQuery(rows, departments));
    EXPECT_EQ(rec.rounds(), 1) << "answered from the read ahead";
    // A code taken: the kept preview of the same kind is stale and asked again.
    const QString taken = GetNewBillCode(kind, 0);
    ASSERT_FALSE(taken.isEmpty());
    rec.clear();
    const QString next = PreviewBillCode(kind);
    EXPECT_EQ(rec.rounds(), 1) << "the preview goes to the server";
    EXPECT_FALSE(next.isEmpty());
    EXPECT_NE(next, taken);
}

// The notice poll, which the main window sends from a thread of its own at any moment,
// changes nothing: a form's reads ahead stay kept over it.
TEST_P(FormRoundTrips, ANoticePollKeepsTheReadsAhead)
{
    net::CallRecorder &rec = session->callRecorder();
    const QVariantList departments = queryRequest(0, 0, 25, 1, QStringLiteral(" 1=1"));
    ReadAhead ahead({queryRead(departments), billCodePreviewRead(22)});
    ASSERT_EQ(ahead.waiting(), 2);
    const QString me = QString::number(session->currentStaffId());
    QVariantList poll{
        QVariant(QVariantList{QStringLiteral("2"), me, QString(), QString(), QStringLiteral("1"), QStringLiteral("0")}),
        QVariant(QVariantList{me}), QVariant()};
    EXPECT_EQ(session->call(OA_OPnotice, poll), CallStatus::Refused) << "no notice waits";
    rec.clear();
    RowSet rows;
    ASSERT_TRUE(OpenQuery(rows, departments));
    EXPECT_EQ(rec.rounds(), 0) << "answered from the read ahead";
}

// mayWrite: which calls leave the answers read before them fresh.
TEST(CallsThatMayWrite, APreviewOfABillCodeIsAReadAndEverythingElseOfItsMethodMayWrite)
{
    const auto request = [](std::initializer_list<QVariant> values) {
        return QVariantList{requestOf(values), QVariant()};
    };
    const struct {
        int dispid;
        QVariantList args;
        bool mayWrite;
    } cases[] = {
        {AA_Query, request({0, 0, 25, 1, QString()}), false},
        {RE_AllReport, request({1, 2}), false},
        {XT_SearchSet, request({0, 1, QStringLiteral("x"), 0}), true},
        {XT_CreateBill, request({0, 5, 2, 1, 0, QString()}), false}, // the preview
        {XT_CreateBill, request({0, 5, 0, 1, 0, QString()}), true},  // a code taken
        {XT_CreateBill, request({0, 5, 1, 1, 0, QString()}), true},
        {XT_CreateBill, request({1, 5, 2, 1, 7, QString()}), true}, // a password cleared
        {XT_CreateBill, request({2, 5, 2, 1, 0, QStringLiteral("log")}), true},
        {XT_CreateBill, request({0, 5}), true},
        {XT_CreateBill, {QStringLiteral("0")}, true},
        {XT_CreateBill, {}, true},
        {OA_OPnotice, request({2, 5, QString(), QString(), 1, 0}), false}, // the poll
        {OA_OPnotice, request({1, 5, QString(), QString(), 1, 9}), true},  // a notice marked read
        {OA_OPnotice, request({0, 5, QStringLiteral("t"), QStringLiteral("c"), 1, 0}), true},
        {OA_OPnotice, {}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mayWrite(c.dispid, c.args), c.mayWrite) << c.dispid;
}

// A call that may write, gone out while the reads sent ahead were under way (the login
// again of a connection that broke under them, here a search mode saved), leaves none of
// their answers kept: the helper reads what that call left, not what was read before it.
TEST_P(FormRoundTrips, AReadAheadKeepsNothingWhenAWriteWentOutWhileItsReadsWereUnderWay)
{
    const QString caption = QStringLiteral("测试目录");
    LoadOrSaveSearchMode(1, caption, 1);
    // The session, with a write of its own sent right after the reads it sends together.
    class WriteMeanwhile : public ServerCalls {
    public:
        WriteMeanwhile(ServerCalls &inner, std::function<void()> meanwhile)
            : m_inner(inner), m_meanwhile(std::move(meanwhile))
        {
        }
        CallStatus call(int dispid, QVariantList &args, QString *error) override
        {
            return m_inner.call(dispid, args, error);
        }
        bool fetch(const QString &provider, RowPacket *out, QString *error) override
        {
            return m_inner.fetch(provider, out, error);
        }
        bool fetchColumns(const QString &provider, RowColumns *out, QString *error) override
        {
            return m_inner.fetchColumns(provider, out, error);
        }
        CallStatus callThenFetchColumns(int dispid, QVariantList &args, const QString &provider,
                                        const std::function<bool()> &wanted, RowColumns *rows, bool *rowsRead,
                                        QString *error, QString *rowsError) override
        {
            return m_inner.callThenFetchColumns(dispid, args, provider, wanted, rows, rowsRead, error, rowsError);
        }
        void readAll(QList<ListRead> &reads) override
        {
            m_inner.readAll(reads);
            m_meanwhile();
        }

    private:
        ServerCalls &m_inner;
        std::function<void()> m_meanwhile;
    } relay(*session, [&] { LoadOrSaveSearchMode(1, caption, 3); });
    ServerCalls *const served = clientContext().server;
    clientContext().server = &relay;
    const auto restore = qScopeGuard([&] { clientContext().server = served; });
    const ReadAhead ahead({searchModeRead(caption), queryRead(queryRequest(0, 0, 25, 1, QStringLiteral(" 1=1")))});
    EXPECT_EQ(ahead.waiting(), 0);
    EXPECT_EQ(LoadOrSaveSearchMode(0, caption, 0), 3);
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
        rec.clear();
        std::unique_ptr<QWidget> w = vendrel::client::testing::makeFromTheMenu(info);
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
