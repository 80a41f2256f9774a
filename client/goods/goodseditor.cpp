// SPDX-License-Identifier: GPL-3.0-or-later
// Written by hand: six pages with drop-down lookups that add names on the fly, two
// grids of their own rules, a picture and a copy mode go beyond the record editor
// frame; the save's lists come from goodsrecord.h.
#include "client/goods/goodseditor.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/gridsort.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/readahead.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/categorytree.h"
#include "client/frames/goodsstrip.h"
#include "client/frames/pickers.h"
#include "client/frames/pictureslot.h"
#include "client/session/appsrvdisp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::goods {

using frames::Column;
using frames::Display;
using frames::PickerCombo;
using frames::PickerProfile;

namespace {

// Handed to picturePage when the picture page is built; nothing else here reads it.
constexpr int kGoodsPicture = 2;
// Goes out as the second field of a new record's create request, between the drawn-code flag and
// the operator's id.
constexpr int kGoodsCodes = 8;

// The controls of the goods columns, by object name.
struct Bound {
    // The column is the key in a GoodsRecord. It also decides the value's kind through
    // goodsKindOf, so the control's class and the column's kind have to agree.
    const char *column;
    const char *control;
};
// The order matters to setRecord, which fills the controls from top to bottom. Choosing a mode
// puts 0 into the boxes it closes, so the three mode columns stand before their amount and rate
// columns. With a mode placed after them, a stored amount or rate in a closed box would be wiped
// before showRecord takes its snapshot. A control name has to match an object name given in the
// page builders, because record and setRecord find the widgets by it.
constexpr Bound kBound[] = {
    {"name", "Edit3"},
    {"tablecode", "Edit2"},
    {"fullname", "Edit1"},
    {"providerno", "Edit19"},
    {"goodsflag", "BoxGoodsFlag"},
    {"dispatchflag", "BoxDispatchFlag"},
    {"goodstypeid", "BoxType"},
    {"producingarea", "BoxProducingarea"},
    {"goodsmodal", "Edit4"},
    {"unitid", "BoxUnit"},
    {"brandid", "BoxBand"},
    {"gradeid", "BoxGrade"},
    {"colorid", "BoxColor"},
    {"dispatchamount", "Edit5"},
    {"dispatchrate", "Edit6"},
    {"prebatesflag", "BoxPRebatesFlag"},
    {"prebatesamount", "Edit24"},
    {"prebatesrate", "Edit25"},
    {"srebatesflag", "BoxSRebatesFlag"},
    {"srebatesamount", "Edit26"},
    {"srebatesrate", "Edit27"},
    {"providerdays", "Edit28"},
    {"providerid", "ComboBox2"},
    {"storeid", "BoxStock1"},
    {"barcode", "Edit7"},
    {"usedevice", "Edit23"},
    {"remark", "Edit8"},
    {"pprice", "Edit9"},
    {"sprice", "Edit10"},
    {"highprice", "Edit11"},
    {"lowprice", "Edit12"},
    {"lprice1", "Edit13"},
    {"lprice2", "Edit14"},
    {"lprice3", "Edit15"},
    {"lprice4", "Edit16"},
    {"lprice5", "Edit18"},
    {"providerprice", "Edit20"},
    {"expressprice1", "Edit21"},
    {"expressprice2", "Edit22"},
    {"highsubsidy", "Edit29"},
    {"highchange", "Edit30"},
    {"highenvironmental", "Edit17"},
    {"warningdays", "Edit31"},
    {"userdef1", "ZDY1"},
    {"userdef2", "ZDY2"},
    {"userdef3", "ZDY3"},
    {"userdef4", "ZDY4"},
    {"userdef5", "ZDY5"},
    {"useflag", "CheckBox5"},
    {"losestock", "CheckBox6"},
    {"dismounting", "CheckBox1"},
    {"pull", "CheckBox2"},
    {"deliver", "CheckBox3"},
    {"install", "CheckBox7"},
    {"qift", "CheckBox9"},
    {"checksn", "CheckBox10"},
};

// The lookup boxes: id column, the list row's display column, and for the four that
// take new names, what adding one needs.
struct Lookup {
    // The display column is read from the list row to fill the box in rowRecord and written back
    // from the box's text in rowValues. A null table marks a box that takes no new names. The
    // right is the one asked before an insert, the question is shown to the user, and the caption
    // goes to the server with the insert.
    const char *column;
    const char *control;
    const char *display;
    const char *table = nullptr; // added on the fly into this table
    const char *key = nullptr;
    const char *right = nullptr;
    const char16_t *question = nullptr;
    const char16_t *caption = nullptr;
};
// The producing area is a lookup box too but is missing here on purpose of its data: it has no id
// and no separate display column, its text is the stored value itself.
const Lookup kLookups[] = {
    {"goodstypeid", "BoxType", "by_goodstype"},
    {"unitid", "BoxUnit", "by_goodsunit", "aa_unit", "unitid", "0100103", u"该单位不存在，是否新增？", u"单位"},
    {"brandid", "BoxBand", "by_goodsbrand", "aa_brand", "brandid", "0101803", u"该品牌不存在，是否新增？", u"品牌"},
    {"gradeid", "BoxGrade", "by_goodsgrade", "aa_grade", "gradeid", "0100103", u"该等级不存在，是否新增？", u"等级"},
    {"colorid", "BoxColor", "by_goodscolor", "aa_color", "colorid", "0100103", u"该颜色不存在，是否新增？", u"颜色"},
    {"providerid", "ComboBox2", "by_goodsprovider"},
    {"storeid", "BoxStock1", "by_goodsstore"},
};

// Gives null for a control outside the table, such as BoxProducingarea. Callers have to test the
// result before they look at the table member.
const Lookup *lookupOf(const QString &control)
{
    for (const Lookup &l : kLookups)
        if (control == QLatin1String(l.control))
            return &l;
    return nullptr;
}

// The three mode lists with their amount and rate boxes.
struct ModePair {
    // The mode's item value decides which box is open: 1 the amount, 2 the rate, 0 neither.
    const char *mode, *amount, *rate;
};
constexpr ModePair kModePairs[] = {
    {"BoxDispatchFlag", "Edit5", "Edit6"},
    {"BoxPRebatesFlag", "Edit24", "Edit25"},
    {"BoxSRebatesFlag", "Edit26", "Edit27"},
};

// The typed condition of the default manufacturer: name, name code, code, address,
// telephone, mobile and the name (code) with telephone or mobile.
QString providerSearch()
{
    // The marker %1 stands between two percent signs, so a typed abc put in its place reads %abc%,
    // a match anywhere in the text.
    return frames::companyTextSearch(QStringLiteral("%%1%"));
}

// Maps a box's object name to what its picker lists and how it answers. buildBasicPage uses the
// profile to make the box and addOnTheFly uses its query number to look for an existing name, so
// both work on the same list. A name not handled here falls through to the hash and gets query 0
// with an empty id column.
PickerProfile profileOf(const QString &control)
{
    const QString producing = QStringLiteral("BoxProducingarea");
    if (control == QLatin1String("BoxType"))
        return PickerProfile::tree(28, QStringLiteral("goodstypeid"), QStringLiteral("该类别不存在，请重新选择！"));
    if (control == producing) {
        PickerProfile p = PickerProfile::oneColumn(160, QStringLiteral("name"), QString());
        // Free text is needed because record stores this box's text and not an id. A place that is
        // not in the list is kept as typed.
        p.freeText = true;
        return p;
    }
    if (control == QLatin1String("ComboBox2")) {
        PickerProfile p = PickerProfile::companies(frames::CompanyColumns::Partner,
                                                   QStringLiteral("a.useflag=0 and a.provider=1 and a.companyid>1"),
                                                   QStringLiteral("该默认厂商不存在，请重新选择！"));
        // The id column carries the alias a, as the columns in the condition above do.
        p.idColumn = QStringLiteral("a.companyid");
        p.searchCondition = providerSearch();
        return p;
    }
    if (control == QLatin1String("BoxStock1")) {
        return PickerProfile::stores(QStringLiteral(" useflag=0"), QStringLiteral("该仓库不存在，请重新选择！"));
    }
    // Built once, at the first call. These four are the boxes that have a table in kLookups. They
    // get an empty message where the class, manufacturer and store boxes get a text, since a name
    // left unpicked goes to addOnTheFly instead.
    static const QHash<QString, std::pair<int, QString>> ones = {
        {QStringLiteral("BoxUnit"), {1, QStringLiteral("unitid")}},
        {QStringLiteral("BoxBand"), {4, QStringLiteral("brandid")}},
        {QStringLiteral("BoxGrade"), {3, QStringLiteral("gradeid")}},
        {QStringLiteral("BoxColor"), {2, QStringLiteral("colorid")}},
    };
    const auto one = ones.value(control);
    return PickerProfile::oneColumn(one.first, one.second, QString());
}

// The text of a stored value as the record keeps it.
QString recordText(GoodsKind kind, const QVariant &v)
{
    // Brings a list row's value into the same text that record reads from the controls, so that
    // the two can be compared. A null number, whole or lookup becomes "0", while a null fixed list
    // becomes an empty text. That keeps "nothing chosen" apart from the item with value 0, and
    // setRecord shows it as no selection.
    switch (kind) {
    case GoodsKind::Number:
        return v.isNull() ? QStringLiteral("0") : frames::numberText(v.toDouble());
    case GoodsKind::Whole:
    case GoodsKind::Lookup:
        return QString::number(v.toLongLong());
    case GoodsKind::FixedList:
        return v.isNull() ? QString() : QString::number(v.toInt());
    case GoodsKind::Flag:
        // A flag may arrive as a boolean or as a number; either 1 or true gives "1", and null
        // gives "0".
        return v.toBool() || v.toInt() != 0 ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

QString storeTypeText(const QVariant &typeflag)
{
    // Null converts to 0 and so reads as 良品; any other number than 0 reads as 废品.
    return typeflag.toInt() != 0 ? QStringLiteral("废品") : QStringLiteral("良品");
}

QString companyText(const QVariant &companyflag)
{
    // Null converts to 0 here too and reads as 公司库.
    return companyflag.toInt() != 0 ? QStringLiteral("员工库") : QStringLiteral("公司库");
}

} // namespace

// The opening by an argument map, as a registered form gets it. It unpacks the list, the edit mode
// and the preset tree node and hands them to the constructor below, which does the work.
GoodsEditor::GoodsEditor(const QVariantMap &args, QWidget *owner)
    : GoodsEditor(frames::recordOpening(args).rows, frames::recordOpening(args).editMode,
                  frames::recordOpening(args).presetNode, owner)
{
}

// Makes the widgets but fills in no record. prepare sets the rights and checks the preset class,
// and showRecord puts the values in. The object name is the one the form is registered under at
// the end of the file.
GoodsEditor::GoodsEditor(RowSet *list, int editMode, qint64 presetClassId, QWidget *owner)
    : RecordDialog(list, editMode, owner), m_presetClass(presetClassId)
{
    setObjectName(QStringLiteral("TForm_AA_GoodsItem_Edit"));
    setWindowTitle(QStringLiteral("产品资料"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    build();
}

// The pages have to be built before the tab chains are laid, because the chains find their widgets
// by name. All controls are descendants of the dialog, whatever page they lie on, so one findChild
// on the dialog reaches them.
void GoodsEditor::build()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *top = new QGridLayout;
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    top->addWidget(new QLabel(QStringLiteral("产品全称："), this), 0, 0);
    top->addWidget(edit("Edit1"), 0, 1, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("产品编号："), this), 1, 0);
    top->addWidget(edit("Edit2"), 1, 1);
    m_autoCode = new QCheckBox(QStringLiteral("系统默认编号"), this);
    m_autoCode->setObjectName(QStringLiteral("CheckBox4"));
    // While this is ticked, an empty code asks the server to draw one. saveRequest and saveRecord
    // both test the pair of empty code and ticked box.
    m_autoCode->setChecked(true);
    m_copy = new QCheckBox(QStringLiteral("复制基本信息"), this);
    m_copy->setObjectName(QStringLiteral("CheckBox8"));
    top->addWidget(m_autoCode, 1, 2);
    top->addWidget(m_copy, 1, 3);
    left->addLayout(top);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(buildBasicPage(), QStringLiteral("基本信息"));
    m_pages->addTab(buildPricePage(), QStringLiteral("价格信息"));
    m_pages->addTab(buildCustomPage(), QStringLiteral("自定义"));
    m_pages->addTab(buildStorePage(), QStringLiteral("仓库列表"));
    m_pages->addTab(buildPartsPage(), QStringLiteral("拆装关系"));
    m_pages->addTab(buildPicturePage(), QStringLiteral("产品图片"));
    left->addWidget(m_pages, 1);
    outer->addLayout(left, 1);

    addSideButtons(outer);

    // Enter moves along the fields, then to the first enabled save; a lookup moves on
    // along the same chain after a pick (the tab order).
    const char *const chains[][32] = {
        {"Edit1", "Edit2", "Edit3", "Edit19", "BoxGoodsFlag", "BoxType", "BoxProducingarea", "Edit4", "BoxUnit",
         "BoxBand", "BoxGrade", "BoxColor", "ComboBox2", "BoxStock1", "BoxDispatchFlag", "Edit5", "Edit6",
         "BoxPRebatesFlag", "Edit24", "Edit25", "BoxSRebatesFlag", "Edit26", "Edit27", "Edit28", "Edit23", "Edit7",
         "Edit8", nullptr},
        {"Edit9", "Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16", "Edit18", "Edit20", "Edit21",
         "Edit22", "Edit29", "Edit30", "Edit17", "Edit31", nullptr},
        {"ZDY1", "ZDY2", "ZDY3", "ZDY4", "ZDY5", nullptr},
    };
    // A chain ends at its null pointer. The longest has 27 names and the null, 28 of the 32
    // places; a chain that filled all 32 would have no end mark and the inner loop would run past
    // it.
    for (const auto &chain : chains) {
        QWidget *before = nullptr;
        for (int i = 0; chain[i]; ++i) {
            // The result is used without a test, so a name in a chain must belong to a widget that
            // one of the page builders has made.
            QWidget *w = findChild<QWidget *>(QString::fromLatin1(chain[i]));
            if (before)
                QWidget::setTabOrder(before, w);
            before = w;
            // Lookup boxes get no watch on Enter here, in step with takesEnter: they use the key
            // for their own list and move on after a pick. The address comparison below singles
            // out the first chain, whose fields join the Enter chain. The price and custom boxes
            // get just the event filter, so enterPressed finds no chain index for them and follows
            // the tab order.
            const bool watched = !qobject_cast<PickerCombo *>(w);
            if (&chain == &chains[0])
                addToEnterChain(w, watched);
            else if (watched)
                w->installEventFilter(this);
        }
    }
    // Leaving the full name gives an empty short name the same text.
    auto *full = findChild<QLineEdit *>(QStringLiteral("Edit1"));
    connect(full, &QLineEdit::editingFinished, this, [this, full] {
        auto *name = findChild<QLineEdit *>(QStringLiteral("Edit3"));
        if (!full->text().isEmpty() && name->text().isEmpty())
            name->setText(full->text());
    });
    resize(720, 520);
}

QWidget *GoodsEditor::buildBasicPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("Panel2"));
    auto *grid = new QGridLayout(page);
    // The next free cell, counted in pairs of label and field. The helper lambdas below take these
    // by reference, so the order of the calls is the layout of the page.
    int row = 0, col = 0;
    // Three pairs fill a row of six grid columns. The fourth field, the class box, thus gets its
    // label at row 1, column 0 and itself at row 1, column 1.
    auto placeWith = [&](QWidget *label, QWidget *w) {
        grid->addWidget(label, row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
        if (++col == 3) {
            col = 0;
            ++row;
        }
    };
    auto place = [&](const QString &label, QWidget *w) { placeWith(new QLabel(label, page), w); };
    auto edit = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        place(label, e);
        return e;
    };
    // The value lies in the item's data, apart from its index. record and setRecord go by the
    // data, so the items may be reordered without changing what is stored.
    auto fixed = [&](const char *name, const QString &label, const QVector<std::pair<QString, int>> &items) {
        auto *c = new QComboBox(page);
        c->setObjectName(QString::fromLatin1(name));
        for (const auto &[text, value] : items)
            c->addItem(text, value);
        place(label, c);
        return c;
    };
    // The handler for a name left unpicked has to be in the profile before the box is made from
    // it. It is set just for boxes whose lookup has a table to add to; the others keep what
    // profileOf gave them.
    auto lookup = [&](const char *name, const QString &label) {
        PickerProfile p = profileOf(QString::fromLatin1(name));
        if (const Lookup *l = lookupOf(QString::fromLatin1(name)); l && l->table)
            p.leftUnchosen = [this](PickerCombo &box) { addOnTheFly(box); };
        auto *c = new PickerCombo(p, page);
        c->setObjectName(QString::fromLatin1(name));
        place(label, c);
        return c;
    };
    // The empty first item has the value 0 and closes both boxes. It is a choice of its own,
    // unlike index -1, which stands for no stored value.
    const QVector<std::pair<QString, int>> modes = {
        {QString(), 0}, {QStringLiteral("按金额"), 1}, {QStringLiteral("按比例"), 2}};
    edit("Edit3", QStringLiteral("产品简称："));
    edit("Edit19", QStringLiteral("原厂编号："));
    fixed("BoxGoodsFlag", QStringLiteral("产品属性："),
          {{QStringLiteral("配件"), 0}, {QStringLiteral("整机"), 1}, {QStringLiteral("材料"), 2}, {QStringLiteral("工具"), 3}});
    auto *type = lookup("BoxType", QStringLiteral("类别："));
    {
        // The "..." beside the class box: the class tree as a dialog.
        const int at = grid->indexOf(type);
        // By now the counters point past the class box, so its cell is asked from the grid. The
        // box leaves the grid first and then moves with its button into a small container, which
        // takes over the cell. findChild searches nested children, so the name BoxType is still
        // found.
        int r = 0, c = 0, rs = 0, cs = 0;
        grid->getItemPosition(at, &r, &c, &rs, &cs);
        grid->removeWidget(type);
        auto *box = new QWidget(page);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        type->setParent(box);
        line->addWidget(type, 1);
        auto *classes = new QToolButton(box);
        classes->setObjectName(QStringLiteral("SpeedButton3"));
        classes->setText(QStringLiteral("..."));
        classes->setToolTip(QStringLiteral("选择类别"));
        // A click on the button leaves the focus where it is and the button stays out of the tab
        // order.
        classes->setFocusPolicy(Qt::NoFocus);
        connect(classes, &QToolButton::clicked, this, [this] { chooseClass(); });
        line->addWidget(classes);
        grid->addWidget(box, r, c);
    }
    lookup("BoxProducingarea", QStringLiteral("产地："));
    {
        // The model's label opens the machine models.
        auto *models = new QPushButton(QStringLiteral("规格型号"), page);
        models->setObjectName(QStringLiteral("Panel_HintRepairmodal"));
        models->setFlat(true);
        // In a dialog a push button is an auto default by nature, and Enter in a field could press
        // it and open the models.
        models->setAutoDefault(false);
        // Without focus the click does not make the user leave the brand box, which is why
        // chooseModel settles the lookups itself.
        models->setFocusPolicy(Qt::NoFocus);
        models->setCursor(Qt::PointingHandCursor);
        models->setToolTip(QStringLiteral("点击查询机器型号"));
        connect(models, &QPushButton::clicked, this, [this] { chooseModel(); });
        auto *model = new QLineEdit(page);
        model->setObjectName(QStringLiteral("Edit4"));
        placeWith(models, model);
    }
    lookup("BoxUnit", QStringLiteral("单位："));
    lookup("BoxBand", QStringLiteral("品牌："));
    lookup("BoxGrade", QStringLiteral("等级："));
    lookup("BoxColor", QStringLiteral("颜色："));
    lookup("ComboBox2", QStringLiteral("默认厂商："));
    lookup("BoxStock1", QStringLiteral("默认仓库："));
    // Twelve fields come before this one, so it starts a new row and shares it with its amount and
    // rate; the two rebate groups follow in the same way.
    fixed("BoxDispatchFlag", QStringLiteral("提成方式："), modes);
    edit("Edit5", QStringLiteral("提成金额："));
    edit("Edit6", QStringLiteral("提成比例："));
    fixed("BoxPRebatesFlag", QStringLiteral("采购返利："), modes);
    edit("Edit24", QStringLiteral("返利金额："));
    edit("Edit25", QStringLiteral("返利比例："));
    fixed("BoxSRebatesFlag", QStringLiteral("批发返利："), modes);
    edit("Edit26", QStringLiteral("返利金额："));
    edit("Edit27", QStringLiteral("返利比例："));
    edit("Edit28", QStringLiteral("保修期(天)"));
    edit("Edit23", QStringLiteral("适用机型："));
    edit("Edit7", QStringLiteral("条码："));
    edit("Edit8", QStringLiteral("备注："));
    // Closes a row that is only partly filled. The 25 fields fill rows 0 to 7 and leave the remark
    // alone in row 8, so the check boxes start in row 9 and do not lie over it.
    if (col != 0) {
        col = 0;
        ++row;
    }
    auto *flags = new QGridLayout;
    int i = 0;
    for (const auto &[name, caption] :
         {std::pair{"CheckBox2", "需拉货标志"}, std::pair{"CheckBox3", "需送货标志"}, std::pair{"CheckBox7", "需安装标志"},
          std::pair{"CheckBox9", "赠品标志"}, std::pair{"CheckBox1", "拆卸组装标志"},
          std::pair{"CheckBox6", "允许负库存标志"}, std::pair{"CheckBox10", "序列号管理标志"},
          std::pair{"CheckBox5", "停用标志"}}) {
        auto *b = new QCheckBox(QString::fromUtf8(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        // Four to a row: the fifth box, with i at 4, goes to row 1, column 0.
        flags->addWidget(b, i / 4, i % 4);
        ++i;
    }
    grid->addLayout(flags, row++, 0, 1, 6);
    m_updateLog = new QLabel(page);
    m_updateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    grid->addWidget(m_updateLog, row, 0, 1, 6);

    // Connected after the items are in, so filling the lists does not set this off. The signal
    // comes just when the index changes, and showRecord therefore applies the modes once more
    // itself.
    for (const ModePair &p : kModePairs) {
        auto *mode = page->findChild<QComboBox *>(QString::fromLatin1(p.mode));
        connect(mode, &QComboBox::currentIndexChanged, this, [this, mode] { applyAmountOrRate(mode); });
    }
    // Leaving a number box repairs what cannot be one.
    for (const Bound &b : kBound) {
        // The kind comes from the column, and just numbers and wholes are repaired. Setting the
        // text from code does not raise editingFinished again, so the handler does not call
        // itself. saveRecord runs the same repair for a box that still has the focus.
        const GoodsKind kind = goodsKindOf(QString::fromLatin1(b.column));
        if (kind != GoodsKind::Number && kind != GoodsKind::Whole)
            continue;
        // The price page's boxes are made later; they are connected there.
        if (auto *e = page->findChild<QLineEdit *>(QString::fromLatin1(b.control))) {
            const QString column = QString::fromLatin1(b.column);
            connect(e, &QLineEdit::editingFinished, this, [e, kind, column] { e->setText(numberText(kind, column, e->text())); });
        }
    }
    return page;
}

QWidget *GoodsEditor::buildPricePage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    const std::pair<const char *, const char *> boxes[] = {
        {"Edit9", "参考进价："},    {"Edit10", "参考售价："}, {"Edit11", "最高进价："},   {"Edit12", "最低售价："},
        {"Edit13", "批发价1："},    {"Edit14", "批发价2："},  {"Edit15", "批发价3："},    {"Edit16", "批发价4："},
        {"Edit18", "批发价5："},    {"Edit20", "保内价："},   {"Edit21", "厂商配送价："}, {"Edit22", "物流配送价："},
        {"Edit29", "下乡补贴："},   {"Edit30", "换新补贴："}, {"Edit17", "节能补贴："},   {"Edit31", "预警天数："},
    };
    int i = 0;
    for (const auto &[name, caption] : boxes) {
        // Starts with 0 so that the box holds a number before a record is shown.
        auto *e = new QLineEdit(QStringLiteral("0"), page);
        e->setObjectName(QString::fromLatin1(name));
        grid->addWidget(new QLabel(QString::fromUtf8(caption), page), i / 2, (i % 2) * 2);
        grid->addWidget(e, i / 2, (i % 2) * 2 + 1);
        ++i;
        // Finds the column by its control, the other way round from the rest of the code, since
        // the repair needs the column's kind. A box added to the list above needs its line in
        // kBound, or its column stays empty.
        QString column;
        for (const Bound &b : kBound)
            if (QLatin1String(b.control) == QLatin1String(name))
                column = QString::fromLatin1(b.column);
        const GoodsKind kind = goodsKindOf(column);
        connect(e, &QLineEdit::editingFinished, this, [e, kind, column] { e->setText(numberText(kind, column, e->text())); });
    }
    // The hint goes below the last row, also for an odd number of boxes. Sixteen boxes fill rows 0
    // to 7 and (16 + 1) / 2 gives row 8; seventeen would fill row 8 too and give row 9.
    grid->addWidget(new QLabel(QStringLiteral("提示：下乡补贴和换新补贴均为补贴的上限金额"), page), (i + 1) / 2, 0, 1, 4);
    grid->setRowStretch((i + 1) / 2 + 1, 1);
    return page;
}

QWidget *GoodsEditor::buildCustomPage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    for (int i = 1; i <= 5; ++i) {
        auto *e = new QLineEdit(page);
        // Makes the names ZDY1 to ZDY5, which kBound and the third tab chain spell out. The grid
        // row is one less than the number, and the stretch goes to row 5 below them.
        e->setObjectName(QStringLiteral("ZDY%1").arg(i));
        grid->addWidget(new QLabel(QStringLiteral("产品自定义%1：").arg(i), page), i - 1, 0);
        grid->addWidget(e, i - 1, 1);
    }
    grid->setRowStretch(5, 1);
    return page;
}

