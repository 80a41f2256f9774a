// SPDX-License-Identifier: GPL-3.0-or-later
// Test support of the print dialogs over a real server: a program folder of their own
// (print.mdb, the delivered templates, the test bill as the template of 201) with the
// print host pointed at it and at the test's session; sale bills in the account set
// that the server prints as the test bill's data sets; every print request the
// server's print data receives, recorded; text input boxes answered headless.
//
//   class BillPrintTest : public PrintTest {};
//   TEST_P(BillPrintTest, Prints) { const qint64 bill = bills->add(3); PrintReport(0, bill, ...); }
//   VENDREL_LIVE_BACKENDS(BillPrintTest);
#pragma once

#include "client/print/printreport.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "common/rowpacket.h"
#include "server/core/servicerules.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace vendrel::client::testing {

RowPacket packet(const QStringList &fields, const QVector<QVector<QVariant>> &rows);

// Text input boxes answer `inputs` in turn (cancelled when it runs out); their
// captions are recorded.
class ScopedTextInputs {
public:
    ScopedTextInputs();
    ~ScopedTextInputs();
    QVector<std::optional<QString>> inputs;
    QStringList asked;
};

// Sale bills of the test bill's shape in two tables of the account set: the header
// (billcode, customer, billdate: data set 1) and its lines (goodsname, qty, price,
// amount: data set 2; line i is "商品i", i pieces at 2.5). While it lives, print kind 1
// of report 201 reads them, and the print requests of that and of any watched print
// data are recorded as the server received them.
class SaleBills {
public:
    explicit SaleBills(LiveServer &server);
    // A bill of n lines (under the given id when one is given); answers its id.
    qint64 add(int lines, qint64 id = 0);
    // Records the requests of the print data already registered for a kind and report.
    void watch(int kind, int reportNo);
    // Kind, report number, data-set index, bill id, text and acting operator of every
    // request, in order.
    QVector<QStringList> requests() const;

private:
    void record(const server::servicerules::PrintRequest &q);
    LiveServer &m_server;
    mutable std::mutex m_mutex; // the server's workers record
    QVector<QStringList> m_requests;
    std::list<server::servicerules::ScopedPrintData> m_printData; // goes first
};

// The program folder: print.mdb with the delivered rows, the delivered templates in
// Print and Print_bak, the test bill as the template of 201; the print host pointed at
// it, the built library and (connect) a session's connection; output goes to out.pdf.
// Restores the host at the end.
class PrintFolder {
public:
    PrintFolder();
    ~PrintFolder();
    QString path() const { return m_dir.path(); }
    QString pdf() const;
    // Prints over this session's connection (it must outlive the folder's use).
    void connect(const std::function<ClientSession *()> &session);
    PrintTexts texts;

private:
    QTemporaryDir m_dir;
    PrintHost m_saved;
};

// Base of the print tests over a real server: the administrator logged in, the sale
// bills, the program folder printing over the session, the headless answers.
class PrintTest : public LiveServerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    qint64 operatorId() const;

    std::unique_ptr<SaleBills> bills;
    std::unique_ptr<PrintFolder> folder;
    std::unique_ptr<Headless> dialogs;
};

QString pdfText(const QString &pdf); // "" when pdftotext is missing
bool havePdfToText();

} // namespace vendrel::client::testing
