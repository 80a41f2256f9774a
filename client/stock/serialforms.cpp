// SPDX-License-Identifier: GPL-3.0-or-later
// 序列号录入 and its dialogs, written by hand: the bill fits no bill frame (its rows are
// quoted stock rows, its records two serial sets, its save always a new audited bill).
// - TForm_ST_GoodsSN: the serial bill, 进库 or 离库; rows only from the picker, the
//   numbers of a row from its editor; the save sends the bill's serial records.
// - TForm_ST_GoodsSN_Select1: the stock rows still without serial numbers in the
//   direction asked (queries 137 / 141), ticked and taken with 确定.
// - TForm_ST_GoodsSN_EditSN2 / _EditSN3: new numbers of an inbound row (by hand, from a
//   range, from a device's files) and second numbers one at a time.
// - TForm_ST_GoodsSN_EditSN4: records in stock of the row's goods chosen for an
//   outbound row, with their second numbers.
// The editors read the bill's records (the argument "DataSource3", the bill's record
// set) and answer their list as the row set "ClientDataSet2" with "Accepted"; only the
// bill's save writes, and the server checks every number against the database.
#include "client/stock/serialentry.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/querydesk.h"
#include "client/frames/rowstyle.h"
#include "client/session/appsrvdisp.h"
#include "common/serialtext.h"
#include "platform/net/socketconnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

namespace vendrel::client::stock {

namespace {

using frames::Column;
using frames::Display;
using frames::FormInfo;
using frames::FrameWindow;
using frames::PagedList;
using frames::PagedListDecl;

// Runs the serial number bill and the windows around it. SerialBill holds two row sets, the quoted
// stock rows and the serial records; the picker adds quoted rows, and an editor gets the current
// row's identity and a pointer to the record set. The editor works on its own list and marks
// itself accepted, and only then does the bill replace that row's records. Saving turns rows and
// records into one request, inserts for inbound and updates for outbound. A quoted row is told
// apart by type, bill and detail together.
const QString kSaved = QStringLiteral("保存成功！");
const QString kSaveRight = QStringLiteral("2202307");
const QString kFirstNeeded = QStringLiteral("请先输入序列号1！");
const QString kNoFile = QStringLiteral("您要导入的文件不存在，请重新选择！");
const QString kTooManyChosen = QStringLiteral("将离库的序列号大于实际使用数量，请重新选择！");
const QString kChooseFirst = QStringLiteral("请先添加序列号1！");
// A second number goes out with the record it came in with, as the server keeps it.
const QString kNotItsSecond = QStringLiteral("第二序列号【%1】不属于所选序列号【%2】！");
// Separates message lines and also the numbers put back into a field after a partly accepted
// paste, where numbersOfField splits them again.
const QString kCrLf = QStringLiteral("\r\n");
// A quantity of units not whole takes no serial numbers, as the save refuses it.
const QString kFraction = QStringLiteral("产品【%1】的数量不是整数，不能录入序列号！");

// A local row set of these fields, empty.
void defineFields(RowSet &rows, std::initializer_list<std::pair<const char *, FieldType>> fields)
{
    // The order given here is the order in which appendRow takes its values, so a change of layout
    // needs the same change at each append.
    QVector<FieldDesc> d;
    for (const auto &[name, type] : fields)
        d << FieldDesc{.name = QString::fromLatin1(name), .type = type};
    rows.setFields(d);
}

// The bill's serial records: inbound a new number for its in row, outbound a chosen
// record for its out row; second numbers as one text joined by ",".
void recordLayout(RowSet &rows)
{
    // A record fills either its in or its out triple and leaves the other at 0. loadBill and
    // openChosen rely on this: they skip a record whose type on their side is not above 0.
    defineFields(rows, {{"goodssn1detailid", FieldType::Integer},
                        {"inreferbilltype", FieldType::Integer},
                        {"inreferbillid", FieldType::Integer},
                        {"inreferdetailid", FieldType::Integer},
                        {"outreferbilltype", FieldType::Integer},
                        {"outreferbillid", FieldType::Integer},
                        {"outreferdetailid", FieldType::Integer},
                        {"goodsid", FieldType::Integer},
                        {"sn1", FieldType::String},
                        {"sn2", FieldType::String},
                        {"sn2id", FieldType::String}});
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A field of serial numbers: a column pasted from a sheet keeps its lines, one number
// each, for the entry to take line by line.
QLineEdit *numbersEdit(QWidget *parent, const char *name)
{
    QLineEdit *e = lineEdit(parent, name);
    e->setProperty(kPastesLines, true);
    return e;
}

// parent is the context of the connection, so the handler is dropped together with the page or
// window that owns the button.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption, std::function<void()> run)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setAutoRaise(true);
    QObject::connect(b, &QToolButton::clicked, parent, std::move(run));
    return b;
}

QLabel *quantityLabel(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("Label11"));
    l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    return l;
}

// The bill's record set an editor reads, from its opening arguments.
RowSet *billRecords(const QVariantMap &args)
{
    // A missing argument gives a null pointer, and the editor then opens with an empty list.
    return qobject_cast<RowSet *>(args.value(QStringLiteral("DataSource3")).value<QObject *>());
}

// The quoted row an editor works on.
struct QuotedRow {
    int type = 0;
    qint64 bill = 0, detail = 0, goods = 0;
    // Whole units: editSerials turns away a fractional quantity before it opens an editor, so
    // nothing is lost in the int.
    int qty = 0;

    // Whether record r of the bill's serial set names this row on its side ("in" or
    // "out"), by its whole triple: the heads of two dismantles or assemblies move on
    // their bills' own lines (row 0), one code and one row id of two bills.
    bool namedBy(const RowSet &bill, int r, const QString &side) const
    {
        // The parameter bill hides the member of the same name, hence this->bill. The side text is
        // put in front of the field names: "in" reads inreferbilltype.
        return bill.value(r, side + QStringLiteral("referbilltype")).toInt() == type &&
               bill.value(r, side + QStringLiteral("referbillid")).toLongLong() == this->bill &&
               bill.value(r, side + QStringLiteral("referdetailid")).toLongLong() == detail;
    }
};

QuotedRow quotedRow(const QVariantMap &args)
{
    // Missing arguments read as 0. With a quantity of 0 the entry functions refuse any number, so
    // a window opened without a row accepts an empty list and nothing more.
    return {args.value(QStringLiteral("ReferBillType")).toInt(), args.value(QStringLiteral("ReferBillId")).toLongLong(),
            args.value(QStringLiteral("ReferDetailId")).toLongLong(),
            args.value(QStringLiteral("GoodsId")).toLongLong(), args.value(QStringLiteral("RowQty")).toInt()};
}

// ================================================================ 输入序列号2

// Second numbers one at a time for the rows of the inbound editor's list; it writes
// into that list and the used numbers directly.
class SecondNumberDialog : public FrameWindow {
public:
    // Given a list and used numbers, the dialog edits those of its caller in place. With null it
    // falls back on its own empty ones, so the other code needs no null tests.
    SecondNumberDialog(RowSet *rows, UsedNumbers *used, QWidget *owner)
        : FrameWindow(owner), m_rows(rows ? rows : &m_ownRows), m_used(used ? used : &m_ownUsed)
    {
        setObjectName(QStringLiteral("TForm_ST_GoodsSN_EditSN3"));
        setWindowTitle(QStringLiteral("输入序列号2"));
        // The caller's list already has its fields; the dialog's own one needs them before it can
        // be read.
        if (!rows)
            defineFields(m_ownRows, {{"sn1", FieldType::String}, {"sn2", FieldType::String}});
        auto *lay = new QVBoxLayout(this);
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(QStringLiteral("输入序列号2："), this));
        m_edit = numbersEdit(this, "Edit1");
        line->addWidget(m_edit, 1);
        lay->addLayout(line);
        m_next = new QCheckBox(QStringLiteral("保存序列号2后自动跳转到下一记录"), this);
        m_next->setObjectName(QStringLiteral("CheckBox1"));
        // Ticked at the start, so that scanning goes down the list with one second number for each
        // row.
        m_next->setChecked(true);
        lay->addWidget(m_next);
        auto *buttons = new QHBoxLayout;
        const auto button = [&](const char *name, const QString &caption, std::function<void()> run) {
            auto *b = new QPushButton(caption, this);
            b->setObjectName(QString::fromLatin1(name));
            // In a dialog Enter may press an auto-default button; here Enter belongs to the edit
            // field, which confirms by itself.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, std::move(run));
            buttons->addWidget(b);
        };
        // The two step buttons move the current row of the shared list, which is the row the next
        // number goes to.
        button("BitBtn3", QStringLiteral("前一记录(&B)"), [this] {
            if (!m_rows->isEmpty())
                m_rows->prior();
        });
        button("BitBtn4", QStringLiteral("后一记录(&N)"), [this] {
            if (!m_rows->isEmpty())
                m_rows->next();
        });
        button("BitBtn1", QStringLiteral("确定(&O)"), [this] { confirm(); });
        button("BitBtn2", QStringLiteral("退出(&C)"), [this] { close(); });
        lay->addLayout(buttons);
        connect(m_edit, &QLineEdit::returnPressed, this, [this] { confirm(); });
        // Takes the size the layout asks for, but at least 360 by 120.
        setFixedSize(sizeHint().expandedTo(QSize(360, 120)));
    }
    // The constructor the form registration uses: the window can be opened by its name alone,
    // without a list.
    SecondNumberDialog(const QVariantMap &, QWidget *owner) : SecondNumberDialog(nullptr, nullptr, owner) {}

private:
    // 确定(&O): the value typed or scanned; a column of second numbers pasted goes in
    // line by line as if each were confirmed in turn (to the next rows when the box is
    // ticked), and stops at the first refused, which stays in the field with the lines
    // after it.
    void confirm()
    {
        // Holds at least one entry, so an empty field still reaches confirmOne and gets the
        // message for an empty number.
        const QStringList lines = numbersOfField(m_edit->text());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!confirmOne(lines[i])) {
                // With B1, B2 and B3 pasted and B2 refused, B1 is already in the list and the
                // field keeps B2 and B3. Numbers taken before the refusal are not undone.
                m_edit->setText(lines.mid(i).join(kCrLf));
                m_edit->setFocus();
                m_edit->selectAll(); // the next scan replaces the refused number
                return;
            }
        }
        m_edit->clear();
        m_edit->setFocus();
    }

    bool confirmOne(const QString &v)
    {
        // Read again for each number, because the step to the next row at the end of this method
        // moves it.
        const int r = m_rows->currentRow();
        if (r < 0)
            return false;
        // The test does not record the number; addSecond below does, once the value stands in the
        // list.
        if (const QString why = secondNumberRefusal(v, *m_used); !why.isEmpty()) {
            ShowMessage(this, why.endsWith(QStringLiteral("重复！")) ? why + kCrLf : why);
            return false;
        }
        const QString now = m_rows->value(r, u"sn2").toString();
        // Added behind the numbers the row already has: "B1" and then "B2" gives "B1,B2". The
        // refusal of commas above is what lets this text be cut up again.
        m_rows->setValue(r, u"sn2", now.isEmpty() ? v : now + QLatin1Char(',') + v);
        m_used->addSecond(v);
        // On the last row the position stays, so further numbers of a paste all join that row:
        // three numbers pasted on the last but one row put one there and two on the last.
        if (m_next->isChecked() && r + 1 < m_rows->rowCount())
            m_rows->next();
        return true;
    }

    // Declared before the two pointers below, so both objects exist when the constructor takes
    // their addresses.
    RowSet m_ownRows;
    UsedNumbers m_ownUsed;
    RowSet *m_rows;
    UsedNumbers *m_used;
    QLineEdit *m_edit = nullptr;
    QCheckBox *m_next = nullptr;
};

