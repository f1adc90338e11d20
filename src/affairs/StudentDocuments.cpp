/*
 * Reads from the database the row sets behind one student's documents and shapes them into the
 * columns the templates are filled from. Nearly every row-set function takes the path of
 * StudyCardRows: `select` binds the student's key, and helpers then replace codes by texts or fill
 * calculated columns. Calculated columns either stand in the SQL as typed nulls and are filled
 * afterwards, or are appended to the rows, as SupplementRows does. The supplement goes furthest:
 * SupplementCourseOf folds its grade rows into one result per course code, and the whole group's
 * mark shares are added, from a GroupMarkCache when the caller passes one. The code here only
 * selects; the transaction is the caller's.
 */
#include "affairs/StudentDocuments.h"

#include "core/GradeAverages.h"
#include "core/LiveRows.h"
#include "core/MyProcStrings.h"
#include "core/MyProcTexts.h"
#include "documents/Numbers.h"
#include "documents/WordEngine.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <cmath>
#include <functional>
#include <map>

namespace kv::affairs {

using kv::db::Query;
using kv::db::RowSet;

namespace {

// Looks a numeric code up in a small text table. A value that does not convert to an integer, an
// invalid variant and a number the table lacks all give `fallback`, so each caller decides by its
// fallback what an unknown code prints.
QString fromTable(const std::map<int, QString>& table, const QVariant& code, const QString& fallback)
{
    bool ok = false;
    const int n = code.toInt(&ok);
    if (!ok || !code.isValid())
        return fallback;
    const auto it = table.find(n);
    return it == table.end() ? fallback : it->second;
}

// Replaces a column's values by what `text` makes of them.
void mapColumn(RowSet& rs, const QString& column, const std::function<QVariant(const QVariant&)>& text)
{
    // A column the query does not have is passed over silently, so a misspelt name here shows up
    // as untranslated codes in the document, not as an error.
    const int c = rs.columnIndex(column);
    if (c < 0)
        return;
    for (QVariantList& row : rs.rows)
        row[c] = text(row.value(c));
}

// Removes helper columns that the templates are not to see.
void dropColumns(RowSet& rs, const QStringList& names)
{
    for (const QString& name : names) {
        // The index is looked up anew for each name because removing one column shifts those
        // behind it. The title and the cell of every row go together, otherwise the later columns
        // would read their neighbours' values.
        const int c = rs.columnIndex(name);
        if (c < 0)
            continue;
        rs.columns.removeAt(c);
        for (QVariantList& row : rs.rows)
            if (c < row.size())
                row.removeAt(c);
    }
}

// Gives a date as text, so 5 March 2024 becomes "05.03.2024". A date-time loses its time of day,
// and a value that is no valid date becomes an empty string.
QVariant dateText(const QVariant& v)
{
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return d.isValid() ? QVariant(d.toString(QStringLiteral("dd.MM.yyyy"))) : QVariant(QString());
}

// Cuts a date-time down to its date but leaves the value a date, unlike dateText; other types pass
// through unchanged.
QVariant dateOnly(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v;
}

// Runs a query for one student. The key is put into the caller's parameters under ISN, so each
// statement passed here names the student as :ISN, and an ISN already among the parameters would
// be overwritten. The map is taken by value, which lets StudyCardTwoRows use one map for several
// queries.
RowSet select(kv::db::Transaction& tr, const QString& sql, int studentIsn, QVariantMap params = {})
{
    params.insert(QStringLiteral("ISN"), studentIsn);
    return Query::select(tr, sql, params);
}

// Reads a number by way of double and cuts the fraction, so 7.9 gives 7. Invalid or unreadable
// values give 0, which is also a real grade kind; where that difference matters the caller has to
// test the variant itself, as addCardGradeWords does.
int intOf(const QVariant& v)
{
    return v.isValid() ? static_cast<int>(v.toDouble()) : 0;
}

// The grade-word columns of the two-template study card, from the helper
// columns KV_ATZIME and KV_VEIDS.
void addCardGradeWords(RowSet& rs)
{
    // These four positions are used without a check, so a query whose rows come here has to select
    // all four columns; EKS_ATZ and IESK_ATZ stand there as typed nulls to be filled.
    const int eks = rs.columnIndex(QStringLiteral("EKS_ATZ"));
    const int iesk = rs.columnIndex(QStringLiteral("IESK_ATZ"));
    const int mark = rs.columnIndex(QStringLiteral("KV_ATZIME"));
    const int kind = rs.columnIndex(QStringLiteral("KV_VEIDS"));
    for (QVariantList& row : rs.rows) {
        const int k = intOf(row.value(kind));
        const QVariant m = row.value(mark);
        // Kind 0 goes to the exam column, and the validity test keeps a row without a kind out of
        // it, since intOf would read that as 0 too. Kind 0 with mark 8 gives "8(ļoti labi)" in
        // EKS_ATZ and "-" in IESK_ATZ; kind 1 with the same mark gives the reverse.
        row[eks] = k == 0 && row.value(kind).isValid() ? GradeWordsText(m) : QStringLiteral("-");
        if (k == 1 || k == 2)
            row[iesk] = GradeWordsText(m);
        else if (k == 3)
            row[iesk] = intOf(m) == 3 ? QStringLiteral("Ieskaitīts") : QStringLiteral("Neieskaitīts");
        else
            row[iesk] = QStringLiteral("-");
    }
    mapColumn(rs, QStringLiteral("DATUMS"), dateText);
    // The helpers go last, after the loop has read them, because removing them moves the column
    // positions taken at the top.
    dropColumns(rs, {QStringLiteral("KV_ATZIME"), QStringLiteral("KV_VEIDS")});
}

} // namespace

// ---- code-to-text tables ----

QString ExamSheetKindText(const QVariant& kind)
{
    // These codes are those of O_ATZIMES.VEIDS. TransferControlText reads 1 and 2 the other way
    // round for O_STUDPLANI.KONTR_VEIDS, so the two tables cannot stand in for each other. An
    // unknown kind prints as empty.
    static const std::map<int, QString> t = {{0, QStringLiteral("Eksāmens")},
                                             {1, QStringLiteral("Ieskaite ar atzīmi")},
                                             {2, QStringLiteral("Kursa darbs")},
                                             {3, QStringLiteral("Ieskaite")}};
    return fromTable(t, kind, QString());
}

QString ProgrammeLevelText(const QVariant& level)
{
    static const std::map<int, QString> t = {
        {1, QStringLiteral("Pirmā")}, {2, QStringLiteral("Otrā")}, {3, QStringLiteral("Profesionālā bakalaura")}};
    return fromTable(t, level, QString());
}

QString CardStudyModeText(const QVariant& code)
{
    // Only code 1 has a text of its own; every other value, a missing one included, reads as full
    // time.
    return fromTable({{1, QStringLiteral("Nepilna laika")}}, code, QStringLiteral("Pilna laika"));
}

QString CardStudyFormText(const QVariant& code)
{
    // Codes 1 and 2 are named; anything else, a missing code included, prints as "Klātienes".
    return fromTable({{1, QStringLiteral("Neklātienes")}, {2, QStringLiteral("Vakara")}}, code,
                     QStringLiteral("Klātienes"));
}

QString CardFundingText(const QVariant& code)
{
    // Here the named code is 0 and everything else falls back, so a code that cannot be read
    // prints as paid study, not as budget.
    return fromTable({{0, QStringLiteral("Budžets")}}, code, QStringLiteral("Par MAKSU"));
}

QString CardEducationText(const QVariant& code)
{
    static const std::map<int, QString> t = {
        {1, QStringLiteral("Profesionālā vidējā")},
        {2, QStringLiteral("Augstākā")},
        {3, QStringLiteral("1.līmeņa profesionālā augstākā (koledžas) izglītība (41)")},
        {4, QStringLiteral("2.līmeņa profesionālā augstākā izglītība (42)")},
        {5, QStringLiteral("Akadēmiskā izglītība (bakalaura grāds) (43)")},
        {6, QStringLiteral("2.līmeņa profesionālā augstākā izglītība (44)")},
        {7, QStringLiteral("Akadēmiskā izglītība (maģistra grāds) (45)")},
        {8, QStringLiteral("2.līmeņa profesionālā augstākā izglītība (46)")},
        {9, QStringLiteral("Doktora studijas (doktora grāds) (51)")},
    };
    // A code outside 1 to 9, or none at all, prints as general secondary education, so the field
    // is never left blank.
    return fromTable(t, code, QStringLiteral("Vispārējā vidējā"));
}

QString TransferStudyTimeText(const QVariant& code)
{
    return fromTable({{1, QStringLiteral("Nepilna laika studijas")}}, code, QStringLiteral("Pilna laika studijas"));
}

QString TransferControlText(const QVariant& kind)
{
    static const std::map<int, QString> t = {{0, QStringLiteral("Eksāmens")},
                                             {1, QStringLiteral("Kursa d.")},
                                             {2, QStringLiteral("Iesk. ar atz.")},
                                             {3, QStringLiteral("Iesk. bez atz.")}};
    return fromTable(t, kind, QString());
}

// Turns a semester number into the year of study, two semesters to a year: 1 and 2 give "1", 5
// gives (5 + 1) / 2 = "3", 10 gives "5". A missing semester or one outside 1 to 10 gives "1".
QString SemesterCourseText(const QVariant& semester)
{
    const int s = intOf(semester);
    return s >= 1 && s <= 10 ? QString::number((s + 1) / 2) : QStringLiteral("1");
}

QString GradeWordsText(const QVariant& grade)
{
    static const std::map<int, QString> t = {
        {10, QStringLiteral("10(izcili)")}, {9, QStringLiteral("9(teicami)")},
        {8, QStringLiteral("8(ļoti labi)")}, {7, QStringLiteral("7(labi)")},
        {6, QStringLiteral("6(gandrīz labi)")}, {5, QStringLiteral("5(viduvēji)")},
        {4, QStringLiteral("4(gandrīz viduvēji)")}, {3, QStringLiteral("3(trīs)")},
        {2, QStringLiteral("2(divi)")}, {1, QStringLiteral("1(viens)")},
    };
    // Any grade outside 1 to 10, and any value that is not a number, prints as zero in words,
    // never as an empty field.
    return fromTable(t, grade, QStringLiteral("0(Nulle)"));
}

// ---- documents ----

RowSet ContractRows(kv::db::Transaction& tr, int studentIsn)
{
    // The programme is an outer join, so a student without one still gets a row, with the
    // programme's fields empty. An unknown student key gives an empty set.
    return select(tr, QStringLiteral(
        "SELECT N_STUDPROGR.KLASIFNOS, N_STUDPROGR.AKREDIT_NO, N_STUDPROGR.AKREDIT_LIDZ, N_STUDENTS.VARDS, "
        "N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, N_STUDENTS.ADRESE, N_STUDENTS.PILSETA, N_STUDENTS.ZIP_NR, "
        "N_STUDENTS.LIGUMA_NR, N_STUDENTS.PASE_NR, N_STUDENTS.PASE_IZD_DAT, N_STUDENTS.PASE_DER_DAT, "
        "N_STUDENTS.PASE_IZDEVEJS "
        "FROM N_STUDENTS LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE N_STUDENTS.ISN = :ISN"), studentIsn);
}

// One row for each grade row of the student in the semester, with the student's, programme's and
// director's fields repeated on every row. Student, course and semester are inner joins, so a
// semester without grade rows gives an empty set; a missing programme or teacher only leaves its
// fields empty. The courses follow the Latvian alphabet through the WIN1257_LV collation, and the
// grade's key settles ties.
RowSet ExamSheetRows(kv::db::Transaction& tr, int studentIsn, int semesterIsn)
{
    RowSet rs = select(tr, QStringLiteral(
        "SELECT N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.GRUPA, N_STUDENTS.STUDAPL_NR, N_STUDPROGR.GNOS, "
        "N_STUDKURSS.GNOS AS KURSA_NOS, N_STUDKURSS.KREDITPUNKTI, N_SEMESTRI.MACIBU_GADS AS MAC_GADS, "
        "N_SEMESTRI.SEMESTRIS, O_ATZIMES.ATZIME, O_ATZIMES.DATUMS AS ATZ_DATUMS, O_ATZIMES.PASN_AKADEM_AMATS, "
        "N_PASNIEDZEJS.VARDS AS PASN_VARDS, N_PASNIEDZEJS.UZVARDS AS PASN_UZVARDS, O_ATZIMES.VEIDS AS KONTR_VEIDS, "
        "(SELECT FIRST 1 N_ISI.DIREKT_FIO FROM N_ISI ORDER BY N_ISI.ISN) AS DIREKT_FIO "
        "FROM O_ATZIMES JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "JOIN N_SEMESTRI ON N_SEMESTRI.ISN = O_ATZIMES.ISSEMESTRIS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "LEFT JOIN N_PASNIEDZEJS ON N_PASNIEDZEJS.ISN = O_ATZIMES.ISPASNIEDZEJS "
        "WHERE N_STUDENTS.ISN = :ISN AND O_ATZIMES.ISSEMESTRIS = :ISSEMESTRIS "
        "ORDER BY N_STUDKURSS.GNOS COLLATE WIN1257_LV, O_ATZIMES.ISN"),
        studentIsn, {{QStringLiteral("ISSEMESTRIS"), semesterIsn}});
    mapColumn(rs, QStringLiteral("KONTR_VEIDS"), [](const QVariant& v) { return ExamSheetKindText(v); });
    return rs;
}

// Lists the semester's courses from the student's grade rows, whatever mark they hold. Nothing
// folds repeats, so a course with two grade rows in the semester is listed twice.
RowSet ScheduleRows(kv::db::Transaction& tr, int studentIsn, int semesterIsn)
{
    RowSet rs = select(tr, QStringLiteral(
        "SELECT N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.GRUPA, N_STUDPROGR.KLASIFNOS, N_STUDPROGR.GNOS, "
        "N_STUDKURSS.GNOS AS KURSA_NOS, N_STUDKURSS.KREDITPUNKTI, N_STUDENTS.KURSS, N_STUDPROGR.STUD_LIMENIS "
        "FROM O_ATZIMES JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE N_STUDENTS.ISN = :ISN AND O_ATZIMES.ISSEMESTRIS = :ISSEMESTRIS "
        "ORDER BY N_STUDKURSS.GNOS COLLATE WIN1257_LV, O_ATZIMES.ISN"),
        studentIsn, {{QStringLiteral("ISSEMESTRIS"), semesterIsn}});
    mapColumn(rs, QStringLiteral("STUD_LIMENIS"), [](const QVariant& v) { return ProgrammeLevelText(v); });
    return rs;
}

// Takes the student's grade rows over all semesters, but only those with a mark above 0. The
// calculated columns are selected as typed nulls so that they have their place in each row before
// the loop fills them.
RowSet AcademicCertificateRows(kv::db::Transaction& tr, int studentIsn)
{
    RowSet rs = select(tr, QStringLiteral(
        "SELECT N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, N_STUDENTS.IMATRIK_DAT, "
        "N_STUDENTS.EKSMATRIK_DAT, N_STUDENTS.EKSMATRIK_NR, N_STUDPROGR.GNOS AS PROGR_GNOS, "
        "N_STUDKURSS.GNOS AS KURSA_NOS, N_STUDKURSS.GNOS_EN, N_SEMESTRI.SEMESTRIS, O_ATZIMES.MAC_GADS, "
        "O_ATZIMES.KREDITPUNKTI, O_ATZIMES.ECTS_PUNKTI, O_ATZIMES.DATUMS AS DATUMS_0, O_ATZIMES.PASN_AKADEM_AMATS, "
        "N_PASNIEDZEJS.VARDS AS PASN_VARDS, N_PASNIEDZEJS.UZVARDS AS PASN_UZVARDS, O_ATZIMES.VEIDS, "
        "O_ATZIMES.ATZIME, N_STUDENTS.IMATRIK_NR, N_STUDENTS.IMATRIK_DAT AS IMATRIK_DAT1, N_STUDENTS.DIPL_NR, "
        "CAST(NULL AS VARCHAR(20)) AS EKS_ATZ, CAST(NULL AS VARCHAR(20)) AS IESK_ATZ, "
        "CAST(NULL AS DATE) AS DATUMS "
        "FROM O_ATZIMES JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "LEFT JOIN N_SEMESTRI ON N_SEMESTRI.ISN = O_ATZIMES.ISSEMESTRIS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "LEFT JOIN N_PASNIEDZEJS ON N_PASNIEDZEJS.ISN = O_ATZIMES.ISPASNIEDZEJS "
        "WHERE O_ATZIMES.ATZIME > 0 AND N_STUDENTS.ISN = :ISN "
        "ORDER BY N_SEMESTRI.SEMESTRIS, N_STUDKURSS.GNOS COLLATE WIN1257_LV, O_ATZIMES.ISN"), studentIsn);
    // the calculated fields keep the names the templates know
    rs.columns[rs.columns.indexOf(QStringLiteral("EKS_ATZ"))] = QStringLiteral("eks_atz");
    // indexOf compares the exact spelling, so each rename looks for the upper-case name and the
    // lookups below look for the new one. The grade's own date is selected as DATUMS_0, which
    // leaves DATUMS to the placeholder alone.
    rs.columns[rs.columns.indexOf(QStringLiteral("IESK_ATZ"))] = QStringLiteral("iesk_atz");
    rs.columns[rs.columns.indexOf(QStringLiteral("DATUMS"))] = QStringLiteral("Datums");
    const int eks = rs.columns.indexOf(QStringLiteral("eks_atz"));
    const int iesk = rs.columns.indexOf(QStringLiteral("iesk_atz"));
    const int date = rs.columns.indexOf(QStringLiteral("Datums"));
    const int mark = rs.columnIndex(QStringLiteral("ATZIME"));
    const int kind = rs.columnIndex(QStringLiteral("VEIDS"));
    const int graded = rs.columnIndex(QStringLiteral("DATUMS_0"));
    for (QVariantList& row : rs.rows) {
        const int k = intOf(row.value(kind));
        const QString text = kv::core::GradeText(intOf(row.value(mark)), k, kv::core::GradeLatvian);
        // Kinds 1, 2 and 3 belong in the test column and every other kind in the exam column; the
        // column not used gets "-", so no row shows its grade twice.
        const bool test = k == 1 || k == 2 || k == 3;
        row[eks] = test ? QStringLiteral("-") : text;
        row[iesk] = test ? text : QStringLiteral("-");
        // The template's date is the grade's date without a time of day; the original stays beside
        // it in DATUMS_0.
        row[date] = dateOnly(row.value(graded));
    }
    return rs;
}

namespace {

// The student's live order lines with their headers, for the study cards.
QString liveOrdersJoin()
{
    // The test for live orders stands inside the joined subquery. In the outer WHERE it would also
    // drop the student who has no live order, whose P columns are empty. The table names given to
    // LiveOrderLineSql are the ones used inside the subquery, as P is not yet known there.
    return QStringLiteral(
        "LEFT JOIN (SELECT O_PAVELE_DT.ISSTUDENTS, O_PAVELE_DT.KURSS, O_PAVELE_DT.GRUPA, O_PAVELE_HD.KURSS_NO, "
        "O_PAVELE_HD.NUMURS, O_PAVELE_HD.DATUMS, O_PAVELE_HD.FORMULEJUMS "
        "FROM O_PAVELE_DT JOIN O_PAVELE_HD ON O_PAVELE_HD.ISN = O_PAVELE_DT.ISPAVELE_HD "
        "WHERE %1) P ON P.ISSTUDENTS = N_STUDENTS.ISN "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "LEFT JOIN N_RAJONS ON N_RAJONS.ISN = N_STUDENTS.ISRAJONS ")
        .arg(kv::core::LiveOrderLineSql(QStringLiteral("O_PAVELE_HD"), QStringLiteral("O_PAVELE_DT")));
}

// The three code columns both study cards share. A caller has to select them under these names,
// since mapColumn leaves out a name it does not find.
void mapCardTexts(RowSet& rs)
{
    mapColumn(rs, QStringLiteral("STUDIJU_VEIDS"), [](const QVariant& v) { return CardStudyModeText(v); });
    mapColumn(rs, QStringLiteral("STUDIJU_FORMA"), [](const QVariant& v) { return CardStudyFormText(v); });
    mapColumn(rs, QStringLiteral("STUDIJU_FINANSEJUMS"), [](const QVariant& v) { return CardFundingText(v); });
}

} // namespace

// Gives one row for each different live order line, the student's own fields repeated on each, or
// a single row with empty order fields. The sort goes by position in the select list: 20 is the
// order's DATUMS and 19 its NUMURS, so a column added before them means changing both numbers. The
// codes become texts only after the query, so DISTINCT still compares the stored values.
RowSet StudyCardRows(kv::db::Transaction& tr, int studentIsn)
{
    // A student on no live order still gets the card: the orders are joined
    // to the student, not the student to the orders.
    RowSet rs = select(tr, QStringLiteral(
        "SELECT DISTINCT N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.STUDAPL_NR, N_STUDENTS.PERS_KODS, "
        "N_STUDENTS.ADRESE, N_STUDENTS.ZIP_NR, N_STUDENTS.TELEFONS, N_STUDENTS.IEPR_GADS, N_STUDENTS.IEPR_VALSTS, "
        "N_STUDENTS.IEPR_SKOLA, N_STUDENTS.LIGUMA_NR, N_STUDENTS.LIGUMA_DAT_NO, N_STUDENTS.KURSS, "
        "P.KURSS AS KURSS_PAV, P.GRUPA AS GRUPA_PAV, N_STUDPROGR.GNOS AS PROGR_GNOS, "
        "N_STUDPROGR.KODS AS PROGR_KODS, P.KURSS_NO, P.NUMURS, P.DATUMS, P.FORMULEJUMS, N_STUDENTS.IMATRIK_NR, "
        "N_STUDENTS.IMATRIK_DAT, N_STUDENTS.EKS_SVESVAL, N_STUDENTS.EKS_LATVVAL, N_STUDENTS.EKS_MATEMATIKA, "
        "N_RAJONS.GNOS AS NOVADS, N_STUDENTS.PILSETA, N_STUDENTS.DIPLOMD_VADITAJS, N_STUDENTS.DIPLOMD_RECENZ, "
        "N_STUDENTS.STUDIJU_VEIDS, N_STUDENTS.STUDIJU_FORMA, N_STUDENTS.EKSMATRIK_NR, N_STUDENTS.EKSMATRIK_DAT, "
        "N_STUDENTS.STUDIJU_FINANSEJUMS, N_STUDPROGR.STUD_ILGUMS, N_STUDENTS.IEPR_IZGLIT "
        "FROM N_STUDENTS ") + liveOrdersJoin()
        + QStringLiteral("WHERE N_STUDENTS.ISN = :ISN ORDER BY 20, 19"), studentIsn);
    mapCardTexts(rs);
    mapColumn(rs, QStringLiteral("IEPR_IZGLIT"), [](const QVariant& v) { return CardEducationText(v); });
    return rs;
}

QStringList StudyCardMultiLine()
{
    return {QStringLiteral("FORMULEJUMS")};
}

// Finds the course on the student's latest live order of a type marked IMATRIKULACIJA. Orders
// without a date come last, and among orders of one date the highest key wins.
int MatriculationCourse(kv::db::Transaction& tr, int studentIsn)
{
    const RowSet rs = Query::select(tr, QStringLiteral(
        "SELECT FIRST 1 O_PAVELE_DT.KURSS FROM O_PAVELE_DT "
        "JOIN O_PAVELE_HD ON O_PAVELE_HD.ISN = O_PAVELE_DT.ISPAVELE_HD "
        "JOIN N_PAVELES ON N_PAVELES.ISN = O_PAVELE_HD.ISPAVELE "
        "WHERE O_PAVELE_DT.ISSTUDENTS = :ISSTUDENTS AND N_PAVELES.IMATRIKULACIJA = 'T' "
        "AND %1 ORDER BY O_PAVELE_HD.DATUMS DESC NULLS LAST, O_PAVELE_HD.ISN DESC")
        .arg(kv::core::LiveOrderLineSql(QStringLiteral("O_PAVELE_HD"), QStringLiteral("O_PAVELE_DT"))),
        {{QStringLiteral("ISSTUDENTS"), studentIsn}});
    const int course = rs.isEmpty() ? 0 : intOf(rs.rows.first().value(0));
    // No such order, an empty course and a course below 1 all give 1, so the caller always gets a
    // usable year.
    return course < 1 ? 1 : course;
}

// Builds the three sets of the two-template card: the student with the orders, all grades, and the
// state exams among them. The matriculation course is read once and bound into each query, so the
// sets agree on it. State exams also remain in the grades set, which has no condition on
// VALSTSPARBAUD.
StudyCardSets StudyCardTwoRows(kv::db::Transaction& tr, int studentIsn)
{
    // The queries wrap this parameter in a CAST because Firebird cannot tell the type of a bare
    // parameter in a select list.
    const QVariantMap course{{QStringLiteral("KURSS_IMATRIK"), MatriculationCourse(tr, studentIsn)}};
    StudyCardSets sets;
    sets.student = select(tr, QStringLiteral(
        "SELECT DISTINCT N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.STUDAPL_NR, N_STUDENTS.PERS_KODS, "
        "N_STUDENTS.ADRESE, N_STUDENTS.ZIP_NR, N_STUDENTS.TELEFONS, N_STUDENTS.IEPR_IZGLIT, N_STUDENTS.IEPR_GADS, "
        "N_STUDENTS.IEPR_VALSTS, N_STUDENTS.IEPR_SKOLA, N_STUDENTS.LIGUMA_NR, N_STUDENTS.LIGUMA_DAT_NO, "
        "N_STUDENTS.KURSS, P.KURSS AS KURSS_PAV, P.GRUPA AS GRUPA_PAV, N_STUDPROGR.GNOS AS PROGR_GNOS, "
        "N_STUDPROGR.KODS AS PROGR_KODS, P.KURSS_NO, P.NUMURS, P.DATUMS, P.FORMULEJUMS, N_STUDENTS.IMATRIK_NR, "
        "N_STUDENTS.IMATRIK_DAT, N_STUDENTS.EKS_SVESVAL, N_STUDENTS.EKS_LATVVAL, N_STUDENTS.EKS_MATEMATIKA, "
        "N_RAJONS.GNOS AS NOVADS, N_STUDENTS.PILSETA, N_STUDENTS.STUDIJU_VEIDS, N_STUDENTS.STUDIJU_FORMA, "
        "N_STUDENTS.EKSMATRIK_NR, N_STUDENTS.EKSMATRIK_DAT, N_STUDENTS.DIPL_NOS, N_STUDENTS.STUDIJU_FINANSEJUMS, "
        "N_STUDPROGR.STUD_ILGUMS, CAST(:KURSS_IMATRIK AS INTEGER) AS KURSS_IMATRIK "
        "FROM N_STUDENTS ") + liveOrdersJoin()
        + QStringLiteral("WHERE N_STUDENTS.ISN = :ISN ORDER BY 21, 20"), studentIsn, course);
    // This query's select list differs from StudyCardRows', so its sort positions do too: 21 is
    // DATUMS and 20 is NUMURS.
    mapCardTexts(sets.student);

    sets.grades = select(tr, QStringLiteral(
        "SELECT N_STUDKURSS.GNOS AS KURSA_NOS, N_SEMESTRI.SEMESTRIS, N_SEMESTRI.MACIBU_GADS AS MAC_GADS, "
        "O_ATZIMES.KREDITPUNKTI, N_SEMESTRI.SEMESTRIS AS KURSS, CAST(NULL AS VARCHAR(30)) AS EKS_ATZ, "
        "CAST(NULL AS VARCHAR(30)) AS IESK_ATZ, O_ATZIMES.DATUMS, O_ATZIMES.PASN_AKADEM_AMATS, "
        "N_PASNIEDZEJS.VARDS AS PASN_VARDS, N_PASNIEDZEJS.UZVARDS AS PASN_UZVARDS, N_STUDPROGR.GNOS AS PROGR_GNOS, "
        "N_STUDPROGR.KLASIFNOS, N_STUDPROGR.IEGUST_GRADS, N_STUDENTS.EKSMATRIK_NR, N_STUDENTS.EKSMATRIK_DAT, "
        "N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, N_STUDENTS.DIPLOMD_TEMA, "
        "N_STUDENTS.DIPLOMD_VADITAJS, N_STUDENTS.DIPLOMD_RECENZ, N_STUDENTS.DIPL_NR, N_STUDENTS.DIPL_IZSN_DATUMS, "
        "N_STUDENTS.DIPL_NOS, CAST(:KURSS_IMATRIK AS INTEGER) AS KURSS_IMATRIK, "
        "O_ATZIMES.ATZIME AS KV_ATZIME, O_ATZIMES.VEIDS AS KV_VEIDS "
        "FROM O_ATZIMES JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "LEFT JOIN N_SEMESTRI ON N_SEMESTRI.ISN = O_ATZIMES.ISSEMESTRIS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "LEFT JOIN N_PASNIEDZEJS ON N_PASNIEDZEJS.ISN = O_ATZIMES.ISPASNIEDZEJS "
        "WHERE N_STUDENTS.ISN = :ISN "
        "ORDER BY N_SEMESTRI.SEMESTRIS, N_STUDKURSS.GNOS COLLATE WIN1257_LV, O_ATZIMES.ISN"), studentIsn, course);
    // KURSS comes out of the query as the semester number and becomes the year of study here:
    // semester 4 turns into "2". SEMESTRIS is selected separately and keeps the number.
    mapColumn(sets.grades, QStringLiteral("KURSS"), [](const QVariant& v) { return SemesterCourseText(v); });
    addCardGradeWords(sets.grades);

    sets.stateExams = select(tr, QStringLiteral(
        "SELECT N_STUDKURSS.GNOS AS KURSA_NOS, O_ATZIMES.KREDITPUNKTI, N_SEMESTRI.SEMESTRIS AS KURSS, "
        "CAST(NULL AS VARCHAR(30)) AS EKS_ATZ, CAST(NULL AS VARCHAR(30)) AS IESK_ATZ, O_ATZIMES.DATUMS, "
        "CAST(:KURSS_IMATRIK AS INTEGER) AS KURSS_IMATRIK, "
        "O_ATZIMES.ATZIME AS KV_ATZIME, O_ATZIMES.VEIDS AS KV_VEIDS "
        "FROM O_ATZIMES JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "LEFT JOIN N_SEMESTRI ON N_SEMESTRI.ISN = O_ATZIMES.ISSEMESTRIS "
        "WHERE N_STUDKURSS.VALSTSPARBAUD = 'T' AND N_STUDENTS.ISN = :ISN "
        "ORDER BY N_SEMESTRI.SEMESTRIS, O_ATZIMES.ISN"), studentIsn, course);
    mapColumn(sets.stateExams, QStringLiteral("KURSS"), [](const QVariant& v) { return SemesterCourseText(v); });
    // Has to run on this set as well: until then EKS_ATZ and IESK_ATZ are empty and the helper
    // columns KV_ATZIME and KV_VEIDS are still in the rows.
    addCardGradeWords(sets.stateExams);
    return sets;
}

// Gives one row for each study plan row whose PARS_SKOLA is not blank, with the latest grade the
// student has in that course. The mark and its kind come from two subqueries with the same
// conditions and the same order, so both pick the same grade row; changing the order in one alone
// could pair one grade's mark with another's kind.
RowSet TransferProtocolRows(kv::db::Transaction& tr, int studentIsn)
{
    // The control kind is the plan row's own (what the course was assessed
    // by), not the programme's study mode.
    RowSet rs = select(tr, QStringLiteral(
        "SELECT N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, N_STUDPROGR.GNOS AS STUD_PROGR, "
        "N_STUDPROGR.STUD_LAIKS, O_STUDPLANI.PARS_DAT, O_STUDPLANI.PARS_NR, N_STUDKURSS.GNOS AS STUD_KURSS, "
        "O_STUDPLANI.KREDITPUNKTI, O_STUDPLANI.ECTS_PUNKTI, O_STUDPLANI.KONTR_VEIDS, O_STUDPLANI.PARS_SKOLA, "
        "N_STUDENTS.ISN AS ISSTUDENTS, O_STUDPLANI.ISSTUDKURSS, "
        "(SELECT FIRST 1 A.ATZIME FROM O_ATZIMES A WHERE A.ISSTUDENTS = O_STUDPLANI.ISSTUDENTS "
        " AND A.ISSTUDKURSS = O_STUDPLANI.ISSTUDKURSS ORDER BY A.DATUMS DESC NULLS LAST, A.ISN DESC) AS Vertejums, "
        "(SELECT FIRST 1 A.VEIDS FROM O_ATZIMES A WHERE A.ISSTUDENTS = O_STUDPLANI.ISSTUDENTS "
        " AND A.ISSTUDKURSS = O_STUDPLANI.ISSTUDKURSS ORDER BY A.DATUMS DESC NULLS LAST, A.ISN DESC) AS KV_VEIDS "
        "FROM O_STUDPLANI JOIN N_STUDENTS ON N_STUDENTS.ISN = O_STUDPLANI.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_STUDPLANI.ISSTUDKURSS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE O_STUDPLANI.PARS_SKOLA IS NOT NULL AND TRIM(O_STUDPLANI.PARS_SKOLA) <> '' AND N_STUDENTS.ISN = :ISN "
        "ORDER BY N_STUDKURSS.GNOS COLLATE WIN1257_LV, O_STUDPLANI.ISN"), studentIsn);
    mapColumn(rs, QStringLiteral("STUD_LAIKS"), [](const QVariant& v) { return TransferStudyTimeText(v); });
    mapColumn(rs, QStringLiteral("KONTR_VEIDS"), [](const QVariant& v) { return TransferControlText(v); });
    // Firebird folds an unquoted alias to upper case, hence the lookup as VERTEJUMS. Both
    // positions are taken before the columns are renamed to the names the document uses.
    const int mark = rs.columnIndex(QStringLiteral("VERTEJUMS"));
    const int kind = rs.columnIndex(QStringLiteral("KV_VEIDS"));
    rs.columns[mark] = QStringLiteral("Vertejums");
    rs.columns[kind] = QStringLiteral("VertejumsTxt");
    for (QVariantList& row : rs.rows) {
        const int m = intOf(row.value(mark));
        row[mark] = m;
        // The kind's column is reused for the grade's text, so the kind is read in the same
        // statement that overwrites it. A course without any grade row goes through as mark 0 and
        // kind 0.
        row[kind] = kv::core::GradeText(m, intOf(row.value(kind)), kv::core::GradeLatvian);
    }
    return rs;
}

// ---- diploma supplements ----

bool IsMarkedKind(int kind)
{
    return kv::core::IsMarkedGradeKind(kind);
}

// Folds all grade rows of one course code into a single grade, kind and credit sum. First each
// course keeps one final row, then the final rows are combined. The rows must come in date order,
// since a later row generally replaces an earlier one. An empty list gives a default
// SupplementCourse.
SupplementCourse SupplementCourseOf(const QList<SupplementGrade>& rows)
{
    SupplementCourse out;
    if (rows.isEmpty())
        return out;
    // The first row's grade and kind are only a starting point; they stay when no final row is of
    // a marked kind or no average comes out.
    out.grade = rows.first().grade;
    out.kind = rows.first().kind;
    // the final row of each course of the code
    QList<int> courses;
    // The hash has no order of its own, so `courses` keeps the order in which the courses first
    // appeared; the second loop depends on it where the last course wins.
    QHash<int, SupplementGrade> finalRow;
    for (const SupplementGrade& g : rows) {
        if (!courses.contains(g.course)) {
            courses << g.course;
            finalRow.insert(g.course, g);
            continue;
        }
        const SupplementGrade& held = finalRow[g.course];
        // A row marked for the diploma is final for its course: nothing later replaces it, not
        // even a second row so marked.
        if (held.forDiploma)
            continue;
        // The only row turned away here is an unmarked kind after a marked one. A marked 6
        // followed by a marked 8 leaves the 8, and an unmarked row after that still leaves the 8.
        if (g.forDiploma || IsMarkedKind(g.kind) || !IsMarkedKind(held.kind))
            finalRow[g.course] = g;
    }
    kv::core::GradeAverage average(kv::core::AverageRule::FinalGrades);
    int diplomaGrade = 0;
    for (const int c : courses) {
        const SupplementGrade& g = finalRow[c];
        // Credits are summed over the final rows only, so a course of 3 credits graded twice
        // counts 3, while two different courses of 3 credits under one code count 6.
        out.credits += g.credits;
        out.ects += g.ects;
        average.add(g.grade, g.kind, g.credits);
        if (IsMarkedKind(g.kind)) {
            out.kind = g.kind;
            // With several diploma grades under one code, the last course's grade stands; a
            // diploma grade of 0 is passed over.
            if (g.forDiploma && g.grade != 0)
                diplomaGrade = g.grade;
        }
    }
    // A grade marked for the diploma goes before any average: final rows of 9 for the diploma and
    // 6 without the mark give 9. Only without one is the mean of the final rows rounded to a whole
    // grade, and with no mean either the first row's grade stays.
    if (diplomaGrade != 0)
        out.grade = diplomaGrade;
    else if (const std::optional<double> mean = average.value())
        out.grade = static_cast<int>(kv::core::RoundDigits(0, *mean));
    return out;
}

// Turns counts per mark into percentages, with mark 1 at index 0 and mark 10 at index 9. Three
// rows of mark 7 and one of mark 8 make n = 4, so index 6 gets 75 and index 7 gets 25.
std::array<double, 10> MarkShares(const RowSet& markCounts)
{
    std::array<qint64, 10> count{};
    qint64 n = 0;
    for (const QVariantList& row : markCounts.rows) {
        // The mark is used as an index without a check. Rows must hold marks 1 to 10, each once,
        // which GroupMarkPercentages ensures by its BETWEEN and GROUP BY.
        const int mark = row.value(0).toInt();
        count[mark - 1] = row.value(1).toLongLong();
        n += count[mark - 1];
    }
    std::array<double, 10> out{};
    // With no marks at all the shares stay 0 and the division by zero is avoided. The factor 100.0
    // makes the division one of doubles, so the fractions are kept.
    if (n > 0)
        for (int k = 0; k < 10; ++k)
            out[k] = count[k] * 100.0 / n;
    return out;
}

// Counts every grade row of kinds 0, 1 and 2 in the group, repeated attempts included; no final
// row is chosen here as SupplementCourseOf does for the student. Courses with NAVUZDIPLOMA set are
// left out, as they are from the supplement's own lines.
std::array<double, 10> GroupMarkPercentages(kv::db::Transaction& tr, int programmeIsn, int course,
                                            const QString& group)
{
    // The group's students first (their index), then their grades (by
    // student): an inner join lets the engine read the whole grades table
    // instead. The outer join keeps that order; the conditions on the grade
    // drop its empty rows, so the result is the inner join's.
    const RowSet rs = Query::select(tr, QStringLiteral(
        "SELECT O_ATZIMES.ATZIME, COUNT(*) FROM N_STUDENTS "
        "LEFT JOIN O_ATZIMES ON O_ATZIMES.ISSTUDENTS = N_STUDENTS.ISN "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "WHERE O_ATZIMES.VEIDS IN (0, 1, 2) AND O_ATZIMES.ATZIME BETWEEN 1 AND 10 "
        "AND N_STUDENTS.ISSTUDPROGR = :ISSTUDPROGR AND N_STUDENTS.KURSS = :KURSS AND N_STUDENTS.GRUPA = :GRUPA "
        "AND (N_STUDKURSS.NAVUZDIPLOMA IS NULL OR N_STUDKURSS.NAVUZDIPLOMA = 'F') "
        "GROUP BY O_ATZIMES.ATZIME"),
        {{QStringLiteral("ISSTUDPROGR"), programmeIsn}, {QStringLiteral("KURSS"), course},
         {QStringLiteral("GRUPA"), group}});
    return MarkShares(rs);
}

// Gives the shares of one group, calling the reader only the first time a programme, course and
// group are asked for. Students of one group in the same run thus share one query. A known result
// is returned without looking at the database again, so grades changed later do not show through
// the same cache. If the reader throws, nothing is stored and the next call tries again.
std::array<double, 10> GroupMarkCache::of(kv::db::Transaction& tr, int programmeIsn, int course, const QString& group)
{
    const auto key = std::make_tuple(programmeIsn, course, group);
    const auto it = m_known.find(key);
    if (it != m_known.end())
        return it->second;
    return m_known.emplace(key, m_read(tr, programmeIsn, course, group)).first->second;
}

// Builds the supplement in three steps: one line per course code from a grouped query, the code's
// grades folded by SupplementCourseOf, then the student's average and the group's mark shares, the
// same on every line. `groups` may be null, and the shares are then read directly.
RowSet SupplementRows(kv::db::Transaction& tr, int studentIsn, SupplementLanguage language, GroupMarkCache* groups)
{
    const bool en = language == SupplementLanguage::English;
    const QString order = en ? QStringLiteral("DIPL_ORDER_BY_EN") : QStringLiteral("DIPL_ORDER_BY");
    const QString topic = en ? QStringLiteral("N_STUDENTS.DIPLOMD_TEMA_EN AS DIPLOMD_TEMA")
                             : QStringLiteral("N_STUDENTS.DIPLOMD_TEMA");
    // The English supplement has no supervisor and reviewer columns. This string and `peopleGroup`
    // go together, since Firebird refuses a plain column that is selected beside sums but not
    // grouped.
    const QString people = en ? QString() : QStringLiteral(", N_STUDENTS.DIPLOMD_VADITAJS, N_STUDENTS.DIPLOMD_RECENZ");
    // The GROUP BY counts positions in the select list: 12 and 13 are the two sums and are left
    // out, 19 and 20 are these two people. A column put in before them shifts all these numbers.
    const QString peopleGroup = en ? QString() : QStringLiteral(", 19, 20");
    // The order column is a fixed name of the two above, never outside text.
    RowSet rs = select(tr, QStringLiteral(
        "SELECT N_STUDKURSS.KODS, N_STUDENTS.DIPL_NR, N_STUDKURSS.%1, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, "
        "N_STUDENTS.PERS_KODS, N_STUDPROGR.KLASIFNOS, N_STUDENTS.DZIM_DAT, N_STUDENTS.STUDAPL_NR, %2, "
        "N_STUDENTS.EKSMATRIK_DAT, SUM(O_ATZIMES.KREDITPUNKTI) AS KREDITPUNKTI, "
        "SUM(O_ATZIMES.ECTS_PUNKTI) AS ECTS_PUNKTI, N_STUDENTS.DIPL_NOS, O_ATZIMES.ISSTUDENTS, "
        "N_STUDENTS.ISSTUDPROGR, N_STUDENTS.KURSS, N_STUDENTS.GRUPA%3 "
        "FROM O_ATZIMES JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE N_STUDENTS.ISN = :ISN AND (N_STUDKURSS.NAVUZDIPLOMA IS NULL OR N_STUDKURSS.NAVUZDIPLOMA = 'F') "
        "GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18%4 "
        "ORDER BY 3, 1")
        .arg(order, topic, people, peopleGroup), studentIsn);

    // every grade row of the student's courses of these codes, in date order
    const RowSet grades = select(tr, QStringLiteral(
        "SELECT N_STUDKURSS.KODS, O_ATZIMES.ISSTUDKURSS, O_ATZIMES.ATZIME, O_ATZIMES.VEIDS, "
        "N_STUDKURSS.%1 AS NOSAUKUMS, O_ATZIMES.KREDITPUNKTI, O_ATZIMES.ECTS_PUNKTI, N_STUDKURSS.IZVELE, "
        "O_ATZIMES.ATZ_UZ_DIPLOMA "
        "FROM O_ATZIMES JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "WHERE O_ATZIMES.ISSTUDENTS = :ISN "
        "ORDER BY O_ATZIMES.DATUMS NULLS FIRST, O_ATZIMES.ISN")
        .arg(en ? QStringLiteral("GNOS_EN") : QStringLiteral("GNOS")), studentIsn);
    // Row numbers are gathered per code in the order read, so each list stays in date order as
    // SupplementCourseOf needs it. Rows without a date come first, so they count as the oldest.
    QHash<QString, QList<int>> byCode;
    for (int i = 0; i < grades.size(); ++i)
        byCode[grades.rows[i].value(0).toString()] << i;

    const QString nameColumn = en ? QStringLiteral("Kursa_Nos_EN") : QStringLiteral("Kursa_Nos_LV");
    const QStringList calc = {QStringLiteral("Atzime"), QStringLiteral("Kontr_Veids"), QStringLiteral("Atz_Atsifr"),
                              nameColumn, QStringLiteral("Vid_Sv_Atzime"), QStringLiteral("Proc_1"),
                              QStringLiteral("Proc_2"), QStringLiteral("Proc_3"), QStringLiteral("Proc_4"),
                              QStringLiteral("Proc_5"), QStringLiteral("Proc_6"), QStringLiteral("Proc_7"),
                              QStringLiteral("Proc_8"), QStringLiteral("Proc_9"), QStringLiteral("Proc_10")};
    const int kods = rs.columnIndex(QStringLiteral("KODS"));
    const int credits = rs.columnIndex(QStringLiteral("KREDITPUNKTI"));
    const int ects = rs.columnIndex(QStringLiteral("ECTS_PUNKTI"));
    const int thesis = rs.columnIndex(QStringLiteral("DIPLOMD_TEMA"));
    // This average runs over the whole supplement; the one inside SupplementCourseOf covers a
    // single code.
    kv::core::GradeAverage average(kv::core::AverageRule::FinalGrades);
    for (QVariantList& row : rs.rows) {
        QList<SupplementGrade> rows;
        QString name;
        int choice = 0;
        for (const int i : byCode.value(row.value(kods).toString())) {
            const QVariantList& g = grades.rows[i];
            // The printed name and the IZVELE value are those of the code's earliest grade row,
            // even when a later row gives the grade.
            if (rows.isEmpty()) {
                name = g.value(4).toString();
                choice = intOf(g.value(7));
            }
            rows << SupplementGrade{intOf(g.value(1)), intOf(g.value(2)), intOf(g.value(3)), g.value(5).toDouble(),
                                    g.value(6).toDouble(), g.value(8).toString().trimmed() == QLatin1String("T")};
        }
        const SupplementCourse c = SupplementCourseOf(rows);
        // The thesis line gets its topic after the course name, so "Diplomdarbs" becomes
        // "Diplomdarbs" + space + topic. Both conditions are needed: the name has to contain
        // "diplom" in any case, and the course's IZVELE has to be 4. The topic is already in the
        // chosen language, because the query gives either column the same alias.
        if (name.toUpper().contains(QLatin1String("DIPLOM")) && choice == 4)
            name += u' ' + row.value(thesis).toString();
        // Replaces the sums of the query, which count every attempt, by the sums over the final
        // rows.
        row[credits] = c.credits;
        row[ects] = c.ects;
        // The new cells go to the end of the row, so the column positions taken before the loop
        // stay right.
        row << c.grade << c.kind
            << kv::core::GradeText(c.grade, c.kind, en ? kv::core::GradeEnglish : kv::core::GradeLatvian) << name;
        average.add(c.grade, c.kind, c.credits);
    }
    std::array<double, 10> percent{};
    // The programme, course and group belong to the student, so any row would do. Without rows the
    // group's query is skipped, and the set comes back empty but with its full list of columns.
    if (!rs.isEmpty()) {
        const QVariantList& last = rs.rows.last();
        const int programme = intOf(last.value(rs.columnIndex(QStringLiteral("ISSTUDPROGR"))));
        const int course = intOf(last.value(rs.columnIndex(QStringLiteral("KURSS"))));
        const QString group = last.value(rs.columnIndex(QStringLiteral("GRUPA"))).toString();
        percent = groups ? groups->of(tr, programme, course, group)
                         : GroupMarkPercentages(tr, programme, course, group);
    }
    // the shares are shown as "0.00", as the supplement's fields were defined
    QStringList shares;
    // The texts are made once, before the loop, because every row carries the same ten.
    for (const double p : percent)
        shares << kv::documents::FixedNumber(p, 2, kv::documents::DocumentDecimalPoint());
    for (QVariantList& row : rs.rows) {
        // The average is complete only after all codes have been added, which is why the rows are
        // gone through a second time. Without an average 0 is shown.
        row << average.value().value_or(0);
        for (const QString& share : shares)
            row << share;
    }
    // The titles must stand in the order in which the cells were appended: four in the first loop,
    // then the average and ten shares, fifteen in all. A calculated field added in one place needs
    // its match in the other.
    rs.columns += calc;
    return rs;
}

// One row for each grade row with a semester above 0; unlike SupplementRows it does not fold
// repeated attempts and leaves the mark a plain number. The names shown are Italian, but the order
// follows the Latvian name.
RowSet ItalianSupplementRows(kv::db::Transaction& tr, int studentIsn)
{
    return select(tr, QStringLiteral(
        "SELECT N_STUDENTS.DIPL_NR, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, "
        "N_STUDPROGR.KLASIFNOS, N_STUDKURSS.GNOS_IT AS KURSA_NOS, O_ATZIMES.KREDITPUNKTI, O_ATZIMES.ECTS_PUNKTI, "
        "O_ATZIMES.ATZIME "
        "FROM O_ATZIMES JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE O_ATZIMES.SEMESTRIS > 0 AND N_STUDENTS.ISN = :ISN "
        "ORDER BY N_STUDKURSS.GNOS COLLATE WIN1257_LV, O_ATZIMES.ISN"), studentIsn);
}

} // namespace kv::affairs
