// The record editor protocol on a real table: what new, copy and edit write,
// the log rows they leave, the ordered checks, and refusals that keep the input.
#include "core/OperationLog.h"
#include "core/Session.h"
#include "core/ui/DeleteRecord.h"
#include "core/ui/RecordEditing.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

using namespace kv::ui;
using kv::core::Record;
using kv::core::RecordStore;
using kv::core::TableDef;
using kv::core::ColumnDef;
using kv::core::AuditColumns;

namespace {

// N_RAJONS without STAT_2400_1, so a copy must carry a column the definition does not know.
const TableDef kDistricts{QStringLiteral("N_RAJONS"),
                          QList<ColumnDef>{{"ISN"}, {"KODS", 20}, {"GNOS", 250}} + AuditColumns()};

// The name is checked before the code, so a test can tell by the reported field which check
// stopped the save. Every call builds a fresh spec, so a test may append checks or set hooks
// without touching the others. The table definition is held by pointer and must outlive the spec,
// which a namespace constant does.
EditorSpec districtSpec()
{
    EditorSpec s{&kDistricts};
    s.checks = {
        {"GNOS", "Nav ievadīts nosaukums !!!", [](const Record& r) { return IsEmptyValue(r["GNOS"]); }},
        {"KODS", "Nav ievadīts kods !!!", [](const Record& r) { return IsEmptyValue(r["KODS"]); }},
    };
    // Gives a new row a code that already passes the KODS check, so a test has to fill in GNOS
    // alone. A copy keeps the code of its source instead: R1 in the copy test, not K0.
    s.startValues = [](Record& r) { r["KODS"] = "K0"; };
    return s;
}

// Each test starts with one placeholder row under key 1 and an empty operation log. Row counts
// below include the placeholder: one added district makes 2.
class RecordEditingTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the insert after it needs the test database.
        DbTest::SetUp();
        exec("INSERT INTO N_RAJONS (ISN, GNOS) VALUES (1, 'Nav noteikts')");
    }
    // Writes the row past the editor, so it leaves no log row and the counts in the log belong to
    // the code under test. Creator 7 and the 2020 stamp are fixed values that later checks look
    // for or expect to be replaced. An empty `stat` is stored as NULL. Returns the key the
    // database gave the row.
    int addDistrict(const QString& name, const QString& code, const QString& stat = {})
    {
        return kv::test::DbTest::insertRow("INSERT INTO N_RAJONS (GNOS, KODS, STAT_2400_1, ISUSER_NEW, IEVDAT_NEW) VALUES (:G, :K, :S, 7, :D) RETURNING ISN",
            {{"G", name}, {"K", code}, {"S", stat.isEmpty() ? QVariant() : QVariant(stat)},
             {"D", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))}});
    }
    // Without a key the whole log is counted, which also catches a row written under an unexpected
    // TAUSTINS.
    int logRows(const QString& key = {}) const
    {
        return scalar(key.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM O_OPERACIJAS")
                                    : QStringLiteral("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = '%1'").arg(key))
            .toInt();
    }
    // What another connection sees: only committed work.
    int committedCount(const QString& sql) const
    {
        // The connection is opened anew on each call, so its transaction begins after the work
        // being checked. Uncommitted changes of the session stay invisible to it, and a count here
        // proves that the save or delete committed.
        kv::db::Connection other;
        other.open(databasePath());
        kv::db::Transaction tr(other);
        const int n = kv::db::Query::scalar(tr, sql).toInt();
        tr.commit();
        return n;
    }
};