QWidget *GoodsEditor::buildStorePage()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    auto *area = new QToolButton(page);
    area->setObjectName(QStringLiteral("SpeedButtonArea"));
    area->setText(QStringLiteral("选择仓位"));
    connect(area, &QToolButton::clicked, this, [this] { chooseStorageArea(); });
    bar->addWidget(area);
    bar->addStretch();
    v->addLayout(bar);
    // This row set feeds the grid and is also one of the detail lists that saveRequest sends, so
    // what is typed into the grid is what gets saved.
    m_stores = new RowSet(this);
    m_stores->setObjectName(QStringLiteral("ClientDataSet2"));
    m_storeGrid = new DataGrid(page);
    m_storeGrid->setObjectName(QStringLiteral("DBGridEh2"));
    m_storeGrid->setRowSet(m_stores);
    // Just the two limits can be typed. The stock is shown and the storage area is set through its
    // chooser. The column order counts: the total's caption below goes to column 0 and the double
    // click tests for column 3.
    m_storeGrid->setColumns(frames::gridColumns({
        {.field = "by_storetype", .title = "属性1", .width = 50, .footer = FooterKind::Text},
        {.field = "by_companyflag", .title = "属性2", .width = 60},
        {.field = "by_store", .title = "仓库", .width = 140},
        {.field = "by_storearea", .title = "仓位", .width = 100},
        {.field = "stock", .title = "库存", .width = 70, .display = Display::Number, .footer = FooterKind::Sum},
        {.field = "maxstock", .title = "最大库存", .width = 70, .display = Display::Number, .footer = FooterKind::Sum,
         .editable = true},
        {.field = "minstock", .title = "最小库存", .width = 70, .display = Display::Number, .footer = FooterKind::Sum,
         .editable = true},
    }));
    m_storeGrid->setColumnFooter(0, FooterKind::Text, QStringLiteral("合计"));
    m_storeGrid->setEditable(true);
    m_storeGrid->setTitleClickSort(false);
    connect(m_storeGrid->view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        // Column 3 is by_storearea. A column put in before it would move this number.
        if (i.column() == 3)
            chooseStorageArea();
    });
    v->addWidget(m_storeGrid, 1);
    return page;
}

