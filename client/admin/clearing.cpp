// SPDX-License-Identifier: GPL-3.0-or-later
// 清空数量: the clearing of the account set's business data (AA_InitData 1, which the
// server refuses while another connection is logged in to the set, and runs only
// after it took a backup; a refusal comes with the server's reason, which names the
// operators of the live sessions when they are the reason); and 在线问题查询: a question searched on the support site
// through the configured web-search page, opened by the desktop's URL opener.
//
// Hand-written: two small dialogs of one action each.
#include "client/admin/adminforms.h"
#include "client/admin/adminlogic.h"
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/servercalls.h"
#include "client/frames/framecore.h"
#include "client/main/mainwindow.h"
#include "client/main/weblinks.h"
#include "client/session/appsrvdisp.h"
#include "common/protocol.h"
#include "platform/widgets/busycursor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::admin {

namespace {

const QString kAskClear = QStringLiteral("是否确定清空数据？清空后将不能恢复，请慎重！");
const QString kClearFailed = QStringLiteral("清空数据失败！");
const QString kEmptyQuestion = QStringLiteral("搜索内容不能为空，请重新输入！");
const QString kNoSearchSite = QStringLiteral("未设置问题查询网址！");

class ClearingDialog : public QDialog {
public:
    explicit ClearingDialog(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_XT_Init"));
        setWindowTitle(QStringLiteral("清空数量"));
        auto *box = new QGroupBox(QStringLiteral("重要提示"), this);
        auto *lines = new QVBoxLayout(box);
        for (const QString &t :
             {QStringLiteral("1、请在系统初始化前备份数据！"), QStringLiteral("2、请在系统初始化过程中不要做业务！"),
              QStringLiteral("3、系统初始后本帐套的数据将不再存在！")})
            lines->addWidget(new QLabel(t, box));
        auto *ok = dialogButton(QStringLiteral("确定(&O)"), QStringLiteral("BitBtn1"), this);
        auto *cancel = dialogButton(QStringLiteral("取消(&C)"), QStringLiteral("BitBtn2"), this);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(box);
        lay->addLayout(buttonRow({ok, cancel}));
        connect(ok, &QPushButton::clicked, this, [this] { clear(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

private:
    void clear()
    {
        if (!AskYesNo(this, kAskClear))
            return;
        // AA_InitData 1 and its reason.
        QVariantList args{QVariant(qint64(1)), QVariant()};
        ServerCalls *server = clientContext().server;
        CallStatus st = CallStatus::Unsent;
        if (server) {
            // The whole account set is backed up and cleared: the window waits under the
            // wait cursor.
            const vendrel::widgets::BusyCursor busy;
            st = server->call(AA_InitData, args);
        }
        if (st == CallStatus::Ok) {
            setProperty("saved", true);
            accept();
            return;
        }
        const QString why = st == CallStatus::Refused ? resultText(args.value(1), 0) : QString();
        // A clearing whose answer never came (a long job, a time-out) may have run.
        ShowMessage(this, why.isEmpty() ? unansweredWriteText(st, kClearFailed) : why);
    }
};

class QuestionSearch : public QDialog {
public:
    QuestionSearch(const QString &searchText, ProviderSettings provider, QWidget *owner)
        : QDialog(owner), m_provider(std::move(provider))
    {
        setObjectName(QStringLiteral("TForm_XT_KnowledgeRetrieval"));
        setWindowTitle(QStringLiteral("在线问题查询"));
        m_text = new QLineEdit(searchText, this);
        m_text->setObjectName(QStringLiteral("Edit1"));
        auto *search = dialogButton(QStringLiteral("搜索(&O)"), QStringLiteral("BitBtn1"), this);
        auto *quit = dialogButton(QStringLiteral("退出(&C)"), QStringLiteral("BitBtn2"), this);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("请输入问题关键词：（如：打印设置）"), this));
        lay->addWidget(m_text);
        lay->addLayout(buttonRow({search, quit}));
        setFixedSize(380, 130);
        connect(m_text, &QLineEdit::returnPressed, this, [this] { searchNow(); });
        connect(search, &QPushButton::clicked, this, [this] { searchNow(); });
        connect(quit, &QPushButton::clicked, this, &QDialog::reject);
        m_text->setFocus();
    }

private:
    void searchNow()
    {
        const QString t = m_text->text().trimmed();
        if (t.isEmpty()) {
            ShowMessage(this, kEmptyQuestion);
            m_text->setFocus();
            return;
        }
        const QUrl u = questionAddress(m_provider.searchPage, t, m_provider.supportSite);
        if (!u.isValid()) {
            ShowMessage(this, kNoSearchSite + ServiceSettingPlace(QStringLiteral("SearchPage 和 SupportSite")));
            return;
        }
        OpenWebAddress(u.toString(QUrl::FullyEncoded), this);
    }

    ProviderSettings m_provider;
    QLineEdit *m_text;
};

// The main window's settings; a caller without one may pass the two keys as arguments.
ProviderSettings providerOf(const FormRequest &r)
{
    TForm_main *main = r.main ? r.main : MainWindow();
    ProviderSettings p = main ? main->providerSettings() : ProviderSettings{};
    if (r.args.contains(QStringLiteral("searchPage")))
        p.searchPage = r.args.value(QStringLiteral("searchPage")).toString();
    if (r.args.contains(QStringLiteral("supportSite")))
        p.supportSite = r.args.value(QStringLiteral("supportSite")).toString();
    return p;
}

const bool clearingRegistered =
    registerForm({.formClass = "TForm_XT_Init", .caption = "清空数量"},
                 [](const FormRequest &, QWidget *owner) -> QWidget * { return new ClearingDialog(owner); });

const bool searchRegistered = [] {
    sharedWindows().knowledgeRetrieval = [](const QString &searchText) {
        QuestionSearch d(searchText, providerOf(FormRequest{}), nullptr);
        RunDialog(&d);
    };
    return registerForm({.formClass = "TForm_XT_KnowledgeRetrieval",
                         .caption = "在线问题查询",
                         .args = {{QStringLiteral("searchText"), QString()}}},
                        [](const FormRequest &r, QWidget *owner) -> QWidget * {
                            return new QuestionSearch(r.args.value(QStringLiteral("searchText")).toString(),
                                                      providerOf(r), owner);
                        });
}();

} // namespace

} // namespace vendrel::client::admin
