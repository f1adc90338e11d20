/*
 * Runs the e-learning rules against the fixture's database: composing a test from a topic's
 * questions, taking it and grading it, and keeping the Moodle password sealed. Writes go through
 * committed(), and the results are then read back through the session's transaction or straight
 * from the tables. The attempt test follows one chain, in which the stored answers feed the
 * summary, the printouts and the grade, so its steps depend on their order. The Moodle tests
 * switch the settings root to play several workstations on one database, because the key file
 * belongs to the root while the sealed password is in the table.
 */
#include "ElearningFixture.h"

#include "core/MyProcAccess.h"
#include "platform/settings/ProtectedText.h"
#include "elearning/Attempts.h"
#include "elearning/Grants.h"
#include "elearning/Lookups.h"
#include "elearning/Moodle.h"
#include "elearning/Results.h"
#include "elearning/TMoodleExchange.h"
#include "platform/settings/Settings.h"
#include "support/ProgramSeams.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSet>

using namespace kv::elearning;

namespace {
// Handed to ComposeTest as its picker, so the draw does not depend on chance.
int firstFree(int n) { return n - 1; } // always the last entry still in the pool
} // namespace

TEST_F(ElearningTest, CompositionDrawsDistinctEntriesWithTheirOwnOptions)
{
    logIn("SKOLOTĀJS", 3);
    const int a = addTest("A");
    const int b = addTest("B");
    const int gone = addTest("Dzēstais", 0, 1);
    const int elsewhere = addTest("Cita tēma", otherTopic);
    addQuestion(a, "Q1", "x\r\ny", 1);
    addQuestion(b, "Q1", "x\r\ny", 1);          // the same entry again
    addQuestion(a, "Q2", "p\r\nq", 2);
    addQuestion(b, "Q2", "r\r\ns", 2);          // same text and number, other options: its own entry
    addQuestion(a, "Q3", "m\r\nn", 1, 1);       // deleted question
    addQuestion(gone, "Q4", "m\r\nn", 1);       // question of a deleted test
    addQuestion(elsewhere, "Q5", "m\r\nn", 1);  // other topic
    // pool: Q1, Q2 (p q), Q2 (r s) = 3 entries

    struct Case {
        // The order of the cases matters: the log count checked at 3 includes the two rows written
        // by the case before it.
        int count;
        Composition result;
        int added;
    } cases[] = {{0, Composition::NothingAsked, 0}, {-2, Composition::NothingAsked, 0},
                 {4, Composition::PoolTooSmall, 0}, {2, Composition::Done, 2}, {3, Composition::Done, 3}};
    for (const Case& c : cases) {
        // Each case needs a fresh test, since one that already has questions is refused. The
        // questions copied into an earlier one repeat the text, options and answer of existing
        // entries, so the pool stays at 3.
        const int test = addTest("Jauns");
        // Starting at -1 shows that a refused composition sets the count to 0 itself.
        int added = -1;
        const Composition r = committed([&](kv::db::Transaction& tr) { return ComposeTest(tr, test, c.count, firstFree, &added); });
        EXPECT_EQ(r, c.result) << c.count;
        EXPECT_EQ(added, c.added);
        const auto rs = kv::db::Query::select(kv::core::sessionTransaction(),
            "SELECT JAUTAJUMS, ATBILDES, PAREIZAATBILDE FROM O_TEST_DT WHERE ISTESTS_HD = :T ORDER BY ISN", {{"T", test}});
        ASSERT_EQ(rs.size(), c.added);
        // Taking all 3 entries makes the outcome independent of the draw. They are compared as a
        // set because the order is not part of the rule, and three rows giving three members
        // proves that none was drawn twice.
        if (c.count == 3) {
            QSet<QString> entries;
            for (const auto& row : rs.rows)
                entries.insert(row[0].toString() + "/" + row[1].toString() + "/" + row[2].toString());
            EXPECT_EQ(entries, QSet<QString>({"Q1/x\r\ny/1", "Q2/p\r\nq/2", "Q2/r\r\ns/2"}));
            EXPECT_EQ(logRows("O_TEST_DT").size(), 3 + 2); // one log row per question of the two compositions
        }
        // a second composition of the same test is refused
        if (c.added > 0) {
            // One question would be available in the pool, so the refusal can only come from those
            // the test already has.
            EXPECT_EQ(committed([&](kv::db::Transaction& tr) { return ComposeTest(tr, test, 1, firstFree); }),
                      Composition::HasQuestions);
        }
    }
    EXPECT_EQ(ComposeTest(kv::core::sessionTransaction(), 0, 1, firstFree), Composition::NoTest);

    // all or nothing: a failure in the middle leaves no question behind
    const int test = addTest("Pusē");
    // The second of three draws throws. The exception must pass through committed() and leave no
    // rows, whether or not the first question had been written by then.
    int calls = 0;
    EXPECT_ANY_THROW(committed([&](kv::db::Transaction& tr) {
        return ComposeTest(tr, test, 3, [&](int n) {
            if (++calls == 2)
                throw std::runtime_error("izlozes kļūda");
            return n - 1;
        });
    }));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_TEST_DT WHERE ISTESTS_HD = :T", {{"T", test}}).toInt(), 0);

    // Surrounding blanks are accepted, but "2x" is refused as a whole and not read as 2. Unusable
    // text becomes 0, which ComposeTest answers with NothingAsked.
    for (const auto& [typed, n] : std::initializer_list<std::pair<const char*, int>>{{" 5 ", 5}, {"abc", 0}, {"0", 0}, {"", 0}, {"2x", 0}})
        EXPECT_EQ(ParseQuestionCount(typed), n) << typed;
}

