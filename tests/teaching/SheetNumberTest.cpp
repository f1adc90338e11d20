// The sheet number of a grade row is a whole number everywhere: the grid, the
// sheet numbers offered, the paper sheet, the Word exam sheet, the sheet list
// and its e-learning link. A row without one belongs to sheet 0. Databases
// that kept the number as text are brought over by a migration that loses
// nothing a user typed.

#include "GradeFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Migrations.h"
#include "teaching/ExamSheets.h"
#include "teaching/GradeSheetList.h"
#include "teaching/SheetPrintout.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv::teaching;

namespace kv::test {

namespace {

QList<int> column(const kv::db::RowSet& rs, const char* name)
{
    QList<int> out;
    for (int i = 0; i < rs.size(); ++i)
        out << rs.value(i, QString::fromLatin1(name)).toInt();
    return out;
}

} // namespace

TEST(SheetNumberMigration, TextNumbersBecomeWholeNumbersAndOtherTextIsKeptInTheLog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.fdb");
    kv::db::Connection::createDatabase(path);
    kv::db::Connection c;
    c.open(path);
    QList<kv::db::Migration> before, after;
    for (const kv::db::Migration& m : kv::db::loadMigrations(QStringLiteral(":/migrations")))
        (m.number < 1020 ? before : after) << m;
    kv::db::createSchemaVersionTable(c);
    kv::db::applyMigrations(c, before);
    const struct {
        int isn;
        QVariant typed;
        QVariant stored;
    } rows[] = {
        {10, "01", 1}, {11, " 2 ", 2}, {12, "7", 7}, {13, QVariant(), QVariant()}, {14, "", QVariant()},
        {15, "2a", QVariant()}, {16, "1234567890", QVariant()}, {17, "-3", QVariant()},
    };
    {
        kv::db::Transaction tr(c);
        // the placeholders a grade row without its student and course points at
        kv::db::Query::execute(tr, "INSERT INTO N_STUDPROGR (ISN) VALUES (1)");
        kv::db::Query::execute(tr, "INSERT INTO N_STUDKURSS (ISN, ISSTUDPROGR) VALUES (1, 1)");
        kv::db::Query::execute(tr, "INSERT INTO N_STUDENTS (ISN) VALUES (1)");
        for (const auto& r : rows)
            kv::db::Query::execute(tr, "INSERT INTO O_ATZIMES (ISN, ATZIME, LAPAS_NR) VALUES (:I, 5, :L)",
                                   {{"I", r.isn}, {"L", r.typed}});
        tr.commit();
    }
    kv::db::applyMigrations(c, after);
    kv::db::Transaction tr(c);
    EXPECT_EQ(kv::db::Query::scalar(tr, "SELECT f.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
                                        "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                        "WHERE rf.RDB$RELATION_NAME = 'O_ATZIMES' AND rf.RDB$FIELD_NAME = 'LAPAS_NR'").toInt(),
              8) << "an INTEGER column";
    for (const auto& r : rows) {
        const QVariant now = kv::db::Query::scalar(tr, "SELECT LAPAS_NR FROM O_ATZIMES WHERE ISN = :I", {{"I", r.isn}});
        EXPECT_EQ(now.isValid() && !now.isNull(), r.stored.isValid()) << r.isn;
        if (r.stored.isValid()) {
            EXPECT_EQ(now.toInt(), r.stored.toInt()) << r.isn;
        }
        EXPECT_EQ(kv::db::Query::scalar(tr, "SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", r.isn}}).toInt(), 5);
    }
    // each text that was no number is in its row's log, word for word
    const kv::db::RowSet log = kv::db::Query::select(tr,
        "SELECT ISN_BAZE, PIEZIMES FROM O_OPERACIJAS WHERE BAZE = 'O_ATZIMES' ORDER BY ISN_BAZE");
    EXPECT_EQ(column(log, "ISN_BAZE"), (QList<int>{15, 16, 17}));
    EXPECT_EQ(log.value(0, "PIEZIMES").toString(), "Lapas Nr. nav vesels skaitlis, dzēsts: 2a");
    EXPECT_EQ(log.value(2, "PIEZIMES").toString(), "Lapas Nr. nav vesels skaitlis, dzēsts: -3");
    tr.commit();
    c.close();
}

