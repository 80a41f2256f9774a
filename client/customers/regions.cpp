// SPDX-License-Identifier: GPL-3.0-or-later
// The address picker TForm_AA_Adr_Select1 ("选择地址") over the divisions of city.db
// (province, city, county, town), and the import of a newer division list into
// city.db (VendrelClt --import-regions file.csv).
#include "client/customers/regions.h"

#include "client/common/messages.h"
#include "client/print/districts.h"
#include "client/print/printreport.h"
#include "client/common/lookupimport.h"
#include "platform/db/database.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>


namespace vendrel::client::customers {

// ---------------------------------------------------------------- the import

namespace {

// The line number is kept because the parent test runs after the whole file has been read and must
// still name the offending line.
struct Region {
    qint64 id = 0;
    QString name;
    int level = 0;
    qint64 upid = 0;
    int line = 0; // of the file, for the refusal
};

} // namespace

// Works in three stages: each line is checked alone, then each region's parent, and only then is
// the database touched. A refusal in the first two returns false with *error set and never reaches
// replaceLookupFile. error must not be null.
bool importRegions(const QString &csvPath, const QString &cityDbPath, QString *error)
{
    const std::optional<QVector<CsvLine>> lines = readCsvLines(csvPath, error);
    if (!lines)
        return false;
    QVector<Region> rows;
    // Maps each id seen to its level. It serves first to find duplicates and later to look up
    // parents.
    QHash<qint64, int> levelOf;
    for (const CsvLine &l : *lines) {
        const std::optional<QStringList> fields = csvFields(l.text);
        if (!fields) {
            *error = csvQuotesError(l.number);
            return false;
        }
        const QStringList &f = *fields;
        // okUp starts true because an empty parent field is not parsed and must not count as an
        // error.
        bool okId = false, okLevel = false, okUp = true;
        Region r;
        r.line = l.number;
        // The id is parsed before the columns are counted, so that a heading is recognised, and
        // skipped, whatever its number of columns.
        if (f.size() >= 1)
            r.id = f[0].trimmed().toLongLong(&okId);
        if (l.number == 1 && !okId)
            continue; // a heading line
        if (f.size() != 4) {
            *error = csvLineError(l.number, QStringLiteral("应为 id,name,level,upid 四列"));
            return false;
        }
        r.name = f[1].trimmed();
        r.level = f[2].trimmed().toInt(&okLevel);
        const QString up = f[3].trimmed();
        // An empty parent becomes 0, which no region can have as its id because ids below 1 are
        // refused. A level 2 line without a parent therefore passes here and fails the parent test
        // below.
        r.upid = up.isEmpty() ? 0 : up.toLongLong(&okUp);
        if (!okId || r.id <= 0 || !okLevel || !okUp || r.name.isEmpty()) {
            *error = csvLineError(l.number, QStringLiteral("编号、名称、级别或上级编号不正确"));
            return false;
        }
        if (r.level < 1 || r.level > 4) {
            *error = csvLineError(l.number, QStringLiteral("级别应为1到4"));
            return false;
        }
        if (levelOf.contains(r.id)) {
            *error = csvLineError(l.number, QStringLiteral("编号%1重复").arg(r.id));
            return false;
        }
        // Recorded only after all the tests of the line, so the map holds nothing but accepted
        // regions.
        levelOf.insert(r.id, r.level);
        rows << r;
    }
    // Reached by an empty file and by one with only a heading. Without this test such a file would
    // replace the list with an empty one.
    if (rows.isEmpty()) {
        *error = QStringLiteral("文件中没有地区：") + csvPath;
        return false;
    }
    // Runs over the complete list, so a child may stand before its parent in the file. A county of
    // level 3 needs a parent of level 2: one pointing at a province finds 1 and is refused, and an
    // unknown id finds -1 and is refused too. Provinces are not tested.
    for (const Region &r : rows)
        if (r.level > 1 && levelOf.value(r.upid, -1) != r.level - 1) {
            *error = csvLineError(
                r.line, QStringLiteral("地区%1（%2）的上级编号%3不是上一级的地区").arg(r.id).arg(r.name).arg(r.upid));
            return false;
        }

    return replaceLookupFile(
        cityDbPath, QStringLiteral("cityimport"),
        [&](db::Connection &c) {
            c.exec(QStringLiteral("create table District (id integer primary key, name varchar(100) not null, "
                                  "level integer not null, upid integer)"));
            // One transaction holds all the inserts, instead of a commit for each row.
            c.begin();
            // A province is stored with a null parent, even if the file gave it a number.
            for (const Region &r : rows)
                c.exec(QStringLiteral("insert into District (id, name, level, upid) values (?, ?, ?, ?)"),
                       {r.id, r.name, r.level, r.level == 1 ? QVariant() : QVariant(r.upid)});
            c.commit();
            // The indexes are made after the rows are in, so the inserts do not have to maintain
            // them.
            c.exec(QStringLiteral("create index District_level on District (level)"));
            c.exec(QStringLiteral("create index District_upid on District (upid)"));
        },
        QStringLiteral("地区"), error);
}

// The success text is built either way; finishImport gets the outcome and turns it into the exit
// code.
int runRegionImport(const QString &csvPath, const QString &cityDbPath)
{
    QString error;
    const bool ok = importRegions(csvPath, cityDbPath, &error);
    return finishImport(ok, error, QStringLiteral("地区已导入：%1").arg(cityDbPath));
}

// ---------------------------------------------------------------- the picker

AddressPicker::AddressPicker(const QString &cityDbPath, QPair<qint64, qint64> workRegion, QWidget *owner)
    : FrameWindow(owner), m_book(std::make_unique<DistrictBook>(cityDbPath)), m_work(workRegion)
{
    setObjectName(QStringLiteral("TForm_AA_Adr_Select1"));
    setWindowTitle(QStringLiteral("选择地址"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const QStringList labels = {QStringLiteral("省："), QStringLiteral("市："), QStringLiteral("区/县："),
                                QStringLiteral("乡/镇：")};
    // The list at position i holds level i + 1. The code moves between the two countings, so
    // list() and choose() take levels while picked() takes a position.
    for (int i = 0; i < 4; ++i) {
        auto *c = new QComboBox(this);
        c->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
        c->setMaxVisibleItems(20);
        c->installEventFilter(this);
        form->addRow(labels[i], c);
        m_lists << c;
        // activated comes from the operator's choice and not from setCurrentIndex. That lets
        // showEvent set up the lists without setting off picked(), and is why choose() calls
        // picked() itself.
        connect(c, &QComboBox::activated, this, [this, i](int index) { picked(i, index); });
    }
    m_street = new QLineEdit(this);
    m_street->setObjectName(QStringLiteral("Edit1"));
    m_street->installEventFilter(this);
    form->addRow(QStringLiteral("街道地址："), m_street);
    lay->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn2"));
    m_ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("退出(&C)"), this);
    cancel->setObjectName(QStringLiteral("BitBtn3"));
    cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    setProperty("confirmed", false);
    setProperty("addressText", QString());
}

// Defined here because the header only declares DistrictBook, and the unique_ptr needs the
// complete type to delete it.
AddressPicker::~AddressPicker() = default;

// Levels run from 1 to 4. Any other gives null.
QComboBox *AddressPicker::list(int level) const { return m_lists.value(level - 1); }

void AddressPicker::fill(int level, const QVector<District> &rows)
{
    QComboBox *c = list(level);
    c->clear();
    // A blank first row lets the operator take a choice back. It puts the regions at index 1 and
    // up, so an index of 0 or -1 means nothing chosen throughout this class.
    c->addItem(QString(), 0);
    for (const District &d : rows)
        c->addItem(d.name, d.id);
}

// The given level is cleared as well. A level of 5 does nothing, which picked() relies on after a
// county is chosen.
void AddressPicker::clearFrom(int level)
{
    for (int l = level; l <= 4; ++l)
        list(l)->clear();
}

void AddressPicker::showEvent(QShowEvent *e)
{
    FrameWindow::showEvent(e);
    // The lists are filled on the first showing only, so a window hidden and shown again keeps
    // what was picked.
    if (m_started)
        return;
    m_started = true;
    fill(1, m_book->provinces());
    // findData gives -1 when the work province is not in the list, and the box then shows nothing.
    list(1)->setCurrentIndex(list(1)->findData(m_work.first));
    fill(2, m_book->children(2, m_work.first));
    list(2)->setCurrentIndex(list(2)->findData(m_work.second));
    // The counties are those of the city shown: a work city that is not one of the work
    // province's cities (its staff row names another province's, or a newer list moved
    // it) offers none, so that no county of another city is joined under this province.
    const int city = list(2)->currentIndex();
    fill(3, city > 0 ? m_book->children(3, list(2)->itemData(city).toLongLong()) : QVector<District>());
    // The work region goes no deeper than the city, so the county is offered but left unchosen.
    list(3)->setCurrentIndex(-1);
    // A file that cannot be read is told once; the lists stay empty and the street
    // text alone can still be handed back.
    if (!m_book->error().isEmpty())
        ShowMessage(this, m_book->error());
}

// Brings the lower lists in line with a choice, so that none of them still offers children of a
// region no longer selected.
void AddressPicker::picked(int listIndex, int index)
{
    const int level = listIndex + 1;
    // A town has no list below it, so the street box is next. The blank row leaves the focus where
    // it is.
    if (level == 4) {
        if (index > 0)
            m_street->setFocus();
        return;
    }
    if (index <= 0) {
        clearFrom(level + 1);
        return;
    }
    // After a city is chosen the counties are filled and the old towns cleared. After a county is
    // chosen the towns are filled and there is nothing further to clear.
    fill(level + 1, m_book->children(level + 1, list(level)->itemData(index).toLongLong()));
    clearFrom(level + 2);
    list(level + 1)->setFocus();
}

void AddressPicker::choose(int level, const QString &name)
{
    QComboBox *c = list(level);
    // A name not in the list gives -1, which deselects this level and makes picked() empty the
    // ones below.
    const int at = c->findText(name);
    c->setCurrentIndex(at);
    picked(level - 1, at);
}

// Joins the four levels and the street in order with no separator. A level left blank adds
// nothing, so province "A", city "B" and street "C 5" give "ABC 5".
QString AddressPicker::addressText() const
{
    QString t;
    for (QComboBox *c : m_lists)
        t += c->currentText();
    return t + m_street->text();
}

// Accepts whatever is chosen, even nothing. Both properties are set before close(), because
// pickAddress in quickadd.cpp reads them once the window has ended.
void AddressPicker::confirm()
{
    m_confirmed = true;
    setProperty("confirmed", true);
    setProperty("addressText", addressText());
    close();
}

bool AddressPicker::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int at = m_lists.indexOf(static_cast<QComboBox *>(o));
            // Enter goes from each list to the next, from the fourth to the street, and from there
            // to the OK button.
            if (at >= 0)
                (at + 1 < m_lists.size() ? static_cast<QWidget *>(m_lists[at + 1]) : m_street)->setFocus();
            else if (o == m_street)
                m_ok->setFocus();
            return true;
        }
    }
    return FrameWindow::eventFilter(o, e);
}

namespace {

struct Registration {
    Registration()
    {
        frames::FormInfo info;
        info.formClass = QStringLiteral("TForm_AA_Adr_Select1");
        info.frame = QStringLiteral("picker");
        info.caption = QStringLiteral("选择地址");
        info.reachedFrom = QStringLiteral("TForm_AA_CustomerItem_Edit");
        info.factory = [](const FormRequest &, QWidget *owner) -> QWidget * {
            const PrintHost &h = printHost();
            // The host may have no workRegion function. Both ids are then 0.
            const auto [province, city] = h.workRegion ? h.workRegion() : std::pair<qint64, qint64>{0, 0};
            return new AddressPicker(QDir(printDataFolder()).filePath(QStringLiteral("city.db")), {province, city},
                                     owner);
        };
        frames::registerDeclaredForm(info);
    }
} const registration;

} // namespace

} // namespace vendrel::client::customers
