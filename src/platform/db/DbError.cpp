/*
 * Classifies database failures by the engine status codes they carry and words them for the user.
 * The predicates look codes up in the list stored at construction. failureLine() goes by the
 * exception's dynamic type as well, so both the class thrown and the codes passed decide what is
 * shown.
 */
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
    // A match anywhere in the list counts, not just the first code; an error made without codes is
    // never a conflict.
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

// The base joins told with engineText while told is still whole; m_told is initialised after the
// base and only then moves from it.
ToldError::ToldError(QString told, const QString& engineText, QList<qint64> codes, int sqlCode, QString statement)
    : DbError(told + u'\n' + engineText, std::move(codes), sqlCode, std::move(statement))
    , m_told(std::move(told))
{
}

ToldError::~ToldError() = default;

QString connectionClosedText()
{
    return QStringLiteral("Savienojums ar datu bāzi ir slēgts: to slēdza datu bāzu dzinējs, beidzot darbu, vai datu "
                          "bāzes serveris vai tā pārzinis !!!\n"
                          "Nepabeigtais nav saglabāts; atveriet datu bāzi vēlreiz.");
}

bool isConnectionClosed(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && db->hasCode(isc_att_shutdown);
}

QString failureLine(const QString& what, const std::exception& e)
{
    // Tested before DbError: a ToldError is one too, and with codes it would reach the last return
    // and show the engine's words.
    if (const auto* told = dynamic_cast<const ToldError*>(&e))
        return QStringLiteral("%1: %2").arg(what, told->told());
    const auto* db = dynamic_cast<const DbError*>(&e);
    // the program's own refusals are whole Latvian texts; anything else a
    // DbError holds is the engine's
    if (!db || dynamic_cast<const Refused*>(&e) || db->codes().isEmpty())
        return QStringLiteral("%1: %2").arg(what, QString::fromUtf8(e.what()).trimmed());
    return QStringLiteral("%1 !!!\nSīkāk: %2").arg(what, db->serverText().trimmed());
}

} // namespace kv::db
