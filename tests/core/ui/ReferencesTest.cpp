// References are foreign keys: two workstations racing cannot leave an
// orphan, a line cannot point at a missing header, "none" (0) is stored as
// NULL, a refused delete still says what refers to the row, and rows written
// before the keys existed are mended by the migration that adds them.
#include "core/Session.h"
#include "core/ui/DeleteRecord.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kv::ui;
using kv::core::TableDef;
using kv::db::Connection;
using kv::db::DbError;
using kv::db::Query;
using kv::db::Transaction;

namespace {

// Shared by both tests that delete student 7. It stays at namespace scope because one case table
// keeps a pointer to it.
const TableDef kStudents{QStringLiteral("N_STUDENTS"), {{"ISN"}, {"VARDS", 200}}};

// Fixture with two students, 1 and 7. The tests hang their rows on student 7, whose key is fixed
// here so that the SQL texts can name it directly.
class ReferencesTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO N_STUDENTS (ISN, VARDS) VALUES (1, 'Nav')");
        exec("INSERT INTO N_STUDENTS (ISN, VARDS) VALUES (7, 'Jānis')");
    }
    // Counts grades whose student is gone. A NULL student means "none" and is left out, so it is
    // not mistaken for an orphan. With students 1 and 7 present, a grade for 7 counts 0; were row
    // 7 deleted under it, the result would be 1.
    static int orphanGrades()
    {
        return scalar("SELECT COUNT(*) FROM O_ATZIMES a WHERE a.ISSTUDENTS IS NOT NULL "
                      "AND NOT EXISTS (SELECT 1 FROM N_STUDENTS s WHERE s.ISN = a.ISSTUDENTS)").toInt();
    }
};

TEST_F(ReferencesTest, AStudentDeletedWhileAnotherWorkstationAddsAGradeLeavesNoOrphan)
{
    // The second connection plays the other workstation, while DeleteRow works on the session's
    // own one. Two connections are needed because the race depends on one side's uncommitted work
    // being hidden from the other's ordinary reads, so that counting grades before the delete
    // could not find this one.
    Connection other;
    other.open(databasePath());

    // the grade comes first and is not committed yet: the delete is refused
    {
        Transaction tr(other);
        Query::execute(tr, "INSERT INTO O_ATZIMES (ISSTUDENTS, ATZIME) VALUES (7, 9)");
        const DeleteResult r = DeleteRow(kStudents, 7, false, {});
        EXPECT_FALSE(r.ok);
        // Committed only after the refusal, so the grade becomes permanent. The two checks that
        // follow then prove that its student is still there, not merely that the delete reported a
        // failure.
        tr.commit();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_STUDENTS WHERE ISN = 7").toInt(), 1);
    EXPECT_EQ(orphanGrades(), 0);
    // Removes the grade just committed. Left in place, it would itself block the next delete of
    // student 7 and spoil the final count of zero grades.
    exec("DELETE FROM O_ATZIMES");

    // the delete comes first and is not committed yet: the grade is refused
    {
        // The unit of work keeps the session's delete open while the other connection inserts. The
        // affected row count of 1 shows that student 7 really was deleted in it, so the refusal
        // below has something to collide with.
        kv::db::UnitOfWork unit(sessionDb());
        EXPECT_EQ(Query::execute(unit.transaction(), "DELETE FROM N_STUDENTS WHERE ISN = 7"), 1);
        Transaction tr(other);
        // Any DbError will do while the delete is pending, as the outcome is still open at that
        // moment. What kind of error it is gets checked below, once the delete is committed.
        EXPECT_THROW(Query::execute(tr, "INSERT INTO O_ATZIMES (ISSTUDENTS, ATZIME) VALUES (7, 9)"), DbError);
        tr.rollback();
        unit.commit();
    }
    // and once the delete is committed, too
    {
        Transaction tr(other);
        // Written as try and catch because the exception itself must be examined: the refusal has
        // to be recognised as a foreign key violation, not just be some database error.
        try {
            Query::execute(tr, "INSERT INTO O_ATZIMES (ISSTUDENTS, ATZIME) VALUES (7, 9)");
            ADD_FAILURE() << "a grade for a deleted student was accepted";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isForeignKeyViolation()) << e.what();
        }
        tr.rollback();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_STUDENTS WHERE ISN = 7").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_ATZIMES").toInt(), 0);
}

