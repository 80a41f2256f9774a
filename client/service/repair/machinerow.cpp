// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_RP_Devicedetail_Edit1 ("机器资料"): one machine of a batch registration at a
// time, written into the caller's rows (nothing goes to the server but the lookups
// and the catalogue rows made from a typed name). Written by hand: its rows belong to
// the caller's grid, and its boxes are the repair lookup boxes.
//
// Rules of this file:
// - a row is written only when the brand is picked and the texts fit their columns;
// - ids are written as held, never derived from the texts;
// - a blank date writes NULL; a number field that holds no number or a negative one
//   becomes "0" when left, and again before a save, so no text reaches a number column.
#include "client/service/repair/machinerow.h"

#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/service/repair/dateedit.h"
#include "client/service/repair/lookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::repair {

// Carries one machine between three shapes: a row of the caller's RowSet, a MachineData value and
// the boxes of a form. The editor loads by reading the current row through machineOfRow into its
// boxes, and saves by settling the pickers, collecting the boxes with machineOfForm, checking the
// result and handing it to writeMachineRow. The RowSet is shared with the caller and its current
// row is the only position kept, so it is moved before a load that depends on it. Columns and
// widgets are both found by name, so the names here, in the readers and in the writers must stay
// the same. A static object registers the editor for both order kinds at program start.
QVector<FieldDesc> machineRowFields(OrderKind kind)
{
    // Only text columns carry a size; the other builders below pass 0.
    auto text = [](const char *n, int size) { return FieldDesc{QString::fromLatin1(n), FieldType::String, size}; };
    auto integer = [](const char *n) { return FieldDesc{QString::fromLatin1(n), FieldType::Integer, 0}; };
    auto number = [](const char *n) { return FieldDesc{QString::fromLatin1(n), FieldType::Float, 0}; };
    auto date = [](const char *n) { return FieldDesc{QString::fromLatin1(n), FieldType::Date, 0}; };
    auto flag = [](const char *n) { return FieldDesc{QString::fromLatin1(n), FieldType::Boolean, 0}; };
    QVector<FieldDesc> fields = {
        integer("brandid"),       text("by_brand", 50),        integer("repairtypeid"), text("by_repairtype", 50),
        integer("repairmodalid"), text("by_repairmodal", 100), text("face", 50),        text("sn1", 100),
        text("sn2", 100),         text("trouble", 500),        text("affix", 100),      integer("shopid"),
        text("by_shop", 100),     text("shopno", 50),          date("buydate"),         text("buyinvoiceno", 50),
        date("producedate"),      date("installdate"),         number("timelimit"),     number("performancepoint"),
        flag("needdelivery"),     flag("needvisit"),           flag("repeatrepair"),    integer("referbilltype"),
        integer("referbillid")};
    // Readers and writers look for this column with fieldIndex instead of asking for the order
    // kind, so both kinds of rows go through the same functions.
    if (kind == OrderKind::Installation)
        fields << text("installcontent", 500);
    return fields;
}

// Each column is read by name and converted through QVariant, so a NULL arrives as empty text, 0,
// false or an invalid date. The MachineData therefore cannot tell a NULL id from a stored 0.
MachineData machineOfRow(const RowSet &rows, int row)
{
    auto text = [&](const char16_t *f) { return rows.value(row, QStringView(f)).toString(); };
    auto id = [&](const char16_t *f) { return rows.value(row, QStringView(f)).toLongLong(); };
    auto date = [&](const char16_t *f) { return rows.value(row, QStringView(f)).toDate(); };
    auto flag = [&](const char16_t *f) { return rows.value(row, QStringView(f)).toBool(); };
    MachineData m;
    m.brandId = id(u"brandid");
    m.brand = text(u"by_brand");
    m.repairTypeId = id(u"repairtypeid");
    m.repairType = text(u"by_repairtype");
    m.repairModalId = id(u"repairmodalid");
    m.repairModal = text(u"by_repairmodal");
    m.face = text(u"face");
    m.sn1 = text(u"sn1");
    m.sn2 = text(u"sn2");
    m.trouble = text(u"trouble");
    m.affix = text(u"affix");
    m.shopId = id(u"shopid");
    m.shop = text(u"by_shop");
    m.shopNo = text(u"shopno");
    m.buyDate = date(u"buydate");
    m.buyInvoiceNo = text(u"buyinvoiceno");
    m.produceDate = date(u"producedate");
    m.installDate = date(u"installdate");
    m.timeLimit = rows.value(row, u"timelimit").toDouble();
    m.performancePoint = rows.value(row, u"performancepoint").toDouble();
    m.needDelivery = flag(u"needdelivery");
    m.needVisit = flag(u"needvisit");
    m.repeatRepair = flag(u"repeatrepair");
    m.referBillType = id(u"referbilltype");
    m.referBillId = id(u"referbillid");
    // Repair rows are built without this column, so it is asked for by index first and
    // installContent keeps its initial value there.
    if (rows.fieldIndex(u"installcontent") >= 0)
        m.installContent = text(u"installcontent");
    return m;
}