// Follows one insert through to the stored row and its log row, both of which must carry the key
// that save() returned.
TEST_F(RecordEditingTest, NewRowGetsItsOwnKeyAndOneLogRowWithThatKey)
{
    // A time other than midnight is needed here: the log row is expected to hold the bare date
    // (00:00), the row's own stamps the full time (10:00).
    kv::clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    kv::core::MainFormDati().UserIsn = 42;
    RecordEditing e(districtSpec());
    ASSERT_TRUE(e.open(0));
    EXPECT_EQ(e.mode(), EditMode::New);
    EXPECT_EQ(e.record()["KODS"].toString(), "K0");
    e.record()["GNOS"] = "Ādaži";
    const SaveResult r = e.save();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Key 1 belongs to the placeholder, so a key of its own must be greater.
    EXPECT_GT(r.key, 1);
    // Counted from another connection: save() has to commit by itself, the test never does.
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM N_RAJONS WHERE GNOS = 'Ādaži' AND ISN = %1").arg(r.key)), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM O_OPERACIJAS"), 1);
    const auto log = kv::db::Query::select(kv::core::sessionTransaction(),
                                           "SELECT TAUSTINS, NUMURS, BAZE, ISN_BAZE, ISUSER, DATUMS FROM O_OPERACIJAS");
    EXPECT_EQ(log.value(0, "TAUSTINS").toString(), "J");
    // The standard log row takes its NUMURS from the name, not from the code, which is K0 here.
    EXPECT_EQ(log.value(0, "NUMURS").toString(), "Ādaži");
    EXPECT_EQ(log.value(0, "BAZE").toString(), "N_RAJONS");
    EXPECT_EQ(log.value(0, "ISN_BAZE").toInt(), r.key);
    EXPECT_EQ(log.value(0, "ISUSER").toInt(), 42);
    EXPECT_EQ(log.value(0, "DATUMS").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(),
        "SELECT ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT FROM N_RAJONS WHERE ISN = :I", {{"I", r.key}});
    // An insert fills the creation and the edit stamps alike, with the same user and time.
    EXPECT_EQ(row.value(0, "ISUSER_NEW").toInt(), 42);
    EXPECT_EQ(row.value(0, "ISUSER_EDIT").toInt(), 42);
    EXPECT_EQ(row.value(0, "IEVDAT_NEW").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
}

// A negative key passed to open() means a copy of the row with the positive one: -source loads the
// source's values, but nothing is stored until save().
TEST_F(RecordEditingTest, CopyIsWrittenOnlyOnSaveAndCarriesEveryColumn)
{
    const int source = addDistrict("Rīga", "R1", "13001");
    {
        RecordEditing closed(districtSpec());
        ASSERT_TRUE(closed.open(-source));
        EXPECT_EQ(closed.mode(), EditMode::Copy);
        EXPECT_EQ(closed.record()["GNOS"].toString(), "Rīga");
        // closing the editor: nothing was written
    }
    // Two rows are the placeholder and the source; opening the copy added none.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
    EXPECT_EQ(logRows(), 0);

    // Differs from the source's creator, 7, so the check of ISUSER_NEW shows that the copy is
    // stamped for the current user and does not inherit the stamp.
    kv::core::MainFormDati().UserIsn = 5;
    RecordEditing e(districtSpec());
    ASSERT_TRUE(e.open(-source));
    e.record()["GNOS"] = "Rīga 2";
    const SaveResult r = e.save();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_NE(r.key, source);
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(),
        "SELECT GNOS, KODS, STAT_2400_1, ISUSER_NEW FROM N_RAJONS WHERE ISN = :I", {{"I", r.key}});
    EXPECT_EQ(row.value(0, "GNOS").toString(), "Rīga 2");
    EXPECT_EQ(row.value(0, "KODS").toString(), "R1");
    EXPECT_EQ(row.value(0, "STAT_2400_1").toString(), "13001"); // not in the definition, still copied
    EXPECT_EQ(row.value(0, "ISUSER_NEW").toInt(), 5);
    // A copy is logged as an insert, with the letter J and the key of the new row, not of the
    // source.
    EXPECT_EQ(scalar("SELECT ISN_BAZE FROM O_OPERACIJAS WHERE TAUSTINS = 'J'").toInt(), r.key);
    EXPECT_EQ(logRows(), 1);
}

