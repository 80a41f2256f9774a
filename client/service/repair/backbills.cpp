// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/repair/backbills.h"

#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/service/repair/deskpickers.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace vendrel::client::repair {

namespace {

const QString kRemarkTooLong = QStringLiteral("备注太长！");

BackTexts textsOf(const QString &word, const QString &caption, bool note)
{
    return {.caption = caption,
            .dateLabel = word + QStringLiteral("日期："),
            .numberLabel = word + QStringLiteral("单号："),
            .feeLabel = word + QStringLiteral("费用："),
            .emptyNumber = word + QStringLiteral("单号不能为空！"),
            .longNumber = word + QStringLiteral("单号太长！"),
            .noteShown = note};
}

} // namespace

BackTexts backTexts(int billtype)
{
    const QString edit = QStringLiteral("修改单据");
    switch (billtype) {
    case kReceiveBill: return textsOf(QStringLiteral("收货"), edit, false);
    case kRecordBill: return textsOf(QStringLiteral("收发货"), edit, false);
    case kNewRecord: return textsOf(QStringLiteral("收发货"), QStringLiteral("新建收发货单"), true);
    default: return textsOf(QStringLiteral("发货"), edit, false);
    }
}

namespace {

// The typed fee as a number; none for a text that is no number.
std::optional<double> typedFee(const QString &typed)
{
    double v = 0;
    return frames::toNumber(typed, &v) ? std::optional<double>(v) : std::nullopt;
}

} // namespace

QString checkedFee(const QString &typed)
{
    const std::optional<double> v = typedFee(typed);
    return v && *v >= 0 ? frames::typedNumberText(typed) : QStringLiteral("0");
}

double feeOf(const QString &typed)
{
    const std::optional<double> v = typedFee(typed);
    return v && *v > 0 ? *v : 0;
}

QString shortestDecimal(double v)
{
    QString s = QString::number(v, 'g', 15);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

std::optional<HeaderFault> headerFault(const BackHeader &h, const BackTexts &texts)
{
    if (h.number.isEmpty())
        return HeaderFault{QStringLiteral("Edit4"), texts.emptyNumber};
    if (frames::codePageBytes(h.number) > kBackTextBytes)
        return HeaderFault{QStringLiteral("Edit4"), texts.longNumber};
    if (frames::codePageBytes(h.remark) > kBackTextBytes)
        return HeaderFault{QStringLiteral("Edit3"), kRemarkTooLong};
    return std::nullopt;
}

namespace {

QString quoted(const QString &text) { return QLatin1Char('\'') + QuoteSql(text) + QLatin1Char('\''); }
QString dateText(const QDate &d) { return quoted(d.toString(QStringLiteral("yyyy-MM-dd"))); }

// The optional header columns, each only when it says something.
void addOptional(QStringList &columns, QStringList &values, const BackHeader &h)
{
    const double fee = feeOf(h.fee);
    if (fee > 0) {
        columns << QStringLiteral("amount");
        values << shortestDecimal(fee);
    }
    const std::pair<const char *, qint64> ids[] = {
        {"trafficid", h.trafficId}, {"departmentid", h.departmentId}, {"salesmanid", h.salesmanId}};
    for (const auto &[column, id] : ids)
        if (id != 0) {
            columns << QString::fromLatin1(column);
            values << QString::number(id);
        }
    if (!h.remark.isEmpty()) {
        columns << QStringLiteral("remark");
        values << quoted(h.remark);
    }
}

} // namespace

ColumnValues billLists(int billtype, const BackHeader &h)
{
    QStringList columns{QStringLiteral("billtype"), QStringLiteral("billdate"), QStringLiteral("billcode")};
    QStringList values{QString::number(billtype), dateText(h.date), quoted(h.number)};
    addOptional(columns, values, h);
    return {columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))};
}

ColumnValues recordLists(const BackHeader &h, qint64 operatorId)
{
    QStringList columns{QStringLiteral("billtype"), QStringLiteral("billstate"), QStringLiteral("opid"),
                        QStringLiteral("billdate"), QStringLiteral("billcode")};
    QStringList values{QString::number(kRecordBill), QStringLiteral("0"), QString::number(operatorId),
                       dateText(h.date), quoted(h.number)};
    addOptional(columns, values, h);
    return {columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))};
}

