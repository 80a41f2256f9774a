// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include "client/print/expressdialog.h"
#include "client/print/groupcondition.h"
#include "client/print/printconfigdialog.h"
#include "client/print/printreport.h"
#include "client/session/clientsession.h"
#include "formregistry.h"
#include "sessionsettings.h"

namespace vendrel::client {

namespace {

// The receivers a return-to-factory form hands over: rows of field maps.
RowPacket receiverRows(const QVariantList &rows)
{
    RowPacket p;
    p.fields = {{QStringLiteral("linkman"), FieldType::String, 50},
                {QStringLiteral("backdetailid"), FieldType::Integer, 0},
                {QStringLiteral("adr"), FieldType::String, 100},
                {QStringLiteral("phone"), FieldType::String, 50}};
    for (const QVariant &r : rows) {
        const QVariantMap m = r.toMap();
        QVector<QVariant> row;
        for (const FieldDesc &f : p.fields)
            row.append(m.value(f.name));
        p.rows.append(row);
    }
    return p;
}

} // namespace

void RegisterPrintForms()
{
    FormRegistry::registerForm(
        QStringLiteral("TForm_PR_PrintConfig"),
        [](const FormRequest &, QWidget *owner) -> QWidget * { return new TForm_PR_PrintConfig(owner); });
    FormRegistry::registerForm(
        QStringLiteral("TForm_PR_PrintConfig2"),
        [](const FormRequest &, QWidget *owner) -> QWidget * { return new TForm_PR_PrintConfig2(owner); });
    FormRegistry::registerForm(
        QStringLiteral("TForm_PR_Express"), [](const FormRequest &r, QWidget *owner) -> QWidget * {
            auto *d = new TForm_PR_Express(owner);
            d->setBackId(r.args.value(QStringLiteral("backid")).toLongLong());
            if (r.args.contains(QStringLiteral("receivers")))
                d->setReceivers(receiverRows(r.args.value(QStringLiteral("receivers")).toList()));
            return d;
        });
    FormRegistry::registerForm(QStringLiteral("TForm_PR_Express_Query1"),
                               [](const FormRequest &r, QWidget *owner) -> QWidget * {
                                   auto *d = new TForm_PR_Express_Query1(owner);
                                   d->setBackId(r.args.value(QStringLiteral("backid")).toLongLong());
                                   return d;
                               });
    FormRegistry::registerForm(
        QStringLiteral("TForm_PR_GroupCondition"), [](const FormRequest &, QWidget *owner) -> QWidget * {
            auto *d = new TForm_PR_GroupCondition(owner);
            // The opener reads the condition without the dialog's header, as the other
            // advanced queries hand theirs back ("ConditionText"; "condition" as before).
            QObject::connect(d, &QDialog::finished, d, [d] {
                d->setProperty("ConditionText", d->condition());
                d->setProperty("condition", d->condition());
            });
            return d;
        });
}

void PublishPrintHost(ClientSession &session)
{
    PrintHost &h = printHost();
    // The print library asks its data on this connection itself, past the session: a
    // connection the server ended while it was silent (its idle time, a restart) is
    // found first, and the reconnect offered, so that the print goes over the new one.
    h.connection = [&session] {
        session.checkConnection();
        return session.connection();
    };
    h.texts = [] {
        PrintTexts t;
        const CompanyRecord &c = companyRecord();
        t.company = {c.username, c.phone, c.fax, c.adr, c.zip, c.linkman};
        const SessionSettings &s = sessionSettings();
        t.saleRemark = s.saleremark;
        t.installRemark = s.installremark;
        t.repairRemark = s.repairremark;
        t.preview = s.printview;
        return t;
    };
    h.workRegion = [&session] {
        return std::pair{session.state().op.defaultProvinceId, session.state().op.defaultCityId};
    };
}

void ClearPrintHost()
{
    PrintHost &h = printHost();
    h.connection = nullptr;
    h.texts = nullptr;
    h.workRegion = nullptr;
}

} // namespace vendrel::client
