// SPDX-License-Identifier: GPL-3.0-or-later
// The work region the login answers for an operator who has no staff row (and the
// bootstrap login before any administrator exists): a province and one of its cities,
// as ids of the client's division list city.db, whose ids are the six-digit division
// codes (level 1 the province, level 2 its city). A test holds them to the shipped file.
#pragma once

namespace vendrel {

inline constexpr int kFallbackWorkProvinceId = 110000; // 北京市
inline constexpr int kFallbackWorkCityId = 110100;     // 北京市 / 市辖区

} // namespace vendrel
