/*
 * Adds one row to the operation log with the current user and time, inside the caller's
 * transaction. A rollback by the caller therefore removes the row too, even after a result of
 * true.
 */
#include "core/OperationLog.h"

#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"

#include <QLocale>
#include <cstdio>

namespace kv::core {

bool WriteOperationLog(kv::db::Transaction& tr, const QString& key, const QString& number, const QString& tableName,
                       const QDateTime& documentDate, int rowKey, const QString& note)
{
    TMainFormDati& s = MainFormDati();
    // The clock is read once, so the date and time columns cannot fall on different sides of
    // midnight.
    const QDateTime now = kv::clock::now();
    try {
        // Texts are cut to fixed lengths before the insert, so a long note loses its end after 100
        // characters. An invalid document date is stored as NULL.
        kv::db::Query::execute(tr,
            QStringLiteral("INSERT INTO O_OPERACIJAS (TAUSTINS, ISUSER, IEVDAT, IEVLAIKS, DATUMS, NUMURS, BAZE, ISN_BAZE, PIEZIMES) "
                           "VALUES (:TAUSTINS, :ISUSER, :IEVDAT, :IEVLAIKS, :DATUMS, :NUMURS, :BAZE, :ISN_BAZE, :PIEZIMES)"),
            {{QStringLiteral("TAUSTINS"), key.left(10)},
             {QStringLiteral("ISUSER"), s.UserIsn},
             {QStringLiteral("IEVDAT"), now.date()},
             {QStringLiteral("IEVLAIKS"), now.time().toString(QStringLiteral("HH:mm:ss"))},
             {QStringLiteral("DATUMS"), documentDate.isValid() ? QVariant(documentDate) : QVariant()},
             {QStringLiteral("NUMURS"), number.left(10)},
             {QStringLiteral("BAZE"), tableName.left(20)},
             {QStringLiteral("ISN_BAZE"), rowKey},
             {QStringLiteral("PIEZIMES"), note.left(100)}});
        return true;
    } catch (const std::exception& e) {
        // The message names the key, table and row, so the lost entry can be identified.
        std::fprintf(stderr, "Kolvara: operāciju protokola ierakstu neizdevās saglabāt (%s %s %d): %s\n",
                     qUtf8Printable(key), qUtf8Printable(tableName), rowKey, e.what());
        return false;
    }
}

} // namespace kv::core