TEST_F(ElearningTest, TakingATestAndItsResults)
{
    const int student = logIn("JĀNIS");
    const int studentRow = insertRow("INSERT INTO N_STUDENTS (VARDS, UZVARDS) VALUES ('Jānis', 'Bērziņš') RETURNING ISN");
    // The link from user to student row gives the printout its name: it shows "Jānis Bērziņš", not
    // the login "JĀNIS".
    exec("UPDATE N_USER SET ISSTUDENTS = :S WHERE ISN = :U", {{"S", studentRow}, {"U", student}});
    const int test = addTest("Algebras tests");
    const int deletedTest = addTest("Vecais", 0, 1);
    // The last argument is the right option counted from 1, so 2 means "4". The questions below
    // split their options by a bare line feed or end with a line break, and neither may produce an
    // extra or empty option.
    const int q1 = addQuestion(test, "2+2", "3\r\n4\r\n5", 2);
    addQuestion(test, "3+3", "6\n7", 1);
    addQuestion(test, "Atmestais", "a", 1, 1);
    addQuestion(test, "4+4", "8\r\n9\r\n", 1);
    grant(student, test, 0, 0, 0, 10);
    // The deleted test is granted too, so its absence from the offer comes from the deletion and
    // not from a missing grant.
    grant(student, deletedTest, 0, 0, 0, 10);

    const KeyedTexts offered = LiveTitles(kv::core::sessionTransaction(), tables::Tests(),
                                          kv::core::AccessibleTestsOrMaterials(kv::core::AccessTests));
    ASSERT_EQ(offered.size(), 1); // the deleted test is not offered
    EXPECT_EQ(offered.first().first, test);

    const QDateTime stamp(today, QTime(14, 5, 7, 123));
    const Attempt a = committed([&](kv::db::Transaction& tr) { return StartAttempt(tr, student, test, stamp); });
    ASSERT_EQ(a.questions.size(), 3);
    EXPECT_EQ(a.questions[0].question, "2+2");
    EXPECT_EQ(a.questions[1].options, QStringList({"6", "7"}));
    EXPECT_EQ(a.questions[2].options, QStringList({"8", "9"}));
    // Starting the attempt already writes a result row for the question, with -1 until an answer
    // is stored.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_TEST_RESULT WHERE ATBILDE = -1 AND ISTESTS_DT = :Q", {{"Q", q1}}).toInt(), 1);
    // Option 1 is right for the third question, so if the call with the foreign student key were
    // to write its answer, the summary below would show 3 right instead of 2. The stored 0 counts
    // as wrong.
    committed([&](kv::db::Transaction& tr) {
        EXPECT_TRUE(StoreAnswer(tr, student, a.questions[0].resultKey, 2)); // right
        EXPECT_TRUE(StoreAnswer(tr, student, a.questions[1].resultKey, 1)); // right
        EXPECT_TRUE(StoreAnswer(tr, student, a.questions[2].resultKey, 0)); // confirmed without a choice
        EXPECT_FALSE(StoreAnswer(tr, student + 1000, a.questions[2].resultKey, 1)); // not someone else's row
    });
    EXPECT_EQ(StartAttempt(kv::core::sessionTransaction(), student, deletedTest, stamp).questions.size(), 0);

    // the attempt was on the period's last day, in the afternoon: it counts
    ResultQuery q{today.addDays(-30), today, topic};
    const kv::db::RowSet summary = SummaryRows(kv::core::sessionTransaction(), q);
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary.value(0, "PAREIZI_SKAITS").toInt(), 2);
    EXPECT_EQ(summary.value(0, "NEPAREIZI_SKAITS").toInt(), 1);

    // the laid-out printouts: 2 of 3 gives 7 in both
    auto texts = [](kv::report::Printout& p, const QString& name) {
        QStringList out;
        const kv::report::LayoutResult r = p.layout();
        EXPECT_TRUE(r.ok());
        for (const auto& page : r.document.pages)
            for (const auto* item : page.findAllNamed(name))
                out << item->text;
        return out;
    };
    TPrTestuRezSummara sum;
    sum.Query = q;
    EXPECT_EQ(texts(sum, "Atzime"), QStringList({"7"}));
    EXPECT_EQ(texts(sum, "Students"), QStringList({"Jānis Bērziņš"}));
    TPrTestuRezIzversta detail;
    detail.Query = q;
    EXPECT_EQ(texts(detail, "Atzime"), QStringList({"7"}));
    EXPECT_EQ(texts(detail, "PareiziNepareizi"), QStringList({"+", "+", "-"}));
    TPrTestuRezJautajumuStat stat;
    stat.Query = q;
    // Each text is right / wrong answers for one question, here from a single attempt.
    EXPECT_EQ(texts(stat, "Skaits"), QStringList({"1 / 0", "1 / 0", "0 / 1"}));
    // Ending the period a day earlier leaves the attempt out. The same printout object is used
    // again, so it has to fetch its rows anew for each layout.
    ResultQuery before{today.addDays(-30), today.addDays(-1), topic};
    sum.Query = before;
    EXPECT_EQ(texts(sum, "Atzime"), QStringList());

    // one grade rule, halves away from zero; no rows gives no grade
    struct G {
        // The grade is the share of right answers on a scale of 10: 2 of 3 is 6.67 and gives 7, 1
        // of 4 is 2.5 and gives 3, 1 of 3 is 3.33 and gives 3. A total of 0 gives -1, which keeps
        // it apart from the real grade 0.
        int correct, total, grade;
    } grades[] = {{2, 3, 7}, {1, 4, 3}, {0, 5, 0}, {3, 3, 10}, {1, 3, 3}, {0, 0, -1}};
    for (const G& g : grades)
        EXPECT_EQ(AttemptGrade(g.correct, g.total), g.grade) << g.correct << "/" << g.total;
}

