// SPDX-License-Identifier: GPL-3.0-or-later
// 应收应付对冲 (TForm_AC_Counteract_hedging): a partner's open receivables offset against
// his open payables, saved as a receipt and a payment of one amount on one account in
// one AC_EditBill request (the server marks both as offset bills). Written by hand: two
// detail grids under one header fit no bill frame. Rows come only from the open-item
// picker; amounts are clamped to the items' open parts; rows of 0 are not sent, and a
// refused save gives them back.
#include "client/common/clock.h"
#include "client/common/helplink.h"
#include "client/finance/cash.h"
#include "client/finance/drilldown.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/recordeditor.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::finance {

namespace {

using namespace frames;

const QString kCaption = QStringLiteral("应收应付对冲");
const QString kAllocate = QStringLiteral("自动分配");
const QString kClearAllocation = QStringLiteral("清除分配");

Decimal amountOf(const QVariant &v) { return Decimal::fromVariant(v); }

DetailDecl sideGrid(const char *title)
{
    return {.table = "ac_cashdetail",
            .key = "cashdetailid",
            .link = "cashid",
            .query = 45,
            .columns = settlementColumns(true, true),
            .title = QString::fromUtf8(title)};
}

class OffsettingForm : public FrameWindow {
public:
    explicit OffsettingForm(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_AC_Counteract_hedging"));
        setWindowTitle(kCaption);
        setMinimumSize(835, 500);
        PickerProfile company =
            PickerProfile::companies(CompanyColumns::Partner, QStringLiteral("a.useflag=0"), QString());
        company.idColumn = QStringLiteral("a.companyid");
        company.searchCondition = partnerSearchCondition();
        m_company = picker(company, "BoxCompany");
        PickerProfile account = PickerProfile::oneColumn(22, QStringLiteral("chargeaccountid"),
                                                         QStringLiteral("该结算账户不存在，请重新选择！"));
        account.baseCondition = QStringLiteral(" useflag=0");
        account.searchCondition += QStringLiteral(" and useflag=0");
        m_account = picker(account, "BoxChargeaccount");
        m_item = picker(PickerProfile::oneColumn(21, QStringLiteral("chargeitemid"), QStringLiteral("该结算项目不存在，请重新选择！")),
                        "BoxChargeitem");
        m_department = picker(PickerProfile::oneColumn(25, QStringLiteral("departmentid"),
                                                       QStringLiteral("该业务部门不存在，请重新选择！")),
                              "BoxDepartment");
        m_salesman = picker(frames::PickerProfile::salesmen([this] { return m_department->chosenId(); }), "BoxSalesman");
        linkDepartment(m_salesman, m_department);
        m_date = new QDateEdit(this);
        m_date->setObjectName(QStringLiteral("DateTimePicker1"));
        m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_date->setCalendarPopup(true);
        m_balance = line("Edit6", true);
        m_amount = line("Edit3");
        m_docno = line("Edit9");
        m_remark = line("Edit2");
        m_op = line("EditOP", true);

        // The header in three columns of caption and box, row by row in the order Tab
        // takes: in one column its eleven boxes left the two item grids a few rows each.
        // The captions of the boxes a save needs are red.
        auto *header = new QGridLayout;
        const struct {
            const char *caption;
            QWidget *box;
            bool needed;
        } boxes[] = {
            {"制单日期：", m_date, false},  {"往来单位：", m_company, true},     {"往来余款：", m_balance, false},
            {"对冲金额：", m_amount, true}, {"结算账户：", m_account, true},     {"凭证号码：", m_docno, false},
            {"结算项目：", m_item, false},  {"业务部门：", m_department, false}, {"业务员：", m_salesman, false},
            {"制单人：", m_op, false},      {"备注：", m_remark, false}};
        constexpr int kHeaderColumns = 3;
        for (int i = 0; i < int(std::size(boxes)); ++i) {
            auto *caption = new QLabel(QString::fromUtf8(boxes[i].caption), this);
            if (boxes[i].needed)
                frames::markNeeded(caption);
            header->addWidget(caption, i / kHeaderColumns, (i % kHeaderColumns) * 2);
            header->addWidget(boxes[i].box, i / kHeaderColumns, (i % kHeaderColumns) * 2 + 1);
        }
        for (int c = 0; c < kHeaderColumns; ++c)
            header->setColumnStretch(c * 2 + 1, 1);
        // Enter (and a pick) moves on down the header, from the remark back to the date.
        const std::pair<PickerCombo *, QWidget *> afterPick[] = {{m_company, m_amount},     {m_account, m_docno},
                                                                 {m_item, m_department},    {m_department, m_salesman},
                                                                 {m_salesman, m_op}};
        for (const auto &[box, next] : afterPick)
            box->setNextField([next] { return next; });
        auto *enter = new EnterChain(this);
        enter->chain({m_date, m_company});
        enter->chain({m_amount, m_account});
        enter->chain({m_docno, m_item});
        enter->chain({m_op, m_remark, m_date});
        enter->link(m_balance, m_amount);

        m_sides[0] = new DetailGrid(sideGrid("应收明细"), this);
        m_sides[0]->setObjectName(QStringLiteral("DBGridEh2"));
        m_sides[1] = new DetailGrid(sideGrid("应付明细"), this);
        m_sides[1]->setObjectName(QStringLiteral("DBGridEh3"));
        for (int side = 0; side < 2; ++side)
            takeRowsFromPicker(side);

        auto *layout = new QVBoxLayout(this);
        auto *title = new QLabel(kCaption, this);
        title->setObjectName(QStringLiteral("Label25"));
        layout->addWidget(title);
        layout->addLayout(header);
        for (int side = 0; side < 2; ++side) {
            auto *bar = new QHBoxLayout;
            bar->addWidget(new QLabel(side == 0 ? QStringLiteral("应收明细") : QStringLiteral("应付明细"), this));
            bar->addStretch();
            bar->addWidget(button(side == 0 ? "SpeedButton1" : "SpeedButton3", "新增明细", [this, side] { addRows(side); }));
            bar->addWidget(button(side == 0 ? "SpeedButton2" : "SpeedButton4", "删除明细", [this, side] { deleteRow(side); }));
            bar->addWidget(button(side == 0 ? "SpeedButton5" : "SpeedButton6", "业务明细", [this, side] { openSourceOf(side); }));
            layout->addLayout(bar);
            layout->addWidget(m_sides[side], 1);
            connect(&m_sides[side]->rows(), &RowSet::valueChanged, this, [this, side](int row, int) { clamp(side, row); });
        }
        auto *note = new QLabel(QStringLiteral("*帐款对冲后将自动生成收款单和付款单"), this);
        note->setObjectName(QStringLiteral("Label6"));
        // 在线帮助？ searches the knowledge base for the form's caption.
        auto *help = NewHelpLink(this, QStringLiteral("Label8"), [] { ShowKnowledgeRetrieval(kCaption); });
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(note);
        buttons->addWidget(help);
        buttons->addStretch();
        m_allocation = button("BitBtn5", "自动分配", [this] { allocate(); });
        buttons->addWidget(m_allocation);
        buttons->addWidget(button("BitBtn4", "新单(&N)", [this] { newBill(); }));
        buttons->addWidget(button("BitBtn1", "保存新增(&S)", [this] { saveAndReport(false); }));
        buttons->addWidget(button("BitBtn2", "审核(&O)", [this] { saveAndReport(true); }));
        buttons->addWidget(button("BitBtn3", "退出(&C)", [this] { close(); }));
        layout->addLayout(buttons);
        // Tab down the header as it reads (the pickers were made before the date), then the
        // two sides and the buttons.
        frames::chainFocusAsLaidOut(this, layout);

        // A picked partner brings its balance, department and salesman (query 44's row).
        connect(m_company, &PickerCombo::picked, this, [this] {
            const QVariantMap row = m_company->chosenRow();
            m_balance->setText(amountOf(row.value(QStringLiteral("balance"))).toString());
            m_department->setChosen(row.value(QStringLiteral("departmentid")).toLongLong(),
                                    row.value(QStringLiteral("by_department")).toString());
            m_salesman->setChosen(row.value(QStringLiteral("salesmanid")).toLongLong(),
                                  row.value(QStringLiteral("by_salesman")).toString());
            loadDetails();
        });
        connect(m_amount, &QLineEdit::editingFinished, this, [this] {
            const std::optional<Decimal> d = Decimal::fromText(m_amount->text().trimmed());
            if (!d || d->isNegative())
                m_amount->setText(QStringLiteral("0"));
        });
        newBill();
        // Enter in a grid goes on to the next cell, also from an amount being typed; it adds
        // no row. Made once the grids have their columns and delegates.
        for (DetailGrid *g : m_sides)
            new EnterMovesToNextCell(g->grid()->view());
    }

