// Shared pieces of the data methods.
#pragma once

#include "server/core/frame.h"
#include "server/core/gatecache.h"
#include "server/core/tableregistry.h"

#include <QStringList>
#include <functional>

namespace vendrel::server::data {

// The "图片管理" codes of the desks of the order pictures: repair orders (kind 0:
// settlement, control, finish, quality check, query) and installation orders (kind 1:
// settlement, control, finish, query).
inline const QStringList &orderPictureRights(int kind)
{
    static const QStringList repair = {"1500112", "1600106", "1700114", "1800107", "1900105"};
    static const QStringList install = {"1000111", "1100113", "1200107", "1300105"};
    return kind == 0 ? repair : install;
}

// The refusal of a picture above the server's file limit (storage::maxFileBytes), by
// the order pictures and the record saves alike.
inline const QString kPictureTooLarge = QStringLiteral("图片太大，不能保存！");

// The body of a write method whose refused client fragments name the method in the
// error-log line (a right refusal stays one, with its text).
inline std::function<void(WriteTx &)> naming(CallContext &c, std::function<void(WriteTx &)> body)
{
    return [&c, body = std::move(body)](WriteTx &tx) {
        try {
            body(tx);
        } catch (const ValueBeyondColumn &e) {
            throw ValueBeyondColumn(QString::fromLatin1(c.info.name) + QStringLiteral(": ") + e.text(), e.message(),
                                    e.column());
        } catch (const tables::RightRefused &e) {
            throw tables::RightRefused(QString::fromLatin1(c.info.name) + QStringLiteral(": ") + e.text(), e.message(),
                                       e.logged());
        } catch (const FragmentRefused &e) {
            throw FragmentRefused(QString::fromLatin1(c.info.name) + QStringLiteral(": ") + e.text());
        }
    };
}

} // namespace vendrel::server::data
