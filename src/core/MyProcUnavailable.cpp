#include "core/MyProcUnavailable.h"

#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "platform/db/Query.h"

namespace kv::core {

namespace {

// An entry is "<day>|<start> - <end>|" with "VISI" standing for every day or
// every lesson; a mark applies when the column holds the day or VISI followed
// by the lesson's start or VISI.
bool marked(kv::db::Transaction& tr, const char* column, const QString& day, const QString& start, int teacherIsn)
{
    const QString all = QStringLiteral("VISI");
    const QVariant isn = kv::db::Query::scalar(tr,
        QStringLiteral("SELECT ISN FROM N_PASNIEDZEJS WHERE ISN = :ISPASNIEDZEJS AND "
                       "(%1 CONTAINING :P1 OR %1 CONTAINING :P2 OR %1 CONTAINING :P3 OR %1 CONTAINING :P4)")
            .arg(QLatin1String(column)),
        {{QStringLiteral("ISPASNIEDZEJS"), teacherIsn},
         {QStringLiteral("P1"), day + u'|' + start},
         {QStringLiteral("P2"), all + u'|' + start},
         {QStringLiteral("P3"), day + u'|' + all},
         {QStringLiteral("P4"), all + u'|' + all}});
    return isn.toInt() > 0;
}

} // namespace

int LecturerUnavailable(kv::db::Transaction& tr, int teacherIsn, const QDate& date, double lessonStart)
{
    const QString start = LessonTimeText(lessonStart);
    if (marked(tr, "NELASA_DATUMS", date.toString(QStringLiteral("dd.MM.yyyy")), start, teacherIsn))
        return BlockedOnDate;
    if (marked(tr, "NELASA_DIENAS", QString::number(date.dayOfWeek()), start, teacherIsn))
        return BlockedOnWeekday;
    return LecturerAvailable;
}

} // namespace kv::core
