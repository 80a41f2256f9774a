// SPDX-License-Identifier: GPL-3.0-or-later
// What the requisition, write-off and conversion form tests share: stand-ins of the
// other areas' dialogs these forms open (the goods pickers, the store chooser, the
// repair order), a pick in a header box's drop-down, and the fixture's clock.
#pragma once

#include "client/common/clock.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/frametest.h"

#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>

namespace stockforms {

using namespace frametest;

// A quantity times a price whose product of doubles differs from the save's figure, the
// price to 4 places times the quantity rounded half up to 4: the cases of the stock
// forms' row amount tests.
struct RowProduct {
    double qty, price, amount;
};
inline QVector<RowProduct> halfUnitProducts()
{
    return {
        {2.5, 3.3333, 8.3333},  // 8.33325
        {1.5, 0.0001, 0.0002},  // 0.00015
        {0.5, 10.0001, 5.0001}, // 5.00005
    };
}

// Rows of a goods picker: each line's values under the fields, in order.
inline void fillRows(RowSet &rows, const QStringList &fields, const QVector<QVariantList> &lines)
{
    QVector<vendrel::FieldDesc> desc;
    for (const QString &f : fields)
        desc << vendrel::FieldDesc{
            .name = f, .type = f.endsWith("selectflag") ? vendrel::FieldType::Boolean : vendrel::FieldType::String};
    rows.setFields(desc);
    for (const QVariantList &l : lines) {
        const int r = rows.appendRow();
        for (int i = 0; i < fields.size() && i < l.size(); ++i)
            rows.setValue(r, fields[i], l[i]);
    }
}

// Forms registered in place of other areas' forms while it lives; what was registered
// before (the real form, where its area is linked) is put back when it ends.
class StandIns {
public:
    StandIns() = default;
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;
    ~StandIns()
    {
        for (const auto &[formClass, real] : m_real)
            if (real)
                FormRegistry::registerForm(formClass, real);
            else
                FormRegistry::unregisterForm(formClass);
    }
    void put(const QString &formClass, FormFactory make)
    {
        m_real.push_back({formClass, FormRegistry::find(QString(), formClass)});
        FormRegistry::registerForm(formClass, std::move(make));
    }

private:
    std::vector<std::pair<QString, FormFactory>> m_real;
};

// The stand-ins: the one-store picker (query 100's columns), the general goods picker
// (query 43's), the store chooser and the repair order viewer, each remembering the
// arguments it was opened with.
struct OtherAreas {
    static inline const QStringList kSelect2{"by_selectflag", "goodsid",      "storeid",       "by_store",
                                             "by_goodsno",    "by_goodsname", "by_goodsmodal", "by_goodsunit",
                                             "by_costprice",  "stock",        "storeareaid",   "by_storearea"};
    static inline const QStringList kSelect1{"selectflag", "goodsid",    "storeid",      "by_goodsstore", "tablecode",
                                             "name",       "goodsmodal", "by_goodsunit", "costprice",
                                             "goodstock"};
    OtherAreas()
    {
        for (const auto &[cls, fields] : {std::pair{kSelect2Class, &kSelect2}, std::pair{kSelect1Class, &kSelect1}})
            standIns.put(cls, [this, fields = fields](const FormRequest &r, QWidget *owner) {
                pickerArgs = r.args;
                ++pickerRuns;
                auto *d = new QDialog(owner);
                auto *rows = new RowSet(d);
                rows->setObjectName("ClientDataSet1");
                fillRows(*rows, *fields, picked);
                d->setProperty("picked", !picked.isEmpty());
                return d;
            });
        standIns.put("TForm_AA_Store_Select1", [this](const FormRequest &, QWidget *owner) {
            auto *d = new QDialog(owner);
            d->setProperty("Confirmed", !store.isEmpty());
            d->setProperty("chosenRow", store);
            return d;
        });
        standIns.put("TForm_RP_Detail", [this](const FormRequest &r, QWidget *owner) {
            repairArgs = r.args;
            return new QDialog(owner);
        });
    }
    StandIns standIns;
    static inline const QString kSelect2Class = QStringLiteral("TForm_AA_GoodsItem_Select2");
    static inline const QString kSelect1Class = QStringLiteral("TForm_AA_GoodsItem_Select1");
    QVector<QVariantList> picked;
    QVariantMap pickerArgs;
    int pickerRuns = 0;
    QVariantMap store;
    QVariantMap repairArgs;
};

// Picks the row of the header box's drop-down whose idColumn is id, as the user does
// after emptying the box.
inline bool pickInBox(BillForm &f, const QString &field, const QString &idColumn, qint64 id)
{
    PickerCombo *box = f.picker(field);
    if (!box)
        return false;
    f.setChosen(field, 0, QString()); // the box emptied first: its whole list
    box->showPopup();
    if (!QTest::qWaitFor([&] { return box->rows().rowCount() > 0; }, 10000))
        return false;
    const int r = box->rows().find(box->rows().fieldIndex(idColumn), id);
    if (r < 0)
        return false;
    box->rows().setCurrentRow(r);
    box->pick();
    return box->chosenId() == id;
}

// A live server with the desks' date fixed at 2024-06-01 (the one found put back).
class StockFormTest : public LiveServerTest {
protected:
    // Whether the rows' column of that field is hidden.
    static bool hidden(BillForm &f, const char *field)
    {
        DataGrid *grid = f.detail().grid();
        return !grid->isColumnVisible(grid->findColumn(QString::fromLatin1(field)));
    }
    // 我的配置列 on the form's rows, unticking the column of that title.
    void hideColumn(BillForm &f, const QString &title)
    {
        h.drivers.push_back([title](QDialog *d) {
            auto *list = d->findChild<QTreeWidget *>();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(1) == title)
                    list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            press(d, "BitBtn1");
            return d->result();
        });
        trigger(&f, "ownColumns");
    }
    // The 备注 column hidden on hiddenOn is hidden on the alsoHidden forms too and on none
    // of the notHidden ones; each case starts from no saved choice.
    struct ColumnsShared {
        const char *hiddenOn;
        QStringList alsoHidden, notHidden;
    };
    template <typename Open> void expectColumnsShared(const QVector<ColumnsShared> &cases, Open openBill)
    {
        const char *remark = "remark";
        for (const auto &c : cases) {
            SCOPED_TRACE(c.hiddenOn);
            server->exec("delete from aa_colconfig");
            auto f = openBill(QString::fromLatin1(c.hiddenOn));
            ASSERT_TRUE(f);
            ASSERT_FALSE(hidden(*f, remark));
            hideColumn(*f, QStringLiteral("备注"));
            EXPECT_TRUE(hidden(*f, remark)) << h.texts().join('|').toStdString();
            for (const QString &other : c.alsoHidden) {
                auto o = openBill(other);
                ASSERT_TRUE(o) << other.toStdString();
                EXPECT_TRUE(hidden(*o, remark)) << other.toStdString();
            }
            for (const QString &other : c.notHidden) {
                auto o = openBill(other);
                ASSERT_TRUE(o) << other.toStdString();
                EXPECT_FALSE(hidden(*o, remark)) << other.toStdString();
            }
        }
    }
    qint64 store(const char *name, int type, int company = 0)
    {
        return server->insert("insert into aa_store (name, typeflag, companyflag) values (?, ?, ?)",
                              {QString::fromUtf8(name), type, company}, "storeid");
    }
    qint64 goods(const char *code, double cost, int dismounting = 0)
    {
        return server->insert(
            "insert into aa_goods (name, tablecode, costprice, dismounting) values (?, ?, ?, ?)",
            {QStringLiteral("产品") + QString::fromLatin1(code), QString::fromLatin1(code), cost, dismounting},
            "goodsid");
    }
    // Stock of a goods in a store at a unit cost.
    void stockIn(qint64 goodsId, qint64 storeId, double qty, double cost)
    {
        server->exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, ?, ?)",
                     {goodsId, storeId, qty, cost});
    }
    double stock(qint64 goodsId, qint64 storeId)
    {
        return server->scalar("select stock from aa_partstore where goodsid=? and storeid=?", {goodsId, storeId})
            .toDouble();
    }
    std::unique_ptr<PagedList> openList(const QString &formClass)
    {
        auto list = open<PagedList>(formClass);
        if (auto *period = list ? list->findChild<QComboBox *>("ComboBox2") : nullptr) {
            period->setCurrentIndex(4); // 全部业务
            emit period->activated(4);
        }
        return list;
    }
    Headless h;
    ClockStandsStill m_clock{QDate(2024, 6, 1)};
};

} // namespace stockforms