    void newBill()
    {
        for (PickerCombo *b : {m_company, m_account, m_item, m_department, m_salesman})
            b->setChosen(0, QString());
        m_date->setDate(workstationToday());
        m_op->setText(clientContext().op().name);
        m_balance->setText(QStringLiteral("0"));
        m_amount->setText(QStringLiteral("0"));
        m_docno->clear();
        m_remark->clear();
        m_allocation->setText(kAllocate); // a new offsetting allocates first
        // A lost save of the last offsetting is not the new one's.
        m_newPairKey.forget();
        loadDetails();
        m_company->setFocus();
    }

    void loadDetails()
    {
        // The two sides' rows (none of a bill not yet saved, with their columns) go
        // together, where the second side asked after the first had its answer.
        QList<ListRead> reads;
        for (DetailGrid *g : m_sides)
            if (const QVariantList r = g->loadRequest(0); !r.isEmpty())
                reads << queryRead(r);
        const ReadAhead ahead(std::move(reads));
        for (DetailGrid *g : m_sides)
            g->load(0);
    }

    void addRows(int side)
    {
        // The button's key and the side's Ctrl+N leave the focus in a box: a partner typed and
        // not picked is settled first, never taken for the partner whose items are listed.
        if (!settlePickers(this))
            return;
        if (m_company->chosenId() <= 0) {
            ShowMessage(this, QStringLiteral("请先选择往来单位！"));
            m_company->setFocus();
            return;
        }
        const auto picker = runRegisteredForm(this, QStringLiteral("TForm_AC_Counteract_Select1"),
                                              {{QStringLiteral("companyid"), m_company->chosenId()},
                                               {QStringLiteral("billtype"), side}},
                                              QStringLiteral("选择单据"));
        if (picker && picker->property("Confirmed").toBool())
            appendPicked(m_sides[side]->rows(), picker->property("chosenRows").toList());
    }

