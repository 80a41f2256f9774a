// SPDX-License-Identifier: GPL-3.0-or-later
// Shared steps of the step dialogs' tests: orders made through ISRP_CreateBill on a
// real server, the dialogs opened by form class with a desk's list, and the desk's
// list itself.
#pragma once

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/servicebatch.h"
#include "client/frames/tests/frametest.h"
#include "client/main/sessionsettings.h"
#include "client/service/steps/dispatchcalls.h"
#include "client/session/appsrvdisp.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

namespace steptest {

using namespace frametest;
namespace steps = vendrel::client::steps;

// What a click on the button in a grid's cell does.
inline void pressCellButton(DataGrid &grid, int row, const char *field)
{
    auto *buttons = dynamic_cast<vendrel::client::frames::CellButtons *>(grid.view()->itemDelegate());
    ASSERT_NE(buttons, nullptr);
    ASSERT_TRUE(buttons->press(grid.model()->index(row, grid.findColumn(QString::fromLatin1(field))))) << field;
}

// Stands in for an advanced-query dialog of another area while that area is not linked
// here: it records what it was given and answers a condition ("condition"); a form
// already registered is left alone (registered stays false).
struct GroupConditionStandIn {
    explicit GroupConditionStandIn(const QString &formClass) : formClass(formClass)
    {
        if (FormRegistry::has(QString(), formClass))
            return;
        registered = true;
        FormRegistry::registerForm(formClass, [this](const FormRequest &r, QWidget *owner) -> QWidget * {
            given = r.args;
            opened = true;
            auto *d = new QDialog(owner);
            d->setProperty("ConditionText", answer);
            return d;
        });
    }
    ~GroupConditionStandIn()
    {
        if (registered)
            FormRegistry::unregisterForm(formClass);
    }
    QString formClass;
    bool registered = false;
    bool opened = false;
    QVariantMap given;
    QString answer;
};

class StepTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        customer = server->insert("insert into aa_company (name, namecode, customer) values ('客户甲', 'khj', 1)", {},
                                  "companyid");
        plainMode = server->insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        qcMode = server->insert("insert into aa_repairmode (name, qc) values ('送修', 1)", {}, "repairmodeid");
        sessionSettings().showprompt = false;
    }
    void TearDown() override
    {
        sessionSettings() = SessionSettings{};
        LiveServerTest::TearDown();
    }

    struct Order {
        qint64 id = 0;
        QString code;
    };
    // One order of a kind through ISRP_CreateBill; columns and values extra to the customer.
    Order create(int kind, const QString &columns = {}, const QString &values = {})
    {
        const QString c = QStringLiteral("customerid") + (columns.isEmpty() ? QString() : "," + columns);
        const QString v = QString::number(customer) + (values.isEmpty() ? QString() : "," + values);
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
            QVariant m = requestOf({kind, 1, clientContext().currentStaffId()}), c1 = requestOf({c}),
                     c2 = requestOf({v});
            return d.ISRP_CreateBill(m, c1, c2, result);
        });
        EXPECT_TRUE(a.ok) << a.message.toStdString();
        return {a.number(2), a.text(1)};
    }
    // A technician in use.
    qint64 technician(const QString &name)
    {
        return server->insert("insert into aa_staff (name, tablecode, technician, useflag) values (?, ?, 1, 0)",
                              {name, name}, "staffid");
    }
    // A work order of an order through DP_EditBill1 (create), with its technicians.
    qint64 dispatchWork(int kind, qint64 orderId, const QList<qint64> &technicians)
    {
        steps::DispatchRows rows;
        vendrel::ChangeLists t;
        for (qint64 s : technicians)
            t.inserted << vendrel::InsertedRow{QStringLiteral("technicianid"), QString::number(s)};
        rows.add(0, t);
        const WriteAnswer a = steps::sendDispatch(
            {.orderKind = kind,
             .mode = steps::HeaderMode::Create,
             .columns = "billdate,worktypeid,billtype,referbillid",
             .values = "'2026-01-02 08:00:00',null," + QString::number(kind) + "," + QString::number(orderId),
             .lists = 3},
            rows);
        EXPECT_TRUE(a.ok) << a.message.toStdString();
        return server
            ->scalar("select max(workdetailid) from aa_workdetail where referbillid = ? and billtype = ?",
                     {orderId, kind})
            .toLongLong();
    }
    QVariant work(qint64 id, const QString &column)
    {
        return server->scalar(QStringLiteral("select %1 from aa_workdetail where workdetailid = ?").arg(column), {id});
    }

    QString table(int kind) const { return kind == 0 ? "is_install" : kind == 1 ? "rp_repair" : "ep_engineering"; }
    QString key(int kind) const { return kind == 0 ? "installid" : kind == 1 ? "repairid" : "engineeringid"; }
    void setState(int kind, qint64 id, int state)
    {
        server->exec(QStringLiteral("update %1 set billstate = ? where %2 = ?").arg(table(kind), key(kind)),
                     {state, id});
    }
    int state(int kind, qint64 id)
    {
        return server->scalar(QStringLiteral("select billstate from %1 where %2 = ?").arg(table(kind), key(kind)), {id})
            .toInt();
    }

    // The desk's list: the key column and the code of the given orders.
    void fillDesk(int kind, const QVector<Order> &orders)
    {
        desk.setFields({{key(kind), vendrel::FieldType::Integer}, {"billcode", vendrel::FieldType::String}});
        for (const Order &o : orders)
            desk.appendRow({QVariant(o.id), QVariant(o.code)});
        desk.acceptChanges();
        desk.first();
    }
    QStringList deskCodes() const
    {
        QStringList out;
        for (int r = 0; r < desk.rowCount(); ++r)
            out << desk.value(r, QStringLiteral("billcode")).toString();
        return out;
    }

    std::unique_ptr<ServiceBatchDialog> openDialog(const QString &formClass, int kind, qint64 orderId = 0,
                                                   QVariantMap more = {})
    {
        more.insert("OrderKind", kind);
        if (!more.contains("WorkDetailId"))
            more.insert("OrderId", orderId);
        more.insert("DeleteDS", QVariant::fromValue<QObject *>(&desk));
        return open<ServiceBatchDialog>(formClass, more);
    }
    static QStringList codes(const ServiceBatchDialog &d)
    {
        QStringList out;
        for (int r = 0; r < d.rows().rowCount(); ++r)
            out << d.rows().value(r, QStringLiteral("billcode")).toString();
        return out;
    }
    static int rowOf(const ServiceBatchDialog &d, const QString &code)
    {
        for (int r = 0; r < d.rows().rowCount(); ++r)
            if (d.rows().value(r, QStringLiteral("billcode")).toString() == code)
                return r;
        return -1;
    }
    // Answers the result dialog with 是 or 否, keeping its two memos.
    void answerResult(bool goOn)
    {
        h.drivers.push_back([this, goOn](QDialog *d) {
            resultMemos = {d->findChild<QPlainTextEdit *>("Memo1")->toPlainText(),
                           d->findChild<QPlainTextEdit *>("Memo2")->toPlainText()};
            d->findChild<QPushButton *>(goOn ? "BitBtn1" : "BitBtn3")->click();
            return goOn ? 1 : 0;
        });
    }

    Headless h;
    RowSet desk;
    QStringList resultMemos;
    qint64 customer = 0, plainMode = 0, qcMode = 0;
};

} // namespace steptest
