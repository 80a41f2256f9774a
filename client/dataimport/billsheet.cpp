// SPDX-License-Identifier: GPL-3.0-or-later
// 从Excel导入单据明细 (TForm_AA_InToData_Excel1): the goods rows of a stocktaking bill or a
// cost price adjustment from a sheet of a workbook (.xlsx), over the bill-row import
// frame. Page 1 the workbook, its sheet and the counted store; page 2 the pairs of sheet
// columns ("文件字段") and the two system fields, 编号 and the value (数量 or 调后单价), a
// column headed exactly so paired at once; page 3 the rows taken and the failures. A row
// is named by its sheet row number and shown as "编号,value" in its failure line.
#include "client/common/messages.h"
#include "client/common/xlsxreader.h"
#include "client/dataimport/billrows.h"
#include "client/dataimport/importkinds.h"
#include "client/dataimport/importrun.h"
#include "client/dataimport/importwizard.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::dataimport {

namespace {

// The window steps through three stacked pages, and next(), back() and finish() choose their
// action by the page in view. readSheet() fills m_sheet and the two field lists and pairs the
// headings it recognises; takeSheetRows() then turns m_sheet into ReadRow entries and hands them
// to takeRows() of the base, which looks them up. The sheet and the pairs outlive a step back from
// the result page, so other pairs can be tried without opening the workbook again. A pass through
// page 1 reads the sheet anew and drops the pairs made before.
const QString kCode = QStringLiteral("编号");
const QString kTooFewPairs = QStringLiteral("匹配字段太少，请重新添加！");

// BillRowImport keeps a reference to this declaration, so it must outlive each window and stays at
// namespace scope. It copies kCode and is itself read by the registration at the end; constants of
// one file are initialised from top to bottom, so this order must be kept.
const BillRowImport::Decl kDecl{
    .formClass = QStringLiteral("TForm_AA_InToData_Excel1"),
    .caption = QStringLiteral("从Excel导入单据明细"),
    .key = {.noun = kCode, .goods = QStringLiteral("tablecode"), .column = QStringLiteral("by_goodsno")},
    .keyTitle = kCode,
    .errorList = QStringLiteral("ListView2"),
};

// Label and list get the page as parent at once, because the row layout passed in is not yet
// attached to a page. The list takes all spare height, and each such column counts as one part of
// the row's width.
QListWidget *fieldList(const char *name, const QString &caption, QWidget *page, QHBoxLayout *row)
{
    auto *column = new QVBoxLayout;
    column->addWidget(new QLabel(caption, page));
    auto *list = new QListWidget(page);
    list->setObjectName(QString::fromLatin1(name));
    column->addWidget(list, 1);
    row->addLayout(column, 1);
    return list;
}

class SheetRowImport : public BillRowImport {
public:
    // The pages are created in the order they are walked through, the result page last as the
    // frame expects. showFirstPage() comes at the end because the pages stay hidden until shown
    // and it also sets the buttons for the first step.
    SheetRowImport(const QVariantMap &args, QWidget *owner) : BillRowImport(kDecl, args, owner)
    {
        m_first = newPage("Panel1");
        auto *g = new QGridLayout(m_first);
        addFileRow(g, 0);
        addTemplateLabel(g, 1);
        m_sheets = new QComboBox(m_first);
        m_sheets->setObjectName(QStringLiteral("ComboBox1"));
        m_sheets->setMaxVisibleItems(20);
        g->addWidget(new QLabel(QStringLiteral("请选择工作表："), m_first), 2, 0);
        g->addWidget(m_sheets, 2, 1);
        addStoreRow(g, 3);
        g->setRowStretch(4, 1);
        buildPairPage();
        m_result = newResultPage("Panel3");
        showFirstPage();
    }

protected:
    void chooseFile() override { ChooseWorkbook(this, fileBox(), m_sheets); }

    // On the result page neither branch applies, so the call does nothing there, in line with the
    // disabled button.
    void next() override
    {
        if (currentPage() == m_first)
            readSheet();
        else if (currentPage() == m_pairPage)
            takeSheetRows();
    }