    // A side's popup is its own: 新增明细 through the picker (Ctrl+N in its grid; Insert
    // types no row in), 删除明细 and 全部删除 each after its question, then 业务明细.
    void takeRowsFromPicker(int side)
    {
        DetailGrid *grid = m_sides[side];
        auto action = [grid](const char *name, const char *caption, auto run) {
            auto *a = new QAction(QString::fromUtf8(caption), grid);
            a->setObjectName(QString::fromLatin1(name));
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(a, &QAction::triggered, grid, run);
            grid->addAction(a);
            return a;
        };
        QAction *add = action(side == 0 ? "N1" : "MenuItem1", "新增明细", [this, side] { addRows(side); });
        add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        grid->takeRowsFrom(add,
                           {action(side == 0 ? "N5" : "MenuItem5", "业务明细", [this, side] { openSourceOf(side); })});
    }

    void deleteRow(int side)
    {
        RowSet &rows = m_sides[side]->rows();
        if (!rows.isEmpty() && rows.currentRow() >= 0 && AskYesNo(this, QStringLiteral("是否确定删除数据？")))
            rows.deleteRow(rows.currentRow());
    }

    void openSourceOf(int side)
    {
        const RowSet &rows = m_sides[side]->rows();
        const int r = rows.currentRow();
        if (r >= 0)
            openSource(this, side == 0 ? Side::Receivable : Side::Payable, rows.value(r, u"by_referchargetype").toInt(),
                       rows.value(r, u"by_referbillid").toLongLong());
    }

    void clamp(int side, int row)
    {
        RowSet &rows = m_sides[side]->rows();
        if (m_clamping || row < 0 || row >= rows.rowCount())
            return;
        const Decimal typed = amountOf(rows.value(row, u"amount"));
        const Decimal kept = clampSettlement(typed, amountOf(rows.value(row, u"by_shouldamount")));
        if (kept != typed) {
            m_clamping = true;
            rows.setValue(row, u"amount", kept.toString());
            m_clamping = false;
        }
    }

