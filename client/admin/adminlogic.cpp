// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/adminlogic.h"

#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/main/menutable.h"
#include "client/main/weblinks.h"

#include <QLocale>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

namespace vendrel::client::admin {

using rightcodes::Cell;

// ---------------------------------------------------------------- rights editor

void RightsMarks::clear()
{
    m_loaded.clear();
    m_edited.clear();
}

int RightsMarks::load(const QStringList &codes)
{
    // m_loaded is filled by insertion below, so without this a second load would merge the new
    // group's codes with those of the previous one.
    clear();
    for (const QString &c : codes) {
        const QString code = c.trimmed();
        if (rightcodes::isKnown(code))
            m_loaded.insert(code);
    }
    // Both sets start equal, so a freshly loaded group reports no changes. The count returned is
    // that of the set: a code listed twice counts once, one that isKnown rejects not at all.
    m_edited = m_loaded;
    return int(m_loaded.size());
}

bool RightsMarks::marked(const Cell &c) const { return m_edited.contains(rightcodes::codeOf(c)); }

bool RightsMarks::changed(const Cell &c) const
{
    const QString code = rightcodes::codeOf(c);
    // Only membership in the two sets is compared, so a cell switched on and then off again is
    // unchanged, with no history of clicks to keep.
    return m_edited.contains(code) != m_loaded.contains(code);
}

void RightsMarks::set(const Cell &c, bool on)
{
    const QString code = rightcodes::codeOf(c);
    // An empty code must not enter m_edited: it would make hasChanges() true and come out of
    // granted() as if it were a right.
    if (code.isEmpty())
        return;
    if (on)
        m_edited.insert(code);
    else
        m_edited.remove(code);
}

namespace {
// Codes are zero-padded: their text order is the order of area, item and operation.
QStringList sorted(const QSet<QString> &s)
{
    QStringList out(s.begin(), s.end());
    // A QSet iterates in no defined order; the sort is what makes the lists the same for the same
    // marks.
    out.sort();
    return out;
}
} // namespace

// The two differences never overlap. With A and B loaded and B and C marked now, granted() gives
// C, revoked() gives A, and B is in neither.
QStringList RightsMarks::granted() const { return sorted(m_edited - m_loaded); }
QStringList RightsMarks::revoked() const { return sorted(m_loaded - m_edited); }

bool batchSets(RightsBatch op)
{
    // The answer fits the `on` argument of RightsMarks::set for the cells batchCells lists:
    // batchCells picks the cells, this gives the direction.
    return op == RightsBatch::AddAll || op == RightsBatch::AddRow || op == RightsBatch::AddColumn;
}

QVector<Cell> batchCells(RightsBatch op, int area, int item, int column)
{
    QVector<Cell> out;
    // Areas, items and operations are numbered from 1 while areas() is indexed from 0, hence the
    // area - 1 below. An area out of range yields no cells.
    if (area < 1 || area > int(rightcodes::areas().size()))
        return out;
    const rightcodes::Area &a = rightcodes::areas()[area - 1];
    const int items = int(a.items.size()), ops = int(a.operations.size());
    switch (op) {
    // With 3 items and 4 operations this lists 9 cells, while ClearAll lists all 12. The skipped
    // cells are left out of the list, not cleared, so a mark already there survives. An area with
    // a single operation yields nothing.
    case RightsBatch::AddAll:
        for (int i = 1; i <= items; ++i)
            for (int k = 1; k < ops; ++k) // the last operation stays as it is
                out.append({area, i, k});
        break;
    case RightsBatch::ClearAll:
        for (int i = 1; i <= items; ++i)
            for (int k = 1; k <= ops; ++k)
                out.append({area, i, k});
        break;
    // Adding and clearing a row touch the same cells. Unlike AddAll, a row includes the item's
    // last operation. Item 0, meaning no current row, fails the range test and leaves the list
    // empty.
    case RightsBatch::AddRow:
    case RightsBatch::ClearRow:
        if (item >= 1 && item <= items)
            for (int k = 1; k <= ops; ++k)
                out.append({area, item, k});
        break;
    // The column may be the area's last operation too, so that operation can be added for all
    // items this way although AddAll leaves it out.
    case RightsBatch::AddColumn:
    case RightsBatch::ClearColumn:
        if (column >= 1 && column <= ops)
            for (int i = 1; i <= items; ++i)
                out.append({area, i, column});
        break;
    }
    return out;
}

// ---------------------------------------------------------------- company record

const QVector<CompanyField> &companyFields()
{
    // Position is the key here: firstTooLong and companySetList pair entry i with texts[i], so
    // moving or inserting a row means changing the order in which callers collect their texts.
    static const QVector<CompanyField> f = {
        {"username", "Edit3", "公司名称：", 100, "公司名称太长，请重新输入！"},
        {"linkman", "Edit1", "联系人：", 50, "联系人太长，请重新输入！"},
        {"phone", "Edit2", "联系电话：", 50, "联系电话太长，请重新输入！"},
        {"fax", "Edit4", "传真：", 50, "传真太长，请重新输入！"},
        {"zip", "Edit5", "邮编：", 10, "邮编太长，请重新输入！"},
        {"adr", "Edit6", "地址：", 100, "地址太长，请重新输入！"},
        {"bank", "Edit8", "开户银行：", 100, "开户银行太长，请重新输入！"},
        {"bankno", "Edit9", "银行帐号：", 100, "银行帐号太长，请重新输入！"},
        {"taxno", "Edit10", "纳税帐号：", 100, "纳税帐号太长，请重新输入！"},
    };
    return f;
}

int firstTooLong(const QVector<CompanyField> &fields, const QStringList &texts)
{
    // The limit is in bytes as codePageBytes counts them, not in characters. value(i) yields an
    // empty string beyond the end of texts, so a short list passes for its missing entries.
    for (int i = 0; i < fields.size(); ++i)
        if (frames::codePageBytes(texts.value(i)) > fields[i].maxBytes)
            return i;
    return -1;
}

QString companySetList(const QStringList &loaded, const QStringList &texts)
{
    // Stays empty when nothing differs, and then the result is an empty string, which makes no
    // valid SET clause by itself. With only the phone changed to 123 it is phone='123'.
    QStringList items;
    const auto &f = companyFields();
    for (int i = 0; i < f.size(); ++i)
        if (texts.value(i) != loaded.value(i))
            items << f[i].column + QStringLiteral("='") + QuoteSql(texts.value(i)) + QLatin1Char('\'');
    return items.join(QLatin1Char(','));
}

// ---------------------------------------------------------------- settings

namespace {
using K = SettingKind;
// settingFields() copies these strings when it is first called. They are built during static
// initialisation, so that first call must not come from a static initialiser in another source
// file.
const QString kBasic = QStringLiteral("基本约定"), kOptions1 = QStringLiteral("功能选项1"),
              kOptions2 = QStringLiteral("功能选项2"), kAhead = QStringLiteral("到期提醒提前天"),
              kTerms = QStringLiteral("保修条款"), kFolders = QStringLiteral("图片路径(服务器电脑上路径)");

// The fallback is returned by normaliseSetting without being tested itself, so it has to satisfy
// the field's own rules: a positive field needs one above 0, as pagecount has with 30.
SettingField number(const char *column, const char *caption, K kind, const char *fallback, bool positive = false,
                    const QString &group = kBasic)
{
    SettingField f;
    f.column = QString::fromLatin1(column);
    f.page = 0;
    f.group = group;
    f.caption = QString::fromUtf8(caption);
    f.kind = kind;
    f.positive = positive;
    f.fallback = QString::fromLatin1(fallback);
    return f;
}
SettingField ahead(const char *column, const char *caption)
{
    return number(column, caption, K::Integer, "0", false, kAhead);
}
// A check box gets no fallback and no byte limit, as its text is only "-1" or "0":
// normaliseSetting hands it back as it is and firstTooLongSetting passes over it.
SettingField check(const char *column, const char *caption, const QString &group)
{
    SettingField f;
    f.column = QString::fromLatin1(column);
    f.page = 2;
    f.group = group;
    f.caption = QString::fromUtf8(caption);
    f.kind = K::Check;
    return f;
}
SettingField text(const char *column, const char *caption, K kind, int maxBytes, const char *tooLong)
{
    SettingField f;
    f.column = QString::fromLatin1(column);
    // The kind alone decides the place: a Memo goes to page 0 under the warranty terms, anything
    // else to page 2 under the folders.
    f.page = kind == K::Memo ? 0 : 2;
    f.group = kind == K::Memo ? kTerms : kFolders;
    f.caption = QString::fromUtf8(caption);
    f.kind = kind;
    f.maxBytes = maxBytes;
    f.tooLong = QString::fromUtf8(tooLong);
    return f;
}
} // namespace

const QVector<SettingField> &settingFields()
{
    // Neighbours in this table need not share a group: hidenegativestock belongs to the first
    // option group but stands among those of the second, and further day counts follow the
    // folders. Whoever lays out the fields must go by page and group, not by position.
    static const QVector<SettingField> f = {
        number("pagecount", "分页大小：", K::Integer, "30", true),
        number("purchaserate", "采购税率：", K::Real, "0"),
        number("salerate", "销售税率：", K::Real, "0"),
        number("saleintegralnorm", "销售积分：", K::Real, "0"),
        number("repairdays", "维保天数：", K::WholeReal, "30"),
        number("repairtimelimit", "维修时限：", K::WholeReal, "3"),
        number("installtimelimit", "安装时限：", K::WholeReal, "1"),
        number("sysidlemin", "离开锁定：", K::Integer, "0"),
        number("smsextraction", "短信发送：", K::Integer, "0"),
        number("pausecoefficient", "效率系数：", K::Integer, "0"),
        check("printview", "打印预览", kOptions1),
        check("hidezerostock", "隐藏零库存", kOptions1),
        check("showbarcode", "显示条码扫描", kOptions1),
        check("saleoutvalidstock", "可用库存不足时不能销售开单/工程开单", kOptions1),
        check("saleoutpricelimit", "低于最低售价时不能销售开单/工程开单", kOptions1),
        check("saleshop", "零售开单中购买商场为必选项", kOptions1),
        check("defaultprint", "默认打印单据", kOptions1),
        check("repeatsaleinvoiceno", "销售单发票号码不能重复", kOptions1),
        check("installrefersale", "安装可直接引用需安装的销售单", kOptions1),
        check("showtimes", "处理时间超过24小时只显示天数", kOptions1),
        check("selectstore", "选择产品必须重新选择使用仓库", kOptions1),
        check("purchaseinout", "采购审核后直接出入库", kOptions1),
        check("saleinout", "销售审核后直接出入库", kOptions1),
        check("updatecustomer", "业务中修改客户信息自动更新客户资料", kOptions1),
        check("autorefreshdata", "页面切换时自动刷新数据", kOptions1),
        check("irneedvisit", "安装、维修保内单需先回访客户", kOptions1),
        check("serviceitem", "维修派工单中服务项目为必填项", kOptions2),
        check("backrepairdispatch", "返厂送修的服务单需内部派工", kOptions2),
        check("showprompt", "业务操作完成后提示是否继续操作功能", kOptions2),
        check("royaltydisplay", "提成明细以业务结束才显示", kOptions2),
        check("exdpassbillt", "配送调拨审核后直接出入库", kOptions2),
        check("notnullsn", "序列号1为空时，自动生成", kOptions2),
        check("twocost", "启用保内、保外成本", kOptions2),
        check("promotionplan", "启用销售促销方案", kOptions2),
        check("allowenddateedit", "允许派工完工时间修改", kOptions2),
        check("hidenegativestock", "隐藏负库存", kOptions1),
        check("fixedusedstock", "锁定占用库存", kOptions2),
        ahead("providerahead", "保内到期："),
        ahead("repairahead", "维保到期："),
        ahead("ppahead", "采购订单："),
        ahead("ssahead", "销售订单："),
        ahead("birthdayahead", "生日提醒："),
        ahead("chargeahead", "账款到期："),
        text("saleremark", "销售：", K::Memo, 500, "销售条款太长，请重新输入！"),
        text("installremark", "安装：", K::Memo, 500, "安装条款太长，请重新输入！"),
        text("repairremark", "维修：", K::Memo, 500, "维修条款太长，请重新输入！"),
        text("staffpic", "员工：", K::Folder, 100, "员工图片路径太长，请重新输入！"),
        text("goodspic", "产品：", K::Folder, 100, "产品图片路径太长，请重新输入！"),
        text("repairpic", "维修：", K::Folder, 100, "维修图片路径太长，请重新输入！"),
        text("installpic", "安装：", K::Folder, 100, "安装图片路径太长，请重新输入！"),
        text("sharedoc", "文档：", K::Folder, 100, "文档路径太长，请重新输入！"),
        text("contractdoc", "合同：", K::Folder, 0, ""),
        ahead("repairorderahead", "预约维修："),
        ahead("installorderahead", "预约安装："),
        ahead("promotionalvisit", "促销拜访："),
        ahead("warningserviceparts", "预警配件："),
    };
    return f;
}

const SettingField *settingField(const QString &column)
{
    // The match is exact, including case. The pointer leads into the static table, so it stays
    // valid for the life of the program and must not be deleted; an unknown column gives nullptr.
    for (const SettingField &f : settingFields())
        if (f.column == column)
            return &f;
    return nullptr;
}

namespace {
bool isNumeric(SettingKind k) { return k == K::Integer || k == K::Real || k == K::WholeReal; }
} // namespace

QString normaliseSetting(const SettingField &f, const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (f.kind == K::Integer) {
        const qint64 v = t.toLongLong(&ok);
        // Parsing in 64 bits lets 3000000000 be read and then refused by the limit, the largest
        // signed 32-bit number. Text such as "3.5" or an empty box fails to parse. All of these
        // become the fallback, as does 0 in a positive field.
        if (!ok || v < 0 || (f.positive && v == 0) || v > 2147483647)
            return f.fallback;
        // Writing the number anew gives one form for equal values: "007" becomes "7", so
        // settingsSetText, which compares texts, sees no change against a stored 7.
        return QString::number(v);
    }
    if (f.kind == K::Real || f.kind == K::WholeReal) {
        // The C locale keeps the decimal point a point whatever the desktop's language, as SQL
        // text needs it.
        const double v = QLocale::c().toDouble(t, &ok);
        // "inf" and "nan" can parse as numbers, and nan also slips past v < 0 because its
        // comparisons are false; isfinite stops both.
        if (!ok || !std::isfinite(v) || v < 0 || (f.positive && v == 0))
            return f.fallback;
        // A whole-number column keeps a whole number.
        if (f.kind == K::WholeReal)
            return v > 2147483647.0 ? f.fallback : QString::number(qint64(std::llround(v)));
        // A Real keeps the digits as typed, only trimmed; nothing is rounded or reformatted.
        return t;
    }
    // Check, Memo and Folder texts return untrimmed, so spaces and line breaks in the terms
    // survive.
    return text;
}

QString shownSetting(const SettingField &f, const QVariant &stored)
{
    switch (f.kind) {
    case K::Integer:
    case K::WholeReal:
        // NULL shows as 0, and a fraction is rounded to the nearest whole number: 30.6 shows as
        // 31.
        return QString::number(stored.isNull() ? 0 : qint64(std::llround(stored.toDouble())));
    case K::Real:
        return frames::numberText(stored.isNull() ? 0.0 : stored.toDouble());
    case K::Check:
        // Any stored value other than zero shows as "-1". A column holding 1 therefore equals a
        // box left ticked and is not written again.
        return checkedSetting(stored) ? QStringLiteral("-1") : QStringLiteral("0");
    case K::Memo:
    case K::Folder:
        return stored.toString();
    }
    return QString();
}

bool checkedSetting(const QVariant &stored) { return !stored.isNull() && stored.toDouble() != 0; }

QString settingsSetText(const QVariantMap &stored, const QVariantMap &current)
{
    QStringList items;
    for (const SettingField &f : settingFields()) {
        // A column missing from current is left alone; it does not count as emptied.
        if (!current.contains(f.column))
            continue;
        const QString now = current.value(f.column).toString();
        // The comparison is with the shown form, not the raw value: a NULL in a whole-number
        // column shows as "0", so a box still reading "0" writes nothing.
        if (now == shownSetting(f, stored.value(f.column)))
            continue;
        // Numbers and check boxes go in bare, without quotes or QuoteSql, so their text must
        // already be a number, as normaliseSetting leaves it: pagecount=50, but staffpic='photos'.
        if (isNumeric(f.kind) || f.kind == K::Check)
            items << f.column + QLatin1Char('=') + now;
        else
            items << f.column + QStringLiteral("='") + QuoteSql(now) + QLatin1Char('\'');
    }
    return items.join(QLatin1Char(','));
}

int firstTooLongSetting(const QVariantMap &current)
{
    const auto &fields = settingFields();
    // A limit of 0 switches the check off, as for contractdoc. A column missing from current reads
    // as empty text and fits.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].maxBytes > 0 &&
            frames::codePageBytes(current.value(fields[i].column).toString()) > fields[i].maxBytes)
            return i;
    return -1;
}

