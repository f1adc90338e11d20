/*
 * Tests the database layer against a real database: the SQL text helpers first, then binding and
 * reading of values, transactions and savepoints, kept statements, two connections at work
 * together, migrations, rights and exact money. The tests write in a unit of work, committed or
 * dropped on purpose, and check the outcome through the session's long-lived read transaction,
 * which sees only committed rows. Work still pending therefore has to be read through the unit's
 * own transaction. The fixture opens the session's connection before a test body runs, and the
 * two-connection tests add a second one to the same database and run both embedded and on a
 * server.
 */
#include "core/Session.h"
#include "platform/db/KeptStatements.h"
#include "platform/db/Migrations.h"
#include "platform/db/NamedParams.h"
#include "platform/db/Query.h"
#include "support/StandardError.h"
#include "support/TestSupport.h"

#include <QFile>
#include <ibase.h>
#include <QSet>
#include <memory>
#include <optional>

using namespace kv::db;
using kv::test::DbTest;

namespace {

// The session's own transaction, shared by the reads of a test. It refuses writes and shows
// nothing a unit has not committed yet, so a count of 0 here can mean that rows are pending, not
// that they are missing.
Transaction& tr() { return kv::core::MainFormDati().STUDENTS_DB_TRAN; }
// The session's connection itself, not a copy: closing it in a test closes it for the fixture's
// helpers too, so such a test has to open it again.
Connection& db() { return kv::core::MainFormDati().STUDENTS_DB; }

} // namespace

TEST(NamedParams, ReplacesNamesOutsideLiteralsAndComments)
{
    // The colons in the string literal, the quoted name and the two kinds of comment are traps;
    // just the three in the WHERE clause outside them are parameters.
    const PositionalSql p = toPositional(
        "SELECT ':NOT' , \"A:B\" FROM T -- :C\n WHERE X=:isn AND Y = :Name_2 /* :D */ OR Z=:ISN");
    // One name for each question mark, in their order and in upper case. ISN stands twice because
    // it is used twice, so its value has to be sent for positions 1 and 3.
    EXPECT_EQ(p.names, (QStringList{"ISN", "NAME_2", "ISN"}));
    EXPECT_TRUE(p.sql.contains("':NOT'"));
    EXPECT_TRUE(p.sql.contains("X=? AND Y = ? /* :D */ OR Z=?"));
}

TEST(Migrations, SplitsOnTerminatorAndSetTerm)
{
    // Semicolons that end nothing stand in a comment, in a literal and inside the trigger's body.
    // The last is why the script changes the terminator to ^ and back.
    const QStringList s = splitScript(
        "CREATE TABLE A (X INTEGER); -- c; d\n"
        "INSERT INTO A VALUES (';');\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 1; END^\n"
        "SET TERM ; ^\n"
        "DROP TABLE A;");
    // Six lines give four statements: the two SET TERM lines steer the splitting and are not
    // handed on, as the engine itself does not know them.
    ASSERT_EQ(s.size(), 4);
    // The comment after the first terminator belongs to the text of this statement; the exact
    // comparison shows that it is dropped while the semicolon in the literal stays.
    EXPECT_EQ(s[1], "INSERT INTO A VALUES (';')");
    // The semicolon after NEW.X = 1 did not cut the body, and the ^ that ended it is gone.
    EXPECT_TRUE(s[2].endsWith("END"));
    EXPECT_EQ(s[3], "DROP TABLE A");
}

class DbLayer : public DbTest {};

TEST_F(DbLayer, ValuesRoundTripByType)
{
    exec("CREATE TABLE RT (ISN INTEGER NOT NULL PRIMARY KEY, S VARCHAR(40), C CHAR(3), N NUMERIC(15,2), "
         "D DATE, TS TIMESTAMP, F DOUBLE PRECISION, B BLOB SUB_TYPE BINARY, TB BLOB SUB_TYPE TEXT, "
         "O VARCHAR(10) CHARACTER SET OCTETS, BI BIGINT)");
    // More than the 65535 bytes one blob segment can hold, so the value has to travel in several
    // pieces.
    QByteArray bin(70000, '\0');
    // As 7 and 256 have no common factor, the pattern runs through all 256 byte values before it
    // repeats, zero bytes among them.
    for (int i = 0; i < bin.size(); ++i)
        bin[i] = char(i * 7);
    // 12 characters 4000 times: 48000 characters, or 68000 bytes in UTF-8. The two-byte letters
    // make a cut in the middle of a character show up as a difference.
    const QString longText = QString("Ābele šķūnī ").repeated(4000);
    const QDateTime ts(QDate(2026, 12, 14), QTime(13, 45, 7, 120));
    // The length of the O value is given because it holds a zero byte, at which a plain C string
    // would end. 1 << 40 does not fit in 32 bits, so a narrowing on the way would show.
    exec("INSERT INTO RT VALUES (1, :S, :C, :N, :D, :TS, :F, :B, :TB, :O, :BI)",
         {{"S", "Čakste Žanis"}, {"C", "T"}, {"N", 12.345}, {"D", QDate(2026, 2, 28)}, {"TS", ts},
          {"F", 0.1}, {"B", bin}, {"TB", longText}, {"O", QByteArray("\xff\x00\x80", 3)}, {"BI", qint64(1) << 40}});
    const RowSet rs = Query::select(tr(), "SELECT * FROM RT");
    ASSERT_EQ(rs.size(), 1);
    EXPECT_EQ(rs.value(0, "S").toString(), "Čakste Žanis");
    // The engine pads a CHAR(3) with blanks to its full width; the layer gives the text back
    // without them.
    EXPECT_EQ(rs.value(0, "C").toString(), "T");
    EXPECT_DOUBLE_EQ(rs.value(0, "N").toDouble(), 12.35); // the column rounds half away from zero
    EXPECT_EQ(rs.value(0, "D").toDate(), QDate(2026, 2, 28));
    EXPECT_EQ(rs.value(0, "TS").toDateTime(), ts);
    EXPECT_DOUBLE_EQ(rs.value(0, "F").toDouble(), 0.1);
    EXPECT_EQ(rs.value(0, "B").toByteArray(), bin);
    EXPECT_EQ(rs.value(0, "TB").toString(), longText);
    // These bytes are not valid UTF-8, so a column of OCTETS has to come back as bytes and not be
    // decoded as text.
    EXPECT_EQ(rs.value(0, "O").toByteArray(), QByteArray("\xff\x00\x80", 3));
    EXPECT_EQ(rs.value(0, "BI").toLongLong(), qint64(1) << 40);
}

