// SPDX-License-Identifier: GPL-3.0-or-later
// A row whose type the editor's list does not offer (written before, or by another
// program): a save of its other fields leaves the type as the server keeps it, and the
// list goes on showing that type.
#include "common/protocol.h"
#include "lookupstest.h"

#include <QComboBox>
#include <QDialog>

using namespace vendrel;
using namespace lookupstest;

namespace {

class KeptValues : public LookupForms {};

} // namespace

TEST_P(KeptValues, ATypeTheListDoesNotOfferStaysTheRowsAfterASave)
{
    const struct {
        const char *form, *table, *key;
        int type;
        const char *shown; // the list's type text for that value
    } cases[] = {{"TForm_AA_ChargeAccount", "aa_chargeaccount", "chargeaccountid", 5, "其它"},
                 {"TForm_AA_ChargeItem", "aa_chargeitem", "chargeitemid", 7, "支"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        const qint64 id = seed(c.table, c.key, "旧名", "typeflag", {c.type});
        auto list = open<CatalogueList>(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->rows().locate(QString::fromLatin1(c.key), id));
        ASSERT_EQ(list->rows().fieldValue(u"by_typeflag").toString(), QString::fromUtf8(c.shown));
        ScriptedCalls calls(*session);
        h.drivers.push_back([&](QDialog *d) {
            EXPECT_EQ(d->findChild<QComboBox *>("typeflag")->currentIndex(), -1) << "no item of the list is the type";
            type(d, "name", "新名");
            press(d, "saveExit");
            return d->result();
        });
        trigger(list.get(), cmd::edit);
        EXPECT_EQ(calls.lastRequest(AA_Update1).value(1),
                  "name='新名',namecode='" + QuoteSql(GetNameCode("新名")) + "'");
        EXPECT_EQ(count(QStringLiteral("select typeflag from %1 where %2 = ?").arg(c.table, c.key), {id}), c.type);
        ASSERT_TRUE(list->rows().locate(QString::fromLatin1(c.key), id));
        EXPECT_EQ(list->rows().fieldValue(u"name").toString(), "新名");
        EXPECT_EQ(list->rows().fieldValue(u"typeflag").toInt(), c.type);
        EXPECT_EQ(list->rows().fieldValue(u"by_typeflag").toString(), QString::fromUtf8(c.shown));

        // Opened again on the row, it still counts as unchanged when left.
        h.drivers.push_back([&](QDialog *d) {
            d->close();
            return d->result();
        });
        trigger(list.get(), cmd::edit);
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
}

VENDREL_LIVE_BACKENDS(KeptValues);
