/*
 * Runs the program's ground rules against a test database and test settings: who may use what,
 * what the operation log stores, which placeholder rows exist, how old semester lists become rows,
 * and when grid columns are kept. The database tests write through exec or committed and then read
 * the rows back, so they judge what was stored and not only what a function answered. The grid
 * tests save from one view and load into another, with the stored value under GridSetup, window
 * name and grid name as their shared state. There the order of load, change and save matters,
 * because saving depends on what happened since loading.
 */
#include "core/GridLayouts.h"
#include "core/OperationLog.h"
#include "core/Placeholders.h"
#include "core/Rights.h"
#include "core/SemesterMigration.h"
#include "core/Session.h"
#include "core/Startup.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/OtherUser.h"
#include "support/ProgramSeams.h"
#include "support/QStringPrinting.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <functional>

using namespace kv::core;
using kv::test::DbTest;
using kv::test::SettingsTest;

// A rights string is a run of entries, each a two-character code, an underscore and T or F
// letters, of which View reads the first. In 16_FTTT View is therefore refused while Edit, New and
// Delete are granted. ADMIN passes with an empty string, and for anyone else a missing code or a
// missing letter means no.
TEST(Rights, HasRightReadsTheFirstEntryOfACode)
{
    struct Case {
        const char* user;
        const char* rights;
        const char* code;
        int flag;
        bool expected;
    } cases[] = {
        {"ADMIN", "", "99", Delete, true},
        {"ANNA", "", "03", View, false},
        {"ANNA", "16_FTTT", "16", View, false},
        {"ANNA", "16_FTTT", "16", Edit, true},
        {"ANNA", "16_FTTT", "16", New, true},
        {"ANNA", "16_FTTT", "16", Delete, true},
        {"ANNA", "03_TFFF16_FTTT", "03", Edit, false},
        {"ANNA", "16_FFFF16_TTTT", "16", View, false}, // first entry counts
        {"ANNA", "16_T", "16", Delete, false},          // past the end
        {"admin", "", "03", View, false},               // only the exact name
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasRight(c.user, c.rights, c.code, c.flag), c.expected) << c.rights << " " << c.code << " " << c.flag;
}

