// "高级查询" of the batch print of work orders: the operator ticks conditions and fills
// their values; the dialog turns them into a condition over the aliases of the work
// order list (a work order, e its repair or installation order, f customer, g brand,
// h machine category, i machine model) and hands it back. It runs no query of the list.
#pragma once

#include "client/common/clock.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace vendrel::client {

struct DispatchConditionValues {
    bool billDate = true; // 派工时间
    QDate billFrom, billTo;
    bool orderTime = false; // 预约日期
    QDate orderFrom, orderTo;
    bool billCode = false;
    QString billCodeText;
    bool workType = false;
    qint64 workTypeId = 0; // 0: no entry chosen
    bool technician = false;
    qint64 technicianId = 0;
    bool customer = false;
    QString customerText;
    bool linkman = false;
    QString linkmanText;
    bool phone = false;
    QString phoneText;
    bool adr = false;
    QString adrText;
    bool brand = false;
    QString brandText;
    bool category = false;
    QString categoryText;
    bool model = false;
    QString modelText;
    bool sn1 = false;
    QString sn1Text;
    bool sn2 = false;
    QString sn2Text;
    bool affix = false;
    QString affixText;
    bool remark = false;
    QString remarkText;
};

// " a.billstate=0" followed by one " and ..." fragment per applied condition, in the
// order of the dialog. A ticked text condition with an empty text, and a ticked work
// type or technician with no entry chosen, add nothing.
QString BuildDispatchCondition(const DispatchConditionValues &v);

class TForm_PR_GroupCondition : public QDialog {
    Q_OBJECT
public:
    // Fills the work-type and technician lists (queries 20 and 35).
    explicit TForm_PR_GroupCondition(QWidget *parent = nullptr);
    ~TForm_PR_GroupCondition() override;

    // After exec(): the condition, empty unless "确定(&O)" closed the dialog.
    QString condition() const { return m_condition; }

    // "确定(&O)" and "取消(&C)".
    void confirm();
    void cancel();

    DispatchConditionValues values() const;
    // What showing the dialog does: the "to" dates today, the "from" dates the first
    // day of the month.
    void resetDates(const QDate &today = workstationToday());

    QCheckBox *check(const QString &caption) const; // the tick box of a caption
    QDateEdit *billFrom() const { return m_billFrom; }
    QDateEdit *billTo() const { return m_billTo; }
    QDateEdit *orderFrom() const { return m_orderFrom; }
    QDateEdit *orderTo() const { return m_orderTo; }
    QComboBox *workTypeBox() const { return m_workType; }
    QComboBox *technicianBox() const { return m_technician; }
    QLineEdit *edit(const QString &caption) const; // the edit of a text condition

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_condition;
    QDateEdit *m_billFrom, *m_billTo, *m_orderFrom, *m_orderTo;
    QComboBox *m_workType, *m_technician;
    QPushButton *m_ok, *m_cancel;
};

} // namespace vendrel::client
