// SPDX-License-Identifier: GPL-3.0-or-later
// One upgrade step of an account set run again on a test's database, as an account set
// upgraded to it meets the step: for the tests that a step fills what the server keeps.
#pragma once

#include "server/core/schema.h"

#include <gtest/gtest.h>

inline void applyAccountSetStep(vendrel::db::Connection &db, const char *id)
{
    using namespace vendrel::server;
    for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        if (step->id == QLatin1String(id)) {
            step->apply(db);
            return;
        }
    ADD_FAILURE() << "no upgrade step " << id;
}