// One prepared statement run again and again, as an import runs it, with
// values whose types, nulls and text lengths change from row to row: every
// row is stored as bound, whatever the row before it held.
TEST_F(DbLayer, AStatementRunAgainBindsEachRowsOwnShape)
{
    exec("CREATE TABLE RS (ISN INTEGER NOT NULL PRIMARY KEY, S VARCHAR(300), N NUMERIC(15,2), D DATE, X INTEGER)");
    const QString longer = QString("Ž").repeated(150); // 300 bytes: past any room a short text had
    const struct {
        QVariant s, n, d, x;
    } rows[] = {
        {"a", 1, QDate(2026, 1, 2), 7},
        {longer, QVariant(), QDate(2026, 3, 4), QVariant()},
        {"bb", 2.5, QVariant(), "12"},        // a number as text into an integer
        {QVariant(), QVariant::fromValue(kv::db::ScaledInt{-1234, 2}), "2026-05-06", 3},
        {"Ā", 4, QDate(2026, 7, 8), 5},
        {longer.left(20), 5, QDate(2026, 9, 10), qint64(9)},
    };
    {
        // A unit of its own, since the session's transaction may not write. The block ends it
        // before the rows are read back.
        kv::db::UnitOfWork unit(db());
        // Prepared once, outside the loop: the test is about what one statement carries over
        // between its runs, which a new Query for each row would hide.
        Query q(unit.transaction(), "INSERT INTO RS VALUES (:I, :S, :N, :D, :X)");
        for (int i = 0; i < int(std::size(rows)); ++i) {
            // Drops the values of the row before, so that what is sent comes from this row alone.
            q.clearBindings();
            q.bind({{"I", i}, {"S", rows[i].s}, {"N", rows[i].n}, {"D", rows[i].d}, {"X", rows[i].x}});
            q.exec();
        }
        unit.commit();
    }
    // N is read as text so that the stored digits and scale are compared, not a double made from
    // them: 2.5 has to show as 2.50, and the scaled integer -1234 with 2 decimals as -12.34.
    const RowSet rs = Query::select(
        tr(), "SELECT S, CAST(N AS VARCHAR(20)) N, D, X FROM RS ORDER BY ISN");
    ASSERT_EQ(rs.size(), int(std::size(rows)));
    // The empty text in the second place is the NULL of that row, read by toString.
    const QStringList n = {"1.00", "", "2.50", "-12.34", "4.00", "5.00"};
    const QList<QDate> d = {QDate(2026, 1, 2), QDate(2026, 3, 4), QDate(), QDate(2026, 5, 6), QDate(2026, 7, 8),
                            QDate(2026, 9, 10)};
    // The text "12" bound to the integer column arrives as the number 12; the invalid value in the
    // second place is a NULL.
    const QList<QVariant> x = {7, QVariant(), 12, 3, 5, 9};
    for (int i = 0; i < rs.size(); ++i) {
        SCOPED_TRACE(i);
        // A NULL has to come back as an invalid value. Comparing texts alone would let an empty
        // string pass for it.
        EXPECT_EQ(rs.value(i, "S"), rows[i].s.isValid() ? QVariant(rows[i].s.toString()) : QVariant());
        EXPECT_EQ(rs.value(i, "N").toString(), n[i]);
        EXPECT_EQ(rs.value(i, "D").toDate(), d[i]);
        EXPECT_EQ(rs.value(i, "X").isValid() ? QVariant(rs.value(i, "X").toInt()) : QVariant(), x[i]);
    }
}

TEST_F(DbLayer, NullsAndUntypedParameters)
{
    // An invalid QVariant is how a NULL is bound. No ISN is given, so the key comes from the
    // table's trigger.
    exec("INSERT INTO N_RAJONS (GNOS) VALUES (:G)", {{"G", QVariant()}});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS WHERE GNOS IS NULL").toInt(), 1);
    // a parameter whose type the server cannot infer
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS WHERE :X IS NULL OR GNOS = :X", {{"X", QVariant()}}).toInt(), 1);
    // The one row holds a NULL, and it reads as an invalid value rather than as an empty text.
    EXPECT_FALSE(scalar("SELECT GNOS FROM N_RAJONS").isValid());
}

