// SPDX-License-Identifier: GPL-3.0-or-later
// 合同拟订, its editor, 合同查询 and the contract picker, headless through a real server
// on both backends: a repair contract drafted with the customer's machine and its
// document and approved in one save; changed in the editor; approved, unapproved,
// its document opened and deleted from the query; and a repair registration filled
// from the picked contract and saved under it.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/frametest.h"
#include "client/main/mainwindow.h"
#include "client/session/localfiles.h"
#include "client/testing/filemodes.h"
#include "common/wire.h"
#include "server/core/clock.h"
#include "server/core/testing/serverfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;

namespace {

class ContractForms : public AreaFormTest {
protected:
    void SetUp() override
    {
        AreaFormTest::SetUp();
        if (!server)
            return;
        // The server's day is the workstation's: the contracts drafted here are in force
        // on it, whatever the date the tests run on.
        server->clock().set(QDateTime(kToday, QTime(9, 0)));
        customer = add("insert into aa_company (tablecode, name, customer, linkman) values ('C1', '王五', 1, '王')", {},
                       "companyid");
        salesman = add("insert into aa_staff (tablecode, name, salesman) values ('S1', '张三', 1)", {}, "staffid");
        add("insert into aa_devicedetail (customerid, sn1, face) values (?, 'SN-1', '良好')", {customer},
            "devicedetailid");
        ASSERT_TRUE(dir.isValid());
        document = dir.filePath("contract.doc");
        QFile f(document);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'c'));
    }
    // The device chooser's driver: the first machine ticked, then 确定.
    static int pickFirstMachine(QDialog *d)
    {
        auto *list = qobject_cast<frames::PagedList *>(d);
        EXPECT_TRUE(list);
        if (list && list->rows().rowCount() > 0)
            list->setMark(0, true);
        trigger(d, "confirm");
        return int(QDialog::Accepted);
    }
    // A repair contract of the customer on the drafting form, with its machine and the
    // document, saved (or approved) in one request; the form's own messages checked.
    void draft(frames::BillForm &f, bool approve)
    {
        auto *type = f.findChild<QComboBox *>("billtype");
        ASSERT_TRUE(type);
        type->setCurrentIndex(1);
        type->setFocus();
        trigger(&f, "N1");
        EXPECT_EQ(h.last(), "请先选择客户名称！");
        f.setChosen("customerid", customer, "王五");
        h.drivers.push_back(pickFirstMachine);
        trigger(&f, "N1");
        RowSet &rows = f.detail().rows();
        ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
        EXPECT_EQ(rows.value(0, u"by_sn1").toString(), "SN-1");
        EXPECT_EQ(rows.value(0, u"by_servicetype").toString(), "全免");
        h.drivers.push_back(pickFirstMachine);
        trigger(&f, "N1");
        EXPECT_EQ(rows.rowCount(), 1) << "a machine is listed once";

        f.setValue("contractno", "HT-01");
        trigger(&f, approve ? "audit" : "save");
        EXPECT_EQ(h.last(), "时间不正确，请重新选择！") << "both dates start as today";
        f.setValue("startdate", "2026-06-01");
        f.setValue("enddate", "2026-12-31");
        trigger(&f, approve ? "audit" : "save");
        EXPECT_EQ(h.last(), "业务员不能为空，请重新选择！");
        f.setChosen("salesmanid", salesman, "张三");
        f.setValue("adr", "北京路'1号");
        h.files.push_back(document);
        trigger(&f, "Panel_HintDoc");
        EXPECT_EQ(f.findChild<QLineEdit *>("Edit6")->text(), document);
        trigger(&f, approve ? "audit" : "save");
        EXPECT_EQ(h.last(), approve ? "审核成功！" : "保存成功！") << h.texts().join('|').toStdString();
        EXPECT_EQ(f.billId(), 0) << "a blank contract follows";
        EXPECT_EQ(rows.rowCount(), 0);
    }
    qint64 lastContract() { return count("select max(draftcontractid) from oa_draftcontract"); }
    std::unique_ptr<frames::PagedList> query()
    {
        auto l = open<frames::PagedList>("TForm_OA_DraftContract_Query");
        auto *range = l->findChild<QComboBox *>("ComboBox2");
        range->setCurrentIndex(range->count() - 1);
        emit range->activated(range->count() - 1);
        return l;
    }

    qint64 customer = 0, salesman = 0;
    QTemporaryDir dir;
    QString document;
    static inline const QDate kToday{2026, 6, 10};
    ClockStandsStill m_clock{kToday};
};

TEST_P(ContractForms, ARepairContractIsDraftedWithItsMachineAndDocumentAndApprovedInOneSave)
{
    auto f = open<frames::BillForm>("TForm_OA_DraftContract");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->value("billcode").isEmpty()) << "the next code is shown";
    draft(*f, true);
    const qint64 id = lastContract();
    EXPECT_EQ(count("select billstate from oa_draftcontract where draftcontractid = ?", {id}), 1);
    EXPECT_EQ(count("select count(*) from oa_draftcontract where filename = 'CONTRACT.DOC' and filetype = '.DOC' "
                    "and filesize = '2K' and adr = '北京路''1号' and billtype = 1"),
              1);
    EXPECT_EQ(count("select count(*) from oa_draftcontractdetail where draftcontractid = ? and servicetype = 0", {id}),
              1);

    // The blank contract holds no document: its save sends none.
    EXPECT_TRUE(f->findChild<QLineEdit *>("Edit6")->text().isEmpty());
    EXPECT_TRUE(f->property("documentPath").toString().isEmpty());
}