TEST_F(ReferencesTest, LinesAndReferencesNeedTheRowTheyPointAt)
{
    // Each statement points at a key 999999 that has no row. Where a student is also given it is
    // the existing 7, so the other reference is the one that must be refused. The UPDATE covers a
    // reference changed in a row that already exists.
    struct Case {
        const char* sql;
    } cases[] = {
        {"INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS) VALUES (999999, 7)"},
        {"INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS) VALUES (7, 999999)"},
        {"INSERT INTO O_STUDPLANI (ISSTUDENTS, ISSEMESTRIS) VALUES (7, 999999)"},
        {"UPDATE N_STUDENTS SET ISSTUDPROGR = 999999 WHERE ISN = 7"},
        {"INSERT INTO N_USER (GNOS, ISSTUDENTS) VALUES ('x', 999999)"},
    };
    for (const Case& c : cases) {
        try {
            exec(c.sql);
            ADD_FAILURE() << "accepted: " << c.sql;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isForeignKeyViolation()) << c.sql << ": " << e.what();
        }
    }
    // with its header the line is taken; 0 means "none" and is kept as NULL
    const int hd = insertRow("INSERT INTO O_PAVELE_HD (NUMURS, ISSEMESTRIS_UZ) VALUES ('1', 0) RETURNING ISN");
    // Both references here are good (the header just inserted and student 7), and programme 0
    // stands for none. Stored literally, the 0 would break the key, as no programme 0 was added.
    exec("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, ISSTUDPROGR) VALUES (:H, 7, 0)", {{"H", hd}});
    // Counting with IS NULL proves two things at once: the line was stored, and its 0 was turned
    // into NULL.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_PAVELE_DT WHERE ISPAVELE_HD = :H AND ISSTUDPROGR IS NULL", {{"H", hd}}).toInt(), 1);
    // An invalid value here means NULL and not a missing row, since the header's key came back
    // from its own insert.
    EXPECT_FALSE(scalar("SELECT ISSEMESTRIS_UZ FROM O_PAVELE_HD WHERE ISN = :H", {{"H", hd}}).isValid());
}

TEST_F(ReferencesTest, ARefusedDeleteSaysWhatStillRefersToTheRow)
{
    exec("INSERT INTO N_STUDPROGR (ISN, GNOS) VALUES (3, 'Programmēšana')");
    exec("INSERT INTO N_SEMESTRI (ISN, ISSTUDPROGR, GNOS) VALUES (4, 3, 'Rudens')");
    exec("INSERT INTO N_PASNIEDZEJS (ISN, UZVARDS) VALUES (5, 'Liepa')");
    // One grade blocks two of the deletes below: it refers to student 7 and to teacher 5.
    // Programme 3 is held by semester 4 instead. The rows referred to are inserted first, or the
    // keys would refuse the rows that refer to them.
    exec("INSERT INTO O_ATZIMES (ISSTUDENTS, ISPASNIEDZEJS) VALUES (7, 5)");
    const TableDef programmes{QStringLiteral("N_STUDPROGR"), {{"ISN"}}};
    const TableDef teachers{QStringLiteral("N_PASNIEDZEJS"), {{"ISN"}}};
    struct Case {
        const TableDef* table;
        int key;
        const char* says;
    } cases[] = {
        {&kStudents, 7, "Studentam ir ievadītas sekmes"},
        {&programmes, 3, "Programmai ir semestri"},
        {&teachers, 5, "Pasniedzējam ir ievadītas sekmes"},
    };
    for (const Case& c : cases) {
        const DeleteResult r = DeleteRow(*c.table, c.key, true, {});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.referenced) << c.says;
        EXPECT_EQ(r.error, QString::fromUtf8(c.says));
    }
    // A refused delete must leave no entry in O_OPERACIJAS either; three refusals have run by now.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_OPERACIJAS").toInt(), 0);
}