    void allocate()
    {
        RowSet &r = m_sides[0]->rows(), &p = m_sides[1]->rows();
        if (m_allocation->text() == kAllocate) {
            auto column = [](const RowSet &rows, const char16_t *field) {
                QVector<Decimal> out;
                for (int i = 0; i < rows.rowCount(); ++i)
                    out << amountOf(rows.value(i, field));
                return out;
            };
            const OffsetAllocation a =
                offsetAllocate(column(r, u"by_shouldamount"), column(r, u"amount"), column(p, u"by_shouldamount"),
                               column(p, u"amount"), Decimal::fromText(m_amount->text().trimmed()).value_or(Decimal()));
            for (int i = 0; i < r.rowCount(); ++i)
                r.setValue(i, u"amount", a.receivables[i].toString());
            for (int i = 0; i < p.rowCount(); ++i)
                p.setValue(i, u"amount", a.payables[i].toString());
            m_amount->setText(a.total.toString());
            m_allocation->setText(kClearAllocation);
        } else {
            for (RowSet *rows : {&r, &p})
                for (int i = 0; i < rows->rowCount(); ++i)
                    rows->setValue(i, u"amount", QStringLiteral("0"));
            m_amount->setText(QStringLiteral("0"));
            m_allocation->setText(kAllocate);
        }
    }

    // The checks in the order the clerk meets them; the offsetting of 0 is refused too.
    // Rows of 0 count as rows here: a refused save keeps every row the clerk picked.
    QString refusal(QWidget **focus)
    {
        *focus = nullptr;
        if (m_company->chosenId() <= 0)
            return *focus = m_company, QStringLiteral("往来单位不能为空，请重新选择！");
        if (m_account->chosenId() <= 0)
            return *focus = m_account, QStringLiteral("结算账户不能为空，请重新选择！");
        if (toGbk(m_docno->text()).size() > 50)
            return *focus = m_docno, QStringLiteral("凭证号码太长！");
        if (toGbk(m_remark->text()).size() > 100)
            return *focus = m_remark, QStringLiteral("备注内容太长！");
        const Decimal amount = Decimal::fromText(m_amount->text().trimmed()).value_or(Decimal());
        if (!amount.isPositive())
            return *focus = m_amount, QStringLiteral("对冲金额必须大于0！");
        const char *empty[] = {"应收明细不能为空，请新增！", "应付明细不能为空，请新增！"};
        const char *differs[] = {"对冲金额与单据明细不符，请修改应收明细中的本次结算！",
                                 "对冲金额与单据明细不符，请修改应付明细中的本次结算！"};
        for (int side = 0; side < 2; ++side) {
            const RowSet &rows = m_sides[side]->rows();
            if (rows.isEmpty())
                return *focus = m_sides[side], QString::fromUtf8(empty[side]);
            Decimal sum;
            for (int i = 0; i < rows.rowCount(); ++i)
                sum += amountOf(rows.value(i, u"amount"));
            if (sum != amount)
                return QString::fromUtf8(differs[side]);
        }
        return {};
    }

    QString billLists(int kind, QString *values) const
    {
        const QString side = kind == 0 ? QStringLiteral("ar") : QStringLiteral("ap");
        const QString amount = Decimal::parse(m_amount->text().trimmed()).toString();
        QStringList cols = {QStringLiteral("billtype"), QStringLiteral("chargetype"), QStringLiteral("billdate"),
                            side + QStringLiteral("amount"), QStringLiteral("fact") + side + QStringLiteral("amount"),
                            QStringLiteral("opid")};
        QStringList vals = {QString::number(kind), QString::number(kind * 3),
                            SqlLiteral(m_date->date().toString(QStringLiteral("yyyy-MM-dd"))), amount, amount,
                            QString::number(clientContext().currentStaffId())};
        const std::pair<const char *, qint64> ids[] = {{"companyid", m_company->chosenId()},
                                                       {"chargeaccountid", m_account->chosenId()}};
        for (const auto &[name, id] : ids)
            if (id > 0)
                cols << QString::fromLatin1(name), vals << QString::number(id);
        if (!m_docno->text().isEmpty())
            cols << QStringLiteral("docno"), vals << SqlLiteral(m_docno->text());
        const std::pair<const char *, qint64> more[] = {{"chargeitemid", m_item->chosenId()},
                                                        {"departmentid", m_department->chosenId()},
                                                        {"salesmanid", m_salesman->chosenId()}};
        for (const auto &[name, id] : more)
            if (id > 0)
                cols << QString::fromLatin1(name), vals << QString::number(id);
        if (!m_remark->text().isEmpty())
            cols << QStringLiteral("remark"), vals << SqlLiteral(m_remark->text());
        cols << QStringLiteral("hedgingflag");
        vals << QStringLiteral("1");
        *values = vals.join(QLatin1Char(','));
        return cols.join(QLatin1Char(','));
    }

