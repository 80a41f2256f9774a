// SPDX-License-Identifier: GPL-3.0-or-later
// The print library in a folder of the test's own (print.mdb, the delivered templates,
// output to out.pdf) over the test's session, with every request of one print data
// (kind and report) recorded as "data set:bill id:text", and the printed text read
// back. Restores the print host.
#pragma once

#include "client/print/printreport.h"
#include "client/session/clientsession.h"
#include "print/lib/printconfig.h"
#include "server/core/servicerules.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace steptest {

class PrintFolder {
public:
    PrintFolder(vendrel::client::ClientSession *session, int kind, int report) : m_saved(vendrel::client::printHost())
    {
        using namespace vendrel::server::servicerules;
        QString err;
        EXPECT_TRUE(vendrel::print::PrintConfigStore::open(m_dir.path(), &err)) << err.toStdString();
        const QDir templates(QStringLiteral(VENDREL_TEMPLATES_DIR));
        QDir().mkpath(m_dir.filePath(QStringLiteral("Print")));
        for (const QString &f : templates.entryList({QStringLiteral("*.json")}, QDir::Files))
            QFile::copy(templates.filePath(f), m_dir.filePath(QStringLiteral("Print/") + f));
        vendrel::client::PrintHost &h = vendrel::client::printHost();
        h.libraryFolder = QStringLiteral(VENDREL_PRINT_LIBRARY_DIR);
        h.dataFolder = m_dir.path();
        h.outputFile = pdf();
        h.connection = [session] { return session->connection(); };
        h.texts = {};
        const PrintDataFn *registered = printData(kind, report);
        EXPECT_NE(registered, nullptr);
        const PrintDataFn built = registered ? *registered : nullptr;
        m_watch = std::make_unique<ScopedPrintData>(
            kind, report, [this, built](vendrel::db::Connection &db, const vendrel::gate::Gate &g, const PrintRequest &q) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests << QStringLiteral("%1:%2:%3").arg(q.dataSet).arg(q.billId).arg(q.text);
                }
                return built(db, g, q);
            });
    }
    ~PrintFolder() { vendrel::client::printHost() = m_saved; }
    PrintFolder(const PrintFolder &) = delete;
    PrintFolder &operator=(const PrintFolder &) = delete;

    QString pdf() const { return m_dir.filePath(QStringLiteral("out.pdf")); }
    // The printed text, page by page (pdftotext); null when pdftotext is not installed.
    static bool canReadText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }
    QString text() const
    {
        if (!canReadText())
            return {};
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf(), QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Each part somewhere in the printed text (nothing is checked without pdftotext).
    void expectParts(const std::vector<const char *> &parts) const
    {
        if (!canReadText())
            return;
        const QString printed = text();
        for (const char *part : parts)
            EXPECT_TRUE(printed.contains(QString::fromUtf8(part))) << part << '\n' << printed.toStdString();
    }
    QStringList requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    QTemporaryDir m_dir;
    vendrel::client::PrintHost m_saved;
    std::mutex m_mutex;
    QStringList m_requests;
    std::unique_ptr<vendrel::server::servicerules::ScopedPrintData> m_watch;
};

} // namespace steptest
