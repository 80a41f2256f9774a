// SPDX-License-Identifier: GPL-3.0-or-later
// DP_EditBill1, the one write of work orders: the header [kind, mode, work order,
// columns, values or SET text, lists, operator, action, version read] and the grid changes of its
// three lists (technicians, service items, goods) as count and row arrays.
#pragma once

#include "client/common/detaillists.h"
#include "client/frames/framecore.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

namespace vendrel::net {
class NewRecordKey;
}

namespace vendrel::client::steps {

// DispatchAction of DP_EditBill1.
enum class DispatchAction { Save = 0, Change = 1, Complete = 2, Cancel = 3, UndoComplete = 4 };
// Header mode: leave the header, create the work order, change it with the SET text.
enum class HeaderMode { Keep = 0, Create = 1, Change = 2 };

struct DispatchHeader {
    int orderKind = 0;
    HeaderMode mode = HeaderMode::Keep;
    qint64 workDetailId = 0;
    QString columns;
    QString values; // the value list of a new work order, or the SET text of a change
    int lists = 0;  // 3 with the grid changes, 0 without
    DispatchAction action = DispatchAction::Save;
    // The version of the work order as its editor read it: the call is refused when the
    // work order was written since (common/billversion.h). None: as stored.
    std::optional<qint64> version;
};

// The grid changes of the three lists: per list a count, the rows in one running array.
struct DispatchRows {
    QStringList insertCounts{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QStringList inserted;
    QStringList updateCounts{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QStringList updated;
    QStringList deleteCounts{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QStringList deleted;
    // Appends the changes of list i (0 technicians, 1 service items, 2 goods).
    void add(int list, const ChangeLists &changes);
    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

// [0..9]: the header as texts, the operator in [6], the version read in [8] (empty: none).
QVariantList dispatchHeader(const DispatchHeader &h, qint64 staffId);
// One call as the session's operator; without rows the six arrays go empty. The
// shared request lists are cleared afterwards. key: the key of the new work order the
// call creates, kept by its dialog while an answer is lost (null: none).
frames::WriteAnswer sendDispatch(const DispatchHeader &h, const DispatchRows &rows = {},
                                 net::NewRecordKey *key = nullptr);

// A dispatch or completion time is read as typed (typedDateTime, client/common/textutil.h)
// and sent in this form.
inline const QString kWorkTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The refusals of a work order's header before it is sent.
inline const QString kNoWorkTime = QStringLiteral("派工时间不能为空，请填写！");
inline const QString kNoWorkType = QStringLiteral("工单类别不能为空，请重新选择！");
inline const QString kWorkRemarkTooLong = QStringLiteral("备注太长，请重新输入！");
inline const QString kNoTechnician = QStringLiteral("技术员不能为空，请新增！");
constexpr int kWorkRemarkBytes = 100;

} // namespace vendrel::client::steps