// ================================================================ 序列号进库

class InboundEditor : public FrameWindow {
public:
    // Works on a copy: the bill's records are read once at the end of the constructor, and all
    // edits go to m_list and m_used. Leaving without 确定 therefore discards them.
    InboundEditor(const QVariantMap &args, QWidget *owner) : FrameWindow(owner), m_row(quotedRow(args))
    {
        setObjectName(QStringLiteral("TForm_ST_GoodsSN_EditSN2"));
        setWindowTitle(QStringLiteral("序列号进库(提示：序列号1的数量必须与进库数量相等，且序列号中不能有逗号字符！)"));
        setMinimumSize(835, 500);
        // Read by editSerials after the window has closed; it stays false unless confirmList sets
        // it.
        setProperty("Accepted", false);
        m_list = new RowSet(this);
        // The bill finds the answer by this object name, so it is part of the contract between the
        // two windows.
        m_list->setObjectName(QStringLiteral("ClientDataSet2"));
        defineFields(*m_list, {{"sn1", FieldType::String}, {"sn2", FieldType::String}});

        auto *lay = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        top->addWidget(
            toolButton(this, "SpeedButton9", QStringLiteral("删除序列号1和序列号2"), [this] { removeRow(); }));
        top->addWidget(toolButton(this, "SpeedButton6", QStringLiteral("添加序列号2"), [this] { addSeconds(); }));
        top->addWidget(toolButton(this, "SpeedButton5", QStringLiteral("删除序列号2"), [this] { removeSeconds(); }));
        top->addWidget(toolButton(this, "SpeedButton2", QStringLiteral("清空"), [this] { removeAll(); }));
        top->addStretch();
        top->addWidget(
            quantityLabel(this, args.value(QStringLiteral("QtyCaption"), QStringLiteral("进库数量：0")).toString()));
        top->addWidget(toolButton(this, "SpdOperator", QStringLiteral("确定"), [this] { confirmList(); }));
        top->addWidget(toolButton(this, "SpeedButton4", QStringLiteral("退出"), [this] { close(); }));
        lay->addLayout(top);

        auto *pages = new QTabWidget(this);
        pages->setObjectName(QStringLiteral("PageControl1"));
        pages->addTab(byHand(pages), QStringLiteral("方式1"));
        pages->addTab(byRange(pages), QStringLiteral("方式2"));
        pages->addTab(byFiles(pages), QStringLiteral("方式3"));
        lay->addWidget(pages);

        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("DBGridEh2"));
        m_grid->setRowSet(m_list);
        GridColumn sn1 = GridColumn::of(QStringLiteral("sn1"), QStringLiteral("序列号1"), 160);
        GridColumn sn2 = GridColumn::of(QStringLiteral("sn2"), QStringLiteral("序列号2(可添加多个)"), 400);
        // Read-only, because text typed straight into a cell would change the list without
        // changing m_used.
        sn1.readOnly = sn2.readOnly = true;
        m_grid->setColumns({sn1, sn2});
        m_grid->setEvenRowColour(true);
        // The button hands over its row, but addSeconds works on the current row of the list.
        frames::CellButtons::install(
            m_grid, {{QStringLiteral("sn2"), QStringLiteral("编辑序列号2"), [this](int) { addSeconds(); }}});
        lay->addWidget(m_grid, 1);
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);

        // Needs m_list with its fields set, as it appends this row's numbers to it.
        loadBill(billRecords(args));
        resize(835, 500);
        m_sn1->setFocus(); // a scan on opening goes into the first number, not onto a button
    }

