// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/repair/lookups.h"

#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/customerchoice.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/session/appsrvdisp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace vendrel::client::repair {

using frames::PickerCombo;
using frames::PickerProfile;

namespace {

// Supplies the lookup boxes, text boxes and link panels of the repair forms and keeps their fields
// in step. Free functions turn a box, the typed text and the held ids into query conditions and
// insert requests; RepairLookups creates the widgets by object name and wires them to those
// functions. A list asks lookupCondition for its filter, a pick runs picked() to fill neighbouring
// fields, and text left without a pick may go to leftUnchosen() to add a record. The ids stay in
// the boxes and are read when needed. Boxes must exist before installEnterChain(), which passes
// over absent controls.
const QString kCustomerAsk = QStringLiteral("该客户资料不存在，是否新增？");
const QString kShopAsk = QStringLiteral("该购买厂商不存在，是否新增？");

// What is fixed about a box, whatever form it is on. The id column serves three ends: the
// condition for a held id, the id of the one-column pickers and the last part of an insert
// request.
struct BoxInfo {
    LookupBox box;
    const char *name;
    int query;
    const char *idField;
    const char16_t *notFound; // empty: a pick on no row hides the list and moves on
};

// The boxes with their lists; the messages are those of the order editor and the
// registration (the machine row editor's shop has a message of its own).
const BoxInfo kBoxes[] = {
    {LookupBox::Customer, "BoxCustomer", 44, "companyid", u"该客户名称不存在，请重新选择！"},
    {LookupBox::Salesman, "BoxSalesman", 36, "staffid", u"该业务员不存在，请重新选择！"},
    {LookupBox::Department, "BoxDepartment", 25, "departmentid", u"该业务部门不存在，请重新选择！"},
    {LookupBox::Priority, "BoxPriority", 64, "priorityid", u"该优先级不存在，请重新选择！"},
    {LookupBox::RepairMode, "BoxRepairmode", 69, "repairmodeid", u"该维修方式不存在，请重新选择！"},
    {LookupBox::InstallMode, "BoxInstallmode", 17, "installmodeid", u"该安装方式不存在，请重新选择！"},
    {LookupBox::Source, "BoxSource", 9, "sourceid", u"该来源不存在，请重新选择！"},
    {LookupBox::Shop, "BoxShop", 44, "companyid", u""},
    {LookupBox::Provider, "BoxProvider", 44, "companyid", u"该保内厂商不存在，请重新选择！"},
    {LookupBox::ProviderInfo, "BoxProviderinfo", 44, "companyid", u"该信息费结算对象不存在，请重新选择！"},
    {LookupBox::Brand, "BoxBrand", 4, "brandid", u""},
    {LookupBox::RepairType, "BoxRepairtype", 48, "repairtypeid", u""},
    {LookupBox::RepairModal, "BoxRepairmodal", 76, "repairmodalid", u""},
};

// Looks the box up by its value, so the order of the table is free apart from its first row. That
// row, the customer, is also the answer for a box that has no row, so a new LookupBox needs one.
const BoxInfo &info(LookupBox box)
{
    for (const BoxInfo &b : kBoxes)
        if (b.box == box)
            return b;
    return kBoxes[0];
}

// Ids go into the conditions as plain digits and need no quoting. Typed text takes another way:
// likeText for searches and SqlLiteral for exact names.
QString num(qint64 v) { return QString::number(v); }

// "(c1 like '%t%' escape '\' or c2 like ...)": the typed text matched literally.
QString likeAny(std::initializer_list<const char *> columns, const QString &typed)
{
    // The text is escaped once and used for every column; kLikeEscape must follow each pattern, or
    // the escape characters would be taken as part of the text.
    const QString t = frames::likeText(typed);
    QStringList parts;
    for (const char *c : columns)
        parts << QString::fromLatin1(c) + QStringLiteral(" like '%") + t + QStringLiteral("%'") + frames::kLikeEscape;
    // The brackets hold the alternatives together: callers add further tests with "and", which
    // binds tighter than "or", so without them a match on the first column would skip those tests.
    // The leading space lets the result follow an "and" directly.
    return QStringLiteral(" (") + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// The company boxes: held row, full list and the tail of a search.
struct CompanyList {
    const char *heldTail;
    const char *full;
};

// Builds one of three conditions. A held id comes first and is looked up alone, without the
// useflag test, so the company of an order is found whatever its flag says. No typed text gives
// the full list, and typed text gives a search within that list. A held customer 57 reads
// "(a.companyid=57) and a.customer=1".
QString companyCondition(LookupBox box, const QString &typed, qint64 held, OrderFamily family)
{
    // Customers and shops start above id 1; the two lists of makers have no such limit.
    static const QString customerFull = QStringLiteral("a.useflag=0 and a.customer=1 and a.companyid>1");
    const bool install = family == OrderFamily::Installation;
    QString full;
    switch (box) {
    case LookupBox::Customer:
        full = customerFull;
        break;
    case LookupBox::Shop:
        full = QStringLiteral("a.useflag=0 and a.shop=1 and a.companyid>1");
        break;
    case LookupBox::Provider:
        // The makers that settle the kind's in-warranty work.
        full = install ? QStringLiteral("a.useflag=0 and a.provider=1 and a.ichargeflag1=1")
                       : QStringLiteral("a.useflag=0 and a.provider=1 and a.specialrepair=1");
        break;
    default:
        // Of the four company boxes that lookupCondition sends here, just ProviderInfo gets this
        // far. Its flag depends on the family: ichargeflag2 for installation orders, rchargeflag2
        // for the others.
        full = install ? QStringLiteral("a.useflag=0 and a.provider=1 and a.ichargeflag2=1")
                       : QStringLiteral("a.useflag=0 and a.provider=1 and a.rchargeflag2=1");
        break;
    }
    if (held != 0)
        return QStringLiteral("(a.companyid=") + num(held) +
               (box == LookupBox::Customer ? QStringLiteral(") and a.customer=1") : QStringLiteral(")"));
    if (typed.isEmpty())
        return full;
    // The joined columns let one input hold a name or its code directly followed by digits of a
    // number: "abc138" finds the code abc with a phone beginning with 138, which neither column
    // would match alone.
    if (box == LookupBox::Customer)
        return likeAny({"a.name", "a.namecode", "a.tablecode", "a.adr", "a.phone", "a.mobile", "a.name+a.phone",
                        "a.name+a.mobile", "a.namecode+a.phone", "a.namecode+a.mobile"},
                       typed) +
               QStringLiteral(" and ") + full;
    // Adding the conditions of the full list means that typing narrows the list and never brings
    // in a company the open list would leave out.
    return likeAny({"a.name", "a.namecode", "a.tablecode"}, typed) + QStringLiteral(" and ") + full;
}

// A held id is looked up without regard to department, salesman flag or useflag, so a name already
// on an order can still be found after the person's record has changed.
QString salesmanCondition(const QString &typed, qint64 held, qint64 department)
{
    if (held != 0)
        return QStringLiteral("(a.staffid=") + num(held) + QLatin1Char(')');
    // Department 0 means none is held and adds nothing. With department 4 the open list reads "
    // a.useflag=0 and a.salesman=1 and a.departmentid=4".
    const QString dept = department != 0 ? QStringLiteral(" and a.departmentid=") + num(department) : QString();
    if (typed.isEmpty())
        return QStringLiteral(" a.useflag=0 and a.salesman=1") + dept;
    return likeAny({"a.name", "a.namecode", "a.tablecode"}, typed) +
           QStringLiteral(" and a.salesman=1 and a.useflag=0") + dept;
}

// A machine type of the held brand or of none. The brand column is a number: no
// comparison with an empty text.
QString typesOfBrand(qint64 brand)
{
    // The brackets are needed because a search may be added with "and". Brand 3 gives "
    // (a.brandid=3 or a.brandid is null or a.brandid=0)".
    return QStringLiteral(" (a.brandid=") + num(brand) + QStringLiteral(" or a.brandid is null or a.brandid=0)");
}

} // namespace

// ---------------------------------------------------------------- decisions

QString boxName(LookupBox box) { return QString::fromLatin1(info(box).name); }

int boxQuery(LookupBox box) { return info(box).query; }

// Narrows the models by whichever ids are held; 0 leaves that test out. Unlike the list of machine
// types, it is strict: once a brand is held, a model without a brand is not listed. Brand 3
// without a type gives " a.brandid=3 and a.useflag=0".
QString modelScope(qint64 brandId, qint64 repairTypeId)
{
    QStringList parts;
    if (brandId != 0)
        parts << QStringLiteral("a.brandid=") + num(brandId);
    if (repairTypeId != 0)
        parts << QStringLiteral("a.repairtypeid=") + num(repairTypeId);
    // This test is added in every case, so the result is never empty and the caller may append "
    // and" without looking.
    parts << QStringLiteral("a.useflag=0");
    return QLatin1Char(' ') + parts.join(QStringLiteral(" and "));
}

// Decides the filter of a box from its arguments alone, with no access to widgets. In each group a
// held id goes before typed text, and typed text before the full list. An empty result means no
// filter. Of the held ids, the department narrows the salesmen, the brand narrows types and
// models, and the type narrows models.
QString lookupCondition(RepairForm form, LookupBox box, const QString &typed, qint64 held, const HeldIds &ids,
                        OrderFamily family)
{
    switch (box) {
    case LookupBox::Customer:
    case LookupBox::Shop:
    case LookupBox::Provider:
    case LookupBox::ProviderInfo:
        return companyCondition(box, typed, held, family);
    case LookupBox::Salesman:
        return salesmanCondition(typed, held, ids.department);
    case LookupBox::Department:
    case LookupBox::Priority:
    case LookupBox::RepairMode:
    case LookupBox::InstallMode:
    case LookupBox::Source:
    case LookupBox::Brand: {
        const QString id = QString::fromLatin1(info(box).idField);
        if (held != 0)
            return QStringLiteral("(a.") + id + QLatin1Char('=') + num(held) + QLatin1Char(')');
        // These small lists carry no useflag test, either when opened or when searched.
        return typed.isEmpty() ? QString() : likeAny({"a.name", "a.namecode"}, typed);
    }
    case LookupBox::RepairType: {
        if (held != 0)
            return QStringLiteral("(a.repairtypeid=") + num(held) + QLatin1Char(')');
        // The row editor of a machine lists its types without regard to the brand, while the model
        // list further down follows the brand on every form.
        const bool byBrand = form != RepairForm::MachineRow && ids.brand != 0;
        const QString brand = byBrand ? typesOfBrand(ids.brand) : QString();
        if (typed.isEmpty())
            return brand;
        const QString search = likeAny({"a.name", "a.namecode"}, typed);
        // The search text begins with its own space and bracket, so " and" is enough between the
        // two parts. Joining is done only when the brand part is there, as a condition cannot
        // begin with "and".
        return byBrand ? brand + QStringLiteral(" and") + search : search;
    }
    case LookupBox::RepairModal: {
        if (held != 0)
            return QStringLiteral("(a.repairmodalid=") + num(held) + QLatin1Char(')');
        const QString scope = modelScope(ids.brand, ids.repairType);
        // The scope always holds at least the useflag test, so it can stand in front of the search
        // without a check.
        return typed.isEmpty() ? scope : scope + QStringLiteral(" and") + likeAny({"a.name", "a.namecode"}, typed);
    }
    }
    return QString();
}

// Brands and machine types are checked with the query that also fills their list. Models are
// checked with 49, although their list comes from 76.
int catalogueExistsQuery(LookupBox box)
{
    switch (box) {
    case LookupBox::Brand:
        return 4;
    case LookupBox::RepairType:
        return 48;
    default:
        return 49;
    }
}

namespace {

// The brand and machine type of a model as its uniqueness sees them (none = 0), in
// the fragments' dialect (isnull).
QString modelOwners(const QString &alias, qint64 brandId, qint64 repairTypeId)
{
    // A missing owner may be null in the table and is 0 in the program. Without isnull, a null
    // would compare as unknown and a model of no brand would not be recognised as existing. Brand
    // 3 without a type, under the alias "a.", gives " and isnull(a.brandid,0)=3 and
    // isnull(a.repairtypeid,0)=0".
    return QStringLiteral(" and isnull(") + alias + QStringLiteral("brandid,0)=") + num(brandId) +
           QStringLiteral(" and isnull(") + alias + QStringLiteral("repairtypeid,0)=") + num(repairTypeId);
}

} // namespace

// Compares the whole name, unlike the searches, which look for a part of it. For brands and types
// the name alone decides; a model counts as the same only with equal brand and type, so two brands
// may each have a model of one name. There is no useflag test, so a row out of use counts as
// existing too.
QString catalogueExistsCondition(LookupBox box, const QString &typed, qint64 brandId, qint64 repairTypeId)
{
    QString c = QStringLiteral(" a.name=") + SqlLiteral(typed);
    if (box == LookupBox::RepairModal)
        c += modelOwners(QStringLiteral("a."), brandId, repairTypeId);
    return c;
}

// The default stands for the models: createCatalogueRow, which asks for the right, is reached for
// brands, machine types and models.
QString catalogueCreateRight(LookupBox box)
{
    switch (box) {
    case LookupBox::Brand:
        return QStringLiteral("0101803");
    case LookupBox::RepairType:
        return QStringLiteral("0100603");
    default:
        return QStringLiteral("0100703");
    }
}

// Builds the insert as text parts. Columns and values grow side by side and must keep the same
// order: model X1 with brand 3 and type 7 has the columns name,namecode,brandid,repairtypeid and
// ends its values with 3,7.
QVariantList catalogueInsertRequest(LookupBox box, const QString &typed, qint64 brandId, qint64 repairTypeId)
{
    const QString name = SqlLiteral(typed);
    const QString code = SqlLiteral(GetNameCode(typed));
    QStringList columns{QStringLiteral("name"), QStringLiteral("namecode")};
    QStringList values{name, code};
    // The duplicate test follows the same rule as catalogueExistsCondition, but without the alias
    // "a.". A change to what makes a name unique has to be made in both.
    QString duplicate = QStringLiteral("name=") + name;
    QString table, caption;
    switch (box) {
    case LookupBox::Brand:
        table = QStringLiteral("aa_brand");
        caption = QStringLiteral("品牌");
        break;
    case LookupBox::RepairType:
        table = QStringLiteral("aa_repairtype");
        caption = QStringLiteral("类别");
        break;
    default:
        table = QStringLiteral("aa_repairmodal");
        caption = QStringLiteral("型号");
        // An id of 0 is left out of the insert instead of being written as 0. The uniqueness test
        // treats a null and a 0 alike, so both kinds of row are recognised.
        if (brandId != 0) {
            columns << QStringLiteral("brandid");
            values << num(brandId);
        }
        if (repairTypeId != 0) {
            columns << QStringLiteral("repairtypeid");
            values << num(repairTypeId);
        }
        duplicate += modelOwners(QString(), brandId, repairTypeId);
        break;
    }
    // The parts are passed by position: table, columns, values, duplicate test, caption, id
    // column.
    return requestOf({table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')), duplicate, caption,
                      QString::fromLatin1(info(box).idField)});
}

// ---------------------------------------------------------------- the helper

namespace {

// Enter in a control moves the focus to the first available of its targets.
class EnterMovesOn : public QObject {
public:
    // The parent is the control being watched, so the filter is deleted together with it.
    EnterMovesOn(QObject *parent, std::function<void()> move) : QObject(parent), m_move(std::move(move)) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            // Qt reports the main Enter key and the one on the number pad as different keys, so
            // both are tested.
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_move();
                return true; // no default button of a dialog takes the key
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_move;
};

// A mouse button pressed in the text of a box closes its open list (the list's frame
// closes on presses outside itself and the box; the box's drop-down button toggles
// it). The press goes on to the text, which places the caret.
class TextPressClosesList : public QObject {
public:
    explicit TextPressClosesList(PickerCombo *box) : QObject(box), m_box(box) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Qt delivers the second press of a double click as an event of its own type, so a test
        // for the plain press alone would miss it.
        if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
            m_box->frameVisible())
            m_box->hidePopup();
        return QObject::eventFilter(o, e);
    }

private:
    PickerCombo *m_box;
};