TEST_F(ElearningTest, MoodlePasswordIsSealedForTheWholeInstallation)
{
    // The statements on N_ISI below have no WHERE, so they count on the table holding a single
    // row.
    ensureRow("N_ISI", 1);
    // Reads the current credentials and saves over them in one transaction, so the values compared
    // are those stored at that moment.
    auto save = [](const QString& user, const QString& password) {
        return committed([&](kv::db::Transaction& tr) {
            return SaveMoodleChanges(tr, ReadMoodleCredentials(tr), user, password);
        });
    };
    EXPECT_EQ(save("moodle_db", "Slepens#1"), MoodleSave::Saved);
    const QString stored = scalar("SELECT MOODLE_PASWORD FROM N_ISI").toString();
    EXPECT_TRUE(stored.startsWith("kvs1:"));
    EXPECT_FALSE(stored.contains("Slepens"));
    EXPECT_EQ(ReadMoodleCredentials(kv::core::sessionTransaction()).password, "Slepens#1");

    // a second workstation: its own settings folder with the installation's key file
    const QString keyFile = kv::settings::secretKeyFile();
    const QString second = tempPath("second-workstation");
    QDir().mkpath(second);
    kv::test::setSettingsRoot(second);
    EXPECT_FALSE(ReadMoodleCredentials(kv::core::sessionTransaction()).passwordReadable); // no key yet
    // QFile::copy does not overwrite, so this also requires that the failed read above has not
    // created a key file of its own.
    ASSERT_TRUE(QFile::copy(keyFile, kv::settings::secretKeyFile()));
    const MoodleCredentials there = ReadMoodleCredentials(kv::core::sessionTransaction());
    EXPECT_TRUE(there.passwordReadable);
    EXPECT_EQ(there.userName, "moodle_db");
    EXPECT_EQ(there.password, "Slepens#1");

    // an older clear value is read as it is and sealed by the next save, changed or not
    exec("UPDATE N_ISI SET MOODLE_PASWORD = 'vecais'");
    EXPECT_EQ(ReadMoodleCredentials(kv::core::sessionTransaction()).password, "vecais");
    EXPECT_EQ(save("moodle_db", "vecais"), MoodleSave::Saved);
    EXPECT_TRUE(scalar("SELECT MOODLE_PASWORD FROM N_ISI").toString().startsWith("kvs1:"));
    EXPECT_EQ(ReadMoodleCredentials(kv::core::sessionTransaction()).password, "vecais");
    // The same values gave Saved just before, because the stored password was still clear; now
    // that it is sealed there is nothing left to write.
    EXPECT_EQ(save("moodle_db", "vecais"), MoodleSave::Unchanged);
    // an empty password is saved as empty
    EXPECT_EQ(save("moodle_db", ""), MoodleSave::Saved);
    EXPECT_EQ(ReadMoodleCredentials(kv::core::sessionTransaction()).password, "");
}