private:
    QWidget *byHand(QWidget *parent)
    {
        auto *page = new QWidget(parent);
        page->setObjectName(QStringLiteral("TabSheet1"));
        auto *l = new QHBoxLayout(page);
        l->addWidget(new QLabel(QStringLiteral("手工/扫描输入序列号"), page));
        m_onlyFirst = new QCheckBox(QStringLiteral("仅输入序列号1："), page);
        m_onlyFirst->setObjectName(QStringLiteral("CheckBox1"));
        // Ticked before the handler is connected, since m_sn2 does not exist yet; the matching
        // read-only state is set by hand below.
        m_onlyFirst->setChecked(true);
        l->addWidget(m_onlyFirst);
        m_sn1 = numbersEdit(page, "Edit3");
        l->addWidget(m_sn1);
        l->addWidget(new QLabel(QStringLiteral("输入序列号2："), page));
        m_sn2 = numbersEdit(page, "Edit10");
        m_sn2->setReadOnly(true);
        l->addWidget(m_sn2);
        l->addWidget(toolButton(page, "SpeedButton3", QStringLiteral("生成序列号"), [this] { typeOne(); }));
        // Clearing on the tick keeps an old second number from coming back when the box is
        // unticked later.
        connect(m_onlyFirst, &QCheckBox::toggled, this, [this](bool on) {
            m_sn2->setReadOnly(on);
            if (on)
                m_sn2->clear();
        });
        // With the box ticked, Enter enters the number at once, which suits a scanner that ends
        // each code with Enter. Otherwise it leads to the second number, and Enter there does the
        // entry.
        connect(m_sn1, &QLineEdit::returnPressed, this, [this] {
            if (m_onlyFirst->isChecked())
                typeOne();
            else
                focusSelected(m_sn2);
        });
        connect(m_sn2, &QLineEdit::returnPressed, this, [this] { typeOne(); });
        return page;
    }

    QWidget *byRange(QWidget *parent)
    {
        auto *page = new QWidget(parent);
        page->setObjectName(QStringLiteral("TabSheet2"));
        auto *l = new QVBoxLayout(page);
        l->addWidget(new QLabel(QStringLiteral("批量生成序列号"), page));
        // The order is the index into m_range: 0 to 3 are prefix, suffix, start and end of the
        // first number, 4 to 7 the same of the second. generate() and the Enter chain count on it.
        const std::pair<const char *, const char *> fields[] = {{"Edit1", "序列号1前缀："}, {"Edit2", "序列号1后缀："},
                                                                {"Edit4", "序列号1起始："}, {"Edit5", "序列号1截止："},
                                                                {"Edit6", "序列号2前缀："}, {"Edit7", "序列号2后缀："},
                                                                {"Edit8", "序列号2起始："}, {"Edit9", "序列号2截止："}};
        QHBoxLayout *line = nullptr;
        for (int i = 0; i < 8; ++i) {
            // A new line starts at 0 and at 4, so each number has its own line of four fields.
            if (i % 4 == 0) {
                line = new QHBoxLayout;
                l->addLayout(line);
            }
            auto *label = new QLabel(QString::fromUtf8(fields[i].second), page);
            if (i >= 4)
                label->setStyleSheet(QStringLiteral("color: blue"));
            line->addWidget(label);
            m_range[i] = lineEdit(page, fields[i].first);
            line->addWidget(m_range[i]);
        }
        // Enter moves through prefix, suffix, start and end of both numbers; on the last
        // it generates.
        for (int i = 0; i < 8; ++i)
            connect(m_range[i], &QLineEdit::returnPressed, this, [this, i] {
                // Index 7, the end of the second number, is the last field; there is no next one
                // to move to.
                if (i < 7)
                    m_range[i + 1]->setFocus();
                else
                    generate();
            });
        l->addWidget(toolButton(page, "SpeedButton1", QStringLiteral("生成序列号"), [this] { generate(); }));
        return page;
    }

    QWidget *byFiles(QWidget *parent)
    {
        auto *page = new QWidget(parent);
        page->setObjectName(QStringLiteral("TabSheet3"));
        auto *l = new QVBoxLayout(page);
        l->addWidget(new QLabel(QStringLiteral("盘点机导出文本导入"), page));
        m_onlyFile1 = new QCheckBox(QStringLiteral("仅序列号1："), page);
        m_onlyFile1->setObjectName(QStringLiteral("CheckBox2"));
        // As on the first page, ticked before the connection; the second path box and its button
        // get their locked state by hand.
        m_onlyFile1->setChecked(true);
        auto *l1 = new QHBoxLayout;
        l1->addWidget(m_onlyFile1);
        m_file1 = lineEdit(page, "Edit11");
        l1->addWidget(m_file1, 1);
        l1->addWidget(toolButton(page, "SpeedButton8", QStringLiteral("..."), [this] { browse(m_file1); }));
        l->addLayout(l1);
        auto *l2 = new QHBoxLayout;
        l2->addWidget(new QLabel(QStringLiteral("序列号2："), page));
        m_file2 = lineEdit(page, "Edit12");
        m_file2->setReadOnly(true);
        l2->addWidget(m_file2, 1);
        m_browse2 = toolButton(page, "SpeedButton10", QStringLiteral("..."), [this] { browse(m_file2); });
        m_browse2->setEnabled(false);
        l2->addWidget(m_browse2);
        l->addLayout(l2);
        l->addWidget(toolButton(page, "SpeedButton11", QStringLiteral("生成序列号"), [this] { importFiles(); }));
        // Ticking locks the second path and clears it, so no forgotten file stands in a locked
        // box.
        connect(m_onlyFile1, &QCheckBox::toggled, this, [this](bool on) {
            m_file2->setReadOnly(on);
            m_browse2->setEnabled(!on);
            if (on)
                m_file2->clear();
        });
        return page;
    }

    // The bill's numbers are in use; this row's become the list.
    void loadBill(const RowSet *bill)
    {
        // Without the bill's records the list stays empty and no number counts as used.
        if (!bill || !bill->isActive())
            return;
        for (int r = 0; r < bill->rowCount(); ++r) {
            // An outbound record has 0 here and takes no part in an inbound row's list.
            if (bill->value(r, u"inreferbilltype").toInt() <= 0)
                continue;
            const QString sn1 = bill->value(r, u"sn1").toString();
            const QStringList seconds = secondPieces(bill->value(r, u"sn2").toString());
            // Recorded for each inbound record, those of the other rows too, so that a number
            // already on another row of the same bill is refused here.
            m_used.addFirst(sn1);
            for (const QString &s : seconds)
                m_used.addSecond(s);
            // This row's own numbers are both in use and in the list, which keeps them from being
            // entered twice and lets removeRow free them again.
            if (m_row.namedBy(*bill, r, QStringLiteral("in")))
                m_list->appendRow({sn1, seconds.join(QLatin1Char(','))});
        }
        // The buttons for removing and adding second numbers work on the current row, so one is
        // set if the list has any.
        m_list->first();
    }

    // Fills the list only. The entry functions have already put these numbers into m_used, and
    // adding them again here would leave one behind after a removal.
    void append(const QVector<SerialRow> &rows)
    {
        for (const SerialRow &r : rows)
            m_list->appendRow({r.sn1, r.sn2.join(QLatin1Char(','))});
    }

    // 生成序列号 of 方式1: the number typed or scanned, or a list pasted into the fields.
    // A field kept after a message has its text selected, so that the next scan
    // replaces it rather than joining it.
    void typeOne()
    {
        // Kept in a local so that its address stays valid during the call. A null pointer, not an
        // empty text, tells typeSerials that only first numbers are entered.
        const QString second = m_sn2->text();
        const SerialEntryResult r = typeSerials(m_sn1->text(), m_onlyFirst->isChecked() ? nullptr : &second,
                                                m_list->rowCount(), m_row.qty, m_used);
        if (!r.refusal.isEmpty()) {
            // An empty focus means the first number is in use; that message gets a line break at
            // its end.
            ShowMessage(this, r.focus.isEmpty() ? r.refusal + kCrLf : r.refusal);
            // An empty focus falls to the first field along with "sn1".
            focusSelected(r.focus == QLatin1String("sn2") ? m_sn2 : m_sn1);
            return;
        }
        // Done before any message, since these rows are already in m_used; leaving them out would
        // block their numbers without showing them.
        append(r.rows);
        // A single number whose second number was in use: the row has gone in without it, and both
        // fields keep their text so that the user sees what was meant.
        if (!r.several && !r.listed.isEmpty()) {
            ShowMessage(this, r.listed.join(kCrLf) + kCrLf);
            focusSelected(m_sn1);
            return;
        }
        // For a pasted list the fields are emptied even when some numbers were passed over; the
        // message below names them.
        m_sn1->clear();
        m_sn2->clear();
        m_sn1->setFocus();
        if (!r.listed.isEmpty())
            ShowMessage(this, r.listed.join(kCrLf) + kCrLf);
    }

    static void focusSelected(QLineEdit *field)
    {
        field->setFocus();
        field->selectAll();
    }

    void generate()
    {
        // The order must match SerialRange: prefix, suffix, start, end of the first number and
        // then of the second.
        const SerialRange g{m_range[0]->text(), m_range[1]->text(), m_range[2]->text(), m_range[3]->text(),
                            m_range[4]->text(), m_range[5]->text(), m_range[6]->text(), m_range[7]->text()};
        const SerialEntryResult r = generateSerials(g, m_list->rowCount(), m_row.qty, m_used);
        if (!r.refusal.isEmpty()) {
            ShowMessage(this, r.refusal);
            static const QStringList focus{QStringLiteral("start1"), QStringLiteral("end1"), QStringLiteral("start2"),
                                           QStringLiteral("end2")};
            // The position in this list picks the field: "start2" is at 2 and leads to m_range[6].
            // A name not in the list gives -1 and ends at the last field.
            const int f = int(focus.indexOf(r.focus));
            m_range[f == 0 ? 2 : f == 1 ? 3 : f == 2 ? 6 : 7]->setFocus();
            return;
        }
        append(r.rows);
        // Starts and ends are emptied so that the same range is not made twice by a second click;
        // prefixes and suffixes stay for the next range.
        for (int i : {2, 3, 6, 7})
            m_range[i]->clear();
        if (!r.listed.isEmpty())
            ShowMessage(this, r.listed.join(kCrLf) + kCrLf);
    }

    // The lines of the file a path box names; false, with the reason shown and the box
    // focused, when it cannot be read or is no device's text.
    bool readFile(QLineEdit *path, QStringList *lines)
    {
        QString refusal;
        if (readDeviceFile(path->text(), lines, &refusal))
            return true;
        // An empty refusal means that the file could not be opened; otherwise the reader's own
        // reason is shown.
        ShowMessage(this, refusal.isEmpty() ? kNoFile : refusal);
        path->setFocus();
        return false;
    }

    void importFiles()
    {
        QStringList first, second;
        const bool both = !m_onlyFile1->isChecked();
        // Both files are read before any number is entered, so a second file that fails leaves the
        // list unchanged. When the first one fails the second is not tried, and one message
        // appears.
        if (!readFile(m_file1, &first) || (both && !readFile(m_file2, &second)))
            return;
        const SerialEntryResult r =
            importSerials(first, both ? &second : nullptr, m_list->rowCount(), m_row.qty, m_used);
        // Comes before the refusal is shown: the lines ahead of the refused one are accepted and
        // recorded, and the user goes on from there.
        append(r.rows);
        if (!r.refusal.isEmpty()) {
            // The duplicate messages are known by their ending and get a line break after them.
            ShowMessage(this, r.refusal.endsWith(QStringLiteral("重复！")) ? r.refusal + kCrLf : r.refusal);
            (r.focus == QLatin1String("file2") ? m_file2 : m_file1)->setFocus();
        }
    }

    void browse(QLineEdit *path)
    {
        const QString f = GetOpenFileName(this, QStringLiteral("打开"), {}, QStringLiteral("xls files(*.txt)"));
        // A cancelled choice leaves the path already in the box.
        if (f.isEmpty())
            return;
        if (!QFileInfo::exists(f)) {
            ShowMessage(this, kNoFile);
            path->setFocus();
            return;
        }
        path->setText(f);
    }

    // The row's numbers leave the used ones.
    void release(int r)
    {
        // Frees second numbers alone, as removeSeconds keeps the row and its first number. It
        // reads the cell, so it has to run before the row is deleted or the cell is emptied.
        for (const QString &s : secondPieces(m_list->value(r, u"sn2").toString()))
            m_used.removeSecond(s);
    }

    void removeRow()
    {
        const int r = m_list->currentRow();
        if (r < 0 || !AskYesNo(this, frames::kAskDelete))
            return;
        // Both releases read the row, so they come before deleteRow; in the other order they would
        // free the numbers of the row that moved up.
        release(r);
        m_used.removeFirst(m_list->value(r, u"sn1").toString());
        m_list->deleteRow(r);
    }

    void removeAll()
    {
        if (m_list->isEmpty() || !AskYesNo(this, frames::kAskDelete))
            return;
        // Takes row 0 until none is left, so there is no index to correct. Freeing the numbers one
        // by one keeps those of the bill's other rows in m_used.
        while (!m_list->isEmpty()) {
            release(0);
            m_used.removeFirst(m_list->value(0, u"sn1").toString());
            m_list->deleteRow(0);
        }
    }

    void removeSeconds()
    {
        const int r = m_list->currentRow();
        if (r < 0 || !AskYesNo(this, frames::kAskDelete))
            return;
        release(r);
        // The row and its first number stay; the second numbers just released can be entered
        // again.
        m_list->setValue(r, u"sn2", QString());
    }

    void addSeconds()
    {
        const int r = m_list->currentRow();
        // A second number needs a first one to belong to.
        if (r < 0 || m_list->value(r, u"sn1").toString().isEmpty()) {
            ShowMessage(this, kFirstNeeded);
            return;
        }
        // The dialog gets the list and m_used themselves, so its changes are in place at once and
        // nothing is copied back afterwards.
        SecondNumberDialog d(m_list, &m_used, this);
        RunDialog(&d);
    }

    void confirmList()
    {
        // An empty list passes and makes the bill drop the row's records; otherwise the count must
        // equal the quantity.
        if (const QString why = serialAcceptRefusal(m_list->rowCount(), m_row.qty, true); !why.isEmpty()) {
            ShowMessage(this, why);
            return;
        }
        // Set before closing, because the bill reads it as soon as the window returns.
        setProperty("Accepted", true);
        close();
    }

    QuotedRow m_row;
    // Holds the numbers of the bill's inbound records as they were on opening, and follows m_list
    // from then on: each change of the list needs the matching change here.
    UsedNumbers m_used;
    RowSet *m_list = nullptr;
    DataGrid *m_grid = nullptr;
    QCheckBox *m_onlyFirst = nullptr, *m_onlyFile1 = nullptr;
    QLineEdit *m_sn1 = nullptr, *m_sn2 = nullptr, *m_file1 = nullptr, *m_file2 = nullptr;
    // Indexed as the table in byRange lists the fields.
    QLineEdit *m_range[8] = {};
    QToolButton *m_browse2 = nullptr;
};