// Enter in a box whose list is hidden goes to a field of its own choosing (a pick
// still goes on to the box's next field).
class EnterWhileListHidden : public QObject {
public:
    EnterWhileListHidden(PickerCombo *box, std::function<void()> move)
        : QObject(box), m_box(box), m_move(std::move(move))
    {
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // With the list open, Enter is left to the box, where it can pick a row. The state is read
        // at each key press, since the list opens and closes while the filter stays installed.
        if (e->type() == QEvent::KeyPress && !m_box->frameVisible()) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_move();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    PickerCombo *m_box;
    std::function<void()> m_move;
};

// The balloon tip of a control that shows when the control takes the focus.
class TipOnFocus : public QObject {
public:
    TipOnFocus(QWidget *control, const QString &text, QWidget *form)
        : QObject(control), m_control(control), m_text(text), m_form(form)
    {
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The event is passed on afterwards, so the control still takes the focus in the usual
        // way.
        if (e->type() == QEvent::FocusIn && o == m_control)
            ShowHintBalloon(m_control, m_text, m_form);
        return QObject::eventFilter(o, e);
    }

private:
    QWidget *m_control;
    QString m_text;
    // A QPointer, because the filter belongs to the control and not to the form: it turns null
    // should the form be destroyed first.
    QPointer<QWidget> m_form;
};

// A link of the Enter path. The targets stand in order of preference, and names that a form does
// not have are passed over, which lets one table serve repair and installation orders.
struct EnterStep {
    const char *from;
    QStringList to; // the first one present, enabled and not on a hidden page
};

// The picker boxes do not appear as starting points, since their next field comes from
// nextAfterPick. The two paths meet: Edit2 leads to BoxBrand, the picks go on by type and model to
// BoxFace, and from there this table takes over again.
QVector<EnterStep> enterSteps(RepairForm form)
{
    if (form == RepairForm::MachineRow)
        return {{"BoxFace", {"Edit4"}},       {"Edit4", {"Edit9"}},        {"Edit9", {"BoxTrouble", "ComboBox1"}},
                {"BoxTrouble", {"BoxAffix"}}, {"ComboBox1", {"BoxAffix"}}, {"BoxAffix", {"BoxShop"}},
                {"Edit5", {"MaskEdit1"}},     {"MaskEdit1", {"Edit10"}},   {"Edit10", {"MaskEdit2"}},
                {"MaskEdit2", {"MaskEdit3"}}, {"MaskEdit3", {"Edit12"}},   {"Edit12", {"Edit14"}}};
    // The registration differs in a few places: Edit14 goes straight to BitBtn1, where the order
    // editor first visits BoxProvider, and Edit2 may lead into the batch grid.
    const bool reg = form == RepairForm::Registration;
    QVector<EnterStep> steps = {
        {"DB_BillDateTime", {"Edit1"}},
        {"Edit1", {"EditOP"}},
        {"EditOP", {"BoxRepairmode", "BoxInstallmode"}},
        {"Edit7", {"Edit8"}},
        {"Edit8", {"Edit11"}},
        {"Edit11", {"Edit6"}},
        {"Edit6", {"BoxBillType"}},
        {"BoxBillType", {"DBDateTimeEditEh3"}},
        {"DBDateTimeEditEh3", {"Edit3"}},
        {"Edit3", {"BoxSource"}},
        // The batch grid takes the Enter only while the batch page shows.
        {"Edit2", reg ? QStringList{"DBGridEh2", "BoxBrand"} : QStringList{"BoxBrand"}},
        {"BoxFace", {"Edit4"}},
        {"Edit4", {"Edit9"}},
        {"Edit9", {"BoxTrouble", "ComboBox1"}},
        {"BoxTrouble", {"BoxAffix"}},
        {"ComboBox1", {"BoxAffix"}},
        {"BoxAffix", reg ? QStringList{"BoxShop"} : QStringList{"BoxShop", "Edit5"}},
        {"Edit5", {"DBDateTimeEditEh4"}},
        {"DBDateTimeEditEh4", {"Edit10"}},
        {"Edit10", {"DBDateTimeEditEh1"}},
        {"DBDateTimeEditEh1", {"DBDateTimeEditEh2"}},
        {"DBDateTimeEditEh2", {"Edit12"}},
        {"Edit12", {"Edit14"}},
        {"Edit14", reg ? QStringList{"BitBtn1"} : QStringList{"BoxProvider", "BitBtn1"}},
    };
    // On a form without these controls the steps have no effect, as installEnterChain skips a
    // starting point it cannot find.
    if (!reg)
        steps += {{"DBDateTimeEditEh5", {"Edit13"}}, {"Edit13", {"BitBtn1"}}};
    return steps;
}

// Unlike the table of boxes, this one is read by index: linkPanel uses the LinkPanel value as the
// position and does not compare the panel field. Rows must therefore stay in the order of the
// enumerators.
struct PanelInfo {
    LinkPanel panel;
    const char *name;
    const char16_t *caption;
    const char16_t *tip;
};

const PanelInfo kPanels[] = {
    {LinkPanel::Customer, "Panel_HintCustomer", u"客户名称", u"点击查询详细客户资料"},
    {LinkPanel::SN1, "Panel_HintSN1", u"序列号1", u"点击查询机器资料"},
    {LinkPanel::Adr, "Panel_HintAdr", u"地址", u"点击选择详细地址"},
    {LinkPanel::RepairModal, "Panel_HintRepairmodal", u"机器型号", u"点击查询机器型号"},
    {LinkPanel::Face, "Panel_HintFace", u"机器外观", u"点击选择外观资料"},
    {LinkPanel::Affix, "Panel_HintAffix", u"附件", u"点击选择附件资料"},
    {LinkPanel::Trouble, "Panel_HintTrouble", u"报称故障", u"点击选择故障资料"},
};

} // namespace

