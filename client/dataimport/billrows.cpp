// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/dataimport/billrows.h"

#include "client/common/datagrid.h"
#include "client/common/devicefile.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/dataimport/importwizard.h"
#include "common/decimal.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vendrel::client::dataimport {

namespace {

const QString kReading = QStringLiteral("正在导入数据，请稍候");
// The failure texts take the noun of the checked column (条码, 数量, 调后单价) as %1 and the row as it was
// read as %2. kNoNumber differs: its %1 is the row's number, because that message ends the run
// instead of joining the list.
const QString kEmpty = QStringLiteral("导入产品%1为空(%2)");
const QString kNegative = QStringLiteral("导入产品%1为负(%2)");
const QString kTooLarge = QStringLiteral("导入产品%1太大(%2)");
const QString kNotFound = QStringLiteral("产品%1不存在(%2)");
const QString kNoNumber = QStringLiteral("导入产品第【%1】行的%2只能为数字，请重新修改！");

// Run once for each row that passes the checks before it, with goodsCondition as its condition.
constexpr int kStockQuery = 100;

// The bill's own detail rows, by mode: query and a key that matches nothing.
struct RowsQuery {
    int query;
    const char *condition;
};
// Indexed by m_mode, like kWritten and kValueColumns below: entry 0 is the count, entry 1 the
// price adjustment. The three tables must keep the same order and length.
constexpr RowsQuery kRowsQueries[] = {{99, " a.balid=0"}, {111, " a.adjustid=0"}};

// The columns a taken row fills beyond those of the bill's rows query.
const QVector<FieldDesc> kWritten[] = {
    {{.name = QStringLiteral("goodsid"), .type = FieldType::Integer},
     {.name = QStringLiteral("by_goodsno")},
     {.name = QStringLiteral("by_goodsname")},
     {.name = QStringLiteral("by_goodsmodal")},
     {.name = QStringLiteral("by_goodsunit")},
     {.name = QStringLiteral("storeareaid"), .type = FieldType::Integer},
     {.name = QStringLiteral("by_storearea")},
     {.name = QStringLiteral("price"), .type = FieldType::Float},
     {.name = QStringLiteral("qty"), .type = FieldType::Float},
     {.name = QStringLiteral("accqty"), .type = FieldType::Float}},
    {{.name = QStringLiteral("goodsid"), .type = FieldType::Integer},
     {.name = QStringLiteral("by_goodsno")},
     {.name = QStringLiteral("by_goodsname")},
     {.name = QStringLiteral("by_goodsmodal")},
     {.name = QStringLiteral("by_goodsunit")},
     {.name = QStringLiteral("newprice"), .type = FieldType::Float},
     {.name = QStringLiteral("oldprice"), .type = FieldType::Float},
     {.name = QStringLiteral("accqty"), .type = FieldType::Float}},
};

// The value a read row gives, and the column that takes it.
const char *const kValueColumns[] = {"qty", "newprice"};

} // namespace

// Mode 0 narrows the look-up to one store, so goods without a row there are not found; mode 1
// looks the goods up whatever the store. With mode 0, store 3, column barcode and key 690 the
// result is " a.storeid=3 and c.barcode='690' and c.useflag=0".
QString goodsCondition(int mode, qint64 storeId, const QString &goodsColumn, const QString &key)
{
    // The key comes from a file and stands inside a quoted literal, hence QuoteSql. Both values go
    // into one arg call, and the store id is filled in before the two strings are joined, so a
    // "%1" within a key is left as text.
    const QString goods = QStringLiteral(" c.%1='%2' and c.useflag=0").arg(goodsColumn, QuoteSql(key));
    return mode == 0 ? QStringLiteral(" a.storeid=%1 and").arg(storeId) + goods : goods;
}

// Positions count from 1. With "," and positions 1 and 2, "690,5" gives barcode 690 and quantity
// 5. A line shorter than the positions still gives what it has: with positions 1 and 3 the last
// field of "690,5" is at neither, the barcode is already set, so 5 becomes the quantity. A field
// that is not there stays empty, which takeRow then lists.
DeviceLine deviceLine(const QString &line, const QString &separator, int barcodeAt, int quantityAt)
{
    DeviceLine out;
    // The fields are found by their place in the line, none copied but the two taken, so
    // that a long line of many separators reads in one pass.
    qsizetype from = 0;
    // A line that ends in a separator stops here: after "690,5," from equals the line's length and
    // no empty last field is looked at.
    for (int k = 1; from < line.size(); ++k) {
        // An empty separator would be found at from itself and the loop would never advance, so
        // the whole line counts as one field.
        const qsizetype p = separator.isEmpty() ? -1 : line.indexOf(separator, from);
        if (p < 0) {
            const QString rest = line.mid(from);
            // The last field counts for its own position first.
            if (k == barcodeAt)
                out.barcode = rest;
            else if (k == quantityAt)
                out.quantity = rest;
            else if (out.barcode.isEmpty())
                out.barcode = rest;
            else if (out.quantity.isEmpty())
                out.quantity = rest;
            break;
        }
        if (k == barcodeAt)
            out.barcode = line.mid(from, p - from);
        if (k == quantityAt)
            out.quantity = line.mid(from, p - from);
        from = p + separator.size();
    }
    return out;
}

