/*
 * Builds the lesson editor's drop-down lists by running one query per list and turning its rows
 * into plain texts or key-and-text pairs. Plain lists go through texts(), which reads the first
 * column. Keyed lists go through choices(), where each list supplies a lambda that composes the
 * text of a row. Programmes and teachers take their rows from kv::core, the other lists carry
 * their own SQL. Nothing is kept between calls.
 */
#include "teaching/LessonLists.h"

#include "core/PickerLists.h"
#include "platform/db/Query.h"

#include <functional>

namespace kv::teaching {

namespace {

using kv::db::Query;

// Column 0 must hold the key in each row set passed here. The lambdas read the other columns by
// position, so reordering a SELECT changes the texts.
QList<LessonChoice> choices(const kv::db::RowSet& rs, const std::function<QString(const QVariantList&)>& text)
{
    QList<LessonChoice> out;
    for (const QVariantList& row : rs.rows)
        out << LessonChoice{row.value(0).toInt(), text(row)};
    return out;
}

QList<LessonChoice> choices(kv::db::Transaction& tr, const QString& sql, const std::function<QString(const QVariantList&)>& text,
                            const QVariantMap& params = {})
{
    return choices(Query::select(tr, sql, params), text);
}

QStringList texts(kv::db::Transaction& tr, const QString& sql)
{
    QStringList out;
    const kv::db::RowSet rs = Query::select(tr, sql);
    for (const QVariantList& row : rs.rows)
        out << row.value(0).toString();
    return out;
}

} // namespace

QStringList LessonCourseYears(kv::db::Transaction& tr)
{
    // The condition also drops students whose KURSS is NULL, as a comparison with NULL is not true
    // in SQL.
    return texts(tr, QStringLiteral("SELECT DISTINCT KURSS FROM N_STUDENTS WHERE KURSS > 0 ORDER BY 1"));
}

QStringList LessonGroups(kv::db::Transaction& tr)
{
    return texts(tr, QStringLiteral("SELECT DISTINCT GRUPA FROM N_STUDENTS WHERE GRUPA IS NOT NULL AND GRUPA <> '' "
                                    "ORDER BY 1 COLLATE WIN1257_LV"));
}

QList<LessonChoice> LessonProgrammes(kv::db::Transaction& tr)
{
    // ISN, INOS, GNOS
    return choices(kv::core::ProgrammeChoices(tr),
                   [](const QVariantList& r) { return r.value(1).toString().left(10) + u' ' + r.value(2).toString(); });
}

QList<LessonChoice> LessonStudyCourses(kv::db::Transaction& tr)
{
    // ISN as the last sort key gives courses of the same name a fixed order.
    return choices(tr, QStringLiteral("SELECT ISN, KODS, GNOS FROM N_STUDKURSS WHERE ISN > 1 ORDER BY GNOS COLLATE WIN1257_LV, ISN"),
                   [](const QVariantList& r) {
                       const QString code = r.value(1).toString();
                       // Without a code the blank goes too: "AB" and "Fizika" give "AB Fizika", an
                       // empty code gives "Fizika".
                       return (code.isEmpty() ? QString() : code + u' ') + r.value(2).toString();
                   });
}

QList<LessonChoice> LessonTopics(kv::db::Transaction& tr, int studyCourse)
{
    return choices(tr, QStringLiteral("SELECT ISN, GNOS FROM N_TEMA WHERE ISN > 1 AND ISSTUDKURSS = :K "
                                      "ORDER BY GNOS COLLATE WIN1257_LV, ISN"),
                   [](const QVariantList& r) { return r.value(1).toString(); }, {{QStringLiteral("K"), studyCourse}});
}

QList<LessonChoice> LessonTeachers(kv::db::Transaction& tr)
{
    // ISN, UZVARDS, VARDS, …
    return choices(kv::core::TeacherChoices(tr),
                   [](const QVariantList& r) { return r.value(1).toString().left(50) + u' ' + r.value(2).toString().left(50); });
}

QList<LessonChoice> LessonRooms(kv::db::Transaction& tr)
{
    return choices(tr, QStringLiteral("SELECT ISN, KODS, GNOS FROM N_TELPA WHERE ISN > 1 ORDER BY KODS, GNOS, ISN"),
                   [](const QVariantList& r) { return r.value(1).toString() + u' ' + r.value(2).toString(); });
}

} // namespace kv::teaching
