/*
 * Holds the SQL of the study plans: the lists to choose from, the rows of a student's plan, and
 * the inserts, cell updates and deletes on O_STUDPLANI. Reads run in the session's transaction,
 * while the writing functions take the caller's and leave the commit to it. A typed cell passes
 * through two steps: ReadPlanCell turns the text into a value or a message, then UpdatePlanCell
 * stores that value if the cell still holds what was read earlier.
 */
#include "masterdata/plans/StudyPlans.h"

#include "core/MyProcKeys.h"
#include "core/MyProcStatus.h"
#include "core/PickerLists.h"
#include "core/Session.h"
#include "core/ui/RecordBinder.h"

#include <QDate>
#include <QStringList>
#include <stdexcept>

namespace kv::masterdata {

using kv::db::Query;
using kv::db::RowSet;

namespace {

// For the reading functions only; in the writing ones a parameter of the same name hides it.
kv::db::Transaction& tr()
{
    return kv::core::sessionTransaction();
}

// The picker's rows with SHOWN: the name, a blank and the short name.
RowSet withShownText(RowSet rs)
{
    // The column name and each row's value are both appended at the end, so they stay aligned. A
    // row with INOS "AB" and GNOS "Name" shows "Name AB"; trimming removes the blank when either
    // is missing.
    rs.columns << QStringLiteral("SHOWN");
    for (QVariantList& r : rs.rows) // ISN, INOS, GNOS
        r << (r.value(2).toString() + u' ' + r.value(1).toString()).trimmed();
    return rs;
}

} // namespace

RowSet PlanProgrammes()
{
    return withShownText(kv::core::ProgrammeChoices(tr()));
}

RowSet TransferProgrammes(int programmeIsn)
{
    return withShownText(kv::core::ProgrammeChoices(tr(), kv::core::ProgrammeOrder::ByName,
                                                    kv::core::ProgrammeSet::TransfersOf, programmeIsn));
}

RowSet PlanStudents(const PlanStudentFilter& filter)
{
    // IMATRIK_NR <> '' also drops rows where it is NULL, since that comparison is not true in SQL.
    // KURSS is cast to text so it can be compared with the filter's course.
    QString sql = QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.ISN AS ISSTUDENTS, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, "
        "TRIM(COALESCE(N_STUDENTS.UZVARDS, '') || ' ' || COALESCE(N_STUDENTS.VARDS, '')) AS NAME FROM N_STUDENTS "
        "WHERE (N_STUDENTS.EKSMATRIK_NR IS NULL OR N_STUDENTS.EKSMATRIK_NR = '') AND N_STUDENTS.IMATRIK_NR <> '' "
        "AND N_STUDENTS.ISN <> 1 AND N_STUDENTS.ISSTUDPROGR = :PROGR "
        "AND CAST(N_STUDENTS.KURSS AS VARCHAR(20)) = :KURSS AND N_STUDENTS.GRUPA = :GRUPA");
    QVariantMap params{{QStringLiteral("PROGR"), filter.programmeIsn},
                       {QStringLiteral("KURSS"), filter.course},
                       {QStringLiteral("GRUPA"), filter.group}};
    // Index 1 asks for students without an individual plan, 2 and above for the plan named in the
    // filter, and anything lower adds no condition. PLANS is bound only where its placeholder was
    // added.
    if (filter.planIndex == 1) {
        sql += QStringLiteral(" AND (N_STUDENTS.INDIVID_PLANS IS NULL OR N_STUDENTS.INDIVID_PLANS = '')");
    } else if (filter.planIndex >= 2) {
        sql += QStringLiteral(" AND N_STUDENTS.INDIVID_PLANS = :PLANS");
        params.insert(QStringLiteral("PLANS"), filter.planName);
    }
    sql += QStringLiteral(" ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV");
    RowSet all = Query::select(tr(), sql, params);
    // students on academic leave by signed orders are left out
    RowSet shown;
    shown.columns = all.columns;
    const kv::core::StudentStatusMatcher status;
    // The status is decided per student in code, not in the query. The key is taken by position,
    // so ISN must stay first in the SELECT above.
    for (const QVariantList& row : all.rows)
        if (status.matches(row.value(0).toInt(), kv::core::StatusActive))
            shown.rows << row;
    return shown;
}

