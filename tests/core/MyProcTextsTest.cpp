/*
 * Checks the texts for numeric codes, grades and semesters against fixed wording. Code and grade
 * texts depend on the arguments alone, while SemesterText looks up a row of N_SEMESTRI by key, so
 * its tests insert one first. Blanks and brackets are part of the expected text.
 */
#include "core/MyProcTexts.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

using namespace kv::core;
using kv::test::DbTest;

TEST(CodeTexts, TablesAndTheirFallBacks)
{
    // The answer to an unknown code differs by function: education level has a text of its own for
    // it, study mode and study form fall back to a normal value, and assessment type gives an
    // empty text.
    EXPECT_EQ(EducationLevelText(0), "Vispārējā vidējā izglītība");
    EXPECT_EQ(EducationLevelText(3), "1.līmeņa profesionālā augstākā (koledžas) izglītība (41)");
    EXPECT_EQ(EducationLevelText(9), "Doktora studijas (doktora grāds) (51)");
    EXPECT_EQ(EducationLevelText(10), "Izglītības nav...");
    EXPECT_EQ(EducationLevelText(-1), "Izglītības nav...");
    EXPECT_EQ(StudyModeText(1), "Nepilna laika");
    EXPECT_EQ(StudyModeText(5), "Pilna laika");
    EXPECT_EQ(FundingText(1), "Par maksu");
    EXPECT_EQ(FundingText(2), "Valsts budžeta");
    EXPECT_EQ(StudyFormText(2), "Vakara");
    EXPECT_EQ(StudyFormText(7), "Klātienes");
    EXPECT_EQ(AssessmentTypeText(1), "Iesk.ar atz.");
    EXPECT_EQ(AssessmentTypeText(4), "Atzīts");
    EXPECT_EQ(AssessmentTypeText(5), "");
}

TEST(CodeTexts, GradeWordsInThreeLanguages)
{
    // Kinds 0 and 2 give the number with its word. Kind 1 does the same except for grade 0, which
    // gives one fixed word in whatever language, even the unknown 7. Kinds 3 and 4 drop the number
    // and tell only a zero from a passed grade. Otherwise an unknown language gives an empty text,
    // as do -1 and 11 in the kinds tested with them.
    struct Case {
        int grade, kind, language;
        const char* expected;
    } cases[] = {
        {7, 0, 0, "7 (labi)"},
        {7, 0, 1, "7(bene)"},
        {7, 0, 2, "7 (good)"},
        {0, 0, 0, "0 (nulle)"},
        {3, 2, 1, "3(Trīs)"},
        {8, 2, 0, "8 (ļoti labi)"},
        {10, 0, 2, "10 (with distinction)"},
        {10, 0, 1, "10(eccelente)"},
        {0, 1, 0, "neieskaitīts"},
        {0, 1, 1, "neieskaitīts"},
        {0, 1, 2, "neieskaitīts"},
        {0, 1, 7, "neieskaitīts"},
        {4, 1, 0, "4 (gandrīz viduvēji)"},
        {5, 3, 0, "Ieskaitīts"},
        {0, 3, 0, "Neieskaitīts"},
        {0, 4, 0, "Nav atzīts"},
        {6, 4, 0, "Atzīts"},
        {9, 4, 2, "Passed"},
        {0, 3, 2, "Failed"},
        {1, 3, 1, "Approvato"},
        {0, 4, 1, "Unapprovato"},
        {5, 3, 3, ""},
        {11, 0, 0, ""},
        {11, 1, 2, ""},
        {11, 9, 0, ""},
        {-1, 0, 0, ""},
        {7, 0, 3, ""},
        {6, 9, 0, "6 (gandrīz labi)"}, // an unknown kind reads like an exam
    };
    for (const Case& c : cases)
        EXPECT_EQ(GradeText(c.grade, c.kind, c.language), QString::fromUtf8(c.expected))
            << c.grade << "/" << c.kind << "/" << c.language;
}

class SemesterTextTest : public DbTest {
protected:
    // Inserts a semester with fixed dates and returns its key, so the expected texts differ by
    // number alone. An empty QVariant stores NULL as the number.
    int semester(const QVariant& number, const QVariant& year = QStringLiteral("2020/2021"))
    {
        return kv::test::DbTest::insertRow("INSERT INTO N_SEMESTRI (MACIBU_GADS, SEMESTRIS, DATUMS_NO, DATUMS_LIDZ) VALUES (:Y, :S, :F, :T) RETURNING ISN",
            {{"Y", year}, {"S", number}, {"F", QDate(2020, 9, 1)}, {"T", QDate(2021, 1, 31)}});
    }
};

TEST_F(SemesterTextTest, WordsBySemesterNumber)
{
    // Numbers 1 and 2 have a blank before the bracket, 4 and 10 do not. For 12 and -1 the study
    // year is left out although the row holds one. 0 and NULL give a fixed text without number or
    // dates.
    EXPECT_EQ(SemesterText(semester(1)), "2020/2021. mācību(akadēmiskais) gads, 1. semestris (01.09.2020-31.01.2021)");
    EXPECT_EQ(SemesterText(semester(2)), "2020/2021. mācību(akadēmiskais) gads, 2. semestris (01.09.2020-31.01.2021)");
    EXPECT_EQ(SemesterText(semester(4)), "2020/2021. mācību(akadēmiskais) gads, 4. semestris(01.09.2020-31.01.2021)");
    EXPECT_EQ(SemesterText(semester(10)), "2020/2021. mācību(akadēmiskais) gads, 10. semestris(01.09.2020-31.01.2021)");
    EXPECT_EQ(SemesterText(semester(12)), "12. semestris(01.09.2020-31.01.2021)");
    EXPECT_EQ(SemesterText(semester(-1)), "-1. semestris(01.09.2020-31.01.2021)");
    EXPECT_EQ(SemesterText(semester(0)), "Pārskaitīšana no citas mācību iestādes");
    EXPECT_EQ(SemesterText(semester(QVariant())), "Pārskaitīšana no citas mācību iestādes");
}

TEST_F(SemesterTextTest, MissingRowGivesEmptyText)
{
    // No row has this key, and the answer is an empty text rather than the one for a NULL number.
    EXPECT_EQ(SemesterText(987654), "");
}
