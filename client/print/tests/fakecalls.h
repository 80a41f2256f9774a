// Test helpers of the print dialogs: a scripted ServerCalls installed as the client's
// server, a loopback server that answers PR_Print and the provider's rows like the
// application server, and the message boxes and input boxes answered headless.
#pragma once

#include "client/common/servercalls.h"
#include "client/print/printreport.h"
#include "platform/net/wireserver.h"

#include <QMessageBox>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vendrel::testing {
class ServerThread;
}

namespace vendrel::client::testing {

// Numbered queries answer prepared rows; other methods answer through handlers
// (unknown ones are refused); every call is recorded.
class FakeCalls : public ServerCalls {
public:
    using Handler = std::function<CallStatus(QVariantList &args)>;
    struct Call {
        int dispid;
        QStringList request; // args[0] as texts
    };

    CallStatus call(int dispid, QVariantList &args, QString *error = nullptr) override;
    bool fetch(const QString &provider, RowPacket *out, QString *error = nullptr) override;

    QHash<int, RowPacket> queries;
    QHash<int, Handler> handlers;
    QVector<Call> calls;
    QVector<Call> callsOf(int dispid) const;

private:
    RowPacket m_last;
};

RowPacket packet(const QStringList &fields, const QVector<QVector<QVariant>> &rows);

// Installs the fake as clientContext().server and an operator (staff id 7).
class ScopedCalls {
public:
    explicit ScopedCalls(FakeCalls *calls);
    ~ScopedCalls();
};

struct ShownMessage {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

// Records every message box; questions are answered by `answers` in turn (Yes when it
// runs out). Text input boxes answer `inputs` in turn (cancelled when it runs out).
class ScopedDialogs {
public:
    ScopedDialogs();
    ~ScopedDialogs();
    QVector<ShownMessage> shown;
    QVector<QMessageBox::StandardButton> answers;
    QVector<std::optional<QString>> inputs;
    QStringList asked; // input box captions
    QStringList texts() const;
};

// A loopback server answering PR_Print: print kind 9 is refused and leaves no rows;
// otherwise the rows of the requested data set (the test bill) wait for DSPClt.
class PrintServer {
public:
    explicit PrintServer(int rows);
    ~PrintServer();
    quint16 port() const;
    QVector<QStringList> requests() const;
    // Data set 1 of a print kind (the others answer the test bill).
    void setFirstDataSet(int kind, RowPacket rows);

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<vendrel::testing::ServerThread> m_thread;
};

// A program folder of its own (print.mdb with the delivered rows, the test bill as the
// template of 201) and the print host pointed at it, the built library and a
// connection to the PrintServer; output goes to out.pdf. Restores the host at the end.
class PrintFolder {
public:
    explicit PrintFolder(int rows = 5);
    ~PrintFolder();
    QString path() const { return m_dir.path(); }
    QString pdf() const;
    PrintServer &server() { return m_server; }
    PrintTexts texts;

private:
    QTemporaryDir m_dir;
    PrintServer m_server;
    PrintHost m_saved;
};

QString pdfText(const QString &pdf); // "" when pdftotext is missing
bool havePdfToText();

} // namespace vendrel::client::testing
