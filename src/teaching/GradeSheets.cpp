/*
 * Reads, checks, adds, changes and deletes grade rows and supplies the lists the grade windows
 * choose from. The queries are put together from shared SQL fragments (active student, group,
 * plan, sheet number), so that the list of sheets, the rows shown and the rows added agree on who
 * belongs to a group. An edited cell goes through ReadGradeCell() and then PostGradeChange(); a
 * new sheet goes through PlanSheet(), which only reads, and then CreateSheet(), which plans again
 * and inserts. Each row stored, changed or deleted here also writes an operation log entry through
 * the same transaction handed in by the caller.
 */
#include "teaching/GradeSheets.h"

#include "core/Amounts.h"
#include "core/DateFormat.h"
#include "core/MyProcKeys.h"
#include "core/MyProcLookups.h"
#include "core/MyProcStatus.h"
#include "core/OperationLog.h"
#include "core/PickerLists.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "core/ui/RecordBinder.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"

#include <QSet>
#include <functional>
#include <stdexcept>

namespace kv::teaching {

namespace {

using kv::db::Query;

const QString kTable = QStringLiteral("O_ATZIMES");

// Midnight of the day, the form in which the log calls below pass a grade's date.
QDateTime dayStart(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

// The group condition on N_STUDENTS alias s: programme, year of study, group
// and plan. False when the year of study is not a number (no rows then).
bool groupCondition(const GradeFilter& f, QString& sql, QVariantMap& params)
{
    bool ok = false;
    // Surrounding blanks are allowed, so " 2 " reads as 2, while an empty text fails. On failure
    // neither the SQL nor the parameters have been touched.
    const int year = f.courseYear.trimmed().toInt(&ok);
    if (!ok)
        return false;
    sql += QStringLiteral(" AND s.ISSTUDPROGR = :PROGR AND s.KURSS = :KURSS AND s.GRUPA IS NOT DISTINCT FROM :GRUPA");
    params.insert(QStringLiteral("PROGR"), f.programme);
    params.insert(QStringLiteral("KURSS"), year);
    // An empty group is bound as null and so means the students without a group, not every group.
    params.insert(QStringLiteral("GRUPA"), f.group.isEmpty() ? QVariant() : QVariant(f.group));
    sql += PlanConditionSql(f.planIndex, f.planText, params);
    return true;
}


// A student without a name is named by his key.
QString studentName(kv::db::Transaction& tr, int student)
{
    const QString name = kv::core::StudentName(tr, student);
    return name.isEmpty() ? QString::number(student) : name;
}

// Runs an UPDATE/DELETE … RETURNING of one row: its values, or nothing when
// no row was touched.
std::optional<QVariantMap> returningRow(kv::db::Transaction& tr, const QString& sql, const QVariantMap& params)
{
    Query q(tr, sql);
    q.bind(params);
    q.exec();
    // Both tests are needed: the count tells that exactly one row was touched, and next() moves to
    // the values it returned.
    if (q.rowsAffected() != 1 || !q.next())
        return std::nullopt;
    QVariantMap row;
    for (int i = 0; i < q.columnCount(); ++i)
        row.insert(q.columnName(i), q.value(i));
    return row;
}

} // namespace

std::optional<int> ReadSheetNumber(const QString& text)
{
    // a whole number without a sign, small enough for the column
    const kv::core::AmountReading r = kv::core::ReadAmount(text, kv::core::IntegerField(QStringLiteral("Lapas Nr")));
    if (!r.ok())
        return std::nullopt;
    return int(r.value->units);
}

// Text that cannot be read becomes 0, which is also the number given to rows without one. A blank
// sheet number therefore selects the unnumbered rows.
int SheetNumberOf(const QString& text)
{
    return ReadSheetNumber(text).value_or(0);
}

QString GradeLogNote(const QVariant& student, const QVariant& teacher, const QVariant& course)
{
    // All three values are filled in by one arg() call, so a percent sign inside a value is not
    // taken for a placeholder. A null value leaves nothing after its equals sign.
    return QStringLiteral("Isstudents=%1 Ispasniedzejs=%2 Isstudkurss=%3")
        .arg(student.toString(), teacher.toString(), course.toString());
}

QString GradeLogNote(const QVariant& student, const QVariant& teacher, const QVariant& course, const QVariant& studyYear,
                     const QVariant& mark)
{
    return GradeLogNote(student, teacher, course)
        + QStringLiteral(" Mac.Gads=%1 Atzime=%2").arg(studyYear.toString(), mark.toString());
}

// Makes a missing sheet number 0. Selecting, grouping and comparing must all use this expression;
// a bare LAPAS_NR in one of them would separate null from 0 again.
QString SheetNumberSql(const QString& a)
{
    return QStringLiteral("COALESCE(%1.LAPAS_NR, 0)").arg(a);
}

QString ActiveStudentSql(const QString& a)
{
    // The brackets around the OR are essential, because callers append further AND conditions to
    // this text. Both null and an empty string count as not filled in, and the record with key 1
    // is excluded.
    return QStringLiteral("(%1.EKSMATRIK_NR IS NULL OR %1.EKSMATRIK_NR = '') AND %1.IMATRIK_NR IS NOT NULL "
                          "AND %1.IMATRIK_NR <> '' AND %1.ISN <> 1").arg(a);
}

// Index 0 or below adds no condition, 1 asks for students without a plan, and anything higher
// compares with planText. The SQL relies on the alias s for N_STUDENTS, and a parameter is added
// only in the last case.
QString PlanConditionSql(int planIndex, const QString& planText, QVariantMap& params)
{
    if (planIndex == 1)
        return QStringLiteral(" AND (s.INDIVID_PLANS IS NULL OR s.INDIVID_PLANS = '')");
    if (planIndex > 1) {
        params.insert(QStringLiteral("PLANS"), planText);
        return QStringLiteral(" AND s.INDIVID_PLANS = :PLANS");
    }
    return {};
}

// The numbers in use for the group's semester and study year, ascending, followed by the next free
// one. If the year of study is not a number no query is run and the list is just "1".
QStringList SheetNumbers(kv::db::Transaction& tr, const GradeFilter& f)
{
    // rows without a number are sheet 0, so that sheet can be chosen too
    QString sql = QStringLiteral("SELECT DISTINCT ") + SheetNumberSql() +
                  QStringLiteral(" FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS WHERE ") + ActiveStudentSql() +
                  QStringLiteral(" AND a.ISSEMESTRIS = :SEM AND a.MAC_GADS = :GADS");
    QVariantMap params{{QStringLiteral("SEM"), f.semester}, {QStringLiteral("GADS"), f.studyYear}};
    QVariantMap groupParams;
    QString group;
    QStringList numbers;
    // the plan does not narrow the sheet numbers
    GradeFilter g = f;
    // Index 0 switches the plan condition off in the copy; the caller's filter stays as it was.
    g.planIndex = 0;
    if (groupCondition(g, group, groupParams)) {
        params.insert(groupParams);
        const kv::db::RowSet rs = Query::select(tr, sql + group + QStringLiteral(" ORDER BY 1"), params);
        for (const QVariantList& row : rs.rows)
            numbers << QString::number(row.value(0).toInt());
    }
    return WithNextSheetNumber(numbers);
}

// Appends one more than the largest number: "0", "3", "7" gain "8", and an empty list becomes "1".
// Gaps are not filled, and entries that are not numbers are passed over but stay in the list.
QStringList WithNextSheetNumber(QStringList numbers)
{
    int largest = 0;
    for (const QString& n : numbers) {
        bool ok = false;
        const int v = n.trimmed().toInt(&ok);
        if (ok && v > largest)
            largest = v;
    }
    numbers << QString::number(largest + 1);
    return numbers;
}

kv::db::RowSet GradeRows(kv::db::Transaction& tr, const GradeFilter& f)
{
    QString sql = QStringLiteral(
        "SELECT s.UZVARDS, s.VARDS, s.UZVARDS || ' ' || s.VARDS AS FIO, s.ISN AS ISSTUDENTS, a.DATUMS, a.ATZIME, a.ISN, "
        "a.ISSTUDKURSS, a.ISPASNIEDZEJS, a.VEIDS, a.ISSEMESTRIS, a.MAC_GADS, a.PASN_AKADEM_AMATS, a.KREDITPUNKTI, "
        "a.ECTS_PUNKTI, a.LAPAS_NR, a.IESUT_DAT, a.TERMINS, a.ATZ_UZ_DIPLOMA, a.MDL_ASSIGN, "
        "m.SEMESTRIS AS SEMESTRIS, k.GNOS AS STUDKURSS "
        "FROM O_ATZIMES a JOIN N_STUDENTS s ON s.ISN = a.ISSTUDENTS JOIN N_STUDKURSS k ON k.ISN = a.ISSTUDKURSS "
        "JOIN N_SEMESTRI m ON m.ISN = a.ISSEMESTRIS WHERE ") + ActiveStudentSql();
    QVariantMap params;
    // Without a usable year of study the result is a RowSet without rows or columns, and the
    // database is not asked.
    if (!groupCondition(f, sql, params))
        return {};
    sql += QStringLiteral(" AND a.ISSEMESTRIS = :SEM AND a.MAC_GADS = :GADS");
    params.insert(QStringLiteral("SEM"), f.semester);
    params.insert(QStringLiteral("GADS"), f.studyYear);
    if (!f.allSheets) {
        sql += QStringLiteral(" AND ") + SheetNumberSql() + QStringLiteral(" = :LAPA");
        // Goes through the lenient reading, so an empty or unreadable text shows the rows without
        // a sheet number instead of failing.
        params.insert(QStringLiteral("LAPA"), SheetNumberOf(f.sheetText));
    }
    if (!f.allCourses) {
        sql += QStringLiteral(" AND a.ISSTUDKURSS = :KURSS_ID");
        params.insert(QStringLiteral("KURSS_ID"), f.course);
    }
    // The two keys at the end settle ties, so students with the same name keep their rows together
    // and the order is the same at each reading.
    sql += QStringLiteral(" ORDER BY s.UZVARDS COLLATE WIN1257_LV, s.VARDS COLLATE WIN1257_LV, s.ISN, a.ISN");
    return Query::select(tr, sql, params);
}

// Tells whether work came in after its deadline. With a deadline of 10 May, 10 May is in time and
// 11 May is late. Work not handed in counts as late even before the deadline has passed, because
// today's date is not consulted.
bool IsLate(const QVariant& deadline, const QVariant& handedIn)
{
    const QDate due = deadline.toDate();
    // A missing deadline, or one before 1900, is treated as no deadline at all, and then nothing
    // is late.
    if (!due.isValid() || due < QDate(1900, 1, 1))
        return false;
    const QDate in = handedIn.toDate();
    return !in.isValid() || in > due;
}

// Returns the message of the first value that fails, in the order mark, credits, ECTS points, or
// an empty text when all pass. Null passes each test, so a caller may leave out what it does not
// want checked; marks 0 and 10 are both allowed.
QString CheckGradeValues(const QVariant& mark, const QVariant& credits, const QVariant& ects)
{
    if (mark.isValid() && !mark.isNull() && (mark.toInt() < 0 || mark.toInt() > 10))
        return MarkOutOfRange;
    if (credits.isValid() && !credits.isNull() && credits.toDouble() < 0)
        return CreditsNegative;
    if (ects.isValid() && !ects.isNull() && ects.toDouble() < 0)
        return EctsNegative;
    return {};
}

// The columns a cell edit may write. PostGradeChange() puts these names straight into its SQL
// text, so the list is also what keeps other text out of the statement.
const QStringList& EditableGradeColumns()
{
    static const QStringList c{QStringLiteral("DATUMS"),       QStringLiteral("TERMINS"),     QStringLiteral("IESUT_DAT"),
                               QStringLiteral("ATZIME"),       QStringLiteral("MAC_GADS"),    QStringLiteral("KREDITPUNKTI"),
                               QStringLiteral("ECTS_PUNKTI"),  QStringLiteral("MDL_ASSIGN"),  QStringLiteral("ATZ_UZ_DIPLOMA")};
    return c;
}

// Turns typed text into the value to store, or into a message. The column decides how the text is
// read; the range rules are applied afterwards, so "11" as a mark is read without trouble and
// refused only by the last check.
GradeCellValue ReadGradeCell(const QString& column, const QString& text)
{
    GradeCellValue r;
    const QString t = text.trimmed();
    if (!EditableGradeColumns().contains(column)) {
        r.message = QStringLiteral("Šo lauku labot nevar !!!");
        return r;
    }
    // Blank text skips the reading and leaves the value null, which is how a cell is emptied.
    if (!t.isEmpty()) {
        bool ok = true;
        if (column == QLatin1String("DATUMS") || column == QLatin1String("TERMINS") || column == QLatin1String("IESUT_DAT")) {
            // typed into a cell or a box: what every date input takes, and its refusal
            const QDate d = kv::core::ReadDate(t, kv::core::DateRoad::Typed);
            if (!d.isValid()) {
                r.message = kv::ui::kBadDateMessage;
                return r;
            }
            r.value = d;
        } else if (column == QLatin1String("KREDITPUNKTI") || column == QLatin1String("ECTS_PUNKTI")) {
            double v = 0;
            ok = kv::ui::RecordBinder::readNumber(t, kv::core::NumberField(column, 2, true), &v);
            r.value = v;
        } else if (column == QLatin1String("MAC_GADS") || column == QLatin1String("ATZ_UZ_DIPLOMA")) {
            r.value = t;
        } else {
            // What remains is ATZIME and MDL_ASSIGN, both whole numbers: "8" is taken, "7,5" is
            // refused.
            r.value = t.toInt(&ok);
        }
        if (!ok) {
            // The value was assigned before the outcome was known, so it has to be taken back.
            r.value = QVariant();
            r.message = QStringLiteral("Vērtība \"%1\" nav pareiza !!!").arg(t);
            return r;
        }
    }
    // Passes the value to the test of its own column and null to the other two, which then pass.
    auto only = [&](const char* c) { return column == QLatin1String(c) ? r.value : QVariant(); };
    r.message = CheckGradeValues(only("ATZIME"), only("KREDITPUNKTI"), only("ECTS_PUNKTI"));
    r.ok = r.message.isEmpty();
    return r;
}

// Stores the changed columns of one row if none of them has been altered since it was read.
// `changes` holds the new values and `read` the old ones, both by column name. Stored means
// written and logged, Changed that the row exists but no longer matches, Gone that it does not
// exist. Bad columns or values throw before any SQL is run.
GradePost PostGradeChange(kv::db::Transaction& tr, int isn, const QVariantMap& changes, const QVariantMap& read)
{
    // Column names cannot be bound as parameters and are written into the statement below, so each
    // must be on the list.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        if (!EditableGradeColumns().contains(it.key()))
            throw std::invalid_argument("not an editable grade column");
    // Checked here as well as in ReadGradeCell(), since the changes need not have come from typed
    // text. Columns that are not being changed give a null value and pass.
    const QString bad = CheckGradeValues(changes.value(QStringLiteral("ATZIME")), changes.value(QStringLiteral("KREDITPUNKTI")),
                                         changes.value(QStringLiteral("ECTS_PUNKTI")));
    if (!bad.isEmpty())
        throw std::invalid_argument(bad.toStdString());
    QString set, guard;
    QVariantMap params{{QStringLiteral("ISN"), isn},
                       {QStringLiteral("USR"), kv::core::MainFormDati().UserIsn},
                       {QStringLiteral("NOW"), kv::clock::now()}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // For a new mark of 8 this adds "ATZIME = :V_ATZIME, " to the assignments, with 8 bound to
        // it. The trailing comma is fine because fixed assignments always follow.
        set += QStringLiteral("%1 = :V_%1, ").arg(it.key());
        params.insert(QStringLiteral("V_") + it.key(), it.value());
        // only while the row still holds what the window showed
        guard += QStringLiteral(" AND %1 IS NOT DISTINCT FROM :O_%1").arg(it.key());
        // An empty string counts as null here, as does a column absent from `read`. Without this,
        // a null shown as empty text would look like somebody else's change.
        const QVariant was = read.value(it.key());
        params.insert(QStringLiteral("O_") + it.key(), was.isValid() && !(was.typeId() == QMetaType::QString && was.toString().isEmpty())
                                                          ? was : QVariant());
    }
    // an empty date becomes today's; the older semester number follows the row's semester
    const QString dateSet = changes.contains(QStringLiteral("DATUMS")) && changes.value(QStringLiteral("DATUMS")).isValid()
                                ? QString()
                                : QStringLiteral("DATUMS = COALESCE(DATUMS, CAST(:NOW AS DATE)), ");
    // Comparing and writing happen in one statement, so no other change can slip in between the
    // two. RETURNING gives the values after the update, which is why the log note carries the new
    // mark.
    const std::optional<QVariantMap> rs = returningRow(tr, QStringLiteral(
        "UPDATE O_ATZIMES SET %1%2ISUSER_EDIT = :USR, IEVDAT_EDIT = :NOW, "
        "SEMESTRIS = (SELECT SEMESTRIS FROM N_SEMESTRI WHERE N_SEMESTRI.ISN = O_ATZIMES.ISSEMESTRIS) "
        "WHERE ISN = :ISN%3 RETURNING ISSTUDENTS, ISPASNIEDZEJS, ISSTUDKURSS, MAC_GADS, ATZIME, DATUMS")
        .arg(set, dateSet, guard), params);
    if (!rs) {
        // No row matched, either because a value differs or because the row was deleted; looking
        // for the key alone tells which.
        const bool there = Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM O_ATZIMES WHERE ISN = :ISN"),
                                         {{QStringLiteral("ISN"), isn}}).toInt() > 0;
        return there ? GradePost::Changed : GradePost::Gone;
    }
    auto v = [&](const char* c) { return rs->value(QString::fromLatin1(c)); };
    kv::core::WriteOperationLog(tr, QStringLiteral("L"), {}, kTable, dayStart(v("DATUMS").toDate()), isn,
                                GradeLogNote(v("ISSTUDENTS"), v("ISPASNIEDZEJS"), v("ISSTUDKURSS"), v("MAC_GADS"), v("ATZIME")));
    return GradePost::Stored;
}

// Reports the first missing choice together with the name of the field it belongs to, or nothing
// when rows may be added.
std::optional<GradeRefusal> CheckNewRows(const NewGradeRow& row, const QString& sheetText, bool withSheetNo)
{
    if (row.course <= 0)
        return GradeRefusal{QStringLiteral("Lūdzu izvēlaties studiju kursu !!!"), QStringLiteral("cmbStudKurss")};
    if (row.teacher <= 0)
        return GradeRefusal{QStringLiteral("Lūdzu izvēlaties docētāju !!!"), QStringLiteral("cmbDocetajs")};
    if (row.studyYear.isEmpty())
        return GradeRefusal{QStringLiteral("Lūdzu izvēlaties mācību gadu !!!"), QStringLiteral("cmbMacGads")};
    if (row.semester <= 0)
        return GradeRefusal{QStringLiteral("Lūdzu izvēlaties semestri !!!"), QStringLiteral("ISSEMESTRIS")};
    // Sheet 0 is accepted when reading rows but not here: with withSheetNo set, a new sheet needs
    // a number of 1 or more. It is the typed text that is tested, not row.sheetNo.
    if (withSheetNo && SheetNumberOf(sheetText) <= 0)
        return GradeRefusal{QStringLiteral("Nav ievadīts eksamenācijas lapas Nr !!!"), QStringLiteral("cmbLapasNr")};
    return std::nullopt;
}

// Inserts one grade row and returns its key, or 0 when the student already has one for this
// course, semester and study year.
int AddGradeRow(kv::db::Transaction& tr, int student, const NewGradeRow& row)
{
    const QVariantMap key{{QStringLiteral("S"), student}, {QStringLiteral("K"), row.course},
                          {QStringLiteral("SEM"), row.semester}, {QStringLiteral("G"), row.studyYear}};
    // Teacher and sheet number play no part in the comparison: a student who stands on sheet 2 for
    // the course is not added to sheet 3 in the same semester and year.
    if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM O_ATZIMES WHERE ISSTUDENTS = :S AND ISSTUDKURSS = :K "
                                         "AND ISSEMESTRIS = :SEM AND MAC_GADS = :G"), key).toInt() > 0)
        return 0;
    // Starts from the key's parameters, as the INSERT uses the same names S, K, SEM and G.
    QVariantMap p = key;
    p.insert({{QStringLiteral("T"), row.teacher}, {QStringLiteral("D"), row.date}, {QStringLiteral("V"), row.kind},
              {QStringLiteral("L"), row.sheetNo},
              {QStringLiteral("DIP"), row.diploma ? QStringLiteral("T") : QStringLiteral("F")},
              {QStringLiteral("USR"), kv::core::MainFormDati().UserIsn}, {QStringLiteral("NOW"), kv::clock::now()}});
    // The mark starts at 0. The teacher's position and the course's credits are copied into the
    // row, so later changes to those records do not alter it; credits or ECTS points the course
    // lacks become 0.
    const int isn = Query::insertReturningIsn(tr, QStringLiteral(
        "INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISPASNIEDZEJS, PASN_AKADEM_AMATS, MAC_GADS, DATUMS, ATZIME, "
        "ISSEMESTRIS, ISUSER_NEW, IEVDAT_NEW, VEIDS, KREDITPUNKTI, ECTS_PUNKTI, LAPAS_NR, ATZ_UZ_DIPLOMA) "
        "VALUES (:S, :K, :T, (SELECT AKADEM_AMATS FROM N_PASNIEDZEJS WHERE ISN = :T), :G, :D, 0, :SEM, :USR, :NOW, :V, "
        "COALESCE((SELECT KREDITPUNKTI FROM N_STUDKURSS WHERE ISN = :K), 0), "
        "COALESCE((SELECT ECTS_PUNKTI FROM N_STUDKURSS WHERE ISN = :K), 0), :L, :DIP) RETURNING ISN"), p);
    kv::core::WriteOperationLog(tr, QStringLiteral("J"), {}, kTable, dayStart(row.date), isn,
                                GradeLogNote(student, row.teacher, row.course) + QStringLiteral(" Mac.Gads=") + row.studyYear);
    return isn;
}