QStringList deviceLines(const QByteArray &bytes) { return deviceTextLines(deviceText(bytes)); }

// Lines may end in CR LF, LF or a lone CR. Blank lines within the text are kept, so that an index
// plus one is still the line's number in the file.
QStringList deviceTextLines(QString text)
{
    // CR LF has to be replaced first; with the lone CR first, each such line end would become two
    // and add a blank line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // One line end closes the last line and is no line of its own: "a\nb\n" gives two lines. A
    // second one at the end does count as a blank line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty text would give one empty line, and so a failure for a file that holds
    // nothing.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- the window

BillRowImport::BillRowImport(const Decl &decl, const QVariantMap &args, QWidget *owner) : FrameWindow(owner), m_d(decl)
{
    setObjectName(decl.formClass);
    setWindowTitle(decl.caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    frames::setArguments(this, args);
    // Anything but 1 becomes 0, which keeps m_mode a valid index into the tables above.
    m_mode = args.value(QStringLiteral("mode")).toInt() == 1 ? 1 : 0;
    m_storeId = args.value(QStringLiteral("storeId")).toLongLong();
    m_storeName = args.value(QStringLiteral("store")).toString();
    // The window's answer: true only once accepted() has run.
    setProperty("done", false);

    // m_rows collects the taken rows and feeds the result grid; m_found holds just the answer of
    // the latest goods look-up and is overwritten by the next one.
    m_rows = new RowSet(this);
    m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
    m_found = new RowSet(this);
    m_found->setObjectName(QStringLiteral("CltCDS2"));

    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lay->addLayout(top, 1);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setFixedWidth(160);
    picture->setFrameShape(QFrame::StyledPanel);
    top->addWidget(picture);
    m_pages = new QWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    new QVBoxLayout(m_pages);
    m_pages->layout()->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_pages, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    const auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog push buttons are auto-default, and Enter in a line edit would click one. An
        // import may use Enter to move from box to box instead.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    m_prior = button("BitBtn1", QStringLiteral("上一步"));
    m_next = button("BitBtn2", QStringLiteral("下一步"));
    m_finish = button("BitBtn3", QStringLiteral("完成"));
    m_cancel = button("BitBtn4", QStringLiteral("取消"));
    lay->addLayout(bottom);
    // The lambdas call virtual methods at the click, when the derived window is complete, so its
    // own back, next and finish run although the connections are made in this constructor.
    connect(m_prior, &QPushButton::clicked, this, [this] { back(); });
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        setProperty("done", false);
        close();
    });
    resize(640, 400);
}

QString BillRowImport::valueNoun() const { return m_mode == 0 ? QStringLiteral("数量") : QStringLiteral("调后单价"); }

QWidget *BillRowImport::newPage(const char *name)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QString::fromLatin1(name));
    m_pages->layout()->addWidget(page);
    // The first page made stays visible and current; the later ones wait hidden until showPage.
    if (!m_current)
        m_current = page;
    else
        page->hide();
    return page;
}

QWidget *BillRowImport::newResultPage(const char *name)
{
    QWidget *page = newPage(name);
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("以下可以成功导入的明细："), page));
    m_grid = new DataGrid(page);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setEditable(false);
    m_grid->setTitleClickSort(false);
    GridColumn key = GridColumn::of(m_d.key.column, m_d.keyTitle, 150);
    key.footer = FooterKind::Text;
    key.footerText = QStringLiteral("合计");
    GridColumn value = GridColumn::of(QString::fromLatin1(kValueColumns[m_mode]), valueNoun(), 100);
    value.footer = FooterKind::Sum;
    m_grid->setColumns({key, value});
    m_grid->setFooterColour(QColor(255, 128, 128));
    // Bound while the row set has no columns yet; openRows gives it them when the window is first
    // shown.
    m_grid->setRowSet(m_rows);
    v->addWidget(m_grid, 1);
    v->addWidget(new QLabel(QStringLiteral("以下由于错误不可以成功导入的明细："), page));
    m_failures = new QTreeWidget(page);
    m_failures->setObjectName(m_d.errorList);
    m_failures->setHeaderLabels({QStringLiteral("错误信息")});
    m_failures->setRootIsDecorated(false);
    m_failures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(m_failures, 1);
    return page;
}

