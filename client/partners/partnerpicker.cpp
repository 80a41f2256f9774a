// SPDX-License-Identifier: GPL-3.0-or-later
// 选择客商 (TForm_AA_CustomerProvider_Select1): marks any number of customers (page
// 客户类别, query 31, tree 26) or of manufacturers and shops (page 厂商类别, query 32,
// tree 27) in use, and hands the marked rows of the page in front back: Confirmed,
// and that page's rows as the child RowSet "ClientDataSet1" with the marks in
// selectflag. 新增 and 修改 open the customer or the manufacturer editor on the page's
// rows for the rights that add and change that page's records (customers 0200203 and
// 0200204, manufacturers and shops 0200503 and 0200504).
//
// Written by hand around two embedded paged lists: no frame holds two lists on pages.
//
// Rule: a search stays inside the selected class's subtree (its levelcode prefix), as
// a tree click does.
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"

#include <QAction>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::partners {
namespace {

using frames::Column;
using frames::Display;
using frames::PagedList;
using frames::PagedListDecl;

// The text is put in place of each %1, so for abc the pattern '%%1%' becomes '%abc%'. The leading
// space and the outer parentheses let it stand directly after an "and" without its "or" parts
// reaching past it.
const QString kSearch = QStringLiteral(" (a.tablecode like '%%1%' escape '\\' or a.name like '%%1%' escape '\\' or "
                                       "a.phone like '%%1%' escape '\\' or a.mobile like '%%1%' escape '\\' or a.adr "
                                       "like '%%1%' escape '\\' or a.namecode like '%%1%' escape '\\')");

// Both pages share these columns. selectflag carries the marks and belongs to the rows a caller
// gets back, so its field name has to stay as it is.
QVector<Column> pickerColumns()
{
    QVector<Column> c = {
        {.field = "selectflag", .title = "选中", .width = 49, .display = Display::Check, .sortable = false},
        {.field = "fullname", .title = "全称", .width = 150},
        {.field = "linkman", .title = "联系人", .width = 80},
        {.field = "phone", .title = "常用电话", .width = 80},
        {.field = "mobile", .title = "手机号码", .width = 80},
        {.field = "adr", .title = "地址", .width = 120},
        {.field = "tablecode", .title = "编号", .width = 100},
        {.field = "name", .title = "简称", .width = 100},
        {.field = "by_traffic", .title = "货运方式", .width = 80},
        {.field = "by_salesman", .title = "业务员", .width = 80},
        {.field = "birthday", .title = "出生日期", .width = 75, .display = Display::Date},
        {.field = "fax", .title = "传真", .width = 80},
        {.field = "zip", .title = "邮编", .width = 60},
        {.field = "e_mail", .width = 80},
        {.field = "qq", .width = 80},
        {.field = "url", .title = "网址", .width = 120},
        {.field = "bank", .title = "开户银行", .width = 120},
        {.field = "bankno", .title = "帐号", .width = 100},
        {.field = "taxno", .title = "税号", .width = 100}};
    // Adds userdef1 to userdef5, titled 自定义1 to 自定义5; the field name and the title take the same
    // number.
    for (int i = 1; i <= 5; ++i)
        c << Column{.field = QStringLiteral("userdef%1").arg(i), .title = QStringLiteral("自定义%1").arg(i), .width = 70};
    c << Column{.field = "useflag", .title = "停用标志", .width = 55, .display = Display::Check}
      << Column{.field = "remark", .title = "备注", .width = 150};
    return c;
}

// What differs between the two pages. role is a piece of SQL that is joined with "and", so a
// condition with "or" in it needs its own parentheses, as kPartners has. treeKey names the class
// field and also serves as the field a new record is given its class in.
struct Role {
    const char *caption;
    int query, treeKind;
    const char *treeKey, *treeText, *role, *editorClass;
    const char *rightItem; // 新增 its "03" code, 修改 its "04"
};
const Role kCustomers{"客户类别", 31, 26, "customertypeid", "by_customertype", "a.customer=1",
                      "TForm_AA_CustomerItem_Edit", "02002"};
const Role kPartners{"厂商类别", 32, 27, "providertypeid", "by_providertype", "(a.provider=1 or a.shop=1)",
                     "TForm_AA_ProviderItem_Edit", "02005"};

// Starts with a space and ends without one, because the callers put it directly behind "and" and
// append " and ..." to it.
QString inUse(const Role &r) { return QStringLiteral(" a.useflag=0 and ") + QString::fromLatin1(r.role); }

// Matches the class itself and everything below it: levelcode 001 gives e.levelcode like '001%',
// which takes 001 and 001002 but not 002. The node must not be null; both callers test it first.
QString subtree(const frames::TreeNode *node)
{
    return QStringLiteral("e.levelcode like '") + QuoteSql(node->levelcode) + QStringLiteral("%'");
}

// Builds the declaration of one page from its role. The two condition lambdas keep a reference to
// r beyond this call, so r has to outlive the list: pass the constants above, not a temporary.
PagedListDecl pageDecl(const Role &r)
{
    return {.formClass = "TForm_AA_CustomerProvider_Select1",
            .caption = "选择客商",
            .query = r.query,
            .condition = inUse(r) + QStringLiteral(" and a.companyid>1"),
            .table = "aa_company",
            .key = "companyid",
            .rightItem = r.rightItem,
            .columns = pickerColumns(),
            .treeKind = r.treeKind,
            .treeKey = r.treeKey,
            .treeLevelcode = "e.levelcode",
            .treeCaption = r.caption,
            .editorClass = r.editorClass,
            .child = false,
            .treeDefault = r.treeKey,
            .treeDefaultText = r.treeText,
            .searchLabel = "模糊查询：",
            .likeEscape = true,
            .pick = frames::Pick::Multi,
            .pickEditRights = true,
            .nodeCondition =
                [&r](const PagedList &, const frames::TreeNode *node) {
                    // With no class selected the condition is the same as the page's opening one,
                    // so going back to the whole tree restores the first view.
                    if (!node)
                        return inUse(r) + QStringLiteral(" and a.companyid>1");
                    // For the class 001 on the customer page this gives " a.useflag=0 and
                    // a.customer=1 and (e.levelcode like '001%') and a.companyid>1".
                    return inUse(r) + QStringLiteral(" and (") + subtree(node) + QStringLiteral(") and a.companyid>1");
                },
            .searchCondition =
                [&r](const PagedList &, const QString &t, const frames::TreeNode *node) {
                    // A search replaces the tree's condition instead of adding to it, so the
                    // subtree and the in-use part have to be repeated here. Without a node only
                    // the in-use part remains.
                    const QString category =
                        node ? QStringLiteral(" (") + subtree(node) + QStringLiteral(" and") + inUse(r) + QLatin1Char(')')
                             : inUse(r);
                    // t is inserted as it arrives, with no quoting at this point, so it must
                    // already be fit for a string literal.
                    return category + QStringLiteral(" and a.companyid>1 and") + QString(kSearch).replace("%1", t);
                },
            .reachedFrom = "TForm_OA_SmsAuto_Edit (自动短信规则)"};
}

class PartnerPicker : public frames::FrameWindow {
public:
    explicit PartnerPicker(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_AA_CustomerProvider_Select1"));
        setWindowTitle(QStringLiteral("选择客商"));
        setMinimumSize(835, 500);
        m_pages = new QTabWidget(this);
        m_pages->setObjectName(QStringLiteral("PageControl1"));
        for (const Role *r : {&kCustomers, &kPartners}) {
            auto *list = new PagedList(pageDecl(*r), m_pages);
            frames::embedList(list);
            m_pages->addTab(list, QString::fromUtf8(r->caption));
            m_lists << list;
            connect(list, &PagedList::picked, this, [this](bool) { finish(); });
        }
        // These are the names until a confirmation; finish() exchanges them when the second page
        // is the one confirmed. The order in m_lists is the order of the tabs.
        m_lists[0]->rows().setObjectName(QStringLiteral("ClientDataSet1"));
        m_lists[1]->rows().setObjectName(QStringLiteral("ClientDataSet2"));
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(m_pages);
        // Closing this way does not pass through finish(), so neither confirmation property is set
        // and a caller reading one gets false.
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);
        resize(835, 500);
    }

private:
    // 确定 on either page: Confirmed when its list holds rows; its rows become
    // "ClientDataSet1".
    void finish()
    {
        // Any index other than 1 counts as the customer page, so 1 - page is always the other
        // list.
        const int page = m_pages->currentIndex() == 1 ? 1 : 0;
        // The other list gives up the name first, so there are never two row sets called
        // ClientDataSet1 for findChild to choose between.
        m_lists[1 - page]->rows().setObjectName(QStringLiteral("ClientDataSet2"));
        m_lists[page]->rows().setObjectName(QStringLiteral("ClientDataSet1"));
        const RowSet &rows = m_lists[page]->rows();
        // This tests for rows, not for marks: a page with rows but none marked still counts as
        // confirmed here, and the caller has to look at selectflag.
        const bool taken = rows.isActive() && !rows.isEmpty();
        // Qt property names are case-sensitive, so the two spellings are separate properties and
        // must be set together.
        setProperty("Confirmed", taken);
        setProperty("confirmed", taken);
        close();
    }

    QTabWidget *m_pages;
    // Indexed by tab: 0 customers, 1 manufacturers and shops. The pointers do not own the lists;
    // the tab widget is their parent.
    QVector<PagedList *> m_lists;
};

// Registers the dialog during static initialization. The form info describes the manufacturer page
// only, and its condition is a written-out copy of what pageDecl(kPartners) builds, so a change to
// one has to be made in the other.
const frames::DialogRegistrar<PartnerPicker> partnerPicker([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_CustomerProvider_Select1");
    info.caption = QStringLiteral("选择客商");
    info.query = 32;
    info.condition = QStringLiteral(" a.useflag=0 and (a.provider=1 or a.shop=1) and a.companyid>1");
    info.reachedFrom = QStringLiteral("TForm_OA_SmsAuto_Edit (自动短信规则)");
    return info;
}());

} // namespace
} // namespace vendrel::client::partners
