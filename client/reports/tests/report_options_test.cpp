// SPDX-License-Identifier: GPL-3.0-or-later
// Every report window under every choice its filter panel offers, headless through a real
// server on both backends over a small seeded month: each check box turned over alone
// (its editor filled: a text, the first item of a list, a partner), each item of each
// radio group, each item of each list with every box ticked, and every date range run
// backwards. Each 查询 either stops with the window's own message before it asks, or
// asks and is answered: no refusal, no error-log line, and no choice that leaves the
// request as it was; a box that only adds a term to the condition lists no more rows;
// 明细 of each row of a summary under each radio item lists that row's lines.
// The same for an operator who holds the reports' rights alone, held to a store, a
// department and his own business. And both backends list the same rows under every one
// of those choices. And 刷新 of every window left open: before any 查询, after it, twice,
// after a write, after the panel changed or a 查询 was refused, and in its drill-down.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/reports/reportframe.h"
#include "client/reports/tests/reportformtest.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "platform/testing/backends.h"
#include "server/core/clock.h"
#include "server/core/servicerules.h"
#include "server/core/testing/serverfixture.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::reports::ReportWindow;
using vendrel::client::testing::ScriptedCalls;

namespace {

using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServer;

// A small month of bills and the lists the filters choose from, and every choice of a
// report window run against it.
class OptionSweep {
public:
    OptionSweep(LiveServer &server, Headless &h) : server(server), h(h)
    {
        // The server's day is the workstation's: an open order's age counts to it.
        server.clock().set(QDateTime(reporttest::kToday, QTime(12, 0)));
        customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        provider = add("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        depot = add("insert into aa_store (name, typeflag, useflag) values ('一仓', 0, 0)", {}, "storeid");
        department = add("insert into aa_department (name) values ('零售部')", {}, "departmentid");
        salesman = add("insert into aa_staff (tablecode, name, useflag, salesman, technician, visit, sign) "
                       "values ('A1', '甲', 0, 1, 1, 1, 1)",
                       {}, "staffid");
        for (const char *table : {"aa_repairmode", "aa_installmode", "aa_chargeaccount", "aa_chargeitem",
                                  "aa_visittype", "aa_visittitle", "aa_visitcontent", "aa_brand", "aa_repairtype"})
            server.exec(QStringLiteral("insert into %1 (name) values ('一')").arg(QString::fromLatin1(table)));
        server.exec("insert into aa_chargeitem (name, typeflag) values ('二', 1)");
        server.exec("insert into aa_store (name, typeflag, useflag, companyflag) values ('甲的仓', 0, 0, 1)");
        aircon = add("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = add("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        sale("XS1", 0, aircon, 2, 180, "2026-06-05", 1);
        sale("XS2", 1, fridge, 1, 100, "2026-06-10", 1);
        sale("XS3", 1, aircon, 1, 150, "2026-06-12", 0);
        purchase("JH1", fridge, 3, 80, "2026-06-03", 1);
        purchase("JH2", aircon, 1, 120, "2026-06-11", 0);
        cash("SK1", 0, "2026-06-05", "100", "10");
        cash("FK1", 1, "2026-06-09", "50", "0");
        movement("RK1", 0, "2", "200");
        movement("CK1", 1, "-1", "-100");
        for (const char *table : {"rp_repair", "is_install"}) {
            order(table, "WX1", 4, "2026-06-04 09:00:00", "2026-06-06 09:00:00", 100);
            order(table, "WX2", 20, "2026-06-08 09:00:00", "2026-06-09 09:00:00", 0);
            order(table, "WX3", 0, "2026-06-12 09:00:00", nullptr, 40);
        }
    }
    void cash(const char *code, int billtype, const char *day, const char *amount, const char *discount)
    {
        const bool receipt = billtype == 0;
        const double fact = QString::fromLatin1(amount).toDouble() - QString::fromLatin1(discount).toDouble();
        const qint64 id =
            add(QStringLiteral("insert into ac_cash (billcode, billdate, billtype, chargetype, companyid, "
                               "chargeaccountid, departmentid, salesmanid, %1, discamount, %2, hedgingflag, billstate, "
                               "empdate) values (?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 0, 1, ?)")
                    .arg(receipt ? "aramount" : "apamount", receipt ? "factaramount" : "factapamount"),
                {code, QString::fromLatin1(day) + " 00:00:00", billtype, customer,
                 server.scalar("select min(chargeaccountid) from aa_chargeaccount"), department, salesman, amount,
                 discount, fact, QString::fromLatin1(day) + " 10:00:00"},
                "cashid");
        // It settles an opening balance.
        const qint64 item =
            add("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, "
                "referbillid, totalamount, referamount) values (?, 8, ?, '2026-06-01', ?, 77, ?, ?)",
                {billtype, QString::fromLatin1(code) + "-QC", customer, amount, amount}, "counteractid");
        add("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, ?)", {id, item, amount},
            "cashdetailid");
    }
    // An audited stock in/out bill and the journal line its audit wrote.
    void movement(const char *code, int billType, const char *qty, const char *amount)
    {
        const qint64 id = add("insert into st_inout (billcode, billdate, billtype, billstate, departmentid, "
                              "empdate) values (?, '2026-06-08 00:00:00', ?, 1, ?, '2026-06-08 11:00:00')",
                              {code, billType, department}, "inoutid");
        server.exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, typeflag, qty, "
                    "price, amount) values (2, 0, ?, 1, ?, ?, 0, ?, 100, ?)",
                    {id, aircon, depot, QString::fromLatin1(qty), QString::fromLatin1(amount)});
    }
    void order(const char *table, const char *code, int state, const char *billdate, const char *empdate, int total)
    {
        server.exec(QStringLiteral("insert into %1 (billcode, billstate, customerid, billdate, empdate, "
                                   "customertotalamount, departmentid, cancelid) values (?, ?, ?, ?, ?, ?, ?, 0)")
                        .arg(QString::fromLatin1(table)),
                    {code, state, customer, billdate, empdate ? QVariant(empdate) : QVariant(), total, department});
    }
    // Every choice of the window; problems and the rows listed under each choice
    // (keyed by the form and the choice) are kept.
    void run(const QString &form);

    QStringList problems;
    QMap<QString, QString> listed;

private:
    qint64 add(const QString &sql, const QVariantList &params, const QString &key)
    {
        return server.insert(sql, params, key);
    }
    void sale(const char *code, int typeflag, qint64 goods, int qty, int price, const char *date, int state)
    {
        const QString day = QString::fromLatin1(date);
        const qint64 id = add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, "
                              "customerid, departmentid, salesmanid, empdate) "
                              "values (?, ?, 0, 0, ?, ?, ?, ?, ?, ?)",
                              {code, day + " 00:00:00", typeflag, state, customer, department, salesman,
                               state ? QVariant(day + " 09:00:00") : QVariant()},
                              "saleid");
        server.exec("insert into ss_saledetail (saleid, goodsid, storeid, qty, oldprice, disc, newprice, amount, "
                    "goodsamount, typeflag) values (?, ?, ?, ?, ?, 1, ?, ?, ?, 0)",
                    {id, goods, depot, qty, price, price, qty * price, qty * price});
    }
    void purchase(const char *code, qint64 goods, int qty, int price, const char *date, int state)
    {
        const QString day = QString::fromLatin1(date);
        const qint64 id = add("insert into pp_purchase (billcode, billdate, billtype, providerid, billstate, "
                              "departmentid, salesmanid, empdate) values (?, ?, 0, ?, ?, ?, ?, ?)",
                              {code, day + " 00:00:00", provider, state, department, salesman,
                               state ? QVariant(day + " 10:00:00") : QVariant()},
                              "purchaseid");
        server.exec("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, newprice, amount, goodsamount) "
                    "values (?, ?, ?, ?, ?, ?, ?)",
                    {id, goods, depot, qty, price, qty * price, qty * price});
    }