// One editor saves twice, first inserting and then updating, so the hook is seen with both values
// of `inserted`.
TEST_F(RecordEditingTest, AnEditorMayWriteItsOwnLogRowWithTheRealKey)
{
    EditorSpec spec = districtSpec();
    // The hook gets the transaction of the save and the final key, which for a new row is not
    // known before the insert. The 2030 date is the hook's own mark, by which its rows can be
    // recognised.
    spec.writeLog = [](kv::db::Transaction& tr, const Record& r, int key, bool inserted) {
        kv::core::WriteOperationLog(tr, inserted ? "J" : "L", r.value("KODS").toString(), "N_RAJONS",
                                    QDateTime(QDate(2030, 5, 6), QTime(0, 0)), key);
    };
    RecordEditing e(spec);
    ASSERT_TRUE(e.open(0));
    e.record()["GNOS"] = "Talsi";
    e.record()["KODS"] = "T7";
    const SaveResult first = e.save();
    ASSERT_TRUE(first.ok);
    // Reopening with the stored key turns the same editor from new to edit, so the next save
    // updates the row and the hook logs L instead of J.
    ASSERT_TRUE(e.open(first.key));
    e.record()["KODS"] = "T8";
    ASSERT_TRUE(e.save().ok);
    const auto rs = kv::db::Query::select(kv::core::sessionTransaction(),
        "SELECT TAUSTINS, NUMURS, ISN_BAZE, DATUMS FROM O_OPERACIJAS ORDER BY ISN");
    ASSERT_EQ(rs.size(), 2); // its own rows only, none of the standard ones
    // Letter and code are joined for one comparison: J with T7 from the insert, then L with T8
    // from the update.
    EXPECT_EQ(rs.value(0, "TAUSTINS").toString().trimmed() + rs.value(0, "NUMURS").toString().trimmed(), "JT7");
    EXPECT_EQ(rs.value(1, "TAUSTINS").toString().trimmed() + rs.value(1, "NUMURS").toString().trimmed(), "LT8");
    EXPECT_EQ(rs.value(1, "ISN_BAZE").toInt(), first.key);
    EXPECT_EQ(rs.value(1, "DATUMS").toDateTime().date(), QDate(2030, 5, 6));
}

