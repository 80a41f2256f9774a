// SPDX-License-Identifier: GPL-3.0-or-later
// 自定义统计 headless through a real server on both backends: choosing a scheme shows its
// SQL, 查询 runs the stored statement on the server into a grid of its own columns (a
// refused statement says "查询失败！" and the next good one shows again), nothing runs
// without a scheme, 删除's question refills the list whatever the answer, and the editor
// saves a changed statement, for an operator too by the right of 修改, and shows the
// server's refusal of one that could never run.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/reports/tests/reportformtest.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class UserStatisticsForm : public reporttest::ReportFormTest {
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        staff = scheme("职员", "select a.name 姓名, a.tablecode, a.useflag from aa_staff a order by a.staffid");
        bad = scheme("密码", "select loginpwd from aa_staff");
        count = scheme("人数", "select count(*) as 人数 from aa_staff");
    }
    qint64 scheme(const char *name, const char *sql)
    {
        return add("insert into oa_myquery (name, namecode, mysql) values (?, '', ?)",
                   {QString::fromUtf8(name), QString::fromUtf8(sql)}, "myqueryid");
    }
    static void choose(QWidget &w, const char *name)
    {
        auto *box = w.findChild<QComboBox *>("ComboBox1");
        box->setCurrentIndex(box->findText(QString::fromUtf8(name)));
    }
    static RowSet &rows(QWidget &w) { return *w.findChild<RowSet *>("ClientDataSet1"); }
    static QStringList titles(QWidget &w)
    {
        auto *grid = w.findChild<DataGrid *>("DBGridEh1");
        QStringList out;
        for (int c = 0; c < grid->columnCount(); ++c)
            out << grid->column(c).title + QLatin1Char('/') + QString::number(grid->column(c).width);
        return out;
    }

    qint64 staff = 0, bad = 0, count = 0;
};

TEST_P(UserStatisticsForm, RunsTheStoredStatementOfTheChosenScheme)
{
    auto w = open<QWidget>("TForm_RE_MY_Query");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "自定义统计");
    auto *box = w->findChild<QComboBox *>("ComboBox1");
    EXPECT_EQ(box->count(), 4); // the empty item and three schemes
    EXPECT_LE(box->currentIndex(), 0);

    // Nothing chosen: 查询 runs nothing.
    press(w.get(), "SpeedButton3");
    EXPECT_TRUE(h.shown.isEmpty());
    EXPECT_EQ(rows(*w).rowCount(), 0);

    choose(*w, "职员");
    EXPECT_EQ(w->findChild<QPlainTextEdit *>("Memo1")->toPlainText(),
              "select a.name 姓名, a.tablecode, a.useflag from aa_staff a order by a.staffid");
    press(w.get(), "SpeedButton3");
    ASSERT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
    EXPECT_GT(rows(*w).rowCount(), 0);
    EXPECT_EQ(titles(*w), (QStringList{"姓名/80", "tablecode/80", "useflag/80"}));

    // A statement the server refuses: the message and an empty grid, without the columns
    // of the run before; the next good one shows.
    choose(*w, "密码");
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(h.texts(), QStringList{"查询失败！"});
    EXPECT_EQ(rows(*w).rowCount(), 0);
    EXPECT_EQ(titles(*w), QStringList{});
    choose(*w, "人数");
    trigger(w.get(), "refresh");
    ASSERT_EQ(rows(*w).rowCount(), 1);
    EXPECT_EQ(titles(*w), QStringList{"人数/80"});
}

TEST_P(UserStatisticsForm, DeleteRefillsTheListWhateverTheAnswer)
{
    auto w = open<QWidget>("TForm_RE_MY_Query");
    ASSERT_TRUE(w);
    choose(*w, "人数");
    h.answers.push_back(QMessageBox::No);
    trigger(w.get(), "delete");
    EXPECT_EQ(h.texts(), QStringList{"是否确定删除数据？"});
    auto *box = w->findChild<QComboBox *>("ComboBox1");
    EXPECT_EQ(box->count(), 4);
    EXPECT_LE(box->currentIndex(), 0);
    EXPECT_TRUE(w->findChild<QPlainTextEdit *>("Memo1")->toPlainText().isEmpty());

    choose(*w, "人数");
    h.answers.push_back(QMessageBox::Yes);
    trigger(w.get(), "delete");
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->findText("人数"), -1);
    EXPECT_EQ(server->scalar("select count(*) from oa_myquery").toInt(), 2);
}

TEST_P(UserStatisticsForm, TheEditorSavesAChangedStatement)
{
    auto w = open<QWidget>("TForm_RE_MY_Query");
    ASSERT_TRUE(w);
    choose(*w, "人数");
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->findChild<QLineEdit *>("name")->text(), "人数");
        d->findChild<QPlainTextEdit *>("mysql")->setPlainText("select count(*) as 职员数 from aa_staff");
        d->findChild<QPushButton *>("saveExit")->click();
        return int(QDialog::Accepted);
    });
    trigger(w.get(), "edit");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_RE_MY_Query_Edit"});
    EXPECT_EQ(server->scalar("select mysql from oa_myquery where myqueryid = ?", {count}).toString(),
              "select count(*) as 职员数 from aa_staff");
    press(w.get(), "SpeedButton3");
    EXPECT_EQ(titles(*w), QStringList{"职员数/80"});
}

