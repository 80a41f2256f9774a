// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the promotional-visit programmes: the programmes (188: the
// programme tree, " a.useflag=0", and the bill editor's programme picker) and their
// steps with the programme's code, name and flag (189: one row per step; the key of
// the step first, so that the editor's change lists never send it).
#include "catalogue.h"

namespace {

using vendrel::server::queries::Registrar;

const Registrar reg({
    {.number = 188,
     .select = "a.visitprogrammeid, a.billcode, a.name, a.namecode, a.useflag",
     .from = "aa_visitprogramme a",
     .aliases = {{"a", "aa_visitprogramme"}},
     .orderBy = "a.visitprogrammeid",
     .paged = false,
     .columns = {"visitprogrammeid", "billcode", "name", "namecode", "useflag"}},
    {.number = 189,
     .select = "a.visitprogrammedetailid, a.visitprogrammeid, b.billcode, b.name, b.useflag, a.reminderdate, "
               "a.remark",
     .from = "aa_visitprogrammedetail a left join aa_visitprogramme b on b.visitprogrammeid = a.visitprogrammeid",
     .aliases = {{"a", "aa_visitprogrammedetail"}, {"b", "aa_visitprogramme"}},
     .orderBy = "a.visitprogrammeid, a.reminderdate, a.visitprogrammedetailid",
     .paged = false,
     .columns = {"visitprogrammedetailid", "visitprogrammeid", "billcode", "name", "useflag", "reminderdate",
                 "remark"}},
});

} // namespace