// A control is enabled by the view letter alone: 16_FTTT enables nothing although its other three
// letters are T. A single code can open several controls, as 03 does, and 25_TTTT opens none of
// the guarded ones.
TEST(Rights, MenuPassEnablesExactlyTheViewedControls)
{
    EXPECT_EQ(GuardedControls().size(), 42); // Moodle settings and the VIIS export each have a right of their own
    EXPECT_EQ(EnabledGuardedControls("ADMIN", "").size(), 42);
    EXPECT_TRUE(EnabledGuardedControls("ANNA", "").isEmpty());
    using S = QSet<QString>;
    // The last case differs from HasRight on repeated codes: in 16_FFFF16_TFFF the first entry
    // refuses View, yet the second one still enables both controls. Someone merging the two
    // readings would change one of these results.
    const struct {
        const char* rights;
        S enabled;
    } cases[] = {
        {"16_FTTT", S()},
        {"08_FFFF09_TFFF", S({"Atskaitesformas1"})},
        {"42_TFFF", S({"DatueksportsuzKontiro1"})},
        {"45_TFFF", S({"DatueksportsuzVIISsistmu1"})},
        {"44_TFFF", S({"DatuapmaiaarMoodleWebsistmu1"})},
        {"41_TFFF", S({"Nostudijuplniem1"})},
        {"34_TFFF", S({"LekcijuNodarbbutelpas1"})},
        {"25_TTTT", S()},
        {"03_TFFF", S({"Studenti1", "spStudenti"})},
        {"16_FFFF16_TFFF", S({"PavlesR1", "spPaveles"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnabledGuardedControls("ANNA", c.rights), c.enabled) << c.rights;
    // The four flags are written in argument order, so true, false, true, false becomes TFTF, the
    // entry shape that HasRight reads.
    EXPECT_EQ(RightsEntry("07", true, false, true, false), "07_TFTF");
}

class OperationLog : public DbTest {};

// Texts longer than their column are cut, not refused: the key and the number to 10 characters,
// the table name to 20 and the notes to 100. The notes use a letter of two bytes in UTF-8, so 100
// of them left out of 150 shows that the cut counts characters, not bytes.
TEST_F(OperationLog, CutsToWidthAndStampsTheDay)
{
    // The entry day and time come from the clock, so it is fixed to make them comparable. The
    // document date is a different day, which shows that DATUMS holds the argument and not the
    // moment of writing.
    kv::clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(9, 8, 7)));
    const QDateTime doc(QDate(2025, 1, 2), QTime(10, 0));
    ASSERT_TRUE(committed([&](kv::db::Transaction& tr) {
        return WriteOperationLog(tr, "JJJJJJJJJJKEY", "12345678901234", "N_STUDENTS_AND_A_LONG_NAME", doc, 42, QString(150, u'ā'));
    }));
    const kv::db::RowSet r = kv::db::Query::select(MainFormDati().STUDENTS_DB_TRAN, "SELECT * FROM O_OPERACIJAS");
    // The checks below read row 0, so the test must stop here if no row was written.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, "TAUSTINS").toString(), "JJJJJJJJJJ");
    EXPECT_EQ(r.value(0, "NUMURS").toString(), "1234567890");
    EXPECT_EQ(r.value(0, "BAZE").toString(), "N_STUDENTS_AND_A_LON");
    EXPECT_EQ(r.value(0, "PIEZIMES").toString(), QString(100, u'ā'));
    EXPECT_EQ(r.value(0, "IEVDAT").toDate(), QDate(2026, 3, 4));
    EXPECT_EQ(r.value(0, "IEVLAIKS").toString(), "09:08:07");
    EXPECT_EQ(r.value(0, "DATUMS").toDateTime(), doc);
    EXPECT_EQ(r.value(0, "ISN_BAZE").toInt(), 42);
}

TEST_F(OperationLog, RollbackLeavesNoRowAndAFailedWriteDoesNotInterrupt)
{
    {
        // The unit leaves its block without a commit, and the log row must vanish with it: the log
        // belongs to the caller's transaction and has no life of its own.
        kv::db::UnitOfWork unit(sessionDb());
        WriteOperationLog(unit.transaction(), "J", "x", "N_RAJONS", kv::clock::now(), 0);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_OPERACIJAS").toInt(), 0);

    // A required column without a default makes the log's INSERT fail, while N_RAJONS can still be
    // written.
    exec("ALTER TABLE O_OPERACIJAS ADD MUST_HAVE INTEGER NOT NULL");
    committed([](kv::db::Transaction& tr) {
        kv::db::Query::execute(tr, "INSERT INTO N_RAJONS (GNOS) VALUES ('Ādaži')");
        // The failure comes back as false and not as an exception, so committed goes on to its
        // commit and the N_RAJONS row written just before survives.
        EXPECT_FALSE(WriteOperationLog(tr, "J", "x", "N_RAJONS", kv::clock::now(), 0));
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS WHERE GNOS = 'Ādaži'").toInt(), 1);
}

class Placeholders : public DbTest {};

TEST_F(Placeholders, InsertedOnceWithKeyOneAndRealRowsNeverRenumbered)
{
    // a real row already named like the placeholder must stay as it is
    const int real = committed([](kv::db::Transaction& tr) {
        // The key returned here is looked up again after the placeholders are made, which shows
        // that this row was neither renumbered nor replaced.
        return kv::db::Query::insertReturningIsn(tr, "INSERT INTO N_RAJONS (GNOS) VALUES ('Nav noteikts') RETURNING ISN");
    });
    committed([](kv::db::Transaction& tr) { EnsurePlaceholderRows(tr); });
    // The second call runs in a transaction of its own and finds the rows of the first already
    // committed. The counts of 1 below would become 2 if it inserted without looking.
    committed([](kv::db::Transaction& tr) { EnsurePlaceholderRows(tr); });
    for (const char* t : {"N_PASNIEDZEJS", "N_STUDPROGR", "N_STUDKURSS", "N_STUDENTS", "N_TEMA", "N_USERGROUP", "N_TELPA", "N_PRECE"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 1) << t;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS WHERE ISN = :I", {{"I", real}}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT GNOS FROM N_RAJONS WHERE ISN = 1").toString(), "Nav noteikts");
    EXPECT_EQ(scalar("SELECT UZVARDS FROM N_STUDENTS WHERE ISN = 1").toString(), "Noteikts");

    committed([](kv::db::Transaction& tr) { EnsurePlaceholderRow(tr, "N_SEMESTRI"); });
    EXPECT_EQ(scalar("SELECT MACIBU_GADS FROM N_SEMESTRI WHERE ISN = 1").toString(), "2000/2000");
    // A name with a second statement attached must end in a DbError, because a table name cannot
    // be bound as a parameter the way a value can.
    EXPECT_THROW(committed([](kv::db::Transaction& tr) { EnsurePlaceholderRow(tr, "N_USER; DROP TABLE X"); }),
                 kv::db::DbError);
    // a later row takes its key after the placeholder
    EXPECT_GT(committed([](kv::db::Transaction& tr) {
                  return kv::db::Query::insertReturningIsn(tr, "INSERT INTO N_TELPA (GNOS) VALUES ('101') RETURNING ISN");
              }), 1);
}

// A line holds year, number, first day and last day, optionally followed by language, name and
// licence. Without a name, or with an empty one, the name is put together from number and dates,
// as in 1-01.09.2010-31.01.2011.
TEST(SemesterList, FourAndSevenFieldLines)
{
    const auto lines = ParseOldSemesterList(
        "2010/2011|1|01.09.2010|31.01.2011\n"
        "2010/2011|2|01.02.2011|30.06.2011|LV|Pavasaris|L-17\n"
        "2011/2012|1|01.09.2011|31.01.2012\n"
        "2011/2012|2|01.02.2012|30.06.2012|EN||L-18"); // no final line feed, empty name
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].name, "1-01.09.2010-31.01.2011");
    EXPECT_TRUE(lines[0].language.isEmpty());
    EXPECT_EQ(lines[1].name, "Pavasaris");
    EXPECT_EQ(lines[1].licence, "L-17");
    EXPECT_TRUE(lines[2].language.isEmpty()); // does not inherit from the line before
    EXPECT_EQ(lines[2].to, QDate(2012, 1, 31));
    EXPECT_EQ(lines[3].name, "2-01.02.2012-30.06.2012");
    EXPECT_EQ(lines[3].licence, "L-18");
}

class SemesterMigration : public DbTest {};

// The migration turns the list stored in N_ISI into N_SEMESTRI rows and then points old records at
// them by their semester number and, where they have one, their study year.
TEST_F(SemesterMigration, FillsFromTheOldListAndLinksOldRecords)
{
    ensureRow("N_STUDPROGR", 1); // the placeholder programme start-up has made by now
    // a grade row always has its student and course: the placeholders stand for none
    ensureRow("N_STUDENTS", 1);
    ensureRow("N_STUDKURSS", 1);
    exec("INSERT INTO N_ISI (ISN, SEMESTRI) VALUES (10, :S)",
         {{"S", "2010/2011|1|01.09.2010|31.01.2011\n2010/2011|2|01.02.2011|30.06.2011|LV|Pavasaris|L-17\n"}});
    exec("INSERT INTO O_ATZIMES (ISN, SEMESTRIS, MAC_GADS) VALUES (100, 2, '2010/2011')");
    // The list has no semester 3 for this year, so the record must stay unlinked instead of
    // getting some other semester.
    exec("INSERT INTO O_ATZIMES (ISN, SEMESTRIS, MAC_GADS) VALUES (101, 3, '2010/2011')");
    // A course stores only a semester number and no year. Number 2 occurs once in this list, so
    // the course is linked to Pavasaris.
    exec("INSERT INTO N_STUDKURSS (ISN, GNOS, SEMESTRIS) VALUES (100, 'Fizika', 2)");
    exec("INSERT INTO O_PAVELE_HD (ISN, SEMESTRIS_UZ, MAC_GADS_UZ) VALUES (100, 1, '2010/2011')");
    committed([](kv::db::Transaction& tr) { MigrateSemesters(tr); });
    // Two rows come from the two lines of the list, and the third is one the migration adds beside
    // them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_SEMESTRI").toInt(), 3);
    const int spring = scalar("SELECT ISN FROM N_SEMESTRI WHERE GNOS = 'Pavasaris'").toInt();
    EXPECT_EQ(scalar("SELECT ISSEMESTRIS FROM O_ATZIMES WHERE ISN = 100").toInt(), spring);
    // The grade row exists, so an invalid value here means that its link is NULL.
    EXPECT_FALSE(scalar("SELECT ISSEMESTRIS FROM O_ATZIMES WHERE ISN = 101").isValid());
    EXPECT_EQ(scalar("SELECT ISSEMESTRIS FROM N_STUDKURSS WHERE ISN = 100").toInt(), spring);
    EXPECT_EQ(scalar("SELECT GNOS FROM N_SEMESTRI WHERE ISN = (SELECT ISSEMESTRIS_UZ FROM O_PAVELE_HD WHERE ISN = 100)").toString(),
              "1-01.09.2010-31.01.2011");

    // a second run with semesters present changes nothing
    exec("INSERT INTO O_ATZIMES (ISN, SEMESTRIS, MAC_GADS) VALUES (102, 2, '2010/2011')");
    committed([](kv::db::Transaction& tr) { MigrateSemesters(tr); });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_SEMESTRI").toInt(), 3);
    EXPECT_FALSE(scalar("SELECT ISSEMESTRIS FROM O_ATZIMES WHERE ISN = 102").isValid());
}

class StartupWork : public DbTest {};

// The first run creates the settings row with key 10 and the placeholders. The second must add
// nothing and must load the stored settings into MainFormDati.
TEST_F(StartupWork, NewDatabaseGetsSettingsRowAndPlaceholdersOnce)
{
    RunStartupWork();
    EXPECT_EQ(scalar("SELECT ISN FROM N_ISI").toInt(), 10);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PRECE WHERE ISN = 1").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_SEMESTRI").toInt(), 1);
    // Changing the row between the runs shows that the second start reads it: a start that wrote
    // its defaults again would lose these values.
    exec("UPDATE N_ISI SET ORGNOS = 'Koledža', REG_NR = '4000', REG_NR_IZGLIT = '3341'");
    RunStartupWork();
    EXPECT_EQ(MainFormDati().OrgName, QStringLiteral("Koledža"));
    EXPECT_EQ(MainFormDati().OrgRegNrIzglit, "3341");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_ISI").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 1);
}

