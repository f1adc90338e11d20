/*
 * Checks the student list and the quick search against rows written by each test. The list is
 * tested by its SQL statement, run through listed(), and by StudentListRows, which must give the
 * same rows in the same order. The quick search is tested in two steps: how typed text is split
 * into first name, surname and code, and which students are then found and in what order. Most
 * expectations compare whole ordered lists, so a changed sort fails as surely as a missing row.
 */
#include "masterdata/students/StudentFixture.h"

#include "core/Session.h"
#include "masterdata/students/StudentListQuery.h"
#include "platform/db/Query.h"

using namespace kv::masterdata;
using kv::core::StudentListFilter;
using kv::core::StudentListSql;
using kv::core::StudentSortOrder;

namespace {

class StudentListQueryTest : public kv::test::StudentDbTest {
protected:
    // Runs the list statement for a filter and returns the surnames, which stand in column 1, in
    // the order the database gave them. StudentListSql also fills params, so each call starts with
    // an empty map.
    QStringList listed(const StudentListFilter& f)
    {
        QVariantMap params;
        const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(), StudentListSql(f, params), params);
        QStringList out;
        for (const QVariantList& r : rs.rows)
            out << r[1].toString();
        return out;
    }
};

TEST_F(StudentListQueryTest, StatusFiltersAndTheKeyList)
{
    // Each student stands for one state: matriculated, on leave, exmatriculated, without a
    // matriculation number, and matriculated in another programme.
    addStudent("A", "Aktīvais", {{"IMATRIK_NR", "I-1"}});
    addStudent("A", "Atvaļinājumā", {{"IMATRIK_NR", "I-2"}, {"AKAD_ATV", 1}});
    addStudent("A", "Beidzis", {{"IMATRIK_NR", "I-3"}, {"EKSMATRIK_NR", "E-3"}});
    const int candidate = addStudent("A", "Kandidāts");
    const int other = addStudent("A", "Cits", {{"IMATRIK_NR", "I-5"}, {"ISSTUDPROGR", addProgramme("Cita", "C")}});
    commit();
    struct Case {
        int status;
        QStringList names;
    };
    // Status 0 wants a matriculation number and neither leave nor exmatriculation, 1 is
    // exmatriculated, 2 is on leave, and 3 lists everyone. Kandidāts has no IMATRIK_NR and so
    // shows up under 3 only.
    const QList<Case> cases = {
        {0, {"Aktīvais", "Cits"}},
        {1, {"Beidzis"}},
        {2, {"Atvaļinājumā"}},
        {3, {"Aktīvais", "Atvaļinājumā", "Beidzis", "Cits", "Kandidāts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        StudentListFilter f;
        f.status = c.status;
        EXPECT_EQ(listed(f), c.names);
    }
    // the placeholder never appears, also when its key is chosen
    StudentListFilter chosen;
    // The status stays at its default here, which lets Kandidāts through. The keys are given with
    // Kandidāts before Cits, yet the result is sorted by surname.
    chosen.filterIsnList = QStringLiteral("1,%1,%2").arg(candidate).arg(other);
    EXPECT_EQ(listed(chosen), (QStringList{"Cits", "Kandidāts"}));
    // a list longer than one IN allows
    QStringList many;
    // This makes 3200 keys that match no student; the one real key is added last, so a list cut
    // short or only partly read would lose Cits.
    for (int k = 100000; k < 103200; ++k)
        many << QString::number(k);
    many << QString::number(other);
    chosen.filterIsnList = many.join(u',');
    EXPECT_EQ(listed(chosen), QStringList{"Cits"});
    // anything but whole numbers never reaches the statement
    chosen.filterIsnList = QStringLiteral("1) OR (1=1");
    // Inside IN (...) this text would close the bracket and match every row. The empty result also
    // shows that a bad list is not treated as no list, which would show all students.
    EXPECT_TRUE(listed(chosen).isEmpty());
}

TEST_F(StudentListQueryTest, ColumnClickSortsByAFixedExpression)
{
    // First name, course and group each order these three differently from the surname, so the
    // default order cannot pass for a column order.
    addStudent("Zane", "Ābele", {{"KURSS", 2}, {"GRUPA", "B"}});
    addStudent("Anna", "Zariņa", {{"KURSS", 1}, {"GRUPA", "C"}});
    addStudent("Baiba", "Čakste", {{"KURSS", 2}, {"GRUPA", "A"}});
    commit();
    StudentListFilter f;
    EXPECT_EQ(listed(f), (QStringList{"Ābele", "Čakste", "Zariņa"}));
    f.sortOrder = StudentSortOrder("VARDS", {});
    EXPECT_EQ(listed(f), (QStringList{"Zariņa", "Čakste", "Ābele"}));
    f.sortOrder = StudentSortOrder("KURSS", f.sortOrder);
    // Čakste and Ābele are both in course 2. Čakste comes first, which fits her group (A before B)
    // as well as the earlier order by first name; a tie settled by surname would put Ābele first.
    EXPECT_EQ(listed(f), (QStringList{"Zariņa", "Čakste", "Ābele"}));
    const QString before = f.sortOrder;
    // A column that is not sortable leaves the previous order as it was. That holds for a real
    // column such as PERS_KODS and for text that is no column at all.
    EXPECT_EQ(StudentSortOrder("PERS_KODS", before), before);
    EXPECT_EQ(StudentSortOrder("ISN; DROP TABLE X", before), before);
    f.sortOrder = StudentSortOrder("GRUPA", before);
    EXPECT_EQ(listed(f), (QStringList{"Čakste", "Ābele", "Zariņa"}));
}

// The rows the window and the printout read give exactly what the list's
// statement gives, in every status and order: programmes whose short names
// sort otherwise than their keys, courses and groups inside a programme,
// NULL course and group, and two programmes sharing one short name.
TEST_F(StudentListQueryTest, ListRowsAreTheStatementsRowsInItsOrder)
{
    using kv::core::StudentListRows;
    // Added in this order, the programmes have short names that run against it (ZZ, then AA), so
    // sorting by key instead of by INOS would show.
    const int zeta = addProgramme("Zeta programma", "ZZ");
    const int alfa = addProgramme("Alfa programma", "AA");
    const int nameless = addProgramme("Bez saīsinājuma", {});
    // Sets NULL explicitly, so the case does not depend on how an empty QString was stored by the
    // insert.
    exec(QStringLiteral("UPDATE N_STUDPROGR SET INOS = NULL WHERE ISN = %1").arg(nameless));
    // Programme 0 means none is passed on, so addStudent falls back to the fixture's own
    // programme. An empty course or group stands for NULL.
    const struct {
        const char* first;
        const char* last;
        int programme;
        QVariant course;
        QVariant group;
        const char* status; // A active, E exmatriculated, L on leave
    } students[] = {
        {"Anna", "Ozola", zeta, 2, "B", "A"},       {"Baiba", "Kalna", zeta, 1, "C", "A"},
        {"Cilda", "Liepa", zeta, 1, "A", "E"},      {"Dace", "Bērziņa", alfa, 3, "A", "A"},
        {"Edgars", "Āboliņš", alfa, 1, "D", "L"},   {"Fricis", "Čakste", alfa, {}, "A", "A"},
        {"Gatis", "Zariņš", alfa, 1, {}, "A"},      {"Hugo", "Egle", nameless, 1, "A", "A"},
        {"Ieva", "Dzene", 0, 2, "A", "E"},          {"Jānis", "Ēdelis", 0, 1, "B", "A"},
    };
    QList<int> keys;
    for (const auto& st : students) {
        // Course and group are put in the map even when they are NULL; left out, addStudent would
        // fill in course 1 and group A.
        QVariantMap more{{"KURSS", st.course}, {"GRUPA", st.group}, {"IMATRIK_NR", "I-1"}};
        if (st.programme != 0)
            more.insert("ISSTUDPROGR", st.programme);
        if (QByteArray(st.status) == "E")
            more.insert("EKSMATRIK_NR", "E-1");
        if (QByteArray(st.status) == "L")
            more.insert("AKAD_ATV", 1);
        keys << addStudent(st.first, st.last, more);
    }
    commit();
    // more keys than one IN list takes: the list reads them from its key table
    QStringList many{QString::number(keys[2]), QString::number(keys[7])};
    // With the two real keys this makes 2002, of which only Cilda and Hugo exist.
    for (int k = 200000; k < 202000; ++k)
        many << QString::number(k);
    // Runs 5 sort fields by 4 statuses by 3 key lists, 60 comparisons a call. The statement serves
    // as the expected value, so a change to the sorting or filtering in StudentListSql needs the
    // same change in StudentListRows.
    auto compareAll = [&](const char* what) {
        for (const char* field : {"UZVARDS", "VARDS", "INOS", "KURSS", "GRUPA"})
            for (int status = 0; status <= 3; ++status)
                for (const QString& chosen : {QString(), QStringLiteral("%1,%2,%3").arg(keys[0]).arg(keys[3]).arg(keys[9]),
                                              many.join(u',')}) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 %3 [%4]").arg(what, field).arg(status).arg(chosen.left(40)).toStdString());
                    StudentListFilter f;
                    f.status = status;
                    f.filterIsnList = chosen;
                    f.sortOrder = StudentSortOrder(field, {});
                    QVariantMap params;
                    const kv::db::RowSet expected =
                        kv::db::Query::select(kv::core::sessionTransaction(), StudentListSql(f, params), params);
                    const kv::db::RowSet rows = StudentListRows(kv::core::sessionTransaction(), f);
                    EXPECT_EQ(rows.columns, expected.columns);
                    // Rows are compared by position and value, so both the content and the order
                    // must agree.
                    EXPECT_EQ(rows.rows, expected.rows);
                    // Two empty results would also be equal. Status 3 without a key list must
                    // therefore return rows, or the comparison would prove nothing.
                    EXPECT_FALSE(expected.isEmpty() && status == 3 && chosen.isEmpty());
                }
    };
    compareAll("distinct short names");
    // a second programme named like the first: its students mix into the
    // first's course and group order, as the statement sorts them
    exec(QStringLiteral("UPDATE N_STUDPROGR SET INOS = 'ZZ' WHERE ISN = %1").arg(programme));
    commit();
    compareAll("a shared short name");
}

TEST_F(StudentListQueryTest, QuickSearchSplitsTheTypedText)
{
    struct Case {
        QString text, first, surname, code;
    };
    // The text is put in upper case. A single word serves as first name and surname alike; of two
    // or three words the last is the surname; four are split two and two. The code is the whole
    // text cut to 12 characters, so "anna marija ka" keeps its second space and loses KA, and 13
    // digits lose the last one.
    const QList<Case> cases = {
        {"jān", "JĀN", "JĀN", "JĀN"},
        {"anna bē", "ANNA", "BĒ", "ANNA BĒ"},
        {"anna marija ka", "ANNA MARIJA", "KA", "ANNA MARIJA "},
        {"a b c d", "A B", "C D", "A B C D"},
        {"0101901234567", "0101901234567", "0101901234567", "010190123456"},
    };
    for (const Case& c : cases) {
        const QuickSearchParts p = SplitQuickSearch(c.text);
        EXPECT_EQ(p.firstName, c.first) << c.text.toStdString();
        EXPECT_EQ(p.surname, c.surname) << c.text.toStdString();
        EXPECT_EQ(p.code, c.code) << c.text.toStdString();
    }
}

TEST_F(StudentListQueryTest, QuickSearchPrefersCodeThenBothNamesThenFirstNameThenSurname)
{
    const int bySurname = addStudent("Pēteris", "Ēriks");
    const int byFirst = addStudent("Ērika", "Kalna");
    const int byCode = addStudent("Juris", "Liepa", {{"PERS_KODS", "ĒRI-001"}});
    const int byFirst2 = addStudent("Ērika", "Ābele");
    commit();
    // Each student matches in one way only. The two found by first name come in the order they
    // were added, Kalna before Ābele, so surnames do not sort within a group.
    EXPECT_EQ(QuickSearchStudents("ēri"), (QList<int>{byCode, byFirst, byFirst2, bySurname}));
    const int both = addStudent("Anna Marija", "Kalniņa");
    addStudent("Anna Marija", "Ozola");
    addStudent("Kalniņa", "Anna");
    commit();
    // Only the first hit is checked, so weaker matches may follow it. On an empty list value(0)
    // gives 0 and the check fails without reading past the end.
    EXPECT_EQ(QuickSearchStudents("anna marija kal").value(0), both);
    EXPECT_TRUE(QuickSearchStudents("nav").isEmpty()) << "the placeholder student is never found";
    EXPECT_TRUE(QuickSearchStudents("zzz").isEmpty());
}

// Every Latvian letter, at the start of a name and inside it, typed in
// either case, finds the student (the typed text is bound, not spliced).
TEST_F(StudentListQueryTest, QuickSearchMatchesEveryLatvianLetterInEitherCase)
{
    // Both strings hold the same 11 letters in the same order, so index i gives one letter in its
    // two cases.
    const QString lower = QStringLiteral("āčēģīķļņšūž");
    const QString upper = QStringLiteral("ĀČĒĢĪĶĻŅŠŪŽ");
    QList<int> keys;
    // For i = 0 this adds "Jaānis Ārbāziņš". The letter stands inside the first name and both at
    // the start of and inside the surname, and no other student in the loop has it in those
    // places.
    for (int i = 0; i < lower.size(); ++i)
        keys << addStudent(QStringLiteral("Ja") + lower[i] + QStringLiteral("nis"),
                           upper[i] + QStringLiteral("rb") + lower[i] + QStringLiteral("ziņš"));
    const int janis = addStudent(QStringLiteral("Jānis"), QStringLiteral("Bērziņš"));
    commit();
    for (int i = 0; i < lower.size(); ++i) {
        const QStringList typed = {
            lower[i] + QStringLiteral("rb") + lower[i],          // surname start, lower case
            upper[i] + QStringLiteral("RB") + upper[i] + QStringLiteral("ZIŅ"), // upper case
            upper[i] + QStringLiteral("rB") + lower[i] + QStringLiteral("z"),  // mixed
            QStringLiteral("ja") + lower[i],                     // inside the first name
            QStringLiteral("JA") + upper[i] + QStringLiteral("NIS"),
            QStringLiteral("ja") + lower[i] + QStringLiteral("nis ") + upper[i] + QStringLiteral("rb"),
        };
        for (const QString& t : typed)
            EXPECT_EQ(QuickSearchStudents(t), QList<int>{keys[i]}) << t.toStdString();
    }
    // The marks on letters must count: without them "jān" would become "jan" and also find
    // "Jaņnis" from the loop above.
    for (const QString& t : {QStringLiteral("bērz"), QStringLiteral("Bē"), QStringLiteral("jān"), QStringLiteral("JĀNIS BĒRZIŅŠ")})
        EXPECT_EQ(QuickSearchStudents(t), QList<int>{janis}) << t.toStdString();
}

} // namespace