QWidget *GoodsEditor::buildPartsPage()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    // Like the stores, this row set is both the grid's data and a detail list of the save.
    m_parts = new RowSet(this);
    m_parts->setObjectName(QStringLiteral("ClientDataSet3"));
    m_partGrid = new DataGrid(page);
    m_partGrid->setObjectName(QStringLiteral("DBGridEh3"));
    auto *menu = new QMenu(page);
    menu->setObjectName(QStringLiteral("PopupMenu3"));
    for (const auto &[name, caption, key, slot] :
         {std::tuple{"MenuItem1", "新增", QKeySequence(Qt::CTRL | Qt::Key_N), &GoodsEditor::addParts},
          std::tuple{"MenuItem5", "删除", QKeySequence(Qt::CTRL | Qt::Key_D), &GoodsEditor::removePart},
          std::tuple{"MenuItem6", "全部删除", QKeySequence(Qt::SHIFT | Qt::Key_Delete), &GoodsEditor::removeAllParts}}) {
        QAction *a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // The shortcut works while the focus is in the widget that owns the action or in one of
        // its children. The action is therefore added to the grid as well as to the menu; with the
        // menu alone, the keys would not work in the grid.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_partGrid->addAction(a);
        connect(a, &QAction::triggered, this, slot);
    }
    for (const auto &[name, caption, slot] : {std::tuple{"SpeedButton4", "新增", &GoodsEditor::addParts},
                                               std::tuple{"SpeedButton8", "删除", &GoodsEditor::removePart}}) {
        auto *b = new QToolButton(page);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(caption));
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
    }
    bar->addStretch();
    v->addLayout(bar);
    m_partGrid->setRowSet(m_parts);
    // The quantity is the one column open to typing. The others describe the part and are copied
    // from the goods chooser by addParts.
    m_partGrid->setColumns(frames::gridColumns({
        {.field = "by_goodsno", .title = "编号", .width = 90},
        {.field = "by_goodsname", .title = "名称", .width = 140},
        {.field = "by_goodsmodal", .title = "规格", .width = 100},
        {.field = "by_goodsunit", .title = "单位", .width = 50},
        {.field = "qty", .title = "额定数量", .width = 70, .display = Display::Number, .footer = FooterKind::Sum,
         .editable = true},
    }));
    m_partGrid->setColumnFooter(0, FooterKind::Text, QStringLiteral("合计"));
    m_partGrid->setEditable(true);
    m_partGrid->setTitleClickSort(false);
    m_partGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives the point in the viewport's coordinates, so it is mapped from the
    // viewport and not from the view, which would shift the menu by the height of the header.
    connect(m_partGrid->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_partGrid->view()->viewport()->mapToGlobal(p)); });
    v->addWidget(m_partGrid, 1);
    return page;
}

