// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the data import: the pairs of an import template (159), all of
// them for one case and kind, in the order they were made.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;

Entry templatePairs()
{
    Entry e;
    e.number = 159;
    e.select = QStringLiteral("a.inputcasedetailid, a.typeflag, a.inputcaseid, a.txtfld, a.sysfld");
    e.from = QStringLiteral("aa_inputcasedetail a");
    e.aliases = {{QStringLiteral("a"), QStringLiteral("aa_inputcasedetail")}};
    e.orderBy = QStringLiteral("a.inputcasedetailid");
    e.paged = false;
    e.columns = {"inputcasedetailid", "typeflag", "inputcaseid", "txtfld", "sysfld"};
    return e;
}

const Registrar reg({templatePairs()});

} // namespace