QString folderName(const QString &chosen)
{
    QString t = chosen.trimmed();
    while (t.endsWith(QLatin1Char('/')) || t.endsWith(QLatin1Char('\\')))
        t.chop(1);
    // Either separator may come last, so the later of the two counts. With neither present both
    // searches give -1, and mid(0) keeps the whole text.
    const int cut = int(std::max(t.lastIndexOf(QLatin1Char('/')), t.lastIndexOf(QLatin1Char('\\'))));
    t = t.mid(cut + 1);
    // "D:\" has lost its backslash in the loop above and arrives here as "D:", so the colon is
    // what tells a bare drive.
    if (t.endsWith(QLatin1Char(':')))
        return QString(); // a drive, no folder
    return t;
}

// ---------------------------------------------------------------- bill-number rules

BillRuleRow checkBillRule(BillRuleRow r, const QDate &today)
{
    // The example is drawn from the normalised rule, not from what was typed, so the preview
    // agrees with the code type, separator and start number put back into the row. The mark takes
    // part in the rule but is not written back.
    const BillCodeRule rule = normalisedBillRule(
        {.billconfigid = r.billconfigid, .mark = r.billmark, .codetype = r.codetype, .separator = r.separator,
         .startno = r.startno});
    r.codetype = rule.codetype;
    r.separator = rule.separator;
    r.startno = rule.startno;
    r.example = billCodeExample(rule, today);
    return r;
}

