// SPDX-License-Identifier: GPL-3.0-or-later
// 维修登记 (TForm_RP_Reg) and 安装登记 (TForm_IS_Reg) with their machine row editors
// (TForm_RP_Devicedetail_Edit1, TForm_IS_Devicedetail_Edit1): the decisions of the
// save, apart from the widgets. The two registrations differ by order kind: the mode
// column (repairmodeid / installmodeid), 报称故障 against 安装内容, the flags a machine
// carries, and the open orders of a serial number.
//
// Rules of the save:
// - one ISRP_CreateBill for all machines (one in the standard page, every grid row in
//   the batch page); the server creates the orders in one transaction and numbers them;
// - a column is sent only with a value: no empty text, no 0 id, no NULL; ids, never
//   box texts; flags "1" from the standard page, "-1" from the grid;
// - a machine without serial number is sent without sn1: with notnullsn the server
//   draws the number inside the save's transaction, so a refused save draws none;
// - the bill number shown at a reset is a preview; the voucher prints the real code.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QWidget;

namespace vendrel::client::repair {

// The order kinds of ISRP_CreateBill.
enum class OrderKind { Installation = 0, Repair = 1 };

struct RegistrationHeader {
    OrderKind kind = OrderKind::Repair;
    qint64 repairModeId = 0; // the kind's mode: 维修方式 or 安装方式
    QDateTime billDate;
    qint64 customerId = 0;
    qint64 opId = 0;
    QString linkman, phone, adr;
    int billType = 0;
    QDateTime orderTime; // invalid: none
    QString myNo;
    qint64 sourceId = 0, priorityId = 0, departmentId = 0, salesmanId = 0;
    QString remark;
};

struct MachineData {
    qint64 brandId = 0, repairTypeId = 0, repairModalId = 0;
    QString brand, repairType, repairModal; // shown names (grid rows)
    QString face, sn1, sn2, trouble, affix;
    QString installContent; // installation machines
    qint64 shopId = 0;
    QString shop;
    QString shopNo;
    QDate buyDate; // invalid: none
    QString buyInvoiceNo;
    QDate produceDate, installDate;
    double timeLimit = 0, performancePoint = 0;
    bool needDelivery = false, needVisit = false, repeatRepair = false;
    qint64 referBillType = 0, referBillId = 0;
};

struct ColumnValues {
    QStringList columns, values;
    void add(const QString &column, const QString &value)
    {
        columns << column;
        values << value;
    }
};

// The header part of every order of one save.
ColumnValues headerLists(const RegistrationHeader &h);
// The machine part: from the standard page (flags "1", numbers above 0) or from a grid
// row (flags "-1", numbers not 0, the row's reference).
ColumnValues machineLists(const MachineData &m, bool batchRow);
// ISRP_CreateBill's three arrays: ["1", n, operator, ""], and the column and value
// lists of each order (bounds 0..n).
struct CreateRequest {
    QVariantList master, columns, values;
};
CreateRequest createRequest(const RegistrationHeader &h, const QVector<MachineData> &machines, bool batch);

// The first refusal of the header, with the control to focus; empty when it passes.
QString checkHeader(const RegistrationHeader &h, QString *focus);
// The first refusal of the standard page's machine.
QString checkStandardMachine(const MachineData &m, QString *focus, OrderKind kind = OrderKind::Repair);
// The first refusal of a machine row in its editor.
QString checkMachineRow(const MachineData &m, QString *focus, OrderKind kind = OrderKind::Repair);
// The first refusal of a row of the installation batch page: the standard page's
// limits (the server holds every order to them), the brand optional.
QString checkInstallBatchRow(const MachineData &m, QString *focus);

// Registration and order editor: true when no order of the serial number is open
// (neither ended nor cancelled, whatever the clerk's scope; or the answer cannot be
// read), else whether the clerk answers "该序列号设备尚未结束，是否要继续？" with Yes.
bool openOrderAccepted(QWidget *parent, const QString &sn1, OrderKind kind = OrderKind::Repair);
// The machine files in use of a serial number (query 74), of the held customer when
// there is one.
QString machinesOfSerialCondition(const QString &sn1, qint64 customerId);
// 维修类别 of a machine file's state: 0 保外, 1 保内, 2 维保 → 免费 (3); anything else 保外.
int billTypeOfDeviceState(int deviceState);
// A number field's text as the exit check leaves it: not a number or below 0 → "0".
QString checkedNumberText(const QString &text);

// The voucher after a save: report 500 for the new order (standard page), 501 for
// the batch by its bill code.
struct Voucher {
    int billId = 0;
    QString text;
    int report = 0;
};
Voucher voucherOf(bool batch, const QString &billCode, qint64 repairId);

} // namespace vendrel::client::repair
