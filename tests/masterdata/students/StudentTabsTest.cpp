/*
 * Checks the data behind the tabs of a student's card: orders, grades, study plan, automatic
 * invoices, archive documents and pictures. The list tests write rows, some of them deleted or
 * belonging to someone else, then run the tab's SQL for one student and compare what is left.
 * Deletions of grades and archive documents go through the confirmation prompt, whose answer has
 * to be queued beforehand. The picture tests work on bytes and files, including writes that the
 * system refuses.
 */
#include "core/ui/ImportLines.h"
#include "masterdata/CommittedOps.h"
#include "masterdata/students/StudentFixture.h"

#include "core/Session.h"
#include "masterdata/students/ArchiveDocuments.h"
#include "masterdata/students/AutoInvoices.h"
#include "masterdata/students/Pictures.h"
#include "masterdata/students/StudentTabs.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/FileSizeLimit.h"
#include "support/RefusedWrites.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace kv::masterdata;
using kv::db::Query;

namespace {

class StudentTabsTest : public kv::test::StudentDbTest {
protected:
    // Every tab statement run here takes the student's key as the named parameter ISSTUDENTS.
    kv::db::RowSet rows(const QString& sql, int student)
    {
        return Query::select(kv::core::sessionTransaction(), sql, {{"ISSTUDENTS", student}});
    }
    // Values are read as text by column name; a NULL comes out as an empty string.
    QStringList column(const kv::db::RowSet& rs, const QString& name)
    {
        QStringList out;
        for (int i = 0; i < rs.size(); ++i)
            out << rs.value(i, name).toString();
        return out;
    }
    int addGrade(int student, int course, int teacher, int semester, int grade, int kind, double credits)
    {
        ensureRow("N_PASNIEDZEJS", teacher);
        ensureRow("N_SEMESTRI", semester);
        // A grade below 0 is stored as NULL, which is how the tests write a grade not yet given.
        return kv::test::DbTest::insertRow("INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISPASNIEDZEJS, ISSEMESTRIS, ATZIME, VEIDS, KREDITPUNKTI, "
            "DATUMS) VALUES (:S, :C, :T, :SEM, :A, :V, :K, '2024-01-10') RETURNING ISN",
            {{"S", student}, {"C", course}, {"T", teacher}, {"SEM", semester},
             {"A", grade < 0 ? QVariant() : QVariant(grade)}, {"V", kind}, {"K", credits}});
    }
};

TEST_F(StudentTabsTest, OrdersTabListsLiveOrdersNewestFirst)
{
    const int s = addStudent("Anna", "Ābele");
    const int other = addStudent("Ilze", "Bērziņa");
    exec("INSERT INTO N_PAVELES (ISN, GNOS) VALUES (40, 'Imatrikulācija')");
    // An order has a header and a line for each student, and each carries its own deleted flag, so
    // the two can be set apart from each other.
    const auto order = [&](int isn, const char* date, const char* number, int hdDeleted, int student, int dtDeleted) {
        exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS, FORMULEJUMS) "
             "VALUES (:I, :D, :N, 40, :X, :F)",
             {{"I", isn}, {"D", QDate::fromString(date, "yyyy-MM-dd")}, {"N", number}, {"X", hdDeleted},
              {"F", QString(300, u'f')}});
        exec("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, KURSS, DZESTS) VALUES (:I, :S, 1, :X)",
             {{"I", isn}, {"S", student}, {"X", dtDeleted}});
    };
    order(501, "2023-09-01", "R-1", 0, s, 0);
    order(502, "2024-02-01", "R-2", 0, s, 0);
    order(503, "2024-03-01", "R-3", 1, s, 0);
    order(504, "2024-04-01", "R-4", 0, s, 1);
    order(505, "2024-05-01", "R-5", 0, other, 0);
    // A NULL flag must count as not deleted, just like 0, so R-1 stays in the list.
    exec("UPDATE O_PAVELE_HD SET DZESTS=NULL WHERE ISN=501");
    const kv::db::RowSet rs = rows(StudentOrdersSql(), s);
    // R-3 drops out by its header's flag, R-4 by its line's flag, and R-5 belongs to the other
    // student.
    EXPECT_EQ(column(rs, "NUMURS"), (QStringList{"R-2", "R-1"}));
    EXPECT_EQ(rs.value(0, "PAVELES_VEIDS").toString(), "Imatrikulācija");
    // In this list ISPAVELE is the key of the order header, 502, and not the kind key 40 that the
    // header table keeps under the same name.
    EXPECT_EQ(rs.value(0, "ISPAVELE").toInt(), 502);
}

