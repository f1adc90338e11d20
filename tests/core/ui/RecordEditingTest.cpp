// The record editor protocol on a real table: what new, copy and edit write,
// the log rows they leave, the ordered checks, and refusals that keep the input.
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

EditorSpec districtSpec()
{
    EditorSpec s{&kDistricts};
    s.checks = {
        {"GNOS", "Nav ievadīts nosaukums !!!", [](const Record& r) { return IsEmptyValue(r["GNOS"]); }},
        {"KODS", "Nav ievadīts kods !!!", [](const Record& r) { return IsEmptyValue(r["KODS"]); }},
    };
    s.startValues = [](Record& r) { r["KODS"] = "K0"; };
    return s;
}

class RecordEditingTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO N_RAJONS (ISN, GNOS) VALUES (1, 'Nav noteikts')");
    }
    int addDistrict(const QString& name, const QString& code, const QString& stat = {})
    {
        return kv::test::DbTest::insertRow("INSERT INTO N_RAJONS (GNOS, KODS, STAT_2400_1, ISUSER_NEW, IEVDAT_NEW) VALUES (:G, :K, :S, 7, :D) RETURNING ISN",
            {{"G", name}, {"K", code}, {"S", stat.isEmpty() ? QVariant() : QVariant(stat)},
             {"D", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))}});
    }
    int logRows(const QString& key = {}) const
    {
        return scalar(key.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM O_OPERACIJAS")
                                    : QStringLiteral("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = '%1'").arg(key))
            .toInt();
    }
    // What another connection sees: only committed work.
    int committedCount(const QString& sql) const
    {
        kv::db::Connection other;
        other.open(databasePath());
        kv::db::Transaction tr(other);
        const int n = kv::db::Query::scalar(tr, sql).toInt();
        tr.commit();
        return n;
    }
};

TEST_F(RecordEditingTest, NewRowGetsItsOwnKeyAndOneLogRowWithThatKey)
{
    kv::clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    kv::core::MainFormDati().UserIsn = 42;
    RecordEditing e(districtSpec());
    ASSERT_TRUE(e.open(0));
    EXPECT_EQ(e.mode(), EditMode::New);
    EXPECT_EQ(e.record()["KODS"].toString(), "K0");
    e.record()["GNOS"] = "Ādaži";
    const SaveResult r = e.save();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(r.key, 1);
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM N_RAJONS WHERE GNOS = 'Ādaži' AND ISN = %1").arg(r.key)), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM O_OPERACIJAS"), 1);
    const auto log = kv::db::Query::select(kv::core::sessionTransaction(),
                                           "SELECT TAUSTINS, NUMURS, BAZE, ISN_BAZE, ISUSER, DATUMS FROM O_OPERACIJAS");
    EXPECT_EQ(log.value(0, "TAUSTINS").toString(), "J");
    EXPECT_EQ(log.value(0, "NUMURS").toString(), "Ādaži");
    EXPECT_EQ(log.value(0, "BAZE").toString(), "N_RAJONS");
    EXPECT_EQ(log.value(0, "ISN_BAZE").toInt(), r.key);
    EXPECT_EQ(log.value(0, "ISUSER").toInt(), 42);
    EXPECT_EQ(log.value(0, "DATUMS").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(),
        "SELECT ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT FROM N_RAJONS WHERE ISN = :I", {{"I", r.key}});
    EXPECT_EQ(row.value(0, "ISUSER_NEW").toInt(), 42);
    EXPECT_EQ(row.value(0, "ISUSER_EDIT").toInt(), 42);
    EXPECT_EQ(row.value(0, "IEVDAT_NEW").toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
}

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
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
    EXPECT_EQ(logRows(), 0);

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
    EXPECT_EQ(scalar("SELECT ISN_BAZE FROM O_OPERACIJAS WHERE TAUSTINS = 'J'").toInt(), r.key);
    EXPECT_EQ(logRows(), 1);
}

