/*
 * Builds a college of 20,000 students in the test database and checks the final grades export
 * twice, first as bytes from FinalGradesCsv and then as the file the menu handler writes. The
 * expected figures all follow from the number of students and from which keys are even.
 */
#include "affairs/printouts/PrintoutFixture.h"

#include "affairs/FinalGradesCsv.h"
#include "affairs/StudentDocumentItems.h"
#include "core/PrintoutOpeners.h"
#include "core/Session.h"
#include "platform/codepage/Cp1257.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <tuple>

using namespace kv::affairs;
using namespace kv::affairs::test;

// "Gala atzīmes studiju kursos" with a whole college of 20,000 students
// ticked: a line for each of them, the columns of their courses only.
TEST_F(PrintoutTest, TheFinalGradesFileTakesAWholeCollege)
{
    constexpr int students = 20000;
    const int algebra = course("K-01", "Algebra", {{"KREDITPUNKTI", 2}});
    const int physics = course("K-02", "Fizika", {{"KREDITPUNKTI", 3}});
    const int sports = course("K-03", "Sports", {{"KREDITPUNKTI", 1}});
    // The loop runs inside the database, which saves 20,000 separate statements. The :P and :N of
    // the header are bound values; the ": I" and ": P" with a blank in the body are the block's
    // own variables.
    exec("EXECUTE BLOCK (P INTEGER = :P, N INTEGER = :N) AS DECLARE I INTEGER = 1; BEGIN "
         "WHILE (I <= N) DO BEGIN "
         "INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS, ISSTUDPROGR, KURSS, GRUPA) "
         "VALUES ('Līga', 'S' || LPAD(: I, 5, '0'), 'X', : P, 1, 'WC'); I = I + 1; END END",
         {{"P", programme}, {"N", students}});
    // The key is known only after the insert, so the code is set in a second step; student 57 gets
    // "K57", which lets a line of the export be traced back to its key.
    exec("UPDATE N_STUDENTS SET PERS_KODS = 'K' || ISN WHERE GRUPA = 'WC'");
    // algebra for everyone (8), physics for every student with an even key (6)
    const QString grades = "INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, ISPASNIEDZEJS, ATZIME, VEIDS, "
                           "KREDITPUNKTI, ECTS_PUNKTI, DATUMS, MAC_GADS) SELECT ISN, :C, :S, :T, :M, 0, 2, 3, :D, "
                           "'2022/2023' FROM N_STUDENTS WHERE GRUPA = 'WC' AND MOD(ISN, :EVERY) = 0";
    // MOD(ISN, 1) = 0 holds for each student, MOD(ISN, 2) = 0 for the even keys only.
    for (const auto& [c, mark, every] : {std::tuple{algebra, 8, 1}, std::tuple{physics, 6, 2}})
        exec(grades, {{"C", c}, {"S", sem1}, {"T", teacher}, {"M", mark}, {"D", QDate(2023, 1, 20)}, {"EVERY", every}});
    // a student not ticked, graded in a course nobody ticked has
    grade(student("Nav", "Atzīmēts"), sports, sem1, 9, 0, 1, 1);
    QList<int> ticked;
    for (const QVariantList& r : kv::db::Query::select(kv::core::sessionTransaction(),
                                                       "SELECT ISN FROM N_STUDENTS WHERE GRUPA = 'WC' ORDER BY ISN DESC").rows)
        ticked << r[0].toInt();
    ASSERT_EQ(ticked.size(), students);

    const QStringList lines =
        kv::cp1257::decode(FinalGradesCsv(kv::core::sessionTransaction(), ticked, u',')).split(QStringLiteral("\r\n"));
    // Four heading lines, one line per student, and the empty piece that split leaves after the
    // last line end: 20,005 in all.
    ASSERT_EQ(lines.size(), 4 + students + 1);
    // Only two credit columns, algebra and physics, with decimal commas. A third would mean that
    // the sports grade of the unticked student had leaked in.
    EXPECT_EQ(lines[2], ";;2,0 KP;3,0 KP;");
    QSet<int> listed;
    int withPhysics = 0;
    for (int i = 4; i < 4 + students; ++i) {
        const QStringList f = lines[i].split(u';');
        // Field 1 is the personal code; dropping its "K" leaves the key. The set comparison below
        // then catches missing, foreign and repeated students, as the line count is already fixed.
        listed << f.value(1).mid(1).toInt();
        withPhysics += f.value(3) == "6" ? 1 : 0;
    }
    EXPECT_EQ(listed, QSet<int>(ticked.begin(), ticked.end()));
    // The keys follow one another without gaps, so exactly half of them, 10,000, are even.
    EXPECT_EQ(withPhysics, students / 2);

    // the menu's handler writes the file
    QDir().mkpath(tempPath("out"));
    kv::core::MainFormDati().ReportOutDir = tempPath("out");
    kv::core::PrintoutRequest r;
    r.studentKeys = ticked;
    const QString path = FinalGradesFile(r);
    ASSERT_FALSE(path.isEmpty()) << prompts.lastMessage().toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Line ends are counted here, not pieces, so there is no extra one as in the split above.
    EXPECT_EQ(kv::cp1257::decode(f.readAll()).count(QStringLiteral("\r\n")), 4 + students);
    EXPECT_TRUE(prompts.lastMessage().startsWith("Atskaites fails GalaAtzimesStudijuKursos.csv izveidots !!!"));
}