    // Goes back one page and changes no data: from the result the pairs are still in place, and
    // from the pair page the file and sheet choice are.
    void back() override
    {
        if (currentPage() == m_result)
            showPairPage();
        else if (currentPage() == m_pairPage)
            showFirstPage();
    }

    void finish() override
    {
        if (currentPage() == m_result)
            accepted();
    }

private:
    void buildPairPage()
    {
        m_pairPage = newPage("Panel2");
        auto *v = new QVBoxLayout(m_pairPage);
        v->addWidget(new QLabel(QStringLiteral("请选择系统字段和文件字段进行匹配："), m_pairPage));
        auto *row = new QHBoxLayout;
        m_fileFields = fieldList("ListBox1", QStringLiteral("文件字段："), m_pairPage, row);
        m_systemFields = fieldList("ListBox2", QStringLiteral("系统字段："), m_pairPage, row);
        auto *add = new QToolButton(m_pairPage);
        add->setObjectName(QStringLiteral("SpeedButton2"));
        add->setText(QStringLiteral("添加"));
        row->addWidget(add);
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(QStringLiteral("匹配结果："), m_pairPage));
        m_pairs = new QTreeWidget(m_pairPage);
        m_pairs->setObjectName(QStringLiteral("ListView1"));
        // The column order is relied on elsewhere: pairedColumn() compares text(1), the system
        // field, and returns text(0), the sheet's heading.
        m_pairs->setHeaderLabels({QStringLiteral("文件字段"), QStringLiteral("系统字段")});
        m_pairs->setRootIsDecorated(false);
        m_pairs->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_pairs->setToolTip(QStringLiteral("双击删除"));
        column->addWidget(m_pairs, 1);
        row->addLayout(column, 2);
        v->addLayout(row, 1);
        connect(add, &QToolButton::clicked, this, [this] { addPair(); });
        connect(m_pairs, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { removePair(item); });
    }

    void showFirstPage()
    {
        showPage(m_first);
        priorButton()->setEnabled(false);
        nextButton()->setEnabled(true);
        finishButton()->setEnabled(false);
    }
    // Reached forwards from readSheet() and backwards from the result page, where takeSheetRows()
    // has switched the next button off, so all three buttons are set here whatever their state
    // was.
    void showPairPage()
    {
        showPage(m_pairPage);
        priorButton()->setEnabled(true);
        nextButton()->setEnabled(true);
        finishButton()->setEnabled(false);
    }

    // 下一步 on page 1: the file and the sheet checked, the sheet read, and its columns
    // headed 编号 or with the value's name paired with their system field.
    void readSheet()
    {
        if (!fileChosen())
            return;
        if (m_sheets->currentText().isEmpty()) {
            ShowMessage(this, kNoSheet);
            m_sheets->setFocus();
            return;
        }
        // Cleared before the read, so a cancelled or refused read leaves the lists empty while
        // m_sheet still holds the earlier sheet. The two cannot be mixed, since page 2 is reached
        // from page 1 only through a successful read.
        m_fileFields->clear();
        m_systemFields->clear();
        m_pairs->clear();
        QString why;
        auto sheet = readSheetShowingProgress(this, fileBox()->text(), m_sheets->currentText(), &why);
        // A cancelled read is the user's own choice, so no message follows; this test must stay
        // ahead of the general refusal below.
        if (!sheet && why == kXlsxCancelled) {
            m_sheets->setFocus();
            return;
        }
        if (!sheet) {
            ShowMessage(this, workbookRefusal(why));
            // The focus goes where the choice has to be made again: to the sheet box when
            // sheetsListedAnew() returns true, otherwise to the file button.
            if (sheetsListedAnew(why, fileBox()->text(), m_sheets))
                m_sheets->setFocus();
            else
                focusFileChoice();
            return;
        }
        if (sheet->headings.isEmpty()) {
            ShowMessage(this, kSheetNoHeadings);
            m_sheets->setFocus();
            return;
        }
        // Replaced only after the checks have passed, so m_sheet never holds a sheet without
        // headings from here.
        m_sheet = std::move(*sheet);
        const QStringList system{kCode, valueNoun()};
        for (const QString &h : m_sheet.headings) {
            // The match is on the whole text and depends on the mode: 数量 pairs itself in a count
            // but is listed as a plain file field in an adjustment. The new item adds itself to
            // m_pairs, which owns it.
            if (system.contains(h))
                new QTreeWidgetItem(m_pairs, {h, h});
            else
                m_fileFields->addItem(h);
        }
        // Offers just the system fields still without a column. With the headings 编号, 名称 and 数量 in
        // mode 0, both fields are paired, this list stays empty, and page 2 can be left at once;
        // with 编号 and 名称 alone, 数量 remains to be paired by hand.
        for (const QString &s : system)
            if (pairedColumn(s).isEmpty())
                m_systemFields->addItem(s);
        showPairPage();
    }

