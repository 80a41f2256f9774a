// SPDX-License-Identifier: GPL-3.0-or-later
// Technician grades: what a typed ratio sends on insert and update.
#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/main/formregistry.h"
#include "common/protocol.h"
#include "lookupstest.h"

#include <QComboBox>
#include <QDialog>
#include <QLocale>

using namespace vendrel;
using namespace lookupstest;

namespace {

class GradesBrands : public LookupForms {
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        LookupForms::TearDown();
    }
};

} // namespace

// A ratio leaves the client as the number it is: 1 (however written) is left out of an
// insert and is no change from 1; a text that is no number becomes 1 without a word;
// a comma typed under a comma locale is the decimal sign.
TEST_P(GradesBrands, RatiosAreSentAsNumbers)
{
    const struct {
        const char *typed;
        bool commaLocale;
        const char *insertTail; // after the name and its code; empty: the ratio left out
        const char *set;        // the update's SET list; empty: nothing sent
        const char *shown;      // the box after a save
    } cases[] = {
        {"1", false, "", "", "1"},
        {"1.00", false, "", "", "1.00"},
        {"0.8", false, ",0.8", "dispatchrate=0.8", "0.8"},
        {"abc", false, "", "", "1"},
        {"-1", false, ",-1", "dispatchrate=-1", "-1"},
        {"0,8", true, ",0.8", "dispatchrate=0.8", "0,8"},
    };
    auto list = open<CatalogueList>("TForm_AA_DispatchGrade");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QLocale::setDefault(c.commaLocale ? QLocale(QLocale::German) : QLocale::c());
        const QString name = QStringLiteral("甲%1").arg(++n);
        h.drivers.push_back([&](QDialog *d) {
            type(d, "name", name);
            type(d, "dispatchrate", QString::fromUtf8(c.typed));
            press(d, "saveExit");
            return d->result();
        });
        trigger(list.get(), cmd::add);
        const QString tail = QString::fromUtf8(c.insertTail);
        EXPECT_EQ(calls.lastRequest(AA_Insert1).mid(1, 2),
                  (QStringList{tail.isEmpty() ? "name,namecode" : "name,namecode,dispatchrate",
                               "'" + name + "','" + GetNameCode(name) + "'" + tail}));

        // The same text typed over a grade of ratio 1.
        const qint64 id = seed("aa_dispatchgrade", "dispatchgradeid", QStringLiteral("乙%1").arg(n));
        trigger(list.get(), cmd::refresh);
        ASSERT_TRUE(list->rows().locate(u"dispatchgradeid", id));
        const int updates = calls.count(AA_Update1);
        QString shown;
        h.drivers.push_back([&](QDialog *d) {
            type(d, "dispatchrate", QString::fromUtf8(c.typed));
            press(d, "saveExit");
            shown = text(d, "dispatchrate");
            return d->result();
        });
        trigger(list.get(), cmd::edit);
        if (QString::fromUtf8(c.set).isEmpty()) {
            EXPECT_EQ(calls.count(AA_Update1), updates);
        } else {
            EXPECT_EQ(calls.lastRequest(AA_Update1).mid(1, 3),
                      (QStringList{c.set, "dispatchgradeid=" + QString::number(id), "dispatchgradeid<0"}));
        }
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    }
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from aa_dispatchgrade where dispatchrate2 = 1"), 12);
}

VENDREL_LIVE_BACKENDS(GradesBrands);