TEST_F(DbLayer, AMisspeltParameterIsAnErrorNotANull)
{
    exec("INSERT INTO N_RAJONS (ISN, GNOS) VALUES (5, 'Ogre')");
    struct Case {
        const char* sql;
        QVariantMap params;
        // What the error has to contain: the offending name with its colon, so that the user of
        // the layer can find it in the statement.
        const char* says;
    } cases[] = {
        // a name in the statement that was never bound
        {"UPDATE N_RAJONS SET GNOS = :GNOS WHERE ISN = :ISN", {{"GNOS", "Rīga"}, {"IZN", 5}}, ":ISN"},
        // a bound name the statement lacks
        {"UPDATE N_RAJONS SET GNOS = :GNOS WHERE ISN = 5", {{"GNOS", "Rīga"}, {"KODS", "X"}}, ":KODS"},
        {"SELECT COUNT(*) FROM N_RAJONS", {{"ISN", 5}}, ":ISN"},
    };
    // One unit for the refused calls and the good one after them: a refusal leaves the transaction
    // usable.
    kv::db::UnitOfWork unit(db());
    for (const Case& c : cases) {
        try {
            Query::execute(unit.transaction(), c.sql, c.params);
            ADD_FAILURE() << "accepted: " << c.sql;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.serverText().contains(c.says)) << e.serverText().toStdString();
        }
    }
    EXPECT_EQ(scalar("SELECT GNOS FROM N_RAJONS WHERE ISN = 5").toString(), "Ogre");
    // names are matched without regard to case or a leading colon; NULL is bound explicitly
    Query q(unit.transaction(), "UPDATE N_RAJONS SET GNOS = :Gnos, KODS = :kods WHERE ISN = :isn");
    // KODS counts as bound although its value is NULL; leaving the name out instead would be an
    // error, as in the first case above.
    q.bind(":GNOS", "Rīga").bind("KODS", QVariant()).bind("Isn", 5);
    q.exec();
    EXPECT_EQ(q.rowsAffected(), 1);
    unit.commit();
    EXPECT_EQ(scalar("SELECT GNOS FROM N_RAJONS WHERE ISN = 5").toString(), "Rīga");
}

TEST_F(DbLayer, LatvianCollationSortsAsLatvian)
{
    for (const char* n : {"Zariņš", "Šmits", "Cers", "Sils", "Čakste"})
        exec("INSERT INTO N_RAJONS (GNOS) VALUES (:G)", {{"G", QString::fromUtf8(n)}});
    const RowSet rs = Query::select(tr(), "SELECT GNOS FROM N_RAJONS ORDER BY GNOS");
    QStringList names;
    for (const auto& r : rs.rows)
        names << r[0].toString();
    // Č and Š are letters of their own that follow C and S. Sorted by character code both would
    // come after Zariņš; with the marks ignored Čakste would come before Cers.
    EXPECT_EQ(names, (QStringList{"Cers", "Čakste", "Sils", "Šmits", "Zariņš"}));
}

TEST_F(DbLayer, EveryTableGetsItsKeyFromItsGeneratorAndFixedKeysAreKept)
{
    const int a = insertRow("INSERT INTO N_TELPA (GNOS) VALUES ('A') RETURNING ISN");
    const int b = insertRow("INSERT INTO N_TELPA (GNOS) VALUES ('B') RETURNING ISN");
    EXPECT_GT(a, 0);
    // Holds because nothing else draws from this table's generator between the two inserts.
    EXPECT_EQ(b, a + 1);
    // a fixed key is kept and the generator moves past it
    exec("INSERT INTO N_TELPA (ISN, GNOS) VALUES (500, 'fixed')");
    const int c = insertRow("INSERT INTO N_TELPA (GNOS) VALUES ('C') RETURNING ISN");
    // Without moving past the fixed key the generator would go on from b and one day hand out 500
    // again, which the primary key would refuse.
    EXPECT_EQ(c, 501);
    // every table with ISN has its trigger
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS f JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = f.RDB$RELATION_NAME "
                     "WHERE f.RDB$FIELD_NAME = 'ISN' AND COALESCE(r.RDB$SYSTEM_FLAG,0) = 0 AND NOT EXISTS "
                     "(SELECT 1 FROM RDB$TRIGGERS t WHERE t.RDB$TRIGGER_NAME = TRIM(r.RDB$RELATION_NAME) || '_BI')").toInt(), 0);
}

TEST_F(DbLayer, ListTransactionRefusesWritesAndSeesOthersCommits)
{
    // the session's long-lived transaction is for reading only
    EXPECT_THROW(Query::execute(tr(), "INSERT INTO N_TELPA (GNOS) VALUES ('x')"), DbError);
    // The constructor itself throws, so a nested unit cannot be begun on a transaction that could
    // not write in it.
    EXPECT_THROW(Savepoint nested(tr()), DbError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 0);
    // read committed: a list read afterwards sees what a unit committed
    exec("INSERT INTO N_TELPA (GNOS) VALUES ('y')");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 1);
}

TEST_F(DbLayer, UnitOfWorkRollsBackUnlessCommitted)
{
    {
        // Leaves its block without a commit, and the destructor rolls the insert back. An
        // exception on the way would end the unit in the same manner.
        UnitOfWork w(db());
        Query::execute(w.transaction(), "INSERT INTO N_TELPA (GNOS) VALUES ('lost')");
    }
    {
        UnitOfWork w(db());
        Query::execute(w.transaction(), "INSERT INTO N_TELPA (GNOS) VALUES ('kept')");
        w.commit();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA WHERE GNOS = 'lost'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA WHERE GNOS = 'kept'").toInt(), 1);
}

TEST_F(DbLayer, OneWindowsRollbackLeavesAnothersPendingWork)
{
    // Both units are on one connection, yet each has a transaction of its own, so the end of one
    // does not touch the other.
    UnitOfWork first(db());
    Query::execute(first.transaction(), "INSERT INTO N_TELPA (GNOS) VALUES ('first')");
    {
        UnitOfWork second(db());
        Query::execute(second.transaction(), "INSERT INTO N_TELPA (GNOS) VALUES ('second')");
        second.rollback();
    }
    // the first window's work is still pending, neither lost nor committed by the other
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 0);
    // The same count as the line above, asked inside the unit: a transaction sees its own
    // uncommitted row.
    EXPECT_EQ(Query::scalar(first.transaction(), "SELECT COUNT(*) FROM N_TELPA").toInt(), 1);
    first.commit();
    EXPECT_EQ(scalar("SELECT GNOS FROM N_TELPA").toString(), "first");
}