// A statement that could never run is refused as the editor saves it: the server's
// message shows, the editor stays open with the typed text, and the scheme keeps its
// statement.
TEST_P(UserStatisticsForm, TheEditorShowsTheRefusalOfAStatementThatCouldNeverRun)
{
    auto w = open<QWidget>("TForm_RE_MY_Query");
    ASSERT_TRUE(w);
    choose(*w, "人数");
    bool stayed = false;
    h.drivers.push_back([&](QDialog *d) {
        auto *sql = d->findChild<QPlainTextEdit *>("mysql");
        sql->setPlainText("select count(*) as n from aa_staff; delete from aa_staff");
        d->findChild<QPushButton *>("saveExit")->click();
        stayed = d->result() != QDialog::Accepted && sql->toPlainText().endsWith("delete from aa_staff");
        d->findChild<QPushButton *>("cancelExit")->click();
        return int(QDialog::Rejected);
    });
    trigger(w.get(), "edit");
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(h.shown.isEmpty());
    EXPECT_EQ(h.shown[0].text, "SQL语句有误，只能保存查询业务数据的SELECT语句，请重新输入！");
    EXPECT_EQ(server->scalar("select mysql from oa_myquery where myqueryid = ?", {count}).toString(),
              "select count(*) as 人数 from aa_staff");
    EXPECT_GT(server->scalar("select count(*) from aa_staff").toInt(), 0);
}

// What the editor saved shows in the list at once: a new scheme among the others, the
// chosen one under its new name with its new statement, still chosen.
TEST_P(UserStatisticsForm, TheListShowsWhatTheEditorSaved)
{
    auto w = open<QWidget>("TForm_RE_MY_Query");
    ASSERT_TRUE(w);
    auto *box = w->findChild<QComboBox *>("ComboBox1");
    auto *sql = w->findChild<QPlainTextEdit *>("Memo1");
    choose(*w, "人数");
    h.drivers.push_back([](QDialog *d) {
        d->findChild<QLineEdit *>("name")->setText("部门");
        d->findChild<QPlainTextEdit *>("mysql")->setPlainText("select name from aa_department");
        d->findChild<QPushButton *>("saveExit")->click();
        return int(QDialog::Accepted);
    });
    trigger(w.get(), "add");
    ASSERT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
    EXPECT_GE(box->findText("部门"), 1);
    EXPECT_EQ(box->currentText(), "人数");

    h.drivers.push_back([](QDialog *d) {
        d->findChild<QLineEdit *>("name")->setText("职员人数");
        d->findChild<QPlainTextEdit *>("mysql")->setPlainText("select count(*) as 职员数 from aa_staff");
        d->findChild<QPushButton *>("saveExit")->click();
        return int(QDialog::Accepted);
    });
    trigger(w.get(), "edit");
    ASSERT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
    EXPECT_EQ(box->findText("人数"), -1);
    EXPECT_EQ(box->currentText(), "职员人数");
    EXPECT_EQ(sql->toPlainText(), "select count(*) as 职员数 from aa_staff");
}

// An operator who is no administrator changes a scheme with 修改's right, which the
// server takes as the window does; without it the window refuses before the editor.
TEST_P(UserStatisticsForm, AnOperatorChangesASchemeWithTheRightToChangeIt)
{
    struct Case {
        const char *who;
        QStringList codes;
        bool saved;
    };
    const Case cases[] = {
        {"with 2403004", {"2403002", "2403004"}, true},
        {"without it", {"2403002", "2403003"}, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        loginOperator(c.codes, QStringLiteral("统计员%1").arg(++n));
        h.shown.clear();
        h.dialogsRun.clear();
        auto w = open<QWidget>("TForm_RE_MY_Query");
        ASSERT_TRUE(w);
        choose(*w, "人数");
        const QString sql = QStringLiteral("select count(*) as 第%1 from aa_staff").arg(n);
        h.drivers.push_back([&](QDialog *d) {
            d->findChild<QPlainTextEdit *>("mysql")->setPlainText(sql);
            d->findChild<QPushButton *>("saveExit")->click();
            return int(QDialog::Accepted);
        });
        trigger(w.get(), "edit");
        EXPECT_EQ(h.dialogsRun.size(), c.saved ? 1 : 0);
        EXPECT_EQ(server->scalar("select mysql from oa_myquery where myqueryid = ?", {count}).toString() == sql,
                  c.saved);
        if (c.saved)
            EXPECT_TRUE(h.shown.isEmpty()) << h.shown.value(0).text.toStdString();
        else {
            ASSERT_EQ(h.shown.size(), 1);
            EXPECT_EQ(h.shown[0].text, "您没有此项权限，请联系管理员！");
            h.drivers.clear();
        }
    }
}

TEST_P(UserStatisticsForm, TheStatementKeepsItsLinesAndTheRowsStandOverAnEmptyFooter)
{
    // The SQL box wrapped a statement's lines at its width, and the grid of the answer had
    // no footer row.
    auto w = open<QWidget>("TForm_RE_MY_Query");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->findChild<QPlainTextEdit *>("Memo1")->lineWrapMode(), QPlainTextEdit::NoWrap);
    choose(*w, "人数");
    press(w.get(), "SpeedButton3");
    auto *grid = w->findChild<DataGrid *>("DBGridEh1");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->columnCount(), 1);
    EXPECT_TRUE(grid->footerShown());
    EXPECT_EQ(grid->footerText(0), "");
}

VENDREL_LIVE_BACKENDS(UserStatisticsForm);

} // namespace