// A delete refused for rows no kept sentence speaks of names them in
// Latvian ("nodarbības"), never by their table's name, as the question
// dialogue shows it; and every table another table's key can point from has
// its Latvian name, so no refusal of the schema can show a table's name.
TEST_F(ReferencesTest, RefusedDeletesNameTheReferringRowsInLatvian)
{
    exec("INSERT INTO N_STUDPROGR (ISN, GNOS) VALUES (3, 'Programmēšana')");
    exec("INSERT INTO N_STUDKURSS (ISN, ISSTUDPROGR, GNOS) VALUES (20, 3, 'Fizika')");
    exec("INSERT INTO N_PASNIEDZEJS (ISN, UZVARDS) VALUES (5, 'Liepa')");
    exec("INSERT INTO N_TELPA (ISN, GNOS) VALUES (6, '101')");
    // The lesson is what holds room 6. It also names a programme, a course and a teacher, which is
    // why those rows were added before it.
    exec("INSERT INTO O_STUNDAS (ISSTUDPROGR, ISSTUDKURSS, ISPASNIEDZEJS, ISTELPA, DATUMS) "
         "VALUES (3, 20, 5, 6, '2025-02-03')");
    const TableDef rooms{QStringLiteral("N_TELPA"), {{"ISN"}}};
    // Queued for the confirmation, so that the delete is really tried and the database, not the
    // user, turns it down.
    prompts.answers = {kv::Prompts::Answer::Yes};
    DeleteRequest request{&rooms, 6, QStringLiteral("101"), true, QStringLiteral("101")};
    EXPECT_EQ(ConfirmAndDelete(nullptr, request), DeleteOutcome::Refused);
    // Asserted before the last message is read, and it also ensures that the refusal is told once.
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString said = prompts.lastMessage();
    EXPECT_TRUE(said.startsWith(ReferencedMessage)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Ierakstu izmanto nodarbības"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("O_STUNDAS"))) << said.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA WHERE ISN = 6").toInt(), 1);

    // the refusal of every foreign key and guard of the schema, as the server words it
    const kv::db::RowSet keys = Query::select(sessionDb().defaultTransaction(), QStringLiteral(
        "SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS "
        "WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"));
    // Keeps the loop from passing on nothing: had the query found no keys, none of the checks in
    // it would run.
    ASSERT_GT(keys.size(), 30);
    // Matches a table's name standing as a word in the text, for example O_STUNDAS, by its N_ or
    // O_ prefix followed by capitals, digits or underscores.
    const QRegularExpression tableName(QStringLiteral("\\b[NO]_[A-Z0-9_]+"));
    for (const auto& row : keys.rows) {
        const QString constraint = row[0].toString(), table = row[1].toString();
        // "citi ieraksti" is the general wording that counts here as having no name. A new table
        // with a foreign key fails this check until TableCaption knows it.
        EXPECT_NE(TableCaption(table), QStringLiteral("citi ieraksti")) << "no Latvian name for " << table.toStdString();
        // Builds the error by hand, so each key is covered without needing rows that violate it.
        // The constraint fills %1 and the table %2, and the code beside the text must be one that
        // isForeignKeyViolation accepts, which is asserted next.
        const DbError refusal(QStringLiteral("violation of FOREIGN KEY constraint \"%1\" on table \"%2\"\n"
                                             "-Foreign key references are present for the record")
                                  .arg(constraint, table),
                              {335544466});
        ASSERT_TRUE(refusal.isForeignKeyViolation());
        const QString text = RefusalText(refusal);
        EXPECT_FALSE(text.contains(tableName)) << constraint.toStdString() << ": " << text.toStdString();
    }
    // A trigger's refusal comes in several lines. The sentence alone may remain: the exception's
    // name, the trigger's position and the bracketed table name are all cut off.
    const DbError guard(QStringLiteral("exception 1\n-KV_IR_ATSAUCES\n-Mācību maksa ir izmantota rēķinos (O_PAVOUT_DT)\n"
                                       "-At trigger 'N_PRECE_BD' line: 4, col: 5"));
    EXPECT_EQ(RefusalText(guard), QStringLiteral("Mācību maksa ir izmantota rēķinos"));
}