namespace {

// How a student left out for his academic leave is named.
QString onLeaveNote(const QString& name)
{
    return name + QStringLiteral(": akadēmiskajā atvaļinājumā");
}

// A student on academic leave gets no row and is named in the result; any
// other gets the row unless one is there already.
void addUnlessOnLeave(kv::db::Transaction& tr, const kv::core::StudentStatusMatcher& status, int student,
                      const std::function<QString()>& name, const NewGradeRow& row, AddRowsResult& result)
{
    // Tested before anything is inserted. name() is called only in this branch, so a name that
    // needs a look-up is fetched only when it is to be reported.
    if (status.matches(student, kv::core::StatusOnLeave)) {
        result.skipped << onLeaveNote(name());
        return;
    }
    if (AddGradeRow(tr, student, row) > 0)
        ++result.added;
    else
        ++result.alreadyThere;
}

} // namespace

// Works out, without writing, who would get a row. Each active student of the group ends up in
// exactly one place: named in skipped, counted in alreadyThere, or listed in students. Whenever a
// refusal is set, students is empty.
SheetPlan PlanSheet(kv::db::Transaction& tr, const GradeFilter& f, const NewGradeRow& row)
{
    SheetPlan plan;
    // IR is 1 when the student already has a row. It tests the same course, semester and study
    // year as AddGradeRow(), so the plan and the insertion agree on what a duplicate is.
    QString sql = QStringLiteral(
        "SELECT s.ISN, IIF(EXISTS (SELECT 1 FROM O_ATZIMES a WHERE a.ISSTUDENTS = s.ISN AND a.ISSTUDKURSS = :K "
        "AND a.ISSEMESTRIS = :SEM AND a.MAC_GADS = :G), 1, 0) AS IR FROM N_STUDENTS s WHERE ") + ActiveStudentSql();
    QVariantMap params{{QStringLiteral("K"), row.course}, {QStringLiteral("SEM"), row.semester}, {QStringLiteral("G"), row.studyYear}};
    if (!groupCondition(f, sql, params)) {
        plan.refusal = GradeRefusal{QStringLiteral("Nav izvēlēts kurss !!!"), QStringLiteral("cmbKurss")};
        return plan;
    }
    const kv::db::RowSet rs = Query::select(tr, sql + QStringLiteral(" ORDER BY s.ISN"), params);
    if (rs.isEmpty()) {
        plan.refusal = GradeRefusal{NoActiveStudentsMessage, QStringLiteral("cmbGrupa")};
        return plan;
    }
    const kv::core::StudentStatusMatcher status;
    for (const QVariantList& r : rs.rows) {
        const int student = r.value(0).toInt();
        // Leave is tested first, so a student on leave who already has a row is named as skipped
        // and not counted as already there.
        if (status.matches(student, kv::core::StatusOnLeave))
            plan.skipped << onLeaveNote(studentName(tr, student));
        else if (r.value(1).toInt() == 1)
            ++plan.alreadyThere;
        else
            plan.students << student;
    }
    // If leave is part of the reason, the message lists those students by name; otherwise everyone
    // has a row already.
    if (plan.students.isEmpty()) {
        // nothing to add: said instead of asked about
        plan.refusal = GradeRefusal{plan.skipped.isEmpty() ? EveryStudentHasARowMessage
                                                           : QStringLiteral("Lapa netika pievienota – nav neviena "
                                                                            "studenta, kam to pievienot !!!\n")
                                                                 + plan.skipped.join(u'\n'),
                                    QString()};
    }
    return plan;
}

