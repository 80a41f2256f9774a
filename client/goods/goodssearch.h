// SPDX-License-Identifier: GPL-3.0-or-later
// The fourteen search modes of the goods lists over the goods query's aliases (a the
// goods, c its unit, d its brand, e its class again, g its default store, h its
// default manufacturer): by code, maker's code, name, producing area, model, unit,
// brand, manufacturer, store, barcode, remark, name and model, the fuzzy chain and
// 显示全部. The catalogue's fuzzy chain also searches the five custom fields.
#pragma once

#include "client/frames/formdecl.h"

namespace vendrel::client::goods {

QVector<frames::SearchMode> goodsSearchModes(bool customFields);

} // namespace vendrel::client::goods