// A document larger than one call carries is refused by its size and never read (a
// sparse file: nothing of it is in memory), with the limit named: when it is chosen,
// and when the chosen file has grown so by the save, which then sends nothing.
TEST_P(ContractForms, ADocumentTooLargeToSendIsRefusedBeforeItIsRead)
{
    const QString tooLarge = QStringLiteral("文档大小不能超过63M，请重新选择文档！");
    const auto resize = [](const QString &path, qint64 size) {
        QFile f(path);
        return f.open(QIODevice::ReadWrite) && f.resize(size);
    };
    const QString huge = dir.filePath("film.avi");
    ASSERT_TRUE(resize(huge, wire::largestFile() + 1));
    auto f = open<frames::BillForm>("TForm_OA_DraftContract");
    ASSERT_TRUE(f);
    h.files.push_back(huge);
    trigger(f.get(), "Panel_HintDoc");
    EXPECT_EQ(h.last(), tooLarge);
    EXPECT_TRUE(f->findChild<QLineEdit *>("Edit6")->text().isEmpty());
    EXPECT_TRUE(f->property("documentPath").toString().isEmpty());

    auto *type = f->findChild<QComboBox *>("billtype");
    ASSERT_TRUE(type);
    type->setCurrentIndex(1);
    f->setChosen("customerid", customer, "王五");
    h.drivers.push_back(pickFirstMachine);
    trigger(f.get(), "N1");
    ASSERT_EQ(f->detail().rows().rowCount(), 1) << h.texts().join('|').toStdString();
    f->setValue("contractno", "HT-02");
    f->setValue("startdate", "2026-06-01");
    f->setValue("enddate", "2026-12-31");
    f->setChosen("salesmanid", salesman, "张三");
    h.files.push_back(document);
    trigger(f.get(), "Panel_HintDoc");
    EXPECT_EQ(f->findChild<QLineEdit *>("Edit6")->text(), document);
    ASSERT_TRUE(resize(document, wire::largestFile() + 1));
    h.clear();
    trigger(f.get(), "save");
    EXPECT_EQ(h.texts(), QStringList{tooLarge});
    EXPECT_EQ(count("select count(*) from oa_draftcontract"), 0);
    ASSERT_TRUE(resize(document, 3000));
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_draftcontract where filename = 'CONTRACT.DOC' and filesize = '2K'"), 1);
}

TEST_P(ContractForms, TheQueryApprovesUnapprovesEditsOpensTheDocumentAndDeletes)
{
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        draft(*f, false);
    }
    const qint64 id = lastContract();
    auto l = query();
    ASSERT_EQ(l->rows().rowCount(), 1);
    EXPECT_EQ(l->tabRows(0)->rowCount(), 1) << "the contract's machine below";
    EXPECT_TRUE(enabled(l.get(), "N7")) << "a stored document";
    // 其它操作 pops the list's menu up under itself.
    auto *others = l->findChild<QAbstractButton *>("SpdOperator");
    ASSERT_TRUE(others);
    EXPECT_EQ(others->text(), "其它操作");
    others->click();
    ASSERT_TRUE(l->popup());
    EXPECT_TRUE(l->popup()->isVisible());
    EXPECT_TRUE(l->popup()->actions().contains(l->findChild<QAction *>("N7")));
    l->popup()->hide();

    // 修改单据: the editor saves a changed remark and the list reads it again.
    h.drivers.push_back([](QDialog *d) {
        auto *e = qobject_cast<frames::BillForm *>(d);
        EXPECT_TRUE(e);
        if (!e)
            return int(QDialog::Rejected);
        EXPECT_FALSE(e->control("billtype")->isEnabled()) << "a contract keeps its type";
        e->setValue("remark", "已改");
        trigger(e, "save");
        return int(QDialog::Accepted);
    });
    trigger(l.get(), "editBill");
    EXPECT_EQ(count("select count(*) from oa_draftcontract where remark = '已改' and draftcontractid = ?", {id}), 1)
        << h.texts().join('|').toStdString();

    trigger(l.get(), "audit");
    EXPECT_EQ(count("select billstate from oa_draftcontract where draftcontractid = ?", {id}), 1);
    EXPECT_EQ(l->rows().fieldValue(u"billstate").toInt(), 1);
    EXPECT_FALSE(enabled(l.get(), "deleteBill"));
    EXPECT_TRUE(enabled(l.get(), "unaudit"));
    trigger(l.get(), "unaudit");
    EXPECT_EQ(count("select billstate from oa_draftcontract where draftcontractid = ?", {id}), 0);

    // 打开文档: the stored bytes land beside the program and are opened.
    trigger(l.get(), "N7");
    ASSERT_EQ(h.opened.size(), 1);
    QFile opened(h.opened.first().toLocalFile());
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), QByteArray(3000, 'c'));
    EXPECT_TRUE(h.opened.first().toLocalFile().endsWith("/Tmp/CONTRACT.DOC"));
    opened.remove();

    // Without the delete right the server refuses; with it the contract goes.
    loginOperator({"2402902", "2402908"});
    auto mine = query();
    ASSERT_EQ(mine->rows().rowCount(), 1);
    EXPECT_FALSE(enabled(mine.get(), "deleteBill"));
    loginOperator({"2402902", "2402905"});
    auto other = query();
    trigger(other.get(), "deleteBill");
    EXPECT_EQ(count("select count(*) from oa_draftcontract where draftcontractid = ?", {id}), 0)
        << h.texts().join('|').toStdString();
    EXPECT_EQ(other->rows().rowCount(), 0);
}