void BillRowImport::showPage(QWidget *page)
{
    // Direct children only, which are the pages themselves. A full search would also reach the
    // labels and boxes inside the page to be shown and hide them.
    for (QWidget *p : m_pages->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        p->setVisible(p == page);
    m_current = page;
}

void BillRowImport::addFileRow(QGridLayout *g, int row)
{
    QWidget *page = g->parentWidget();
    m_file = new QLineEdit(page);
    m_file->setObjectName(QStringLiteral("Edit1"));
    // Read-only, so a path gets in through the file choice and not by typing.
    m_file->setReadOnly(true);
    auto *browse = m_browse = new QToolButton(page);
    browse->setObjectName(QStringLiteral("SpeedButton1"));
    browse->setText(QStringLiteral("..."));
    auto *line = new QHBoxLayout;
    line->addWidget(m_file, 1);
    line->addWidget(browse);
    g->addWidget(new QLabel(QStringLiteral("请选择文件："), page), row, 0);
    g->addLayout(line, row, 1);
    connect(browse, &QToolButton::clicked, this, [this] { chooseFile(); });
}

void BillRowImport::addTemplateLabel(QGridLayout *g, int row)
{
    auto *label = new QLabel(QStringLiteral("文件模板"), g->parentWidget());
    label->setObjectName(QStringLiteral("Label5"));
    label->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    g->addWidget(label, row, 1);
}

void BillRowImport::addStoreRow(QGridLayout *g, int row)
{
    QWidget *page = g->parentWidget();
    // Left empty here; showEvent fills it, since it also depends on the mode.
    m_store = new QComboBox(page);
    m_store->setObjectName(QStringLiteral("ComboBox3"));
    g->addWidget(new QLabel(QStringLiteral("请选择仓库："), page), row, 0);
    g->addWidget(m_store, row, 1);
}

bool BillRowImport::fileChosen()
{
    const QString path = m_file->text();
    // An empty path is told apart from a file that has gone since it was chosen. The box from
    // addFileRow must exist by now.
    const QString refusal = path.isEmpty() ? kNoFileChosen : (QFileInfo::exists(path) ? QString() : kFileMissing);
    if (refusal.isEmpty())
        return true;
    ShowMessage(this, refusal);
    focusFileChoice();
    return false;
}

void BillRowImport::focusFileChoice()
{
    if (m_browse)
        m_browse->setFocus();
}

// Shown: the counted store in its box, the result rows opened with the bill's detail
// columns.
void BillRowImport::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // Hiding and showing the window again must not reopen the rows, which would drop those already
    // taken.
    if (m_opened)
        return;
    m_opened = true;
    setProperty("done", false);
    if (m_store) {
        m_store->clear();
        if (m_mode == 0)
            m_store->addItem(m_storeName, m_storeId);
        // Index 0 for the one store of a count; in mode 1 the box is empty and this gives -1, no
        // choice.
        m_store->setCurrentIndex(m_store->count() - 1);
        // The store is fixed by the bill. Code that moves the focus asks whether this box is
        // enabled and goes on to a button when it is not.
        m_store->setEnabled(false);
    }
    openRows();
    focusFileChoice();
}

// The bill's rows query; the columns a taken row fills are added where it lacks them
// (the barcode as read), so that the rows are whole whatever the query answered.
void BillRowImport::openRows()
{
    const RowsQuery &q = kRowsQueries[m_mode];
    // The condition matches no row: the query is run for its columns alone.
    OpenQuery(*m_rows, queryRequest(0, 0, q.query, 1, QString::fromLatin1(q.condition)));
    // Only the query's data columns are carried over. A query that failed leaves the list empty,
    // and all the needed columns are added below.
    QVector<FieldDesc> fields =
        m_rows->isActive() ? m_rows->fields().mid(0, m_rows->dataFieldCount()) : QVector<FieldDesc>();
    QVector<FieldDesc> needed = kWritten[m_mode];
    needed << FieldDesc{.name = m_d.key.column};
    bool added = false;
    // Names are compared without case, so that a column answered as GoodsID is not added a second
    // time as goodsid.
    for (const FieldDesc &f : needed)
        if (std::none_of(fields.begin(), fields.end(),
                         [&](const FieldDesc &d) { return d.name.compare(f.name, Qt::CaseInsensitive) == 0; })) {
            fields << f;
            added = true;
        }
    if (added || !m_rows->isActive())
        m_rows->setFields(fields);
}

