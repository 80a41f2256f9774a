// SPDX-License-Identifier: GPL-3.0-or-later
// 公司信息: the company record of the system database, read through XT_LoginSrv 1 and
// the provider "DSPSrv", saved through Srv_update1 with the boxes that changed only;
// after a save the client's copies of the company data follow.
//
// Hand-written: one record of the system database, which no frame reads.
#include "client/admin/adminforms.h"
#include "client/admin/adminlogic.h"
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "client/main/sessionsettings.h"
#include "client/session/appsrvdisp.h"
#include "common/protocol.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vendrel::client::admin {

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");

class CompanyDialog : public QDialog {
public:
    explicit CompanyDialog(QWidget *owner) : QDialog(owner)
    {
        setObjectName(QStringLiteral("TForm_XT_CompanyInfo"));
        setWindowTitle(QStringLiteral("公司信息"));
        auto *grid = new QGridLayout;
        const auto &fields = companyFields();
        for (int i = 0; i < fields.size(); ++i) {
            auto *box = new QLineEdit(this);
            box->setObjectName(fields[i].box);
            grid->addWidget(new QLabel(fields[i].label, this), i, 0);
            grid->addWidget(box, i, 1);
            m_boxes << box;
        }
        auto *ok = dialogButton(QStringLiteral("确定(&O)"), QStringLiteral("BitBtn1"), this);
        auto *cancel = dialogButton(QStringLiteral("取消(&C)"), QStringLiteral("BitBtn2"), this);
        for (int i = 0; i < m_boxes.size(); ++i) {
            QWidget *next = i + 1 < m_boxes.size() ? static_cast<QWidget *>(m_boxes[i + 1]) : ok;
            connect(m_boxes[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
        }
        auto *lay = new QVBoxLayout(this);
        lay->addLayout(grid);
        lay->addLayout(buttonRow({ok, cancel}));
        setFixedSize(420, 360);
        connect(ok, &QPushButton::clicked, this, [this] { save(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        load();
    }

private:
    QStringList texts() const
    {
        QStringList out;
        for (const QLineEdit *b : m_boxes)
            out << b->text();
        return out;
    }

    // An unreadable record leaves the boxes empty; a save then sends only what was typed.
    void load()
    {
        ClientContext &ctx = clientContext();
        m_loaded = QStringList(companyFields().size(), QString());
        m_read = false;
        if (!ctx.server)
            return;
        QVariantList args{QVariant(qint64(1))};
        QString err;
        const CallStatus st = ctx.server->call(XT_LoginSrv, args, &err);
        ctx.lastSrvResult = statusCode(st);
        RowPacket p;
        if (st != CallStatus::Ok || !ctx.server->fetch(QStringLiteral("DSPSrv"), &p, &err) || p.rows.isEmpty())
            return;
        const auto &fields = companyFields();
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = p.value(0, fields[i].column);
            m_loaded[i] = v.isNull() ? QString() : v.toString();
            m_boxes[i]->setText(m_loaded[i]);
        }
        m_read = true;
    }

    void save()
    {
        const QStringList now = texts();
        const auto &fields = companyFields();
        if (const int bad = firstTooLong(fields, now); bad >= 0) {
            ShowMessage(this, fields[bad].tooLong);
            m_boxes[bad]->setFocus();
            return;
        }
        const QString set = companySetList(m_loaded, now);
        if (set.isEmpty()) {
            accept();
            return;
        }
        const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &d, QVariant &res) {
            QVariant in = requestOf({set});
            return d.Srv_update1(in, res);
        });
        if (!frames::reportWrite(this, a, kSaveFailed)) {
            m_boxes.first()->setFocus();
            return;
        }
        // The copies follow the boxes the record was read into; after a failed read the
        // boxes were empty, not the record, so only those sent are the record's now.
        const auto follow = [&](QString &copy, int box) {
            if (m_read || now[box] != m_loaded[box])
                copy = now[box];
        };
        CompanyRecord &c = companyRecord();
        follow(c.username, 0);
        follow(c.linkman, 1);
        follow(c.phone, 2);
        follow(c.fax, 3);
        follow(c.zip, 4);
        follow(c.adr, 5);
        setProperty("saved", true);
        accept();
    }

    QList<QLineEdit *> m_boxes;
    QStringList m_loaded;
    bool m_read = false; // the record was read into the boxes
};

const bool registered =
    registerForm({.formClass = "TForm_XT_CompanyInfo", .caption = "公司信息"},
                 [](const FormRequest &, QWidget *owner) -> QWidget * { return new CompanyDialog(owner); });

} // namespace

} // namespace vendrel::client::admin
