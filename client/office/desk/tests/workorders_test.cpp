// SPDX-License-Identifier: GPL-3.0-or-later
// The technicians' work orders, their map and the taken-over records against a real
// server on both backends: what the lists show and the map writes, and what the map
// tells when its read fails.
#include "client/office/desk/desk.h"

#include "client/common/clientcontext.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/print/printreport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::frames::PagedList;

namespace {

// A data folder of this run alone (the two backends' runs go in parallel processes
// under one home), and the divisions the map offers beside the program.
struct MapFolders {
    QTemporaryDir home, program;
    const QByteArray savedHome = qgetenv("HOME");
    vendrel::client::PrintHost &host = vendrel::client::printHost();
    const QString savedFolder = host.dataFolder;
    MapFolders()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
        QFile::copy(QStringLiteral(VENDREL_CITY_DB), program.filePath(QStringLiteral("city.db")));
        host.dataFolder = program.path();
    }
    ~MapFolders()
    {
        host.dataFolder = savedFolder;
        qputenv("HOME", savedHome);
    }
    MapFolders(const MapFolders &) = delete;
    MapFolders &operator=(const MapFolders &) = delete;
};

class WorkOrderForms : public AreaFormTest {
protected:
    // A repair work order of the state given, with the operator its technician.
    qint64 myWork(const char *code, int state = 0, const char *address = "汉口")
    {
        const qint64 repair =
            add("insert into rp_repair (billcode, billstate, adr) values (?, 0, ?)",
                {QString::fromLatin1(code) + QStringLiteral("-R"), QString::fromUtf8(address)}, "repairid");
        const qint64 w = add("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                             "values (?, 1, ?, ?, '2013-11-20 10:00:00')",
                             {QString::fromLatin1(code), state, repair}, "workdetailid");
        server->exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)",
                     {w, vendrel::client::clientContext().currentStaffId()});
        return w;
    }
};

QComboBox *box(QWidget *w, const char *name) { return w->findChild<QComboBox *>(QLatin1String(name)); }

void choose(QComboBox *b, const QString &text)
{
    const int i = b->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    b->setCurrentIndex(i);
    emit b->activated(i);
}

QString focusName(QWidget *w) { return w->focusWidget() ? w->focusWidget()->objectName() : QString(); }

// A province chosen on the map offers its cities, none of them chosen yet, and the city
// box takes the focus for the choice; the empty province empties the cities, and the map
// is not built again without a province, nor without a city.
TEST_P(WorkOrderForms, AProvinceChosenOnTheMapHandsTheChoiceOfItsCityOn)
{
    const MapFolders folders;
    myWork("W1");
    h.clear();
    auto map = open<QWidget>(QStringLiteral("TForm_OA_ServiceMap"));
    ASSERT_TRUE(map);
    ASSERT_EQ(h.opened.size(), 1);
    map->activateWindow();
    QApplication::processEvents();
    QComboBox *province = box(map.get(), "ComboBox1"), *city = box(map.get(), "ComboBox2");
    ASSERT_TRUE(province && city);
    province->setFocus();
    choose(province, QStringLiteral("浙江省"));
    EXPECT_GT(city->findText(QStringLiteral("杭州市")), 0);
    EXPECT_EQ(city->currentText(), QString());
    EXPECT_EQ(focusName(map.get()), QStringLiteral("ComboBox2"));
    const struct {
        const char *province, *told, *focus;
    } cases[] = {{"浙江省", "市不能为空，请重新选择！", "ComboBox2"}, {"", "省不能为空，请重新选择！", "ComboBox1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told);
        choose(province, QString::fromUtf8(c.province));
        if (!*c.province)
            EXPECT_EQ(city->count(), 0);
        h.clear();
        press(map.get(), QStringLiteral("BitBtn1")); // 刷新
        EXPECT_EQ(h.texts(), QStringList{QString::fromUtf8(c.told)});
        EXPECT_TRUE(h.opened.isEmpty()) << "no map built";
        EXPECT_EQ(focusName(map.get()), QLatin1String(c.focus));
    }
}

// The map whose read of the work orders failed says so, and hands the browser no page:
// a map without markers would tell the technician he has no work. Read again, the map
// comes with his work orders.
TEST_P(WorkOrderForms, AMapWhoseWorkOrdersWereNotReadSaysSoAndShowsNoMap)
{
    const MapFolders folders;
    myWork("W1");
    auto map = open<QWidget>(QStringLiteral("TForm_OA_ServiceMap"));
    ASSERT_TRUE(map);
    choose(box(map.get(), "ComboBox1"), QStringLiteral("浙江省"));
    choose(box(map.get(), "ComboBox2"), QStringLiteral("杭州市"));
    auto *status = map->findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_TRUE(status);
    AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    ASSERT_TRUE(server->loginAdministrator(*session));
    myWork("W2");
    relay.loseAnswerOf(vendrel::AA_Query);
    h.clear();
    press(map.get(), QStringLiteral("BitBtn1")); // 刷新
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("读取派工单失败，请重试！")});
    EXPECT_TRUE(h.opened.isEmpty());
    EXPECT_EQ(status->text(), QStringLiteral("读取派工单失败，请重试！"));

    ASSERT_TRUE(server->loginAdministrator(*session));
    myWork("W3");
    h.clear();
    press(map.get(), QStringLiteral("BitBtn1"));
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    ASSERT_EQ(h.opened.size(), 1);
    EXPECT_EQ(status->text(), QStringLiteral("工单：3"));
    map.reset();
    server->pointClientsAt(0);
}

VENDREL_LIVE_BACKENDS(WorkOrderForms);

} // namespace