// Uses a database of its own instead of the fixture, because the bad rows must be written at a
// moment when the schema does not yet have the keys.
TEST(ReferencesMigration, RowsWrittenBeforeTheKeysAreMended)
{
    // Declared before the connection, so it is destroyed after it and the directory is removed
    // last.
    QTemporaryDir dir;
    const QString path = dir.filePath("old.fdb");
    Connection::createDatabase(path);
    Connection c;
    c.open(path);
    QList<kv::db::Migration> before, keys;
    // Splits the migrations at 610: number 609 is applied before the rows are written, 610 and
    // later after them.
    for (const kv::db::Migration& m : kv::db::loadMigrations(QStringLiteral(":/migrations")))
        (m.number < 610 ? before : keys) << m;
    kv::db::createSchemaVersionTable(c);
    kv::db::applyMigrations(c, before);
    {
        Transaction tr(c);
        // Row 1 in programmes and students is the placeholder. The bad references are programme 0,
        // district 55, student 77 and header 999, none of which has a row. Grade 11 is sound and
        // serves as the control.
        for (const char* sql : {
                 "INSERT INTO N_STUDPROGR (ISN, GNOS) VALUES (1, 'Nav noteikts')",
                 "INSERT INTO N_STUDENTS (ISN, VARDS) VALUES (1, 'Nav')",
                 "INSERT INTO N_STUDENTS (ISN, VARDS, ISSTUDPROGR, ISRAJONS) VALUES (7, 'Jānis', 0, 55)",
                 "INSERT INTO O_ATZIMES (ISN, ISSTUDENTS, ATZIME) VALUES (10, 77, 9)", // an orphan of a race
                 "INSERT INTO O_ATZIMES (ISN, ISSTUDENTS, ATZIME) VALUES (11, 7, 8)",
                 "INSERT INTO O_PAVELE_DT (ISN, ISPAVELE_HD, ISSTUDENTS) VALUES (20, 999, 7)",
                 "INSERT INTO N_SEMESTRI (ISN, ISSTUDPROGR, GNOS) VALUES (30, 0, 'Bez programmas')",
             })
            Query::execute(tr, QString::fromUtf8(sql));
        // The rows must be committed before the remaining migrations run, or those would not see
        // them.
        tr.commit();
    }
    kv::db::applyMigrations(c, keys);
    // Begun after the migrations, so that it reads what they left behind.
    Transaction tr(c);
    auto value = [&](const char* sql) { return Query::scalar(tr, QString::fromLatin1(sql)); };
    EXPECT_FALSE(value("SELECT ISSTUDPROGR FROM N_STUDENTS WHERE ISN = 7").isValid()) << "0 becomes NULL";
    EXPECT_FALSE(value("SELECT ISRAJONS FROM N_STUDENTS WHERE ISN = 7").isValid()) << "no placeholder district: NULL";
    EXPECT_EQ(value("SELECT ISSTUDENTS FROM O_ATZIMES WHERE ISN = 10").toInt(), 1) << "the orphan goes to the placeholder";
    // A reference that was already good must not be moved to the placeholder along with the
    // orphan.
    EXPECT_EQ(value("SELECT ISSTUDENTS FROM O_ATZIMES WHERE ISN = 11").toInt(), 7);
    EXPECT_EQ(value("SELECT COUNT(*) FROM O_PAVELE_DT").toInt(), 0) << "a line without its header";
    EXPECT_FALSE(value("SELECT ISSTUDPROGR FROM N_SEMESTRI WHERE ISN = 30").isValid());
    // no two indexes on the same columns of a table
    EXPECT_EQ(value("SELECT COUNT(*) FROM (SELECT i.RDB$RELATION_NAME, LIST(TRIM(s.RDB$FIELD_NAME), ',') AS COLS "
                    "FROM RDB$INDICES i JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                    "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 GROUP BY i.RDB$RELATION_NAME, i.RDB$INDEX_NAME) "
                    "GROUP BY RDB$RELATION_NAME, COLS HAVING COUNT(*) > 1").isValid(), false);
    tr.commit();
    c.close();
}

} // namespace