TEST_F(ElearningTest, AWorkstationWithoutTheKeyLeavesTheMoodlePasswordAlone)
{
    logIn("ADMIN");
    ensureRow("N_ISI", 1);
    committed([](kv::db::Transaction& tr) { SaveMoodleChanges(tr, ReadMoodleCredentials(tr), "moodle_db", "Slepens#1"); });
    const QString sealed = scalar("SELECT MOODLE_PASWORD FROM N_ISI").toString();
    // Must be the root the password was sealed under, since each case returns to it to read the
    // password back.
    const QString firstRoot = tempPath("settings");
    const QString keyless = tempPath("keyless-workstation");
    QDir().mkpath(keyless);

    struct Case {
        const char* what;
        QString userName;  // typed over what the window shows
        QString password;  // typed; empty: the field left as shown
        QString storedUser;
        bool passwordKept;
    } cases[] = {
        {"opened and closed", {}, {}, "moodle_db", true},
        {"only the user name changed", "moodle_jauns", {}, "moodle_jauns", true},
    };
    for (const Case& c : cases) {
        // The previous case ended on the root with the key, so the keyless one is set again before
        // the window is made.
        kv::test::setSettingsRoot(keyless);
        {
            TMoodleExchange w;
            w.show();
            EXPECT_TRUE(prompts.lastMessage().startsWith("Moodle paroli šajā darbstacijā nevar nolasīt")) << c.what;
            // The field is empty although a password is stored, so closing must not take the empty
            // field for a password the user has cleared.
            EXPECT_EQ(w.password()->text(), "") << c.what;
            if (!c.userName.isEmpty())
                w.userName()->setText(c.userName);
            w.btCloseClick();
            EXPECT_FALSE(w.isVisible()) << c.what;
        }
        EXPECT_EQ(scalar("SELECT MOODLE_USERNAME FROM N_ISI").toString(), c.storedUser) << c.what;
        // Comparing the sealed text itself shows that the column was left untouched, not merely
        // that it still holds some password.
        EXPECT_EQ(scalar("SELECT MOODLE_PASWORD FROM N_ISI").toString() == sealed, c.passwordKept) << c.what;
        // the workstation with the key still reads it
        kv::test::setSettingsRoot(firstRoot);
        EXPECT_EQ(ReadMoodleCredentials(kv::core::sessionTransaction()).password, "Slepens#1") << c.what;
    }

    // another workstation saved the settings while this window was open: told, nothing overwritten
    TMoodleExchange w;
    w.show();
    // The change has to come after show(), when the window has already loaded the old name;
    // otherwise there would be no conflict to detect.
    exec("UPDATE N_ISI SET MOODLE_USERNAME = 'cits'");
    w.userName()->setText("mans");
    w.btCloseClick();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(prompts.lastMessage().startsWith("Kamēr labojāt, Moodle iestatījumus saglabāja cits lietotājs"));
    EXPECT_EQ(scalar("SELECT MOODLE_USERNAME FROM N_ISI").toString(), "cits");
    // The window stays open with the other user's value loaded, so the typed "mans" is gone from
    // the field and was not stored.
    EXPECT_EQ(w.userName()->text(), "cits");
}
