// SPDX-License-Identifier: GPL-3.0-or-later
// 数据导入 (TForm_AA_InToData_Excel3): master data from a sheet (goods, customers, the
// entries of a basic list, manufacturers, machines, service items, machine models and
// common troubles), over the import wizard. What it adds: the class of kinds 0, 1, 3 and
// 5 picked in the classification tree and sent with every row (each kind keeps its own,
// so that a goods class never becomes the class of imported customers), the basic list
// of kind 2, and the kind's required fields paired at once with the columns of their name.
#include "client/dataimport/importkinds.h"
#include "client/dataimport/importwizard.h"
#include "client/frames/categorytree.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace vendrel::client::dataimport {

namespace {

// The class choice of a kind: its label and the classification tree it is picked in.
struct ClassChoice {
    int kind;
    const char16_t *label;
    int treeKind;
    const char16_t *treeCaption;
};
constexpr ClassChoice kClassChoices[] = {{0, u"产品类别：", 28, u"产品分类"},
                                         {1, u"客户类别：", 26, u"客户分类"},
                                         {3, u"厂商类别：", 27, u"厂商分类"},
                                         {5, u"项目类别：", 29, u"项目分类"}};

const ClassChoice *classChoice(int kind)
{
    for (const ClassChoice &c : kClassChoices)
        if (c.kind == kind)
            return &c;
    return nullptr;
}

constexpr int kMachineKind = 4; // 机器档案: the hint on customers left empty

const QStringList kBasicLists = {
    QStringLiteral("计量单位"),      QStringLiteral("颜色列表"), QStringLiteral("产品等级"),
    QStringLiteral("常见品牌"),      QStringLiteral("仓位列表"), QStringLiteral("入库类型"),
    QStringLiteral("出库类型"),      QStringLiteral("货运方式"), QStringLiteral("区域列表"),
    QStringLiteral("客户/单据来源"), QStringLiteral("外观列表"), QStringLiteral("随机附件"),
    QStringLiteral("服务进度"),      QStringLiteral("取消原因"), QStringLiteral("发票类别"),
    QStringLiteral("回访形式"),      QStringLiteral("来电类别"), QStringLiteral("事务类别"),
    QStringLiteral("处理结果"),      QStringLiteral("提成角色"), QStringLiteral("业务优先级"),
    QStringLiteral("产地列表")};

const WizardDecl kDecl{.formClass = QStringLiteral("TForm_AA_InToData_Excel3"),
                       .caption = QStringLiteral("数据导入"),
                       .kinds = {0, 1, 2, 3, 4, 5, 9, 10},
                       .caseBox = QStringLiteral("ComboBox4")};

class BasicImportWizard : public ImportWizard {
public:
    BasicImportWizard(const WizardDecl &d, QWidget *owner) : ImportWizard(d, owner)
    {
        QGridLayout *g = firstPageGrid();
        QWidget *page = g->parentWidget();
        m_classLabel = new QLabel(page);
        m_classLabel->setObjectName(QStringLiteral("Label14"));
        m_className = new QLineEdit(page);
        m_className->setObjectName(QStringLiteral("Edit2"));
        m_className->setReadOnly(true);
        m_pickClass = new QToolButton(page);
        m_pickClass->setObjectName(QStringLiteral("SpeedButton4"));
        m_pickClass->setText(QStringLiteral("..."));
        m_pickClass->setToolTip(QStringLiteral("选择类别"));
        m_lists = new QComboBox(page);
        m_lists->setObjectName(QStringLiteral("ComboBox2"));
        m_lists->setMaxVisibleItems(20);
        m_lists->addItems(kBasicLists);
        m_hint = new QLabel(QStringLiteral("*若客户编号为空，此记录保存为临时客户"), page);
        m_hint->setObjectName(QStringLiteral("Label11"));
        auto *row = new QHBoxLayout;
        row->addWidget(m_className, 1);
        row->addWidget(m_lists, 1);
        row->addWidget(m_pickClass);
        g->addWidget(m_classLabel, 4, 0);
        g->addLayout(row, 4, 1);
        g->addWidget(m_hint, 5, 0, 1, 2);
        connect(m_lists, &QComboBox::activated, this, [this](int index) { m_basicList = index; });
        connect(m_pickClass, &QToolButton::clicked, this, [this] { pickClass(); });
        kindChosen();
    }

protected:
    // The class row of the kind, with the class picked for that kind (a class of one tree
    // never travels with the rows of another kind).
    void kindChosen() override
    {
        const ClassChoice *c = classChoice(kind());
        const bool basic = kind() == kBasicListKind;
        m_classLabel->setVisible(c || basic);
        m_classLabel->setText(c ? QString::fromUtf16(c->label) : QStringLiteral("资料类别："));
        m_className->setVisible(c);
        m_pickClass->setVisible(c);
        m_lists->setVisible(basic);
        m_hint->setVisible(kind() == kMachineKind);
        m_className->setText(m_classes.value(kind()).name);
        if (basic) {
            m_lists->setCurrentIndex(0);
            m_basicList = 0;
        }
    }

    QVector<ImportPair> headingPairs(const QStringList &headings) const override
    {
        QVector<ImportPair> out;
        const QStringList required = requiredFields();
        for (const QString &h : headings)
            if (required.contains(h))
                out << ImportPair{h, h};
        return out;
    }

    void completeSettings(RunSettings &s) const override
    {
        s.fourth = classChoice(kind()) ? m_classes.value(kind()).id : 0;
        s.basicList = m_basicList;
    }

private:
    void pickClass()
    {
        const ClassChoice *c = classChoice(kind());
        if (!c)
            return;
        const frames::TreeKindInfo *tree = frames::treeKindInfo(c->treeKind);
        const auto picker = frames::runRegisteredForm(this, QStringLiteral("TForm_AA_Tree"),
                                                      {{QStringLiteral("pickMode"), true},
                                                       {QStringLiteral("treeKind"), c->treeKind},
                                                       {QStringLiteral("tableName"), tree ? tree->table : QString()},
                                                       {QStringLiteral("keyField"), tree ? tree->key : QString()}},
                                                      QString::fromUtf16(c->treeCaption));
        if (!picker || !picker->property("confirmed").toBool())
            return;
        const PickedClass picked{picker->property("pickedId").toLongLong(), picker->property("pickedName").toString()};
        m_classes.insert(kind(), picked);
        m_className->setText(picked.name);
    }

    QLabel *m_classLabel = nullptr, *m_hint = nullptr;
    QLineEdit *m_className = nullptr;
    QToolButton *m_pickClass = nullptr;
    QComboBox *m_lists = nullptr;
    struct PickedClass {
        qint64 id = 0;
        QString name;
    };
    QHash<int, PickedClass> m_classes; // by kind
    int m_basicList = 0;
};

const frames::DialogRegistrar<BasicImportWizard> registration(
    [] {
        frames::FormInfo info;
        info.formClass = kDecl.formClass;
        info.caption = kDecl.caption;
        info.query = 158;
        info.columns = {QStringLiteral("inputcaseid"), QStringLiteral("name")};
        return info;
    }(),
    kDecl);

} // namespace

} // namespace vendrel::client::dataimport