TEST_F(StudentTabsTest, GradeFilterAndItsCreditPointTotal)
{
    const int s = addStudent("Anna", "Ābele");
    const int course = kv::test::DbTest::insertRow("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS) VALUES (:P, 'Matemātika') RETURNING ISN", {{"P", programme}});
    const int teacher = kv::test::DbTest::insertRow("INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS) VALUES ('Ilze', 'Kalna') RETURNING ISN");
    const int sem = addSemester(programme, "2023/2024", 1, "Rudens");
    struct G {
        int grade, kind;
        double credits;
        bool passed, failed;
    };
    // The kind decides how a grade is read. In kind 0 a 7 passes and a 3 fails, in kind 1 a 4
    // passes, and in kind 3 a 1 passes and a 0 fails. In kind 4 a 9 is neither passed nor failed,
    // while a missing grade counts as failed.
    const QList<G> grades = {
        {7, 0, 2, true, false},  {3, 0, 1, false, true},  {4, 1, 1.5, true, false}, {8, 2, 3, true, false},
        {1, 3, 2, true, false},  {0, 3, 4, false, true},  {9, 4, 5, false, false}, {-1, 4, 0.5, false, true},
    };
    for (const G& g : grades)
        addGrade(s, course, teacher, sem, g.grade, g.kind, g.credits);
    addGrade(s, course, 0, sem, 10, 0, 100); // no teacher row: not listed
    // The expected totals are added up from the flags in the table, so a new entry needs no other
    // change. Now they are 19 credits in all, 8.5 passed and 5.5 failed; the missing 5 belong to
    // the kind 4 grade that is in neither list.
    double all = 0, passed = 0, failed = 0;
    int nPassed = 0, nFailed = 0;
    for (const G& g : grades) {
        all += g.credits;
        passed += g.passed ? g.credits : 0;
        failed += g.failed ? g.credits : 0;
        nPassed += g.passed;
        nFailed += g.failed;
    }
    const kv::db::RowSet a = rows(StudentGradesSql(GradesAll), s);
    const kv::db::RowSet p = rows(StudentGradesSql(GradesPassed), s);
    const kv::db::RowSet f = rows(StudentGradesSql(GradesFailed), s);
    EXPECT_EQ(a.size(), grades.size());
    EXPECT_EQ(p.size(), nPassed);
    EXPECT_EQ(f.size(), nFailed);
    // The sum is taken over the rows handed in, so it follows the chosen filter. If the row
    // without a teacher were listed, the first total would be 119 instead of 19.
    EXPECT_DOUBLE_EQ(CreditPointSum(a), all);
    EXPECT_DOUBLE_EQ(CreditPointSum(p), passed);
    EXPECT_DOUBLE_EQ(CreditPointSum(f), failed);
    EXPECT_EQ(a.value(0, "STUDKURSS").toString(), "Matemātika");
    EXPECT_EQ(a.value(0, "UZVARDS").toString(), "Kalna");
}

TEST_F(StudentTabsTest, DeletingAGradeIsLoggedAndPlanRowsBecomeEmptyGrades)
{
    const int s = addStudent("Anna", "Ābele");
    const int course = kv::test::DbTest::insertRow("INSERT INTO N_STUDKURSS (ISSTUDPROGR, GNOS) VALUES (:P, 'Fizika') RETURNING ISN", {{"P", programme}});
    const int g = addGrade(s, course, 1, 1, 5, 0, 2);
    commit();
    // The answer must be in place before the call, because ConfirmAndDelete asks its question
    // while it runs.
    prompts.answers = {kv::Prompts::Answer::Yes};
    ASSERT_EQ(kv::ui::ConfirmAndDelete(nullptr, GradeDeleteRequest(g, "Fizika")), kv::ui::DeleteOutcome::Deleted);
    EXPECT_EQ(prompts.questions.value(0), "Vai tiešām vēlaties dzēst Fizika ?");
    EXPECT_EQ(count("O_ATZIMES"), 0);
    // The name given to the delete request appears both in the question and in the log row. The
    // note is empty, hence the bar at the end.
    EXPECT_EQ(logRows("O_ATZIMES"), QStringList{QStringLiteral("D|Fizika|%1|").arg(g)});

    const int sem = addSemester(programme, "2023/2024", 1, "Rudens");
    QList<int> plan;
    // The two plan rows differ only in their hours, 32 and 33, which must not be enough to make
    // two grades.
    for (int i = 0; i < 2; ++i)
        plan << kv::test::DbTest::insertRow("INSERT INTO O_STUDPLANI (ISSTUDENTS, ISSTUDKURSS, SEMESTRIS, ISSEMESTRIS, MAC_GADS, KONTR_VEIDS, STUNDAS) "
            "VALUES (:S, :C, 1, :SEM, '2023/2024', 0, :H) RETURNING ISN",
            {{"S", s}, {"C", course}, {"SEM", sem}, {"H", 32 + i}});
    commit();
    const kv::db::RowSet rs = rows(StudentPlanSql(), s);
    EXPECT_EQ(rs.size(), 2);
    EXPECT_EQ(rs.value(0, "STUDKURSS").toString(), "Fizika");
    GradesFromPlanRows(plan);
    // both plan rows name the same course, semester and year: one grade row
    EXPECT_EQ(count("O_ATZIMES", "ISSTUDENTS=:S", {{"S", s}}), 1);
}