QWidget *GoodsEditor::buildPicturePage()
{
    // The call also sets m_picture, which isChanged, showRecord and the save use without a test.
    // The page therefore has to be built before any of them runs.
    return frames::picturePage(this, kGoodsPicture, QStringLiteral("goods.jpg"),
                               {"SpeedButton5", "SpeedButton6", "SpeedButton7"}, &m_picture);
}

// ---------------------------------------------------------------- values

GoodsRecord GoodsEditor::record() const
{
    GoodsRecord r;
    // Reads the controls into a text per column. The order of the casts matters: a PickerCombo is
    // also a QComboBox, as rowValues relies on, and has to be caught first or its id would be read
    // as item data. A column whose control is not found gets an empty text.
    for (const Bound &b : kBound) {
        const QString column = QString::fromLatin1(b.column);
        QWidget *w = findChild<QWidget *>(QString::fromLatin1(b.control));
        QString v;
        if (auto *p = qobject_cast<PickerCombo *>(w)) {
            // An id of 0 means nothing chosen and is kept as "0". The producing area has no id, so
            // its text is taken.
            v = column == QLatin1String("producingarea") ? p->currentText() : QString::number(p->chosenId());
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            v = e->text();
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            v = c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // No selection gives an empty text and not "0", because 0 is the value of a real item
            // in these lists.
            v = c->currentIndex() < 0 ? QString() : QString::number(c->currentData().toInt());
        }
        r.insert(column, v);
    }
    return r;
}