TEST_F(DbLayer, NestedUnitsAreSavepointsOfTheOuterUnit)
{
    UnitOfWork outer(db());
    auto& t = outer.transaction();
    Query::execute(t, "INSERT INTO N_TELPA (GNOS) VALUES ('outer')");
    {
        // Goes out of scope uncommitted, which undoes the work back to this point and leaves the
        // row inserted before it in the outer unit.
        Savepoint undone(t);
        Query::execute(t, "INSERT INTO N_TELPA (GNOS) VALUES ('undone')");
    }
    {
        Savepoint kept(t);
        Query::execute(t, "INSERT INTO N_TELPA (GNOS) VALUES ('nested')");
        {
            // Rolled back explicitly, and only this far: the row 'nested' was written before this
            // savepoint and stays for the commit of the one around it.
            Savepoint deeper(t);
            Query::execute(t, "INSERT INTO N_TELPA (GNOS) VALUES ('deeper')");
            deeper.rollback();
        }
        kept.commit();
    }
    // a nested unit's commit does not commit the outer unit's half-done work
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 0);
    // Read through the outer unit's transaction, since its rows are not committed yet and the
    // session's transaction would show none.
    QStringList seen;
    for (const auto& r : Query::select(t, "SELECT GNOS FROM N_TELPA ORDER BY ISN").rows)
        seen << r[0].toString();
    EXPECT_EQ(seen, (QStringList{"outer", "nested"}));
    outer.commit();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 2);
}

// A long import keeps its statements prepared while it works: each call
// still takes only its own values, a failed line leaves the statement
// usable, another transaction is not served by them, and their end frees
// the table (a kept statement keeps it in use).
TEST_F(DbLayer, KeptStatementsServeEveryCallAndEndWithTheirScope)
{
    exec("CREATE TABLE KS (ISN INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10))");
    // Kept as one string because the calls below have to send the same text to be served by the
    // same prepared statement.
    const QString insert = "INSERT INTO KS (ISN, S) VALUES (:ISN, :S)";
    const QString one = "SELECT S FROM KS WHERE ISN = :ISN";
    {
        UnitOfWork w(db());
        auto& t = w.transaction();
        EXPECT_EQ(KeptStatements::of(t), nullptr);
        // From here on the plain Query calls on this transaction find the kept statements by
        // themselves; nothing is passed to them. It is declared after the unit and so ends before
        // it, while the transaction object is still there.
        KeptStatements kept(t);
        EXPECT_EQ(KeptStatements::of(t), &kept);
        EXPECT_EQ(KeptStatements::of(tr()), nullptr) << "only the transaction it was made for";
        for (int i = 1; i <= 3; ++i)
            Query::execute(t, insert, {{"ISN", i}, {"S", QString::number(i)}});
        // Three calls with the same text and different values share one prepared statement.
        EXPECT_EQ(kept.size(), 1);
        {
            // Confines the refused insert: the key 2 is already taken, and the end of the block
            // undoes just this line, not the three before it.
            Savepoint line(t);
            EXPECT_THROW(Query::execute(t, insert, {{"ISN", 2}, {"S", "dup"}}), DbError);
        }
        Query::execute(t, insert, {{"ISN", 4}, {"S", "4"}});
        // S was bound to "4" in the last call that worked. If that value were still there, the row
        // 5 would go in with it unnoticed.
        EXPECT_THROW(Query::execute(t, insert, {{"ISN", 5}}), DbError) << "no value is left over from the call before";
        EXPECT_THROW(Query::execute(t, "SELECT NO_SUCH FROM KS"), DbError);
        EXPECT_EQ(Query::scalar(t, one, {{"ISN", 4}}).toString(), "4");
        EXPECT_EQ(Query::scalar(t, one, {{"ISN", 1}}).toString(), "1");
        EXPECT_FALSE(Query::scalar(t, one, {{"ISN", 9}}).isValid());
        // Neither the duplicate nor the call with the missing value left a row behind.
        EXPECT_EQ(Query::scalar(t, "SELECT LIST(S, ',') FROM (SELECT S FROM KS ORDER BY ISN)").toString(), "1,2,3,4");
        // The insert, the select by key and the list. The statement with the unknown column failed
        // and is not kept.
        EXPECT_EQ(kept.size(), 3);
        w.commit();
    }
    EXPECT_EQ(KeptStatements::of(tr()), nullptr);
    // Done in another transaction once the scope has ended; a statement still prepared on KS would
    // make the engine refuse this as an object in use.
    exec("DROP TABLE KS");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KS'").toInt(), 0);
}

TEST_F(DbLayer, ClosingTheConnectionRollsBackOpenUnits)
{
    // Held by a pointer so that the test decides when it ends: after the connection is closed, the
    // reverse of the usual order.
    auto pending = std::make_unique<UnitOfWork>(db());
    Query::execute(pending->transaction(), "INSERT INTO N_TELPA (GNOS) VALUES ('open')");
    db().close();
    pending.reset(); // the unit outlived its attachment: nothing to do, nothing thrown
    // The same connection object is opened again, because the checks below and the fixture's
    // teardown work with it.
    db().open(databasePath(), connectionOptions());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 0);
}

// The same tests against the embedded engine and a Firebird server: two
// workstations are two connections, each writing in units of its own.
class Workstations : public DbTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Set before the base's SetUp, which otherwise would not know yet which of the two ways
        // this run is for.
        onServer = GetParam();
        DbTest::SetUp();
        // A skip in the base's SetUp returns only from that function. Without this check the lines
        // below would go on to open a database that was not prepared.
        if (IsSkipped())
            return;
        // A second attachment to the database the fixture has already opened, in the same process
        // but with transactions of its own.
        other.open(databasePath(), connectionOptions());
    }
    void TearDown() override
    {
        // A test may leave this connection already closed by the engine. An exception here must
        // not keep the base from its own teardown, which follows once the second attachment is
        // given up.
        try {
            other.close();
        } catch (...) {
        }
        DbTest::TearDown();
    }
    // The second workstation. Units on it are locals of a test body, so they end before TearDown
    // closes it.
    Connection other;
};