// Being a child of the host, the helper is destroyed with the form. No control is made here;
// box(), textBox() and linkPanel() make theirs on the first request.
RepairLookups::RepairLookups(RepairForm form, QWidget *host, OrderFamily family)
    : QObject(host), m_form(form), m_family(family), m_host(host)
{
    setObjectName(QStringLiteral("repairLookups"));
}

RepairLookups::~RepairLookups() = default;

// Null means that the form has no such control. Callers take that as a normal case, which lets one
// helper work on forms with different sets of fields.
QWidget *RepairLookups::field(const QString &name) const
{
    if (!m_host)
        return nullptr;
    // The form's own controls, never those of a dialog it owns.
    for (QWidget *w : m_host->findChildren<QWidget *>(name))
        if (w->window() == m_host->window())
            return w;
    return nullptr;
}

QWidget *RepairLookups::firstAvailable(const QStringList &names) const
{
    for (const QString &n : names) {
        QWidget *w = field(n);
        // isVisibleTo asks whether the control would show once the host does. Unlike isVisible it
        // also works before the form is on screen, and it still rules out a control on a tab page
        // that is not the current one.
        if (w && w->isEnabled() && w->isVisibleTo(m_host))
            return w;
    }
    return nullptr;
}

// The picker is tested first because its id must be kept along with the new text; the plain combo
// branch would set the text alone. A missing control fails every cast, so nothing happens.
void RepairLookups::setText(const QString &name, const QString &text)
{
    QWidget *w = field(name);
    if (auto *p = qobject_cast<PickerCombo *>(w))
        p->setChosen(p->chosenId(), text);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setEditText(text);
}

