// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a commission formula as the formula editor sends it: every variable
// already replaced by a number, so only numbers, operators and brackets remain.
#include "server/core/formula.h"
#include "server/core/procedures.h"

using namespace vendrel::server;

// aa_checkformula: 0 when @strFormula is a plain arithmetic formula (the formula
// grammar without variables: numbers, + - * /, unary minus, the three bracket kinds,
// at most 500 bytes, nesting at most 50 deep, a finite value), 1 otherwise with the
// reason and its offset in @strMsg. Reads no table.
VENDREL_PROCEDURE(aa_checkformula)
{
    const formula::Compilation c = formula::compile(p.text(QStringLiteral("@strFormula")), formula::Kind::Arithmetic);
    if (!c)
        return p.refuse(formula::describe(c.error));
    return 0;
}