// The edit stamp is the time the editor was opened, not the time of the save. The creation stamps
// must stay as addDistrict() wrote them.
TEST_F(RecordEditingTest, EditKeepsCreationStampsAndTakesTheOpeningTime)
{
    const int key = addDistrict("Cēsis", "C1");
    kv::clock::setFixed(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    kv::core::MainFormDati().UserIsn = 9;
    RecordEditing e(districtSpec());
    ASSERT_TRUE(e.open(key));
    // The clock moves from 8:00 to 9:30 between open() and save(), otherwise the two times could
    // not be told apart in IEVDAT_EDIT.
    kv::clock::setFixed(QDateTime(QDate(2024, 1, 1), QTime(9, 30)));
    e.record()["GNOS"] = "Cēsu novads";
    ASSERT_TRUE(e.save().ok);
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(),
        "SELECT GNOS, ISUSER_NEW, IEVDAT_NEW, ISUSER_EDIT, IEVDAT_EDIT FROM N_RAJONS WHERE ISN = :I", {{"I", key}});
    EXPECT_EQ(row.value(0, "GNOS").toString(), "Cēsu novads");
    EXPECT_EQ(row.value(0, "ISUSER_NEW").toInt(), 7);
    EXPECT_EQ(row.value(0, "IEVDAT_NEW").toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(row.value(0, "ISUSER_EDIT").toInt(), 9);
    EXPECT_EQ(row.value(0, "IEVDAT_EDIT").toDateTime(), QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    EXPECT_EQ(scalar("SELECT ISN_BAZE FROM O_OPERACIJAS WHERE TAUSTINS = 'L'").toInt(), key);
    EXPECT_EQ(logRows(), 1);
}

// With both fields empty only the first check may report, so GNOS is named and KODS is not. An
// empty string counts as empty just like null, while a single blank passes.
TEST_F(RecordEditingTest, ChecksRunInOrderAndStopAtTheFirstFailure)
{
    struct Case {
        QVariant gnos, kods;
        bool ok;
        const char* field;
    } cases[] = {
        {QVariant(), QVariant(), false, "GNOS"},
        {QString(), "X", false, "GNOS"},
        {"A", QVariant(), false, "KODS"},
        {" ", "X", true, ""}, // blanks are a value
    };
    // Each case has an editor of its own, and both fields are overwritten, so the start value K0
    // cannot hide a missing code.
    for (const Case& c : cases) {
        RecordEditing e(districtSpec());
        ASSERT_TRUE(e.open(0));
        e.record()["GNOS"] = c.gnos;
        e.record()["KODS"] = c.kods;
        const SaveResult r = e.save();
        EXPECT_EQ(r.ok, c.ok) << c.field;
        // A successful save names no field, hence the empty string in the last case.
        EXPECT_EQ(r.focusField, QString::fromLatin1(c.field));
    }
    // Just the last of the four cases was written: the placeholder and one new row, with one log
    // row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
    EXPECT_EQ(logRows(), 1);

    // a message that names the values it is about
    EditorSpec spec = districtSpec();
    // Appended last, so it is reached after the name and code checks have passed. Its fixed text
    // is empty and the message is built from the record: OGRE has 4 characters, more than the 3
    // allowed, and appears in the text.
    spec.checks.append({"KODS", {}, [](const Record& r) { return r["KODS"].toString().size() > 3; },
                        [](const Record& r) { return QString("Kods \"%1\" ir par garu !!!").arg(r["KODS"].toString()); }});
    RecordEditing e(spec);
    ASSERT_TRUE(e.open(0));
    e.record()["GNOS"] = "Ogre";
    e.record()["KODS"] = "OGRE";
    EXPECT_EQ(e.save().message, "Kods \"OGRE\" ir par garu !!!");
}

// The code is filled in and so passes both checks; the refusal comes from the write itself and is
// told in `error`. The editor must stay usable afterwards.
TEST_F(RecordEditingTest, RefusedWriteLeavesNothingAndKeepsTheInput)
{
    RecordEditing e(districtSpec());
    ASSERT_TRUE(e.open(0));
    e.record()["GNOS"] = "Jelgava";
    e.record()["KODS"] = QString(40, u'X'); // wider than the column
    const SaveResult r = e.save();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(e.record()["GNOS"].toString(), "Jelgava");
    // The key stays 0, so the corrected save is again an insert and not an update of a row that
    // does not exist.
    EXPECT_EQ(e.key(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 1);
    EXPECT_EQ(logRows(), 0);
    // corrected, the same editor saves
    e.record()["KODS"] = "J1";
    EXPECT_TRUE(e.save().ok);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
}

// A refusal by `verify` comes after the field checks have nothing to object to, and it depends on
// the row as stored now, not as it was when opened.
TEST_F(RecordEditingTest, ARefusalFromTheStoredRowWritesNothingAndKeepsTheInput)
{
    const int key = addDistrict("Talsi", "T1");
    EditorSpec s = districtSpec();
    // refused while the stored row carries a mark another workstation set
    s.verify = [](kv::db::Transaction& tr, const Record& work, const Record& loaded) {
        // Read through the save's own transaction. `loaded` still holds the values from open(), so
        // comparing the two shows what changed in between.
        const QString stored = kv::db::Query::scalar(tr, QStringLiteral("SELECT KODS FROM N_RAJONS WHERE ISN = :K"),
                                                     {{QStringLiteral("K"), work.value(QStringLiteral("ISN"))}})
                                   .toString();
        // Refuses when the mark is stored now but was not there at opening: SLĒGTS against the
        // loaded T1. A row opened with the mark already on it would pass. An empty Refusal lets
        // the save go on.
        return stored == QStringLiteral("SLĒGTS") && loaded.value(QStringLiteral("KODS")) != stored
            ? kv::ui::Refusal{QStringLiteral("Novads pa to laiku ir slēgts !!!"), QStringLiteral("GNOS")}
            : kv::ui::Refusal{};
    };
    RecordEditing e(s);
    ASSERT_TRUE(e.open(key));
    // Must come after open(), so that the editor's loaded copy keeps T1.
    exec("UPDATE N_RAJONS SET KODS = 'SLĒGTS' WHERE ISN = :K", {{"K", key}});
    e.record()["GNOS"] = "Talsu novads";
    const SaveResult r = e.save();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Novads pa to laiku ir slēgts !!!");
    EXPECT_EQ(e.record()["GNOS"].toString(), "Talsu novads");
    EXPECT_EQ(scalar("SELECT GNOS FROM N_RAJONS WHERE ISN = :K", {{"K", key}}).toString(), "Talsi");
    EXPECT_EQ(logRows(), 0);
    // a new row reads no stored mark: saved
    RecordEditing fresh(s);
    ASSERT_TRUE(fresh.open(0));
    fresh.record()["GNOS"] = "Kuldīga";
    EXPECT_TRUE(fresh.save().ok);
}

// The same missing row is tried for editing and, with the negative key, for copying; both must
// fail at open() rather than at the save.
TEST_F(RecordEditingTest, OpeningAMissingRowFails)
{
    RecordEditing e(districtSpec());
    EXPECT_FALSE(e.open(4242));
    EXPECT_FALSE(e.open(-4242));
}

// For a stored row the given columns are written and committed at once. For a new one there is no
// row to write to, so they go into the record and wait for save().
TEST_F(RecordEditingTest, ColumnsWrittenAtOnceOnlyForAStoredRow)
{
    const int key = addDistrict("Tukums", "T1");
    RecordEditing e(districtSpec());
    ASSERT_TRUE(e.open(key));
    // An unsaved change in another field, which must not slip into the table along with KODS.
    e.record()["GNOS"] = "not saved";
    EXPECT_EQ(e.writeColumnsNow({{"KODS", "T2"}}), RecordEditing::ColumnWrite::Stored);
    // The new code is committed while the name is still Tukums, so just the named column was
    // written.
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM N_RAJONS WHERE KODS = 'T2' AND GNOS = 'Tukums'")), 1);
    EXPECT_EQ(logRows(), 0);

    RecordEditing fresh(districtSpec());
    ASSERT_TRUE(fresh.open(0));
    EXPECT_EQ(fresh.writeColumnsNow({{"KODS", "N9"}}), RecordEditing::ColumnWrite::Pending);
    EXPECT_EQ(fresh.record()["KODS"].toString(), "N9");
    // The placeholder and Tukums; the pending value created no row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
}

// Reuses the database set-up and helpers above under a suite name of its own.
class DeleteRowTest : public RecordEditingTest {};

const TableDef kCourses{QStringLiteral("N_STUDKURSS"), {{"ISN"}, {"GNOS", 250}}};

// The row and its log entry are both looked for from another connection, so neither may be left
// uncommitted.
TEST_F(DeleteRowTest, DeleteAndItsLogRowCommitTogether)
{
    const int key = addDistrict("Ogre", "O1");
    const DeleteResult r = DeleteRow(kDistricts, key, true, "Ogre novads ar garu nosaukumu");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM N_RAJONS"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'D'"), 1);
    // The log keeps the first 10 characters of the text that was passed in.
    EXPECT_EQ(scalar("SELECT NUMURS FROM O_OPERACIJAS").toString(), "Ogre novad");
    EXPECT_EQ(scalar("SELECT ISN_BAZE FROM O_OPERACIJAS").toInt(), key);
}

// Two ways to a refusal, with the same outcome: course 20 is held by a topic through a foreign
// key, course 21 by a grade row through a check of its own, which also supplies the reason.
TEST_F(DeleteRowTest, ReferencedRowsAreRefusedWithoutALogRow)
{
    // The rows go in from parent to child: the programme, its courses, then what refers to the
    // courses.
    exec("INSERT INTO N_STUDPROGR (ISN, GNOS, KLASIFNOS) VALUES (1, 'Nav noteikts', 'Nav noteikts')");
    exec("INSERT INTO N_STUDKURSS (ISN, ISSTUDPROGR, GNOS) VALUES (20, 1, 'Fizika')");
    exec("INSERT INTO N_STUDKURSS (ISN, ISSTUDPROGR, GNOS) VALUES (21, 1, 'Ķīmija')");
    exec("INSERT INTO N_TEMA (ISN, ISSTUDKURSS, GNOS) VALUES (30, 20, 'Mehānika')");
    exec("INSERT INTO O_ATZIMES (ISN, ISSTUDKURSS) VALUES (40, 21)");

    const DeleteResult byKey = DeleteRow(kCourses, 20, true, "Fizika"); // a foreign key
    EXPECT_FALSE(byKey.ok);
    EXPECT_TRUE(byKey.referenced);
    const DeleteResult byGuard = DeleteRow(kCourses, 21, true, "Ķīmija"); // grades refer to it
    EXPECT_FALSE(byGuard.ok);
    EXPECT_TRUE(byGuard.referenced);
    EXPECT_EQ(byGuard.error, "Studiju kursam ir ievadītas sekmes");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_STUDKURSS").toInt(), 2);
    // A refused delete must take its log row with it, or the log would tell of a deletion that did
    // not happen.
    EXPECT_EQ(logRows(), 0);
}

// Key 0 means there is nothing to delete and key 1 is the placeholder; both are turned away with a
// message before any question is put.
TEST_F(DeleteRowTest, TheDialogueRefusesKeysZeroAndOneAndAsksFirst)
{
    const int key = addDistrict("Bauska", "B1");
    DeleteRequest d{&kDistricts, 0, "x", true, {}};
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Nothing);
    EXPECT_EQ(prompts.lastMessage(), "Nav datu, ko dzēst !!!");
    d.key = 1;
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Protected);
    EXPECT_EQ(prompts.lastMessage(), "Šis ir sistēmas parametrs, dzēst nedrīkst !!!");
    EXPECT_TRUE(prompts.questions.isEmpty());

    d = DeleteRequest{&kDistricts, key, "Bauska", true, "Bauska"};
    // The answer is queued before the call, because the dialogue asks and acts on it before
    // returning.
    prompts.answers.push_back(kv::Prompts::Answer::No);
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Declined);
    EXPECT_EQ(prompts.questions.last(), "Vai tiešām vēlaties dzēst Bauska ?");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Deleted);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 1);
}