// The reverse of record. The lookup texts are keyed by the id column and are used just for an id
// other than 0. Changing a mode list here sets off applyAmountOrRate at once, but the amount and
// rate come later in kBound and so end up with their stored values.
void GoodsEditor::setRecord(const GoodsRecord &r, const QHash<QString, QString> &lookupTexts)
{
    for (const Bound &b : kBound) {
        const QString column = QString::fromLatin1(b.column);
        const QString v = r.value(column);
        QWidget *w = findChild<QWidget *>(QString::fromLatin1(b.control));
        if (auto *p = qobject_cast<PickerCombo *>(w)) {
            if (column == QLatin1String("producingarea"))
                p->setChosen(0, v);
            else
                p->setChosen(v.toLongLong(), v.toLongLong() != 0 ? lookupTexts.value(column) : QString());
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(v);
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            c->setChecked(v == QLatin1String("1"));
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // An empty text clears the selection. A value with no item does the same, because
            // findData then answers -1.
            c->setCurrentIndex(v.isEmpty() ? -1 : c->findData(v.toInt()));
        }
    }
}

// Starts from a blank record and replaces the columns that the list really has, so a column the
// list does not carry keeps its blank value. The texts for the lookup boxes are gathered when the
// caller passes a place for them; the snapshot of a copy needs none.
GoodsRecord GoodsEditor::rowRecord(int row, QHash<QString, QString> *lookupTexts) const
{
    GoodsRecord r = blankGoods(0);
    for (const GoodsColumn &c : goodsColumns()) {
        const QString col = QString::fromLatin1(c.column);
        if (m_rows->fieldIndex(col) >= 0)
            r[col] = recordText(c.kind, m_rows->value(row, col));
    }
    if (lookupTexts)
        for (const Lookup &l : kLookups)
            lookupTexts->insert(QString::fromLatin1(l.column), m_rows->fieldIndex(QString::fromLatin1(l.display)) >= 0
                                                                   ? m_rows->value(row, QString::fromLatin1(l.display)).toString()
                                                                   : QString());
    return r;
}

// The store list counts just for an existing goods. For a new one loadGrids itself appends a row
// per store, which would make an untouched record look changed. The parts count in both cases,
// since nothing is put there without the user. saveRecord compares with the raw snapshot instead.
bool GoodsEditor::isChanged() const
{
    // The snapshot as the mode lists show it: a value the mode closes, shown as 0, is no change.
    return !sameGoods(record(), withModeValues(m_snapshot)) || m_picture->changed() ||
           (m_editMode == 1 && m_stores->hasChanges()) || m_parts->hasChanges();
}

// ---------------------------------------------------------------- showing

void GoodsEditor::prepare()
{
    setSaveRights(HasRight(QStringLiteral("2200203")), HasRight(QStringLiteral("2200204")));
    // The preset class is looked up for its name, which the class box has to show beside the id.
    // If the query finds no row, the id goes back to 0 and a new record starts without a class.
    if (m_presetClass > 0) {
        RowSet rs;
        OpenQuery(rs, queryRequest(0, 0, 28, 1, QStringLiteral("(goodstypeid=%1)").arg(m_presetClass)));
        m_presetClassName = rs.isEmpty() ? QString() : rs.value(0, u"name").toString();
        if (rs.isEmpty())
            m_presetClass = 0;
    }
}

