// SPDX-License-Identifier: GPL-3.0-or-later
// The import templates through a real server: the headings of a sample workbook and the
// fields of the kind are paired one at a time, each pair written at once and struck out
// of both lists; a field paired twice for a case and kind is refused by the server; a
// heading with a quote is kept as it is; 全部删除 gives every name back; an operator
// under the template restriction writes nothing.
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/dataimport/importkinds.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"

#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace vendrel;
using namespace frametest;
using vendrel::client::dataimport::importKind;

namespace {

QStringList items(QWidget *w, const char *list)
{
    QStringList out;
    auto *box = w->findChild<QListWidget *>(QString::fromLatin1(list));
    for (int i = 0; box && i < box->count(); ++i)
        out << box->item(i)->text();
    return out;
}

void choose(QWidget *w, const char *box, int index)
{
    auto *b = w->findChild<QComboBox *>(QString::fromLatin1(box));
    ASSERT_NE(b, nullptr);
    b->setCurrentIndex(index);
    emit b->activated(index);
}

void select(QWidget *w, const char *list, const QString &text)
{
    auto *box = w->findChild<QListWidget *>(QString::fromLatin1(list));
    ASSERT_NE(box, nullptr);
    const auto found = box->findItems(text, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text.toStdString();
    box->setCurrentItem(found.first());
}

class ImportTemplates : public AreaFormTest {
protected:
    // A workbook whose first sheet has these headings and one row.
    QString workbook(const QStringList &headings)
    {
        RowSet rows;
        QVector<FieldDesc> fields;
        QVector<GridColumn> columns;
        for (int i = 0; i < headings.size(); ++i) {
            fields << FieldDesc{.name = QStringLiteral("f%1").arg(i)};
            columns << GridColumn::of(QStringLiteral("f%1").arg(i), headings[i]);
        }
        rows.setFields(fields);
        rows.appendRow();
        DataGrid grid;
        grid.setRowSet(&rows);
        grid.setColumns(columns);
        const ExportResult r = ExportGridToExcel(
            &grid, {.fileName = dir.filePath("sample.xlsx"), .openAfter = false, .showProgress = false});
        EXPECT_TRUE(r.ok && !r.csv) << r.error.toStdString();
        return r.path;
    }
    qint64 pairs() { return count("select count(*) from aa_inputcasedetail"); }

    QTemporaryDir dir;
};

} // namespace

TEST_P(ImportTemplates, PairsAreWrittenAtOnceAndEachFieldIsPairedOnce)
{
    const qint64 caseId = add("insert into aa_inputcase (name) values ('方案A')", {}, "inputcaseid");
    auto w = open<FrameWindow>("TForm_AA_InToData_Sample");
    ASSERT_TRUE(w);
    EXPECT_TRUE(items(w.get(), "ListBox1").isEmpty());
    EXPECT_TRUE(items(w.get(), "ListBox2").isEmpty());

    press(w.get(), "SpeedButton2");
    EXPECT_EQ(h.last(), "请选择导入方案！");

    h.files.push_back(workbook({"安装类别", "客户名称", "O'Brien列"}));
    press(w.get(), "Panel_HintDoc");
    auto *sheets = w->findChild<QComboBox *>("ComboBox1");
    ASSERT_EQ(sheets->count(), 1);
    choose(w.get(), "ComboBox1", 0);
    EXPECT_EQ(items(w.get(), "ListBox1"), (QStringList{"安装类别", "客户名称", "O'Brien列"}));

    choose(w.get(), "ComboBox2", 1); // 方案A, for 安装业务 (the kind at opening)
    EXPECT_EQ(items(w.get(), "ListBox2"), importKind(7)->fields());
    press(w.get(), "SpeedButton2"); // the first of each list: 安装类别 with 安装类别
    EXPECT_EQ(count("select count(*) from aa_inputcasedetail where typeflag = 7 and txtfld = '安装类别' and sysfld = "
                    "'安装类别' and inputcaseid = ?",
                    {caseId}),
              1);
    EXPECT_EQ(items(w.get(), "ListBox1"), (QStringList{"客户名称", "O'Brien列"}));
    EXPECT_FALSE(items(w.get(), "ListBox2").contains("安装类别"));

    // Another window paired 客户名称 meanwhile: the server refuses it a second time.
    add("insert into aa_inputcasedetail (typeflag, inputcaseid, txtfld, sysfld) values (7, ?, 'X', '客户名称')",
        {caseId}, "inputcasedetailid");
    select(w.get(), "ListBox1", "客户名称");
    select(w.get(), "ListBox2", "客户名称");
    const int shown = int(h.shown.size());
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(int(h.shown.size()), shown + 1) << "the server's refusal";
    EXPECT_EQ(pairs(), 2);
    EXPECT_TRUE(items(w.get(), "ListBox1").contains("客户名称")) << "nothing changes on screen";

    select(w.get(), "ListBox1", "O'Brien列");
    select(w.get(), "ListBox2", "机器品牌");
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(count("select count(*) from aa_inputcasedetail where txtfld = 'O''Brien列'"), 1) << "stored unchanged";

    choose(w.get(), "ComboBox2", 1); // reloaded: the saved pairs struck out
    RowSet *rows = w->findChild<RowSet *>("ClientDataSet2");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(column(*rows, "txtfld"), (QStringList{"安装类别", "X", "O'Brien列"}));
    EXPECT_EQ(items(w.get(), "ListBox1"), QStringList{"客户名称"}) << "X is no heading of the sheet";
    EXPECT_FALSE(items(w.get(), "ListBox2").contains("客户名称"));

    trigger(w.get(), "N2"); // 全部删除
    EXPECT_EQ(pairs(), 0);
    EXPECT_TRUE(rows->isEmpty());
    EXPECT_EQ(items(w.get(), "ListBox1").size(), 4) << "every file field back";
    EXPECT_EQ(items(w.get(), "ListBox2").size(), importKind(7)->fields().size());

    // Another kind shows its own fields once the case is chosen again.
    choose(w.get(), "ComboBox3", 6); // 机器型号
    EXPECT_EQ(items(w.get(), "ListBox2").size(), importKind(7)->fields().size());
    choose(w.get(), "ComboBox2", 1);
    EXPECT_EQ(items(w.get(), "ListBox2"), importKind(9)->fields());
}

// The names given back keep the colours of the kind whose pairs are shown.
// A pair whose add's answer is lost after the server wrote it, its system field changed
// before it is added again: the same add, refused, and one pair of the heading stands;
// the case chosen again shows it.
TEST_P(ImportTemplates, APairChangedAfterItsAddsAnswerWasLostIsNotAddedTwice)
{
    add("insert into aa_inputcase (name) values ('方案A')", {}, "inputcaseid");
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto w = open<FrameWindow>("TForm_AA_InToData_Sample");
    ASSERT_TRUE(w);
    h.files.push_back(workbook({"安装类别", "客户名称"}));
    press(w.get(), "Panel_HintDoc");
    choose(w.get(), "ComboBox1", 0);
    choose(w.get(), "ComboBox2", 1);
    select(w.get(), "ListBox1", "安装类别");
    select(w.get(), "ListBox2", "安装类别");
    ASSERT_TRUE(scene.lose(AA_Insert1, [&] { press(w.get(), "SpeedButton2"); }));
    EXPECT_EQ(h.last(), lostAnswerText());
    EXPECT_TRUE(items(w.get(), "ListBox1").contains("安装类别")) << "the pair's outcome is unknown";

    select(w.get(), "ListBox2", "客户名称");
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(h.last(), "该操作在连接中断前已经完成，请刷新后查看！");
    EXPECT_EQ(count("select count(*) from aa_inputcasedetail where txtfld = '安装类别'"), 1);
    EXPECT_EQ(count("select count(*) from aa_inputcasedetail where sysfld = '客户名称'"), 0);

    choose(w.get(), "ComboBox2", 1);
    EXPECT_EQ(column(*w->findChild<RowSet *>("ClientDataSet2"), "sysfld"), QStringList{"安装类别"});
    EXPECT_EQ(items(w.get(), "ListBox1"), QStringList{"客户名称"});
}

TEST_P(ImportTemplates, AFieldGivenBackIsRedWhenTheShownKindRequiresIt)
{
    const qint64 caseId = add("insert into aa_inputcase (name) values ('方案B')", {}, "inputcaseid");
    add("insert into aa_inputcasedetail (typeflag, inputcaseid, txtfld, sysfld) values (7, ?, '客户', '客户名称')",
        {caseId}, "inputcasedetailid");
    auto w = open<FrameWindow>("TForm_AA_InToData_Sample");
    ASSERT_TRUE(w);
    choose(w.get(), "ComboBox2", 1); // 安装业务: 客户名称 is paired
    choose(w.get(), "ComboBox3", 0); // 产品资料, not reloaded
    h.answers.push_back(QMessageBox::Yes);
    trigger(w.get(), "N1");
    ASSERT_EQ(pairs(), 0);
    auto *fields = w->findChild<QListWidget *>("ListBox2");
    ASSERT_NE(fields, nullptr);
    QListWidgetItem *back = fields->item(fields->count() - 1);
    ASSERT_EQ(back->text(), "客户名称");
    EXPECT_EQ(back->foreground().color(), QColor(255, 0, 0)) << "required for 安装业务";
}

TEST_P(ImportTemplates, AnOperatorUnderTheRestrictionWritesNoPair)
{
    add("insert into aa_inputcase (name) values ('方案A')", {}, "inputcaseid");
    loginOperator({"2700102"});
    auto w = open<FrameWindow>("TForm_AA_InToData_Sample");
    ASSERT_TRUE(w);
    h.files.push_back(workbook({"安装类别"}));
    press(w.get(), "Panel_HintDoc");
    choose(w.get(), "ComboBox1", 0);
    choose(w.get(), "ComboBox2", 1);
    press(w.get(), "SpeedButton2");
    EXPECT_EQ(pairs(), 0);
    EXPECT_FALSE(h.last().isEmpty()) << "the server's refusal";
}

TEST(ImportKinds, RequiredFieldsComeFirstForEveryKind)
{
    struct Case {
        int code;
        QStringList required;
        int fields;
    } cases[] = {{0, {"产品编号", "产品全称", "默认仓库"}, 41},
                 {2, {"名称"}, 1},
                 {4, {"客户编号", "型号"}, 22},
                 {7, {"安装类别", "客户名称", "机器品牌"}, 31},
                 {8, {"维修类别", "客户名称", "机器品牌"}, 31},
                 {9, {"型号"}, 5},
                 {10, {"编号", "名称"}, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const auto *k = importKind(c.code);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->fields().mid(0, c.required.size()), c.required);
        EXPECT_EQ(k->fields().size(), c.fields);
        EXPECT_EQ(k->fields().removeDuplicates(), 0);
    }
    EXPECT_EQ(importKind(8)->fields().value(18), "报称故障");
    EXPECT_EQ(importKind(6), nullptr);
}

VENDREL_LIVE_BACKENDS(ImportTemplates);
