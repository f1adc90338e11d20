#include "platform/db/DbError.h"

#include <ibase.h>

namespace kv::db {

DbError::DbError(QString serverText, QList<qint64> codes, int sqlCode, QString statement)
    : std::runtime_error(serverText.toStdString())
    , m_text(std::move(serverText))
    , m_codes(std::move(codes))
    , m_sqlCode(sqlCode)
    , m_statement(std::move(statement))
{
}

bool DbError::isLockConflict() const
{
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}

bool DbError::isForeignKeyViolation() const
{
    return hasCode(isc_foreign_key);
}

bool DbError::isUniqueViolation() const
{
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup);
}

bool DbError::isGrantRefused() const
{
    return hasCode(isc_dsql_grant_failed) || hasCode(isc_dsql_revoke_failed);
}

} // namespace kv::db