    void addPair() { PairSelectedFields(this, m_fileFields, m_systemFields, m_pairs); }

    // takeSheetRows() takes an empty system list to mean that the pairs are complete, so a removed
    // pair has to give its system field back to that list.
    void removePair(QTreeWidgetItem *pair) { UnpairFields(pair, m_fileFields, m_systemFields); }

    // The sheet column paired with a system field; empty when none is.
    QString pairedColumn(const QString &systemField) const
    {
        for (int i = 0; i < m_pairs->topLevelItemCount(); ++i)
            if (m_pairs->topLevelItem(i)->text(1) == systemField)
                return m_pairs->topLevelItem(i)->text(0);
        return {};
    }

    // 下一步 on page 2: both system fields paired, every row read afresh.
    void takeSheetRows()
    {
        if (m_pairs->topLevelItemCount() == 0) {
            ShowMessage(this, kNoPairs);
            return;
        }
        // A field left in this list has no column yet. Past this check both look-ups below are
        // meant to find a heading; one pair alone, say 编号, stops here.
        if (m_systemFields->count() > 0) {
            ShowMessage(this, kTooFewPairs);
            return;
        }
        const int code = m_sheet.column(pairedColumn(kCode));
        const int value = m_sheet.column(pairedColumn(valueNoun()));
        QVector<ReadRow> rows;
        for (const ImportRow &r : m_sheet.rows) {
            // value() yields an empty text for a position the row does not have, so a short row is
            // not an error here: takeRows() lists it as a row with an empty key or value.
            const QString c = r.cells.value(code), v = r.cells.value(value);
            // Key and value go on exactly as read, and shownText() touches only the text for the
            // failure line. The number is the sheet's own row number, not the index in this loop,
            // so messages lead to the right row.
            rows << ReadRow{
                .number = r.number, .key = c, .value = v, .text = shownText(c) + QLatin1Char(',') + shownText(v)};
        }
        // False means a value was no number. The pair page stays in view, so the columns can be
        // paired differently or the sheet read again; the next run starts by dropping the rows
        // taken so far.
        if (!takeRows(rows))
            return;
        showPage(m_result);
        priorButton()->setEnabled(true);
        nextButton()->setEnabled(false);
        finishButton()->setEnabled(true);
    }

    QWidget *m_first = nullptr, *m_pairPage = nullptr, *m_result = nullptr;
    QComboBox *m_sheets = nullptr;
    QListWidget *m_fileFields = nullptr, *m_systemFields = nullptr;
    QTreeWidget *m_pairs = nullptr;
    // Written by readSheet() and read by takeSheetRows(); it keeps every row in memory between the
    // two steps.
    ImportSheet m_sheet;
};

// Runs while the program's static objects are set up, before any window exists. The mode given
// here is 0, a count.
const frames::DialogRegistrar<SheetRowImport> registration([] {
    frames::FormInfo info;
    info.formClass = kDecl.formClass;
    info.caption = kDecl.caption;
    info.query = 99;
    info.condition = QStringLiteral(" a.balid=0");
    info.columns = {QStringLiteral("goodsid"), QStringLiteral("qty"), QStringLiteral("accqty")};
    info.args = {{QStringLiteral("mode"), 0}};
    info.reachedFrom = QStringLiteral("TForm_ST_Bal, TForm_ST_Bal_Edit1, TForm_ST_Adjust, TForm_ST_Adjust_Edit1");
    return info;
}());

} // namespace

} // namespace vendrel::client::dataimport