void RepairLookups::setFocusTo(const QStringList &names)
{
    // With the reason Tab, a line edit selects its whole text, so typing replaces it. If none of
    // the names is available, the focus stays where it is.
    if (QWidget *w = firstAvailable(names))
        w->setFocus(Qt::TabFocusReason);
}

// Gives the candidates in order of preference, and firstAvailable chooses among them at the moment
// of the pick. Priority leads to department, then salesman, then Edit2; brand leads to type, then
// model, then BoxFace.
QStringList RepairLookups::nextAfterPick(LookupBox box) const
{
    switch (box) {
    case LookupBox::Customer:
        return {QStringLiteral("Edit7")};
    case LookupBox::Salesman:
        return {QStringLiteral("Edit2")};
    case LookupBox::Department:
        return {QStringLiteral("BoxSalesman")};
    case LookupBox::Priority:
        return {QStringLiteral("BoxDepartment")};
    case LookupBox::RepairMode:
    case LookupBox::InstallMode:
        // The customer box is disabled while the temporary customer is chosen.
        return {QStringLiteral("BoxCustomer"), QStringLiteral("Edit7")};
    case LookupBox::Source:
        return {QStringLiteral("BoxPriority")};
    case LookupBox::Shop:
        return {QStringLiteral("Edit5")};
    case LookupBox::Provider:
        return {QStringLiteral("BoxProviderinfo")};
    case LookupBox::ProviderInfo:
        // The warranty's end where the order has one (repair), else 保存.
        return {QStringLiteral("DBDateTimeEditEh5"), QStringLiteral("BitBtn1")};
    case LookupBox::Brand:
        return {QStringLiteral("BoxRepairtype")};
    case LookupBox::RepairType:
        return {QStringLiteral("BoxRepairmodal")};
    case LookupBox::RepairModal:
        return {QStringLiteral("BoxFace")};
    }
    return {};
}

