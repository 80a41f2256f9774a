// One fragment gate per account-set database, built from the database's own tables
// and kept until its schema changes (a schema step recorded since the gate was
// built makes the next caller read the catalogue again).
#pragma once

#include "platform/db/database.h"
#include "server/gate/gate.h"

#include <QString>
#include <memory>
#include <stdexcept>

namespace vendrel::server {

// A client fragment that the gate refused; the text names the fragment's role and
// the gate's reason, never the client's whole text.
class FragmentRefused : public std::runtime_error {
public:
    explicit FragmentRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

namespace gatecache {

// The gate of the connection's database (shared; valid until the next call here).
std::shared_ptr<const gate::Gate> forConnection(db::Connection &db);
// Forgets every cached gate (after a schema change made outside the schema steps).
void invalidateAll();

// The fragment or a FragmentRefused naming what it was ("table name", "condition"...).
gate::Fragment require(gate::Fragment f, const char *what);

// Exceptions to the deny list that a method grants an administrator's call, so that
// the editors of rights and of the member-portal login can write their rows through
// the generic row procedures. Password columns stay denied.
enum Grant : unsigned {
    NoGrant = 0,
    RightsGroups = 1, // xt_authority (not its sysflag): the rights-group editor
    StaffRights = 2,  // aa_staffauthority: the staff editor's group memberships
    MemberLogin = 4,  // xt_accountset.memberuser and memberpwd, in SET lists only
};
// The procedure parameter that carries a method's grants.
inline const QString kGrantParam = QStringLiteral("@iGrant");

// The base gate with the grants applied (the base itself for NoGrant).
std::shared_ptr<const gate::Gate> withGrants(const std::shared_ptr<const gate::Gate> &base, unsigned grants);

} // namespace gatecache
} // namespace vendrel::server