// ---------------------------------------------------------------- question search

QUrl questionAddress(const QString &searchPage, const QString &text, const QString &supportSite)
{
    const QString site = supportSite.trimmed();
    QUrl u = WebAddress(searchPage);
    if (site.isEmpty() || !u.isValid())
        return {};
    QString path = u.path();
    // Trailing slashes go first so that the join does not double them: "/" becomes "/s" and "/a/"
    // becomes "/a/s".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    u.setPath(path + QStringLiteral("/s"));
    QUrlQuery q;
    // Encoded in full: "&", "+", "#" and "%" of the question stay part of the value.
    q.addQueryItem(QStringLiteral("wd"),
                   QString::fromLatin1(QUrl::toPercentEncoding(text.trimmed() + QStringLiteral(" site:") + site)));
    // This replaces any query the configured page address carried, and the next line drops its
    // fragment. A question a&b with the site example gives wd=a%26b%20site%3Aexample.
    u.setQuery(q);
    u.setFragment(QString());
    return u;
}

// ---------------------------------------------------------------- tool bar

QStringList toolbarColumnLists(int n)
{
    // The same list n times, one for each row, to pair by index with toolbarValueLists; the column
    // order here must match the order of %1 to %5 there.
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("opid,menuitem,btnno,imageno,btnflag");
    return out;
}