// Tells whether unknown text in a box may become a new record on this form. The answer goes with
// the messages chosen in box(): where a record can be added, the "does not exist" message is
// empty, so the user gets the question instead.
bool RepairLookups::hasQuickAdd(LookupBox box) const
{
    if (box == LookupBox::Customer)
        return m_form == RepairForm::Registration;
    if (box == LookupBox::Shop)
        return m_form != RepairForm::MachineRow;
    return box == LookupBox::Brand || box == LookupBox::RepairType || box == LookupBox::RepairModal;
}

// Finds the box or makes it. Later calls return the same widget, so its signal and filters are
// connected just once, and the host owns it.
PickerCombo *RepairLookups::box(LookupBox b)
{
    const QString name = boxName(b);
    if (auto *existing = m_host->findChild<PickerCombo *>(name))
        return existing;
    const BoxInfo &bi = info(b);
    QString notFound = QString::fromUtf16(bi.notFound);
    if (b == LookupBox::Customer && m_form == RepairForm::Registration)
        notFound.clear(); // an unknown customer is offered to be added when the box is left
    if (b == LookupBox::Shop && m_form == RepairForm::MachineRow)
        notFound = QStringLiteral("该购买商场不存在，请重新选择！");
    // The profiles start with an empty condition, because the callback set below supplies the
    // filter.
    PickerProfile p;
    switch (b) {
    case LookupBox::Customer:
        p = PickerProfile::companies(frames::CompanyColumns::Customer, QString(), notFound);
        break;
    case LookupBox::Shop:
    case LookupBox::Provider:
    case LookupBox::ProviderInfo:
        p = PickerProfile::companies(frames::CompanyColumns::Partner, QString(), notFound);
        break;
    case LookupBox::Salesman:
        p = PickerProfile::staff(QString(), notFound);
        break;
    default:
        p = PickerProfile::oneColumn(bi.query, QString::fromLatin1(bi.idField), notFound);
        break;
    }
    // The company lists and the model list are twice as wide as their box.
    const bool wide = p.query == 44 || b == LookupBox::RepairModal;
    p.widthTimes = wide ? 2 : 1;
    // The held ids are read each time the condition is asked for, not when the box is made, so a
    // brand chosen later narrows the next list of models.
    p.condition = [this, b](const QString &typed, qint64 chosen) {
        return lookupCondition(m_form, b, typed, chosen, heldIds(), m_family);
    };
    if (hasQuickAdd(b))
        p.leftUnchosen = [this, b](PickerCombo &combo) { leftUnchosen(b, combo); };
    auto *combo = new PickerCombo(p, m_host);
    combo->setObjectName(name);
    // The next field is worked out at the time of the pick, since controls are enabled and pages
    // shown while the form is in use.
    combo->setNextField([this, b] { return firstAvailable(nextAfterPick(b)); });
    connect(combo, &PickerCombo::picked, this, [this, b] { picked(b); });
    combo->lineEdit()->installEventFilter(new TextPressClosesList(combo));
    if (b == LookupBox::Provider) {
        // Enter with the list hidden passes over the information-fee party to 维保截止; an
        // order without a warranty's end (installation) goes on to that party.
        auto *skip = new EnterWhileListHidden(combo, [this] {
            setFocusTo({QStringLiteral("DBDateTimeEditEh5"), QStringLiteral("BoxProviderinfo")});
        });
        // Installed on the box and on its line edit, so the key is caught whichever of them
        // receives it. An event filter runs before the widget's own key handling, so the jump
        // takes precedence over the usual next field.
        combo->installEventFilter(skip);
        combo->lineEdit()->installEventFilter(skip);
    }
    if (b == LookupBox::Customer && m_form == RepairForm::OrderEditor)
        combo->installEventFilter(new TipOnFocus(
            combo, QStringLiteral("输入客户编号/客户简称/首拼码/常用电话/手机号码/地址等信息模糊查询客户资料"),
            m_host));
    return combo;
}

// Looks for the box without making it, unlike box(). A form that lacks it gets 0, which the
// conditions read as nothing held.
qint64 RepairLookups::held(LookupBox b) const
{
    auto *c = m_host ? m_host->findChild<PickerCombo *>(boxName(b)) : nullptr;
    return c ? c->chosenId() : 0;
}

// Goes through box() and would create a box the form does not have. That is why picked() looks for
// the department and salesman boxes with field() before it fills them.
void RepairLookups::setHeld(LookupBox b, qint64 id, const QString &text) { box(b)->setChosen(id, text); }

// A snapshot of the ids that narrow other lists; take a new one after anything that may change a
// box.
HeldIds RepairLookups::heldIds() const
{
    return {.department = held(LookupBox::Department),
            .brand = held(LookupBox::Brand),
            .repairType = held(LookupBox::RepairType)};
}

