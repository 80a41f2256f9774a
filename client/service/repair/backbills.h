// SPDX-License-Identifier: GPL-3.0-or-later
// Ship and receive bills of repair orders (rp_back): the decisions of the factory
// return desk (TForm_RP_Back), the ship/receive and pick-up dialogs
// (TForm_RP_Back_Select2, TForm_RP_Delivery1), the factory settlement
// (TForm_RP_Back_Select3), the bills list (TForm_RP_BackDelivery_Query1) and its
// editor (TForm_RP_BackDelivery_Edit1), here without widgets; and the bill header
// panel the dialogs and the editor share.
//
// Rules: the bill's kind, state, maker and the orders' moves are the server's; the
// header is checked here only so that the user learns early (number required, number
// and remark at most 50 bytes of GBK text); a fee that is no number or below 0 is 0.
#pragma once

#include "client/frames/formdecl.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;

namespace vendrel::client {
class RowSet;
}
namespace vendrel::client::frames {
class PickerCombo;
}

namespace vendrel::client::repair {

// Bill kinds: the movements of RP_BackEditBill and the editor's free-standing record;
// kNewRecord is the editor's mode for a new record.
inline constexpr int kShipBill = 0, kReceiveBill = 1, kPickUpBill = 2, kRecordBill = 3, kNewRecord = 10;
inline constexpr int kBackTextBytes = 50;

// One label and message set per kind: ship and pick-up the 发货 texts, receive the 收货
// texts, a free-standing record (and a new one) the 收发货 texts.
struct BackTexts {
    QString caption;     // of the editor ("修改单据", "新建收发货单")
    QString dateLabel;   // "发货日期："
    QString numberLabel; // "发货单号："
    QString feeLabel;    // "发货费用："
    QString emptyNumber; // "发货单号不能为空！"
    QString longNumber;  // "发货单号太长！"
    bool noteShown = false; // "*收发费用只是一个记录，不产生账款"
};
BackTexts backTexts(int billtype);

// The header as typed.
struct BackHeader {
    QDate date;
    QString number;
    QString fee = QStringLiteral("0");
    qint64 trafficId = 0, departmentId = 0, salesmanId = 0;
    QString remark;
};

// The fee box's text after leaving it: "0" for a text that is no number or below 0.
QString checkedFee(const QString &typed);
// The fee as a number (0 for what checkedFee turns into "0").
double feeOf(const QString &typed);
// A number in its shortest decimal form, up to 15 significant digits (150, 35.5, 0).
QString shortestDecimal(double v);

// The first header fault: its field ("Edit4" the number, "Edit3" the remark) and text.
struct HeaderFault {
    QString field;
    QString message;
};
std::optional<HeaderFault> headerFault(const BackHeader &h, const BackTexts &texts);

// The column and value lists of RP_BackEditBill: billtype, billdate, billcode, then the
// fee above 0, the chosen carrier, department and salesman and a remark.
struct ColumnValues {
    QString columns, values;
};
ColumnValues billLists(int billtype, const BackHeader &h);
// The editor's insert of a new free-standing record (billtype 3, state 0, the operator).
ColumnValues recordLists(const BackHeader &h, qint64 operatorId);
// The editor's SET list of what changed against the loaded header; empty: nothing did.
QString changedSet(const BackHeader &loaded, const BackHeader &now);

// The factory return desk's actions for the current order's backstate (none: empty list).
struct BackDeskActions {
    bool ship = false, receive = false, settle = false, cancel = false;
};
BackDeskActions backDeskActions(std::optional<int> backstate);

// The desk's waybill print: nothing on an empty list, "请先发货！" while the order waits
// for shipment, the last shipment's waybill, or the hint to print from the bills list.
enum class WaybillChoice { Nothing, ShipFirst, LastShipment, FromBillsList };
WaybillChoice waybillChoice(bool hasRow, bool waitsForShipment, qint64 lastBackId);

// The waybill's receivers: the contacts of the bill's orders (query 94 rows, or those
// of the bill loaded here) as linkman, backdetailid, adr and phone.
QVariantList waybillReceivers(const RowSet &orders);
QVariantList waybillReceivers(qint64 backId);

// The bills list's period parts: 0 今日业务, 1 本月业务, 2 全部业务.
QStringList periodCaptions();
QString periodCondition(int period, const QDate &today);
QVector<frames::SearchMode> billSearchModes();

// The factory settlement's request text for a row's fee (a negative fee settles 0).
QString factoryFeeText(double fee);

// The bill header panel (Panel6): DateTimePicker1, Edit4, Edit2, BoxTraffic,
// BoxDepartment, BoxSalesman and Edit3 with their labels Label1, Label8, Label3; Enter
// moves on in that order and from the remark to `afterRemark`.
class BackHeaderPanel : public QWidget {
public:
    BackHeaderPanel(const BackTexts &texts, std::function<QWidget *()> afterRemark, QWidget *parent);
    void setTexts(const BackTexts &texts);
    BackHeader header() const;
    // Today's date, an empty number, fee "0", empty boxes and remark.
    void reset(const QDate &today);
    // The loaded bill: its header and the names the boxes show.
    void load(const BackHeader &h, const QString &traffic, const QString &department, const QString &salesman);
    // The focus on the field of a fault.
    void focusField(const QString &field);
    QDateEdit *dateEdit() const { return m_date; }

private:
    QLabel *m_dateLabel, *m_numberLabel, *m_feeLabel;
    QDateEdit *m_date;
    QLineEdit *m_number, *m_fee, *m_remark;
    frames::PickerCombo *m_traffic, *m_department, *m_salesman;
};

} // namespace vendrel::client::repair
