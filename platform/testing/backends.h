// SPDX-License-Identifier: GPL-3.0-or-later
// What a test does when its database cannot be had. A run that configured PostgreSQL
// (VENDREL_TEST_PG set, as test.sh and CI do) fails every test that cannot reach it;
// only a run without PostgreSQL (none given, none could be started here) skips the
// PostgreSQL half. An SQLite database that cannot be made is always a failure.
//
//   if (!fx) VENDREL_SKIP_OR_FAIL(GetParam(), why);
#pragma once

#include "platform/testing/pgcluster.h"

#include <gtest/gtest.h>

#define VENDREL_SKIP_OR_FAIL(backend, why)                                                                             \
    do {                                                                                                               \
        if (::vendrel::testing::backendMayBeMissing(backend))                                                          \
            GTEST_SKIP() << (why).toStdString();                                                                       \
        else                                                                                                           \
            FAIL() << (why).toStdString();                                                                             \
    } while (0)