// Carries a pick over to the fields that depend on it. Most values come from the chosen list row;
// a column absent from the row yields 0 or empty text.
void RepairLookups::picked(LookupBox b)
{
    PickerCombo *combo = box(b);
    const QVariantMap row = combo->chosenRow();
    auto text = [&row](const char *c) { return row.value(QString::fromLatin1(c)).toString(); };
    auto id = [&row](const char *c) { return row.value(QString::fromLatin1(c)).toLongLong(); };
    auto check = [this](const char *name, bool on) {
        if (auto *c = qobject_cast<QCheckBox *>(field(QString::fromLatin1(name))))
            c->setChecked(on);
    };
    switch (b) {
    case LookupBox::Customer: {
        // The salesman and his department come with the customer's record.
        RowSet details;
        // When this query fails or finds nothing, department and salesman stay as they were, while
        // the contact fields are still filled from the list row. When it succeeds, a customer
        // without a salesman clears the earlier one, as id and text are written together.
        if (OpenQuery(details, queryRequest(0, 0, 31, 1, QStringLiteral(" a.companyid=") + num(combo->chosenId()))) &&
            !details.isEmpty()) {
            if (field(QStringLiteral("BoxDepartment")))
                setHeld(LookupBox::Department, details.fieldValue(QStringLiteral("by_departmentid")).toLongLong(),
                        details.fieldValue(QStringLiteral("by_department")).toString());
            if (field(QStringLiteral("BoxSalesman")))
                setHeld(LookupBox::Salesman, details.fieldValue(QStringLiteral("salesmanid")).toLongLong(),
                        details.fieldValue(QStringLiteral("by_salesman")).toString());
        }
        setText(QStringLiteral("Edit7"), text("linkman"));
        setText(QStringLiteral("Edit8"), customerPhoneText(text("phone"), text("mobile")));
        setText(QStringLiteral("Edit11"), text("adr"));
        setText(QStringLiteral("Edit6"), frames::numberText(row.value(QStringLiteral("balance")).toDouble()));
        check("CheckBox2", row.value(QStringLiteral("visit")).toInt() != 0);
        break;
    }
    case LookupBox::Salesman:
        // The salesman brings his department along, so the two boxes agree and the list of
        // salesmen is next narrowed to that department.
        if (field(QStringLiteral("BoxDepartment")))
            setHeld(LookupBox::Department, id("departmentid"), text("by_department"));
        break;
    case LookupBox::RepairMode:
    case LookupBox::InstallMode:
        // A mode sets both ticks either way: a 0 in the row also clears a tick that was set by
        // hand or by the customer.
        check("CheckBox1", row.value(QStringLiteral("delivery")).toInt() != 0);
        check("CheckBox2", row.value(QStringLiteral("visit")).toInt() != 0);
        break;
    case LookupBox::RepairType:
        // A later pick of a model writes the same field again, from its own column
        // by_performancepoint.
        setText(QStringLiteral("Edit14"), frames::numberText(row.value(QStringLiteral("performancepoint")).toDouble()));
        break;
    case LookupBox::RepairModal:
        // The model decides its brand and machine type and replaces whatever was held, so the
        // three stay consistent. An id of 0 takes an empty text with it, so no name is left
        // standing without an id.
        setHeld(LookupBox::Brand, id("brandid"), id("brandid") != 0 ? text("by_brand") : QString());
        setHeld(LookupBox::RepairType, id("repairtypeid"), id("repairtypeid") != 0 ? text("by_repairtype") : QString());
        setText(QStringLiteral("Edit14"),
                frames::numberText(row.value(QStringLiteral("by_performancepoint")).toDouble()));
        break;
    default:
        break;
    }
}

// Sends companies and catalogue names their separate ways. box() installs this handler just for
// the boxes that hasQuickAdd allows.
void RepairLookups::leftUnchosen(LookupBox b, PickerCombo &combo)
{
    if (b == LookupBox::Customer || b == LookupBox::Shop)
        quickAddCompany(b, combo);
    else
        createCatalogueRow(b, combo);
}

// Offers to add the typed company. Either a new id is held at the end or the box is emptied, so
// declining, cancelling and failing to save all leave no text without an id.
void RepairLookups::quickAddCompany(LookupBox b, PickerCombo &combo)
{
    const bool customer = b == LookupBox::Customer;
    const QString typed = combo.currentText();
    qint64 id = 0;
    QVariantMap made;
    // The kind is tested before each question, so a user who declines the one about the customer
    // is not asked the one about the shop.
    if (customer && AskYesNo(m_host, kCustomerAsk)) {
        // An address already typed on the order is handed to the new customer's dialog.
        auto *adr = qobject_cast<QLineEdit *>(field(QStringLiteral("Edit11")));
        if (const auto c = frames::quickAddCustomer(m_host, typed, adr ? adr->text() : QString(), false)) {
            id = c->id;
            // The keys are field names of the new company's record, not of this form: there Edit2
            // is the contact, Edit3 the address and Edit4 the phone, which go below to Edit7,
            // Edit11 and Edit8.
            made = {{QStringLiteral("Edit1"), c->name},
                    {QStringLiteral("Edit2"), c->linkman},
                    {QStringLiteral("Edit3"), c->adr},
                    {QStringLiteral("Edit4"), c->phone}};
        }
    } else if (!customer && AskYesNo(m_host, kShopAsk)) {
        // The role is both ticked and named as locked, and the typed name is filled in beforehand.
        const QString role = QStringLiteral("CheckBox3");
        const QVariantMap args{{role, true}, {QStringLiteral("lockedRole"), role}, {QStringLiteral("Edit1"), typed}};
        const std::unique_ptr<QWidget> dialog = frames::runRegisteredForm(
            m_host, QStringLiteral("TForm_AA_CustomerItem_Edit2"), args, QStringLiteral("新增资料"));
        if (dialog && dialog->property("saved").toBool()) {
            id = dialog->property("companyId").toLongLong();
            made.insert(QStringLiteral("Edit1"), dialog->property("Edit1"));
        }
    }
    if (id != 0) {
        combo.setChosen(id, made.value(QStringLiteral("Edit1")).toString());
        if (customer) {
            setText(QStringLiteral("Edit7"), made.value(QStringLiteral("Edit2")).toString());
            setText(QStringLiteral("Edit8"), made.value(QStringLiteral("Edit4")).toString());
            setText(QStringLiteral("Edit11"), made.value(QStringLiteral("Edit3")).toString());
        }
    } else {
        combo.setChosen(0, QString());
    }
    // picked() shows the customer's balance in this field. Neither a new customer nor an empty box
    // has one, so a figure left from an earlier customer is replaced by 0.
    if (customer)
        setText(QStringLiteral("Edit6"), QStringLiteral("0"));
}

