// Courier waybills of a return-to-factory shipment (rp_back, key backid):
// - TForm_PR_Express, "快递单套打": pick the courier's template, fill in the receiver and
//   sender, record the waybill in aa_expressprint (AA_Insert1) and print it on the
//   courier's pre-printed form with report number 1000 + template index;
// - TForm_PR_Express_Query1, "明细": the waybills printed for one shipment (query 187).
// Both are modal: the opener makes them, sets the shipment, runs exec() and frees them.
#pragma once

#include "client/common/clock.h"
#include "client/common/rowset.h"
#include "client/print/districts.h"
#include "common/rowpacket.h"
#include "platform/net/socketconnection.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vendrel::client {

class DataGrid;

// The fourteen templates in the order of the template box; entry n prints with report
// number 1000 + n.
const QStringList &waybillTemplateNames();
inline constexpr int kWaybillReportBase = 1000;

struct WaybillAddress {
    QString country, province, city, district, adr, linkman, zip, phone;
};

struct Waybill {
    int templateIndex = 0;
    qint64 backId = 0;
    qint64 operatorId = 0;
    QDate date;
    WaybillAddress receiver; // collection...
    WaybillAddress sender;   // mailing...
};

// The sixteen address fields in the order of aa_expressprint: receiver country,
// province, city, district, address, person, post code, telephone, then the sender's.
QStringList waybillColumns();
QStringList waybillFieldTexts(const Waybill &w);

struct WaybillTooLong {
    int field = 0; // 0..15 as waybillColumns()
    QString message;
};
// The first field longer than its limit (bytes of the GBK text), in the order above.
std::optional<WaybillTooLong> checkWaybillLengths(const Waybill &w);

// The AA_Insert1 request of one waybill: table, column list, value list (texts quoted
// with their quotes doubled, empty fields left out), a duplicate test that never
// matches, no caption, the key column.
QVariantList waybillInsertRequest(const Waybill &w);

class TForm_PR_Express : public QDialog {
    Q_OBJECT
public:
    explicit TForm_PR_Express(QWidget *parent = nullptr);
    ~TForm_PR_Express() override;

    // Before exec(): the shipment (required) and optionally its detail rows with the
    // columns linkman, backdetailid, adr and phone (the receivers offered).
    void setBackId(qint64 backId) { m_backId = backId; }
    void setReceivers(const RowPacket &rows);

    // "确定": checks, records and prints; closes on success. False when it stayed.
    bool confirm();
    // The new waybill record after a successful "确定" (0 before).
    qint64 savedId() const { return m_savedId; }
    // The waybill's date (tests fix it).
    std::function<QDate()> today = workstationToday;

    // Controls, for the opener's tests.
    QComboBox *templateBox() const { return m_template; }
    QComboBox *receiverProvince() const { return m_recv.province; }
    QComboBox *receiverCity() const { return m_recv.city; }
    QComboBox *receiverDistrict() const { return m_recv.district; }
    QComboBox *receiverCountry() const { return m_recv.country; }
    QComboBox *receiverPerson() const { return m_recvPerson; }
    QLineEdit *receiverAdr() const { return m_recv.adr; }
    QLineEdit *receiverZip() const { return m_recv.zip; }
    QLineEdit *receiverPhone() const { return m_recv.phone; }
    QComboBox *senderCountry() const { return m_send.country; }
    QComboBox *senderProvince() const { return m_send.province; }
    QComboBox *senderCity() const { return m_send.city; }
    QComboBox *senderDistrict() const { return m_send.district; }
    QLineEdit *senderAdr() const { return m_send.adr; }
    QLineEdit *senderPerson() const { return m_sendPerson; }
    QLineEdit *senderZip() const { return m_send.zip; }
    QLineEdit *senderPhone() const { return m_send.phone; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The sixteen address controls in the order of the Enter key.
    QList<QWidget *> entryOrder() const { return m_order; }

    // What showing the dialog does first (templates, regions, defaults); once.
    void prepare();
    // Leaving the receiver person box: an empty address and telephone are taken from
    // the chosen receiver's row (the first row while none is chosen).
    void fillFromReceiver();
    Waybill waybill() const;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Block {
        QComboBox *country = nullptr, *province = nullptr, *city = nullptr, *district = nullptr;
        QLineEdit *adr = nullptr, *zip = nullptr, *phone = nullptr;
    };
    void provinceChanged(const Block &b);
    void cityChanged(const Block &b);
    void districtChanged(const Block &b);
    static void fillRegions(QComboBox *box, const QVector<District> &list, bool withEmpty);
    static qint64 chosenId(const QComboBox *box); // 0: the empty entry or typed text
    WaybillAddress addressOf(const Block &b, const QString &person) const;

    QComboBox *m_template;
    Block m_recv, m_send;
    QComboBox *m_recvPerson;
    QLineEdit *m_sendPerson;
    QPushButton *m_ok, *m_cancel;
    QList<QWidget *> m_order;
    std::unique_ptr<DistrictBook> m_districts;
    qint64 m_backId = 0;
    RowPacket m_receivers;
    bool m_hasReceivers = false;
    bool m_prepared = false;
    bool m_filling = false;
    qint64 m_savedId = 0;
    net::NewRecordKey m_newWaybillKey; // the waybill's save's key, kept while its answer is lost
};

class TForm_PR_Express_Query1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm_PR_Express_Query1(QWidget *parent = nullptr);
    ~TForm_PR_Express_Query1() override;

    void setBackId(qint64 backId) { m_backId = backId; }

    // "刷新" (F5): the shipment's waybills; false when the query failed (the list is
    // then empty).
    bool refresh();
    // "导出" (Ctrl+O): right 2100104, then the grid to Excel.
    void exportRows();

    DataGrid *grid() const { return m_grid; }
    RowSet &rows() { return m_rows; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    qint64 m_backId = 0;
    RowSet m_rows;
    DataGrid *m_grid;
};

} // namespace vendrel::client