// Mode 1 fills the controls from the current list row. Mode 2 leaves the controls as they stand
// and renews the id, the snapshot and the line of the last change. Mode 0 starts a new record,
// blank or as a copy. The grids, the mode boxes and the focus follow in all three cases.
void GoodsEditor::showRecord(int mode)
{
    m_addKeys.clear(); // a name whose add was lost is not the next record's
    const bool haveRow = m_rows && m_rows->isActive() && m_rows->currentRow() >= 0;
    if (mode == 1 && haveRow) {
        QHash<QString, QString> texts;
        const GoodsRecord r = rowRecord(m_rows->currentRow(), &texts);
        setRecord(r, texts);
        m_picture->load(m_rows->fieldValue(u"goodsid").toLongLong());
    }
    if ((mode == 1 || mode == 2) && haveRow) {
        m_goodsId = m_rows->fieldValue(u"goodsid").toLongLong();
        // Read back from the controls and not from the row, so later comparisons see values in the
        // same form. It has to come before the modes are applied further down, so the snapshot
        // keeps a stored amount or rate that its mode closes.
        m_snapshot = record();
        // A list without the column gives an invalid value, whose text is empty. A real date and
        // time is formatted, and anything else is shown as its own text.
        const QVariant at = m_rows->fieldIndex(u"updatetime") >= 0 ? m_rows->fieldValue(u"updatetime") : QVariant();
        const QString when = at.typeId() == QMetaType::QDateTime
                                 ? at.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                 : at.toString();
        const QString who = m_rows->fieldIndex(u"by_updateop") >= 0 ? m_rows->fieldValue(u"by_updateop").toString() : QString();
        m_updateLog->setText(who + QStringLiteral("最后更新于") + when);
    }
    if (mode == 0) {
        if (m_copy->isChecked() && haveRow) {
            // A copy: the controls keep what they show but the code; the snapshot is the
            // record just saved, so only what the user changes next counts.
            findChild<QLineEdit *>(QStringLiteral("Edit2"))->clear();
            m_snapshot = rowRecord(m_rows->currentRow(), nullptr);
            // Matches the code box just cleared; otherwise the missing code would count as a
            // change of the user's.
            m_snapshot[QStringLiteral("tablecode")] = QString();
        } else {
            // The class name is passed along because setRecord cannot derive it from the id. With
            // no preset class the id is 0 and the name is not used.
            setRecord(blankGoods(m_presetClass), {{QStringLiteral("goodstypeid"), m_presetClassName}});
            m_autoCode->setChecked(true);
            m_picture->clear();
            m_snapshot = record();
        }
        // Both have to be set before loadGrids: it queries by this id and adds the list of stores
        // when the edit mode is 0.
        m_goodsId = 0;
        m_editMode = 0;
    }
    m_updateLog->setVisible(mode != 0);
    loadGrids();
    // Needed even after setRecord, because a list whose index did not change sent no signal, and
    // because setRecord wrote the stored values into closed boxes after the signal.
    for (const ModePair &p : kModePairs)
        applyAmountOrRate(findChild<QComboBox *>(QString::fromLatin1(p.mode)));
    if (auto *full = findChild<QLineEdit *>(QStringLiteral("Edit1"))) {
        full->setFocus();
        full->end(false);
    }
}

// Finds the row of kModePairs by the list's object name and opens at most one of its two boxes.
// With mode 1 the amount can be typed and the rate becomes a read-only 0; mode 2 does the reverse,
// and mode 0 closes both. With nothing selected both boxes stay as they are.
void GoodsEditor::applyAmountOrRate(QComboBox *mode)
{
    for (const ModePair &p : kModePairs) {
        if (mode->objectName() != QLatin1String(p.mode))
            continue;
        if (mode->currentIndex() < 0)
            return;
        const int m = mode->currentData().toInt();
        auto *amount = findChild<QLineEdit *>(QString::fromLatin1(p.amount));
        auto *rate = findChild<QLineEdit *>(QString::fromLatin1(p.rate));
        for (auto [box, open] : {std::pair{amount, m == 1}, std::pair{rate, m == 2}}) {
            if (!open)
                box->setText(QStringLiteral("0"));
            box->setReadOnly(!open);
            // The closed box takes the button colour, so the user sees that it cannot be typed
            // into.
            box->setBackgroundRole(open ? QPalette::Base : QPalette::Button);
        }
    }
}

// Fills both grids for the goods in m_goodsId. For a new goods it also appends a row for each
// store in use, so the limits can be entered before the goods exists.
void GoodsEditor::loadGrids()
{
    const QString own = QStringLiteral(" a.goodsid=") + QString::number(m_goodsId);
    // Query 240: every store, whatever the operator's own stores are.
    const QVariantList storesRequest = queryRequest(0, 0, 37, 1, own), partsRequest = queryRequest(0, 0, 38, 1, own),
                       everyStore = queryRequest(0, 0, 240, 1, QStringLiteral(" useflag=0"));
    // The goods' stores, its parts and, for a new goods, every store wait for no answer
    // of one another.
    QList<ListRead> reads{queryRead(storesRequest), queryRead(partsRequest)};
    if (m_editMode == 0)
        reads << queryRead(everyStore);
    // Holds the reads under way until the end of the method. The OpenQuery calls below use the
    // same request variables, so a changed condition goes to both.
    const ReadAhead ahead(std::move(reads));
    ClearGridSort(*m_stores);
    m_stores->disableControls();
    OpenQuery(*m_stores, storesRequest);
    // The rows can be appended just when the query above has opened the set, since it also brings
    // the columns.
    if (m_editMode == 0 && m_stores->isActive()) {
        // Every store in use, whatever the operator's own stores are.
        RowSet all;
        OpenQuery(all, everyStore);
        for (int r = 0; r < all.rowCount(); ++r) {
            const int row = m_stores->appendRow();
            m_stores->setValue(row, u"storeid", all.value(r, u"storeid"));
            m_stores->setValue(row, u"by_store", all.value(r, u"name"));
            // The list of stores carries the bare flags, so their texts are made here; the set's
            // own rows come with these columns from the query.
            m_stores->setValue(row, u"by_storetype", storeTypeText(all.value(r, u"typeflag")));
            m_stores->setValue(row, u"by_companyflag", companyText(all.value(r, u"companyflag")));
            // The stock is the ledger's: a new row sends its limits only.
            m_stores->setValue(row, u"maxstock", 0);
            m_stores->setValue(row, u"minstock", 0);
        }
        if (!m_stores->isEmpty())
            m_stores->setCurrentRow(0);
    }
    m_stores->enableControls();
    ClearGridSort(*m_parts);
    m_parts->disableControls();
    OpenQuery(*m_parts, partsRequest);
    m_parts->enableControls();
}

// ---------------------------------------------------------------- lookups

void GoodsEditor::chooseClass()
{
    const frames::TreeKindInfo *kind = frames::treeKindInfo(28);
    if (!kind)
        return;
    // A copy, so the changed caption stays with this dialog and does not reach the shared entry.
    frames::TreeKindInfo k = *kind;
    k.caption = QStringLiteral("产品分类");
    frames::CategoryTreeForm tree(k, true, this);
    RunDialog(&tree);
    if (!tree.confirmed() || tree.pickedId() < 1) // the root "全部" is no class
        return;
    // Id and name are set together, as the box shows the one and record reads the other. The focus
    // then goes to the field that follows the class in the tab chain.
    findChild<PickerCombo *>(QStringLiteral("BoxType"))->setChosen(tree.pickedId(), tree.pickedName());
    findChild<QWidget *>(QStringLiteral("BoxProducingarea"))->setFocus();
}

void GoodsEditor::chooseModel()
{
    // The label takes no focus: a brand typed and not picked is settled first (offered as a
    // new one), never left out of the models' filter.
    if (!frames::settlePickers(this))
        return;
    auto *brand = findChild<PickerCombo *>(QStringLiteral("BoxBand"));
    // The chooser starts with the brand now in the box; an id of 0 means no brand is chosen. The
    // row set read below belongs to the chooser, so the values have to be taken while this pointer
    // still holds it.
    const std::unique_ptr<QWidget> chooser = frames::runRegisteredForm(
        this, QStringLiteral("TForm_AA_RepairGoodsModal_Select1"),
        {{QStringLiteral("FilterRepairTypeId"), 0}, {QStringLiteral("FilterBrandId"), brand->chosenId()}},
        QStringLiteral("选择机器型号"));
    if (!chooser || !chooser->property("Confirmed").toBool())
        return;
    const RowSet *rows = chooser->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows || rows->currentRow() < 0)
        return;
    findChild<QLineEdit *>(QStringLiteral("Edit4"))->setText(rows->fieldValue(u"name").toString());
    // The brand follows the model, even when another one was chosen before, so the two fit
    // together. The focus goes on to the unit, the next field after the model.
    brand->setChosen(rows->fieldValue(u"brandid").toLongLong(), rows->fieldValue(u"by_brand").toString());
    findChild<QWidget *>(QStringLiteral("BoxUnit"))->setFocus();
}

