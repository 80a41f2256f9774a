/*
 * Turns two typed address blocks into one courier waybill: a database row and a printed form.
 * Showing the entry dialog fills its boxes once from the region file, the host's texts and the
 * receiver rows; province, city and district then feed one another through their change handlers.
 * confirm() gathers the controls into a Waybill, checks the lengths, sends the insert and prints
 * the record it got back. The sixteen address fields are matched purely by position across column
 * names, texts, limits, controls and grid titles, so those lists must keep one order. A second
 * dialog lists the waybills recorded for a shipment.
 */
#include "client/print/expressdialog.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridexport.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/textutil.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"
#include "common/waybill.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client {

namespace {

// Also the name under which the last template index is stored and read back, so load and save must
// both use this same text.
const QString kExpressCaption = QStringLiteral("快递单套打");

using waybill::kAddressFields;

// The order here must follow the column table, because the texts are paired with columns and
// limits by index and not by name.
QStringList addressTexts(const WaybillAddress &a)
{
    return {a.country, a.province, a.city, a.district, a.adr, a.linkman, a.zip, a.phone};
}

QComboBox *editableCombo(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    // Enter moves on; it never adds the typed text to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

// The position in this list is stored data: it goes into recid as 1000 + index and is remembered
// between sessions. Entry 3 is saved as 1003, so inserting a name in the middle would make old
// records and the remembered choice point at another template.
const QStringList &waybillTemplateNames()
{
    static const QStringList names{
        QStringLiteral("EMS"),     QStringLiteral("汇通"),    QStringLiteral("申通"),    QStringLiteral("顺风"),
        QStringLiteral("天天"),    QStringLiteral("圆通"),    QStringLiteral("韵达"),    QStringLiteral("宅急送"),
        QStringLiteral("中通"),    QStringLiteral("自定义1"), QStringLiteral("自定义2"), QStringLiteral("自定义3"),
        QStringLiteral("自定义4"), QStringLiteral("自定义5")};
    return names;
}

QStringList waybillColumns()
{
    QStringList c;
    for (const waybill::AddressField &r : kAddressFields)
        c << QString::fromLatin1(r.column);
    return c;
}

// Indexes 0 to 7 are the receiver and 8 to 15 the sender, so the sender's address, fifth in its
// block, is number 12.
QStringList waybillFieldTexts(const Waybill &w) { return addressTexts(w.receiver) + addressTexts(w.sender); }

// Limits count GBK bytes, not characters: a Chinese character takes two and an ASCII letter one,
// so two Chinese characters and a digit measure 5. A text exactly at its limit passes. The index
// returned also addresses the control to correct.
std::optional<WaybillTooLong> checkWaybillLengths(const Waybill &w)
{
    const QStringList texts = waybillFieldTexts(w);
    for (int i = 0; i < 16; ++i)
        if (toGbk(texts[i]).size() > kAddressFields[i].bytes)
            return WaybillTooLong{i, QString::fromUtf8(kAddressFields[i].tooLong)};
    return std::nullopt;
}

// Column list and value list grow in step, one name for one value. Template 3, shipment 25 and
// operator 7 open the values with 1003,25,7 followed by the quoted date; the address texts follow.
QVariantList waybillInsertRequest(const Waybill &w)
{
    QString columns = QStringLiteral("recid,backid,opid,billdate,");
    QString values = QStringLiteral("%1,%2,%3,'%4',")
                         .arg(kWaybillReportBase + w.templateIndex)
                         .arg(w.backId)
                         .arg(w.operatorId)
                         .arg(w.date.toString(QStringLiteral("yyyy-MM-dd")));
    const QStringList texts = waybillFieldTexts(w);
    for (int i = 0; i < 16; ++i) {
        // The skip comes before either list is touched; adding to just one of them would shift the
        // later values under wrong columns.
        if (texts[i].isEmpty())
            continue;
        columns += QString::fromLatin1(kAddressFields[i].column) + QLatin1Char(',');
        values += SqlLiteral(texts[i]) + QLatin1Char(',');
    }
    // Both lists end in a comma even when the sixteen texts are empty, since the four fixed
    // columns bring their own, so one character is cut from each.
    columns.chop(1);
    values.chop(1);
    return requestArray({QStringLiteral("aa_expressprint"), columns, values, QStringLiteral("expressprintid<0"),
                         QString(), QStringLiteral("expressprintid")});
}

// ---------------------------------------------------------------- 快递单套打

TForm_PR_Express::TForm_PR_Express(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm_PR_Express"));
    setWindowTitle(kExpressCaption);
    setMinimumSize(585, 321);

    // Builds the controls of one address block and its grid. The person control is handed back
    // separately because it is a combo box for the receiver and a plain line edit for the sender,
    // which Block has no common field for.
    auto makeBlock = [this](Block &b, QWidget *box, QWidget *&person, bool personIsCombo, const QString &personLabel) {
        b.country = editableCombo(box);
        b.province = editableCombo(box);
        b.city = editableCombo(box);
        b.district = editableCombo(box);
        b.adr = new QLineEdit(box);
        if (personIsCombo)
            person = editableCombo(box);
        else
            person = new QLineEdit(box);
        b.zip = new QLineEdit(box);
        b.phone = new QLineEdit(box);
        auto *g = new QGridLayout(box);
        const QList<QPair<QString, QWidget *>> cells{
            {QStringLiteral("国家："), b.country}, {QStringLiteral("州省："), b.province},
            {QStringLiteral("区市："), b.city},    {QStringLiteral("区县："), b.district},
            {QStringLiteral("地址："), b.adr},     {personLabel, person},
            {QStringLiteral("邮编："), b.zip},     {QStringLiteral("电话："), b.phone}};
        // Two label and input pairs share a grid row: cell 5, the person, lands in row 2 with its
        // label in column 2 and its input in column 3.
        for (int i = 0; i < cells.size(); ++i) {
            g->addWidget(new QLabel(cells[i].first, box), i / 2, (i % 2) * 2);
            g->addWidget(cells[i].second, i / 2, (i % 2) * 2 + 1);
        }
        // Appended in the field order of addressTexts(), because confirm() uses a field number as
        // an index into this list.
        m_order << b.country << b.province << b.city << b.district << b.adr << person << b.zip << b.phone;
    };

    auto *recvBox = new QGroupBox(QStringLiteral("收件方"), this);
    auto *sendBox = new QGroupBox(QStringLiteral("寄件方"), this);
    QWidget *recvPerson = nullptr, *sendPerson = nullptr;
    // The receiver block must be built first: its controls take positions 0 to 7 in m_order and
    // the sender's take 8 to 15, as in waybillFieldTexts().
    makeBlock(m_recv, recvBox, recvPerson, true, QStringLiteral("收件人："));
    makeBlock(m_send, sendBox, sendPerson, false, QStringLiteral("寄件人："));
    // The casts hold because the flag passed to makeBlock decides the type: true made a combo box,
    // false a line edit.
    m_recvPerson = static_cast<QComboBox *>(recvPerson);
    m_sendPerson = static_cast<QLineEdit *>(sendPerson);

    m_template = new QComboBox(this);
    m_template->addItems(waybillTemplateNames());
    m_template->setMaxVisibleItems(int(waybillTemplateNames().size()));
    m_template->setCurrentIndex(-1);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    // A dialog's push buttons are auto-default unless told otherwise, and Enter could then press
    // one. Here Enter is meant to walk through the fields.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("打印模版："), this));
    bottom->addWidget(m_template);
    bottom->addStretch(1);
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(recvBox);
    layout->addWidget(sendBox);
    layout->addLayout(bottom);

    // The handlers keep a copy of the block's control pointers. The controls belong to the group
    // boxes inside this dialog, so the pointers stay valid as long as the dialog can receive their
    // signals.
    for (const Block *b : {&m_recv, &m_send}) {
        const Block blk = *b;
        connect(blk.province, &QComboBox::currentIndexChanged, this, [this, blk] { provinceChanged(blk); });
        connect(blk.city, &QComboBox::currentIndexChanged, this, [this, blk] { cityChanged(blk); });
        connect(blk.district, &QComboBox::currentIndexChanged, this, [this, blk] { districtChanged(blk); });
        // Typed text that names no entry is no choice; a text that names one chooses it.
        for (QComboBox *c : {blk.province, blk.city}) {
            // Choosing an entry changes the edit text as well. In that case the text already
            // equals the current entry and currentIndexChanged does the work, so this handler
            // leaves it alone.
            connect(c, &QComboBox::editTextChanged, this, [this, c, blk](const QString &text) {
                if (m_filling || (c->currentIndex() >= 0 && c->itemText(c->currentIndex()) == text))
                    return;
                const int found = c->findText(text, Qt::MatchExactly);
                // Zero is the empty entry and -1 means no match; neither is a choice. Selecting a
                // real match raises currentIndexChanged, which refills the lower boxes, hence the
                // early return.
                if (found > 0) {
                    c->setCurrentIndex(found);
                    return;
                }
                // The typed text matches no entry, so chosenId() yields 0 and the handler empties
                // the boxes below, whose entries belonged to the former choice.
                if (c == blk.province)
                    provinceChanged(blk);
                else
                    cityChanged(blk);
            });
        }
    }

    // Done last because eventFilter() reads m_order and m_recvPerson. An editable combo box shares
    // its keyboard input and focus with an inner line edit, so both objects are watched.
    for (QWidget *w : m_order) {
        w->installEventFilter(this);
        if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
            c->lineEdit()->installEventFilter(this);
    }
}

TForm_PR_Express::~TForm_PR_Express() = default;

// Must be called before the dialog is first shown: prepare() builds the person list from these
// rows and runs a single time.
void TForm_PR_Express::setReceivers(const RowPacket &rows)
{
    m_receivers = rows;
    m_hasReceivers = true;
}

// Signals are blocked so that refilling a box does not set off its own change handler; callers
// therefore clear lower levels themselves. Without withEmpty the box is left with no entries,
// otherwise entry 0 is blank with id 0 and becomes current.
void TForm_PR_Express::fillRegions(QComboBox *box, const QVector<District> &list, bool withEmpty)
{
    const QSignalBlocker block(box);
    box->clear();
    if (!withEmpty)
        return;
    box->addItem(QString(), QVariant(0));
    for (const District &d : list)
        box->addItem(d.name, QVariant(d.id));
    box->setCurrentIndex(0);
}

// The current index survives typing in an editable box, so the index alone proves nothing. If
// entry "AB" with id 5 was picked and the text is now "ABC", the two differ and the result is 0
// rather than a stale 5.
qint64 TForm_PR_Express::chosenId(const QComboBox *box)
{
    const int i = box->currentIndex();
    if (i < 0 || box->itemText(i) != box->currentText())
        return 0;
    return box->itemData(i).toLongLong();
}

// Runs from every show event but works once, so input made before a second showing is kept.
// m_filling stays true throughout so that setting the boxes does not trigger the region handlers
// or move the focus.
void TForm_PR_Express::prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    m_filling = true;

    // The template chosen when the dialog was last closed; the first when that cannot
    // be read, none when the remembered index is not a template.
    const int remembered = LoadOrSaveSearchMode(0, kExpressCaption, 0);
    m_template->setCurrentIndex(remembered >= 0 && remembered < m_template->count() ? remembered : -1);

    const PrintHost &host = printHost();
    m_districts = std::make_unique<DistrictBook>(QDir(printDataFolder()).filePath(QStringLiteral("city.db")));
    // The work region is an optional hook of the host. Without it both ids are 0 and the lookups
    // below land on the empty entry.
    const auto [provinceId, cityId] = host.workRegion ? host.workRegion() : std::pair<qint64, qint64>{0, 0};

    const QVector<District> provinces = m_districts->provinces();
    fillRegions(m_recv.province, provinces, true);
    fillRegions(m_send.province, provinces, true);
    {
        const QSignalBlocker b(m_send.province);
        // findData() gives -1 for an id that is not in the list; max() turns that into 0, the
        // empty entry.
        m_send.province->setCurrentIndex(std::max(0, m_send.province->findData(QVariant(provinceId))));
    }
    // Both blocks are offered the cities of the work province, but just the sender gets its
    // province and city preselected. The receiver's boxes stay on their empty entries.
    const QVector<District> cities = m_districts->children(2, provinceId);
    fillRegions(m_recv.city, cities, true);
    fillRegions(m_send.city, cities, true);
    {
        const QSignalBlocker b(m_send.city);
        m_send.city->setCurrentIndex(std::max(0, m_send.city->findData(QVariant(cityId))));
    }
    const QVector<District> counties = m_districts->children(3, cityId);
    fillRegions(m_recv.district, counties, true);
    fillRegions(m_send.district, counties, true);

    {
        // The blank entry at 0 shifts the list by one: entry n stands for row n - 1, and
        // fillFromReceiver() relies on that.
        const QSignalBlocker b(m_recvPerson);
        m_recvPerson->clear();
        m_recvPerson->addItem(QString(), QVariant(qint64(0)));
        // A missing column gives a negative index. Rows are added even then, with a blank name or
        // id 0, because dropping one would break the match between entries and rows.
        const int lf = m_receivers.fieldIndex(QStringLiteral("linkman"));
        const int idf = m_receivers.fieldIndex(QStringLiteral("backdetailid"));
        if (m_hasReceivers)
            for (int r = 0; r < m_receivers.rows.size(); ++r)
                m_recvPerson->addItem(lf >= 0 ? m_receivers.rows[r].value(lf).toString() : QString(),
                                      idf >= 0 ? m_receivers.rows[r].value(idf) : QVariant(qint64(0)));
        m_recvPerson->setCurrentIndex(0);
    }

    // The sender's address, person, post code and telephone start from the host's company texts;
    // without the hook a default PrintTexts supplies them. They remain ordinary input and can be
    // overtyped.
    const PrintTexts t = host.texts ? host.texts() : PrintTexts{};
    m_send.adr->setText(t.company.address);
    m_sendPerson->setText(t.company.linkman);
    m_send.zip->setText(t.company.zip);
    m_send.phone->setText(t.company.phone);

    // Handlers go live only now, after the last programmatic change to the boxes. The cursor is
    // then put at the end of the country text without selecting it.
    m_filling = false;
    m_recv.country->setFocus();
    if (m_recv.country->lineEdit())
        m_recv.country->lineEdit()->end(false);
}

// Filling comes before the base class call, so the controls have their contents when the dialog
// appears.
void TForm_PR_Express::showEvent(QShowEvent *event)
{
    prepare();
    QDialog::showEvent(event);
}

// An unknown or empty province empties both lower boxes. A chosen one refills the cities and still
// empties the districts explicitly, since fillRegions() is silent and cityChanged() will not run
// for the new list.
void TForm_PR_Express::provinceChanged(const Block &b)
{
    if (m_filling || !m_districts)
        return;
    const qint64 id = chosenId(b.province);
    if (id == 0) {
        fillRegions(b.city, {}, false);
        fillRegions(b.district, {}, false);
        return;
    }
    fillRegions(b.city, m_districts->children(2, id), true);
    fillRegions(b.district, {}, false);
    b.city->setFocus();
}

// Works like provinceChanged() one level down: the district list follows the chosen city, and the
// focus moves on only when there is a list to choose from.
void TForm_PR_Express::cityChanged(const Block &b)
{
    if (m_filling || !m_districts)
        return;
    const qint64 id = chosenId(b.city);
    if (id == 0) {
        fillRegions(b.district, {}, false);
        return;
    }
    fillRegions(b.district, m_districts->children(3, id), true);
    b.district->setFocus();
}

// Picking a listed district sends the user on to the address. Free text is left alone, so the
// cursor does not jump away while typing.
void TForm_PR_Express::districtChanged(const Block &b)
{
    if (m_filling)
        return;
    if (chosenId(b.district) != 0)
        b.adr->setFocus();
}

// Runs when the focus leaves the receiver box. Address and telephone are tested separately and
// filled only if empty, so what the user has typed is not overwritten.
void TForm_PR_Express::fillFromReceiver()
{
    if (!m_hasReceivers || m_receivers.rows.isEmpty())
        return;
    const int i = m_recvPerson->currentIndex();
    // Entry 3 reads row 2. The text must still equal the entry, because a name typed over it
    // leaves the index behind; the last test keeps the row inside the packet.
    const bool chosen = i > 0 && m_recvPerson->itemText(i) == m_recvPerson->currentText() &&
                        i - 1 < m_receivers.rows.size();
    const int row = chosen ? i - 1 : 0;
    if (m_recv.adr->text().isEmpty())
        m_recv.adr->setText(m_receivers.value(row, QStringLiteral("adr")).toString());
    if (m_recv.phone->text().isEmpty())
        m_recv.phone->setText(m_receivers.value(row, QStringLiteral("phone")).toString());
}

// Takes the visible text rather than the region id, so a place typed by hand that is in no list is
// recorded as well.
WaybillAddress TForm_PR_Express::addressOf(const Block &b, const QString &person) const
{
    WaybillAddress a;
    a.country = b.country->currentText();
    a.province = b.province->currentText();
    a.city = b.city->currentText();
    a.district = b.district->currentText();
    a.adr = b.adr->text();
    a.linkman = person;
    a.zip = b.zip->text();
    a.phone = b.phone->text();
    return a;
}

// A snapshot of the controls. templateIndex may be -1 here, so confirm() checks the template
// before it uses the result.
Waybill TForm_PR_Express::waybill() const
{
    Waybill w;
    w.templateIndex = m_template->currentIndex();
    w.backId = m_backId;
    w.operatorId = clientContext().currentStaffId();
    w.date = today();
    w.receiver = addressOf(m_recv, m_recvPerson->currentText());
    w.sender = addressOf(m_send, m_sendPerson->text());
    return w;
}

// Checks run before anything is sent, and a failed step returns with the dialog open and the input
// intact. The same snapshot w serves the length check, the insert and the report number, so the
// three agree.
bool TForm_PR_Express::confirm()
{
    if (m_template->currentIndex() < 0) {
        ShowMessage(this, QStringLiteral("打印模版不能为空！"));
        m_template->setFocus();
        return false;
    }
    const Waybill w = waybill();
    if (const auto tooLong = checkWaybillLengths(w)) {
        ShowMessage(this, tooLong->message);
        // Field numbers and m_order share one order, so the focus goes straight to the text that
        // is too long.
        m_order[tooLong->field]->setFocus();
        return false;
    }

    QVariant request = waybillInsertRequest(w), result;
    qint64 id = 0;
    try {
        AppSrvDisp disp(clientContext().server);
        // Has to exist before the insert call and ends with the try block. The key object itself
        // is a member of the dialog and outlives a failed attempt.
        const net::NewRecordKey::Use save(m_newWaybillKey);
        // A non-zero return is a refusal: slot 0 of the result may hold the server's message, with
        // a general text if it is blank. On success slot 1 holds the new record's key.
        if (disp.AA_Insert1(request, result) != 0) {
            const QString msg = resultText(result, 0);
            ShowMessage(this, msg.isEmpty() ? QStringLiteral("保存失败！") : msg);
            return false;
        }
        id = resultInt(result, 1);
    } catch (const ServerCallError &e) {
        ShowMessage(this, unansweredWriteText(e.status(), QStringLiteral("保存失败！")));
        return false;
    }
    // A success without a record to print is no success.
    if (id <= 0) {
        ShowMessage(this, QStringLiteral("保存失败！"));
        return false;
    }
    // Set before printing, so the opener can read savedId() even if nothing comes out of the
    // printer.
    m_savedId = id;
    // The waybill is recorded whatever becomes of the print, which reports itself.
    PrintReport(0, int(id), QString(), kWaybillReportBase + w.templateIndex, this);
    accept();
    return true;
}

// accept() and reject() both end here, so the template is remembered after a cancel too. An
// unprepared dialog still has index -1, which would overwrite the remembered choice; hence the
// test.
void TForm_PR_Express::done(int r)
{
    if (m_prepared)
        LoadOrSaveSearchMode(1, kExpressCaption, m_template->currentIndex());
    QDialog::done(r);
}

bool TForm_PR_Express::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            QWidget *w = qobject_cast<QWidget *>(watched);
            // m_order holds the combo boxes, not their inner line edits, so a key caught in the
            // line edit is first traced back to its box.
            if (auto *le = qobject_cast<QLineEdit *>(w); le && qobject_cast<QComboBox *>(le->parentWidget()))
                w = le->parentWidget();
            const int i = int(m_order.indexOf(w));
            // Enter moves to the next field and from the sixteenth to the confirm button.
            // Returning true consumes the key, so neither the control nor the dialog acts on it as
            // well.
            if (i >= 0) {
                (i + 1 < m_order.size() ? m_order[i + 1] : static_cast<QWidget *>(m_ok))->setFocus();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == m_recvPerson || (m_recvPerson->lineEdit() && watched == m_recvPerson->lineEdit())) {
            // Moving inside the box (its line edit, its list) is not leaving it.
            QWidget *f = QApplication::focusWidget();
            if (f != m_recvPerson && f != m_recvPerson->lineEdit())
                fillFromReceiver();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- 明细

TForm_PR_Express_Query1::TForm_PR_Express_Query1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm_PR_Express_Query1"));
    setWindowTitle(QStringLiteral("明细"));
    setMinimumSize(835, 500);

    m_grid = new DataGrid(this);
    // The grid shows the member row set, which refresh() refills; the rows are not handed over
    // again after a query.
    m_grid->setRowSet(&m_rows);
    QVector<GridColumn> cols{GridColumn::of(QStringLiteral("billdate"), QStringLiteral(" 打印日期"), 80),
                             GridColumn::of(QStringLiteral("by_op"), QStringLiteral("经办人"), 70)};
    // Titles are paired by index with waybillColumns(), so their order must follow the column
    // table.
    const QStringList titles{QStringLiteral("收件方国家"), QStringLiteral("收件方州省"), QStringLiteral("收件方区市"),
                             QStringLiteral("收件方区县"), QStringLiteral("收件方地址"), QStringLiteral("收件人"),
                             QStringLiteral("收件方邮编"), QStringLiteral("收件方电话"), QStringLiteral("寄件方国家"),
                             QStringLiteral("寄件方州省"), QStringLiteral("寄件方区市"), QStringLiteral("寄件方区县"),
                             QStringLiteral("寄件方地址"), QStringLiteral("寄件人"), QStringLiteral("寄件方邮编"),
                             QStringLiteral("寄件方电话")};
    const QStringList fields = waybillColumns();
    // Columns 4 and 12 are the two street addresses, 4 within the receiver's eight and 8 + 4 for
    // the sender, and get twice the width.
    for (int i = 0; i < 16; ++i)
        cols << GridColumn::of(fields[i], titles[i], i == 4 || i == 12 ? 160 : 80);
    m_grid->setColumns(cols);
    m_grid->setEditable(false);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *refresh = new QAction(QStringLiteral("刷新"), this);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    auto *exportAct = new QAction(QStringLiteral("导出"), this);
    exportAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    auto *quit = new QAction(QStringLiteral("退出"), this);
    for (QAction *a : {refresh, exportAct, quit}) {
        // A shortcut works only for an action that has been added to a widget, which is why
        // addAction() is needed besides the buttons and the menu.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(refresh, &QAction::triggered, this, [this] { this->refresh(); });
    connect(exportAct, &QAction::triggered, this, &TForm_PR_Express_Query1::exportRows);
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    // The menu of the list: the same commands as the buttons.
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position reported by a scrolling view is relative to its viewport, so it is mapped from
    // there and not from the view's frame.
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this, refresh, exportAct, quit](const QPoint &p) {
        QMenu menu(this);
        menu.addActions({refresh, exportAct, quit});
        menu.exec(m_grid->view()->viewport()->mapToGlobal(p));
    });

    auto *buttons = new QHBoxLayout;
    for (QAction *a : {refresh, exportAct, quit}) {
        auto *b = new QPushButton(a->text(), this);
        b->setAutoDefault(false);
        // The button triggers the action instead of calling the method, so button, menu and
        // shortcut take one path.
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
}

TForm_PR_Express_Query1::~TForm_PR_Express_Query1() = default;

// Spontaneous show events come from the window system, such as restoring a minimised window, and
// do not repeat the query. The shipment must be set before the dialog is shown, because this first
// load uses it.
void TForm_PR_Express_Query1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        refresh();
}

bool TForm_PR_Express_Query1::refresh()
{
    return OpenQuery(m_rows, queryRequest(0, 0, 187, 1, QStringLiteral(" a.backid=") + QString::number(m_backId)));
}

void TForm_PR_Express_Query1::exportRows()
{
    // Without the right the method ends before the grid is read for export.
    if (!CheckRight(QStringLiteral("2100104"), this))
        return;
    const ExportResult r = ExportGridToExcel(m_grid);
    SayIfExportFailed(this, r);
    SayIfTextsWereCut(this, r);
}

} // namespace vendrel::client
