// SPDX-License-Identifier: GPL-3.0-or-later
// The manufacturer and shop directory (TForm_AA_ProviderItem) and its record editor
// (TForm_AA_ProviderItem_Edit, also the partner picker's), with the contact dialog of
// the editor's contact page (TForm_AA_ProviderItemLinkman). What the directory sends
// besides the frame's requests is built here without widgets.
#pragma once

#include <QString>
#include <QVariantList>

namespace vendrel::client::partners {

// AA_Update1 of 更新厂商类别 for one company: the class (below 1: none) and the stamps.
QVariantList providerClassRequest(qint64 companyId, qint64 classId);

} // namespace vendrel::client::partners
