// SPDX-License-Identifier: GPL-3.0-or-later
// TForm_AA_UpdateFlag2: the one value a list then writes into all its marked rows — a
// goods attribute (kind 0), a brand (1), a machine type (2) or a goods brand (3). The
// opener sets UpdateKind and SelectedCount and reads Confirmed and ChosenId (the id of
// the chosen entry; 0 for the leading empty entry of kinds 1 to 3).
//
// Written by hand: one list and two buttons fit none of the frames.
//
// Rule: confirming the empty entry (kinds 1 to 3), also without touching the list, asks
// first, since it clears the brand or machine type of every marked row.
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/uihelpers.h"
#include "client/frames/framecore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace vendrel::client;
using namespace vendrel::client::frames;

struct Kind {
    QString prompt, caption, clearQuestion;
    int query = 0;        // 0: the fixed goods attributes
    QString idField = ""; // of the query's rows
};

const Kind &kindOf(int kind)
{
    static const Kind kinds[] = {
        {"更新产品属性为：", "更新产品属性", QString(), 0, QString()},
        {"更新品牌为：", "更新品牌", "您选择了空白项，所选记录的品牌将被清空，是否继续？", 4, "brandid"},
        {"更新类别为：", "更新类别", "您选择了空白项，所选记录的类别将被清空，是否继续？", 48, "repairtypeid"},
        {"更新产品品牌为：", "更新产品品牌", "您选择了空白项，所选记录的产品品牌将被清空，是否继续？", 4, "brandid"},
    };
    return kinds[kind >= 0 && kind < 4 ? kind : 0];
}

class UpdateFlagDialog : public FrameWindow {
public:
    explicit UpdateFlagDialog(QWidget *owner) : FrameWindow(owner)
    {
        setObjectName(QStringLiteral("TForm_AA_UpdateFlag2"));
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
        auto *lay = new QVBoxLayout(this);
        m_prompt = new QLabel(this);
        m_prompt->setObjectName(QStringLiteral("Label4"));
        m_list = new QComboBox(this);
        m_list->setObjectName(QStringLiteral("BoxGoodsFlag"));
        m_list->setEditable(false);
        m_list->setMaxVisibleItems(20);
        m_list->installEventFilter(this);
        m_count = new QLabel(this);
        m_count->setObjectName(QStringLiteral("Label2"));
        const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("BitBtn2"), QStringLiteral("BitBtn3"));
        m_ok = buttons.ok;
        lay->addWidget(m_prompt);
        lay->addWidget(m_list);
        lay->addWidget(m_count);
        lay->addLayout(buttons.row);
        connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
        resize(300, 140);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        m_shown = true;
        m_kind = property("UpdateKind").toInt();
        const Kind &k = kindOf(m_kind);
        setWindowTitle(k.caption);
        m_prompt->setText(k.prompt);
        if (k.query == 0) {
            m_list->clear();
            const char *attributes[] = {"配件", "整机", "材料", "工具"};
            for (int i = 0; i < 4; ++i)
                m_list->addItem(QString::fromUtf8(attributes[i]), qint64(i));
        } else {
            FillComboFromQuery(0, m_list, k.query, QString(), QStringLiteral("name"), k.idField);
        }
        m_list->setCurrentIndex(0);
        m_list->setFocus();
        m_count->setText(QStringLiteral("您选择了%1条记录进行更新。").arg(property("SelectedCount").toInt()));
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_list && e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_ok->setFocus();
                return true;
            }
        }
        return FrameWindow::eventFilter(o, e);
    }

private:
    void confirm()
    {
        const qint64 id = ComboItemId(m_list);
        const Kind &k = kindOf(m_kind);
        if (k.query != 0 && id == 0 && !AskYesNo(this, k.clearQuestion))
            return;
        setProperty("ChosenId", id);
        setProperty("Confirmed", true);
        setProperty("saved", true);
        close();
    }

    QLabel *m_prompt;
    QComboBox *m_list;
    QLabel *m_count;
    QPushButton *m_ok;
    int m_kind = 0;
    bool m_shown = false;
};

const DialogRegistrar<UpdateFlagDialog> updateFlag([] {
    FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_UpdateFlag2");
    info.caption = QStringLiteral("更新品牌");
    info.args = {{QStringLiteral("UpdateKind"), 1}, {QStringLiteral("SelectedCount"), 0}};
    info.reachedFrom = QStringLiteral("机器型号（更新品牌、更新类别）、产品目录（更新产品属性、更新产品品牌）");
    return info;
}());

} // namespace
