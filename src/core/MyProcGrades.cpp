/*
 * Turns chosen study-plan rows into grade rows that have no grade yet. The key text is parsed
 * first, the plan rows are read in one statement through a KeySet, and then each plan row is
 * checked against O_ATZIMES, inserted and logged in turn. Everything runs in the caller's
 * transaction, and nothing is committed here, so the inserts and their log entries stand or fall
 * together.
 */
#include "core/MyProcGrades.h"

#include "core/MyProcKeys.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <stdexcept>

namespace kv::core {

void CopyPlanToGrades(kv::db::Transaction& tr, const QString& planKeys)
{
    const std::optional<QList<int>> keys = ParseKeyList(planKeys);
    if (!keys)
        throw std::invalid_argument("CopyPlanToGrades: the key list holds something other than whole numbers");
    TMainFormDati& session = MainFormDati();
    // Must outlive the SELECT below: with more than MaxKeysPerIn keys the joined rows exist in the
    // key table only until this object is destroyed.
    const KeySet rows(tr, *keys);
    const kv::db::RowSet plan = kv::db::Query::select(tr,
        QStringLiteral("SELECT ISN, ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, KREDITPUNKTI, ECTS_PUNKTI, KONTR_VEIDS, "
                       "MAC_GADS FROM O_STUDPLANI ")
            + rows.join(QStringLiteral("O_STUDPLANI.ISN")));
    for (int i = 0; i < plan.size(); ++i) {
        // a grade row always has its student and course: "none" is the placeholder 1
        const int student = std::max(plan.value(i, QStringLiteral("ISSTUDENTS")).toInt(), 1);
        const int course = std::max(plan.value(i, QStringLiteral("ISSTUDKURSS")).toInt(), 1);
        // A NULL semester reads as 0, which is the value the COALESCE in the search compares with.
        const int semester = plan.value(i, QStringLiteral("ISSEMESTRIS")).toInt();
        const QString year = plan.value(i, QStringLiteral("MAC_GADS")).toString();
        const QVariantMap match{{QStringLiteral("ISSTUDENTS"), student},
                                {QStringLiteral("ISSTUDKURSS"), course},
                                {QStringLiteral("ISSEMESTRIS"), semester},
                                {QStringLiteral("MAC_GADS"), year}};
        // Asked anew for each plan row in the same transaction, so it also sees rows inserted
        // earlier in this loop: two plan rows with the same student, course, semester and year
        // give one grade row.
        const QVariant existing = kv::db::Query::scalar(tr,
            // a semester of "none" (0) is stored as NULL, so a row without one matches 0
            QStringLiteral("SELECT FIRST 1 ISN FROM O_ATZIMES WHERE ISSTUDENTS = :ISSTUDENTS AND "
                           "ISSTUDKURSS = :ISSTUDKURSS AND COALESCE(ISSEMESTRIS, 0) = :ISSEMESTRIS "
                           "AND MAC_GADS = :MAC_GADS"),
            match);
        if (existing.isValid())
            continue;
        // Starting from the searched values keeps the search and the insert in step; a difference
        // between them would let a repeated call insert the row again.
        QVariantMap row = match;
        row.insert(QStringLiteral("KREDITPUNKTI"), plan.value(i, QStringLiteral("KREDITPUNKTI")));
        row.insert(QStringLiteral("ECTS_PUNKTI"), plan.value(i, QStringLiteral("ECTS_PUNKTI")));
        row.insert(QStringLiteral("VEIDS"), plan.value(i, QStringLiteral("KONTR_VEIDS")));
        row.insert(QStringLiteral("DATUMS"), kv::clock::today());
        row.insert(QStringLiteral("ISUSER_NEW"), session.UserIsn);
        row.insert(QStringLiteral("IEVDAT_NEW"), kv::clock::now());
        kv::db::Query::execute(tr,
            QStringLiteral("INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, MAC_GADS, KREDITPUNKTI, "
                           "ECTS_PUNKTI, VEIDS, ISPASNIEDZEJS, ATZIME, LAPAS_NR, DATUMS, ISUSER_NEW, IEVDAT_NEW, "
                           "PASN_AKADEM_AMATS) VALUES (:ISSTUDENTS, :ISSTUDKURSS, :ISSEMESTRIS, :MAC_GADS, "
                           ":KREDITPUNKTI, :ECTS_PUNKTI, :VEIDS, 1, 0, '0', :DATUMS, :ISUSER_NEW, :IEVDAT_NEW, NULL)"),
            row);
        WriteOperationLog(tr, QStringLiteral("J"), QString(), QStringLiteral("O_ATZIMES"),
                          kv::clock::today().startOfDay(), 0,
                          QStringLiteral("Isstudents=%1 Isstudkurss=%2 Mac.Gads=%3 Kopēts no O_STUDPLANI")
                              .arg(student).arg(course).arg(year));
    }
}

} // namespace kv::core