TEST_F(StartupWork, FailureRollsBackWhatItWrote)
{
    exec("INSERT INTO N_ISI (ISN) VALUES (10)");
    // the semester table cannot take its placeholder: the work fails after the rooms
    exec("ALTER TABLE N_SEMESTRI ADD MUST_HAVE INTEGER NOT NULL");
    // The exception reaches the caller, and the rooms written before the failure are gone as well,
    // so the start-up work stands or falls as one transaction.
    EXPECT_THROW(RunStartupWork(), kv::db::DbError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PRECE").toInt(), 0);
}

class GridLayouts : public SettingsTest {};

// Both views carry the object name grid, so only the window name keeps their layouts apart.
TEST_F(GridLayouts, KeptPerWindowAndIgnoredWhenColumnsChanged)
{
    QStandardItemModel model(0, 3);
    QTableView a, b;
    a.setObjectName("grid");
    b.setObjectName("grid");
    a.setModel(&model);
    b.setModel(&model);
    a.horizontalHeader()->resizeSection(1, 217);
    // moveSection takes visual positions while resizeSection takes the column's own index. Column
    // 2 now stands first, and column 1 keeps its width of 217.
    a.horizontalHeader()->moveSection(2, 0);
    SaveGridColumns(&a, "WindowA");
    b.horizontalHeader()->resizeSection(1, 55);
    SaveGridColumns(&b, "WindowB");

    QTableView c;
    c.setObjectName("grid");
    c.setModel(&model);
    LoadGridColumns(&c, "WindowA");
    EXPECT_EQ(c.horizontalHeader()->sectionSize(1), 217);
    EXPECT_EQ(c.horizontalHeader()->logicalIndex(0), 2);
    // Loading into a view that already shows another layout must replace it: column 1 goes from
    // 217 to 55.
    LoadGridColumns(&c, "WindowB");
    EXPECT_EQ(c.horizontalHeader()->sectionSize(1), 55);

    // The layout of WindowA describes three columns. For a grid of four it must be left aside
    // whole, so column 1 keeps the width it had before loading.
    QStandardItemModel wider(0, 4);
    QTableView d;
    d.setObjectName("grid");
    d.setModel(&wider);
    const int designed = d.horizontalHeader()->sectionSize(1);
    LoadGridColumns(&d, "WindowA");
    EXPECT_EQ(d.horizontalHeader()->sectionSize(1), designed);

    ClearGridLayouts();
    QTableView e;
    e.setObjectName("grid");
    e.setModel(&model);
    LoadGridColumns(&e, "WindowA");
    EXPECT_NE(e.horizontalHeader()->sectionSize(1), 217);
}

// A grid with no layout kept yet (a first start), or with one kept for
// fewer columns than it has now, saves the layout it shows when its window
// ends, unchanged or not: the next start finds it.
TEST_F(GridLayouts, AGridWithoutAFittingLayoutSavesItsOwn)
{
    QStandardItemModel three(0, 3);
    QStandardItemModel four(0, 4);
    for (const bool olderLayout : {false, true}) {
        SCOPED_TRACE(olderLayout ? "a layout of three columns kept" : "nothing kept");
        // Both passes use the same key, so what the first one saved has to go before the second
        // starts.
        kv::settings::kolvara()->remove(QStringLiteral("GridSetup"));
        if (olderLayout) {
            QTableView older;
            older.setObjectName("grid");
            older.setModel(&three);
            older.horizontalHeader()->resizeSection(0, 190);
            SaveGridColumns(&older, "WindowA");
            // The stored text begins with the number of columns, which is how a layout for 3 can
            // be told from a grid of 4.
            ASSERT_TRUE(kv::settings::kolvara()->value("GridSetup/WindowA.grid").toString().startsWith("3|"));
        }
        QTableView g;
        g.setObjectName("grid");
        g.setModel(&four);
        const int designed = g.horizontalHeader()->sectionSize(0);
        LoadGridColumns(&g, "WindowA");
        EXPECT_EQ(g.horizontalHeader()->sectionSize(0), designed);
        // Nothing was changed since loading, yet this save must write, because no layout that fits
        // was found. With a fitting one kept, an untouched grid leaves the stored value alone.
        SaveGridColumns(&g, "WindowA");
        EXPECT_TRUE(kv::settings::kolvara()->value("GridSetup/WindowA.grid").toString().startsWith("4|"));
    }
}

// A grid's layout goes back only when the user changed it since it was
// loaded: the designed columns shown because the settings were refused at
// loading, the program's own fitting, the last column stretching with the
// window, and a layout another program of the user's saved meanwhile never
// go over the one kept.
TEST_F(GridLayouts, SavedOnlyWhenTheUserChangedIt)
{
    QStandardItemModel model(0, 4);
    const auto grid = [&](QTableView& g) {
        g.setObjectName("grid");
        g.setModel(&model);
        g.horizontalHeader()->setStretchLastSection(true); // as the lists' grids
        // A hidden view puts off its layout, so the grid is given a size and shown; otherwise the
        // last column would not follow a later resize.
        g.resize(400, 200);
        g.show();
    };
    const auto valueOf = [](const char* window) {
        return kv::settings::kolvara()->value(QStringLiteral("GridSetup/%1.grid").arg(QLatin1String(window))).toString();
    };
    // the layout kept: the second column 217 wide, the third first; and one
    // another program saves meanwhile
    QString kept, others;
    for (auto [width, value] : {std::pair{217, &kept}, std::pair{55, &others}}) {
        QTableView g;
        grid(g);
        g.horizontalHeader()->resizeSection(1, width);
        g.horizontalHeader()->moveSection(2, 0);
        SaveGridColumns(&g, "Other");
        *value = valueOf("Other");
    }
    // If both texts were equal, a case could not tell a kept layout from one that was overwritten.
    ASSERT_NE(kept, others);
    // Puts the settings back before each case, since the case before may have saved over WindowA.
    const auto keep = [&] {
        auto s = kv::settings::kolvara();
        s->remove("GridSetup/Other");
        s->setValue("GridSetup/WindowA.grid", kept);
        s->setValue("GridSetup/Liels", QString(16 * 1024, u'x')); // past the limit below
    };

    using Change = std::function<void(QTableView&)>;
    const Change none = [](QTableView&) {};
    // Two cases make the same resize of column 0 to 140. Inside AdjustGridColumns it is the
    // program's own and the kept layout stays; done directly on the header it counts as the user's
    // and is saved. The last case shows that a user's change also wins over a layout saved
    // meanwhile.
    const struct {
        const char* name;
        bool refusedAtLoading;
        bool otherSaves;
        Change change;
        QString savedAfter; // empty: the user's layout
    } cases[] = {
        {"loaded and left alone", false, false, none, kept},
        {"loaded, another program saved its own meanwhile", false, true, none, others},
        {"loaded, the window made wider", false, true,
         [](QTableView& g) {
             // Position 3 is the last column on screen, whichever column of the model stands there
             // after the layout moved some.
             const int last = g.horizontalHeader()->logicalIndex(3);
             const int width = g.horizontalHeader()->sectionSize(last);
             g.resize(900, 200);
             // The pending resize has to be handled before the save, or the last column would not
             // have stretched yet and the case would prove nothing.
             QCoreApplication::processEvents();
             EXPECT_GT(g.horizontalHeader()->sectionSize(last), width) << "the last column did not stretch";
         },
         others},
        {"refused when loaded, then given back", true, false, none, kept},
        {"refused when loaded, the columns fitted by the program", true, false,
         [](QTableView& g) { AdjustGridColumns(&g, [&] { g.horizontalHeader()->resizeSection(0, 140); }); }, kept},
        {"refused when loaded, the user widened a column", true, false,
         [](QTableView& g) { g.horizontalHeader()->resizeSection(0, 140); }, {}},
        {"loaded, the user moved a column", false, true, [](QTableView& g) { g.horizontalHeader()->moveSection(3, 1); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keep();
        QTableView g;
        grid(g);
        if (c.refusedAtLoading) {
            // The settings hold 16384 filler characters against a limit of 8192 bytes, so the load
            // is refused and column 0 stays first. The limit lives only in this block, so the save
            // further down meets settings that work again.
            const kv::test::FileSizeLimit limit(8 * 1024);
            ASSERT_TRUE(limit.isSet());
            LoadGridColumns(&g, "WindowA");
            ASSERT_EQ(g.horizontalHeader()->logicalIndex(0), 0) << "the settings were not refused";
        } else {
            LoadGridColumns(&g, "WindowA");
            ASSERT_EQ(g.horizontalHeader()->logicalIndex(0), 2) << "the kept layout was not loaded";
        }
        // Written after loading and before the change, so a save that puts back what was loaded
        // would be caught overwriting it.
        if (c.otherSaves)
            kv::settings::kolvara()->setValue("GridSetup/WindowA.grid", others);
        c.change(g);
        SaveGridColumns(&g, "WindowA");

        const QString saved = valueOf("WindowA");
        if (!c.savedAfter.isEmpty()) {
            EXPECT_EQ(saved, c.savedAfter);
            continue;
        }
        // the user's layout, as a window opened afterwards shows it
        QTableView next;
        grid(next);
        LoadGridColumns(&next, "WindowA");
        for (int v = 0; v < 4; ++v) {
            const int column = g.horizontalHeader()->logicalIndex(v);
            EXPECT_EQ(next.horizontalHeader()->logicalIndex(v), column);
            if (v < 3) { // the last one stretches
                EXPECT_EQ(next.horizontalHeader()->sectionSize(column), g.horizontalHeader()->sectionSize(column));
            }
        }
    }
}

// The layout reset on a settings disk a few pages short, from none to eight
// pages left, by the test's user and by a clerk: what it answers is what the
// file holds afterwards, a refusal with every layout still there, or success
// with none left and the other settings kept.
TEST_F(GridLayouts, TheResetAnswersWhatTheFileHoldsAfterwards)
{
    // The file is written by hand with 40 layouts and one setting outside GridSetup, which must
    // outlive the reset.
    QByteArray before = "[GridSetup]\n";
    for (int i = 0; i < 40; ++i)
        before += "TLogs" + QByteArray::number(i) + ".grdSaraksts=7|AAAA/wAAAAAAAAABAAAA" + QByteArray::number(i) + "\n";
    before += "\n[Password]\nLastUser=ANNA\n";
    // the clerk's folders pass through the test's
    ASSERT_EQ(::chmod(QFile::encodeName(tempPath({})).constData(), 0711), 0);
    QList<uid_t> users{::getuid()};
    if (::getuid() == 0)
        users << 4711;
    for (const uid_t uid : users) {
        SCOPED_TRACE(uid);
        const QString folder = tempPath(QStringLiteral("settings-%1").arg(uid));
        kv::test::SmallDisk disk(folder, 64 * 1024, 0700, uid, uid);
        if (!disk.isMounted())
            GTEST_SKIP() << "mounting a small disk needs root";
        kv::test::setSettingsRoot(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("Kolvara.ini"));
        int refused = 0;
        int deleted = 0;
        for (int freePages = 0; freePages <= 8; ++freePages) {
            SCOPED_TRACE(freePages);
            // The order matters: the filling of the last round goes first, then the file is
            // written whole, and only then is the disk filled again. That way only the reset meets
            // the shortage.
            disk.release();
            ASSERT_TRUE(kv::settings::writePrivateFile(file, before));
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid, uid), 0);
            ASSERT_TRUE(disk.fill(freePages));
            // The reset runs in a process of the given user, and its exit code carries the answer:
            // 1 when ClearGridLayouts answers true, which means a refusal, and 0 when the layouts
            // were deleted.
            const int code = kv::test::forkAs(uid, [] { return ClearGridLayouts() ? 1 : 0; });
            disk.release();
            if (code == 1) {
                EXPECT_EQ(kv::test::fileBytes(file), before) << "told that nothing was deleted, yet the file changed";
                ++refused;
                continue;
            }
            // Any other code means that the child did not end with an answer.
            ASSERT_EQ(code, 0);
            const QSettings read(file, QSettings::IniFormat);
            EXPECT_FALSE(read.childGroups().contains(QStringLiteral("GridSetup"))) << "told that the layouts were deleted";
            EXPECT_EQ(read.value(QStringLiteral("Password/LastUser")).toString(), QStringLiteral("ANNA"));
            ++deleted;
        }
        // Both outcomes have to occur between 0 and 8 free pages; otherwise one of the two
        // branches above was never checked.
        EXPECT_GT(refused, 0) << "the disk never refused the reset";
        EXPECT_GT(deleted, 0) << "the layouts were never deleted";
    }
    kv::test::setSettingsRoot({});
}