// ================================================================ 序列号离库

class OutboundEditor : public FrameWindow {
public:
    // Moves records between two candidate sets on the left and the chosen list on the right. The
    // two id sets say what has been chosen anywhere on the bill, so a record cannot be offered
    // again. As in the inbound editor, the bill's records are not touched.
    OutboundEditor(const QVariantMap &args, QWidget *owner) : FrameWindow(owner), m_row(quotedRow(args))
    {
        setObjectName(QStringLiteral("TForm_ST_GoodsSN_EditSN4"));
        setWindowTitle(QStringLiteral("序列号离库"));
        setMinimumSize(835, 500);
        setProperty("Accepted", false);
        m_first = new RowSet(this);
        m_first->setObjectName(QStringLiteral("ClientDataSet1"));
        // load, add and giveBack append in this order, with the mark first and unset.
        defineFields(
            *m_first,
            {{"selectflag", FieldType::Boolean}, {"goodssn1detailid", FieldType::Integer}, {"sn1", FieldType::String}});
        m_second = new RowSet(this);
        m_second->setObjectName(QStringLiteral("ClientDataSet11"));
        // ingoodssn1detailid names the record a second number came in with; add() compares it with
        // the chosen record before it joins the two.
        defineFields(*m_second, {{"selectflag", FieldType::Boolean},
                                 {"goodssn2detailid", FieldType::Integer},
                                 {"sn2", FieldType::String},
                                 {"ingoodssn1detailid", FieldType::Integer}});
        m_list = new RowSet(this);
        // The same name as in the inbound editor, so the bill reads either editor's answer in one
        // way.
        m_list->setObjectName(QStringLiteral("ClientDataSet2"));
        defineFields(*m_list, {{"goodssn1detailid", FieldType::Integer},
                               {"sn1", FieldType::String},
                               {"sn2", FieldType::String},
                               {"sn2id", FieldType::String},
                               {"outreferbilltype", FieldType::Integer},
                               {"outreferbillid", FieldType::Integer},
                               {"outreferdetailid", FieldType::Integer}});

        auto *lay = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("序列号："), this));
        m_search = numbersEdit(this, "Edit3");
        top->addWidget(m_search);
        top->addWidget(toolButton(this, "BitBtn1", QStringLiteral("查询(&F)"), [this] { search(); }));
        top->addStretch();
        top->addWidget(
            quantityLabel(this, args.value(QStringLiteral("QtyCaption"), QStringLiteral("离库数量：0")).toString()));
        top->addWidget(toolButton(this, "SpdOperator", QStringLiteral("确定"), [this] { confirmList(); }));
        top->addWidget(toolButton(this, "SpeedButton4", QStringLiteral("退出"), [this] { close(); }));
        lay->addLayout(top);
        connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });

        auto *sides = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        left->addWidget(new QLabel(QStringLiteral("在库序列号"), this));
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));
        // The order of the tabs matters: onSeconds() takes index 1 for the second numbers.
        m_pages->addTab(candidateGrid(m_first, "DBGridEh1", "sn1", QStringLiteral("序列号1")),
                        QStringLiteral("序列号1"));
        m_pages->addTab(candidateGrid(m_second, "DBGridEh11", "sn2", QStringLiteral("序列号2")),
                        QStringLiteral("序列号2"));
        left->addWidget(m_pages, 1);
        auto *marks = new QHBoxLayout;
        marks->addWidget(toolButton(this, "SpeedButton1", QStringLiteral("全选"), [this] { mark(Mark::All); }));
        marks->addWidget(toolButton(this, "SpeedButton3", QStringLiteral("全清"), [this] { mark(Mark::None); }));
        marks->addWidget(toolButton(this, "SpeedButton7", QStringLiteral("反选"), [this] { mark(Mark::Invert); }));
        left->addLayout(marks);
        sides->addLayout(left, 1);
        sides->addWidget(toolButton(this, "SpeedButton10", QStringLiteral("添加(&R)"), [this] { add(); }));
        auto *right = new QVBoxLayout;
        right->addWidget(new QLabel(QStringLiteral("将离库序列号"), this));
        auto *chosen = new DataGrid(this);
        chosen->setObjectName(QStringLiteral("DBGridEh2"));
        chosen->setRowSet(m_list);
        GridColumn sn1 = GridColumn::of(QStringLiteral("sn1"), QStringLiteral("序列号1"), 150);
        GridColumn sn2 = GridColumn::of(QStringLiteral("sn2"), QStringLiteral("序列号2(可添加多个)"), 240);
        sn1.readOnly = sn2.readOnly = true;
        chosen->setColumns({sn1, sn2});
        chosen->setEvenRowColour(true);
        right->addWidget(chosen, 1);
        auto *back = new QHBoxLayout;
        back->addWidget(
            toolButton(this, "SpeedButton9", QStringLiteral("删除序列号1和序列号2"), [this] { giveBackRow(); }));
        back->addWidget(toolButton(this, "SpeedButton5", QStringLiteral("删除序列号2"), [this] { giveBackSeconds(); }));
        back->addWidget(toolButton(this, "SpeedButton2", QStringLiteral("清空"), [this] { giveBackAll(); }));
        right->addLayout(back);
        sides->addLayout(right, 1);
        lay->addLayout(sides, 1);
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);

        // Must come before the two loads, which leave out whatever stands in the chosen sets.
        openChosen(billRecords(args));
        // Both sets are filled at once, so changing tabs needs no query.
        load(false, QString());
        load(true, QString());
        m_list->first();
        resize(835, 500);
    }