TEST_F(StudentTabsTest, AutoInvoicesListDeleteAndCopy)
{
    const int s = addStudent("Anna", "Ābele");
    const int target = addStudent("Ilze", "Bērziņa");
    const int fee = kv::test::DbTest::insertRow("INSERT INTO N_PRECE (GNOS) VALUES ('Mācību maksa') RETURNING ISN");
    // The month is part of a column name and cannot be bound, so it is put into the text: month 9
    // sets MENESIS_9 to 1. All other values are bound.
    const auto tpl = [&](int student, double sum, int month, QVariant gramatv, QVariant deleted) {
        return kv::test::DbTest::insertRow(QStringLiteral("INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_%1, STUD_GRAMATV, DEL_FLAG, "
                           "DAT_NO) VALUES (:S, :P, :SUM, 1, :G, :D, '2024-01-01') RETURNING ISN").arg(month),
            {{"S", student}, {"P", fee}, {"SUM", sum}, {"G", gramatv}, {"D", deleted}});
    };
    // The three templates cover the flag's values: NULL and 0 both mean live, 1 means deleted.
    const int t1 = tpl(s, 100, 9, 1, QVariant());
    tpl(s, 50, 2, QVariant(), 0);
    tpl(s, 70, 3, 0, 1); // deleted
    commit();
    kv::db::RowSet rs = rows(AutoInvoiceListSql(), s);
    ASSERT_EQ(rs.size(), 2);
    EXPECT_EQ(rs.value(0, "PRECE").toString(), "Mācību maksa");
    // The list shows the sum under the months the template is marked for. This one has 100 under
    // month 9 and nothing, not zero, under month 2.
    EXPECT_DOUBLE_EQ(rs.value(0, "SUMMA_9").toDouble(), 100);
    EXPECT_FALSE(rs.value(0, "SUMMA_2").isValid());
    // The bookkeeping mark is shown as an X when set and as empty text when it is NULL.
    EXPECT_EQ(rs.value(0, "GRAMATV").toString(), "X");
    EXPECT_EQ(rs.value(1, "GRAMATV").toString(), "");

    // copying to another student and to the student itself: every live template once per target
    EXPECT_EQ(kv::test::copyAutoInvoices(s, {target, s, 987654}), 4);
    // Two live templates for two existing students make 4 copies; key 987654 belongs to no student
    // and adds nothing. The student itself goes from 2 to 4, so the new copies are not copied
    // again.
    EXPECT_EQ(count("O_AUTOREKINI", "ISSTUDENTS=:S AND (DEL_FLAG IS NULL OR DEL_FLAG=0)", {{"S", target}}), 2);
    EXPECT_EQ(count("O_AUTOREKINI", "ISSTUDENTS=:S AND (DEL_FLAG IS NULL OR DEL_FLAG=0)", {{"S", s}}), 4);
    // A copy keeps the sum, month, mark and start date, and an end date that was not set stays
    // NULL.
    EXPECT_EQ(count("O_AUTOREKINI", "ISSTUDENTS=:S AND SUMMA=100 AND MENESIS_9=1 AND STUD_GRAMATV=1 "
                                    "AND DAT_NO='2024-01-01' AND DAT_LIDZ IS NULL", {{"S", target}}), 1);
    EXPECT_EQ(kv::test::copyAutoInvoices(addStudent("Bez", "Veidnēm"), {target}), 0);

    kv::test::deleteAutoInvoice(t1);
    // Deleting only sets the flag. The row stays in the table and leaves the list, which goes from
    // 4 to 3.
    EXPECT_EQ(scalar("SELECT DEL_FLAG FROM O_AUTOREKINI WHERE ISN=:K", {{"K", t1}}).toInt(), 1);
    EXPECT_EQ(rows(AutoInvoiceListSql(), s).size(), 3);
}

