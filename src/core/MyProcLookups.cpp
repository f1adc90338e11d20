/*
 * Answers the windows' small questions about stored data: what a choice list offers, what one
 * column of a keyed row holds, and which row a code belongs to. Each choice list has one query
 * builder, shared by a function that fills a combo box and one that returns texts, so both offer
 * the same values. Functions without a transaction parameter read in the session's
 * STUDENTS_DB_TRAN, the others in the transaction they are given. A personal code may belong to
 * several students, and then a registered PersonalCodeChooser can be asked to pick one.
 */
#include "core/MyProcLookups.h"

#include "core/Amounts.h"

#include "core/Registry.h"

#include "core/Session.h"
#include "core/ValueItems.h"
#include "platform/db/Connection.h"

#include <QComboBox>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <stdexcept>

namespace kv::core {

namespace {

// The session's transaction, for the functions here that take none. A parameter of the same name
// hides this function, as in the longer FindIsnByCode.
kv::db::Transaction& tr()
{
    return MainFormDati().STUDENTS_DB_TRAN;
}

// The text form shared by lists and lookups; NULL gives an empty text.
QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight counts as "no time" and is left out.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as "0.3", not
        // "0.30000000000000004".
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

void selectFirst(QComboBox* box)
{
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

// The statement behind a list: its first column is the value.
struct ListQuery {
    QString sql;
    QVariantMap params;
};

// NULL is not filtered out, so students without a KURSS add one empty entry to the list.
ListQuery courseYearQuery(int programmeIsn, bool allProgrammes)
{
    ListQuery q{QStringLiteral("SELECT DISTINCT KURSS FROM N_STUDENTS"), {}};
    if (!allProgrammes) {
        q.sql += QStringLiteral(" WHERE ISSTUDPROGR = :ISSTUDPROGR");
        q.params.insert(QStringLiteral("ISSTUDPROGR"), programmeIsn);
    }
    return q;
}

// An empty `course` restricts nothing, just as `allCourses` does. Values are passed as parameters,
// and the name in the text must match the key in `params`.
ListQuery groupQuery(int programmeIsn, const QString& course, bool allProgrammes, bool allCourses)
{
    ListQuery q{QStringLiteral("SELECT DISTINCT GRUPA FROM N_STUDENTS WHERE GRUPA IS NOT NULL"), {}};
    if (!allProgrammes) {
        q.sql += QStringLiteral(" AND ISSTUDPROGR = :ISSTUDPROGR");
        q.params.insert(QStringLiteral("ISSTUDPROGR"), programmeIsn);
    }
    if (!allCourses && !course.isEmpty()) {
        q.sql += QStringLiteral(" AND KURSS = :KURSS");
        q.params.insert(QStringLiteral("KURSS"), course);
    }
    return q;
}

// Unlike the two queries above, this one is always limited to one programme; course and group
// narrow it only when they are not empty.
ListQuery planQuery(int programmeIsn, const QString& course, const QString& group)
{
    ListQuery q{QStringLiteral(
        "SELECT DISTINCT INDIVID_PLANS FROM N_STUDENTS WHERE INDIVID_PLANS IS NOT NULL AND ISSTUDPROGR = :ISSTUDPROGR"),
        {{QStringLiteral("ISSTUDPROGR"), programmeIsn}}};
    if (!course.isEmpty()) {
        q.sql += QStringLiteral(" AND KURSS = :KURSS");
        q.params.insert(QStringLiteral("KURSS"), course);
    }
    if (!group.isEmpty()) {
        q.sql += QStringLiteral(" AND GRUPA = :GRUPA");
        q.params.insert(QStringLiteral("GRUPA"), group);
    }
    return q;
}

const QStringList& fixedPlanEntries()
{
    // These stand before the stored plans in both the combo box and the text list. In the box they
    // carry no item data, whereas a stored plan carries its value.
    static const QStringList entries{QStringLiteral("Visi plāni"), QStringLiteral("Bez Ind.plāna")};
    return entries;
}

// A student's list holds the years found in that student's grade rows; key 0 means no particular
// student and takes the years from the semester table.
ListQuery studyYearQuery(int studentIsn)
{
    if (studentIsn != 0)
        return {QStringLiteral("SELECT DISTINCT MAC_GADS FROM O_ATZIMES WHERE ISSTUDENTS = :ISSTUDENTS ORDER BY 1"),
                {{QStringLiteral("ISSTUDENTS"), studentIsn}}};
    // the placeholder semester (key 1) names no real study year
    return {QStringLiteral("SELECT DISTINCT MACIBU_GADS AS MAC_GADS FROM N_SEMESTRI WHERE ISN <> 1 ORDER BY MACIBU_GADS"), {}};
}

QVariantList listValues(kv::db::Transaction& t, const ListQuery& q)
{
    QVariantList values;
    // Only the first column of each row is used, so a new list query must select its value first.
    for (const QVariantList& row : kv::db::Query::select(t, q.sql, q.params).rows)
        values << row.value(0);
    return values;
}

// Items from a list's values: the value as text (shown as a value item), the
// value as data; the first chosen.
void fillFromList(QComboBox* box, const ListQuery& q)
{
    for (const QVariant& v : listValues(tr(), q))
        AddValueItem(box, valueText(v), v);
    selectFirst(box);
}

QStringList listTexts(kv::db::Transaction& t, const ListQuery& q)
{
    QStringList texts;
    for (const QVariant& v : listValues(t, q))
        texts << valueText(v);
    return texts;
}

} // namespace

void FillCourseCombo(QComboBox* box, int programmeIsn, bool allProgrammes)
{
    box->clear();
    fillFromList(box, courseYearQuery(programmeIsn, allProgrammes));
}

void FillGroupCombo(QComboBox* box, int programmeIsn, const QString& course, bool allProgrammes, bool allCourses)
{
    box->clear();
    fillFromList(box, groupQuery(programmeIsn, course, allProgrammes, allCourses));
}

void FillIndividualPlanCombo(QComboBox* box, int programmeIsn, const QString& course, const QString& group)
{
    box->clear();
    box->addItems(fixedPlanEntries());
    // Appends to the fixed entries and then selects index 0, so "Visi plāni" is the initial choice
    // even when no plan is stored.
    fillFromList(box, planQuery(programmeIsn, course, group));
}

void FillStudyYearCombo(QComboBox* box, int studentIsn)
{
    box->clear();
    fillFromList(box, studyYearQuery(studentIsn));
}

QStringList CourseYearList(kv::db::Transaction& t, int programmeIsn, bool allProgrammes)
{
    return listTexts(t, courseYearQuery(programmeIsn, allProgrammes));
}

QStringList GroupList(kv::db::Transaction& t, int programmeIsn, const QString& course, bool allProgrammes, bool allCourses)
{
    return listTexts(t, groupQuery(programmeIsn, course, allProgrammes, allCourses));
}

QStringList IndividualPlanList(kv::db::Transaction& t, int programmeIsn, const QString& course, const QString& group)
{
    return fixedPlanEntries() + listTexts(t, planQuery(programmeIsn, course, group));
}

// An overload of the parameterless StudyYearList, which computes its years from the clock; this
// one returns years found in the database.
QStringList StudyYearList(kv::db::Transaction& t, int studentIsn)
{
    return listTexts(t, studyYearQuery(studentIsn));
}

void FillPaymentTypeCombo(QComboBox* box)
{
    box->clear();
    box->addItem(QStringLiteral("Banka"), 0);
    box->addItem(QStringLiteral("Kase"), 1);
    box->addItem(QStringLiteral("Parāda anulēšana"), 2);
    // Qt selects the first item added to an empty box by itself, so the selection is cleared last
    // and the user has to choose. Callers should read the item data (0, 1, 2), not the text.
    box->setCurrentIndex(-1);
}

namespace {

// The tables and columns the windows look up by key. Only these names are
// ever put into a lookup statement.
const QHash<QString, QStringList>& lookupColumns()
{
    // Names are written in capitals because `lookup` converts the requested names to capitals
    // before comparing. A column must be added here before it can be looked up.
    static const QHash<QString, QStringList> list = {
        {QStringLiteral("N_STUDENTS"), {"VARDS", "UZVARDS", "PERS_KODS", "KURSS", "GRUPA", "MAC_GADS", "ISSTUDPROGR",
                                        "ISSEMESTRIS", "SEMESTRIS", "INDIVID_PLANS"}},
        {QStringLiteral("N_STUDPROGR"), {"GNOS", "INOS", "KODS", "KLASIFNOS"}},
        {QStringLiteral("N_STUDKURSS"), {"GNOS", "KODS", "KREDITPUNKTI", "ECTS_PUNKTI", "SEMESTRIS", "KONTR_VEIDS",
                                         "ISSTUDPROGR", "ISSEMESTRIS"}},
        {QStringLiteral("N_SEMESTRI"), {"MACIBU_GADS", "SEMESTRIS", "GNOS", "DATUMS_NO", "DATUMS_LIDZ", "ISSTUDPROGR"}},
        {QStringLiteral("N_PASNIEDZEJS"), {"VARDS", "UZVARDS", "AKADEM_AMATS", "PERS_KODS"}},
        {QStringLiteral("N_PRECE"), {"GNOS", "KODS", "PARDCENA1", "NODOKLIS"}},
        {QStringLiteral("N_RAJONS"), {"GNOS", "KODS"}},
        {QStringLiteral("N_TELPA"), {"GNOS", "KODS"}},
        {QStringLiteral("N_TEMA"), {"GNOS", "KODS", "ISSTUDKURSS"}},
        {QStringLiteral("N_PAVELES"), {"GNOS", "KODS"}},
        {QStringLiteral("N_USERGROUP"), {"GNOS"}},
    };
    return list;
}

// Table and column names cannot be statement parameters, so they are checked against the list, and
// the key alone is bound.
QVariant lookup(const QString& table, int isn, const QString& column)
{
    const auto& list = lookupColumns();
    const auto found = list.constFind(table.toUpper());
    // -1 stands for an unknown table as well as an unknown column, and both throw below.
    const qsizetype at = found == list.cend() ? -1 : found->indexOf(column.toUpper());
    if (at < 0)
        throw std::invalid_argument(qPrintable(QStringLiteral("Lookup of %1.%2 is not allowed").arg(table, column)));
    // The names put into the SQL are the list's own strings, not the caller's.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ISN = :ISN").arg(found->at(at), found.key());
    const kv::db::RowSet rs = kv::db::Query::select(tr(), sql, {{QStringLiteral("ISN"), isn}});
    // A missing row gives an invalid value, the same to the callers as NULL: LookupText returns ""
    // and LookupFloat 0.
    return rs.isEmpty() ? QVariant() : rs.rows.first().value(0);
}

} // namespace

QString LookupText(const QString& table, int isn, const QString& column)
{
    return valueText(lookup(table, isn, column));
}

double LookupFloat(const QString& table, int isn, const QString& column)
{
    const QVariant v = lookup(table, isn, column);
    if (!v.isValid() || v.isNull())
        return 0;
    // Text that is not a number raises an error instead of passing for 0, which already stands for
    // a missing row or NULL.
    bool ok = false;
    const double x = v.toDouble(&ok);
    if (!ok)
        throw kv::db::DbError(QStringLiteral("%1.%2 vērtība \"%3\" nav skaitlis").arg(table, column, v.toString()));
    return x;
}

// May be null when no chooser is registered, so the result has to be tested before use.
PersonalCodeChooser* personalCodeChooser()
{
    return Registry::instance().provided<PersonalCodeChooser>();
}

int FindIsnByCode(const QString& code, int kind)
{
    return FindIsnByCode(tr(), code, kind);
}

// Returns 0 for an unknown kind or a code without a match. The statements are picked by `kind -
// 1`, so their order must follow the values of the Code… constants, and a new kind needs both a
// statement here and a wider range check below.
int FindIsnByCode(kv::db::Transaction& tr, const QString& code, int kind)
{
    static const char* const statements[] = {
        nullptr, // a student: StudentsWithCode, and a question where several share the code
        "SELECT ISN FROM N_STUDPROGR WHERE KODS = :KODS",
        "SELECT ISN FROM N_RAJONS WHERE GNOS = :KODS",
        "SELECT ISN FROM N_STUDKURSS WHERE KODS = :KODS",
        "SELECT ISN FROM N_PASNIEDZEJS WHERE PERS_KODS = :KODS",
        "SELECT ISN FROM N_PRECE WHERE GNOS = :KODS",
        "SELECT ISN FROM N_STUDPROGR WHERE ISN = :KODS",
    };
    if (kind < CodeStudentPersonal || kind > CodeProgrammeKey)
        return 0;
    QVariant value = code;
    // This kind compares with the numeric ISN, so the text is converted first: " 42 " becomes 42,
    // while an empty text or "4a" raises an error.
    if (kind == CodeProgrammeKey) {
        bool ok = false;
        const int key = code.trimmed().toInt(&ok);
        if (!ok)
            throw kv::db::DbError(QStringLiteral("\"%1\" nav vesels skaitlis").arg(code));
        value = key;
    }
    if (kind == CodeStudentPersonal) {
        const QList<int> keys = StudentsWithCode(tr, code);
        // The user is asked only when several students share the code and the transaction is
        // read-only. In a writing transaction the first key is taken, so no question keeps it
        // open. With no match, `value(0)` gives 0.
        if (keys.size() < 2 || !tr.isReadOnly())
            return keys.value(0);
        return ChooseStudentWithCode(code, keys);
    }
    const QString sql = QString::fromLatin1(statements[kind - 1]) + QStringLiteral(" ROWS 1");
    // No matching row converts to 0, the "not found" result.
    return kv::db::Query::scalar(tr, sql, {{QStringLiteral("KODS"), value}}).toInt();
}

QList<int> StudentsWithCode(kv::db::Transaction& tr, const QString& personalCode)
{
    const kv::db::RowSet rs = kv::db::Query::select(tr, QStringLiteral("SELECT ISN FROM N_STUDENTS WHERE PERS_KODS = :KODS"),
                                                    {{QStringLiteral("KODS"), personalCode}});
    QList<int> keys;
    for (const QVariantList& row : rs.rows)
        keys << row.value(0).toInt();
    return keys;
}

// The codes that more than one student has, gathered in one statement so that a long student list
// needs no query per row. Codes are stored trimmed, so a caller must trim a code before testing it
// against the set.
QSet<QString> SharedPersonalCodes(kv::db::Transaction& tr)
{
    QSet<QString> codes;
    for (const QVariantList& row : kv::db::Query::select(tr, QStringLiteral(
             "SELECT PERS_KODS FROM N_STUDENTS WHERE PERS_KODS IS NOT NULL GROUP BY PERS_KODS HAVING COUNT(*) > 1")).rows)
        codes.insert(row.value(0).toString().trimmed()); // "=" pads: "1 " and "1" are one code
    return codes;
}

int ChooseStudentWithCode(const QString& personalCode, const QList<int>& keys)
{
    // Fewer than two keys leave nothing to ask: the single key is returned, or 0 for an empty
    // list. The first key is also the answer when no chooser is registered.
    if (keys.size() >= 2)
        if (PersonalCodeChooser* chooser = personalCodeChooser())
            return chooser->choose(personalCode);
    return keys.value(0);
}

// One entry per student with this code: the key, and a line that tells the students apart by name,
// course, group and programme, ending like "Kurss-2 Grupa-A Progr-…". The line is cut to 250
// characters.
QList<DuplicateStudent> StudentsWithPersonalCode(const QString& personalCode)
{
    const kv::db::RowSet rs = kv::db::Query::select(tr(), QStringLiteral(
        "SELECT N_STUDENTS.ISN, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, "
        "N_STUDPROGR.GNOS AS STUDPROGR FROM N_STUDENTS JOIN N_STUDPROGR ON N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN "
        "WHERE N_STUDENTS.PERS_KODS = :PERS_KODS"),
        {{QStringLiteral("PERS_KODS"), personalCode}});
    QList<DuplicateStudent> out;
    for (int i = 0; i < rs.size(); ++i) {
        const auto text = [&](const char* column) { return valueText(rs.value(i, QString::fromLatin1(column))); };
        out << DuplicateStudent{rs.value(i, QStringLiteral("ISN")).toInt(),
                                (text("UZVARDS") + u' ' + text("VARDS") + QStringLiteral(" Kurss-") + text("KURSS")
                                 + QStringLiteral(" Grupa-") + text("GRUPA") + QStringLiteral(" Progr-") + text("STUDPROGR"))
                                    .left(250)};
    }
    return out;
}

// The number is formatted, not converted: the digits after the decimal sign are printed as they
// stand, with the workstation's sign between the two parts.
QString LessonTimeText(double hoursMinutes)
{
    return FixedText(hoursMinutes, 2, WorkstationDecimalPoint());
}

// Fills `list` with texts of the form "from - to" and returns the first, or "" when there is none.
// The list is emptied before the query, so no old entries remain when N_ISI has no row.
QString LessonTimes(QStringList& list)
{
    list.clear();
    QStringList columns;
    // Builds LAIKS1_NO, LAIKS1_LIDZ, LAIKS2_NO and so on up to 20. The loop below reads the row by
    // position in steps of two, so start and end must stay next to each other.
    for (int i = 1; i <= 20; ++i)
        columns << QStringLiteral("LAIKS%1_NO").arg(i) << QStringLiteral("LAIKS%1_LIDZ").arg(i);
    const kv::db::RowSet rs = kv::db::Query::select(tr(),
        QStringLiteral("SELECT FIRST 1 %1 FROM N_ISI ORDER BY ISN").arg(columns.join(QStringLiteral(", "))));
    if (rs.isEmpty())
        return {};
    const QVariantList& row = rs.rows.first();
    for (int i = 0; i + 1 < row.size(); i += 2) {
        const double from = row.at(i).toDouble();
        const double to = row.at(i + 1).toDouble();
        // NULL also reads as 0. The first incomplete pair ends the list: with pairs 1, 2 and 4
        // filled, only 1 and 2 are returned.
        if (from == 0 || to == 0)
            break;
        list << LessonTimeText(from) + QStringLiteral(" - ") + LessonTimeText(to);
    }
    return list.value(0);
}

QString InstitutionName(kv::db::Transaction& tr)
{
    return kv::db::Query::scalar(tr, QStringLiteral("SELECT FIRST 1 ORGNOS FROM N_ISI ORDER BY ISN")).toString();
}

QString StudentName(kv::db::Transaction& tr, int studentIsn)
{
    const kv::db::RowSet rs = kv::db::Query::select(tr,
        QStringLiteral("SELECT VARDS, UZVARDS FROM N_STUDENTS WHERE ISN = :ISN"), {{QStringLiteral("ISN"), studentIsn}});
    if (rs.isEmpty())
        return {};
    // Trimming removes the joining blank when one of the two names is empty.
    return (rs.value(0, QStringLiteral("VARDS")).toString() + u' ' + rs.value(0, QStringLiteral("UZVARDS")).toString())
        .trimmed();
}

// Parameters must be bound before the call, since the query is executed here; all its rows are
// then fetched at once.
kv::db::RowSet OpenAndPrefetch(kv::db::Query& query)
{
    query.exec();
    return query.fetchAll();
}

bool PersonalCodeTaken(const QString& personalCode, int studentIsn)
{
    // Students without a code do not clash with each other, so an empty code is never reported as
    // taken.
    if (personalCode.isEmpty())
        return false;
    // The student's own row is left out, so saving an unchanged code again does not count as a
    // clash.
    const QVariant isn = kv::db::Query::scalar(tr(),
        QStringLiteral("SELECT FIRST 1 ISN FROM N_STUDENTS WHERE PERS_KODS = :PERS_KODS AND ISN <> :ISN"),
        {{QStringLiteral("PERS_KODS"), personalCode}, {QStringLiteral("ISN"), studentIsn}});
    return isn.toInt() > 0;
}

} // namespace kv::core