private:
    enum class Mark { All, None, Invert };

    QWidget *candidateGrid(RowSet *rows, const char *name, const char *field, const QString &title)
    {
        auto *grid = new DataGrid(this);
        grid->setObjectName(QString::fromLatin1(name));
        grid->setRowSet(rows);
        GridColumn tick = GridColumn::of(QStringLiteral("selectflag"), QStringLiteral("选中"), 40);
        GridColumn number = GridColumn::of(QString::fromLatin1(field), title, 190);
        // The tick cell is not edited by typing; the click and the mark key below change the field
        // in the row set.
        tick.readOnly = number.readOnly = true;
        grid->setColumns({tick, number});
        // Marked rows on aqua, the other rows with an even record number striped.
        frames::RowStyle::install(grid, {}, [rows](int r) {
            return r >= 0 && r < rows->rowCount() && rows->value(r, u"selectflag").toBool();
        })->setStripe(frames::listStripe());
        // A click in the tick column flips the row's mark.
        connect(grid->view(), &QAbstractItemView::clicked, this, [rows](const QModelIndex &i) {
            // Column 0 is the tick column. A click on the number makes the row current without
            // changing its mark.
            if (i.isValid() && i.column() == 0 && i.row() < rows->rowCount())
                rows->setValue(i.row(), u"selectflag", !rows->value(i.row(), u"selectflag").toBool());
        });
        // Space flips the current row's mark as the click does.
        grid->setMarkKey(true);
        connect(grid, &DataGrid::markKeyPressed, this, [rows](int row) {
            // Takes the row number the grid reports and tests the upper end, as the click handler
            // does.
            if (row < rows->rowCount())
                rows->setValue(row, u"selectflag", !rows->value(row, u"selectflag").toBool());
        });
        return grid;
    }

    bool onSeconds() const { return m_pages->currentIndex() == 1; }
    // The tab in front decides which set the search, the marks and 添加 work on.
    RowSet &candidates() const { return onSeconds() ? *m_second : *m_first; }

    // The bill's chosen records are no candidates; this row's become the list.
    void openChosen(const RowSet *bill)
    {
        if (!bill || !bill->isActive())
            return;
        for (int r = 0; r < bill->rowCount(); ++r) {
            // Inbound records have 0 on the out side and are passed over.
            if (bill->value(r, u"outreferbilltype").toInt() <= 0)
                continue;
            const qint64 id = bill->value(r, u"goodssn1detailid").toLongLong();
            // Done for the outbound records of all rows of the bill, so one record cannot go out
            // twice through two rows.
            m_chosenFirst.insert(id);
            for (const QString &s : secondPieces(bill->value(r, u"sn2id").toString()))
                m_chosenSecond.insert(s.toLongLong());
            // The type, bill and detail are taken from m_row, which namedBy has just found equal
            // to the record's own.
            if (m_row.namedBy(*bill, r, QStringLiteral("out")))
                m_list->appendRow({id, bill->value(r, u"sn1"), bill->value(r, u"sn2"), bill->value(r, u"sn2id"),
                                   m_row.type, m_row.bill, m_row.detail});
        }
    }

    // The records in stock of the row's goods (second numbers: of its records), with
    // the typed text, less those chosen on the bill.
    void load(bool seconds, const QString &typed)
    {
        const QString goods = QString::number(m_row.goods);
        // The goods column sits on alias b in the query for second numbers and on alias a in the
        // one for records; the state is read from a in both.
        QString cond = seconds ? QStringLiteral(" a.billstate=0 and b.goodsid=") + goods
                               : QStringLiteral(" a.billstate=0 and a.goodsid=") + goods;
        // typed goes into the SQL text, so it has to arrive quoted, as search() sends it.
        if (!typed.isEmpty())
            cond += QStringLiteral(" and a.") + (seconds ? QStringLiteral("sn2") : QStringLiteral("sn1")) +
                    frames::likeContains(typed);
        RowSet found;
        RowSet &target = seconds ? *m_second : *m_first;
        // Paired with enableControls below, which is reached even when the query fails, as no
        // return lies between them.
        target.disableControls();
        // Emptied before the query runs, so a failed query leaves an empty list instead of old
        // candidates. The marks set earlier go with the rows.
        while (!target.isEmpty())
            target.deleteRow(target.rowCount() - 1);
        target.acceptChanges();
        if (OpenQuery(found, queryRequest(0, 0, seconds ? 165 : 164, 1, cond))) {
            const QString key = seconds ? QStringLiteral("goodssn2detailid") : QStringLiteral("goodssn1detailid");
            const QString text = seconds ? QStringLiteral("sn2") : QStringLiteral("sn1");
            const QSet<qint64> &chosen = seconds ? m_chosenSecond : m_chosenFirst;
            for (int r = 0; r < found.rowCount(); ++r) {
                const qint64 id = found.value(r, key).toLongLong();
                // A record chosen here or on another row of the bill is still in stock for the
                // server, so it has to be left out by its id.
                if (chosen.contains(id))
                    continue;
                // A second number carries one more value, its record's id, which add() needs.
                if (seconds)
                    target.appendRow({false, id, found.value(r, text), found.value(r, u"ingoodssn1detailid")});
                else
                    target.appendRow({false, id, found.value(r, text)});
            }
        }
        target.enableControls();
        target.first();
    }

    void search()
    {
        // More than one line means a pasted column: those numbers are marked. A single text
        // narrows the list to the numbers that contain it.
        if (const QStringList numbers = numbersOfField(m_search->text()); numbers.size() > 1) {
            markListed(numbers);
            return;
        }
        // Reads the active tab's list again, so an empty search text brings back all its
        // candidates, less the chosen ones.
        load(onSeconds(), QuoteSql(m_search->text().trimmed()));
        m_search->setFocus();
        // Puts the cursor at the end without a selection, so that typing goes on from the text
        // searched for.
        m_search->end(false);
    }

    // A column of numbers pasted into the search marks those numbers among all the
    // active tab's candidates (whole numbers, as they compare); the numbers not among
    // them stay in the field, selected.
    void markListed(const QStringList &numbers)
    {
        // Loaded without a filter, as an earlier search may have hidden some of the pasted
        // numbers.
        load(onSeconds(), QString());
        RowSet &c = candidates();
        const char16_t *text = onSeconds() ? u"sn2" : u"sn1";
        // A list of rows for each number, since several candidates can have the same compared
        // form; all of them get marked.
        QHash<QString, QVector<int>> rowsOf;
        for (int r = 0; r < c.rowCount(); ++r)
            rowsOf[comparableSerial(c.value(r, text).toString())] << r;
        QStringList missing;
        // With A1, A2 and A9 pasted and no candidate A9, the rows of A1 and A2 are marked and the
        // field keeps A9. If all are found the field is emptied.
        for (const QString &n : numbers) {
            const auto found = rowsOf.constFind(comparableSerial(n));
            if (found == rowsOf.constEnd()) {
                missing << n;
                continue;
            }
            for (int r : *found)
                c.setValue(r, u"selectflag", true);
        }
        m_search->setText(missing.join(kCrLf));
        m_search->setFocus();
        m_search->selectAll();
    }

    void mark(Mark how)
    {
        RowSet &c = candidates();
        // Remembered and set again after the loop, so that marking leaves the user's position
        // where it was.
        const int keep = c.currentRow();
        for (int r = 0; r < c.rowCount(); ++r)
            c.setValue(r, u"selectflag",
                       how == Mark::All    ? true
                       : how == Mark::None ? false
                                           : !c.value(r, u"selectflag").toBool());
        if (keep >= 0)
            c.setCurrentRow(keep);
    }

    QVector<int> marked(const RowSet &c) const
    {
        // The rows come out in rising order, which add() needs to delete them from the end.
        QVector<int> out;
        for (int r = 0; r < c.rowCount(); ++r)
            if (c.value(r, u"selectflag").toBool())
                out << r;
        return out;
    }

    bool listed(qint64 id) const
    {
        // A search by the record's id, since number texts may be alike.
        for (int r = 0; r < m_list->rowCount(); ++r)
            if (m_list->value(r, u"goodssn1detailid").toLongLong() == id)
                return true;
        return false;
    }

    void add()
    {
        RowSet &c = candidates();
        if (c.isEmpty())
            return;
        const QVector<int> rows = marked(c);
        // The position is kept so that the user goes on near the same place once the moved rows
        // are gone.
        const int keep = c.currentRow();
        if (!onSeconds()) {
            // Counts just the marked records not yet in the list. With quantity 5, three in the
            // list and three marked of which one is listed, fresh is 2 and the move is allowed.
            int fresh = 0;
            for (int r : rows)
                fresh += !listed(c.value(r, u"goodssn1detailid").toLongLong());
            // The whole move is refused and the marks stay, so the user can take some off; no part
            // of the choice is taken.
            if (m_list->rowCount() + fresh > m_row.qty) {
                ShowMessage(this, kTooManyChosen);
                return;
            }
            for (int r : rows) {
                const qint64 id = c.value(r, u"goodssn1detailid").toLongLong();
                // Already chosen, so it is not added again; its candidate row still goes in the
                // loop at the end.
                if (m_chosenFirst.contains(id))
                    continue;
                m_list->appendRow({id, c.value(r, u"sn1"), QString(), QString(), m_row.type, m_row.bill, m_row.detail});
                // Keeps the next load from offering the record again; giveBack takes the id out.
                m_chosenFirst.insert(id);
            }
        } else {
            // Second numbers join the current row of the chosen list, so there has to be one.
            const int target = m_list->currentRow();
            if (target < 0) {
                ShowMessage(this, kChooseFirst);
                return;
            }
            // Only the record's own second numbers go with it; the others stay marked.
            const qint64 record = m_list->value(target, u"goodssn1detailid").toLongLong();
            QStringList foreign;
            // The rows that leave the candidates; foreign ones are not in it and so keep their
            // place and mark.
            QVector<int> taken;
            for (int r : rows) {
                const qint64 id = c.value(r, u"goodssn2detailid").toLongLong();
                if (c.value(r, u"ingoodssn1detailid").toLongLong() != record) {
                    foreign << kNotItsSecond.arg(c.value(r, u"sn2").toString(),
                                                 m_list->value(target, u"sn1").toString());
                    continue;
                }
                // Put down before the test below, so a second number that is already chosen also
                // leaves the candidates.
                taken << r;
                if (m_chosenSecond.contains(id))
                    continue;
                // Texts and ids grow side by side, so the third id belongs to the third text.
                // giveBackSeconds pairs them by position and depends on this.
                const auto join = [](const QString &now, const QString &v) {
                    return now.isEmpty() ? v : now + QLatin1Char(',') + v;
                };
                m_list->setValue(target, u"sn2",
                                 join(m_list->value(target, u"sn2").toString(), c.value(r, u"sn2").toString()));
                m_list->setValue(target, u"sn2id",
                                 join(m_list->value(target, u"sn2id").toString(), QString::number(id)));
                m_chosenSecond.insert(id);
            }
            // From the end, because a deletion moves the later rows up: with rows 1 and 3 taken,
            // deleting 1 first would make 3 point at a different row.
            for (int i = int(taken.size()) - 1; i >= 0; --i)
                c.deleteRow(taken[i]);
            c.acceptChanges();
            // If rows at the end went, the old position may lie past the last row, so it is cut
            // back to that one.
            if (!c.isEmpty())
                c.setCurrentRow(qMin(keep, c.rowCount() - 1));
            // Shown last, once the numbers that do belong to the record have been moved.
            if (!foreign.isEmpty())
                ShowMessage(this, foreign.join(kCrLf));
            return;
        }
        // The first numbers' move ends here, deleted from the end for the same reason as above.
        for (int i = int(rows.size()) - 1; i >= 0; --i)
            c.deleteRow(rows[i]);
        c.acceptChanges();
        if (!c.isEmpty())
            c.setCurrentRow(qMin(keep, c.rowCount() - 1));
    }

    // The row's second numbers back among the candidates, unmarked, at the end.
    void giveBackSeconds(int r)
    {
        // Ids and texts are cut in the same way and matched by position; a missing text comes out
        // empty and does not stop the loop.
        const QStringList ids = secondPieces(m_list->value(r, u"sn2id").toString());
        const QStringList texts = secondPieces(m_list->value(r, u"sn2").toString());
        for (int k = 0; k < ids.size(); ++k) {
            const qint64 id = ids[k].toLongLong();
            // remove() tells whether the id was chosen, so a second number returns to the
            // candidates once at most. It comes back whatever text the last search filtered by.
            if (m_chosenSecond.remove(id))
                m_second->appendRow({false, id, texts.value(k), m_list->value(r, u"goodssn1detailid")});
        }
    }

    void giveBack(int r)
    {
        const qint64 id = m_list->value(r, u"goodssn1detailid").toLongLong();
        // The record's id and number are read and its second numbers given back while the row
        // still exists; deleteRow must come last.
        if (m_chosenFirst.remove(id))
            m_first->appendRow({false, id, m_list->value(r, u"sn1")});
        giveBackSeconds(r);
        m_list->deleteRow(r);
    }

    void giveBackRow()
    {
        const int r = m_list->currentRow();
        if (r >= 0 && AskYesNo(this, frames::kAskDelete))
            giveBack(r);
    }

    void giveBackAll()
    {
        if (m_list->isEmpty() || !AskYesNo(this, frames::kAskDelete))
            return;
        // Gives back row 0 until the list is empty, which returns each record and its second
        // numbers in turn.
        while (!m_list->isEmpty())
            giveBack(0);
    }

    void giveBackSeconds()
    {
        const int r = m_list->currentRow();
        if (r < 0 || !AskYesNo(this, frames::kAskDelete))
            return;
        // The call with a row number returns the second numbers; it reads both cells, so they are
        // emptied after it.
        giveBackSeconds(r);
        // Text and ids must be emptied together: ids left behind would still be sent with the
        // record at the save.
        m_list->setValue(r, u"sn2", QString());
        m_list->setValue(r, u"sn2id", QString());
    }

    void confirmList()
    {
        // The same rule as for inbound, none or exactly the quantity, with the outbound wording.
        if (const QString why = serialAcceptRefusal(m_list->rowCount(), m_row.qty, false); !why.isEmpty()) {
            ShowMessage(this, why);
            return;
        }
        setProperty("Accepted", true);
        close();
    }

    QuotedRow m_row;
    // A record or second number stands either among the candidates or in m_list, and add and
    // giveBack move it from one to the other.
    RowSet *m_first = nullptr, *m_second = nullptr, *m_list = nullptr;
    // Ids chosen on any outbound row of the bill, those of m_list included. They are filled by
    // openChosen before the first load and must follow each change of m_list.
    QSet<qint64> m_chosenFirst, m_chosenSecond;
    QTabWidget *m_pages = nullptr;
    QLineEdit *m_search = nullptr;
};