// The inner join leaves out a plan row whose course no longer exists.
RowSet PlanRows(int studentIsn)
{
    return Query::select(tr(),
        QStringLiteral("SELECT O_STUDPLANI.ISN, O_STUDPLANI.ISSTUDKURSS, N_STUDKURSS.GNOS AS STUDKURSS, "
                       "O_STUDPLANI.MAC_GADS, O_STUDPLANI.SEMESTRIS, O_STUDPLANI.KREDITPUNKTI, O_STUDPLANI.ECTS_PUNKTI, "
                       "O_STUDPLANI.PARS_SKOLA, O_STUDPLANI.PARS_NR, O_STUDPLANI.PARS_DAT, O_STUDPLANI.KONTR_VEIDS, "
                       "O_STUDPLANI.STUNDAS FROM O_STUDPLANI JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_STUDPLANI.ISSTUDKURSS "
                       "WHERE O_STUDPLANI.ISSTUDENTS = :S "
                       "ORDER BY O_STUDPLANI.MAC_GADS, O_STUDPLANI.SEMESTRIS, N_STUDKURSS.GNOS COLLATE WIN1257_LV"),
        {{QStringLiteral("S"), studentIsn}});
}

// One plan row for the course is enough to hide it here, whatever its study year or semester.
RowSet CoursesNotInPlan(int studentIsn, int programmeIsn)
{
    return Query::select(tr(),
        QStringLiteral("SELECT ISN, GNOS, KREDITPUNKTI FROM N_STUDKURSS WHERE ISSTUDPROGR = :P AND NOT EXISTS "
                       "(SELECT 1 FROM O_STUDPLANI WHERE O_STUDPLANI.ISSTUDENTS = :S "
                       "AND O_STUDPLANI.ISSTUDKURSS = N_STUDKURSS.ISN) ORDER BY GNOS COLLATE WIN1257_LV"),
        {{QStringLiteral("P"), programmeIsn}, {QStringLiteral("S"), studentIsn}});
}

// The map's keys must be the placeholder names of the statement. SEMESTRIS and the PARS_ columns
// are not set here, so copied rows do not carry over transfer details.
void InsertPlanRow(kv::db::Transaction& tr, const QVariantMap& row)
{
    Query::execute(tr,
        QStringLiteral("INSERT INTO O_STUDPLANI (KODS, GNOS, APRAKSTS, ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, KREDITPUNKTI, "
                       "ECTS_PUNKTI, KONTR_VEIDS, STUNDAS, MAC_GADS) VALUES (:KODS, :GNOS, :APRAKSTS, :ISSTUDENTS, "
                       ":ISSTUDKURSS, :ISSEMESTRIS, :KREDITPUNKTI, :ECTS_PUNKTI, :KONTR_VEIDS, :STUNDAS, :MAC_GADS)"),
        row);
}

// The course's points, hours and semester row are copied into the plan row, so a later change to
// the course does not reach it through this code. Returns false, with nothing written, when the
// course does not exist. No check is made here for a row the student already has.
bool AddCourseToPlan(kv::db::Transaction& tr, int courseIsn, int studentIsn, const QString& studyYear)
{
    const RowSet c = Query::select(tr,
        QStringLiteral("SELECT ISN, ISSEMESTRIS, KREDITPUNKTI, ECTS_PUNKTI, KONTR_VEIDS, STUNDAS, KODS, GNOS "
                       "FROM N_STUDKURSS WHERE ISN = :ISN"),
        {{QStringLiteral("ISN"), courseIsn}});
    if (c.isEmpty())
        return false;
    const QString kods = c.value(0, QStringLiteral("KODS")).toString();
    const QString gnos = c.value(0, QStringLiteral("GNOS")).toString();
    InsertPlanRow(tr,
        {{QStringLiteral("KODS"), kods},
         {QStringLiteral("GNOS"), gnos},
         {QStringLiteral("APRAKSTS"), kods + u' ' + gnos},
         {QStringLiteral("ISSTUDENTS"), studentIsn},
         {QStringLiteral("ISSTUDKURSS"), courseIsn},
         {QStringLiteral("ISSEMESTRIS"), c.value(0, QStringLiteral("ISSEMESTRIS"))},
         {QStringLiteral("KREDITPUNKTI"), c.value(0, QStringLiteral("KREDITPUNKTI"))},
         {QStringLiteral("ECTS_PUNKTI"), c.value(0, QStringLiteral("ECTS_PUNKTI"))},
         {QStringLiteral("KONTR_VEIDS"), c.value(0, QStringLiteral("KONTR_VEIDS"))},
         {QStringLiteral("STUNDAS"), c.value(0, QStringLiteral("STUNDAS"))},
         {QStringLiteral("MAC_GADS"), studyYear}});
    return true;
}