// Adds a row for each student of the plan. The plan is made afresh here, so the counts describe
// the data at this moment and not at the time the user was asked.
AddRowsResult CreateSheet(kv::db::Transaction& tr, const GradeFilter& f, const NewGradeRow& row)
{
    AddRowsResult result;
    const SheetPlan plan = PlanSheet(tr, f, row);
    result.refusal = plan.refusal;
    result.skipped = plan.skipped;
    result.alreadyThere = plan.alreadyThere;
    // After a refusal the list is empty, so the loop writes nothing and needs no test of its own.
    for (int student : plan.students) {
        // The row may have appeared since the plan was read; AddGradeRow() then returns 0 and the
        // student moves to the other count.
        if (AddGradeRow(tr, student, row) > 0)
            ++result.added;
        else
            ++result.alreadyThere;
    }
    return result;
}

// Adds rows for students picked one by one, provided they all belong to the chosen programme, year
// of study and group. One mismatch refuses the whole selection, whereas an inactive student or one
// on leave is just skipped and named. The plan is not compared.
AddRowsResult AddPickedStudents(kv::db::Transaction& tr, const QList<int>& students, const GradeFilter& f,
                                const NewGradeRow& row)
{
    AddRowsResult result;
    if (students.isEmpty())
        return result;
    const kv::core::KeySet picked(tr, students);
    // Keys without a student record return no row and so appear neither in the counts nor among
    // the skipped.
    const kv::db::RowSet rs = Query::select(tr, QStringLiteral(
        "SELECT s.ISN, s.ISSTUDPROGR, s.KURSS, s.GRUPA, s.VARDS, s.UZVARDS, "
        "IIF(%1, 1, 0) AS AKTIVS FROM N_STUDENTS s WHERE %2 ORDER BY s.ISN")
        .arg(ActiveStudentSql(), picked.condition(QStringLiteral("s.ISN"))));
    // every picked student is checked before anything is written
    for (const QVariantList& r : rs.rows) {
        if (r.value(1).toInt() != f.programme) {
            result.refusal = GradeRefusal{QStringLiteral("Nesakrīt studiju programmas !!!"), QStringLiteral("cmbStudijuProgramma")};
            return result;
        }
        // Compared as text: a stored 2 matches " 2 " because the choice is trimmed, and a null
        // year matches an empty choice.
        if (r.value(2).toString() != f.courseYear.trimmed()) {
            result.refusal = GradeRefusal{QStringLiteral("Nesakrīt kurss !!!"), QStringLiteral("cmbKurss")};
            return result;
        }
        if (r.value(3).toString().trimmed() != f.group.trimmed()) {
            result.refusal = GradeRefusal{QStringLiteral("Nesakrīt grupas !!!"), QStringLiteral("cmbGrupa")};
            return result;
        }
    }
    // Writing starts only in this second pass, so a refusal above leaves no part of the selection
    // stored.
    const kv::core::StudentStatusMatcher status;
    for (const QVariantList& r : rs.rows) {
        const int student = r.value(0).toInt();
        const QString name = r.value(4).toString() + u' ' + r.value(5).toString();
        if (r.value(6).toInt() != 1) {
            result.skipped << name + QStringLiteral(": nav aktīvs students");
            continue;
        }
        addUnlessOnLeave(tr, status, student, [&] { return name; }, row, result);
    }
    return result;
}