// Overwrites all the columns machineRowFields lists, the two reference columns included. A caller
// changing an existing row must therefore pass a complete MachineData: a member left at its
// initial value replaces what the row held. The row must already exist; save() appends it
// beforehand.
void writeMachineRow(RowSet &rows, int row, const MachineData &m)
{
    auto set = [&](const char16_t *f, const QVariant &v) { rows.setValue(row, QStringView(f), v); };
    // An invalid QDate becomes a null QVariant, so that a blank date reaches the row as NULL and
    // not as an invalid date value. machineOfRow turns that NULL back into an invalid QDate, so
    // the round trip keeps it blank.
    auto date = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    set(u"by_brand", m.brand);
    set(u"brandid", m.brandId);
    set(u"by_repairtype", m.repairType);
    set(u"repairtypeid", m.repairTypeId);
    set(u"by_repairmodal", m.repairModal);
    set(u"repairmodalid", m.repairModalId);
    set(u"face", m.face);
    set(u"sn1", m.sn1);
    set(u"sn2", m.sn2);
    set(u"trouble", m.trouble);
    set(u"affix", m.affix);
    set(u"by_shop", m.shop);
    set(u"shopid", m.shopId);
    set(u"shopno", m.shopNo);
    set(u"buydate", date(m.buyDate));
    set(u"buyinvoiceno", m.buyInvoiceNo);
    set(u"producedate", date(m.produceDate));
    set(u"installdate", date(m.installDate));
    set(u"timelimit", m.timeLimit);
    set(u"performancepoint", m.performancePoint);
    set(u"needdelivery", m.needDelivery);
    set(u"needvisit", m.needVisit);
    set(u"repeatrepair", m.repeatRepair);
    set(u"referbilltype", m.referBillType);
    set(u"referbillid", m.referBillId);
    // The same test as in machineOfRow: a repair row set has no such column to write to.
    if (rows.fieldIndex(u"installcontent") >= 0)
        set(u"installcontent", m.installContent);
}

