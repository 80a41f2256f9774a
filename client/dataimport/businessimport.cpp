// SPDX-License-Identifier: GPL-3.0-or-later
// 业务数据导入 (TForm_AA_InToData_Excel4): installation or repair orders from a sheet, as new
// or as historical business, over the import wizard. What it adds: the choice 新业务 /
// 历史业务 sent with every row, the hint that customers are matched by name and telephone,
// and, with no import case chosen, the category, 客户名称 and 机器品牌 columns paired at once
// (a column named 安装类别 or 维修类别 stands for the category of either kind).
#include "client/dataimport/importkinds.h"
#include "client/dataimport/importwizard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vendrel::client::dataimport {

namespace {

const QStringList kCategories = {QStringLiteral("安装类别"), QStringLiteral("维修类别")};
const QStringList kPairedByName = {QStringLiteral("客户名称"), QStringLiteral("机器品牌")};

const WizardDecl kDecl{.formClass = QStringLiteral("TForm_AA_InToData_Excel4"),
                       .caption = QStringLiteral("业务数据导入"),
                       .kinds = {7, 8},
                       .caseBox = QStringLiteral("ComboBox2")};

class BusinessImportWizard : public ImportWizard {
public:
    BusinessImportWizard(const WizardDecl &d, QWidget *owner) : ImportWizard(d, owner)
    {
        QGridLayout *g = firstPageGrid();
        QWidget *page = g->parentWidget();
        m_newBusiness = new QRadioButton(QStringLiteral("新业务"), page);
        m_newBusiness->setObjectName(QStringLiteral("RadioButton1"));
        m_newBusiness->setChecked(true);
        m_history = new QRadioButton(QStringLiteral("历史业务"), page);
        m_history->setObjectName(QStringLiteral("RadioButton2"));
        auto *row = new QHBoxLayout;
        row->addWidget(m_newBusiness);
        row->addWidget(m_history);
        row->addStretch();
        g->addLayout(row, 4, 1);
        auto *hint = new QVBoxLayout;
        const char16_t *lines[] = {u"提示：如客户名称相同，系统将根据客户名", u"称和常用电话进行匹配是否为同一客户，否",
                                   u"则系统将自动新增客户资料！"};
        for (const char16_t *l : lines) {
            auto *label = new QLabel(QString::fromUtf16(l), page);
            label->setStyleSheet(QStringLiteral("color: red"));
            hint->addWidget(label);
        }
        g->addLayout(hint, 5, 0, 1, 2);
    }

protected:
    // With an import case its saved pairs decide; without one the columns of the required
    // names pair with themselves.
    QVector<ImportPair> headingPairs(const QStringList &headings) const override
    {
        QVector<ImportPair> out;
        if (importCaseId() != 0)
            return out;
        for (const QString &h : headings)
            if (kCategories.contains(h) || kPairedByName.contains(h))
                out << ImportPair{h, h};
        return out;
    }

    // A column paired as either category stands for the kind's category field.
    QStringList systemFields(const QVector<ImportPair> &paired) const override
    {
        QStringList out = ImportWizard::systemFields(paired);
        if (std::any_of(paired.begin(), paired.end(),
                        [](const ImportPair &p) { return kCategories.contains(p.systemField); }))
            for (const QString &c : kCategories)
                out.removeAll(c);
        return out;
    }

    void completeSettings(RunSettings &s) const override { s.fourth = m_history->isChecked() ? 1 : 0; }
    bool selectFileFieldAfterAdd() const override { return true; }

private:
    QRadioButton *m_newBusiness = nullptr, *m_history = nullptr;
};

const frames::DialogRegistrar<BusinessImportWizard> registration(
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