    // What one 查询 asked (empty when it stopped before asking) and how it came out.
    struct Outcome {
        QStringList request;
        bool asked = false, answered = false;
        int rows = 0;
        QString problem; // a refusal, a message after asking, or error-log lines
    };
    Outcome runQuery(ReportWindow &w)
    {
        return outcomeOf(w, [&] { press(&w, QStringLiteral("SpeedButton3")); });
    }
    // 刷新 as the grid's menu runs it (F5).
    Outcome runRefresh(ReportWindow &w)
    {
        return outcomeOf(w, [&] { trigger(&w, frames::cmd::refresh); });
    }
    Outcome outcomeOf(ReportWindow &w, const std::function<void()> &run)
    {
        Outcome out;
        const int logBefore = int(server.fixture().errorLogLines().size());
        ScriptedCalls calls(*clientContext().server);
        h.clear();
        run();
        for (const ScriptedCalls::Call &c : calls.calls) {
            if (c.dispid != RE_AllReport && c.dispid != AA_Query)
                continue;
            out.asked = true;
            out.request.clear();
            for (const QVariant &v : c.args.value(0).toList().mid(0, 6))
                out.request << v.toString();
            out.answered = c.status == CallStatus::Ok;
        }
        if (!out.asked)
            out.answered = true;
        out.rows = w.rows().rowCount();
        const QStringList log = server.fixture().errorLogLines().mid(logBefore);
        if (out.asked && !out.answered)
            out.problem += QStringLiteral("refused: ") + h.texts().join('|') + QLatin1Char(' ');
        else if (out.asked && !h.shown.isEmpty())
            out.problem += QStringLiteral("message: ") + h.texts().join('|') + QLatin1Char(' ');
        if (!log.isEmpty())
            out.problem += QStringLiteral("log: ") + log.join('|');
        if (out.asked && out.answered)
            out.problem += footerProblem(w);
        return out;
    }
    // A Sum footer that is not the sum of its column's rows.
    static QString footerProblem(ReportWindow &w)
    {
        DataGrid &g = *w.grid();
        for (int c = 0; c < g.columnCount(); ++c) {
            if (g.column(c).footer != FooterKind::Sum || g.column(c).field.isEmpty())
                continue;
            double sum = 0;
            for (int r = 0; r < w.rows().rowCount(); ++r)
                sum += w.rows().value(r, g.column(c).field).toDouble();
            const double footer = g.footerText(c).remove(QLatin1Char(',')).toDouble();
            if (std::abs(footer - sum) > 0.005)
                return QStringLiteral("footer %1 shows %2, its rows sum to %3 ")
                    .arg(g.column(c).field, g.footerText(c), QString::number(sum));
        }
        return QString();
    }
    // Every editor of the panel holding something its filter can send.
    void fillEditors(ReportWindow &w)
    {
        for (auto *e : w.findChildren<QLineEdit *>())
            if (!e->isReadOnly() && e->parentWidget() && !qobject_cast<QComboBox *>(e->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                e->setText(QStringLiteral("1"));
        for (auto *box : w.findChildren<frames::PickerCombo *>())
            box->setChosen(customer, QStringLiteral("王五"));
        for (auto *c : w.findChildren<QComboBox *>())
            if (!qobject_cast<frames::PickerCombo *>(c) && c->count() > 1)
                c->setCurrentIndex(1);
    }
    static QList<QCheckBox *> boxes(ReportWindow &w)
    {
        QList<QCheckBox *> out;
        for (auto *b : w.findChildren<QCheckBox *>())
            if (b->isEnabled() && !b->objectName().isEmpty() && b->isVisibleTo(&w))
                out << b;
        return out;
    }
    // The editors that follow a check box in its panel: a widget of their own or a row of them.
    static QList<QWidget *> editorsOf(QCheckBox *box)
    {
        QList<QWidget *> out;
        const QLayout *lay = box->parentWidget() ? box->parentWidget()->layout() : nullptr;
        const int at = lay ? lay->indexOf(box) : -1;
        QLayoutItem *next = at >= 0 ? lay->itemAt(at + 1) : nullptr;
        if (!next)
            return out;
        if (QWidget *e = next->widget()) {
            if (!qobject_cast<QCheckBox *>(e) && !qobject_cast<QLabel *>(e) && !qobject_cast<QGroupBox *>(e) &&
                !qobject_cast<QAbstractButton *>(e))
                out << e;
        } else if (QLayout *row = next->layout()) {
            for (int i = 0; i < row->count(); ++i)
                if (QWidget *e = row->itemAt(i)->widget(); e && !qobject_cast<QLabel *>(e))
                    out << e;
        }
        return out;
    }
    // Whether a box's editors hold something it can send: a list with an item to choose.
    static bool editorsFilled(QCheckBox *box)
    {
        const QList<QWidget *> editors = editorsOf(box);
        return std::all_of(editors.begin(), editors.end(), [](QWidget *e) {
            const auto *c = qobject_cast<QComboBox *>(e);
            return !c || qobject_cast<frames::PickerCombo *>(e) || c->count() > 1;
        });
    }
    // Whether the condition `after` is `before` with one term " and ..." put in.
    static bool addsOneTerm(const QString &before, const QString &after)
    {
        if (after.size() <= before.size())
            return false;
        int head = 0;
        while (head < before.size() && before[head] == after[head])
            ++head;
        const int added = int(after.size() - before.size());
        if (after.mid(head + added) != before.mid(head))
            return false;
        const QString term = after.mid(head, added);
        return term.startsWith(QStringLiteral(" and ")) && !term.contains(QStringLiteral(" or ")) &&
               term.count(QLatin1Char('(')) == term.count(QLatin1Char(')'));
    }

    // 明细 of each row on show (a summary's, not 单据 of a window of lines): the drill-down
    // is asked and answered and lists the lines of the row.
    void drillEach(ReportWindow &w, const QString &form, const QString &choice)
    {
        auto *detail = w.findChild<QAction *>(QStringLiteral("detail"));
        if (!detail || !detail->isEnabled() || !detail->isVisible() || detail->text() == QStringLiteral("单据"))
            return;
        for (int r = 0; r < w.rows().rowCount() && r < 6; ++r) {
            w.rows().setCurrentRow(r);
            const int logBefore = int(server.fixture().errorLogLines().size());
            ScriptedCalls calls(*clientContext().server);
            int listed = -1;
            QString sumsProblem;
            h.clear();
            h.drivers.push_back([&](QDialog *d) {
                if (auto *drilled = qobject_cast<ReportWindow *>(d)) {
                    listed = drilled->rows().rowCount();
                    sumsProblem = sumsOfTheRow(w, *drilled);
                }
                return int(QDialog::Rejected);
            });
            detail->trigger();
            h.drivers.clear();
            QString problem;
            for (const ScriptedCalls::Call &c : calls.calls)
                if ((c.dispid == RE_AllReport || c.dispid == AA_Query) && c.status != CallStatus::Ok)
                    problem += QStringLiteral("refused ");
            const QStringList log = server.fixture().errorLogLines().mid(logBefore);
            if (!log.isEmpty())
                problem += QStringLiteral("log: ") + log.join('|');
            if (problem.isEmpty() && listed == 0)
                problem = QStringLiteral("lists no line");
            problem += sumsProblem;
            if (!problem.isEmpty())
                note(form, choice + QStringLiteral(", 明细 of row %1").arg(r), problem);
        }
    }
    // The drill-down's summed columns that the summary's row holds as well (by field): the
    // lines add up to the row.
    static QString sumsOfTheRow(ReportWindow &summary, ReportWindow &lines)
    {
        QString out;
        DataGrid &g = *lines.grid();
        for (int c = 0; c < g.columnCount(); ++c) {
            const QString field = g.column(c).field;
            if (g.column(c).footer != FooterKind::Sum || summary.rows().fieldIndex(field) < 0)
                continue;
            double sum = 0;
            for (int r = 0; r < lines.rows().rowCount(); ++r)
                sum += lines.rows().value(r, field).toDouble();
            const double row = summary.rows().fieldValue(field).toDouble();
            if (std::abs(row - sum) > 0.005)
                out += QStringLiteral("%1 of the row is %2, its lines sum to %3 ")
                           .arg(field, QString::number(row), QString::number(sum));
        }
        return out;
    }
    void eachBox(ReportWindow &w, const QString &form, const Outcome &base);
    void refreshInTheDrillDown(ReportWindow &w, const QString &form);
    void writeBills();
    int written = 0;

public:
    void refreshes(const QString &form);
    int writesShown = 0; // windows whose 刷新 after a write listed other rows

private:
    // 刷新 after the panel changed without 查询: the request of the last 查询 (the same
    // report number with the same range; a window whose number follows the box ticked
    // now may ask another number with that box's range) and no message.
    void refreshAsksAsLastQuery(ReportWindow &w, const QString &form, const QString &after, const Outcome &last)
    {
        const Outcome o = runRefresh(w);
        if (!o.problem.isEmpty())
            note(form, after + QStringLiteral(", 刷新"), o.problem);
        else if (!o.asked)
            note(form, after + QStringLiteral(", 刷新"), QStringLiteral("asks nothing"));
        else if (o.request.value(0) != last.request.value(0) || o.request.mid(4) != last.request.mid(4) ||
                 (o.request.value(1) == last.request.value(1) && o.request.mid(2, 2) != last.request.mid(2, 2)))
            note(form, after + QStringLiteral(", 刷新"),
                 QStringLiteral("asks %1, the last 查询 asked %2")
                     .arg(o.request.join(QLatin1Char('|')), last.request.join(QLatin1Char('|'))));
    }
    void eachRadioItem(ReportWindow &w, const QString &form, const QString &under);
    void eachListItem(ReportWindow &w, const QString &form);
    void ranges(ReportWindow &w, const QString &form);
    void note(const QString &form, const QString &choice, const QString &what)
    {
        problems << form + QLatin1Char(' ') + choice + QStringLiteral(": ") + what;
    }
    // The rows on show as text, for comparing the backends: a number as its value, whether
    // a backend answers it whole or as a real.
    static QString rowsText(const RowSet &rows)
    {
        QMap<QString, int> fields; // by name: a list of "a.*" holds its table's columns in the order
                                   // each backend's schema added them
        for (int f = 0; f < rows.fieldCount(); ++f)
            fields.insert(rows.fields()[f].name, f);
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cells;
            for (const int f : fields) {
                const QVariant v = rows.value(r, f);
                const int type = v.typeId();
                const bool number = type == QMetaType::Double || type == QMetaType::Int ||
                                    type == QMetaType::LongLong || type == QMetaType::UInt ||
                                    type == QMetaType::ULongLong;
                cells << rows.fields()[f].name + QLatin1Char('=') +
                             (number ? QString::number(v.toDouble(), 'f', 4) : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char('\n'));
    }
    void keep(ReportWindow &w, const QString &form, const QString &choice, const Outcome &o)
    {
        if (o.asked && o.answered)
            listed.insert(form + QLatin1Char(' ') + choice, rowsText(w.rows()));
    }

    LiveServer &server;
    Headless &h;

public:
    qint64 customer = 0, provider = 0, depot = 0, department = 0, salesman = 0, aircon = 0, fridge = 0;
};

// The report windows of the menu (not the drill-downs a report opens) that run 查询.
QStringList reportWindows()
{
    QStringList out;
    for (const frames::FormInfo &f : frames::FormCatalogue::all())
        if (f.frame == QLatin1String("report") && f.reachedFrom.isEmpty())
            out << f.formClass;
    return out;
}

void OptionSweep::run(const QString &form)
{
    SCOPED_TRACE(form.toStdString());
    auto w = open<ReportWindow>(form);
    ASSERT_TRUE(w);
    if (!w->findChild<QAbstractButton *>(QStringLiteral("SpeedButton3")))
        return; // a window of one chosen record
    fillEditors(*w);
    const Outcome base = runQuery(*w);
    keep(*w, form, QStringLiteral("opening choices"), base);
    drillEach(*w, form, QStringLiteral("opening choices"));
    if (!base.problem.isEmpty())
        note(form, QStringLiteral("opening choices"), base.problem);
    eachBox(*w, form, base);
    eachRadioItem(*w, form, QString());
    for (QCheckBox *b : boxes(*w))
        b->setChecked(true);
    eachRadioItem(*w, form, QStringLiteral(" with every box ticked"));
    eachListItem(*w, form);
    ranges(*w, form);
}

// A window whose 刷新 is a new 查询 (the panel read and checked again).
bool refreshQueries(const QString &form) { return form == QLatin1String("TForm_RE_AC_Counteract_Total2"); }
// A window whose columns are the fields its report delivers, made again by every load.
bool columnsOfTheFields(const QString &form) { return form == QLatin1String("TForm_RE_ST_Stock_Group1"); }

// 刷新 of a window left open: before any 查询 it asks what the opening asked; right after
// 查询, and again at once, it asks the same and lists the same rows; after a write it
// lists what a new 查询 lists; after boxes turned over, dates and editors changed, or a
// 查询 refused for a backwards range, it asks what the last 查询 asked. The grid keeps
// its column widths and drops its sort, and the first row is the current one.
void OptionSweep::refreshes(const QString &form)
{
    SCOPED_TRACE(form.toStdString());
    // The opening's last report or list call: its load, or the fill of a list of the panel
    // when the window does not load on opening (then it is no report call of the kind 刷新 makes).
    QStringList opening;
    int openingCall = 0;
    std::unique_ptr<ReportWindow> w;
    {
        ScriptedCalls calls(*clientContext().server);
        w = open<ReportWindow>(form);
        for (const ScriptedCalls::Call &c : calls.calls)
            if (c.dispid == RE_AllReport || c.dispid == AA_Query) {
                opening.clear();
                openingCall = c.dispid;
                for (const QVariant &v : c.args.value(0).toList().mid(0, 6))
                    opening << v.toString();
            }
    }
    ASSERT_TRUE(w);
    if (!w->findChild<QAbstractButton *>(QStringLiteral("SpeedButton3")) ||
        w->findChild<QAction *>(QStringLiteral("chooseRecord")))
        return; // a window of one chosen record: 刷新 loads only after a pick
    const bool requeries = refreshQueries(form);
    const QString opened = rowsText(w->rows());
    int refreshCall = 0;
    const Outcome before = outcomeOf(*w, [&] {
        ScriptedCalls calls(*clientContext().server);
        trigger(w.get(), frames::cmd::refresh);
        for (const ScriptedCalls::Call &c : calls.calls)
            if (c.dispid == RE_AllReport || c.dispid == AA_Query)
                refreshCall = c.dispid;
    });
    if (!before.problem.isEmpty())
        note(form, QStringLiteral("刷新 before any 查询"), before.problem);
    else if (!requeries && openingCall == refreshCall && (before.request != opening || rowsText(w->rows()) != opened))
        note(form, QStringLiteral("刷新 before any 查询"),
             QStringLiteral("asks %1, the opening asked %2")
                 .arg(before.request.join(QLatin1Char('|')), opening.join(QLatin1Char('|'))));

    fillEditors(*w);
    const Outcome asked = runQuery(*w);
    const QString queried = rowsText(w->rows());
    if (!asked.problem.isEmpty() || !asked.asked)
        return; // the option sweep tells why
    // The user widens the first column shown by dragging its title's edge, sorts by a
    // title click and moves to the last row.
    DataGrid &g = *w->grid();
    QHeaderView *titles = g.view()->horizontalHeader();
    int shown = 0;
    while (shown < g.columnCount() && g.view()->isColumnHidden(shown))
        ++shown;
    const bool widened = shown < g.columnCount();
    const int widthBefore = widened ? titles->sectionSize(shown) + 17 : 0;
    if (widened)
        titles->resizeSection(shown, widthBefore);
    for (const char *after : {"刷新 after 查询", "刷新 twice"}) {
        if (w->rows().rowCount() > 1 && widened) {
            emit titles->sectionClicked(shown);
            w->rows().setCurrentRow(w->rows().rowCount() - 1);
        }
        const Outcome o = runRefresh(*w);
        const QString choice = QString::fromUtf8(after);
        if (!o.problem.isEmpty())
            note(form, choice, o.problem);
        else if (o.request != asked.request)
            note(form, choice,
                 QStringLiteral("asks %1, 查询 asked %2")
                     .arg(o.request.join(QLatin1Char('|')), asked.request.join(QLatin1Char('|'))));
        else if (rowsText(w->rows()) != queried)
            note(form, choice, QStringLiteral("lists other rows than 查询"));
        if (!columnsOfTheFields(form) && widened && titles->sectionSize(shown) != widthBefore)
            note(
                form, choice,
                QStringLiteral("the column widened to %1 is %2 wide").arg(widthBefore).arg(titles->sectionSize(shown)));
        if (w->rows().sortField() >= 0 || titles->isSortIndicatorShown())
            note(form, choice, QStringLiteral("keeps the sort of the rows it dropped"));
        if (w->rows().rowCount() > 0 && w->rows().currentRow() != 0)
            note(form, choice, QStringLiteral("row %1 is the current one").arg(w->rows().currentRow()));
    }

    // F5 with the focus in the grid is 刷新.
    w->show();
    QApplication::setActiveWindow(w.get());
    g.view()->setFocus();
    const Outcome key = outcomeOf(*w, [&] { QTest::keyClick(g.view(), Qt::Key_F5); });
    if (!key.problem.isEmpty() || key.request != asked.request)
        note(form, QStringLiteral("F5 in the grid"),
             key.problem + QStringLiteral("asks %1").arg(key.request.join(QLatin1Char('|'))));
    w->hide(); // the active window leaves before it goes, as a closed window does

    refreshInTheDrillDown(*w, form);

    writeBills();
    const Outcome fresh = runRefresh(*w);
    const QString refreshed = rowsText(w->rows());
    const Outcome requery = runQuery(*w);
    if (!fresh.problem.isEmpty())
        note(form, QStringLiteral("刷新 after a write"), fresh.problem);
    else if (refreshed != rowsText(w->rows()))
        note(form, QStringLiteral("刷新 after a write"), QStringLiteral("lists other rows than a new 查询"));
    if (refreshed != queried)
        ++writesShown;
    if (requeries || !requery.asked || !requery.problem.isEmpty())
        return;

    for (QCheckBox *b : boxes(*w))
        b->setChecked(!b->isChecked());
    refreshAsksAsLastQuery(*w, form, QStringLiteral("every box turned over"), requery);
    for (QCheckBox *b : boxes(*w))
        b->setChecked(!b->isChecked());
    for (auto *d : w->findChildren<QDateEdit *>())
        d->setDate(QDate(2026, 6, 19));
    for (auto *e : w->findChildren<QLineEdit *>())
        if (!e->isReadOnly() && e->parentWidget() && !qobject_cast<QComboBox *>(e->parentWidget()) &&
            !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            e->setText(QStringLiteral("2"));
    for (auto *c : w->findChildren<QComboBox *>())
        if (!qobject_cast<frames::PickerCombo *>(c) && c->count() > 1)
            c->setCurrentIndex(c->currentIndex() == 1 ? 0 : 1);
    refreshAsksAsLastQuery(*w, form, QStringLiteral("dates, texts and lists changed"), requery);
    for (auto *group : w->findChildren<QButtonGroup *>()) {
        const auto buttons = group->buttons();
        if (buttons.size() < 2)
            continue;
        buttons.last()->click();
        refreshAsksAsLastQuery(*w, form, group->objectName() + QStringLiteral(" on its last item"), requery);
    }

    const auto dates = w->findChildren<QDateEdit *>();
    const auto spins = w->findChildren<QSpinBox *>();
    for (int i = 0; i < dates.size(); ++i)
        dates[i]->setDate(QDate(2026, 6, i % 2 ? 1 : 20));
    for (int i = 0; i < spins.size(); ++i)
        spins[i]->setValue(spins[i]->maximum() > 12 ? (i % 4 < 2 ? 2026 : 2025) : 6);
    const Outcome refused = runQuery(*w);
    if (!refused.asked) {
        if (h.shown.isEmpty())
            note(form, QStringLiteral("a backwards range"), QStringLiteral("查询 stops without a message"));
        refreshAsksAsLastQuery(*w, form, QStringLiteral("a 查询 refused for a backwards range"), requery);
    }
}

// 刷新 in the drill-down of a summary's first row: it asks again what its opening asked,
// is answered without a message, and lists the same lines.
void OptionSweep::refreshInTheDrillDown(ReportWindow &w, const QString &form)
{
    auto *detail = w.findChild<QAction *>(QStringLiteral("detail"));
    if (!detail || !detail->isEnabled() || !detail->isVisible() || detail->text() == QStringLiteral("单据") ||
        w.rows().rowCount() == 0)
        return;
    w.rows().setCurrentRow(0);
    const int logBefore = int(server.fixture().errorLogLines().size());
    QString problem;
    h.clear();
    ScriptedCalls calls(*clientContext().server);
    h.drivers.push_back([&](QDialog *d) {
        if (auto *lines = qobject_cast<ReportWindow *>(d)) {
            const QString shown = rowsText(lines->rows());
            trigger(lines, frames::cmd::refresh);
            if (rowsText(lines->rows()) != shown)
                problem += QStringLiteral("lists other lines than it showed ");
        }
        return int(QDialog::Rejected);
    });
    detail->trigger();
    h.drivers.clear();
    QVector<QVariantList> asked;
    for (const ScriptedCalls::Call &c : calls.calls) {
        if (c.dispid != RE_AllReport && c.dispid != AA_Query)
            continue;
        asked << c.args.value(0).toList();
        if (c.status != CallStatus::Ok)
            problem += QStringLiteral("refused ");
    }
    if (asked.size() == 2 && asked[0] != asked[1])
        problem += QStringLiteral("asks otherwise than its opening ");
    else if (!asked.isEmpty() && asked.size() != 2)
        problem += QStringLiteral("asks %1 times ").arg(asked.size());
    if (!h.shown.isEmpty())
        problem += QStringLiteral("message: ") + h.texts().join('|') + QLatin1Char(' ');
    const QStringList log = server.fixture().errorLogLines().mid(logBefore);
    if (!log.isEmpty())
        problem += QStringLiteral("log: ") + log.join('|');
    if (!problem.isEmpty())
        note(form, QStringLiteral("刷新 in 明细 of the first row"), problem);
}

// A sale and a purchase of today, audited, that the sales and purchase reports count.
void OptionSweep::writeBills()
{
    ++written;
    const QByteArray n = QByteArray::number(written);
    sale(("XSW" + n).constData(), 0, aircon, 1, 170, "2026-06-15", 1);
    purchase(("JHW" + n).constData(), fridge, 1, 90, "2026-06-15", 1);
}

// Each box turned over alone, from the opening's choices.
void OptionSweep::eachBox(ReportWindow &w, const QString &form, const Outcome &base)
{
    for (QCheckBox *b : boxes(w)) {
        const bool was = b->isChecked();
        b->setChecked(!was);
        const Outcome o = runQuery(w);
        const QString choice = b->objectName() + QLatin1Char(' ') + b->text() + (was ? " cleared" : " ticked");
        keep(w, form, choice, o);
        if (!o.problem.isEmpty())
            note(form, choice, o.problem);
        else if (o.asked && base.asked && o.request == base.request)
            note(form, choice,
                 editorsFilled(b) ? QStringLiteral("the request stays as it was")
                                  : QStringLiteral("its list offers nothing to choose (seed one)"));
        else if (o.asked && base.asked && o.request.mid(0, 4) == base.request.mid(0, 4) &&
                 o.request.value(5) == base.request.value(5) && addsOneTerm(base.request[4], o.request[4]) &&
                 o.rows > base.rows)
            note(form, choice,
                 QStringLiteral("a narrower condition lists %1 rows, the wider %2").arg(o.rows).arg(base.rows));
        b->setChecked(was);
    }
}

// Each item of each radio group, with 明细 of the rows it lists.
void OptionSweep::eachRadioItem(ReportWindow &w, const QString &form, const QString &under)
{
    for (auto *group : w.findChildren<QButtonGroup *>()) {
        const auto buttons = group->buttons();
        QVector<QStringList> asked;
        for (QAbstractButton *r : buttons) {
            r->click();
            const Outcome o = runQuery(w);
            const QString choice = group->objectName() + QLatin1Char(' ') + r->text() + under;
            keep(w, form, choice, o);
            drillEach(w, form, choice);
            if (!o.problem.isEmpty())
                note(form, choice, o.problem);
            else if (o.asked && asked.contains(o.request))
                note(form, choice, QStringLiteral("asks what another item of its group asks"));
            asked << o.request;
        }
        if (!buttons.isEmpty())
            buttons.first()->click();
    }
}

// Each item of each list, the empty one included, with every box ticked.
void OptionSweep::eachListItem(ReportWindow &w, const QString &form)
{
    for (auto *c : w.findChildren<QComboBox *>()) {
        if (qobject_cast<frames::PickerCombo *>(c) || !c->isVisibleTo(&w))
            continue;
        const int chosen = c->currentIndex();
        for (int i = 0; i < c->count(); ++i) {
            c->setCurrentIndex(i);
            const Outcome o = runQuery(w);
            const QString choice = c->objectName() + QLatin1Char(' ') + c->itemText(i) + " with every box ticked";
            keep(w, form, choice, o);
            if (!o.problem.isEmpty())
                note(form, choice, o.problem);
        }
        c->setCurrentIndex(chosen);
    }
}

// Ranges that hold no day of the seeded bills, then ranges that run backwards: a window
// either stops with its own message or is answered.
void OptionSweep::ranges(ReportWindow &w, const QString &form)
{
    const auto dates = w.findChildren<QDateEdit *>();
    const auto spins = w.findChildren<QSpinBox *>();
    for (auto *d : dates)
        d->setDate(QDate(2026, 6, 19));
    const Outcome empty = runQuery(w);
    if (!empty.problem.isEmpty())
        note(form, QStringLiteral("every box ticked, a day without bills"), empty.problem);
    for (int i = 0; i < dates.size(); ++i)
        dates[i]->setDate(QDate(2026, 6, i % 2 ? 1 : 20));
    for (int i = 0; i < spins.size(); ++i)
        spins[i]->setValue(spins[i]->maximum() > 12 ? (i % 4 < 2 ? 2026 : 2025) : 6);
    const Outcome backwards = runQuery(w);
    if (!backwards.problem.isEmpty())
        note(form, QStringLiteral("every box ticked, ranges backwards"), backwards.problem);
}

class ReportOptions : public reporttest::ReportFormTest {};

TEST_P(ReportOptions, EveryChoiceOfEveryReportWindowIsAskedAndAnswered)
{
    const QStringList forms = reportWindows();
    ASSERT_GT(forms.size(), 40);
    OptionSweep sweep(*server, h);
    for (const QString &form : forms)
        sweep.run(form);
    EXPECT_TRUE(sweep.problems.isEmpty()) << sweep.problems.join('\n').toStdString();
}

// The same as an operator who holds the right of every report and no other, held to his
// own business, one store and one department.
TEST_P(ReportOptions, EveryChoiceIsAnsweredForAnOperatorHeldToHisStoreAndDepartment)
{
    QSet<QString> codes;
    for (const auto &r : vendrel::server::servicerules::registeredReports())
        for (const QString &code : vendrel::server::servicerules::reportRights(r.first, r.second))
            if (!code.startsWith(QLatin1Char('!')) && code.size() == 7)
                codes.insert(code);
    for (const QString &form : reportWindows())
        if (const frames::FormInfo *f = frames::FormCatalogue::find(form); f && !f->rightItem.isEmpty())
            codes.insert(f->rightItem);
    ASSERT_GT(codes.size(), 40);
    OptionSweep sweep(*server, h);
    // Held to his own business, the seeded store and the seeded department.
    codes << QStringLiteral("2700202") << QStringLiteral("2700302");
    const QString pw = QStringLiteral("op-pw");
    const qint64 op = server->addOperator(QStringLiteral("统计员"), pw, QStringList(codes.begin(), codes.end()));
    server->exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {op, sweep.depot});
    server->exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {op, sweep.department});
    server->exec("update ss_sale set salesmanid=? where billcode='XS1'", {op});
    QString why;
    session->logout();
    session = server->login(op, pw, &why);
    ASSERT_TRUE(session) << why.toStdString();
    for (const QString &form : reportWindows())
        sweep.run(form);
    EXPECT_TRUE(sweep.problems.isEmpty()) << sweep.problems.join('\n').toStdString();
}

TEST_P(ReportOptions, RefreshOfEveryReportWindowReloadsTheLastRequest)
{
    const QStringList forms = reportWindows();
    ASSERT_GT(forms.size(), 40);
    OptionSweep sweep(*server, h);
    for (const QString &form : forms)
        sweep.refreshes(form);
    EXPECT_TRUE(sweep.problems.isEmpty()) << sweep.problems.join('\n').toStdString();
    // The write shows in the sales and purchase reports at least.
    EXPECT_GT(sweep.writesShown, 10);
}

// The rows every choice lists on one backend, over its own fresh account set.
QMap<QString, QString> listedOn(db::Backend backend, QString *why)
{
    vendrel::client::ClockStandsStill clock{reporttest::kToday};
    std::unique_ptr<LiveServer> server = LiveServer::start(backend, why);
    if (!server)
        return {};
    std::unique_ptr<ClientSession> session = server->loginAdministrator(why);
    if (!session)
        return {};
    Headless h;
    OptionSweep sweep(*server, h);
    for (const QString &form : reportWindows())
        sweep.run(form);
    vendrel::client::testing::endClientSession(session);
    return sweep.listed;
}

TEST(ReportOptionsAgree, BothBackendsListTheSameRowsUnderEveryChoice)
{
    QString why;
    const QMap<QString, QString> lite = listedOn(db::Backend::SQLite, &why);
    ASSERT_FALSE(lite.isEmpty()) << why.toStdString();
    const QMap<QString, QString> pg = listedOn(db::Backend::PostgreSQL, &why);
    if (pg.isEmpty())
        VENDREL_SKIP_OR_FAIL(db::Backend::PostgreSQL, why);
    QStringList differ;
    for (auto it = lite.cbegin(); it != lite.cend(); ++it)
        if (pg.value(it.key(), QStringLiteral("<not listed>")) != it.value())
            differ << it.key() + QStringLiteral("\n  SQLite:\n") + it.value() + QStringLiteral("\n  PostgreSQL:\n") +
                          pg.value(it.key(), QStringLiteral("<not listed>"));
    EXPECT_EQ(lite.size(), pg.size());
    EXPECT_TRUE(differ.isEmpty()) << differ.join('\n').toStdString();
}

VENDREL_LIVE_BACKENDS(ReportOptions);

} // namespace