// Deletes the rows one at a time, since each needs its own log entry, and returns how many were
// really deleted.
int DeleteGradeRows(kv::db::Transaction& tr, const QList<int>& isns)
{
    int deleted = 0;
    for (int isn : isns) {
        // The log needs the row's values, which can no longer be read once it is gone, so the
        // DELETE itself returns them.
        const std::optional<QVariantMap> rs = returningRow(tr, QStringLiteral(
            "DELETE FROM O_ATZIMES WHERE ISN = :ISN RETURNING ISSTUDENTS, ISPASNIEDZEJS, ISSTUDKURSS, DATUMS"),
            {{QStringLiteral("ISN"), isn}});
        if (!rs)
            continue; // gone already
        const QDate date = rs->value(QStringLiteral("DATUMS")).toDate();
        // A row without a date is logged under today's.
        kv::core::WriteOperationLog(tr, QStringLiteral("D"), {}, kTable, dayStart(date.isValid() ? date : kv::clock::today()), isn,
                                    GradeLogNote(rs->value(QStringLiteral("ISSTUDENTS")), rs->value(QStringLiteral("ISPASNIEDZEJS")),
                                            rs->value(QStringLiteral("ISSTUDKURSS"))));
        ++deleted;
    }
    return deleted;
}

// What a course suggests for new grades. For an unknown course `found` is not set and the other
// values keep their defaults, so callers test `found` before using them.
CourseDefaults ReadCourseDefaults(kv::db::Transaction& tr, int course)
{
    CourseDefaults d;
    const kv::db::RowSet rs = Query::select(tr, QStringLiteral(
        "SELECT KREDITPUNKTI, ECTS_PUNKTI, KONTR_VEIDS, PASNIEDZEJI FROM N_STUDKURSS WHERE ISN = :ISN"),
        {{QStringLiteral("ISN"), course}});
    if (rs.isEmpty())
        return d;
    d.found = true;
    d.credits = rs.value(0, QStringLiteral("KREDITPUNKTI")).toDouble();
    d.ects = rs.value(0, QStringLiteral("ECTS_PUNKTI")).toDouble();
    const QVariant k = rs.value(0, QStringLiteral("KONTR_VEIDS"));
    // Only 0 to 3 are passed on; null, or a value such as 5, becomes -1 for no kind.
    d.kind = k.isValid() && k.toInt() >= 0 && k.toInt() <= 3 ? k.toInt() : -1;
    d.teachers = rs.value(0, QStringLiteral("PASNIEDZEJI")).toString();
    return d;
}