INSTANTIATE_TEST_SUITE_P(Db, Workstations, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Server" : "Embedded"; });

TEST_P(Workstations, TwoConnectionsInsertingEachGetTheirOwnKey)
{
    UnitOfWork a(db()), b(other);
    // RETURNING gives the key the trigger chose as a result row, which is why each run below is
    // followed by next().
    Query mine(a.transaction(), "INSERT INTO O_LOGON (ISUSER) VALUES (:U) RETURNING ISN");
    Query theirs(b.transaction(), "INSERT INTO O_LOGON (ISUSER) VALUES (:U) RETURNING ISN");
    QList<int> keys;
    // The inserts alternate while both transactions stay open. Generators stand outside
    // transactions, so neither side waits for the other or is given a number the other already
    // has.
    for (int i = 0; i < 5; ++i) {
        mine.bind("U", 1).exec();
        ASSERT_TRUE(mine.next());
        keys << mine.value(0).toInt();
        theirs.bind("U", 2).exec();
        ASSERT_TRUE(theirs.next());
        keys << theirs.value(0).toInt();
    }
    a.commit();
    b.commit();
    // The set drops repeats: fewer than 10 would mean that a key was given out twice.
    EXPECT_EQ(QSet<int>(keys.begin(), keys.end()).size(), 10);
    // The even places hold the keys of the first connection, which wrote 1, so a key has to lead
    // back to the row of the side that got it.
    for (int i = 0; i < 10; i += 2)
        EXPECT_EQ(scalar("SELECT ISUSER FROM O_LOGON WHERE ISN = :I", {{"I", keys[i]}}).toInt(), 1);
}

TEST_P(Workstations, LockConflictFailsAtOnceAndErrorsAreTold)
{
    exec("CREATE TABLE ROOMS (ISN INTEGER NOT NULL PRIMARY KEY, SEATS INTEGER)");
    const int k = 7;
    exec("INSERT INTO ROOMS (ISN, SEATS) VALUES (7, 10)");
    UnitOfWork mine(db());
    // Not committed, so the row stays locked by this transaction until the commit further down.
    Query::execute(mine.transaction(), "UPDATE ROOMS SET SEATS = 20 WHERE ISN = :K", {{"K", k}});
    {
        UnitOfWork theirs(other);
        try {
            Query::execute(theirs.transaction(), "UPDATE ROOMS SET SEATS = 30 WHERE ISN = :K", {{"K", k}});
            FAIL() << "no lock conflict";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isLockConflict()) << e.what();
            // The kinds of error exclude each other here: a caller may offer to try again after a
            // lock conflict, which would be no use with a duplicate.
            EXPECT_FALSE(e.isUniqueViolation());
        }
    }
    mine.commit();
    // The refused update left nothing: the row has the 20 of the holder of the lock, not 30.
    EXPECT_EQ(scalar("SELECT SEATS FROM ROOMS WHERE ISN = :K", {{"K", k}}).toInt(), 20);

    exec("CREATE TABLE P (ISN INTEGER NOT NULL PRIMARY KEY)");
    exec("CREATE TABLE CH (ISN INTEGER NOT NULL PRIMARY KEY, ISP INTEGER REFERENCES P(ISN))");
    exec("INSERT INTO P (ISN) VALUES (5)");
    exec("INSERT INTO CH (ISN, ISP) VALUES (1, 5)");
    try {
        // CH still refers to this row, and its reference names no rule for deletes, so the engine
        // refuses.
        exec("DELETE FROM P WHERE ISN = 5");
        FAIL() << "no foreign key refusal";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isForeignKeyViolation()) << e.what();
        EXPECT_FALSE(e.serverText().isEmpty());
    }
    try {
        exec("INSERT INTO N_USER (GNOS) VALUES (:G)", {{"G", QByteArray("dup")}});
        // The same value again: the first insert is committed by now, and the unique rule on GNOS
        // refuses the second.
        exec("INSERT INTO N_USER (GNOS) VALUES (:G)", {{"G", QByteArray("dup")}});
        FAIL() << "no unique refusal";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.what();
    }
}

TEST_P(Workstations, LostUpdateAttemptLosesNothing)
{
    exec("CREATE TABLE CNT (ISN INTEGER NOT NULL PRIMARY KEY, NEXT_NR INTEGER)");
    exec("INSERT INTO CNT (ISN, NEXT_NR) VALUES (10, 100)");
    // both read 100; each adds its own step by a relative update
    UnitOfWork a(db()), b(other);
    // Reading locks nothing, so both sides get 100 before either has written.
    EXPECT_EQ(Query::scalar(a.transaction(), "SELECT NEXT_NR FROM CNT").toInt(), 100);
    EXPECT_EQ(Query::scalar(b.transaction(), "SELECT NEXT_NR FROM CNT").toInt(), 100);
    Query::execute(a.transaction(), "UPDATE CNT SET NEXT_NR = NEXT_NR + 1 WHERE ISN = 10");
    // while the first has not committed, the second is refused at once, not queued and not overwriting
    try {
        // 101 is worked out from the 100 read above. Were it to go through after the other's
        // commit, the counter would stand at 101 after two steps and one would be lost.
        Query::execute(b.transaction(), "UPDATE CNT SET NEXT_NR = 101 WHERE ISN = 10");
        FAIL() << "the second workstation overwrote an uncommitted change";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
    }
    // Has to come before the second side tries again, as the row is locked until then. The refused
    // statement has not ended b, which goes on in the same transaction.
    a.commit();
    // after the commit the relative update builds on the committed value
    const QVariant next = Query::scalar(b.transaction(),
        "UPDATE CNT SET NEXT_NR = NEXT_NR + 1 WHERE ISN = 10 RETURNING NEXT_NR");
    b.commit();
    // 100 + 1 committed by the first, + 1 by the second. The update reads the row as it stands
    // now, not the 100 this transaction saw earlier.
    EXPECT_EQ(next.toInt(), 102);
    EXPECT_EQ(scalar("SELECT NEXT_NR FROM CNT").toInt(), 102);
}