QStringList toolbarValueLists(const QVector<ToolEntry> &entries, qint64 staffId)
{
    QStringList out;
    for (int i = 0; i < entries.size(); ++i) {
        const ToolEntry &e = entries[i];
        // For staff 7, a command N12 with picture 0 followed by a separator gives 7,'N12',0,0,0
        // and 7,'N0',1,-1,1. The third value is the position in the list, so the numbers have no
        // gaps.
        out << QStringLiteral("%1,'%2',%3,%4,%5")
                   .arg(staffId)
                   .arg(QuoteSql(e.separator() ? kSeparatorItem : e.item))
                   .arg(i)
                   .arg(e.separator() ? -1 : e.image)
                   .arg(e.separator() ? 1 : 0);
    }
    return out;
}

QVector<ToolEntry> menuCommands(const std::function<bool(const QString &item)> &visible, const QSet<QString> &placed)
{
    QVector<ToolEntry> out;
    // Climbs from the command through its parents and stops at the first hidden one, so one hidden
    // menu hides everything below it. The climb ends at an empty parent name or one menuEntry does
    // not find.
    const auto shown = [&](const MenuEntry &e) {
        for (const MenuEntry *x = &e; x; x = x->parent.isEmpty() ? nullptr : menuEntry(x->parent))
            if (!visible(x->name))
                return false;
        return true;
    };
    for (const MenuEntry &e : menuTable()) {
        if (e.kind != MenuKind::Command || e.depth < 1 || e.depth > 2 || e.caption == QLatin1String("-"))
            continue;
        if (placed.contains(e.name) || !shown(e))
            continue;
        // Picture -1 marks a command that is not on the tool bar; addToToolbar and dragEntry give
        // it picture 0 on placing it.
        out.append({e.caption, e.name, -1});
    }
    return out;
}