QString changedSet(const BackHeader &loaded, const BackHeader &now)
{
    QStringList set;
    if (now.number != loaded.number)
        set << QStringLiteral("billcode=") + quoted(now.number);
    if (now.date != loaded.date)
        set << QStringLiteral("billdate=") + dateText(now.date);
    if (feeOf(now.fee) != feeOf(loaded.fee))
        set << QStringLiteral("amount=") + shortestDecimal(feeOf(now.fee));
    const std::tuple<const char *, qint64, qint64> ids[] = {
        {"trafficid", loaded.trafficId, now.trafficId},
        {"departmentid", loaded.departmentId, now.departmentId},
        {"salesmanid", loaded.salesmanId, now.salesmanId}};
    for (const auto &[column, before, after] : ids)
        if (before != after)
            set << QString::fromLatin1(column) + QLatin1Char('=') + QString::number(after);
    if (now.remark != loaded.remark)
        set << QStringLiteral("remark=") + quoted(now.remark);
    return set.join(QLatin1Char(','));
}

BackDeskActions backDeskActions(std::optional<int> backstate)
{
    if (!backstate)
        return {};
    switch (*backstate) {
    case 1: return {.ship = true, .cancel = true};
    case 2: return {.receive = true};
    case 3: return {.settle = true};
    default: return {.ship = true, .receive = true, .settle = true, .cancel = true};
    }
}

WaybillChoice waybillChoice(bool hasRow, bool waitsForShipment, qint64 lastBackId)
{
    if (!hasRow)
        return WaybillChoice::Nothing;
    if (waitsForShipment)
        return WaybillChoice::ShipFirst;
    return lastBackId != 0 ? WaybillChoice::LastShipment : WaybillChoice::FromBillsList;
}

QVariantList waybillReceivers(const RowSet &orders)
{
    QVariantList out;
    for (int r = 0; r < orders.rowCount(); ++r) {
        QVariantMap m;
        for (const char *f : {"linkman", "backdetailid", "adr", "phone"})
            m.insert(QString::fromLatin1(f), orders.value(r, QString::fromLatin1(f)));
        out << m;
    }
    return out;
}

QVariantList waybillReceivers(qint64 backId)
{
    RowSet orders;
    if (!OpenQuery(orders, queryRequest(0, 0, 94, 1, QStringLiteral(" a.backid=") + QString::number(backId))))
        return {};
    return waybillReceivers(orders);
}

QStringList periodCaptions()
{
    return {QStringLiteral("今日业务"), QStringLiteral("本月业务"), QStringLiteral("全部业务")};
}

QString periodCondition(int period, const QDate &today)
{
    switch (period) {
    // The day as a range: a bill's date may carry a time of day.
    case 0: return frames::todayCondition(QStringLiteral("a.billdate"), today);
    // The server's month: its clock decides, not the client's.
    case 1: return QStringLiteral(" convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)");
    default: return QStringLiteral(" a.backid>0");
    }
}

QVector<frames::SearchMode> billSearchModes()
{
    auto nameMode = [](const char *alias) {
        const QString a = QString::fromLatin1(alias);
        return QStringLiteral(" (") + a + QStringLiteral(".name like '%%1%' or ") + a +
               QStringLiteral(".namecode like '%%1%')");
    };
    return {
        {"按制单人查询", nameMode("b")},
        {"按单据编号查询", QStringLiteral(" a.billcode like '%%1%'")},
        {"按货运方式查询", nameMode("c")},
        {"按业务部门查询", nameMode("d")},
        {"按业务员查询", nameMode("e")},
        {"按备注查询", QStringLiteral(" a.remark like '%%1%'")},
        {.caption = "显示全部"},
    };
}

QString factoryFeeText(double fee) { return QStringLiteral("backamount=") + shortestDecimal(fee < 0 ? 0 : fee); }

// ---------------------------------------------------------------- the header panel

