// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion bills' header boxes through a real server: what a typed text finds in
// the head-product box of 拆装开单.
#include "client/stock/tests/stockforms.h"

#include <QLineEdit>

using namespace vendrel;
using namespace stockforms;

namespace {

class ConversionBoxes : public StockFormTest {
protected:
    // Types into a box as the user does and waits for the list of that text.
    static bool typeInto(PickerCombo *box, const QString &text)
    {
        bool loaded = false;
        const auto c = QObject::connect(&box->rows(), &RowSet::resetDone, [&] { loaded = true; });
        box->setFocus();
        box->lineEdit()->setText(text);
        emit box->lineEdit()->textEdited(text);
        const bool shown = QTest::qWaitFor([&] { return loaded && box->frameVisible(); }, 10000);
        QObject::disconnect(c);
        return shown;
    }
    static QStringList codes(PickerCombo *box)
    {
        QStringList out;
        for (int r = 0; r < box->rows().rowCount(); ++r)
            out << box->rows().value(r, u"tablecode").toString();
        out.removeDuplicates();
        return out;
    }
};

} // namespace

// The head-product box finds a head product by its code, its name, its initials or its
// model, and lists only goods that may be dismantled.
TEST_P(ConversionBoxes, TheHeadProductBoxFindsByCodeNameInitialsAndModel)
{
    const qint64 store = this->store("良品仓", 0);
    const qint64 air = goods("H1", 10, 1), fridge = goods("H2", 20, 1), plain = goods("P1", 5);
    server->exec("update aa_goods set goodsmodal = ?, namecode = ? where goodsid = ?", {"KFR-35GW", "kt", air});
    server->exec("update aa_goods set goodsmodal = ?, namecode = ? where goodsid = ?", {"BCD-200", "bx", fridge});
    server->exec("update aa_goods set goodsmodal = ? where goodsid = ?", {"KFR-99", plain});
    for (qint64 g : {air, fridge, plain})
        stockIn(g, store, 3, 10);
    OtherAreas areas;
    auto entry = open<BillForm>("TForm_ST_Discombin");
    ASSERT_TRUE(entry);
    PickerCombo *box = entry->picker("goodsid");
    ASSERT_NE(box, nullptr);
    struct Case {
        const char *typed;
        QStringList found;
    } const cases[] = {
        {"KFR", {"H1"}}, // the model; P1 of the same model may not be dismantled
        {"BCD-2", {"H2"}}, {"H2", {"H2"}}, {"产品H1", {"H1"}}, {"bx", {"H2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(typeInto(box, QString::fromUtf8(c.typed)));
        EXPECT_EQ(codes(box), c.found);
    }
}

namespace {

// Enter from the focus on, box after box, until the rows' grid has it: the fields passed,
// by the header field each control edits.
QStringList enterPath(BillForm &f, const QStringList &fields)
{
    QStringList passed;
    QWidget *grid = f.detail().grid();
    for (int i = 0; i < 2 * fields.size() + 2; ++i) {
        QWidget *at = QApplication::focusWidget();
        if (!at)
            break;
        if (at == grid || grid->isAncestorOf(at)) {
            passed << QStringLiteral("grid");
            break;
        }
        QString name = at->objectName();
        for (const QString &field : fields)
            if (QWidget *c = f.control(field); c && (c == at || c->isAncestorOf(at)))
                name = field;
        passed << name;
        QTest::keyClick(at, Qt::Key_Return);
        for (int k = 0; k < 3; ++k)
            QApplication::processEvents();
    }
    return passed;
}

} // namespace

// Enter walks the header of both conversion entries in their order, from the bill type
// to the rows, passing over the boxes that only show (the head's name, model, unit and
// amount, the maker).
TEST_P(ConversionBoxes, EnterWalksTheHeaderInItsOrder)
{
    OtherAreas areas;
    struct Case {
        const char *formClass;
        QStringList path;
    } const cases[] = {
        {"TForm_ST_Discombin",
         {"billtype", "storeid", "goodsid", "qty", "price", "departmentid", "salesmanid", "remark", "grid"}},
        {"TForm_ST_Disrecondition",
         {"billtype", "outstoreid", "instoreid", "departmentid", "salesmanid", "remark", "grid"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formClass);
        auto entry = open<BillForm>(QString::fromLatin1(c.formClass));
        ASSERT_TRUE(entry);
        entry->show();
        QApplication::setActiveWindow(entry.get());
        QApplication::processEvents();
        EXPECT_EQ(enterPath(*entry, c.path), c.path);
    }
}

VENDREL_LIVE_BACKENDS(ConversionBoxes);