// Finds the teacher whose surname, a space and first name equal the text, or returns 0. If several
// share the name, the lowest key wins because of the ordering.
int TeacherNamed(kv::db::Transaction& tr, const QString& text)
{
    if (text.isEmpty())
        return 0;
    // the server ignores trailing blanks when comparing; the name must match exactly
    const kv::db::RowSet rs = Query::select(tr, QStringLiteral("SELECT ISN, UZVARDS || ' ' || VARDS FROM N_PASNIEDZEJS "
                                                               "WHERE ISN <> 1 AND UZVARDS || ' ' || VARDS = :T ORDER BY ISN"),
                                            {{QStringLiteral("T"), text}});
    // The comparison is repeated here, where blanks at the end do count.
    for (const QVariantList& r : rs.rows)
        if (r.value(1).toString() == text)
            return r.value(0).toInt();
    return 0;
}

kv::db::RowSet ProgrammeList(kv::db::Transaction& tr)
{
    kv::db::RowSet rs = kv::core::ProgrammeChoices(tr);
    rs.columns << QStringLiteral("SHOWN");
    for (QVariantList& r : rs.rows) { // ISN, INOS, GNOS
        const QString shortName = r.value(1).toString().trimmed();
        const QString name = r.value(2).toString();
        // The short name, two spaces and the name; without a short name the name stands alone,
        // with no leading blanks.
        r << (shortName.isEmpty() ? name : shortName + QStringLiteral("  ") + name);
    }
    return rs;
}