// Called when the user leaves a lookup box with a name that was not picked. It looks for the exact
// name, asks whether to add it, checks the right, inserts it and chooses the new row by the id in
// the answer. A name that already exists, or a No, empties the box.
void GoodsEditor::addOnTheFly(PickerCombo &box)
{
    const Lookup *l = lookupOf(box.objectName());
    if (!l || !l->table) {
        box.setChosen(0, QString());
        return;
    }
    const QString typed = box.currentText();
    const PickerProfile p = profileOf(box.objectName());
    RowSet same;
    // The name goes through SqlLiteral, so a quote typed in it stays part of the text. The query
    // is the one the box itself lists from.
    OpenQuery(same, queryRequest(0, 0, p.query, 1, QStringLiteral(" a.name=") + SqlLiteral(typed)));
    // A name of the list typed but not picked is not taken.
    if (!same.isEmpty() || !AskYesNo(this, QString::fromUtf16(l->question))) {
        box.setChosen(0, QString());
        return;
    }
    if (!HasRight(QString::fromLatin1(l->right))) {
        ShowMessage(this, kNoRightText);
        return;
    }
    const QString table = QString::fromLatin1(l->table);
    // The key is held per box and outlives this call, until showRecord clears the keys for the
    // next record.
    const frames::WriteAnswer a = frames::callServer(m_addKeys[box.objectName()], [&](AppSrvDisp &d, QVariant &res) {
        // The columns and the values are two lists in the same order: name, then namecode, which
        // is worked out from the typed name. The condition on the name and the key column go along
        // in the same request.
        QVariant in = requestOf({table, QStringLiteral("name,namecode"),
                                 SqlLiteral(typed) + QLatin1Char(',') + SqlLiteral(GetNameCode(typed)),
                                 QStringLiteral("name=") + SqlLiteral(typed), QString::fromUtf16(l->caption),
                                 QString::fromLatin1(l->key), QString()});
        return d.AA_Insert1(in, res);
    });
    clientContext().lastSrvResult = a.ok ? 0 : 1;
    // Without success the id stays 0, and the last line then empties the box, so it does not show
    // a name that has no id behind it.
    const qint64 id = a.ok ? a.number(1) : 0;
    frames::reportWrite(this, a, frames::kSaveFailed);
    box.setChosen(id, id != 0 ? typed : QString());
}

// ---------------------------------------------------------------- grids

void GoodsEditor::addParts()
{
    const std::unique_ptr<QWidget> picker =
        frames::runRegisteredForm(this, QStringLiteral("TForm_AA_GoodsItem_Select1"), {}, QStringLiteral("选择产品"));
    if (!picker || !picker->property("picked").toBool() || !m_parts->isActive())
        return;
    RowSet *rows = picker->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows)
        return;
    // Set before the rows are read, while the chooser still exists.
    picker->setProperty("followStock", false);
    m_parts->disableControls();
    for (int r = 0; r < rows->rowCount(); ++r) {
        // Takes the ticked rows, not the current one, so several parts can be added in one go.
        if (!rows->value(r, u"selectflag").toBool())
            continue;
        const qint64 id = rows->value(r, u"goodsid").toLongLong();
        bool listed = false;
        // Skips goods that are in the list already. The row count is asked anew for each
        // candidate, so a part appended a moment ago is found as well and the same goods cannot
        // get in twice.
        for (int p = 0; p < m_parts->rowCount() && !listed; ++p)
            listed = m_parts->value(p, u"goodsid2").toLongLong() == id;
        if (listed)
            continue;
        const int row = m_parts->appendRow();
        m_parts->setValue(row, u"goodsid2", id);
        m_parts->setValue(row, u"by_goodsno", rows->value(r, u"tablecode"));
        m_parts->setValue(row, u"by_goodsname", rows->value(r, u"name"));
        m_parts->setValue(row, u"by_goodsmodal", rows->value(r, u"goodsmodal"));
        m_parts->setValue(row, u"by_goodsunit", rows->value(r, u"by_goodsunit"));
        // Starts at 1; the user can change it in the grid.
        m_parts->setValue(row, u"qty", 1);
    }
    m_parts->enableControls();
}

void GoodsEditor::removePart()
{
    if (m_parts->isEmpty() || !AskYesNo(this, QStringLiteral("是否确定删除？")))
        return;
    // With no current row the index is -1, and qMax turns it into 0, so the first row goes. The
    // test above has made sure there is one.
    m_parts->deleteRow(qMax(0, m_parts->currentRow()));
}

void GoodsEditor::removeAllParts()
{
    if (m_parts->isEmpty() || !AskYesNo(this, frames::kAskDeleteAll))
        return;
    m_parts->disableControls();
    // Deletes from the front until none is left, because the rows behind move up after each
    // deletion.
    while (!m_parts->isEmpty())
        m_parts->deleteRow(0);
    m_parts->enableControls();
}

void GoodsEditor::chooseStorageArea()
{
    // The storage areas offered depend on the store, so a row without a store id opens nothing.
    if (m_stores->isEmpty() || m_stores->currentRow() < 0 || m_stores->fieldValue(u"storeid").toLongLong() <= 0)
        return;
    const std::unique_ptr<QWidget> picker = frames::runRegisteredForm(
        this, QStringLiteral("TForm_AA_Storearea_Select1"),
        {{QStringLiteral("storeId"), m_stores->fieldValue(u"storeid")}}, QStringLiteral("选择仓位"));
    // The chooser answers its chosen row as a property (its row set has no object name).
    const QVariantMap chosen = frames::chosenRowOf(picker.get());
    // An answer without a valid id, as when nothing was chosen, leaves the row's present area
    // alone.
    if (chosen.value(QStringLiteral("storeareaid")).toLongLong() <= 0)
        return;
    const int row = m_stores->currentRow();
    // The id and the shown name are written as a pair; one without the other would show an area
    // that is not the one stored.
    m_stores->setValue(row, u"storeareaid", chosen.value(QStringLiteral("storeareaid")));
    m_stores->setValue(row, u"by_storearea", chosen.value(QStringLiteral("name")));
}

// ---------------------------------------------------------------- Enter

bool GoodsEditor::takesEnter(QWidget *w) const { return !qobject_cast<PickerCombo *>(w); }

void GoodsEditor::enterPressed(QWidget *w)
{
    // The code box lies above the pages and the next field, Edit3, on the first of them. That page
    // is brought to the front first, or the focus would go to a field that is not in view.
    if (w->objectName() == QLatin1String("Edit2"))
        m_pages->setCurrentIndex(0);
    // These fields were given the event filter in build but no place in the Enter chain. Edit31
    // and ZDY5 end their tab chains; going on from them would lead out of the page.
    if (chainIndex(w) < 0) {
        // The price and custom pages: on along the tab order, the last box stays.
        if (w->objectName() != QLatin1String("Edit31") && w->objectName() != QLatin1String("ZDY5"))
            w->nextInFocusChain()->setFocus();
        return;
    }
    nextInChain(w);
}

// ---------------------------------------------------------------- saving