TEST_F(RecordEditingTest, EditKeepsCreationStampsAndTakesTheOpeningTime)
{
    const int key = addDistrict("Cēsis", "C1");
    kv::clock::setFixed(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    kv::core::MainFormDati().UserIsn = 9;
    RecordEditing e(districtSpec());
    ASSERT_TRUE(e.open(key));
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
    for (const Case& c : cases) {
        RecordEditing e(districtSpec());
        ASSERT_TRUE(e.open(0));
        e.record()["GNOS"] = c.gnos;
        e.record()["KODS"] = c.kods;
        const SaveResult r = e.save();
        EXPECT_EQ(r.ok, c.ok) << c.field;
        EXPECT_EQ(r.focusField, QString::fromLatin1(c.field));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
    EXPECT_EQ(logRows(), 1);
}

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
    EXPECT_EQ(e.key(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 1);
    EXPECT_EQ(logRows(), 0);
    // corrected, the same editor saves
    e.record()["KODS"] = "J1";
    EXPECT_TRUE(e.save().ok);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
}

TEST_F(RecordEditingTest, OpeningAMissingRowFails)
{
    RecordEditing e(districtSpec());
    EXPECT_FALSE(e.open(4242));
    EXPECT_FALSE(e.open(-4242));
}

TEST_F(RecordEditingTest, ColumnsWrittenAtOnceOnlyForAStoredRow)
{
    const int key = addDistrict("Tukums", "T1");
    RecordEditing e(districtSpec());
    ASSERT_TRUE(e.open(key));
    e.record()["GNOS"] = "not saved";
    EXPECT_EQ(e.writeColumnsNow({{"KODS", "T2"}}), RecordEditing::ColumnWrite::Stored);
    EXPECT_EQ(committedCount(QStringLiteral("SELECT COUNT(*) FROM N_RAJONS WHERE KODS = 'T2' AND GNOS = 'Tukums'")), 1);
    EXPECT_EQ(logRows(), 0);

    RecordEditing fresh(districtSpec());
    ASSERT_TRUE(fresh.open(0));
    EXPECT_EQ(fresh.writeColumnsNow({{"KODS", "N9"}}), RecordEditing::ColumnWrite::Pending);
    EXPECT_EQ(fresh.record()["KODS"].toString(), "N9");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
}

class DeleteRowTest : public RecordEditingTest {};

const TableDef kCourses{QStringLiteral("N_STUDKURSS"), {{"ISN"}, {"GNOS", 250}}};

TEST_F(DeleteRowTest, DeleteAndItsLogRowCommitTogether)
{
    const int key = addDistrict("Ogre", "O1");
    const DeleteResult r = DeleteRow(kDistricts, key, true, "Ogre novads ar garu nosaukumu");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM N_RAJONS"), 1);
    EXPECT_EQ(committedCount("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'D'"), 1);
    EXPECT_EQ(scalar("SELECT NUMURS FROM O_OPERACIJAS").toString(), "Ogre novad");
    EXPECT_EQ(scalar("SELECT ISN_BAZE FROM O_OPERACIJAS").toInt(), key);
}

TEST_F(DeleteRowTest, ReferencedRowsAreRefusedWithoutALogRow)
{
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
    EXPECT_EQ(logRows(), 0);
}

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
    prompts.answers.push_back(kv::Prompts::Answer::No);
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Declined);
    EXPECT_EQ(prompts.questions.last(), "Vai tiešām vēlaties dzēst Bauska ?");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 2);
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Deleted);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS").toInt(), 1);
}

TEST_F(DeleteRowTest, TheRefusalMessageNamesTheReasonAfterTheFixedSentence)
{
    exec("INSERT INTO N_STUDPROGR (ISN, GNOS, KLASIFNOS) VALUES (1, 'Nav noteikts', 'Nav noteikts')");
    exec("INSERT INTO N_STUDKURSS (ISN, ISSTUDPROGR, GNOS) VALUES (20, 1, 'Fizika')");
    exec("INSERT INTO N_TEMA (ISN, ISSTUDKURSS, GNOS) VALUES (30, 20, 'Mehānika')");
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    DeleteRequest d{&kCourses, 20, "Fizika", false, {}};
    d.refusalDetail = [] { return QStringLiteral("Ievadītas sekmes pie : \n"); };
    EXPECT_EQ(ConfirmAndDelete(nullptr, d), DeleteOutcome::Refused);
    const QString m = prompts.lastMessage();
    EXPECT_TRUE(m.startsWith("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! \nIevadītas sekmes pie : \n\n\n")) << m.toStdString();
    EXPECT_TRUE(m.endsWith("Studiju kursam ir tēmas")) << m.toStdString();
}

} // namespace