// Shared by the grid's flags() and by UpdatePlanCell. A column added here also needs a branch in
// ReadPlanCell, or its text is refused there.
const QStringList& EditablePlanColumns()
{
    static const QStringList columns = {QStringLiteral("MAC_GADS"),   QStringLiteral("SEMESTRIS"),
                                        QStringLiteral("KREDITPUNKTI"), QStringLiteral("ECTS_PUNKTI"),
                                        QStringLiteral("PARS_SKOLA"), QStringLiteral("PARS_NR"),
                                        QStringLiteral("PARS_DAT")};
    return columns;
}

// An empty return means the text was accepted; otherwise it is the message for the user. The value
// is cleared first, so accepted empty text leaves a null QVariant, which empties the cell.
QString ReadPlanCell(const QString& column, const QString& text, QVariant* value)
{
    *value = QVariant();
    // Text is kept as typed, without trimming, and may be exactly as long as the width:
    // "2023/2024" just fits the nine characters of MAC_GADS.
    const auto textOf = [&](int width) -> QString {
        if (text.size() > width)
            return QStringLiteral("Teksts garāks par %1 zīmēm !!!").arg(width);
        if (!text.isEmpty())
            *value = text;
        return {};
    };
    if (column == QLatin1String("MAC_GADS"))
        return textOf(9);
    if (column == QLatin1String("PARS_SKOLA"))
        return textOf(250);
    if (column == QLatin1String("PARS_NR"))
        return textOf(50);
    // Blanks around the number are ignored, so " 3 " gives 3. Empty text is refused, because
    // toInt() fails on it; a semester can be changed but not cleared.
    if (column == QLatin1String("SEMESTRIS")) {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("Nav korekts semestra numurs !!!");
        *value = n;
        return {};
    }
    if (column == QLatin1String("KREDITPUNKTI") || column == QLatin1String("ECTS_PUNKTI")) {
        // Empty text is settled before the number is parsed, so it clears the points instead of
        // raising a message.
        if (text.trimmed().isEmpty())
            return {};
        double d = 0;
        QString why;
        const QString name = column == QLatin1String("KREDITPUNKTI") ? QStringLiteral("Kredītp.") : QStringLiteral("ECT");
        if (!kv::ui::RecordBinder::readNumber(text, kv::core::NumberField(name, 2, true), &d, &why))
            return why + QStringLiteral(" !!!");
        *value = d;
        return {};
    }
    // readDate reports an empty text apart from a bad one: the first clears the date, the second
    // is refused.
    if (column == QLatin1String("PARS_DAT")) {
        QDate d;
        bool empty = false;
        if (!kv::ui::RecordBinder::readDate(text, &d, &empty))
            return QStringLiteral("Nav korekts datums !!!");
        if (!empty)
            *value = d;
        return {};
    }
    return QStringLiteral("Šo lauku labot nedrīkst !!!");
}

// The old value is part of the WHERE clause, so a change made by someone else is not overwritten.
// If the grid read 2 and the row now holds 3, no row matches and the result is false, as it is for
// a deleted row.
bool UpdatePlanCell(kv::db::Transaction& tr, int planIsn, const QString& column, const QVariant& value,
                    const QVariant& read)
{
    // the column name comes from the fixed list, never from the caller's text
    const qsizetype at = EditablePlanColumns().indexOf(column);
    // StudyPlanWork's guarded() catches only DbError, so this exception would pass through it.
    // editPlanCell does not get this far with such a column, as ReadPlanCell refuses it first.
    if (at < 0)
        throw std::invalid_argument("UpdatePlanCell: not an editable column");
    // IS NOT DISTINCT FROM treats two NULLs as equal; with a plain = a cell that was empty when
    // read could never be filled.
    return Query::execute(tr,
               QStringLiteral("UPDATE O_STUDPLANI SET %1 = :V WHERE ISN = :ISN AND %1 IS NOT DISTINCT FROM :READ")
                   .arg(EditablePlanColumns()[at]),
               {{QStringLiteral("V"), value}, {QStringLiteral("ISN"), planIsn}, {QStringLiteral("READ"), read}})
        == 1;
}

void DeletePlanRows(kv::db::Transaction& tr, const QList<int>& planKeys)
{
    // With no keys there is nothing to delete, so neither the key set nor a statement is made.
    if (planKeys.isEmpty())
        return;
    const kv::core::KeySet rows(tr, planKeys);
    Query::execute(tr, rows.deleteFrom(QStringLiteral("O_STUDPLANI"), QStringLiteral("ISN")));
}


} // namespace kv::masterdata
