/*
 * Runs one query per look-up list and returns the rows as pairs of key and text. Most go through
 * keyed(), while the authors are decoded row by row. The caller supplies the transaction, and
 * nothing is cached between calls.
 */
#include "elearning/Lookups.h"

#include "core/LiveRows.h"
#include "core/MyProcAccess.h"
#include "core/Passwords.h"
#include "platform/db/Query.h"

using kv::db::Query;

namespace kv::elearning {

namespace {

// Relies on the query selecting the key first and the text second; a null key becomes 0.
KeyedTexts keyed(const kv::db::RowSet& rs)
{
    KeyedTexts out;
    out.reserve(rs.rows.size());
    for (const QVariantList& row : rs.rows)
        out.append({row.value(0).toInt(), row.value(1).toString()});
    return out;
}

} // namespace

KeyedTexts Courses(kv::db::Transaction& tr)
{
    return keyed(Query::select(tr, QStringLiteral("SELECT ISN, GNOS FROM N_STUDKURSS ORDER BY GNOS COLLATE WIN1257_LV, ISN")));
}

// Course 0 is not "all": it runs the query for topics whose course is 0.
KeyedTexts Topics(kv::db::Transaction& tr, int course)
{
    if (course < 0)
        return keyed(Query::select(tr, QStringLiteral("SELECT ISN, GNOS FROM N_TEMA ORDER BY GNOS COLLATE WIN1257_LV, ISN")));
    return keyed(Query::select(tr,
        QStringLiteral("SELECT ISN, GNOS FROM N_TEMA WHERE ISSTUDKURSS = :K ORDER BY GNOS COLLATE WIN1257_LV, ISN"),
        {{QStringLiteral("K"), course}}));
}

int CourseOfTopic(kv::db::Transaction& tr, int topic)
{
    return Query::scalar(tr, QStringLiteral("SELECT ISSTUDKURSS FROM N_TEMA WHERE ISN = :K"), {{QStringLiteral("K"), topic}})
        .toInt();
}

KeyedTexts Authors(kv::db::Transaction& tr, const kv::core::TableDef& table)
{
    // the table's name comes from the fixed table descriptions only
    const kv::db::RowSet rs = Query::select(tr,
        QStringLiteral("SELECT u.ISN, u.GNOS FROM N_USER u WHERE u.ISN IN (SELECT ISUSER_NEW FROM %1) ORDER BY u.ISN")
            .arg(table.name));
    KeyedTexts out;
    for (const QVariantList& row : rs.rows)
        out.append({row.value(0).toInt(), kv::core::UnscrambleUserName(row.value(1).toByteArray()).left(50)});
    return out;
}

KeyedTexts LiveTitles(kv::db::Transaction& tr, const kv::core::TableDef& table, const QString& access)
{
    // The access condition is appended directly to the WHERE clause, so it has to bring its own
    // AND.
    return keyed(Query::select(tr,
        QStringLiteral("SELECT ISN, GNOS FROM %1 WHERE %2").arg(table.name, kv::core::LiveSql())
            + kv::core::AccessCondition(access, table.name + QStringLiteral(".ISN"))
            + QStringLiteral(" ORDER BY GNOS COLLATE WIN1257_LV, ISN")));
}

} // namespace kv::elearning
