// SPDX-License-Identifier: GPL-3.0-or-later
// 安装登记 over a real server: a brand, category or model typed into its box and left
// without a pick, as the catalogues keep their names (blanks after a name do not
// count, blanks alone are no name).
#include "client/frames/pickers.h"
#include "client/main/formregistry.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

using namespace vendrel;
using namespace vendrel::client;
using vendrel::client::frames::PickerCombo;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class InstallEntryLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        PickerCombo::defaultSearchDelay() = 0;
        const FormFactory f = FormRegistry::find(QString(), QStringLiteral("TForm_IS_Reg"));
        ASSERT_TRUE(f);
        FormRequest r;
        r.formClass = QStringLiteral("TForm_IS_Reg");
        form.reset(f(r, nullptr));
        ASSERT_TRUE(form);
        form->show();
        h.clear();
    }
    void TearDown() override
    {
        form.reset();
        LiveServerTest::TearDown();
    }
    PickerCombo *box(const char *name) { return form->findChild<PickerCombo *>(QString::fromLatin1(name)); }
    // Types into a box as the user does, waits for its list, then leaves the box.
    void typeAndLeave(PickerCombo *b, const QString &t)
    {
        b->setFocus();
        b->lineEdit()->setText(t);
        emit b->lineEdit()->textEdited(t);
        ASSERT_TRUE(QTest::qWaitFor([&] { return b->frameVisible(); }, 10000));
        QApplication::processEvents();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(b, &out);
    }
    qint64 count(const QString &sql) { return server->scalar(sql).toLongLong(); }

    Headless h;
    std::unique_ptr<QWidget> form;
};

} // namespace

// A name of the catalogue typed with blanks after it is that name: the box is emptied
// for the clerk to pick it, as for the name typed alone, with no question and no second
// row. Blanks alone are no name: nothing is asked or made. A new name followed by a
// blank is made without it.
TEST_P(InstallEntryLive, ANameLeftUnpickedCountsWithoutTheBlanksAfterIt)
{
    server->exec("insert into aa_brand (name, namecode) values ('海尔', 'HE')");
    server->exec("insert into aa_repairtype (name, namecode) values ('空调', 'KT')");
    server->exec("insert into aa_repairmodal (name, namecode) values ('KFR-35', 'KFR35')");
    const struct {
        const char *box, *table;
        QString typed;
    } kept[] = {
        {"BoxBrand", "aa_brand", QStringLiteral("海尔 ")},
        {"BoxBrand", "aa_brand", QStringLiteral("海尔\u3000")},
        {"BoxBrand", "aa_brand", QStringLiteral("   ")},
        {"BoxRepairtype", "aa_repairtype", QStringLiteral("空调  ")},
        {"BoxRepairtype", "aa_repairtype", QStringLiteral("\u3000")},
        {"BoxRepairmodal", "aa_repairmodal", QStringLiteral("KFR-35 ")},
        {"BoxRepairmodal", "aa_repairmodal", QStringLiteral(" ")},
    };
    for (const auto &c : kept) {
        SCOPED_TRACE(std::string(c.box) + " [" + c.typed.toStdString() + "]");
        const qint64 before = count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.table)));
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        typeAndLeave(box(c.box), c.typed);
        EXPECT_TRUE(h.shown.isEmpty()) << h.last().toStdString();
        EXPECT_EQ(box(c.box)->currentText(), QString());
        EXPECT_EQ(box(c.box)->chosenId(), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.table))), before);
    }

    h.clear();
    h.answers.push_back(QMessageBox::Yes);
    typeAndLeave(box("BoxBrand"), QStringLiteral("美的 "));
    EXPECT_EQ(h.last(), "该机器品牌不存在，是否新增？");
    const qint64 made = box("BoxBrand")->chosenId();
    ASSERT_GT(made, 0);
    EXPECT_EQ(box("BoxBrand")->currentText(), "美的");
    EXPECT_EQ(server->scalar("select name from aa_brand where brandid = ?", {made}).toString(), "美的");
}

VENDREL_LIVE_BACKENDS(InstallEntryLive);
