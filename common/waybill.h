// SPDX-License-Identifier: GPL-3.0-or-later
// The sixteen address fields of a waybill (aa_expressprint), receiver's then sender's,
// in the waybill dialog's order, each with its limit in bytes of the GBK text (a
// Chinese character two) and the refusal of a longer text. The dialog checks them
// before it saves, and the server holds every write of the table to them.
#pragma once

namespace vendrel::waybill {

struct AddressField {
    const char *column;
    int bytes;
    const char *tooLong;
};

inline constexpr AddressField kAddressFields[16] = {
    {"collectioncountry", 20, "收件方国家太长，请重新输入！"},
    {"collectionprovince", 20, "收件方州省太长，请重新输入！"},
    {"collectioncity", 20, "收件方区市太长，请重新输入！"},
    {"collectiondistrict", 20, "收件方区县太长，请重新输入！"},
    {"collectionadr", 100, "收件方地址太长，请重新输入！"},
    {"collectionlinkman", 50, "收件人太长，请重新输入！"},
    {"collectionzip", 20, "收件方邮编太长，请重新输入！"},
    {"collectionphone", 50, "收件人电话太长，请重新输入！"},
    {"mailingcountry", 20, "寄件方国家太长，请重新输入！"},
    {"mailingprovince", 20, "寄件方州省太长，请重新输入！"},
    {"mailingcity", 20, "寄件方区市太长，请重新输入！"},
    {"mailingdistrict", 20, "寄件方区县太长，请重新输入！"},
    {"mailingadr", 50, "寄件方地址太长，请重新输入！"},
    {"mailinglinkman", 50, "寄件人太长，请重新输入！"},
    {"mailingzip", 20, "寄件方邮编太长，请重新输入！"},
    {"mailingphone", 50, "寄件人电话太长，请重新输入！"},
};

} // namespace vendrel::waybill