TEST_P(Workstations, LatvianTextIsStoredAndComparedInTheDatabaseCharacterSet)
{
    // the schema's text columns are WIN1257: a server without that character
    // set refuses them, and a wrong connection character set mangles them
    const QString name = QStringLiteral("Ābele Čakste Ģirts Ķēniņš Ļaudis Ņina Šņore Ūdris Žūriņa");
    // Written over one connection and read over the other, so the text has to pass through the
    // stored column and not just through one side's conversion.
    const int key = insertRow("INSERT INTO N_TELPA (GNOS) VALUES (:G) RETURNING ISN", {{"G", name}});
    UnitOfWork theirs(other);
    EXPECT_EQ(Query::scalar(theirs.transaction(), "SELECT GNOS FROM N_TELPA WHERE ISN = :K", {{"K", key}}).toString(), name);
    // The server's upper case has to agree with Qt's for the Latvian letters as well; a server
    // that changed only the plain Latin ones would find no row.
    EXPECT_EQ(Query::scalar(theirs.transaction(), "SELECT COUNT(*) FROM N_TELPA WHERE UPPER(GNOS) = :U",
                            {{"U", name.toUpper()}}).toInt(), 1);
    // Counts characters: a letter stored as the two bytes of its UTF-8 form would make the length
    // greater than that of the QString.
    EXPECT_EQ(Query::scalar(theirs.transaction(), "SELECT CHAR_LENGTH(GNOS) FROM N_TELPA WHERE ISN = :K", {{"K", key}}).toInt(),
              name.size());
}

// A connection the engine closes under the program (here as a database
// administrator closes it, by its monitoring row) fails its next statement
// with a Latvian sentence saying what happened and what to do, the engine's
// words after it and its code kept. The work begun on it before went with
// it: giving it up (the units' rollbacks, which the engine refuses on a
// closed connection) says nothing more, in no language, on the standard
// error.
TEST_P(Workstations, AConnectionClosedUnderTheProgramIsToldInLatvian)
{
    // An optional, so that the unit can be ended inside the block whose standard error is
    // captured.
    std::optional<UnitOfWork> begun(std::in_place, other);
    Query::execute(begun->transaction(), "INSERT INTO N_TELPA (GNOS) VALUES ('pirms')");
    // The number the engine knows this attachment by, the same one as in the monitoring table. It
    // has to be asked for while the connection still lives.
    const qint64 id = Query::scalar(other.defaultTransaction(), "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
    exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :I", {{"I", id}});
    // The units also end inside this block, since it is their rollbacks on the dead connection
    // that could write something there.
    const QString said = kv::test::standardErrorOf([&] {
        for (const bool fresh : {true, false}) {
            SCOPED_TRACE(fresh ? "a unit begun after" : "a unit begun before");
            try {
                // Inside the try, because beginning a unit on the closed connection may already
                // throw. It stays empty in the second turn, which uses the unit begun earlier.
                std::optional<UnitOfWork> unit;
                if (fresh)
                    unit.emplace(other);
                // Both sides of the choice are optionals of the same type, so it yields a
                // reference to one of them and no unit is copied.
                Query::execute((fresh ? unit : begun)->transaction(), "INSERT INTO N_TELPA (GNOS) VALUES ('pec')");
                ADD_FAILURE() << "the closed connection still answered";
            } catch (const DbError& e) {
                EXPECT_TRUE(e.hasCode(isc_att_shutdown)) << e.what();
                EXPECT_TRUE(e.serverText().startsWith(
                    QStringLiteral("Savienojums ar datu bāzi ir slēgts: to slēdza datu bāzu dzinējs, beidzot darbu, vai "
                                   "datu bāzes serveris vai tā pārzinis !!!\nNepabeigtais nav saglabāts; atveriet datu "
                                   "bāzi vēlreiz.\n")))
                    << e.what();
                EXPECT_TRUE(e.serverText().contains(QStringLiteral("connection shutdown"))) << e.what();
            }
        }
        // Gives up the old unit while the output is still captured.
        begun.reset();
    });
    EXPECT_EQ(said.toStdString(), "");
    // 'pirms' was never committed and the engine undid it when it closed the attachment.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 0);
}

TEST_P(Workstations, DeleteRacingAnInsertLeavesNoOrphan)
{
    exec("CREATE TABLE P (ISN INTEGER NOT NULL PRIMARY KEY)");
    exec("CREATE TABLE CH (ISN INTEGER NOT NULL PRIMARY KEY, ISP INTEGER NOT NULL REFERENCES P(ISN))");
    exec("INSERT INTO P (ISN) VALUES (5)");
    exec("INSERT INTO P (ISN) VALUES (6)");
    // Counts children whose parent is gone, read over the first connection from committed rows
    // only.
    auto orphans = [] { return scalar("SELECT COUNT(*) FROM CH WHERE NOT EXISTS (SELECT 1 FROM P WHERE P.ISN = CH.ISP)").toInt(); };

    // the delete first: the insert that refers to the row being deleted is refused
    {
        UnitOfWork deleting(db()), inserting(other);
        Query::execute(deleting.transaction(), "DELETE FROM P WHERE ISN = 5");
        // The parent is still there for other transactions, but its delete is pending: the key
        // check meets that and refuses instead of trusting a row that may vanish.
        EXPECT_THROW(Query::execute(inserting.transaction(), "INSERT INTO CH (ISN, ISP) VALUES (1, 5)"), DbError);
        inserting.commit();
        deleting.commit();
    }
    // the insert first: the delete of the row it refers to is refused
    {
        UnitOfWork inserting(other), deleting(db());
        Query::execute(inserting.transaction(), "INSERT INTO CH (ISN, ISP) VALUES (2, 6)");
        // The child is not committed and cannot be read here, yet the engine's check of the key
        // takes it into account.
        EXPECT_THROW(Query::execute(deleting.transaction(), "DELETE FROM P WHERE ISN = 6"), DbError);
        deleting.commit();
        inserting.commit();
    }
    EXPECT_EQ(orphans(), 0);
    // Just the child 2 of the second round, and with it its parent 6; the parent 5 of the first
    // round is deleted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CH").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM P").toInt(), 1);
}

TEST_F(DbLayer, MigrationsAreRecordedAndAppliedOnce)
{
    auto& c = kv::core::MainFormDati().STUDENTS_DB;
    const QList<int> before = appliedMigrations(c);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.first(), 1);
    QList<Migration> extra = {{9990, "probe", "CREATE TABLE PROBE_X (ISN INTEGER NOT NULL PRIMARY KEY, A VARCHAR(5));"}};
    // The result lists the numbers applied in this call. The second call finds 9990 recorded and
    // has nothing to do.
    EXPECT_EQ(applyMigrations(c, extra), QList<int>{9990});
    EXPECT_TRUE(applyMigrations(c, extra).isEmpty());
    // the new table got its key machinery
    EXPECT_EQ(insertRow("INSERT INTO PROBE_X (A) VALUES ('a') RETURNING ISN"), 1);
    // and the workstation role its rights, the generator's included
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = :R AND RDB$RELATION_NAME = 'PROBE_X' "
                     "AND RDB$PRIVILEGE IN ('S', 'I', 'U', 'D')", {{"R", kWorkstationRole}}).toInt(), 4);
    // The generator is named after its table with GEN at the end and needs its own usage right, G:
    // without it a workstation could write the table but not get a key for it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = :R AND RDB$RELATION_NAME = 'PROBE_XGEN' "
                     "AND RDB$PRIVILEGE = 'G'", {{"R", kWorkstationRole}}).toInt(), 1);
    // every table and generator of the schema is granted
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS r WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS "
                     "(SELECT 1 FROM RDB$USER_PRIVILEGES p WHERE p.RDB$USER = :R AND p.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
                     "AND p.RDB$PRIVILEGE = 'D')", {{"R", kWorkstationRole}}).toInt(), 0);
    // Looks for generators without that right, so one added by a later migration and not granted
    // is found here too.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$GENERATORS g WHERE COALESCE(g.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS "
                     "(SELECT 1 FROM RDB$USER_PRIVILEGES p WHERE p.RDB$USER = :R AND p.RDB$RELATION_NAME = g.RDB$GENERATOR_NAME "
                     "AND p.RDB$PRIVILEGE = 'G')", {{"R", kWorkstationRole}}).toInt(), 0);
}