// 打开文档 after another clerk replaced the document since the list was read: the bytes
// the server answers land under the name it answers with them, not the list's older
// name, so that the desktop opens a PDF as a PDF.
TEST_P(ContractForms, ADocumentReplacedSinceTheListWasReadOpensUnderItsNewName)
{
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        draft(*f, false);
    }
    const qint64 id = lastContract();
    auto l = query();
    ASSERT_EQ(l->rows().rowCount(), 1);
    ASSERT_EQ(l->rows().fieldValue(u"filename").toString(), "CONTRACT.DOC");
    const QByteArray pdf("%PDF-1.4 the terms signed again");
    {
        QFile stored(
            QDir(server->fixture().home())
                .filePath(QStringLiteral("files/%1/contractdoc/%2").arg(server->fixture().accountDbName()).arg(id)));
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly) && stored.write(pdf) == pdf.size());
    }
    server->exec("update oa_draftcontract set filename = 'SIGNED.PDF', filetype = '.PDF' where draftcontractid = ?",
                 {id});
    trigger(l.get(), "N7");
    ASSERT_EQ(h.opened.size(), 1) << h.texts().join('|').toStdString();
    const QString path = h.opened.first().toLocalFile();
    EXPECT_TRUE(path.endsWith("/Tmp/SIGNED.PDF")) << path.toStdString();
    QFile opened(path);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), pdf);
    opened.remove();
}

// 打开文档 in the program: the document goes into the client's own Tmp folder (the one
// its logout empties, in the client's home and not beside the program), readable by the
// user alone under a desktop's usual umask.
TEST_P(ContractForms, TheOpenedDocumentLandsInTheClientsTmpFolderForTheUserAlone)
{
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        draft(*f, false);
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    LocalFiles files(home.path(), home.filePath("secrets"));
    files.open();
    session->state().programFolder = home.path();
    TForm_main::Options o;
    o.showLoadingWindow = false;
    auto main = std::make_unique<TForm_main>(*session, files, o);
    main->show();

    auto l = query();
    ASSERT_EQ(l->rows().rowCount(), 1);
    {
        const vendrel::client::testing::UmaskHeld usual(022);
        trigger(l.get(), "N7");
    }
    ASSERT_EQ(h.opened.size(), 1) << h.texts().join('|').toStdString();
    const QString path = h.opened.first().toLocalFile();
    EXPECT_EQ(path.toStdString(), QDir(files.tmpFolder()).filePath("CONTRACT.DOC").toStdString());
    QFile opened(path);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), QByteArray(3000, 'c'));
    EXPECT_EQ(vendrel::client::testing::fileMode(path), 0600);
    l.reset();
    main.reset();
}

TEST_P(ContractForms, TheRepairRegistrationTakesThePickedContract)
{
    // A draft of no customer and rows of another contract first, so that the
    // contract's key differs from its rows' and its machine's.
    server->exec("insert into oa_draftcontract (billcode) values ('HT-0')");
    server->exec("insert into oa_draftcontractdetail (draftcontractid) values (999)");
    server->exec("insert into oa_draftcontractdetail (draftcontractid) values (999)");
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        draft(*f, true);
    }
    const qint64 id = lastContract();
    auto reg = open<QWidget>("TForm_RP_Reg");
    ASSERT_TRUE(reg);
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_OA_DraftContract_Select1");
        auto *range = d->findChild<QComboBox *>("ComboBox2");
        range->setCurrentIndex(range->count() - 1);
        emit range->activated(range->count() - 1);
        auto *heads = d->findChild<RowSet *>("ClientDataSet1");
        EXPECT_EQ(heads ? heads->rowCount() : -1, 1) << "the approved repair contract in force";
        press(d, "SpeedButton8"); // 确定
        return int(QDialog::Accepted);
    });
    trigger(reg.get(), "N3");
    auto *rows = reg->findChild<RowSet *>("ClientDataSet2");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(rows->value(0, u"sn1").toString(), "SN-1");
    EXPECT_EQ(rows->value(0, u"referbillid").toLongLong(), id);
    reg->findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_EQ(count("select count(*) from rp_repair where referbilltype = 5 and referbillid = ? and customerid = ?",
                    {id, customer}),
              1)
        << h.texts().join('|').toStdString();

    // An installation registration finds no installation contract.
    auto install = open<QWidget>("TForm_IS_Reg");
    ASSERT_TRUE(install);
    h.drivers.push_back([](QDialog *d) {
        auto *range = d->findChild<QComboBox *>("ComboBox2");
        range->setCurrentIndex(range->count() - 1);
        emit range->activated(range->count() - 1);
        auto *heads = d->findChild<RowSet *>("ClientDataSet1");
        EXPECT_EQ(heads ? heads->rowCount() : -1, 0);
        return int(QDialog::Rejected);
    });
    trigger(install.get(), "N4");
}