// Works in a fixed order: trim, look for the name, ask, test the right, insert, hold the new id. A
// name that exists, a refusal and a failed insert empty the box. When the look-up cannot run or
// the right is missing, the typed text stays without an id.
void RepairLookups::createCatalogueRow(LookupBox b, PickerCombo &combo)
{
    // The catalogues keep a name without the blanks after it ("海尔 " is the brand
    // 海尔), so the look-up and a new row take it so; blanks alone are no name.
    QString typed = combo.currentText();
    // The ordinary space and the full-width one of Chinese input.
    static const QString blanks = QStringLiteral(" \u3000");
    // The test for empty text comes first because back() needs at least one character. Blanks in
    // front or in the middle are kept: " A B  " becomes " A B".
    while (!typed.isEmpty() && blanks.contains(typed.back()))
        typed.chop(1);
    if (typed.isEmpty()) {
        combo.setChosen(0, QString());
        return;
    }
    // Read once, so the look-up and the insert use the same brand and machine type.
    const HeldIds ids = heldIds();
    // A row set shared through the client context: whatever it held before is lost, and the result
    // has to be used before other code opens it again.
    RowSet &same = clientContext().cltCDS3;
    same.close();
    if (!OpenQuery(same, queryRequest(0, 0, catalogueExistsQuery(b), 1,
                                      catalogueExistsCondition(b, typed, ids.brand, ids.repairType))))
        return; // the check could not run: the text stays, with no id
    // A name of the list typed but not picked is not taken: the clerk picks it.
    if (!same.isEmpty()) {
        combo.setChosen(0, QString());
        return;
    }
    static const QString asks[] = {QStringLiteral("该机器品牌不存在，是否新增？"),
                                   QStringLiteral("该机器类别不存在，是否新增？"),
                                   QStringLiteral("该机器型号不存在，是否新增？")};
    // Index into the three questions; what is neither brand nor type is a model.
    const int which = b == LookupBox::Brand ? 0 : b == LookupBox::RepairType ? 1 : 2;
    if (!AskYesNo(m_host, asks[which])) {
        combo.setChosen(0, QString());
        return;
    }
    if (!HasRight(catalogueCreateRight(b))) {
        ShowMessage(m_host, kNoRightText);
        return;
    }
    const QVariantList request = catalogueInsertRequest(b, typed, ids.brand, ids.repairType);
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = request;
        return d.AA_Insert1(in, res);
    });
    clientContext().lastSrvResult = a.ok ? 0 : 1;
    frames::reportWrite(m_host, a, frames::kSaveFailed);
    // On success the answer's number 1 is the id of the new row. A failure gives 0, and the line
    // that follows then clears the text as well.
    const qint64 id = a.ok ? a.number(1) : 0;
    combo.setChosen(id, id != 0 ? typed : QString());
}

// ---------------------------------------------------------------- text pickers and link panels

QComboBox *RepairLookups::textBox(TextBox t)
{
    static const char *names[] = {"BoxFace", "BoxAffix", "BoxTrouble"};
    // The enumerator is the index, so the names must stay in the order of TextBox. These boxes
    // yield text alone and take no part in heldIds().
    const QString name = QString::fromLatin1(names[int(t)]);
    if (auto *existing = m_host->findChild<QComboBox *>(name))
        return existing;
    auto *c = new frames::RefilledCombo(
        [this, t](QComboBox *box) {
            switch (t) {
            case TextBox::Face:
                FillComboFromQuery(0, box, 10, QString(), QStringLiteral("name"), QStringLiteral("faceid"));
                break;
            case TextBox::Affix:
                FillComboFromQuery(0, box, 11, QString(), QStringLiteral("name"), QStringLiteral("affixid"));
                break;
            case TextBox::Trouble: {
                // Read when the list is filled, so a change of machine type shows in the next
                // filling. Type 9 gives " a.repairtypeid=9"; with none held the faults of all
                // types are listed.
                const qint64 type = held(LookupBox::RepairType);
                FillComboFromQuery(0, box, 52, type != 0 ? QStringLiteral(" a.repairtypeid=") + num(type) : QString(),
                                   QStringLiteral("name"), QStringLiteral("troubleid"));
                break;
            }
            }
        },
        m_host);
    c->setObjectName(name);
    return c;
}

QWidget *RepairLookups::linkPanel(LinkPanel panel)
{
    // The panel's value is its row in the table.
    const PanelInfo &pi = kPanels[int(panel)];
    const QString name = QString::fromLatin1(pi.name);
    if (auto *existing = m_host->findChild<QWidget *>(name))
        return existing;
    auto *l = new QLabel(QString::fromUtf16(pi.caption), m_host);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(60, 22);
    // A click on the panel leaves the focus in the current box, so that box does not get the
    // chance to settle its typed text. pickModel and pickTroubles therefore settle the pickers
    // themselves.
    l->setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    l->setFont(f);
    if (panel == LinkPanel::Customer)
        l->setStyleSheet(QStringLiteral("color: red"));
    InstallHintBalloon(l, QString::fromUtf16(pi.tip), m_host);
    InstallHintPanel(l, [this, panel] {
        switch (panel) {
        case LinkPanel::Customer:
        case LinkPanel::SN1:
            // The host supplies this handler, and without one a click does nothing. The argument
            // is 0 for the customer and 1 for the serial number.
            if (m_customerOrMachine)
                m_customerOrMachine(panel == LinkPanel::Customer ? 0 : 1);
            break;
        case LinkPanel::Adr:
            pickAddress();
            break;
        case LinkPanel::RepairModal:
            pickModel();
            break;
        case LinkPanel::Face:
            pickFaceOrAffix(TextBox::Face);
            break;
        case LinkPanel::Affix:
            pickFaceOrAffix(TextBox::Affix);
            break;
        case LinkPanel::Trouble:
            pickTroubles();
            break;
        }
    });
    return l;
}