TEST_F(DbLayer, AnInterruptedMigrationLeavesNothingAndRunsAgain)
{
    auto& c = kv::core::MainFormDati().STUDENTS_DB;
    // Four kinds of trace a half-done run could leave: a new table, a column in an existing one,
    // an index on that column and another table.
    const QString script = "CREATE TABLE HALF_A (ISN INTEGER NOT NULL PRIMARY KEY, A VARCHAR(5));\n"
                           "ALTER TABLE N_TELPA ADD HALF_COL INTEGER;\n"
                           "CREATE INDEX HALF_IX ON N_TELPA (HALF_COL);\n"
                           "CREATE TABLE HALF_B (ISN INTEGER NOT NULL PRIMARY KEY);\n";
    // Also looks for the generator of HALF_A, which the script does not mention because it comes
    // with the key machinery, and for the record of the migration itself.
    auto untouched = [&] {
        EXPECT_FALSE(appliedMigrations(c).contains(9991));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('HALF_A', 'HALF_B')").toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = 'HALF_COL'").toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'HALF_AGEN'").toInt(), 0);
    };
    // stopped between two statements (a killed process stops the same way: the transaction dies)
    for (int stopAt : {1, 2, 3}) {
        MigrationOptions stop;
        // Called before a statement runs, with its number. Throwing from it ends the work at that
        // point, and the three values of stopAt stop it at three different places.
        stop.beforeStatement = [&](const Migration&, int statement) {
            if (statement == stopAt)
                throw std::runtime_error("stopped");
        };
        // The hook's own exception comes out as it was thrown, not turned into a DbError.
        EXPECT_THROW(applyMigrations(c, {{9991, "half", script}}, stop), std::runtime_error) << stopAt;
        untouched();
    }
    // a statement the server refuses half-way
    EXPECT_THROW(applyMigrations(c, {{9991, "half", script + "CREATE TABLE HALF_A (X INTEGER);\n"}}), DbError);
    untouched();
    // run again, it completes
    EXPECT_EQ(applyMigrations(c, {{9991, "half", script}}), QList<int>{9991});
    EXPECT_EQ(insertRow("INSERT INTO HALF_A (A) VALUES ('x') RETURNING ISN"), 1);
    // No row is changed, as the table is empty; what counts is that the column exists and the
    // statement is accepted.
    EXPECT_EQ(exec("UPDATE N_TELPA SET HALF_COL = 1"), 0);
}

