// SPDX-License-Identifier: GPL-3.0-or-later
// 工程进度: the progress log of one engineering order (TForm_EP_Ruler, behind ShowRuler)
// and the entry of one line (TForm_EP_Ruler_Edit): the frames' log window with 新增, and a
// one-box dialog. An added line is appended to the list on screen as the server stored it:
// the server stamps its operator, time and order code.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/logwindow.h"
#include "client/service/engineering/entryrules.h"
#include "client/session/appsrvdisp.h"
#include "platform/net/socketconnection.h"

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::engineering {

namespace {

const QString kTooLong = QStringLiteral("进度内容太长，请重新输入！");
// The window, its registration and the read-back in save() share this number, so a line read back
// by its id has the by_op and opdate fields that the list shows.
constexpr int kProgressQuery = 203;

// TForm_EP_Ruler_Edit: one line for the order; on success it is appended to `log`.
class ProgressEntry : public QDialog {
public:
    // `log` belongs to the window that opens the entry and must outlive it. It may be null: save()
    // then stores the line and appends nothing.
    ProgressEntry(qint64 orderId, const QString &billCode, RowSet *log, QWidget *owner)
        : QDialog(owner), m_orderId(orderId), m_billCode(billCode), m_log(log), m_text(new QLineEdit(this))
    {
        setObjectName(QStringLiteral("TForm_EP_Ruler_Edit"));
        setWindowTitle(QStringLiteral("工程进度"));
        m_text->setObjectName(QStringLiteral("Edit1"));
        auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
        ok->setObjectName(QStringLiteral("BitBtn1"));
        auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
        cancel->setObjectName(QStringLiteral("BitBtn2"));
        connect(ok, &QPushButton::clicked, this, [this] { save(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(new QLabel(QStringLiteral("进度内容："), this));
        lay->addWidget(m_text);
        auto *bar = new QHBoxLayout;
        bar->addStretch();
        bar->addWidget(ok);
        bar->addWidget(cancel);
        lay->addLayout(bar);
        resize(347, 165);
    }

    // Runs in a fixed order: check the text, insert on the server, read the new line back, append
    // it to the list, close. A refused text or a failed insert returns early, with the dialog
    // open, the typed text kept and the focus back in the box.
    void save()
    {
        const QString content = m_text->text();
        if (const QString why = checkProgressText(content); !why.isEmpty()) {
            ShowMessage(this, why);
            m_text->setFocus();
            return;
        }
        // Taken once, so the time sent in the request is the same one that stands in for opdate
        // when the stored line cannot be read.
        const QDateTime now = workstationNow();
        const QStringList request =
            progressInsertRequest(clientContext().currentStaffId(), now, m_orderId, m_billCode, content);
        // The key belongs to the dialog and not to this call, so pressing 确定 again after a lost
        // answer sends the line under the same key.
        const frames::WriteAnswer a = frames::callServer(m_newLineKey, [&](AppSrvDisp &d, QVariant &res) {
            QVariantList in;
            for (const QString &t : request)
                in << t;
            QVariant v = in;
            return d.AA_Insert1(v, res);
        });
        if (!frames::reportWrite(this, a, QStringLiteral("保存失败！"))) {
            m_text->setFocus();
            return;
        }
        if (m_log && m_log->isActive()) {
            // The line as the server stored it: its operator and time are the server's
            // stamp, so the list shows and orders it as 刷新 will. The workstation's own
            // values stand in only when the stored line cannot be read.
            QString op = clientContext().op().name;
            QVariant at = now;
            RowSet stored;
            if (OpenQuery(stored,
                          queryRequest(0, 0, kProgressQuery, 1,
                                       QStringLiteral("a.engineeringrulerid=") + QString::number(a.number(1)))) &&
                stored.rowCount() == 1) {
                op = stored.value(0, u"by_op").toString();
                at = stored.value(0, u"opdate");
            }
            // The server already holds the line, so this only brings the list on screen up to
            // date. a.number(1) is the new id from the insert's answer, the same one the read-back
            // asked for.
            const int r = m_log->appendRow();
            m_log->setValue(r, u"engineeringrulerid", a.number(1));
            m_log->setValue(r, u"by_op", op);
            m_log->setValue(r, u"opdate", at);
            m_log->setValue(r, u"opcontent", content);
            m_log->acceptChanges();
        }
        accept();
    }

private:
    qint64 m_orderId;
    QString m_billCode;
    RowSet *m_log;
    QLineEdit *m_text;
    net::NewRecordKey m_newLineKey; // the line's save's key, kept while its answer is lost
};

// TForm_EP_Ruler: the order's log lines, modal, with 新增 on the bar.
class ProgressLog : public frames::LogWindow {
public:
    // Both arguments are looked up by name. A missing one gives 0 or an empty text, the same
    // defaults the registration below declares. The order id is read twice because the base class
    // needs it before the members exist.
    ProgressLog(const QVariantMap &args, QWidget *owner)
        : LogWindow(decl(args.value(QStringLiteral("EngineeringId")).toLongLong()), owner),
          m_orderId(args.value(QStringLiteral("EngineeringId")).toLongLong()),
          m_billCode(args.value(QStringLiteral("BillCode")).toString())
    {
        addStandardCommand(frames::cmd::add, [this] { add(); });
        // Position 0 puts the button ahead of whatever the base window has already placed on its
        // bar.
        bar()->insertWidget(0, commandButton(frames::cmd::add, QStringLiteral("SpBtAdd"), this));
    }

private:
    // Static because it runs while the base class is being constructed, when no member can be read
    // yet. Order 57 gives the condition "a.billid=57".
    static frames::LogWindowDecl decl(qint64 orderId)
    {
        return {.formClass = QStringLiteral("TForm_EP_Ruler"),
                .caption = QStringLiteral("工程进度"),
                .query = kProgressQuery,
                .condition = QStringLiteral("a.billid=") + QString::number(orderId),
                .textTitle = QStringLiteral("事务跟踪"),
                .textWidth = 200,
                .barOnTop = true,
                .size = {422, 466}};
    }
    void add()
    {
        // The entry gets the address of this window's own rows, so a saved line appears in the
        // list without a new query.
        ProgressEntry entry(m_orderId, m_billCode, &rows(), this);
        RunDialog(&entry);
    }

    qint64 m_orderId;
    QString m_billCode;
};

// The initialiser runs when the program loads and its only purpose is the side effect of filling
// the shared hook. The bool exists so that there is something to initialise.
const bool rulerShown = [] {
    sharedWindows().ruler = [](qint64 orderId, const QString &billCode) {
        // The two keys must match the names the ProgressLog constructor looks up. A misspelt one
        // would silently open the log of order 0.
        ProgressLog w({{QStringLiteral("EngineeringId"), orderId}, {QStringLiteral("BillCode"), billCode}}, nullptr);
        RunDialog(&w);
    };
    return true;
}();

// Registers the same window under its form class. The condition and the default arguments agree
// with each other: both stand for order 0.
const frames::DialogRegistrar<ProgressLog> progressLog([] {
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_EP_Ruler");
    info.caption = QStringLiteral("工程进度");
    info.query = kProgressQuery;
    info.condition = QStringLiteral("a.billid=0");
    info.columns = {"engineeringrulerid", "by_op", "opdate", "opcontent"};
    info.args = {{QStringLiteral("EngineeringId"), 0}, {QStringLiteral("BillCode"), QString()}};
    info.reachedFrom = QStringLiteral("TForm_EP_Engineering_Query");
    return info;
}());

} // namespace

// Counts bytes in the code page and not characters: 50 bytes pass, 51 are refused. Where a Chinese
// character takes two bytes, 25 of them fit and 26 do not. An empty result means the text is
// accepted.
QString checkProgressText(const QString &content) { return frames::codePageBytes(content) > 50 ? kTooLong : QString(); }

// The six entries go by position: table, columns, values, a condition, an empty text and the id
// column. The values must stay in the order of the column list. The condition names the id and not
// the content, so it does not compare the text with earlier lines.
QStringList progressInsertRequest(qint64 staffId, const QDateTime &now, qint64 orderId, const QString &billCode,
                                  const QString &content)
{
    // Doubles apostrophes so that a text cannot end its SQL literal early: it's becomes it''s. The
    // parameter is a copy, so the caller's string stays as typed.
    auto quoted = [](QString s) { return s.replace(QLatin1Char('\''), QStringLiteral("''")); };
    return {QStringLiteral("ep_engineeringruler"),
            QStringLiteral("opid,opdate,billid,billcode,opcontent"),
            QStringLiteral("%1,'%2',%3,'%4','%5'")
                .arg(staffId)
                .arg(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                .arg(orderId)
                .arg(quoted(billCode), quoted(content)),
            QStringLiteral("engineeringrulerid<0"),
            QString(),
            QStringLiteral("engineeringrulerid")};
}

} // namespace vendrel::client::engineering