void RepairLookups::pickAddress()
{
    const std::unique_ptr<QWidget> p =
        frames::runRegisteredForm(m_host, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
    // Property names are case-sensitive: this dialog answers "confirmed", while those for models
    // and troubles answer "Confirmed". Without a confirmation the address stays as it is.
    if (!p || !p->property("confirmed").toBool())
        return;
    setText(QStringLiteral("Edit11"), p->property("addressText").toString());
    setFocusTo({QStringLiteral("Edit6")});
}

// Ends like a pick in the model box and sets the same fields as that case in picked(), so a change
// to one belongs in the other too.
void RepairLookups::pickModel()
{
    // The link panels take no focus: a brand or machine type typed and not picked is settled
    // first (offered as a new one), never left out of the list's filter.
    if (!frames::settlePickers(m_host))
        return;
    // Taken after the pickers are settled, as settling may have given a box a new id or emptied
    // it.
    const HeldIds ids = heldIds();
    const std::unique_ptr<QWidget> p = frames::runRegisteredForm(
        m_host, QStringLiteral("TForm_AA_RepairGoodsModal_Select1"),
        {{QStringLiteral("FilterRepairTypeId"), ids.repairType}, {QStringLiteral("FilterBrandId"), ids.brand}},
        QStringLiteral("选择机器型号"));
    if (!p || !p->property("Confirmed").toBool())
        return;
    // The row set belongs to the dialog, so its values have to be read while p still exists.
    auto *rows = p->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows || rows->isEmpty() || rows->currentRow() < 0)
        return;
    auto text = [rows](const char *c) { return rows->fieldValue(QString::fromLatin1(c)).toString(); };
    auto id = [rows](const char *c) { return rows->fieldValue(QString::fromLatin1(c)).toLongLong(); };
    setHeld(LookupBox::RepairModal, id("repairmodalid"), text("name"));
    setHeld(LookupBox::Brand, id("brandid"), id("brandid") != 0 ? text("by_brand") : QString());
    setHeld(LookupBox::RepairType, id("repairtypeid"), id("repairtypeid") != 0 ? text("by_repairtype") : QString());
    setText(QStringLiteral("Edit14"),
            frames::numberText(rows->fieldValue(QStringLiteral("by_performancepoint")).toDouble()));
    setFocusTo({QStringLiteral("BoxFace")});
}

void RepairLookups::pickFaceOrAffix(TextBox t)
{
    const bool affix = t == TextBox::Affix;
    const std::unique_ptr<QWidget> p = frames::runRegisteredForm(
        m_host, QStringLiteral("TForm_AA_FaceAffix_Select1"), {{QStringLiteral("PickKind"), affix ? 1 : 0}},
        affix ? QStringLiteral("选择附件资料") : QStringLiteral("选择外观资料"));
    // A dialog that could not be made and one that was left without a choice both give an empty
    // text.
    const QString picked = p ? p->property("PickedText").toString() : QString();
    if (picked.isEmpty())
        return; // nothing ticked keeps the text as it was
    textBox(t)->setEditText(picked);
    // The same targets the Enter key has from BoxAffix and BoxFace.
    setFocusTo({affix ? QStringLiteral("BoxShop") : QStringLiteral("Edit4")});
}

void RepairLookups::pickTroubles()
{
    if (!frames::settlePickers(m_host)) // a machine type typed and not picked, as for the models
        return;
    const std::unique_ptr<QWidget> p = frames::runRegisteredForm(
        m_host, QStringLiteral("TForm_AA_Trouble_Select1"),
        {{QStringLiteral("FilterRepairTypeId"), held(LookupBox::RepairType)}}, QStringLiteral("选择故障与措施"));
    if (!p || !p->property("Confirmed").toBool())
        return;
    auto *rows = p->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows)
        return;
    QStringList names;
    // Goes through all rows by their tick, whichever row is current, and keeps the order of the
    // list: ticked rows A and C give "A、C".
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->value(r, u"selectflag").toBool())
            names << rows->value(r, u"name").toString();
    // A confirmation with nothing ticked empties the box.
    textBox(TextBox::Trouble)->setEditText(names.join(QStringLiteral("、")));
    setFocusTo({QStringLiteral("BoxAffix")});
}

// ---------------------------------------------------------------- keys and tips

void RepairLookups::installEnterChain()
{
    // The chain ends on 保存: Enter on a focused button presses it (the buttons are no
    // dialog defaults, so Enter elsewhere never does).
    for (const char *name : {"BitBtn1", "BitBtn3", "BitBtn4"})
        if (auto *button = qobject_cast<QAbstractButton *>(field(QString::fromLatin1(name))))
            button->installEventFilter(new EnterMovesOn(button, [button] { button->click(); }));
    // Controls are looked up now, but the targets only when the key is pressed. A box made after
    // this call gets no filter as a starting point, though it can still be reached as a target.
    for (const EnterStep &s : enterSteps(m_form)) {
        QWidget *from = field(QString::fromLatin1(s.from));
        if (!from)
            continue;
        // Copied because s refers into a temporary vector that is gone after the loop, while the
        // filter goes on using the names.
        const QStringList to = s.to;
        auto *filter = new EnterMovesOn(from, [this, to] { setFocusTo(to); });
        // An editable box takes its keys in its line edit.
        if (auto *c = qobject_cast<QComboBox *>(from); c && c->lineEdit())
            c->lineEdit()->installEventFilter(filter);
        // One filter object watches both the box and its line edit, so the step works whichever of
        // them receives the key.
        from->installEventFilter(filter);
    }
}

// The tips are chosen by form, because the same control name occurs on more than one: BitBtn1 is
// listed for the registration and for the order editor. The row editor of a machine has no entries
// and gets no tips here.
void RepairLookups::installButtonTips()
{
    struct Tip {
        RepairForm form;
        const char *control;
        const char16_t *text;
    };
    static const Tip tips[] = {
        {RepairForm::Registration, "BitBtn4", u"产生新的单据编号"},
        {RepairForm::Registration, "BitBtn1", u"保存当前单据信息"},
        {RepairForm::Registration, "BitBtn3", u"退出当前功能模块"},
        {RepairForm::Registration, "SpdOperator", u"点击查看历史维修业务"},
        {RepairForm::Registration, "SpeedButton1", u"点击引用单据"},
        {RepairForm::OrderEditor, "BitBtn1", u"保存当前单据信息"},
        {RepairForm::OrderEditor, "BitBtn3", u"退出当前功能模块"},
    };
    for (const Tip &t : tips)
        if (t.form == m_form)
            InstallHintBalloon(field(QString::fromLatin1(t.control)), QString::fromUtf16(t.text), m_host);
}

} // namespace vendrel::client::repair
