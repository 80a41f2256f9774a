// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_figures.h"

#include <algorithm>
#include <cmath>

namespace vendrel::server::queries {

namespace {
constexpr int kPlaces = 8;
// Binary noise: a relative 1e-13 (some hundreds of the last bit), and never as much as
// a thousandth of the last place kept, so that no digit a figure holds is taken off.
constexpr double kNoise = 1e-13;
constexpr double kPlaceShare = 1e-3;
// Below 2^53 a whole number is exact, and so is its quotient by a power of ten
// correctly rounded.
constexpr double kExactWhole = 9007199254740992.0;
} // namespace

double exactFigure(double v)
{
    if (!std::isfinite(v))
        return v;
    const double noise = kNoise * std::max(1.0, std::fabs(v));
    double scale = 1;
    for (int places = 0; places <= kPlaces; ++places, scale *= 10) {
        const double scaled = v * scale;
        if (std::fabs(scaled) >= kExactWhole)
            return v;
        const double whole = std::nearbyint(scaled);
        if (std::fabs(scaled - whole) <= std::min(noise * scale, kPlaceShare))
            return whole == 0 ? 0.0 : whole / scale;
    }
    return v;
}

void exactFigures(RowPacket &rows)
{
    QList<int> reals;
    for (int f = 0; f < rows.fields.size(); ++f)
        if (rows.fields[f].type == FieldType::Float || rows.fields[f].type == FieldType::Decimal)
            reals << f;
    if (reals.isEmpty())
        return;
    for (auto &row : rows.rows)
        for (const int f : reals) {
            if (f >= row.size())
                continue;
            QVariant &cell = row[f];
            if (cell.typeId() == QMetaType::Double)
                cell = exactFigure(cell.toDouble());
        }
}

} // namespace vendrel::server::queries