// The courses of a programme, plus the one in alsoCourse even if it belongs to another programme,
// so that a course already chosen can still be shown.
kv::db::RowSet CourseList(kv::db::Transaction& tr, int programme, int alsoCourse)
{
    // SHOW deliberately ends in "KP=", to which the credits are added below. A course Algebra with
    // code A1, semester 2 and 3 credits becomes "Algebra A1   Sem=2    KP=3.0" where the separator
    // is a point. The COALESCE calls matter, since one null would make the whole text null.
    kv::db::RowSet rs = Query::select(tr, QStringLiteral(
        "SELECT ISN, GNOS, GNOS || ' ' || COALESCE(KODS, '') || '   Sem=' || COALESCE(SEMESTRIS, 0) || '    KP=' AS SHOW, "
        "PASNIEDZEJI, KONTR_VEIDS, KREDITPUNKTI FROM N_STUDKURSS WHERE ISN <> 1 AND (ISSTUDPROGR = :P OR ISN = :ALSO) "
        "ORDER BY GNOS COLLATE WIN1257_LV, ISN"),
        {{QStringLiteral("P"), programme}, {QStringLiteral("ALSO"), alsoCourse}});
    // the credits to one decimal, with the workstation's separator
    const int show = rs.columnIndex(QStringLiteral("SHOW")), credits = rs.columnIndex(QStringLiteral("KREDITPUNKTI"));
    for (QVariantList& r : rs.rows)
        r[show] = r.value(show).toString() + kv::core::FixedText(r.value(credits).toDouble(), 1, kv::core::WorkstationDecimalPoint());
    return rs;
}