    bool save(bool audit)
    {
        // A name typed and not picked (保存新增's key leaves the focus in the box) is settled
        // first, never sent as no partner, account or salesman while the box shows it.
        if (!settlePickers(this))
            return false;
        QWidget *focus = nullptr;
        if (const QString why = refusal(&focus); !why.isEmpty()) {
            ShowMessage(this, why);
            if (focus)
                focus->setFocus();
            return false;
        }
        // Rows of 0 settle nothing, and the server takes none; a refused save gives them back.
        const QVariantList dropped[2] = {dropZeroRows(m_sides[0]->rows()), dropZeroRows(m_sides[1]->rows())};
        QString rv, pv;
        const QString rc = billLists(0, &rv), pc = billLists(1, &pv);
        ClearBatch();
        m_sides[0]->buildChangeLists();
        const int receivables = detailBatch().insertCount;
        m_sides[1]->buildChangeLists();
        const int payables = detailBatch().insertCount; // the rows of the last build
        QVariant master = requestOf({QStringLiteral("0"), QStringLiteral("cashid"), rc, rv, pc, pv,
                                     QString::number(receivables), QString::number(payables),
                                     QString::number(clientContext().currentStaffId()),
                                     audit ? QStringLiteral("1") : QStringLiteral("0"), QString()});
        QVariant detail = requestArray(detailBatch().insertStrings());
        // Saved again after its answer was lost, changed or not, the pair is the one the
        // server may have written already: the same key, so that it is not written twice.
        const WriteAnswer a = callServer(
            m_newPairKey, [&](AppSrvDisp &d, QVariant &result) { return d.AC_EditBill(master, detail, result); });
        ClearBatch();
        if (!reportWrite(this, a, QStringLiteral("保存失败！"))) {
            for (int side = 0; side < 2; ++side)
                restoreRows(m_sides[side]->rows(), dropped[side], QStringLiteral("cashdetailid"),
                            QStringLiteral("cashid"));
            m_amount->setFocus();
            return false;
        }
        return true;
    }

private:
    PickerCombo *picker(const PickerProfile &p, const char *name)
    {
        auto *box = new PickerCombo(p, this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    }
    QLineEdit *line(const char *name, bool readOnly = false)
    {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    }
    template <typename Run> QPushButton *button(const char *name, const char *caption, Run run)
    {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, run);
        return b;
    }
    void saveAndReport(bool audit)
    {
        if (!CheckRight(audit ? QStringLiteral("2300507") : QStringLiteral("2300503"), this) || !save(audit))
            return;
        ShowMessage(this, audit ? QStringLiteral("审核成功！") : QStringLiteral("保存成功！"));
        newBill();
    }

    PickerCombo *m_company, *m_account, *m_item, *m_department, *m_salesman;
    QDateEdit *m_date;
    QLineEdit *m_balance, *m_amount, *m_docno, *m_remark, *m_op;
    DetailGrid *m_sides[2];
    QPushButton *m_allocation;
    bool m_clamping = false;
    net::NewRecordKey m_newPairKey; // the pair's save's key, kept while its answer is lost
};

const DialogRegistrar<OffsettingForm> registration([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_AC_Counteract_hedging");
    info.caption = kCaption;
    info.query = 45;
    info.rightItem = QStringLiteral("23005");
    return info;
}());

} // namespace

} // namespace vendrel::client::finance