QString addToToolbar(ToolbarLists &l, int index)
{
    // A bad index changes nothing and answers the same empty text as success; only a full tool bar
    // gives a message.
    if (index < 0 || index >= l.available.size())
        return QString();
    // Tested before the separator case, so separators use up places as well: with 14 entries one
    // more of either sort fits, with 15 none does.
    if (l.toolbar.size() >= kToolbarEntries)
        return kToolbarFull;
    // A copy, not a reference: the remove below would leave a reference pointing at another entry.
    ToolEntry e = l.available[index];
    if (e.separator()) {
        l.toolbar.append({kSeparatorCaption, kSeparatorItem, -1});
        return QString();
    }
    e.image = 0;
    l.toolbar.append(e);
    l.available.remove(index);
    return QString();
}

void removeFromToolbar(ToolbarLists &l, int index)
{
    if (index < 0 || index >= l.toolbar.size())
        return;
    ToolEntry e = l.toolbar[index];
    l.toolbar.remove(index);
    if (!e.separator()) {
        // Back to the state menuCommands gives; the picture chosen for the command is forgotten.
        e.image = -1;
        l.available.append(e);
    }
}

int moveOnToolbar(ToolbarLists &l, int index, int by)
{
    // A step past either end returns the old index, so a selection set from the answer stays put:
    // entry 0 moved by -1 remains 0.
    const int to = index + by;
    if (index < 0 || index >= l.toolbar.size() || to < 0 || to >= l.toolbar.size())
        return index;
    // This exchanges two entries, which equals a move only for neighbours; a longer step would not
    // shift the entries between them.
    std::swap(l.toolbar[index], l.toolbar[to]);
    return to;
}

