// SPDX-License-Identifier: GPL-3.0-or-later
// Commission formulas as an administrator may type them: the bytes, read as UTF-8, are
// compiled for every kind and, when they compile, evaluated over figures taken from the
// same bytes (huge, tiny, zero, NaN and infinite ones among them). Nothing may crash or
// hang; a refusal points inside the text; a result is finite or an EvaluationError, the
// same when the evaluation reports its magnitude, and its money figure is one a stored
// column holds.
#include "server/core/formula.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace vendrel::server::formula;

// The figures: eight bytes a value, from the end of the input; the last byte picks a
// special value for some of them.
std::vector<double> figures(const uint8_t *data, size_t size, size_t width)
{
    static const double specials[] = {0.0,
                                      -0.0,
                                      1e308,
                                      -1e308,
                                      5e-324,
                                      std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      1.005};
    std::vector<double> v(width, 1.0);
    for (size_t n = 0; n < width && (n + 1) * 8 <= size; ++n) {
        double d;
        std::memcpy(&d, data + size - (n + 1) * 8, 8);
        v[n] = d;
    }
    if (size > 0 && width > 0)
        v[data[size - 1] % width] = specials[data[0] % (sizeof specials / sizeof *specials)];
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Kind kind : {Kind::Repair, Kind::Installation, Kind::Sales, Kind::Engineering, Kind::Arithmetic}) {
        const Compilation c = compile(text, kind);
        if (!c) {
            if (c.error.offset < 0 || c.error.offset > text.size() || describe(c.error).isEmpty())
                std::abort();
            continue;
        }
        if (c.program->kind() != kind)
            std::abort();
        const std::vector<double> values = figures(data, size, variables(kind).size());
        try {
            const double result = c.program->evaluate(values);
            if (!std::isfinite(result))
                std::abort();
            if (const auto m = money(result); m && !vendrel::Decimal::storable(*m))
                std::abort();
            // The evaluation that reports its magnitude computes the same, its magnitude
            // no less than the result.
            double magnitude = 0;
            if (c.program->evaluate(values, magnitude) != result || !(magnitude >= std::fabs(result)))
                std::abort();
            const auto m = money(result, magnitude);
            if ((m && !vendrel::Decimal::storable(*m)) || c.program->money(values) != m)
                std::abort();
        } catch (const EvaluationError &) {
        }
    }
    return 0;
}