// Covers a request that brings its own question, buttons and removal, then two ways in which that
// removal can fail.
TEST_F(DeleteRowTest, ARowOnlyMarkedDeletedGetsItsOwnQuestionAndMarking)
{
    // a table without a placeholder row: key 1 is an ordinary row
    const int key = addDistrict("Valka", "V1");
    // Moves the placeholder away first, since key 1 has to be free before Valka can take it.
    exec("UPDATE N_RAJONS SET ISN = 100 WHERE ISN = 1");
    exec("UPDATE N_RAJONS SET ISN = 1 WHERE ISN = :K", {{"K", key}});
    int marks = 0;
    DeleteRequest d{&kDistricts, 1, "Valka", true, {}};
    d.question = "Vai vēlaties dzēst ievadīto novadu Valka ?";
    d.okCancel = true;
    // Without this the request would end as Protected, as key 1 does in the test before.
    d.keyOneProtected = false;
    // Takes the place of the ordinary delete. It works in the transaction it is handed and leaves
    // the commit to the dialogue; the returned bool says whether the row was still there to mark.
    d.remove = [&marks](kv::db::Transaction& tr) {
        ++marks;
        return kv::db::Query::execute(tr, "UPDATE N_RAJONS SET KODS = 'DZESTS' WHERE ISN = 1") > 0;
    };
    prompts.answers.push_back(kv::Prompts::Answer::Cancel);
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Declined);
    EXPECT_EQ(prompts.questions.last(), "Vai vēlaties dzēst ievadīto novadu Valka ?");
    // After Cancel the removal must not have been called at all.
    EXPECT_EQ(marks, 0);
    prompts.answers.push_back(kv::Prompts::Answer::Ok);
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Deleted);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM N_RAJONS WHERE ISN = 1 AND KODS = 'DZESTS'"), 1);
    EXPECT_EQ(logRows(), 0); // the marking writes its own log row, the dialogue none

    // a row another workstation removed meanwhile is told as gone, nothing committed
    d.remove = [](kv::db::Transaction& tr) {
        // The update really changes the row before false is returned, so the count of 0 below
        // proves a rollback and not merely that nothing was written.
        kv::db::Query::execute(tr, "UPDATE N_RAJONS SET GNOS = 'x' WHERE ISN = 1");
        return false;
    };
    prompts.answers.push_back(kv::Prompts::Answer::Ok);
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Failed);
    EXPECT_EQ(prompts.lastMessage(), RowGoneMessage);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM N_RAJONS WHERE GNOS = 'x'"), 0);

    // another workstation writing the row right now: told in plain words
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    kv::db::Transaction theirs(other);
    // Left uncommitted on purpose: the other transaction holds the row while the dialogue tries to
    // mark it.
    kv::db::Query::execute(theirs, "UPDATE N_RAJONS SET GNOS = 'viņu' WHERE ISN = 1");
    d.remove = [](kv::db::Transaction& tr) {
        return kv::db::Query::execute(tr, "UPDATE N_RAJONS SET KODS = 'DZ' WHERE ISN = 1") > 0;
    };
    prompts.answers.push_back(kv::Prompts::Answer::Ok);
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Failed);
    // Compares just the beginning, so the test does not depend on what the message says after this
    // sentence.
    EXPECT_TRUE(prompts.lastMessage().startsWith("Ierakstu neizdevās izdzēst: to tieši tagad labo cits lietotājs."))
        << prompts.lastMessage().toStdString();
    theirs.rollback();
}