// A sales contract: the customer's pick brings his contact and price level, the goods
// come at that level's price once each, and amounts that are no number, or negative,
// count as 0 also when 保存 comes by its shortcut, without the box being left.
TEST_P(ContractForms, ASalesContractTakesTheCustomersGoodsPricesAndRepairsItsAmounts)
{
    server->exec("update aa_company set phone = '111', mobile = '222', sprice = 2 where companyid = ?", {customer});
    add("insert into aa_goods (tablecode, name, sprice) values ('G1', '冰箱', 99)", {}, "goodsid");
    add("insert into aa_goods (tablecode, name, sprice) values ('G2', '彩电', 55)", {}, "goodsid");
    auto f = open<frames::BillForm>("TForm_OA_DraftContract");
    ASSERT_TRUE(f);
    auto *box = qobject_cast<frames::PickerCombo *>(f->control("customerid"));
    ASSERT_TRUE(box);
    box->showPopup();
    box->pick();
    EXPECT_EQ(f->value("customerid").toLongLong(), customer);
    EXPECT_EQ(f->value("linkman"), "王");
    EXPECT_EQ(f->value("phone"), "111,222");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box->lineEdit(), &enter);
    EXPECT_EQ(f->focusWidget(), f->detail().grid()->view()) << "Enter goes on to the rows";
    const auto tickAll = [](QDialog *d) {
        auto *rows = d->findChild<RowSet *>("ClientDataSet1");
        auto *grid = d->findChild<DataGrid *>("DBGridEh1");
        EXPECT_TRUE(rows && grid);
        if (rows && grid)
            for (int r = 0; r < rows->rowCount(); ++r)
                emit grid->view()->pressed(grid->view()->model()->index(r, 0));
        trigger(d, "confirm");
        return int(QDialog::Accepted);
    };
    h.drivers.push_back(tickAll);
    trigger(f.get(), "N1");
    h.drivers.push_back(tickAll);
    trigger(f.get(), "N1");
    RowSet &rows = f->detail().rows();
    EXPECT_EQ(column(rows, "by_name"), (QStringList{"冰箱", "彩电"})) << "each goods once";
    EXPECT_EQ(column(rows, "newprice"), (QStringList{"99", "55"}));
    EXPECT_EQ(column(rows, "oldprice"), (QStringList{"99", "55"}));

    f->setValue("contractno", "HT-S");
    f->setValue("startdate", "2026-06-01");
    f->setValue("enddate", "2026-12-31");
    f->setChosen("salesmanid", salesman, "张三");
    f->setValue("amount", "abc");
    f->setValue("nowamount", "-5");
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from oa_draftcontract where contractno = 'HT-S' and amount = 0 and nowamount = 0 "
                    "and billtype = 0 and phone = '111,222'"),
              1);
    EXPECT_EQ(count("select count(*) from oa_draftcontractdetail where newprice = 99 and oldprice = 99"), 1);
}

// A machine whose typed cells the clerk empties (both prices, 附件, 服务次数, 备注) stays
// a row of the contract, its figures 0 as the footers sum them; in the editor an emptied
// price is saved as 0 too. (The drafting form took the row for one added and left empty
// and dropped it; the editor sent the price as none, which the row cannot hold.)
TEST_P(ContractForms, AMachineWhoseCellsAreEmptiedStaysWithFiguresOfZero)
{
    const auto zeroRows = [&] {
        return count("select count(*) from oa_draftcontractdetail where devicedetailid is not null and "
                     "oldprice = 0 and newprice = 0 and serviceqty = 0");
    };
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        ASSERT_TRUE(f);
        auto *type = f->findChild<QComboBox *>("billtype");
        ASSERT_TRUE(type);
        type->setCurrentIndex(1);
        f->setChosen("customerid", customer, "王五");
        h.drivers.push_back(pickFirstMachine);
        trigger(f.get(), "N1");
        RowSet &rows = f->detail().rows();
        ASSERT_EQ(rows.rowCount(), 1) << h.texts().join('|').toStdString();
        for (const char16_t *cell : {u"oldprice", u"newprice", u"affix", u"serviceqty", u"remark"})
            rows.setValue(0, QStringView(cell), QVariant());
        f->postRow(0);
        EXPECT_EQ(rows.value(0, u"newprice").toString(), "0");
        f->setValue("contractno", "HT-0");
        f->setValue("startdate", "2026-06-01");
        f->setValue("enddate", "2026-12-31");
        f->setChosen("salesmanid", salesman, "张三");
        h.clear();
        trigger(f.get(), "save");
        EXPECT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
        EXPECT_EQ(zeroRows(), 1);
    }
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        draft(*f, false);
    }
    server->exec("update oa_draftcontractdetail set oldprice = 30, newprice = 20 where draftcontractid = ?",
                 {lastContract()});
    auto l = query();
    ASSERT_EQ(l->rows().rowCount(), 2);
    ASSERT_TRUE(l->rows().locate(u"draftcontractid", lastContract()));
    h.clear();
    h.drivers.push_back([](QDialog *d) {
        auto *e = static_cast<frames::BillForm *>(d);
        RowSet &rows = e->detail().rows();
        EXPECT_EQ(rows.rowCount(), 1);
        EXPECT_EQ(e->value("contractno"), "HT-01");
        EXPECT_EQ(rows.value(0, u"newprice").toDouble(), 20);
        for (const char16_t *cell : {u"oldprice", u"newprice"})
            rows.setValue(0, QStringView(cell), QString());
        e->postRow(0);
        trigger(d, "save");
        return d->result();
    });
    trigger(l.get(), "editBill");
    EXPECT_EQ(zeroRows(), 2) << h.texts().join('|').toStdString();
}

