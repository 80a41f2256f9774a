// SPDX-License-Identifier: GPL-3.0-or-later
// Barcodes as a scanner and a clerk leave them: the blanks at the end of a scanned or
// typed code, against a real server on both backends.
#include "client/common/clientcontext.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/goods/barcodeinput.h"
#include "client/goods/goodseditor.h"
#include "goodstest.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace goodstest;
using vendrel::client::frames::PagedList;
using vendrel::client::frames::PickerCombo;
using vendrel::client::goods::BarcodeInput;
using vendrel::client::goods::GoodsEditor;

namespace {

class GoodsScan : public GoodsFormTest {
protected:
    // Enter on the code typed into the frame's barcode box.
    static void enter(BarcodeInput &frame, const QString &text)
    {
        auto *code = frame.findChild<QLineEdit *>("Edit_Barcode");
        code->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(code, &press);
    }
    static QStringList found(BarcodeInput &frame) { return column(frame.rows(), "tablecode"); }
};

// A scanner that ends its code with a blank, or a code pasted with one, finds the goods
// of that code; a box of blanks only asks the server nothing.
TEST_P(GoodsScan, BlanksAfterAScannedCodeAreNoPartOfIt)
{
    goods("G1", "冰箱", {{"barcode", "6901"}});
    auto frame = make<BarcodeInput>("TForm_AA_Barcode_Input");
    ASSERT_TRUE(frame);
    frame->show();
    ScriptedCalls calls(*clientContext().server);
    for (const QString &typed : {QStringLiteral("6901 "), QStringLiteral("6901  "), QStringLiteral("6901\u3000")}) {
        enter(*frame, "none");
        ASSERT_TRUE(frame->rows().isEmpty());
        enter(*frame, typed);
        EXPECT_EQ(found(*frame), QStringList{"G1"}) << typed.toStdString();
        EXPECT_EQ(calls.lastRequest(AA_Query).value(4), " a.barcode='6901' and a.useflag=0") << typed.toStdString();
    }
    const int sent = calls.count(AA_Query);
    enter(*frame, "   ");
    EXPECT_EQ(calls.count(AA_Query), sent) << "blanks only are no code";
}

// A barcode saved with a blank after it is kept without it, so that the scan of the code
// finds the goods; the blanks before a code stay, as the code's own.
TEST_P(GoodsScan, ABarcodeIsSavedWithoutTheBlanksAfterIt)
{
    const qint64 main = store("主仓");
    auto list = make<PagedList>("TForm_AA_GoodsItem");
    ASSERT_TRUE(list);
    list->show();
    auto e = make<GoodsEditor>("TForm_AA_GoodsItem_Edit",
                               {{"editMode", 0}, {"listRows", QVariant::fromValue<QObject *>(&list->rows())}});
    ASSERT_TRUE(e);
    e->show();
    type(e.get(), "Edit1", "双门冰箱");
    type(e.get(), "Edit2", "G7");
    type(e.get(), "Edit7", "6907 ");
    e->findChild<PickerCombo *>("BoxStock1")->setChosen(main, "主仓");
    ASSERT_TRUE(e->saveRecord(0)) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select barcode from aa_goods where tablecode='G7'").toString(), "6907");

    auto frame = make<BarcodeInput>("TForm_AA_Barcode_Input");
    ASSERT_TRUE(frame);
    frame->show();
    enter(*frame, "6907");
    EXPECT_EQ(found(*frame), QStringList{"G7"});

    ASSERT_TRUE(list->rows().locate(u"tablecode", "G7"));
    auto change = make<GoodsEditor>("TForm_AA_GoodsItem_Edit",
                                    {{"editMode", 1}, {"listRows", QVariant::fromValue<QObject *>(&list->rows())}});
    ASSERT_TRUE(change);
    change->show();
    type(change.get(), "Edit7", " 6908 ");
    ASSERT_TRUE(change->saveRecord(1)) << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select barcode from aa_goods where tablecode='G7'").toString(), " 6908");
}

} // namespace

VENDREL_LIVE_BACKENDS(GoodsScan);