// ================================================================ 选择明细

const QString kInbound = QStringLiteral(
    " and b.checksn=1 and not exists (select 1 from st_goodssn1detail aa where a.by_referbilltype=aa.inreferbilltype "
    "and a.by_referbillid=aa.inreferbillid and a.by_referdetailid=aa.inreferdetailid)");
// The counterpart of kInbound on the out columns. A row that already has records in this direction
// is left out, whatever it has in the other. It begins with " and" because it is put behind
// another condition.
const QString kOutbound = QStringLiteral(
    " and b.checksn=1 and not exists (select 1 from st_goodssn1detail aa where a.by_referbilltype=aa.outreferbilltype "
    "and a.by_referbillid=aa.outreferbillid and a.by_referdetailid=aa.outreferdetailid)");
// Given to the box by pickerBoxes and looked up again in periodAndDirection, so both sides have to
// use this constant.
const QString kPeriodBox = QStringLiteral("ComboBox2");

// The period of the box (今日业务, 本月业务, 全部业务) by the workstation's clock, with a leading
// " and", followed by the direction's clause.
QString periodAndDirection(const PagedList &list, bool outbound)
{
    const auto *box = list.findChild<QComboBox *>(kPeriodBox);
    // Without a box the period is today's. The numbers follow the order in which pickerBoxes adds
    // the items.
    const int period = box ? box->currentIndex() : 0;
    const QDate today = workstationToday();
    const QString p = period == 0   ? frames::todayCondition(QStringLiteral("a.by_billdate"), today)
                      : period == 1 ? frames::monthCondition(QStringLiteral("a.by_billdate"), today)
                                    : QStringLiteral(" a.by_referbillid>0");
    // Begins with " and", so something must stand before it; callers put " 1=1" or a search
    // condition there.
    return QStringLiteral(" and") + p + (outbound ? kOutbound : kInbound);
}

void openQuotedBill(frames::FrameWindow &w)
{
    // The cast holds because this function is given as a command in the picker's PagedList
    // declaration and nowhere else here.
    auto &list = static_cast<PagedList &>(w);
    const RowSet &rows = list.rows();
    // Opens the current row's document; ticked rows play no part.
    const int r = rows.currentRow();
    if (r >= 0)
        openSerialDocument(&list, rows.value(r, u"by_referbilltype").toInt(),
                           rows.value(r, u"by_referbillid").toLongLong());
}

// The search modes of the picker (%1 the quoted text); the last, 显示全部, has none.
struct PickerMode {
    const char *caption;
    // In '%%1%' the middle two characters are the place for the text: with AB it becomes '%AB%', a
    // match anywhere in the column. An empty condition marks the mode that shows everything.
    const char *condition;
};
// The text comes escaped (likeEscape), so that a typed % or _ matches itself.
const PickerMode kPickerModes[] = {
    {"按业务类型查询",
     " (a.by_billname like '%%1%' escape '\\' or dbo.aa_getnamecode(a.by_billname) like '%%1%' escape '\\')"},
    {"按业务单号查询", " a.by_billcode like '%%1%' escape '\\'"},
    {"按制单日期查询", " a.by_billdate like '%%1%' escape '\\'"},
    {"按产品编号查询", " b.tablecode like '%%1%' escape '\\'"},
    {"按产品名称查询", " (b.name like '%%1%' escape '\\' or b.namecode like '%%1%' escape '\\')"},
    {"按规格型号查询", " b.goodsmodal like '%%1%' escape '\\'"},
    {"显示全部", ""},
};
const QString kModeBox = QStringLiteral("ComboBox1");

int pickerMode(const PagedList &list)
{
    // Looked up by name at each use, as the list keeps no pointer to the box; without one the
    // first mode counts.
    const auto *box = list.findChild<QComboBox *>(kModeBox);
    return box ? box->currentIndex() : 0;
}

// The period and mode boxes before the search box; the mode is remembered per caption,
// so per direction. Choosing 显示全部 reloads with the period and direction only.
void pickerBoxes(PagedList &list, QBoxLayout *bar)
{
    auto *period = new QComboBox(bar->parentWidget());
    period->setObjectName(kPeriodBox);
    period->addItems({QStringLiteral("今日业务"), QStringLiteral("本月业务"), QStringLiteral("全部业务")});
    auto *mode = new QComboBox(bar->parentWidget());
    mode->setObjectName(kModeBox);
    // Items go in the order of the table, so the box's index is also the index of the condition.
    for (const PickerMode &m : kPickerModes)
        mode->addItem(QString::fromUtf8(m.caption));
    mode->setMaxVisibleItems(int(std::size(kPickerModes)));
    // The remembered mode is forced into the range of the items, in case the stored number does
    // not fit the table.
    mode->setCurrentIndex(qBound(0, LoadOrSaveSearchMode(0, list.declaration().caption, 0), mode->count() - 1));
    // Both boxes are inserted at place 0, so the period, inserted last, stands before the mode.
    bar->insertWidget(0, mode);
    bar->insertWidget(0, period);
    // Enter in the period box goes on to the modes, in the mode box to the search text.
    frames::leadToSearchModes(list, period);
    frames::leadToSearchModes(list, mode);
    // activated comes from a choice by the user and not from setCurrentIndex, so restoring the
    // mode above does not load the list.
    QObject::connect(period, &QComboBox::activated, &list, [&list, mode] {
        list.reload();
        mode->setFocus();
    });
    QObject::connect(mode, &QComboBox::activated, &list, [&list](int i) {
        LoadOrSaveSearchMode(1, list.declaration().caption, i);
        // The last mode needs no text, so it loads at once; the others wait for a search text.
        if (i == int(std::size(kPickerModes)) - 1)
            list.reload();
        if (auto *text = list.findChild<QWidget *>(QStringLiteral("Edit1")))
            text->setFocus();
    });
}

// 查询: the mode's condition over the quoted text (" 1=1" for none), then the period
// and the direction. 显示全部 with a text leaves the list as it is.
QString pickerSearch(const PagedList &list, const QString &text, bool outbound)
{
    // An index of -1, from a box without a choice, is lifted to 0 before it reaches the table.
    const PickerMode &m = kPickerModes[qBound(0, pickerMode(list), int(std::size(kPickerModes)) - 1)];
    // This mode has nowhere to put a text, so the condition already in force is handed back
    // unchanged.
    if (!text.isEmpty() && !*m.condition)
        return list.listCondition();
    // With the bill code mode and the text 0012 this gives " a.by_billcode like '%0012%' escape
    // '\'", and the period and direction follow it. An empty text gives " 1=1", which filters
    // nothing.
    const QString cond =
        text.isEmpty() ? QStringLiteral(" 1=1") : QString::fromUtf8(m.condition).replace(QStringLiteral("%1"), text);
    return cond + periodAndDirection(list, outbound);
}