TEST_F(StudentTabsTest, ArchiveDocumentChecksSaveAndDelete)
{
    const int s = addStudent("Anna", "Ābele");
    commit();
    // The editor gets the student's key from a function, and opening key 0 starts a new record
    // with the student and the date of receipt already filled in.
    kv::ui::RecordEditing e(ArchiveEditorSpec([s] { return s; }));
    ASSERT_TRUE(e.open(0));
    EXPECT_EQ(e.record().value("ISSTUDENTS").toInt(), s);
    EXPECT_TRUE(e.record().value("DAT_PIENEM").toDate().isValid());
    struct Step {
        const char* column;
        const char* value;
        QString message;
    };
    // The entries build on each other: each fills one more column and names the message expected
    // next. The check asks for the type, then the name, then the number, and reports only the
    // first one missing. An empty message means that the record may be saved.
    const QList<Step> steps = {
        {"KODS", "K", "Nav aizpildīts dokumenta veids !!!"},
        {"DOK_VEIDS", "Diploms", "Nav aizpildīts dokumenta nosaukums !!!"},
        {"DOK_NOS", "Vidusskolas diploms", "Nav aizpildīts dokumenta numurs !!!"},
        {"NUMURS", "D-1", QString()},
    };
    for (const Step& st : steps) {
        e.record()[st.column] = QString::fromUtf8(st.value);
        EXPECT_EQ(e.check().message, st.message) << st.column;
    }
    // The scan goes into the record as raw bytes, along with the text columns.
    e.record()["DOK_SCAN"] = pictureBytes("JPEG");
    const auto res = e.save();
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    // committed at once, listed for the student
    EXPECT_EQ(rows(ArchiveListSql(), s).size(), 1);
    // Saving a new document writes nothing to the operation log for this table.
    EXPECT_TRUE(logRows("O_DOCARHIVS").isEmpty());
    // a student with archive documents cannot be deleted
    EXPECT_THROW(exec("DELETE FROM N_STUDENTS WHERE ISN=:K", {{"K", s}}), kv::db::DbError);
    prompts.answers = {kv::Prompts::Answer::Yes};
    ASSERT_EQ(kv::ui::ConfirmAndDelete(nullptr, ArchiveDeleteRequest(res.key)), kv::ui::DeleteOutcome::Deleted);
    EXPECT_EQ(prompts.questions.value(0), "Vai tiešām vēlaties dzēst šo ierakstu ?");
    // Unlike an automatic invoice, an archive document is really removed from its table.
    EXPECT_EQ(count("O_DOCARHIVS"), 0);
}