// The editor: an unchanged 保存 sends nothing and closes as saved; a changed 制单日期
// alone is a change of the header.
TEST_P(ContractForms, TheEditorSendsOnlyWhatChanged)
{
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        draft(*f, false);
    }
    const qint64 id = lastContract();
    const auto logs = [&] { return count("select count(*) from xt_oplog where billid = ? and logflag = 31", {id}); };
    auto l = query();
    ASSERT_EQ(l->rows().rowCount(), 1);
    bool closed = false;
    h.drivers.push_back([&closed](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "修改单据");
        trigger(d, "save");
        closed = d->result() == QDialog::Accepted;
        return d->result();
    });
    trigger(l.get(), "editBill");
    EXPECT_TRUE(closed) << "nothing changed: saved without a request";
    EXPECT_EQ(logs(), 0);
    EXPECT_TRUE(h.dialogsRun.contains("TForm_OA_DraftContract_Edit1"));

    h.drivers.push_back([](QDialog *d) {
        static_cast<frames::BillForm *>(d)->setValue("billdate", "2026-06-09");
        trigger(d, "save");
        return d->result();
    });
    trigger(l.get(), "editBill");
    EXPECT_EQ(
        count("select count(*) from oa_draftcontract where draftcontractid = ? and billdate < '2026-06-10'", {id}), 1)
        << h.texts().join('|').toStdString();
    EXPECT_EQ(server->scalar("select opcontent from xt_oplog where billid = ? and logflag = 31", {id}).toString(),
              "【修改】主信息");
}

// 修改单据's 审核 by an operator who may approve contracts (2402907) but not change them
// (2402904): a contract he only opened is approved; one he changed is not saved, nor
// approved, and the editor stays open.
TEST_P(ContractForms, TheEditorsApprovalOfAnUntouchedContractNeedsOnlyTheApprovalRight)
{
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        draft(*f, false);
    }
    const qint64 id = lastContract();
    const auto state = [&] { return count("select billstate from oa_draftcontract where draftcontractid = ?", {id}); };
    loginOperator({"2402902", "2402907"});
    auto l = query();
    ASSERT_EQ(l->rows().rowCount(), 1);

    int result = -1;
    h.drivers.push_back([&result](QDialog *d) {
        static_cast<frames::BillForm *>(d)->setValue("remark", "已改");
        trigger(d, "audit");
        result = d->result();
        return int(QDialog::Rejected);
    });
    trigger(l.get(), "editBill");
    EXPECT_NE(result, int(QDialog::Accepted)) << "a changed contract is refused";
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！") << h.texts().join('|').toStdString();
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(count("select count(*) from oa_draftcontract where remark = '已改'"), 0);

    h.drivers.push_back([&result](QDialog *d) {
        trigger(d, "audit");
        result = d->result();
        return d->result();
    });
    trigger(l.get(), "editBill");
    EXPECT_EQ(result, int(QDialog::Accepted)) << h.texts().join('|').toStdString();
    EXPECT_EQ(state(), 1);
}

// An approved contract opens from the list by a double click (修改单据 of the menu is
// off) as 修改单据, its 保存 and 审核 disabled.
TEST_P(ContractForms, AnApprovedContractOpensInTheEditorWithoutSaveOrApproval)
{
    {
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        draft(*f, true);
    }
    auto l = query();
    ASSERT_EQ(l->rows().rowCount(), 1);
    ASSERT_EQ(l->rows().fieldValue(u"billstate").toInt(), 1);
    EXPECT_FALSE(enabled(l.get(), "editBill"));
    bool opened = false;
    h.drivers.push_back([&opened](QDialog *d) {
        opened = true;
        EXPECT_EQ(d->windowTitle(), "修改单据");
        EXPECT_FALSE(enabled(d, "save"));
        EXPECT_FALSE(enabled(d, "audit"));
        return int(QDialog::Rejected);
    });
    auto *grid = l->findChild<DataGrid *>("DBGridEh1");
    ASSERT_TRUE(grid);
    const QModelIndex cell = grid->view()->model()->index(0, 1);
    emit grid->view()->pressed(cell);
    emit grid->view()->doubleClicked(cell);
    EXPECT_TRUE(opened);
}