PagedListDecl rowPicker(bool outbound)
{
    // One declaration serves both directions: the flag chooses caption and query, and the lambdas
    // capture it by value because they run long after this call has returned.
    return {
        .formClass = "TForm_ST_GoodsSN_Select1",
        .caption = outbound ? "引用出库明细" : "引用入库明细",
        .query = outbound ? 141 : 137,
        .condition = " 1=1",
        .key = "by_journalid",
        .codeField = "by_billcode",
        .columns =
            {{.field = "by_selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
             {.field = "by_billname", .title = "业务类型", .width = 70},
             {.field = "by_company", .title = "厂商/客户", .width = 120},
             {.field = "by_goodsno", .title = "编号", .width = 90},
             {.field = "by_goodsname", .title = "名称", .width = 120},
             {.field = "by_goodsmodal", .title = "规格型号", .width = 90},
             {.field = "by_goodsunit", .title = "单位", .width = 40},
             {.field = "by_qty", .title = "数量", .width = 60},
             {.field = "by_billcode", .title = "业务单号", .width = 120},
             {.field = "by_billdate", .title = "制单日期", .width = 80, .display = Display::Date},
             {.field = "by_linkman", .title = "联系人", .width = 70},
             {.field = "by_phone", .title = "联系电话", .width = 90},
             {.field = "by_invoiceno", .title = "发票号码", .width = 90}},
        .markField = "by_selectflag",
        .commands = {{.name = "N10", .caption = "业务明细", .run = openQuotedBill}},
        .child = false,
        .readOnly = true,
        .likeEscape = true,
        .pick = frames::Pick::Multi,
        .opening =
            [outbound](PagedList &list) {
                // The same condition as a search with an empty text, so the list opens with the
                // chosen period's rows in its direction.
                list.setCondition(QStringLiteral(" 1=1") + periodAndDirection(list, outbound));
            },
        .searchCondition = [outbound](const PagedList &list, const QString &text,
                                      const frames::TreeNode *) { return pickerSearch(list, text, outbound); },
        .reachedFrom = "TForm_ST_GoodsSN",
        .stripe = frames::listStripe(),
        .conditionSuffix = [outbound](PagedList &list) { return periodAndDirection(list, outbound); },
        .extendTop = pickerBoxes,
        .gridHint = "双击显示业务明细",
        .topButtons = {{"N10", "ToolButton7"}},
    };
}

// ================================================================ 序列号录入

class SerialBill : public FrameWindow {
public:
    // Builds the window first and calls newBill at the end, which gives both row sets their
    // fields; until then they cannot take rows.
    explicit SerialBill(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_ST_GoodsSN"));
        setWindowTitle(QStringLiteral("序列号录入"));
        setMinimumSize(835, 500);
        m_rows = new RowSet(this);
        m_rows->setObjectName(QStringLiteral("ClientDataSet2"));
        m_records = new RowSet(this);
        // Handed to the editors as the argument DataSource3, by pointer; this window alone writes
        // to it.
        m_records->setObjectName(QStringLiteral("ClientDataSet3"));

        auto *lay = new QVBoxLayout(this);
        auto *title = new QLabel(QStringLiteral("序列号录入"), this);
        title->setStyleSheet(QStringLiteral("font-weight: bold; text-decoration: underline; font-size: 19px"));
        lay->addWidget(title, 0, Qt::AlignHCenter);
        auto *head = new QHBoxLayout;
        head->addWidget(new QLabel(QStringLiteral("单据类型："), this));
        m_type = new QComboBox(this);
        m_type->setObjectName(QStringLiteral("BoxBillType"));
        // Inbound has to be the first item, as inbound() tests for index 0, and the same index
        // goes to the picker as its direction.
        m_type->addItem(QStringLiteral("进库"), 0);
        m_type->addItem(QStringLiteral("离库"), 1);
        m_type->setFixedWidth(125);
        head->addWidget(m_type);
        head->addWidget(new QLabel(QStringLiteral("备注："), this));
        m_remark = lineEdit(this, "Edit2");
        m_remark->setFixedWidth(332);
        head->addWidget(m_remark);
        head->addStretch();
        lay->addLayout(head);

        addCommand(QStringLiteral("N1"), QStringLiteral("选择明细"), QKeySequence(Qt::CTRL | Qt::Key_N),
                   [this] { pickRows(); });
        addCommand(
            QStringLiteral("N3"), QStringLiteral("删除明细"), QKeySequence(Qt::CTRL | Qt::Key_D),
            [this] { removeRow(); }, false);
        addCommand(QStringLiteral("N4"), QStringLiteral("全部删除"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                   [this] { removeAll(); });
        addPopupSeparator();
        addCommand(QStringLiteral("N5"), QStringLiteral("编辑序列号"), {}, [this] { editSerials(); });
        auto *tools = new QHBoxLayout;
        tools->addWidget(commandButton(QStringLiteral("N1"), QStringLiteral("SpeedButton1"), this));
        tools->addWidget(commandButton(QStringLiteral("N4"), QStringLiteral("SpeedButton3"), this));
        tools->addWidget(commandButton(QStringLiteral("N5"), QStringLiteral("SpeedButton2"), this));
        tools->addStretch();
        lay->addLayout(tools);

        m_grid = new DataGrid(this);
        m_grid->setObjectName(QStringLiteral("DBGridEh2"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(columns());
        // Bound to the grid, so this key command belongs to the rows and not to the remark field.
        holdCommandTo(QStringLiteral("N4"), m_grid);
        m_grid->setFrozenColumns(3);
        m_grid->setEvenRowColour(true);
        attachPopup(m_grid->view());
        // The button opens the editor for the current row, as the command N5 does.
        frames::CellButtons::install(
            m_grid, {{QStringLiteral("by_sn"), QStringLiteral("编辑序列号"), [this](int) { editSerials(); }}});
        lay->addWidget(m_grid, 1);

        auto *bottom = new QHBoxLayout;
        auto *help = new QLabel(QStringLiteral("<a href=\"#\">在线帮助？</a>"), this);
        help->setObjectName(QStringLiteral("Label1"));
        connect(help, &QLabel::linkActivated, this, [this] { ShowKnowledgeRetrieval(windowTitle()); });
        bottom->addWidget(help);
        bottom->addStretch();
        const auto button = [&](const char *name, const QString &caption, std::function<void()> run) {
            auto *b = new QPushButton(caption, this);
            b->setObjectName(QString::fromLatin1(name));
            b->setAutoDefault(false);
            b->setFixedSize(100, 30);
            connect(b, &QPushButton::clicked, this, std::move(run));
            bottom->addWidget(b);
        };
        button("BitBtn2", QStringLiteral("新单(&N)"), [this] {
            // A new bill starts inbound. When the box already shows that, setCurrentIndex would
            // send no signal, so newBill is called directly; calling it in both cases would run it
            // twice.
            if (m_type->currentIndex() != 0)
                m_type->setCurrentIndex(0); // the change makes the new bill
            else
                newBill();
        });
        button("BitBtn1", QStringLiteral("保存(&S)"), [this] { save(); });
        button("BitBtn3", QStringLiteral("退出(&C)"), [this] { close(); });
        lay->addLayout(bottom);
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);

        // Changing the direction drops all rows and records: they name stock rows of one direction
        // and have no meaning in the other.
        connect(m_type, &QComboBox::currentIndexChanged, this, [this] { newBill(); });
        // Needs m_grid, because it ends by writing the count into the grid's footer.
        newBill();
        resize(835, 500);
    }

private:
    static QVector<GridColumn> columns()
    {
        // Each column is read-only; the row set is changed by the picker, the editors and the
        // delete commands.
        const auto col = [](const char *field, const char *title, int width) {
            GridColumn c = GridColumn::of(QString::fromLatin1(field), QString::fromUtf8(title), width);
            c.readOnly = true;
            return c;
        };
        GridColumn kind = col("by_referbillname", "引用类型", 80);
        kind.footer = FooterKind::Text;
        kind.footerText = QStringLiteral("合计");
        kind.footerBold = true;
        kind.footerAlignment = Qt::AlignCenter;
        GridColumn qty = col("by_qty", "数量", 60);
        qty.footer = FooterKind::Sum;
        GridColumn sn = col("by_sn", "序列号", 300);
        // The value before the first count; showCount writes the number of serial records here.
        sn.footer = FooterKind::Text;
        sn.footerText = QStringLiteral("0");
        return {kind,
                col("by_referbillcode", "引用单号", 120),
                col("by_goodsno", "编号", 90),
                col("by_goodsname", "名称", 120),
                col("by_goodsmodal", "规格型号", 90),
                col("by_goodsunit", "单位", 40),
                qty,
                sn};
    }

    bool inbound() const { return m_type->currentIndex() == 0; }
    // The first part of the field names of the direction in use: "in" leads to inreferbilltype,
    // "out" to outreferbilltype.
    const char *side() const { return inbound() ? "in" : "out"; }

    // 新单, a direction chosen, a bill saved: another bill, a lost save of the last one
    // is not its own.
    void newBill()
    {
        // The key stands for one bill. Kept for the next one, it would tie that bill's save to the
        // last one's.
        m_newBillKey.forget();
        clearRows();
    }

    // The bill's rows and records go; the bill is the same (全部删除).
    void clearRows()
    {
        // Setting the fields again empties the row set, so no loop over the rows is needed.
        // pickRows appends its values in this order.
        defineFields(*m_rows, {{"referbilltype", FieldType::Integer},
                               {"referbillid", FieldType::Integer},
                               {"referdetailid", FieldType::Integer},
                               {"goodsid", FieldType::Integer},
                               {"by_referbillname", FieldType::String},
                               {"by_referbillcode", FieldType::String},
                               {"by_goodsno", FieldType::String},
                               {"by_goodsname", FieldType::String},
                               {"by_goodsmodal", FieldType::String},
                               {"by_goodsunit", FieldType::String},
                               {"by_qty", FieldType::Float},
                               {"by_sn", FieldType::String}});
        recordLayout(*m_records);
        showCount();
    }

    void showCount()
    {
        // Counts all records of the bill. Nothing refreshes it by itself, so each method that
        // changes m_records calls it.
        m_grid->setColumnFooter(m_grid->findColumn(QStringLiteral("by_sn")), FooterKind::Text,
                                QString::number(m_records->rowCount()));
    }

    int rowOf(int type, qint64 bill, qint64 detail) const
    {
        // Compares all three parts: a detail id alone can stand on two bills. -1 means that the
        // bill does not quote the row.
        for (int r = 0; r < m_rows->rowCount(); ++r)
            if (m_rows->value(r, u"referbilltype").toInt() == type &&
                m_rows->value(r, u"referbillid").toLongLong() == bill &&
                m_rows->value(r, u"referdetailid").toLongLong() == detail)
                return r;
        return -1;
    }

    // 选择明细: the ticked stock rows not on the bill yet.
    void pickRows()
    {
        // The unique_ptr keeps the closed picker alive while its rows are read below.
        const std::unique_ptr<QWidget> w = frames::runRegisteredForm(
            this, QStringLiteral("TForm_ST_GoodsSN_Select1"), {{QStringLiteral("Direction"), m_type->currentIndex()}},
            QStringLiteral("选择明细"));
        auto *picker = qobject_cast<PagedList *>(w.get());
        // Null when the form could not be made or is of another kind; not confirmed when the user
        // left without choosing.
        if (!picker || !picker->confirmed())
            return;
        const RowSet &p = picker->rows();
        m_rows->disableControls();
        for (int r = 0; r < p.rowCount(); ++r) {
            // The ticks count, not the current row, as the picker allows several.
            if (!picker->isMarked(r))
                continue;
            const int type = p.value(r, u"by_referbilltype").toInt();
            const qint64 bill = p.value(r, u"by_referbillid").toLongLong();
            const qint64 detail = p.value(r, u"by_referdetailid").toLongLong();
            // A row without a business type is left out, since editSerials and the editors take a
            // type above 0 as the sign of a quoted row. The second test keeps a row picked again
            // from standing twice and from losing its numbers.
            if (type <= 0 || rowOf(type, bill, detail) >= 0)
                continue;
            // The values follow the fields set in clearRows; the last one, the serial number text,
            // stays empty until an editor has been accepted.
            m_rows->appendRow({type, bill, detail, p.value(r, u"by_goodsid"), p.value(r, u"by_billname"),
                               p.value(r, u"by_billcode"), p.value(r, u"by_goodsno"), p.value(r, u"by_goodsname"),
                               p.value(r, u"by_goodsmodal"), p.value(r, u"by_goodsunit"),
                               p.value(r, u"by_qty").toDouble(), QString()});
        }
        m_rows->enableControls();
    }

    // The records of a row in the bill's direction leave the bill.
    void dropRecords(int row)
    {
        // The records are matched on the fields of the current direction, the ones that
        // editSerials filled.
        const QString d = QString::fromLatin1(side());
        const int type = m_rows->value(row, u"referbilltype").toInt();
        const qint64 bill = m_rows->value(row, u"referbillid").toLongLong();
        const qint64 detail = m_rows->value(row, u"referdetailid").toLongLong();
        // Runs from the last record to the first, so a deletion does not move records not yet
        // looked at.
        for (int r = m_records->rowCount() - 1; r >= 0; --r)
            if (m_records->value(r, d + QStringLiteral("referbilltype")).toInt() == type &&
                m_records->value(r, d + QStringLiteral("referbillid")).toLongLong() == bill &&
                m_records->value(r, d + QStringLiteral("referdetailid")).toLongLong() == detail)
                m_records->deleteRow(r);
    }

    void removeRow()
    {
        const int r = m_rows->currentRow();
        if (r < 0 || !AskYesNo(this, frames::kAskDelete))
            return;
        // Records first: dropRecords reads the row's identity, which is gone after deleteRow. Left
        // behind, the records would name no row and the save would be refused.
        dropRecords(r);
        m_rows->deleteRow(r);
        showCount();
    }

    void removeAll()
    {
        if (m_rows->isEmpty() || !AskYesNo(this, frames::kAskDeleteAll))
            return;
        // Not newBill: the key stays, because the user is still on the same bill.
        clearRows();
    }

    // 编辑序列号: the row's editor; what it accepts replaces the row's records.
    void editSerials()
    {
        const int row = m_rows->currentRow();
        if (row < 0 || m_rows->value(row, u"referbilltype").toInt() <= 0)
            return;
        const double qty = m_rows->value(row, u"by_qty").toDouble();
        // 2.5 is cut to 2 and differs, so the editor does not open; 3.0 passes and goes on as 3.
        if (qty != std::trunc(qty)) {
            ShowMessage(this, kFraction.arg(m_rows->value(row, u"by_goodsname").toString()));
            return;
        }
        const int type = m_rows->value(row, u"referbilltype").toInt();
        const qint64 bill = m_rows->value(row, u"referbillid").toLongLong();
        const qint64 detail = m_rows->value(row, u"referdetailid").toLongLong();
        const qint64 goods = m_rows->value(row, u"goodsid").toLongLong();
        // quotedRow and billRecords read these names, so both sides must change together. The
        // record set goes along as a pointer, which lets the editor see the numbers of all rows.
        const QVariantMap args{
            {QStringLiteral("QtyCaption"),
             (inbound() ? QStringLiteral("进库数量：") : QStringLiteral("离库数量：")) + frames::numberText(qty)},
            {QStringLiteral("RowQty"), int(qty)},
            {QStringLiteral("ReferBillType"), type},
            {QStringLiteral("ReferBillId"), bill},
            {QStringLiteral("ReferDetailId"), detail},
            {QStringLiteral("GoodsId"), goods},
            {QStringLiteral("DataSource3"), QVariant::fromValue<QObject *>(m_records)}};
        // Both editors answer in the same way, a row set of one name and the property Accepted, so
        // the code below serves either.
        const std::unique_ptr<QWidget> w = frames::runRegisteredForm(
            this, inbound() ? QStringLiteral("TForm_ST_GoodsSN_EditSN2") : QStringLiteral("TForm_ST_GoodsSN_EditSN4"),
            args, QStringLiteral("编辑序列号"));
        // The list belongs to the window, and w keeps that alive until the records are copied.
        const RowSet *list = w ? w->findChild<RowSet *>(QStringLiteral("ClientDataSet2")) : nullptr;
        if (!list || !w->property("Accepted").toBool())
            return;
        m_records->disableControls();
        // The accepted list replaces the old records as a whole, since it started out with them.
        // An empty list thus leaves the row without records.
        dropRecords(row);
        QVector<std::pair<QString, QString>> shown;
        for (int r = 0; r < list->rowCount(); ++r) {
            const QString sn1 = list->value(r, u"sn1").toString();
            const QString sn2 = list->value(r, u"sn2").toString();
            // Values follow recordLayout. An inbound record has id 0 and its row in the in triple;
            // an outbound one has the chosen record's id and its row in the out triple. The zeros
            // on the other side are what the editors skip by.
            if (inbound())
                m_records->appendRow({0, type, bill, detail, 0, 0, 0, goods, sn1, sn2, QString()});
            else
                m_records->appendRow({list->value(r, u"goodssn1detailid"), 0, 0, 0, type, bill, detail, goods, sn1, sn2,
                                      list->value(r, u"sn2id")});
            shown.append({sn1, sn2});
        }
        m_records->enableControls();
        // Just for show: the save reads the records and not this text.
        m_rows->setValue(row, u"by_sn", serialDisplayText(shown));
        showCount();
    }

    QVector<SerialBillRow> billRows() const
    {
        // The quantity stays a double here, so serialSaveRefusal can still see a fraction.
        QVector<SerialBillRow> out;
        for (int r = 0; r < m_rows->rowCount(); ++r)
            out << SerialBillRow{m_rows->value(r, u"referbilltype").toInt(),
                                 m_rows->value(r, u"referbillid").toLongLong(),
                                 m_rows->value(r, u"referdetailid").toLongLong(),
                                 m_rows->value(r, u"goodsid").toLongLong(), m_rows->value(r, u"by_qty").toDouble()};
        return out;
    }

    QVector<SerialRecord> records() const
    {
        // Puts either triple into the same three members, so the check and the request need not
        // know which fields it came from.
        const QString d = QString::fromLatin1(side());
        QVector<SerialRecord> out;
        for (int r = 0; r < m_records->rowCount(); ++r)
            out << SerialRecord{m_records->value(r, u"goodssn1detailid").toLongLong(),
                                m_records->value(r, d + QStringLiteral("referbilltype")).toInt(),
                                m_records->value(r, d + QStringLiteral("referbillid")).toLongLong(),
                                m_records->value(r, d + QStringLiteral("referdetailid")).toLongLong(),
                                m_records->value(r, u"goodsid").toLongLong(),
                                m_records->value(r, u"sn1").toString(),
                                m_records->value(r, u"sn2").toString(),
                                m_records->value(r, u"sn2id").toString()};
        return out;
    }

    void save()
    {
        // The right is asked first, before any check or message about the content.
        if (!CheckRight(kSaveRight, this))
            return;
        // Taken once and used for the check, the rows and the count in the header, so the three
        // cannot differ.
        const QVector<SerialRecord> recs = records();
        // The remark's refusal is known by its exact text, so a change of wording in
        // serialSaveRefusal must be made here too; otherwise the focus goes to the grid.
        if (const QString why = serialSaveRefusal(m_remark->text(), billRows(), recs); !why.isEmpty()) {
            ShowMessage(this, why);
            (why == QStringLiteral("备注内容太长！") ? static_cast<QWidget *>(m_remark) : m_grid->view())->setFocus();
            return;
        }
        // Five entries a record for inbound and four for outbound, so this list fits only the
        // array of its own direction below.
        const QStringList rows = serialSaveRows(recs, inbound());
        QVariant master = requestArray(serialSaveHeader(inbound(), m_remark->text(), workstationToday(),
                                                        clientContext().currentStaffId(), int(recs.size())));
        // New numbers are inserts and records going out are updates of existing ones. The array
        // not in use, and the one for deletions, are sent empty.
        QVariant ins = requestArray(inbound() ? rows : QStringList());
        QVariant upd = requestArray(inbound() ? QStringList() : rows);
        QVariant del = requestArray(QStringList());
        // The key goes with the call and is not dropped on a failure, so pressing 保存 again sends
        // the same bill under the same key.
        const frames::WriteAnswer a = frames::callServer(
            m_newBillKey, [&](AppSrvDisp &d, QVariant &res) { return d.AA_EditBill(master, ins, upd, del, res); });
        ClearBatch();
        // The rows and records stay as they are after a failed write, so the user can try again
        // without entering the numbers anew.
        if (!frames::reportWrite(this, a, frames::kSaveFailed)) {
            m_type->setFocus();
            return;
        }
        setProperty("BillId", a.number(2));
        ShowMessage(this, kSaved);
        // Comes after success only: it drops the key and empties both sets, while the direction
        // stays as chosen.
        newBill();
    }

    QComboBox *m_type = nullptr;
    QLineEdit *m_remark = nullptr;
    RowSet *m_rows = nullptr, *m_records = nullptr;
    DataGrid *m_grid = nullptr;
    net::NewRecordKey m_newBillKey; // the new bill's save's key, kept while its answer is lost
};

// ================================================================ registrations

FormInfo dialogInfo(const char *formClass, const char *caption, const char *reachedFrom)
{
    // captions go through fromUtf8 because they hold Chinese text, while class names are plain
    // Latin letters.
    FormInfo info;
    info.formClass = QString::fromLatin1(formClass);
    info.caption = QString::fromUtf8(caption);
    info.reachedFrom = QString::fromLatin1(reachedFrom);
    return info;
}

// These objects are made when the program starts. The class names in them are those that
// editSerials and pickRows ask runRegisteredForm for, so they must agree.
const frames::DialogRegistrar<SerialBill> serialBill(dialogInfo("TForm_ST_GoodsSN", "序列号录入", ""));
const frames::DialogRegistrar<InboundEditor> inboundEditor(dialogInfo("TForm_ST_GoodsSN_EditSN2", "序列号进库",
                                                                      "TForm_ST_GoodsSN"));
// Goes through the constructor without a list; the inbound editor makes the dialog directly and
// passes its own.
const frames::DialogRegistrar<SecondNumberDialog> secondNumbers(dialogInfo("TForm_ST_GoodsSN_EditSN3", "输入序列号2",
                                                                           "TForm_ST_GoodsSN_EditSN2"));
const frames::DialogRegistrar<OutboundEditor> outboundEditor(dialogInfo("TForm_ST_GoodsSN_EditSN4", "序列号离库",
                                                                        "TForm_ST_GoodsSN"));

// One form class over two lists: the direction chooses the query and the caption.
const bool rowPickerRegistered = [] {
    // Static, so both declarations outlive this lambda: the factory uses them each time a picker
    // is opened. The form's general data comes from the inbound one.
    static const PagedListDecl in = rowPicker(false), out = rowPicker(true);
    FormInfo info = frames::formInfoOf(in, QStringLiteral("paged"));
    info.factory = [](const FormRequest &r, QWidget *owner) -> QWidget * {
        // 1 is outbound, as in the direction box of the bill; without the argument the value is 0
        // and the inbound list opens.
        auto *w = new PagedList(r.args.value(QStringLiteral("Direction")).toInt() == 1 ? out : in, owner);
        frames::setArguments(w, r.args);
        return w;
    };
    frames::registerDeclaredForm(info);
    return true;
}();

} // namespace

} // namespace vendrel::client::stock