// Works for forms that lack some of these widgets: a missing line edit reads as empty text, a
// missing check box as unticked, a missing date editor as no date. The installation editor has
// only CheckBox2, for example, so its needDelivery and repeatRepair come out false. The reference
// members are not filled, because no box shows them; whoever saves over an existing row has to
// bring them along.
MachineData machineOfForm(const QWidget &form, RepairLookups &l, const char *buyDate, const char *produceDate,
                          const char *installDate)
{
    auto text = [&form](const char *name) {
        const auto *e = form.findChild<QLineEdit *>(QString::fromLatin1(name));
        return e ? e->text() : QString();
    };
    auto ticked = [&form](const char *name) {
        const auto *c = form.findChild<QCheckBox *>(QString::fromLatin1(name));
        return c && c->isChecked();
    };
    auto date = [&form](const char *name) {
        // The search goes by the Qt base class and the cast is unchecked, so the names passed in
        // must belong to NullableDateEdit widgets. A plain QDateEdit under one of them would also
        // be found and then be misread.
        const auto *d =
            static_cast<const NullableDateEdit *>(form.findChild<QDateTimeEdit *>(QString::fromLatin1(name)));
        return !d || d->isBlank() ? QDate() : d->date();
    };
    MachineData m;
    // The id is the one the helper holds and the name is the text on display, read separately.
    // They belong together only once a typed name has been settled, which save() does before it
    // comes here.
    m.brandId = l.held(LookupBox::Brand);
    m.brand = l.box(LookupBox::Brand)->currentText();
    m.repairTypeId = l.held(LookupBox::RepairType);
    m.repairType = l.box(LookupBox::RepairType)->currentText();
    m.repairModalId = l.held(LookupBox::RepairModal);
    m.repairModal = l.box(LookupBox::RepairModal)->currentText();
    m.face = l.textBox(TextBox::Face)->currentText();
    m.sn1 = text("Edit4");
    m.sn2 = text("Edit9");
    // A form has either 报称故障 or 安装内容; asking the helper would make the missing box.
    if (const auto *t = form.findChild<QComboBox *>(QStringLiteral("BoxTrouble")))
        m.trouble = t->currentText();
    if (const auto *c = form.findChild<QComboBox *>(QStringLiteral("ComboBox1")))
        m.installContent = c->currentText();
    m.affix = l.textBox(TextBox::Affix)->currentText();
    m.shopId = l.held(LookupBox::Shop);
    m.shop = l.box(LookupBox::Shop)->currentText();
    m.shopNo = text("Edit5");
    m.buyInvoiceNo = text("Edit10");
    m.buyDate = date(buyDate);
    m.produceDate = date(produceDate);
    m.installDate = date(installDate);
    // The text is checked again because the exit check runs on editingFinished, which has not
    // fired if the focus never left the field. A typed "-3" or "abc" becomes "0" here and gives
    // 0.0.
    m.timeLimit = checkedNumberText(text("Edit12")).toDouble();
    m.performancePoint = checkedNumberText(text("Edit14")).toDouble();
    m.needDelivery = ticked("CheckBox1");
    m.needVisit = ticked("CheckBox2");
    m.repeatRepair = ticked("CheckBox3");
    return m;
}

// With type 7 held the condition is "a.repairtypeid=7"; with 0, no type chosen, it is empty and
// puts no limit on the list.
QString installContentCondition(qint64 repairTypeId)
{
    return repairTypeId != 0 ? QStringLiteral("a.repairtypeid=") + QString::number(repairTypeId) : QString();
}

QComboBox *installContentBox(RepairLookups &l, QWidget *parent)
{
    // The lambda keeps a reference to the lookups, so they must live as long as the list can be
    // opened. It asks for the held machine type at each refill, so changing the type needs no
    // signal to this box: the next opening shows the new list.
    auto *box = new frames::RefilledCombo(
        [&l](QComboBox *c) {
            FillComboFromQuery(0, c, 200, installContentCondition(l.held(LookupBox::RepairType)),
                               QStringLiteral("name"), QStringLiteral("installcontentid"));
        },
        parent);
    box->setObjectName(QStringLiteral("ComboBox1"));
    // machineOfForm stores the text of this box and no id, so a typed text that is not in the list
    // is kept as it stands.
    box->setEditable(true);
    return box;
}