QString dragEntry(ToolbarLists &l, bool fromToolbar, int index, bool toToolbar, int row)
{
    // Within one list both references name the same vector, which is why that case is handled
    // apart below.
    QVector<ToolEntry> &source = fromToolbar ? l.toolbar : l.available;
    QVector<ToolEntry> &target = toToolbar ? l.toolbar : l.available;
    if (index < 0 || index >= source.size())
        return QString();
    // A move within the tool bar adds nothing, so it is still allowed when the bar is full.
    if (!fromToolbar && toToolbar && l.toolbar.size() >= kToolbarEntries)
        return kToolbarFull;
    ToolEntry e = source[index];
    const bool separator = e.separator();
    // A move within the tool bar matches neither branch, so the entry keeps its chosen picture.
    if (toToolbar && !fromToolbar)
        e.image = separator ? -1 : 0;
    else if (!toToolbar)
        e.image = -1;
    // A separator dragged out of the available list stays there; one dragged onto it
    // is not kept (the list has its one separator).
    const bool keepSource = separator && !fromToolbar && toToolbar;
    const bool dropCopy = separator && fromToolbar && !toToolbar;
    if (fromToolbar == toToolbar) {
        // Removing first means row counts in the list without the entry, and the clamp must use
        // that shorter size. Dragging A in A, B, C to row 2 leaves B, C and inserts at 2, giving
        // B, C, A.
        source.remove(index);
        row = std::clamp(row, 0, int(source.size()));
        source.insert(row, e);
        return QString();
    }
    // From here source and target are different lists, so removing from one does not shift the row
    // meant for the other.
    if (!keepSource)
        source.remove(index);
    if (!dropCopy)
        target.insert(std::clamp(row, 0, int(target.size())), e);
    return QString();
}

} // namespace vendrel::client::admin