kv::db::RowSet TeacherList(kv::db::Transaction& tr, bool allTeachers, int alsoTeacher)
{
    return kv::core::TeacherChoices(tr, allTeachers ? kv::core::TeacherSet::All : kv::core::TeacherSet::Working,
                                    alsoTeacher);
}

QString SemesterText(int number, const QString& studyYear, const QString& name)
{
    // Semester 3 of 2024 named X reads "3-2024-X"; anything beyond 50 characters is cut off.
    return (QString::number(number) + u'-' + studyYear + u'-' + name).left(50);
}

kv::db::RowSet SemesterList(kv::db::Transaction& tr, int programme, const QString& studyYear)
{
    // Programme -1 lists all semesters and ignores the study year. Otherwise the year must match,
    // and semesters whose programme is null, 0 or 1 are offered along with the programme's own.
    kv::db::RowSet rs = Query::select(tr, QStringLiteral(
        "SELECT ISN, SEMESTRIS, MACIBU_GADS, GNOS FROM N_SEMESTRI WHERE "
        "(:P = -1 OR ((ISSTUDPROGR = :P OR ISSTUDPROGR IS NULL OR ISSTUDPROGR = 0 OR ISSTUDPROGR = 1) AND MACIBU_GADS = :G)) "
        "ORDER BY MACIBU_GADS DESCENDING, SEMESTRIS, ISN"),
        {{QStringLiteral("P"), programme}, {QStringLiteral("G"), studyYear}});
    rs.columns << QStringLiteral("SHRINDA");
    // Appended to each row to match the column name added just above; positions 1 to 3 are
    // SEMESTRIS, MACIBU_GADS and GNOS of the select list.
    for (QVariantList& r : rs.rows)
        r << SemesterText(r.value(1).toInt(), r.value(2).toString(), r.value(3).toString());
    return rs;
}

} // namespace kv::teaching