TEST_F(StudentTabsTest, PicturesAreRecognisedByTheirBytesAndStoredAsJpeg)
{
    const QByteArray bmp = pictureBytes("BMP", Qt::blue);
    const QByteArray jpg = pictureBytes("JPEG", Qt::blue);
    EXPECT_TRUE(IsBitmap(bmp));
    EXPECT_FALSE(IsBitmap(jpg));
    // The letters BM alone do not make a bitmap. The first text is shorter than the 14-byte file
    // header, and the second is long enough but has no valid header behind the letters.
    EXPECT_FALSE(IsBitmap(QByteArray("BM short")));
    EXPECT_FALSE(IsBitmap(QByteArray("BMtext that merely starts with BM and goes on")));
    // A bitmap keeps its colours exactly, so the pixel can be compared for equality. JPEG is
    // lossy, which is why the colour checks further down allow a difference of 8.
    EXPECT_EQ(DecodeStoredPicture(bmp).pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_FALSE(DecodeStoredPicture(jpg).isNull());
    // Empty bytes give a null image, the same as for a student without a picture.
    EXPECT_TRUE(DecodeStoredPicture({}).isNull());
    EXPECT_EQ(PictureExtension(bmp), "BMP");
    EXPECT_EQ(PictureExtension(jpg), "JPG");

    for (const char* format : {"BMP", "PNG", "JPEG"}) {
        const LoadedPicture p = LoadPictureFile(pictureFile(QStringLiteral("a.") + format, format, Qt::green));
        ASSERT_TRUE(p.ok) << format;
        // FF D8 is the mark every JPEG starts with, so PNG and BMP files must have been converted
        // on loading.
        EXPECT_TRUE(p.jpeg.startsWith("\xFF\xD8")) << format;
        EXPECT_FALSE(IsBitmap(p.jpeg));
        const QColor c = DecodeStoredPicture(p.jpeg).pixelColor(5, 5);
        EXPECT_NEAR(c.green(), 255, 8);
        EXPECT_NEAR(c.red(), 0, 8);
    }
    QFile text(tempPath("note.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closed before loading, so that the text is on disk when the file is read.
    text.close();
    const LoadedPicture bad = LoadPictureFile(tempPath("note.jpg"));
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.error.startsWith(QStringLiteral("Failu nevar nolasīt kā attēlu !!!")));
    // a picture file past the limit is refused by its size, unread
    const QString huge = pictureFile(QStringLiteral("liels.jpg"), "JPEG", Qt::green);
    // The file begins as a real JPEG and is stretched to one byte over the limit, so only its size
    // can be the reason for refusing it.
    ASSERT_TRUE(QFile(huge).resize(kv::ui::MaxPictureFileBytes + 1));
    const LoadedPicture tooLarge = LoadPictureFile(huge);
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_TRUE(tooLarge.jpeg.isEmpty());
    EXPECT_TRUE(tooLarge.error.startsWith("Fails " + huge + " ir pārāk liels")) << tooLarge.error.toStdString();

    // The file name is made from the key and the extension found from the bytes; the content is
    // written unchanged.
    const QString shown = WriteScanForViewing(42, bmp);
    EXPECT_TRUE(shown.endsWith("BILDE_42.BMP"));
    QFile f(shown);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bmp);
    // The test below lists the private temporary folder and expects a single file there, so
    // nothing should be left behind.
    f.remove();
    // No scan gives an empty path. A failed write gives one as well, so callers need the failure
    // text to tell the two apart.
    EXPECT_TRUE(WriteScanForViewing(43, {}).isEmpty());
}

// A scan the system will not write for viewing is told by the system's
// reason, never as no scan at all; the earlier file stays as it was.
TEST_F(StudentTabsTest, AScanNotWrittenForViewingIsToldByTheSystemsReason)
{
    const QByteArray scan = pictureBytes("BMP", Qt::blue);
    const auto own = kv::settings::privateTempFolder();
    ASSERT_TRUE(own);
    // The reason is taken from the system for the same error that a write over the size limit
    // raises, so the expected message follows the machine's own wording.
    const QString words = QString::fromLocal8Bit(std::strerror(EFBIG));
    {
        const QString file = QDir(*own).filePath("BILDE_44.BMP");
        QString failure;
        {
            // The bitmap is much larger than 16 bytes, so the write must fail. The limit lives
            // only in this inner block, because the files written later must not run into it.
            const kv::test::FileSizeLimit limit(16);
            ASSERT_TRUE(limit.isSet());
            EXPECT_EQ(WriteScanForViewing(44, scan, &failure), QString());
        }
        EXPECT_EQ(failure.toStdString(),
                  QStringLiteral("Failu \"%1\" neizdevās ierakstīt (%2) !!!").arg(file, words).toStdString());
        // A failed write must not leave a partial file that could be opened as if it were the
        // scan.
        EXPECT_FALSE(QFile::exists(file));
    }
    // one the system will not let be replaced (root alone can make it so)
    const QString file = QDir(*own).filePath("BILDE_45.BMP");
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("vecs");
    }
    // Without the right to lock the file, the remaining checks are left out with a note; those
    // above still count.
    if (!kv::test::setImmutable(file, true)) {
        std::printf("[  NOTE    ] a replace the system refuses left out: an immutable file needs root\n");
        return;
    }
    QString failure;
    EXPECT_EQ(WriteScanForViewing(45, scan, &failure), QString());
    // The lock is lifted before anything is checked, so a failing assertion cannot leave behind a
    // file that cannot be deleted.
    kv::test::setImmutable(file, false);
    EXPECT_EQ(failure.toStdString(),
              QStringLiteral("Failu \"%1\" neizdevās aizstāt (tas varbūt ir atvērts vai aizsargāts) !!!").arg(file).toStdString());
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("vecs"));
    // Hidden files are listed too, so a temporary file left over from the refused replace would be
    // noticed.
    EXPECT_EQ(QDir(*own).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"BILDE_45.BMP"});
}

} // namespace