bool BillRowImport::takeRows(const QVector<ReadRow> &rows)
{
    // A repeated read, after 上一步 or by 完成 on the first page, replaces the earlier rows and
    // failures instead of adding to them.
    m_failures->clear();
    // Keeps the grid from following each change; both ways out below must enable it again.
    m_rows->disableControls();
    while (m_rows->rowCount() > 0)
        m_rows->deleteRow(m_rows->rowCount() - 1);
    auto progress = StartProgress(this, int(rows.size()), kReading);
    for (ReadRow row : rows) {
        // The codes and barcodes on file hold no blanks around them (the imports trim
        // theirs): a cell " G001" names G001. Its failure line shows the row as read.
        row.key = row.key.trimmed();
        // A value that is no number ends the run at once, while the other failures are listed and
        // the run goes on. Rows taken before it stay in m_rows until the next read clears them;
        // the caller learns from false that it must neither turn the page nor accept.
        if (takeRow(row) == Outcome::NoNumber) {
            // The progress display goes first, so that it does not stand in the way of the
            // message.
            progress.reset();
            m_rows->enableControls();
            ShowMessage(this, kNoNumber.arg(row.number).arg(valueNoun()));
            return false;
        }
        progress->step();
    }
    progress.reset();
    m_rows->enableControls();
    if (m_rows->rowCount() > 0)
        m_rows->setCurrentRow(0);
    return true;
}

// The checks in their order: the key, the value, its number, its sign, its size, the goods.
BillRowImport::Outcome BillRowImport::takeRow(const ReadRow &row)
{
    QString failure;
    double value = 0;
    if (row.key.isEmpty()) {
        failure = kEmpty.arg(m_d.key.noun, row.text);
    } else if (row.value.isEmpty()) {
        // Tested before the number, so that a line without a value is listed rather than ending
        // the run. Zero passes all the value checks: a count of 0 is a valid count.
        failure = kEmpty.arg(valueNoun(), row.text);
    } else if (!frames::toNumber(row.value, &value)) {
        return Outcome::NoNumber;
    } else if (value < 0) {
        failure = kNegative.arg(valueNoun(), row.text);
    } else if (!Decimal::fromStored(value)) {
        // No bill row holds it (fourteen digits before the point): taken, the bill would
        // show a variance and a total that are no figures, and refuse it at its save.
        failure = kTooLarge.arg(valueNoun(), row.text);
    } else if (!OpenQuery(*m_found, queryRequest(0, 0, kStockQuery, 1,
                                                 goodsCondition(m_mode, m_storeId, m_d.key.goods, row.key))) ||
               m_found->isEmpty()) {
        failure = kNotFound.arg(m_d.key.noun, row.text);
    } else {
        appendRow(row, value);
        return Outcome::Taken;
    }
    new QTreeWidgetItem(m_failures, {failure});
    return Outcome::Listed;
}

// A taken row from the look-up's first row: the goods with its book figures (a count's
// store area, stock and cost; an adjustment's whole stock and cost) and the value read.
void BillRowImport::appendRow(const ReadRow &row, double value)
{
    // Only row 0 of the look-up is used, even when several match. Nothing is merged either: a
    // barcode scanned on two lines gives two rows.
    const RowSet &f = *m_found;
    const auto from = [&](const char16_t *column) { return f.value(0, QStringView(column)); };
    const int r = m_rows->appendRow();
    for (const char16_t *c : {u"goodsid", u"by_goodsno", u"by_goodsname", u"by_goodsmodal", u"by_goodsunit"})
        m_rows->setValue(r, QStringView(c), from(c));
    if (m_mode == 0) {
        m_rows->setValue(r, u"storeareaid", from(u"storeareaid"));
        m_rows->setValue(r, u"by_storearea", from(u"by_storearea"));
        m_rows->setValue(r, u"price", from(u"by_costprice"));
        // The book stock goes beside the counted quantity: with 10 in stock and 8 read, accqty is
        // 10 and qty 8.
        m_rows->setValue(r, u"accqty", from(u"stock"));
        m_rows->setValue(r, u"qty", value);
    } else {
        m_rows->setValue(r, u"accqty", from(u"by_goodstock"));
        m_rows->setValue(r, u"oldprice", from(u"by_costprice"));
        m_rows->setValue(r, u"newprice", value);
    }
    // The trimmed key, not the text of the file.
    m_rows->setValue(r, m_d.key.column, row.key);
}

void BillRowImport::accepted()
{
    // Set before accept(), which closes the window, so that whoever is told of the closing already
    // finds the answer.
    setProperty("done", true);
    accept();
}

} // namespace vendrel::client::dataimport