bool GoodsEditor::saveRecord(int mode)
{
    // What leaving the number boxes would repair.
    for (const Bound &b : kBound) {
        const QString column = QString::fromLatin1(b.column);
        const GoodsKind kind = goodsKindOf(column);
        if (kind == GoodsKind::Number || kind == GoodsKind::Whole)
            if (auto *e = findChild<QLineEdit *>(QString::fromLatin1(b.control)))
                e->setText(numberText(kind, column, e->text()));
    }
    // Read after the repair above, so the check, the comparison and the request work on the same
    // numbers that the boxes now show.
    const GoodsRecord now = record();
    const GoodsCheck check = checkGoods(now, mode, m_autoCode->isChecked());
    if (!check.message.isEmpty()) {
        ShowMessage(this, check.message);
        // The check names the control and its page, so a faulty value on a hidden page is brought
        // into view.
        focusControl(check.control, check.page);
        return false;
    }
    if (mode != 0) {
        // The id is taken again from the list's current row, so the update goes to the row the
        // list stands on.
        if (m_rows && m_rows->currentRow() >= 0)
            m_goodsId = m_rows->fieldValue(u"goodsid").toLongLong();
        // Nothing to send counts as a successful save: no request goes out and the list row stays
        // as it is.
        if (sameGoods(now, m_snapshot) && !m_picture->changed() && !m_stores->hasChanges() && !m_parts->hasChanges())
            return true;
    }
    frames::RecordSaveAnswer answer;
    // On failure the method ends before the changes are accepted, so the picture, the grids and
    // the snapshot keep their state and the user can save again.
    if (!sendRecordSave(saveRequest(mode, now), &answer)) {
        focusControl(QStringLiteral("Edit2"), -1);
        return false;
    }
    // The same test as in saveRequest, and the two have to stay alike: it tells whether the answer
    // brings a code to show. It is made on the values read before the save, as the code box is
    // filled a few lines on.
    const bool drawn = mode == 0 && now.value(QStringLiteral("tablecode")).isEmpty() && m_autoCode->isChecked();
    m_picture->saved(mode, answer.pictureId);
    if (mode == 0) {
        // Has to be set before rowValues, which writes this id into the list row.
        m_goodsId = answer.id;
        if (drawn)
            findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(answer.code);
    }
    // Accepted just after the server has taken them. From here on the rows count as unchanged and
    // are not sent again by the next save.
    m_stores->acceptChanges();
    m_parts->acceptChanges();
    // The controls are read once more because the drawn code is in its box by now. The row is
    // written before the editor goes on, since a copy takes its snapshot from the current list
    // row.
    writeIntoCallerRow(mode, rowValues(mode, record(), drawn ? answer.code : QString()));
    showAfterSave(mode);
    return true;
}

// Collects what the save sends without changing the editor. A new goods gets a create and a master
// request; an existing one gets an update with the changed columns. The two grids and the picture
// go along in both cases.
frames::RecordSave GoodsEditor::saveRequest(int mode, const GoodsRecord &r) const
{
    const QString op = QString::number(clientContext().currentStaffId());
    const QString stamp = workstationStamp();
    // Each grid is named with its key column and its table.
    frames::RecordSave save{.mode = mode,
                            .recordId = m_goodsId,
                            .details = {{m_stores, QStringLiteral("partstoreid"), QStringLiteral("aa_partstore")},
                                        {m_parts, QStringLiteral("dismountingconfigid"),
                                         QStringLiteral("aa_dismountingconfig")}},
                            .picture = m_picture.get()};
    if (mode == 0) {
        // A typed code, or an unticked box, sends "0" and the record keeps the code from the
        // controls.
        const bool drawn = r.value(QStringLiteral("tablecode")).isEmpty() && m_autoCode->isChecked();
        save.create = requestOf({drawn ? "1" : "0", QString::number(kGoodsCodes), op});
        const GoodsLists lists = goodsInsertLists(r, m_autoCode->isChecked(), stamp, clientContext().currentStaffId());
        save.master = requestOf({"aa_goods", lists.columns, lists.values, goodsDuplicateCondition(r, nullptr), "编号",
                                 "goodsid", "0", QString()});
        return save;
    }
    QString set = goodsSetList(r, m_snapshot, stamp, clientContext().currentStaffId());
    // A new picture alone still updates the record: its stamps.
    const bool pictureChanged = m_picture->changed();
    // goodsSetList compares the controls with the snapshot and so finds nothing when just the
    // picture has changed.
    if (set.isEmpty() && pictureChanged)
        set = QStringLiteral("updatetime=") + SqlLiteral(stamp) + QStringLiteral(",updateopid=") + op;
    const QString own = QStringLiteral("goodsid=") + QString::number(m_goodsId);
    save.update = requestOf({"aa_goods", set, own, goodsDuplicateCondition(r, &m_snapshot), own, "goodsid",
                             QString::number(m_goodsId), QString()});
    // False when only the grids were changed; the details then go without an update of the goods
    // row.
    save.masterChanged = !set.isEmpty() || pictureChanged;
    return save;
}

// Turns the record's texts back into typed values for the caller's list row, the reverse of
// rowRecord, and adds what the controls do not hold: the id, the name code, the lookup names and
// the last change.
QVector<QPair<QString, QVariant>> GoodsEditor::rowValues(int mode, const GoodsRecord &r, const QString &code) const
{
    QVector<QPair<QString, QVariant>> out;
    // A new list row starts unticked. An existing one keeps its tick, because the column is not
    // written for it.
    if (mode == 0)
        out.append({QStringLiteral("selectflag"), false});
    out.append({QStringLiteral("goodsid"), m_goodsId});
    for (const GoodsColumn &c : goodsColumns()) {
        const QString col = QString::fromLatin1(c.column);
        const QString v = r.value(col);
        switch (c.kind) {
        case GoodsKind::Flag:
            out.append({col, v == QLatin1String("1")});
            break;
        case GoodsKind::Lookup:
            // Nothing chosen goes into the row as null and not as 0: "0" gives null, "12" gives
            // 12. recordText turns the null into "0" again when the row is next read.
            out.append({col, v.toLongLong() == 0 ? QVariant() : QVariant(v.toLongLong())});
            break;
        case GoodsKind::FixedList:
        case GoodsKind::Whole:
            // An empty text becomes null here, so a fixed list without a choice stays apart from
            // the item with value 0.
            out.append({col, v.isEmpty() ? QVariant() : QVariant(v.toLongLong())});
            break;
        case GoodsKind::Number: {
            double d = 0;
            frames::toNumber(v, &d);
            out.append({col, d});
            break;
        }
        default:
            out.append({col, v});
        }
    }
    // The code is empty unless the server drew one in this save; a typed code comes through the
    // columns above.
    if (!code.isEmpty())
        out.append({QStringLiteral("tablecode"), code});
    out.append({QStringLiteral("namecode"), GetNameCode(r.value(QStringLiteral("name")))});
    // The names are taken from the boxes, so the list shows them without a new query. The lookup
    // boxes are found as plain combo boxes, since just their text is needed.
    for (const Lookup &l : kLookups)
        out.append({QString::fromLatin1(l.display),
                    findChild<QComboBox *>(QString::fromLatin1(l.control))->currentText()});
    // The record's last change is the operator's, at the server's moment: the list row and
    // the change log of the editor show them as the server's stamp does (the workstation's
    // clock may be a day off; its time only when the server does not answer).
    out.append({QStringLiteral("updatetime"), serverNow().value_or(workstationNow())});
    out.append({QStringLiteral("by_updateop"), clientContext().op().name});
    return out;
}

namespace {

// Constructing this object at program start makes the editor known under its form name. The name
// has to equal the object name set in the constructor; the table and its key column are the ones
// the save requests use.
const frames::DialogRegistrar<GoodsEditor> registration(frames::recordDialogInfo(
    QStringLiteral("TForm_AA_GoodsItem_Edit"), QStringLiteral("产品资料"), QStringLiteral("aa_goods"),
    QStringLiteral("goodsid"), QStringLiteral("TForm_AA_GoodsItem")));

} // namespace

} // namespace vendrel::client::goods