// 引用合同 at the size it opens with shows the contracts, their rows and 确定, one under
// the other.
TEST_P(ContractForms, ThePickerShowsTheContractsOverTheirRowsAtItsOpeningSize)
{
    auto p = open<QWidget>("TForm_OA_DraftContract_Select1", {{"ContractType", 1}});
    ASSERT_TRUE(p);
    p->layout()->activate();
    QCoreApplication::sendPostedEvents();
    const auto top = [&p](const char *name) {
        auto *w = p->findChild<QWidget *>(name);
        EXPECT_TRUE(w) << name;
        return w ? w->mapTo(p.get(), QPoint(0, 0)).y() : -1;
    };
    const auto *status = p->findChild<QWidget *>("StatusBar1");
    const auto *rows = p->findChild<QWidget *>("DBGridEh2");
    ASSERT_TRUE(status && rows);
    EXPECT_EQ(p->size(), QSize(835, 500));
    EXPECT_LE(top("StatusBar1") + status->height(), top("PageControl1")) << "the contracts' status bar over the rows";
    EXPECT_GT(top("SpeedButton8"), top("PageControl1"));
    EXPECT_GT(rows->height(), 60);
    EXPECT_LE(top("DBGridEh2") + rows->height(), p->height());
}

// 合同拟订 at the size it opens with gives its rows more height than 条款内容, which
// scrolls its terms.
TEST_P(ContractForms, TheDraftingFormKeepsRoomForItsRows)
{
    auto f = open<frames::BillForm>("TForm_OA_DraftContract");
    ASSERT_TRUE(f);
    f->layout()->activate();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(f->size(), QSize(835, 500));
    const QWidget *terms = f->control("content");
    ASSERT_TRUE(terms);
    EXPECT_GT(f->detail().grid()->height(), 2 * terms->height());
}

TEST_P(ContractForms, TheLinkPanelsSayWhatAClickDoes)
{
    auto f = open<frames::BillForm>("TForm_OA_DraftContract");
    ASSERT_TRUE(f);
    const struct {
        const char *panel, *tip;
    } cases[] = {{"Panel_HintCustomer", "点击查询详细客户资料"}, {"Panel_HintDocButton", "点击选择文档"}};
    for (const auto &c : cases) {
        auto *panel = f->findChild<QWidget *>(QString::fromLatin1(c.panel));
        ASSERT_NE(panel, nullptr) << c.panel;
        vendrel::client::DestroyCurrentBalloonTip();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(panel, &enter);
        ASSERT_FALSE(vendrel::client::CurrentBalloonTip().isNull()) << c.panel;
        EXPECT_EQ(vendrel::client::CurrentBalloonTip()->text(), QString::fromUtf8(c.tip));
    }
}

// The customer of a contract through the link panel 客户名称 (the customer chooser), and
// a typed customer not on file through the quick add: a name and telephone split, a
// customer and member saved, his contact taken into the contract.
TEST_P(ContractForms, ACustomerComesFromTheChooserOrTheQuickAdd)
{
    const qint64 department = add("insert into aa_department (name) values ('售后部')", {}, "departmentid");
    server->exec("update aa_staff set departmentid = ? where staffid = ?", {department, salesman});
    server->exec("update aa_company set salesmanid = ?, phone = '111', mobile = '111', fax = 'F1' where companyid = ?",
                 {salesman, customer});
    auto f = open<frames::BillForm>("TForm_OA_DraftContract");
    ASSERT_TRUE(f);
    auto *link = f->findChild<QLabel *>("Panel_HintCustomer");
    ASSERT_TRUE(link);
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_AA_CustomerItem_Select1");
        trigger(d, "confirm");
        return int(QDialog::Accepted);
    });
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(link, &click);
    EXPECT_EQ(f->value("customerid").toLongLong(), customer) << h.texts().join('|').toStdString();
    EXPECT_EQ(f->picker("customerid")->currentText(), "王五");
    EXPECT_EQ(f->value("salesmanid").toLongLong(), salesman);
    EXPECT_EQ(f->value("departmentid").toLongLong(), department) << "his salesman's";
    EXPECT_EQ(f->value("phone"), "111") << "one number once";
    EXPECT_EQ(f->value("fax"), "F1");

    // Another customer without a salesman leaves none of the first one's.
    const qint64 second =
        add("insert into aa_company (tablecode, name, customer) values ('C2', '钱八', 1)", {}, "companyid");
    h.drivers.push_back([second](QDialog *d) {
        auto *rows = d->findChild<RowSet *>("ClientDataSet1");
        EXPECT_TRUE(rows && rows->locate(u"companyid", second));
        trigger(d, "confirm");
        return int(QDialog::Accepted);
    });
    QApplication::sendEvent(link, &click);
    EXPECT_EQ(f->value("customerid").toLongLong(), second);
    EXPECT_EQ(f->value("salesmanid").toLongLong(), 0);
    EXPECT_EQ(f->value("departmentid").toLongLong(), 0);
    EXPECT_EQ(f->value("fax"), "");

    f->setValue("adr", "东街");
    frames::PickerCombo *box = f->picker("customerid");
    f->setChosen("customerid", 0, QString()); // as typing into the box does
    box->lineEdit()->setText("赵七139-0000");
    h.answers.push_back(QMessageBox::Yes);
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_AA_CustomerItem_Edit2");
        EXPECT_EQ(text(d, "Edit1"), "赵七");
        EXPECT_EQ(text(d, "Edit2"), "赵七");
        EXPECT_EQ(text(d, "Edit4"), "139-0000");
        EXPECT_EQ(text(d, "Edit3"), "东街");
        auto *member = d->findChild<QCheckBox *>("CheckBox5");
        EXPECT_TRUE(member && member->isChecked());
        press(d, "BitBtn2");
        return d->result();
    });
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(h.last(), "该客户资料不存在，是否新增？") << h.texts().join('|').toStdString();
    const qint64 added = count("select companyid from aa_company where name = '赵七' and customer = 1");
    ASSERT_GT(added, 0) << h.texts().join('|').toStdString();
    EXPECT_EQ(f->value("customerid").toLongLong(), added);
    EXPECT_EQ(f->value("linkman"), "赵七");
    EXPECT_EQ(f->value("phone"), "139-0000");

    // Answered no: the box is cleared.
    f->setChosen("customerid", 0, QString());
    box->lineEdit()->setText("无名");
    h.answers.push_back(QMessageBox::No);
    QApplication::sendEvent(box, &out);
    EXPECT_EQ(f->value("customerid").toLongLong(), 0);
    EXPECT_EQ(box->currentText(), "");
}

