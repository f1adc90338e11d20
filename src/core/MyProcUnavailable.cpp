#include "core/MyProcUnavailable.h"

#include "core/Amounts.h"
#include "core/Session.h"
#include "platform/db/Query.h"

namespace kv::core {

namespace {

// An entry is "<day>|<start> - <end>|" with "VISI" standing for every day or
// every lesson; a mark applies when the column holds the day or VISI followed
// by the lesson's start or VISI. The start is written with the separator of
// the workstation that wrote the entry: either is read.
bool marked(kv::db::Transaction& tr, const char* column, const QString& day, double lessonStart, int teacherIsn)
{
    const QString all = QStringLiteral("VISI");
    const QString point = FixedText(lessonStart, 2, QChar(u'.')), comma = FixedText(lessonStart, 2, QChar(u','));
    const QVariant isn = kv::db::Query::scalar(tr,
        QStringLiteral("SELECT ISN FROM N_PASNIEDZEJS WHERE ISN = :ISPASNIEDZEJS AND "
                       "(%1 CONTAINING :P1 OR %1 CONTAINING :P1C OR %1 CONTAINING :P2 OR %1 CONTAINING :P2C "
                       "OR %1 CONTAINING :P3 OR %1 CONTAINING :P4)")
            .arg(QLatin1String(column)),
        {{QStringLiteral("ISPASNIEDZEJS"), teacherIsn},
         {QStringLiteral("P1"), day + u'|' + point},
         {QStringLiteral("P1C"), day + u'|' + comma},
         {QStringLiteral("P2"), all + u'|' + point},
         {QStringLiteral("P2C"), all + u'|' + comma},
         {QStringLiteral("P3"), day + u'|' + all},
         {QStringLiteral("P4"), all + u'|' + all}});
    return isn.toInt() > 0;
}

} // namespace

int LecturerUnavailable(kv::db::Transaction& tr, int teacherIsn, const QDate& date, double lessonStart)
{
    if (marked(tr, "NELASA_DATUMS", date.toString(QStringLiteral("dd.MM.yyyy")), lessonStart, teacherIsn))
        return BlockedOnDate;
    if (marked(tr, "NELASA_DIENAS", QString::number(date.dayOfWeek()), lessonStart, teacherIsn))
        return BlockedOnWeekday;
    return LecturerAvailable;
}

} // namespace kv::core
