// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/procs/office_smsrules.h"

#include "common/sms.h"
#include "server/core/admission.h"
#include "server/core/procedures.h"

#include <QDateTime>
#include <QSet>

namespace vendrel::server::smsrules {

namespace {

struct Source {
    const char *table, *key;
    bool repair;
    bool device;         // the row names a brand, a type and a model
    const char *buyDate; // the purchase date where the row has no buydate of its own
};

Source sourceOf(OrderTable t)
{
    switch (t) {
    case OrderTable::Repair:
        return {"rp_repair", "repairid", true, true, nullptr};
    case OrderTable::Installation:
        return {"is_install", "installid", false, true, nullptr};
    case OrderTable::Delivery:
        return {"ex_express", "expressid", false, false, nullptr};
    case OrderTable::Sale:
        break;
    }
    return {"ss_sale", "saleid", false, false, "a.billdate"};
}

QString orderSelect(const Source &s)
{
    const QString customer = QStringLiteral(
        "select a.*, b.name as by_customer, b.customertypeid as by_customertypeid, "
        "b.providertypeid as by_providertypeid");
    if (!s.device)
        return customer + (s.buyDate ? QStringLiteral(", %1 as buydate").arg(QLatin1String(s.buyDate)) : QString()) +
               QStringLiteral(" from %1 a left join aa_company b on b.companyid = a.customerid where a.%2 = ?")
                   .arg(QString::fromLatin1(s.table), QString::fromLatin1(s.key));
    return customer + QStringLiteral(", i.name as by_brand, j.name as by_repairtype, "
                                     "k.name as by_repairmodal from %1 a left join aa_company b on b.companyid = a.customerid "
                                     "left join aa_brand i on i.brandid = a.brandid "
                                     "left join aa_repairtype j on j.repairtypeid = a.repairtypeid "
                                     "left join aa_repairmodal k on k.repairmodalid = a.repairmodalid where a.%2 = ?")
                          .arg(QString::fromLatin1(s.table), QString::fromLatin1(s.key));
}

QString dateText(const QVariant &v, bool withTime)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(withTime ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    const QString s = v.toString().trimmed();
    return withTime ? s.left(19) : s.left(10);
}

// The thirteen values of the placeholders as the desks take them from an order row.
QStringList valuesOf(const RowPacket &o, bool repair)
{
    auto text = [&](const char *field) { return o.value(0, QString::fromLatin1(field)).toString(); };
    return {text("by_customer"),
            text("linkman"),
            text("phone"),
            text("adr"),
            dateText(o.value(0, QStringLiteral("ordertime")), true),
            text("by_brand"),
            text("by_repairtype"),
            text("by_repairmodal"),
            text("sn1"),
            text("sn2"),
            repair ? QString() : text("installcontent"),
            repair ? text("trouble") : QString(),
            dateText(o.value(0, QStringLiteral("buydate")), false)};
}

// At most the queue's 500 UTF-16 units, never between the halves of a surrogate pair.
QString queuedText(const QString &text)
{
    constexpr qsizetype kContentUnits = 500;
    if (text.size() <= kContentUnits)
        return text;
    return text.left(text.at(kContentUnits - 1).isHighSurrogate() ? kContentUnits - 1 : kContentUnits);
}

} // namespace

int queue(ProcCall &p, Moment moment, OrderTable table, qint64 orderId)
{
    // Without a rule in use for the moment nothing is queued: the order's row (read
    // with all its columns, prepared afresh each time) is not read at all. The count
    // names its column: a star in a statement's text has it searched for star columns
    // at every run.
    if (p.db.scalar(QStringLiteral("select count(smstacticsid) from oa_smstactics where billtype = ? and useflag = 0"),
                    {int(moment)})
            .toLongLong() == 0)
        return 0;
    const Source s = sourceOf(table);
    const RowPacket o = p.db.query(orderSelect(s), {orderId}, 1);
    if (o.rows.isEmpty())
        return 0;
    const QString mobile = sms::mobileNumberIn(o.value(0, QStringLiteral("phone")).toString());
    if (mobile.isEmpty())
        return 0;
    const qint64 customerType = o.value(0, QStringLiteral("by_customertypeid")).toLongLong();
    const qint64 providerType = o.value(0, QStringLiteral("by_providertypeid")).toLongLong();
    const RowPacket rules = p.db.query(
        QStringLiteral("select c.content from oa_smstactics t join oa_smscase c on c.smscaseid = t.smscaseid "
                       "where t.billtype = ? and t.useflag = 0 and ("
                       "not exists (select 1 from oa_smstacticsdetail d where d.smstacticsid = t.smstacticsid) or "
                       "exists (select 1 from oa_smstacticsdetail d where d.smstacticsid = t.smstacticsid and "
                       "((d.customertypeid > 0 and d.customertypeid = ?) or "
                       "(d.providertypeid > 0 and d.providertypeid = ?)))) order by t.smstacticsid"),
        {int(moment), customerType, providerType});
    const QStringList values = valuesOf(o, s.repair);
    const qint64 op = p.actingOp();
    // Two rules that give the customer the same text (one for every customer and one for
    // his type, naming one template) send it once: the same message twice is a fault.
    QSet<QString> texts;
    for (const auto &r : rules.rows) {
        const QString text = queuedText(
            sms::fillTemplate(r.value(0).toString(), values).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
        if (text.trimmed().isEmpty() || texts.contains(text))
            continue;
        texts.insert(text);
        // One queue row per message with its whole text, as the sending dialogs queue it
        // (the SMS agent cuts a long text into joined parts).
        callProcedure(QStringLiteral("oa_mysms"), p.db,
                      ProcArgs()
                          .integer(QStringLiteral("@iFlag"), 0)
                          .integer(QStringLiteral("@iTbid"), 0)
                          .text(QStringLiteral("@strNo"), mobile, 20)
                          .text(QStringLiteral("@strContent"), text, 1000)
                          .integer(QStringLiteral("@billtype"), 0)
                          .integer(QStringLiteral("@iOperatorid"), op),
                      QString(), p.session, p.app);
    }
    return int(texts.size());
}

} // namespace vendrel::server::smsrules