// The checks of a save come in the form's order: the number, the period, the salesman
// and the document before the lengths of the texts, the rows last; the first that fails
// speaks and takes the focus.
// 新增明细 lists the customer's machines or prices the goods for him while its key leaves
// the focus in the box: a customer typed over the chosen one and not picked is offered as
// a new customer before any chooser runs, on a sales and a repair contract alike.
TEST_P(ContractForms, AddingRowsSettlesATypedCustomerFirst)
{
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        auto f = open<frames::BillForm>("TForm_OA_DraftContract");
        ASSERT_TRUE(f);
        f->findChild<QComboBox *>("billtype")->setCurrentIndex(type);
        f->setChosen("customerid", customer, "王五");
        expectTypedNameSettledFirst(*f, h, "customerid", "赵六", "N1", {"该客户资料不存在，是否新增？"});
        EXPECT_TRUE(f->detail().rows().isEmpty());
    }
}

TEST_P(ContractForms, TheChecksOfASaveComeInTheFormsOrder)
{
    auto f = open<frames::BillForm>("TForm_OA_DraftContract");
    ASSERT_TRUE(f);
    f->findChild<QComboBox *>("billtype")->setCurrentIndex(1);
    f->setChosen("customerid", customer, "王五");
    h.drivers.push_back(pickFirstMachine);
    trigger(f.get(), "N1");
    ASSERT_EQ(f->detail().rows().rowCount(), 1);
    const QString chinese21 = QString(10, QChar(0x5408)) + "x";
    struct Case {
        const char *what;
        std::function<void(frames::BillForm &)> set;
        const char *message;
        const char *focus;
    } cases[] = {
        {"no number and no period",
         [](frames::BillForm &b) {
             b.setValue("contractno", "");
             b.setValue("enddate", "2026-06-01");
         },
         "合同编号！", "contractno"},
        {"a number too long and no period",
         [&](frames::BillForm &b) {
             b.setValue("contractno", chinese21);
             b.setValue("enddate", "2026-06-01");
         },
         "时间不正确，请重新选择！", "startdate"},
        {"a representative too long and no salesman",
         [](frames::BillForm &b) {
             b.setValue("linkman", QString(51, 'x'));
             b.setChosen("salesmanid", 0, QString());
         },
         "业务员不能为空，请重新选择！", "salesmanid"},
        {"an address too long", [](frames::BillForm &b) { b.setValue("adr", QString(101, 'x')); }, "地址太长！", "adr"},
        {"a missing document and an address too long",
         [this](frames::BillForm &b) {
             b.setValue("adr", QString(101, 'x'));
             h.files.push_back(dir.filePath("gone.doc"));
             trigger(&b, "Panel_HintDoc");
         },
         "文档不存在，请重新选择！", "Panel_HintDocButton"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f->setValue("contractno", "HT-9");
        f->setValue("startdate", "2026-06-01");
        f->setValue("enddate", "2026-12-31");
        f->setValue("linkman", "");
        f->setValue("adr", "");
        f->setChosen("salesmanid", salesman, "张三");
        c.set(*f);
        trigger(f.get(), "save");
        EXPECT_EQ(h.last(), QString::fromUtf8(c.message));
        ASSERT_TRUE(f->focusWidget());
        EXPECT_EQ(f->focusWidget()->objectName(), QString::fromLatin1(c.focus));
    }
    EXPECT_EQ(count("select count(*) from oa_draftcontract"), 0);
}

// Where the focus goes on: Enter in E_mial to the rows; a save refused for its rows (none,
// or the current machine without 序列号1) to the rows; a save the server refuses to the
// contract's type, in the editor (whose type is fixed) to its number.
TEST_P(ContractForms, TheFocusGoesOnToTheRowsAndAfterARefusalToTheTypeOrNumber)
{
    auto f = open<frames::BillForm>("TForm_OA_DraftContract");
    ASSERT_TRUE(f);
    QWidget *rowsView = f->detail().grid()->view();
    const auto focused = [&f] { return f->focusWidget(); };
    auto *mail = qobject_cast<QLineEdit *>(f->control("e_mail"));
    ASSERT_TRUE(mail);
    mail->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(mail, &enter);
    EXPECT_EQ(focused(), rowsView) << "E_mial goes on to the rows";

    f->findChild<QComboBox *>("billtype")->setCurrentIndex(1);
    f->setChosen("customerid", customer, "王五");
    f->setValue("contractno", "HT-7");
    f->setValue("startdate", "2026-06-01");
    f->setValue("enddate", "2026-12-31");
    f->setChosen("salesmanid", salesman, "张三");
    f->control("contractno")->setFocus();
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "明细不能为空，请新增！");
    EXPECT_EQ(focused(), rowsView);

    h.drivers.push_back(pickFirstMachine);
    trigger(f.get(), "N1");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(rows.rowCount(), 1);
    rows.setValue(0, u"by_sn1", QString());
    f->control("contractno")->setFocus();
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "序列号1不能为空！");
    EXPECT_EQ(focused(), rowsView);

    rows.setValue(0, u"by_sn1", QStringLiteral("SN-1"));
    rows.setValue(0, u"oldprice", -5);
    f->control("contractno")->setFocus();
    trigger(f.get(), "save");
    EXPECT_EQ(h.last(), "价格不能小于0！");
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), "billtype") << "the server's refusal";
    EXPECT_EQ(count("select count(*) from oa_draftcontract"), 0);

    rows.setValue(0, u"oldprice", 0);
    trigger(f.get(), "save");
    ASSERT_EQ(h.last(), "保存成功！") << h.texts().join('|').toStdString();
    auto l = query();
    ASSERT_EQ(l->rows().rowCount(), 1);
    QString editorFocus;
    h.drivers.push_back([&editorFocus](QDialog *d) {
        auto *e = static_cast<frames::BillForm *>(d);
        e->detail().rows().setValue(0, u"newprice", -1);
        e->control("remark")->setFocus();
        trigger(e, "save");
        editorFocus = e->focusWidget() ? e->focusWidget()->objectName() : QString();
        return int(QDialog::Rejected);
    });
    trigger(l.get(), "editBill");
    EXPECT_EQ(h.last(), "价格不能小于0！");
    EXPECT_EQ(editorFocus, "contractno");
}