// The message has three parts in a fixed order: the standard sentence, the caller's detail, and
// the reason found for the refusal.
TEST_F(DeleteRowTest, TheRefusalMessageNamesTheReasonAfterTheFixedSentence)
{
    exec("INSERT INTO N_STUDPROGR (ISN, GNOS, KLASIFNOS) VALUES (1, 'Nav noteikts', 'Nav noteikts')");
    exec("INSERT INTO N_STUDKURSS (ISN, ISSTUDPROGR, GNOS) VALUES (20, 1, 'Fizika')");
    exec("INSERT INTO N_TEMA (ISN, ISSTUDKURSS, GNOS) VALUES (30, 20, 'Mehānika')");
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    DeleteRequest d{&kCourses, 20, "Fizika", false, {}};
    // Mentions grades although a topic is what blocks course 20, so the detail and the reason can
    // be told apart in the message.
    d.refusalDetail = [] { return QStringLiteral("Ievadītas sekmes pie : \n"); };
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Refused);
    const QString m = prompts.lastMessage();
    // The detail brings one line break of its own; the other two of the three at its end are added
    // by the dialogue.
    EXPECT_TRUE(m.startsWith("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! \nIevadītas sekmes pie : \n\n\n")) << m.toStdString();
    EXPECT_TRUE(m.endsWith("Studiju kursam ir tēmas")) << m.toStdString();
}

} // namespace