namespace {

// Enter in a field moves the focus to the next one.
class EnterMoves : public QObject {
public:
    EnterMoves(QWidget *field, std::function<QWidget *()> next) : QObject(field), m_next(std::move(next))
    {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        if (QWidget *w = m_next ? m_next() : nullptr)
            w->setFocus();
        return true;
    }

private:
    std::function<QWidget *()> m_next;
};

} // namespace

BackHeaderPanel::BackHeaderPanel(const BackTexts &texts, std::function<QWidget *()> afterRemark, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel6"));
    auto *grid = new QGridLayout(this);
    m_dateLabel = new QLabel(this);
    m_dateLabel->setObjectName(QStringLiteral("Label1"));
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("DateTimePicker1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_numberLabel = new QLabel(this);
    m_numberLabel->setObjectName(QStringLiteral("Label8"));
    m_numberLabel->setStyleSheet(QStringLiteral("color: red;"));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("Edit4"));
    m_feeLabel = new QLabel(this);
    m_feeLabel->setObjectName(QStringLiteral("Label3"));
    m_fee = new QLineEdit(QStringLiteral("0"), this);
    m_fee->setObjectName(QStringLiteral("Edit2"));
    connect(m_fee, &QLineEdit::editingFinished, this, [this] { m_fee->setText(checkedFee(m_fee->text())); });

    grid->addWidget(m_dateLabel, 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(m_numberLabel, 0, 2);
    grid->addWidget(m_number, 0, 3);
    grid->addWidget(m_feeLabel, 0, 4);
    grid->addWidget(m_fee, 0, 5);
    auto *boxes = new QFormLayout;
    const HeaderBoxes b = addHeaderBoxes(this, boxes, [this] { return m_remark; });
    m_traffic = b.traffic;
    m_department = b.department;
    m_salesman = b.salesman;
    // The three boxes side by side on the second row.
    for (int i = 0; i < 3; ++i) {
        QLayoutItem *label = boxes->itemAt(i, QFormLayout::LabelRole);
        QLayoutItem *field = boxes->itemAt(i, QFormLayout::FieldRole);
        grid->addWidget(label->widget(), 1, 2 * i);
        grid->addWidget(field->widget(), 1, 2 * i + 1);
    }
    delete boxes;
    // Made after the three boxes, which it follows on the page and in Tab.
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("Edit3"));
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), 2, 0);
    grid->addWidget(m_remark, 2, 1, 1, 5);

    QDateEdit *date = m_date;
    QLineEdit *number = m_number, *fee = m_fee;
    frames::PickerCombo *traffic = m_traffic;
    new EnterMoves(m_date, [number] { return number; });
    new EnterMoves(m_number, [fee] { return fee; });
    new EnterMoves(m_fee, [traffic] { return traffic; });
    new EnterMoves(m_remark, afterRemark ? afterRemark : std::function<QWidget *()>([date] { return date; }));
    setTexts(texts);
}

void BackHeaderPanel::setTexts(const BackTexts &texts)
{
    m_dateLabel->setText(texts.dateLabel);
    m_numberLabel->setText(texts.numberLabel);
    m_feeLabel->setText(texts.feeLabel);
}

BackHeader BackHeaderPanel::header() const
{
    return {.date = m_date->date(),
            .number = m_number->text(),
            .fee = m_fee->text(),
            .trafficId = m_traffic->chosenId(),
            .departmentId = m_department->chosenId(),
            .salesmanId = m_salesman->chosenId(),
            .remark = m_remark->text()};
}

void BackHeaderPanel::reset(const QDate &today)
{
    load(BackHeader{.date = today}, QString(), QString(), QString());
}

void BackHeaderPanel::load(const BackHeader &h, const QString &traffic, const QString &department,
                           const QString &salesman)
{
    m_date->setDate(h.date);
    m_number->setText(h.number);
    m_fee->setText(h.fee);
    m_traffic->setChosen(h.trafficId, traffic);
    m_department->setChosen(h.departmentId, department);
    m_salesman->setChosen(h.salesmanId, salesman);
    m_remark->setText(h.remark);
}

void BackHeaderPanel::focusField(const QString &field)
{
    if (QWidget *w = findChild<QWidget *>(field))
        w->setFocus();
}

} // namespace vendrel::client::repair