TEST_F(DbLayer, ADatabaseThatIsNotOursIsRefusedUntouched)
{
    const QString path = tempPath("other.fdb");
    // A valid database that lacks the schema's version record, which is how one made by another
    // program looks.
    Connection::createDatabase(path);
    Connection c;
    c.open(path);
    EXPECT_FALSE(hasSchemaVersion(c));
    EXPECT_TRUE(appliedMigrations(c).isEmpty());
    EXPECT_THROW(applyMigrations(c, {{1, "x", "CREATE TABLE X1 (A INTEGER);"}}), DbError);
    // The session's transaction belongs to the fixture's database, so this one needs its own.
    Transaction t(c, Transaction::Access::ReadOnly);
    // Not even a table for the versions was made before the refusal.
    EXPECT_EQ(Query::scalar(t, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").toInt(), 0);
}

TEST_F(DbLayer, AWorkstationUserWorksThroughTheRoleButMayNotChangeTheSchema)
{
    // embedded connections carry the user name and the engine checks its SQL rights
    exec(QStringLiteral("GRANT %1 TO KLAVA").arg(kWorkstationRole));
    Connection c;
    // The user, no password, and the role. The role has to be named when connecting: being granted
    // it is not enough for its rights to apply.
    c.open(databasePath(), {QStringLiteral("KLAVA"), {}, QString::fromLatin1(kWorkstationRole)});
    {
        // tables and their generators through the role
        UnitOfWork w(c);
        EXPECT_GT(Query::insertReturningIsn(w.transaction(), "INSERT INTO N_TELPA (GNOS) VALUES ('101') RETURNING ISN"), 0);
        w.commit();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA WHERE GNOS = '101'").toInt(), 1);
    try {
        applyMigrations(c, {{9992, "probe", "CREATE TABLE PROBE_Y (A INTEGER);"}});
        FAIL() << "a user without rights changed the schema";
    } catch (const DbError& e) {
        // Told apart from other failures, so that the program can say that rights are lacking and
        // not that the script is wrong.
        EXPECT_TRUE(isPermissionError(e)) << e.what();
    }
    EXPECT_FALSE(appliedMigrations(c).contains(9992));
}

TEST_F(DbLayer, WrongPathReportsTheServerText)
{
    Connection c;
    try {
        // The folder in the path is not there, so the engine cannot open the file.
        c.open(tempPath("missing/none.fdb"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_FALSE(e.serverText().isEmpty());
        // A failed open leaves the object closed, not half open.
        EXPECT_FALSE(c.isOpen());
    }
}

TEST_F(DbLayer, NumericMoneyTravelsAsScaledIntegersBothWays)
{
    exec("CREATE TABLE M (ISN INTEGER NOT NULL PRIMARY KEY, A NUMERIC(18,2), Q NUMERIC(18,4), F DOUBLE PRECISION, "
         "T VARCHAR(20))");
    // beyond what a double holds exactly: 92 233 720 368 547.75
    const qint64 big = 9223372036854775LL;
    // A scaled integer is a count of units and the number of decimals: -100450 with 4 is -10.0450.
    // Bound this way, an amount does not pass through a double.
    exec("INSERT INTO M VALUES (1, :A, :Q, :F, :T)",
         {{"A", QVariant::fromValue(ScaledInt{big, 2})}, {"Q", QVariant::fromValue(ScaledInt{-100450, 4})},
          {"F", 1.005}, {"T", "-12.345"}});
    // The 7 has no decimals while the column has two, so it has to be stored as 7.00 and not as
    // 0.07.
    exec("INSERT INTO M VALUES (2, :A, NULL, NULL, 'x')", {{"A", QVariant::fromValue(ScaledInt{7, 0})}});
    Query q(tr(), "SELECT A, Q, F, T, A - A AS NULLA, A + Q AS S FROM M ORDER BY ISN");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.scaledValue("A", 2), big);
    // Asking for more decimals multiplies: 10 times the units, still within 64 bits.
    EXPECT_EQ(q.scaledValue("A", 3), big * 10);
    // -10.0450 is -1004.5 hundredths, and a half is rounded away from zero, so -1005 and not
    // -1004.
    EXPECT_EQ(q.scaledValue("Q", 2), -1005);
    EXPECT_EQ(q.scaledValue("F", 2), 101); // 1.005 held as 1.00499… still counts as a half
    // Text is read as a number by the same rule: -1234.5 hundredths become -1235.
    EXPECT_EQ(q.scaledValue("T", 2), -1235);
    // A zero that was worked out is a value; only NULL and text that is no number give none, as in
    // the second row.
    EXPECT_EQ(q.scaledValue("NULLA", 2), 0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.scaledValue("A", 2), 700);
    EXPECT_FALSE(q.scaledValue("Q", 2).has_value());
    EXPECT_FALSE(q.scaledValue("T", 2).has_value());
    // Q is NULL in this row, and in SQL a sum with a NULL is NULL.
    EXPECT_FALSE(q.scaledValue("S", 2).has_value());
    // a scaled parameter compares exactly in a condition
    EXPECT_EQ(Query::scalar(tr(), "SELECT COUNT(*) FROM M WHERE A >= :X", {{"X", QVariant::fromValue(ScaledInt{699, 2})}})
                  .toInt(),
              2);
    // The 7.00 of the second row equals the bound 7 exactly and is left out by the strict
    // comparison, though the two have different numbers of decimals; only the large amount is
    // counted.
    EXPECT_EQ(Query::scalar(tr(), "SELECT COUNT(*) FROM M WHERE A > :X", {{"X", QVariant::fromValue(ScaledInt{7, 0})}})
                  .toInt(),
              1);
}