// 引用合同 lists the approved contracts of the caller's type in force on the server's
// day, the day the registration's save holds them to, when the workstation's clock is
// two days behind: one that ended yesterday there is gone, one that starts tomorrow
// here is listed, and so are those that start or end on that day.
TEST_P(ContractForms, ThePickerListsTheContractsInForceOnTheServersDay)
{
    server->clock().set(QDateTime(kToday.addDays(2), QTime(9, 0))); // 2026-06-12
    const struct {
        const char *number, *start, *end;
        int type, state;
        bool listed;
    } cases[] = {
        {"ended", "2026-06-01", "2026-06-11", 1, 1, false},
        {"starts", "2026-06-11", "2026-12-31", 1, 1, true},
        {"starts-today", "2026-06-12", "2026-12-31", 1, 1, true},
        {"ends-today", "2026-06-01", "2026-06-12", 1, 1, true},
        {"ahead", "2026-06-13", "2026-12-31", 1, 1, false},
        {"unapproved", "2026-06-01", "2026-12-31", 1, 0, false},
        {"installation", "2026-06-01", "2026-12-31", 2, 1, false},
    };
    QStringList want;
    for (const auto &c : cases) {
        add("insert into oa_draftcontract (billcode, contractno, billtype, billstate, billdate, startdate, enddate, "
            "customerid, salesmanid) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {QString::fromLatin1(c.number), QString::fromLatin1(c.number), c.type, c.state,
             QDateTime(kToday, QTime(0, 0)),
             QDateTime(QDate::fromString(QString::fromLatin1(c.start), Qt::ISODate), QTime(0, 0)),
             QDateTime(QDate::fromString(QString::fromLatin1(c.end), Qt::ISODate), QTime(0, 0)), customer, salesman},
            "draftcontractid");
        if (c.listed)
            want << QString::fromLatin1(c.number);
    }
    std::sort(want.begin(), want.end());
    auto p = open<QWidget>("TForm_OA_DraftContract_Select1", {{"ContractType", 1}});
    ASSERT_TRUE(p);
    auto *range = p->findChild<QComboBox *>("ComboBox2");
    ASSERT_TRUE(range);
    range->setCurrentIndex(range->count() - 1);
    emit range->activated(range->count() - 1);
    auto *heads = p->findChild<RowSet *>("ClientDataSet1");
    ASSERT_TRUE(heads);
    QStringList listed = column(*heads, "contractno");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, want);
}

VENDREL_LIVE_BACKENDS(ContractForms);

} // namespace
