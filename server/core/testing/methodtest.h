// Base of the server's method tests: a fresh in-process server on the parameter's
// backend (or a skip when that backend is not available here); prepare() adds what a
// test suite needs once the server exists.
#pragma once

#include "server/core/testing/serverfixture.h"

#include <QStringList>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

namespace vendrel::server::testing {

// A request array as the client builds it: one text per element.
inline QVariantList texts(const QStringList &l)
{
    QVariantList out;
    out.reserve(l.size());
    for (const auto &s : l)
        out << s;
    return out;
}

class MethodTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        QString why;
        fx = ServerFixture::create(GetParam(), fixtureOptions(), &why);
        if (!fx)
            GTEST_SKIP() << why.toStdString();
        prepare();
    }
    virtual void prepare() {}
    // The server a suite needs, when it differs from the default.
    virtual ServerFixture::Options fixtureOptions() const { return {}; }

    std::unique_ptr<ServerFixture> fx;
};

} // namespace vendrel::server::testing
