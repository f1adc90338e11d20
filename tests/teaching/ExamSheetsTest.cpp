/*
 * Checks the two queries behind the printed exam sheets: one lists the students of a group's
 * sheet, the other returns a single grade row with its codes turned into text. Each request
 * becomes SQL with parameters, which run() executes in a committed transaction. The group sheet is
 * also followed through to a document: MakeDOC fills a Word template from the same SQL and
 * parameters, and a Python script reads the result back. That step needs python3 with python-docx.
 * The file viewer is replaced for it, and TearDown puts an empty one back.
 */
#include "GradeFixture.h"
#include "core/FileViewing.h"

#include "platform/word/DocxFixture.h"
#include "support/ProgramWait.h"
#include "teaching/ExamSheets.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace kv::teaching;

namespace kv::test {

class ExamSheetsTest : public GradeTest {
protected:
    void TearDown() override
    {
        // The viewer installed by a test refers to a local list of that test, which is gone once
        // the test body ends. It has to be cleared here so that no later call reaches it.
        kv::core::SetFileViewer({});
        GradeTest::TearDown();
    }
    ExamSheetRequest request(const QString& group) const
    {
        return {programme, "1", group, course, sem1, "2024/2025", 1};
    }
    static kv::db::RowSet run(const kv::documents::DocumentQuery& q)
    {
        // The parameters travel with the SQL text and must be passed along with it; the text alone
        // lacks its values.
        return committed([&](kv::db::Transaction& tr) { return kv::db::Query::select(tr, q.sql, q.params); });
    }
    static QStringList surnames(const kv::db::RowSet& rs)
    {
        QStringList out;
        for (int i = 0; i < rs.size(); ++i)
            out << rs.value(i, "UZVARDS").toString();
        return out;
    }
};

// Every row writes one number to both code columns, although their tables differ: 0 is an exam but
// no level, 4 is a level but no kind of test. The codes -1 and 5 lie outside both and must give
// empty text, not a missing row.
TEST_F(ExamSheetsTest, EachCodeIsPrintedAsItsText)
{
    const struct {
        int code;
        QString kind, level;
    } cases[] = {
        {-1, "", ""},
        {0, "Eksāmens", ""},
        {1, "Ieskaite ar atzīmi", "1. līmeņa augstākā izglītība"},
        {2, "Kursa darbs", "2. līmeņa augstākā izglītība"},
        {3, "Ieskaite", "Profesionālais bakalaurs"},
        {4, "", "Tālākizglītība"},
        {5, "", ""},
    };
    // One grade row serves all cases. It is stored with kind 1, yet the expected text follows the
    // code set on the course, so the sheet takes its kind from the course and not from the grade.
    const int g = grade(student("Anna", "Ābele"), sem2, "1", 0, QDate(2025, 5, 20), 1, 8);
    for (const auto& c : cases) {
        exec("UPDATE N_STUDKURSS SET KONTR_VEIDS = :C WHERE ISN = :K", {{"C", c.code}, {"K", course}});
        exec("UPDATE N_STUDPROGR SET STUD_LIMENIS = :C WHERE ISN = :P", {{"C", c.code}, {"P", programme}});
        const kv::db::RowSet rs = run(IndividualExamSheetQuery(g));
        ASSERT_EQ(rs.size(), 1);
        EXPECT_EQ(rs.value(0, "KONTR_VEIDS").toString(), c.kind) << c.code;
        EXPECT_EQ(rs.value(0, "STUDLIMENIS").toString(), c.level) << c.code;
    }
}

// Anna's two rows must merge into one line, while the two students both named Dace Dzene must stay
// two. Lines are therefore merged by student and not by name.
TEST_F(ExamSheetsTest, OneLinePerActiveStudentOfTheSheet)
{
    const QString group = "A'B"; // a quote in the group travels as a parameter
    exec("UPDATE N_ISI SET DIREKT_FIO = 'Direktors Dz.'");
    const int anna = student("Anna", "Ābele", group);
    const int daceA = student("Dace", "Dzene", group);
    const int daceB = student("Dace", "Dzene", group);
    const int gone = student("Egils", "Egle", group, "E-1");
    const int notYet = student("Fricis", "Fogels", group);
    // Egils, Fricis and Gita all get a grade row on this very sheet below. What keeps them off it
    // is their own student data: the "E-1" given above, the emptied matriculation number here, and
    // the other group.
    exec("UPDATE N_STUDENTS SET IMATRIK_NR = '' WHERE ISN = :S", {{"S", notYet}});
    const int otherGroup = student("Gita", "Gaile", "A");
    grade(anna, sem1);
    grade(anna, sem1, "1", teacher2); // two rows of one student: one line
    grade(daceB, sem1);
    grade(daceA, sem1);
    for (int s : {gone, notYet, otherGroup})
        grade(s, sem1);
    grade(anna, sem1, "2");            // another sheet
    grade(anna, sem2);                 // another semester

    const kv::db::RowSet rs = run(ExamSheetQuery(request(group)));
    EXPECT_EQ(surnames(rs), (QStringList{"Ābele", "Dzene", "Dzene"}));
    EXPECT_EQ(rs.value(0, "GRUPA").toString(), group);
    EXPECT_EQ(rs.value(0, "KURSA_NOS").toString(), "Matemātika");
    EXPECT_EQ(rs.value(0, "SEMESTRIS").toInt(), 1);
    EXPECT_EQ(rs.value(0, "DIREKT_FIO").toString(), "Direktors Dz.");

    // without the settings row the sheet still lists its students
    exec("DELETE FROM N_ISI");
    // A plain join to the settings table would return no rows once that table is empty. The
    // students must stay and only the director's name may be blank.
    const kv::db::RowSet bare = run(ExamSheetQuery(request(group)));
    EXPECT_EQ(bare.size(), 3);
    EXPECT_TRUE(bare.value(0, "DIREKT_FIO").toString().isEmpty());

    // the filled template, read back by python-docx
    QStringList opened;
    // Takes the place of opening the finished document in a program. It records the path and
    // returns true to say that the file was opened.
    kv::core::SetFileViewer([&](const QString& file) {
        opened << file;
        return true;
    });
    kv::test::docx::Fixture f;
    // The part in square brackets repeats for each row, and each name in angle brackets is
    // replaced by that column. The empty STUDAPL_NR of Anna's row therefore leaves "()" in the
    // expected text.
    f.body = kv::test::docx::p("Eksāmena lapa: [<UZVARDS> <VARDS> (<STUDAPL_NR>); ]");
    const QString templ = tempPath("EksamenaLapa.docx");
    f.write(templ);
    const kv::documents::DocumentQuery q = ExamSheetQuery(request(group));
    const QString file = kv::documents::MakeDOC(templ, QString(), q.sql, q.params);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(opened, QStringList{file});
    QProcess py;
    // With -c, Python puts the first argument after the script into sys.argv[1], so the path needs
    // no quoting inside the script.
    py.start("/usr/bin/python3", {"-c", "import docx, sys\nprint('\\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))", file});
    ASSERT_TRUE(kv::test::WaitFinished(py));
    const QString text = QString::fromUtf8(py.readAllStandardOutput());
    EXPECT_TRUE(text.startsWith("Eksāmena lapa: Ābele Anna (); ")) << text.toStdString();
    EXPECT_EQ(text.count("Dzene Dace"), 2) << text.toStdString();
}

TEST_F(ExamSheetsTest, TheOneGradeRowWithItsTexts)
{
    exec("UPDATE N_STUDPROGR SET STUD_LIMENIS = 3 WHERE ISN = :P", {{"P", programme}});
    const int anna = student("Anna", "Ābele");
    const int g = grade(anna, sem2, "1", 0, QDate(2025, 5, 20), 1, 8);
    // Makes the semester number on the grade row disagree with the semester it belongs to: 7 here
    // against 2 there. If both held 2, the check below could not tell which one was printed.
    exec("UPDATE O_ATZIMES SET SEMESTRIS = 7, PASN_AKADEM_AMATS = 'docente', KREDITPUNKTI = 2.5 WHERE ISN = :I", {{"I", g}});

    kv::db::RowSet rs = run(IndividualExamSheetQuery(g));
    ASSERT_EQ(rs.size(), 1);
    EXPECT_EQ(rs.value(0, "ISN").toInt(), g);
    EXPECT_EQ(rs.value(0, "SEMESTRIS").toInt(), 2); // the semester row's number, not the stale column
    EXPECT_EQ(rs.value(0, "KONTR_VEIDS").toString(), "Ieskaite ar atzīmi");
    EXPECT_EQ(rs.value(0, "STUDLIMENIS").toString(), "Profesionālais bakalaurs");
    EXPECT_EQ(rs.value(0, "PASN_AKADEM_AMATS").toString(), "docente");
    EXPECT_EQ(rs.value(0, "PASN_VARDS").toString(), "Anna");
    EXPECT_EQ(rs.value(0, "PASN_UZVARDS").toString(), "Bērziņa");
    EXPECT_EQ(rs.value(0, "ATZIME").toInt(), 8);
    EXPECT_EQ(rs.value(0, "ATZ_DATUMS").toDate(), QDate(2025, 5, 20));
    EXPECT_DOUBLE_EQ(rs.value(0, "KREDITPUNKTI").toDouble(), 2.5);

    // codes outside the tables print nothing
    exec("UPDATE N_STUDKURSS SET KONTR_VEIDS = 9 WHERE ISN = :K", {{"K", course}});
    // A level of 0 has no text, whereas 0 as a kind of test means an exam. The two codes must not
    // share one table.
    exec("UPDATE N_STUDPROGR SET STUD_LIMENIS = 0 WHERE ISN = :P", {{"P", programme}});
    rs = run(IndividualExamSheetQuery(g));
    ASSERT_EQ(rs.size(), 1);
    EXPECT_EQ(rs.value(0, "KONTR_VEIDS").toString(), "");
    EXPECT_EQ(rs.value(0, "STUDLIMENIS").toString(), "");
    // A key of 0 matches no grade and gives an empty set, so a caller has to expect zero rows.
    EXPECT_EQ(run(IndividualExamSheetQuery(0)).size(), 0);
}

} // namespace kv::test