class SheetNumberTest : public GradeTest {
protected:
    int a = 0, b = 0, c = 0;
    int one = 0, oneAgain = 0, none = 0, two = 0;
    void SetUp() override
    {
        GradeTest::SetUp();
        exec("UPDATE N_ISI SET DIREKT_FIO = 'Direktors'");
        a = student("Anna", "Ābele");
        b = student("Dace", "Dzene");
        c = student("Egils", "Egle");
        one = grade(a, sem1, "01");          // typed with a leading zero
        oneAgain = grade(b, sem1, " 1 ");    // typed with blanks
        none = grade(c, sem1, QVariant());   // imported: no sheet number
        two = grade(student("Fricis", "Fogels"), sem1, "2");
    }
    SheetPrintRequest printRequest(int sheetNo) const
    {
        SheetPrintRequest q;
        q.studyCourse = course;
        q.lecturer = teacher;
        q.courseYear = 1;
        q.group = "A";
        q.semester = sem1;
        q.sheetNo = sheetNo;
        return q;
    }
    static kv::db::RowSet run(const kv::documents::DocumentQuery& q)
    {
        return committed([&](kv::db::Transaction& t) { return kv::db::Query::select(t, q.sql, q.params); });
    }
    QList<int> gridRows(const QString& sheetText) const
    {
        GradeFilter f = groupFilter();
        f.sheetText = sheetText;
        return column(GradeRows(tr(), f), "ISN");
    }
};

TEST_F(SheetNumberTest, OneSheetThroughTheGridThePrintoutAndTheExamSheet)
{
    EXPECT_EQ(count("SELECT LAPAS_NR FROM O_ATZIMES WHERE ISN = :I", {{"I", one}}), 1);
    // offered once each, rows without a number as sheet 0, then the next free number
    EXPECT_EQ(SheetNumbers(tr(), groupFilter()), (QStringList{"0", "1", "2", "3"}));

    struct Case {
        QString chosen; // as the drop-down holds it
        int sheetNo;
        QList<int> rows;
        QStringList students; // the exam sheet's surnames
    } cases[] = {
        {"1", 1, {one, oneAgain}, {"Ābele", "Dzene"}},
        {" 01", 1, {one, oneAgain}, {"Ābele", "Dzene"}},
        {"0", 0, {none}, {"Egle"}},
        {"2", 2, {two}, {"Fogels"}},
        {"5", 5, {}, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(gridRows(k.chosen), k.rows) << k.chosen.toStdString();
        const kv::db::RowSet printed = SheetPrintRows(tr(), printRequest(k.sheetNo));
        EXPECT_EQ(printed.size(), k.rows.size()) << k.sheetNo;
        QStringList onSheet;
        const kv::db::RowSet exam = run(ExamSheetQuery({programme, "1", "A", course, sem1, "2024/2025", k.sheetNo}));
        for (int i = 0; i < exam.size(); ++i)
            onSheet << exam.value(i, "UZVARDS").toString();
        EXPECT_EQ(onSheet, k.students) << k.sheetNo;
    }
}

TEST_F(SheetNumberTest, TheSheetListAndItsAssignmentLinkCountRowsWithoutANumberAsSheetZero)
{
    exec("UPDATE O_ATZIMES SET LAPAS_NR = 0 WHERE ISN = :I", {{"I", two}}); // sheet 0 written as 0
    SheetListFilter f;
    const kv::db::RowSet lines = SheetLines(tr(), f);
    // sheet 0 (no number, and 0) is one line of two rows; sheet 1 one line of two
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(column(lines, "LAPAS_NR"), (QList<int>{0, 1}));
    EXPECT_EQ(column(lines, "SKAITS"), (QList<int>{2, 2}));
    EXPECT_EQ(lines.value(0, "DATUMI").toString(), "10.01.2025");

    // linking sheet 0 links exactly its two rows
    EXPECT_EQ(committed([&](kv::db::Transaction& t) { return SetAssignmentCodes(t, SheetKeyOfLine(lines, 0), 7, 70); }), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES WHERE MDL_ASSIGN = 7"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES WHERE MDL_ASSIGN = 7 AND ISN IN (:N, :T)", {{"N", none}, {"T", two}}), 2);
    EXPECT_EQ(committed([&](kv::db::Transaction& t) { return SetAssignmentCodes(t, SheetKeyOfLine(lines, 1), 8, 80); }), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES WHERE MDL_ASSIGN = 8 AND ISN IN (:A, :B)", {{"A", one}, {"B", oneAgain}}), 2);
}

TEST_F(GradeTest, ANewSheetForAGroupWithoutActiveStudentsIsRefusedWithTheReason)
{
    student("Gone", "Away", "A", "E-1"); // the group has only an exmatriculated student
    const AddRowsResult r = committed([&](kv::db::Transaction& t) { return CreateSheet(t, groupFilter(), sheetRow(1)); });
    ASSERT_TRUE(r.refusal.has_value());
    EXPECT_EQ(r.refusal->message, "Izvēlētajā grupā nav neviena aktīva studenta – lapa netika pievienota !!!");
    EXPECT_EQ(r.refusal->field, "cmbGrupa");
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS"), 0);
}

} // namespace kv::test