namespace {

// One class serves both order kinds: m_kind selects the object name, the fault or content box, the
// flags shown and the default time limit. The RowSet is borrowed, so the caller has to keep it
// alive while this window is open.
class MachineRowEditor : public frames::FrameWindow {
public:
    MachineRowEditor(OrderKind kind, const QVariantMap &args, QWidget *owner) : FrameWindow(owner), m_kind(kind)
    {
        setObjectName(install() ? QStringLiteral("TForm_IS_Devicedetail_Edit1")
                                : QStringLiteral("TForm_RP_Devicedetail_Edit1"));
        setWindowTitle(QStringLiteral("机器资料"));
        // The cast gives null when the argument is missing or is some other object. The window
        // still opens then; load, save and step each test the pointer before using it.
        m_rows = qobject_cast<RowSet *>(args.value(QStringLiteral("listRows")).value<QObject *>());
        m_editMode = args.value(QStringLiteral("EditMode")).toInt();
        m_defaultVisit = args.value(QStringLiteral("DefaultNeedVisit")).toBool();
        m_defaultDelivery = args.value(QStringLiteral("DefaultNeedDelivery")).toBool();
        build();
        // Runs after build() because it finds the widgets by name. Asked to change a row of an
        // empty list, the editor opens with cleared fields.
        load(m_editMode != 0 && m_rows && !m_rows->isEmpty() ? 1 : 0);
    }

protected:
    // Takes down a balloon hint that is still showing, so that it does not stay on screen after
    // the window.
    void closing() override { DestroyCurrentBalloonTip(); }

private:
    bool install() const { return m_kind == OrderKind::Installation; }
    QLineEdit *edit(const char *name) const { return findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QComboBox *contentBox() const { return findChild<QComboBox *>(QStringLiteral("ComboBox1")); }
    // A box that was not built is skipped, which lets load() set all three flags for an
    // installation as well, though only CheckBox2 exists there.
    void tick(const char *name, bool on) const
    {
        if (QCheckBox *c = check(name))
            c->setChecked(on);
    }
    NullableDateEdit *dateEdit(const char *name) const
    {
        return static_cast<NullableDateEdit *>(findChild<QDateTimeEdit *>(QString::fromLatin1(name)));
    }
    QCheckBox *check(const char *name) const { return findChild<QCheckBox *>(QString::fromLatin1(name)); }

    // The object names set here are how load(), machineOfForm, the event filter and the refusal of
    // save() reach the widgets. Changing one means changing it in those places too; several of
    // them use the found pointer without a test.
    void build()
    {
        m_lookups = new RepairLookups(RepairForm::MachineRow, this);
        auto *outer = new QVBoxLayout(this);
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("Panel6"));
        auto *grid = new QGridLayout(panel);
        outer->addWidget(panel);
        int row = 0, col = 0;
        // Fills the grid with two label and field pairs to a line, in grid columns 0 and 1, then 2
        // and 3. The first pair goes to row 0 with col 0, the second to row 0 with col 1; col then
        // reaches 2, is reset, and the third pair starts row 1. The order of the calls below is
        // thus the order on screen.
        auto place = [&](QWidget *label, QWidget *field) {
            grid->addWidget(label, row, col * 2);
            grid->addWidget(field, row, col * 2 + 1);
            if (++col == 2) {
                col = 0;
                ++row;
            }
        };
        auto label = [panel](const QString &t, bool red = false) {
            auto *l = new QLabel(t, panel);
            if (red)
                frames::markNeeded(l);
            return l;
        };
        auto line = [this, panel](const char *name) {
            auto *e = new QLineEdit(panel);
            e->setObjectName(QString::fromLatin1(name));
            return e;
        };
        auto numberLine = [&](const char *name) {
            QLineEdit *e = line(name);
            // The field is also the context object of the connection, so the lambda cannot run
            // after the field is gone. setText does not emit editingFinished, so the correction
            // does not set itself off again.
            connect(e, &QLineEdit::editingFinished, e, [e] { e->setText(checkedNumberText(e->text())); });
            return e;
        };
        auto date = [panel](const char *name) {
            auto *d = new NullableDateEdit(false, panel);
            d->setObjectName(QString::fromLatin1(name));
            return d;
        };
        place(label(QStringLiteral("机器品牌："), true), m_lookups->box(LookupBox::Brand));
        place(label(QStringLiteral("机器类别：")), m_lookups->box(LookupBox::RepairType));
        place(m_lookups->linkPanel(LinkPanel::RepairModal), m_lookups->box(LookupBox::RepairModal));
        place(m_lookups->linkPanel(LinkPanel::Face), m_lookups->textBox(TextBox::Face));
        place(label(QStringLiteral("序列号1：")), line("Edit4"));
        place(label(QStringLiteral("序列号2：")), line("Edit9"));
        // Just one of the two boxes is made. The Trouble box comes into being when the helper is
        // asked for it, so other code must ask for it only in the repair editor.
        if (install())
            place(label(QStringLiteral("安装内容：")), installContentBox(*m_lookups, panel));
        else
            place(m_lookups->linkPanel(LinkPanel::Trouble), m_lookups->textBox(TextBox::Trouble));
        place(m_lookups->linkPanel(LinkPanel::Affix), m_lookups->textBox(TextBox::Affix));
        place(label(QStringLiteral("购买商场：")), m_lookups->box(LookupBox::Shop));
        place(label(install() ? QStringLiteral("商场单号：") : QStringLiteral("厂商单号：")), line("Edit5"));
        place(label(QStringLiteral("购买日期：")), date("MaskEdit1"));
        place(label(QStringLiteral("发票号码：")), line("Edit10"));
        place(label(QStringLiteral("生产日期：")), date("MaskEdit2"));
        place(label(QStringLiteral("安装日期：")), date("MaskEdit3"));
        place(label(QStringLiteral("时限(天)：")), numberLine("Edit12"));
        place(label(QStringLiteral("业绩点：")), numberLine("Edit14"));
        auto *flags = new QHBoxLayout;
        for (const auto &[name, caption] :
             {std::pair{"CheckBox1", u"需取机标志"}, std::pair{"CheckBox2", u"需回访标志"},
              std::pair{"CheckBox3", u"返修标志"}}) {
            // QLatin1String compares the characters; comparing the two char pointers would depend
            // on where the literals are stored.
            if (install() && QLatin1String(name) != QLatin1String("CheckBox2"))
                continue; // an installation has no pick-up and no repeat repair
            auto *c = new QCheckBox(QString::fromUtf16(caption), this);
            c->setObjectName(QString::fromLatin1(name));
            flags->addWidget(c);
        }
        outer->addLayout(flags);
        auto *buttons = new QHBoxLayout;
        auto button = [&](const char *name, const QString &caption, std::function<void()> run) {
            auto *b = new QPushButton(caption, this);
            b->setObjectName(QString::fromLatin1(name));
            // In a Qt dialog a push button is an autodefault button, and Enter typed in a field
            // could click one of them. Switched off, a save needs the button itself.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, std::move(run));
            buttons->addWidget(b);
            return b;
        };
        button("SpeedButton6", QStringLiteral("前一记录(&B)"), [this] { step(false); });
        button("SpeedButton7", QStringLiteral("后一记录(&N)"), [this] { step(true); });
        buttons->addStretch();
        // Appends even after the user has stepped to an existing row, which makes a second row out
        // of the machine shown. The window stays open with cleared fields for the next one.
        button("BitBtn1", QStringLiteral("保存新增(&S)"), [this] { save(0); });
        // Adds or changes according to m_editMode, and closes only when the row was written; after
        // a refusal the window keeps the entries for correction.
        button("BitBtn2", QStringLiteral("保存退出(&A)"), [this] {
            if (save(m_editMode))
                close();
        });
        button("BitBtn3", QStringLiteral("取消退出(&C)"), [this] { close(); });
        outer->addLayout(buttons);
        // Comes after the boxes exist and before the filter below. Qt calls the filter installed
        // last first, so this window sees Enter in 业绩点 ahead of any filter the helper has put on
        // that field.
        m_lookups->installEnterChain();
        // Enter in 业绩点 goes to the first enabled save or close button.
        edit("Edit14")->installEventFilter(this);
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == edit("Edit14") && e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                // Enter only moves the focus to the button, so saving takes a second key press.
                // The move also makes the field lose the focus, which fires its editingFinished
                // check.
                for (const char *b : {"BitBtn1", "BitBtn2", "BitBtn3"})
                    if (auto *w = findChild<QPushButton *>(QString::fromLatin1(b)); w && w->isEnabled()) {
                        w->setFocus();
                        break;
                    }
                // The key is used up even when none of the three buttons is enabled, so nothing
                // else acts on it.
                return true;
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

    MachineData fields() const { return machineOfForm(*this, *m_lookups, "MaskEdit1", "MaskEdit2", "MaskEdit3"); }

    // 0 clears the fields for a new row, 1 loads the current row, 2 reloads its dates
    // and ids.
    void load(int mode)
    {
        // The row holds a day without a time, so the editor gets midnight of it. An invalid date
        // is passed as a null QDateTime, the form a NULL column takes on its way to the box.
        auto setDate = [this](const char *n, const QDate &d) {
            dateEdit(n)->setValue(d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime());
        };
        if (mode == 0) {
            // Id and text are cleared in one call, so no old id can remain behind an empty box and
            // be written to the next row.
            for (LookupBox b : {LookupBox::Brand, LookupBox::RepairType, LookupBox::RepairModal, LookupBox::Shop})
                m_lookups->setHeld(b, 0, QString());
            // For an installation Affix stands in for Trouble and is cleared twice, which changes
            // nothing; naming Trouble would make the helper create a box this editor does not
            // have.
            for (TextBox t : {TextBox::Face, install() ? TextBox::Affix : TextBox::Trouble, TextBox::Affix})
                m_lookups->textBox(t)->setEditText(QString());
            if (install())
                contentBox()->setEditText(QString());
            for (const char *n : {"Edit4", "Edit9", "Edit5", "Edit10"})
                edit(n)->clear();
            for (const char *n : {"MaskEdit1", "MaskEdit2", "MaskEdit3"})
                dateEdit(n)->setBlank();
            // A new row starts with the time limit from the session settings, which keep separate
            // values for installations and repairs.
            edit("Edit12")->setText(
                QString::number(install() ? sessionSettings().installtimelimit : sessionSettings().repairtimelimit));
            edit("Edit14")->setText(QStringLiteral("0"));
            // The delivery and visit flags start as the caller asked when opening the editor, and
            // they return to those defaults after each appended row.
            tick("CheckBox1", m_defaultDelivery);
            tick("CheckBox2", m_defaultVisit);
            tick("CheckBox3", false);
        } else if (m_rows && m_rows->currentRow() >= 0) {
            // Without a current row, modes 1 and 2 leave the boxes as they are and only the focus
            // moves.
            const MachineData m = machineOfRow(*m_rows, m_rows->currentRow());
            if (mode == 1) {
                m_lookups->textBox(TextBox::Face)->setEditText(m.face);
                edit("Edit4")->setText(m.sn1);
                edit("Edit9")->setText(m.sn2);
                if (install())
                    contentBox()->setEditText(m.installContent);
                else
                    m_lookups->textBox(TextBox::Trouble)->setEditText(m.trouble);
                m_lookups->textBox(TextBox::Affix)->setEditText(m.affix);
                edit("Edit5")->setText(m.shopNo);
                edit("Edit10")->setText(m.buyInvoiceNo);
                edit("Edit12")->setText(frames::numberText(m.timeLimit));
                edit("Edit14")->setText(frames::numberText(m.performancePoint));
                tick("CheckBox1", m.needDelivery);
                tick("CheckBox2", m.needVisit);
                tick("CheckBox3", m.repeatRepair);
            }
            // Both modes pass here. After a change is saved, the dates, ids and names are read
            // back from the row, so the boxes show what was stored, such as a blank for a date
            // written as NULL.
            setDate("MaskEdit1", m.buyDate);
            setDate("MaskEdit2", m.produceDate);
            setDate("MaskEdit3", m.installDate);
            m_lookups->setHeld(LookupBox::Brand, m.brandId, m.brand);
            m_lookups->setHeld(LookupBox::RepairType, m.repairTypeId, m.repairType);
            m_lookups->setHeld(LookupBox::RepairModal, m.repairModalId, m.repairModal);
            m_lookups->setHeld(LookupBox::Shop, m.shopId, m.shop);
        }
        // The focus was on a button after a save or a step; this puts it back at the first box for
        // the next machine.
        m_lookups->box(LookupBox::Brand)->setFocus();
    }

    // append: a new row; otherwise the current row changes.
    bool save(int mode)
    {
        // Without an open row set nothing is written and no message appears. The false result also
        // keeps 保存退出 from closing the window.
        if (!m_rows || !m_rows->isActive())
            return false;
        // A button's key leaves the focus in a box: a name typed and not picked is settled
        // first (offered as a new one), never written as no choice under the typed name.
        if (!frames::settlePickers(this))
            return false;
        const MachineData m = fields();
        QString focus;
        // An empty answer means the machine is accepted. Otherwise it is the message to show, and
        // focus receives the object name of the widget to go to. The row set is still untouched at
        // this point.
        const QString refused = checkMachineRow(m, &focus, m_kind);
        if (!refused.isEmpty()) {
            ShowMessage(this, refused);
            if (QWidget *w = findChild<QWidget *>(focus))
                w->setFocus();
            return false;
        }
        // A list without a current row cannot be changed in place, so 保存退出 in edit mode then adds
        // a row. The append itself waits until the checks have passed, and a refusal leaves no
        // empty row behind.
        const bool append = mode == 0 || m_rows->currentRow() < 0;
        const int row = append ? m_rows->appendRow() : m_rows->currentRow();
        MachineData kept = m;
        if (!append) {
            // The row's reference stays with it.
            const MachineData old = machineOfRow(*m_rows, row);
            // The boxes carry no reference, so m has none. writeMachineRow writes these two
            // columns regardless, and without the copy a plain edit would lose the link.
            kept.referBillType = old.referBillType;
            kept.referBillId = old.referBillId;
        }
        writeMachineRow(*m_rows, row, kept);
        // Has to precede load(2), which reads the current row. After an append it also makes the
        // new row the starting point for the two step buttons.
        m_rows->setCurrentRow(row);
        load(append ? 0 : 2);
        return true;
    }

    // Moves without saving: load(1) replaces whatever is in the boxes with the row moved to.
    void step(bool forward)
    {
        if (!m_rows || m_rows->isEmpty())
            return;
        // From here on 保存退出 changes the row on display, even if the editor was opened to add rows.
        m_editMode = 1;
        // No current row counts as row 0, and the target is held inside the list. With three rows,
        // going forward from row 2 gives 3, bounded to 2; going back from row 0 gives -1, bounded
        // to 0.
        const int at = qMax(0, m_rows->currentRow());
        m_rows->setCurrentRow(qBound(0, at + (forward ? 1 : -1), m_rows->rowCount() - 1));
        load(1);
    }

    OrderKind m_kind;
    RowSet *m_rows = nullptr;
    RepairLookups *m_lookups = nullptr;
    // Starts as the caller's EditMode and is set to 1 by the first step; 保存退出 passes it to save(),
    // where 0 means append.
    int m_editMode = 0;
    bool m_defaultVisit = false;
    bool m_defaultDelivery = false;
};

// The constructor runs during static initialisation, so both form classes are known by name before
// any window asks for them, with no call from elsewhere.
struct Registration {
    Registration()
    {
        for (const OrderKind kind : {OrderKind::Repair, OrderKind::Installation}) {
            const bool install = kind == OrderKind::Installation;
            frames::FormInfo info;
            info.formClass =
                install ? QStringLiteral("TForm_IS_Devicedetail_Edit1") : QStringLiteral("TForm_RP_Devicedetail_Edit1");
            info.frame = QStringLiteral("editor");
            info.caption = QStringLiteral("机器资料");
            info.reachedFrom = install ? QStringLiteral("TForm_IS_Reg (批量模式: 新增, 修改)")
                                       : QStringLiteral("TForm_RP_Reg (批量模式: 新增, 修改)");
            // kind is captured by value because the loop variable is gone by the time the factory
            // runs. It is the only thing that tells the two registered editors apart.
            info.factory = [kind](const FormRequest &r, QWidget *owner) -> QWidget * {
                return new MachineRowEditor(kind, r.args, owner);
            };
            frames::registerDeclaredForm(info);
        }
    }
} const registration;

} // namespace

} // namespace vendrel::client::repair
