// The teacher register: active and inactive teachers, the CSV import, the
// teacher card and its blocked teaching times as the timetable reads them.
#include "MasterDataFixture.h"

#include "core/MyProcUnavailable.h"
#include "core/Rights.h"
#include "masterdata/BlockedTimes.h"
#include "masterdata/TPasniedzejiKlasif.h"
#include "masterdata/TeacherImport.h"
#include "masterdata/Tn_pasniedzejs.h"
#include "platform/clock/Clock.h"
#include "platform/codepage/Cp1257.h"
#include "platform/settings/Settings.h"
#include "support/DateInputs.h"
#include "support/Workstation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include "core/ui/DateField.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>

using namespace kv::masterdata;

namespace {

QString fixture(const char* name)
{
    return kv::test::fixturePath(QStringLiteral("masterdata/") + name);
}

// The expectations below lean on two things set here: today is 10 March 2025, and one N_ISI row
// gives exactly two lesson times. Changing either one shifts the results for active teachers,
// two-digit years and the card's list of times.
class Teachers : public kv::test::MasterDataTest {
protected:
    // The base set-up comes first because the insert below goes through its exec(). In the lesson
    // times the digits after the point are minutes, so 10.3 stands for 10.30 and 12.1 for 12.10.
    void SetUp() override
    {
        MasterDataTest::SetUp();
        kv::clock::setFixed(QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        // lesson times 9.00-10.30 and 10.40-12.10
        exec("INSERT INTO N_ISI (ISN, LAIKS1_NO, LAIKS1_LIDZ, LAIKS2_NO, LAIKS2_LIDZ) VALUES (10, 9, 10.3, 10.4, 12.1)");
    }
    // Reads the keys back row by row as the grid holds them, so comparing with a QList checks both
    // which teachers are listed and in what order.
    QList<int> listed(TPasniedzejiKlasif& w)
    {
        QList<int> keys;
        for (int r = 0; r < w.grid()->count(); ++r)
            keys << w.grid()->rows()->keyOf(w.grid()->rows()->index(r, 0));
        return keys;
    }
};

TEST_F(Teachers, ATeacherLeavingTodayIsStillActive)
{
    const int none = addTeacher("Anna", "Bērziņa");
    const int today = addTeacher("Dace", "Cīrule", {}, QDate(2025, 3, 10));
    const int yesterday = addTeacher("Ēriks", "Dālbergs", {}, QDate(2025, 3, 9));
    const int tomorrow = addTeacher("Guna", "Zariņa", {}, QDate(2025, 3, 11));
    TPasniedzejiKlasif w;
    w.show();
    EXPECT_EQ(listed(w), (QList<int>{none, today, tomorrow})); // by surname, Latvian order
    w.setFilter(TeacherFilter::Inactive);
    EXPECT_EQ(listed(w), QList<int>{yesterday});
    w.setFilter(TeacherFilter::All);
    EXPECT_EQ(listed(w), (QList<int>{none, today, yesterday, tomorrow}));
}

// A match on the surname beats one on the first name, and that beats the personal code. "A"
// therefore finds Alksne although Andris also begins with it, while "An" fits no surname and falls
// through to Andris. Case is ignored for Latvian letters too: "bē" and "BĒRZ" both find Bērziņa.
TEST_F(Teachers, QuickSearchTriesSurnameThenNameThenPersonalCode)
{
    const int a = addTeacher("Zane", "Alksne", "111111-11111");
    const int b = addTeacher("Ilze", "Bērziņa", "222222-22222");
    const int c = addTeacher("Andris", "Cālis", "333333-33333");
    TPasniedzejiKlasif w;
    w.show();
    struct Case {
        const char* typed;
        int key;
    } cases[] = {{"Bē", b}, {"Za", a}, {"3333", c}, {"A", a}, {"An", c}, {"bē", b}, {"BĒRZ", b}, {"cā", c}, {"zA", a}};
    for (const Case& k : cases) {
        // Emptied first, so that each case starts a search of its own instead of adding to the
        // text of the one before.
        w.searchField()->clear();
        kv::test::typeText(w.searchField(), QString::fromUtf8(k.typed));
        EXPECT_EQ(w.grid()->currentKey(), k.key) << k.typed;
    }
}

// The eight outcomes in the file are three imported, two skipped and three refused. The refusals
// come in line order, and each one quotes its line and names the field at fault.
TEST_F(Teachers, TheImportTakesGoodLinesAndReportsEveryOtherOne)
{
    addTeacher("Esošais", "Skolotājs", "060600-66666"); // line 8's code is known already
    kv::ui::NullProgress progress;
    const TeacherImportReport r = ImportTeachersFile(fixture("teachers.csv"), progress);
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.skipped, 2);
    // An assertion rather than an expectation, because the lines below index into the list. The
    // message shows the first refusal only when there is one, so a failure with an empty list does
    // not itself crash.
    ASSERT_EQ(r.refused.size(), 3) << (r.refused.isEmpty() ? std::string() : r.refused[0].text.toStdString());
    EXPECT_EQ(r.refused[0].line, 3);
    EXPECT_EQ(r.refused[0].text, "\"030390-33333;Pēteris;Šmits;Asi\": Nav korekts pieņemšanas datums (5. lauks)");
    EXPECT_EQ(r.refused[1].line, 6);
    EXPECT_TRUE(r.refused[1].text.endsWith("\": Nav korekts dzimšanas datums (10. lauks)")) << r.refused[1].text.toStdString();
    EXPECT_EQ(r.refused[2].line, 7);
    EXPECT_TRUE(kv::ui::ImportReportText(r, TeacherImportWording()).contains("3. rinda: \"030390-33333;Pēteris;Šmits;Asi\": Nav korekts pieņemšanas datums"));
    EXPECT_TRUE(kv::ui::ImportReportText(r, TeacherImportWording()).startsWith("Importēti pasniedzēji: 3\nJau reģistrēti (izlaisti): 2"));

    const auto row = kv::db::Query::select(kv::core::sessionTransaction(),
        "SELECT ISN, VARDS, UZVARDS, AKADEM_AMATS, SAK_DAT, BEIG_DAT, BEIG_IEMESLS, ZINGRADSGNOS, ZINGRADSINOS, DZIMS_DAT, "
        "ISUSER_NEW FROM N_PASNIEDZEJS WHERE PERS_KODS = '010170-11111'");
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.value(0, "UZVARDS").toString(), "Bērziņš"); // code page 1257 read
    EXPECT_EQ(row.value(0, "SAK_DAT").toDate(), QDate(2010, 9, 1));
    EXPECT_EQ(row.value(0, "BEIG_DAT").toDate(), QDate(2020, 8, 31));
    EXPECT_EQ(row.value(0, "BEIG_IEMESLS").toString(), "Aizgāja pensijā");
    EXPECT_EQ(row.value(0, "DZIMS_DAT").toDate(), QDate(1970, 1, 1));
    EXPECT_EQ(row.value(0, "ISUSER_NEW").toInt(), 1);
    // a teacher without an end date is imported, and active
    EXPECT_FALSE(scalar("SELECT BEIG_DAT FROM N_PASNIEDZEJS WHERE PERS_KODS = '020280-22222'").isValid());
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PASNIEDZEJS WHERE PERS_KODS = '030390-33333'"), 1); // the corrected line
    // one "J" row per imported teacher, with its key and the note
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'J' AND BAZE = 'N_PASNIEDZEJS' AND PIEZIMES = 'No CSV'"), 3);
    // The log's NUMURS holds the first ten characters of first name and surname, so "Jānis
    // Bērziņš" becomes "Jānis Bērz". Here count() simply fetches the integer ISN_BAZE, which must
    // be the key of the imported teacher.
    EXPECT_EQ(count("SELECT ISN_BAZE FROM O_OPERACIJAS WHERE NUMURS = 'Jānis Bērz'"), row.value(0, "ISN").toInt());

    // a second run adds nothing; the refused line 3 now meets its corrected twin
    const TeacherImportReport again = ImportTeachersFile(fixture("teachers.csv"), progress);
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(again.skipped, 6);
    EXPECT_EQ(again.refused.size(), 2);
    // Three imported teachers, the one added at the start, and one row that the table holds before
    // the test adds any.
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PASNIEDZEJS"), 5);
}

// A refusal is confined to its own line: the lines before and after it are still stored. The third
// field, the surname, may have 200 characters and gets 250 here.
TEST_F(Teachers, ARefusedLineLeavesNothingAndCancelKeepsWhatCameBefore)
{
    // the second line is too long for its column: it alone is refused
    const QString text = QStringLiteral("1;Aija;Ābele;;01.09.2020;;\n2;Baiba;%1;;01.09.2020;;\n3;Cilda;Cīrule;;01.09.2020;;\n")
                             .arg(QString(250, u'X'));
    kv::ui::NullProgress progress;
    const TeacherImportReport r = ImportTeachers(text, progress);
    EXPECT_EQ(r.imported, 2);
    ASSERT_EQ(r.refused.size(), 1);
    EXPECT_EQ(r.refused[0].line, 2);
    EXPECT_TRUE(r.refused[0].text.endsWith("3. lauks garāks par 200 zīmēm")) << r.refused[0].text.toStdString();
    // One log row for each stored teacher. The refused line must not leave a log entry without a
    // teacher behind it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS"), 2);

    // A progress display that agrees to go on n times and then asks to stop, which stands in for a
    // user pressing cancel partway through.
    struct CancelAfter : kv::ui::Progress {
        int left;
        explicit CancelAfter(int n) : left(n) {}
        void start(int) override {}
        // With left at 1 the first call compares 1 > 0 and goes on, and the second compares 0 > 0
        // and stops. One of the two lines is therefore stored.
        bool step(const QString&) override { return left-- > 0; }
    } cancel(1);
    // These lines end after the fifth field, so the later fields may be left out altogether, not
    // just left empty.
    const TeacherImportReport c = ImportTeachers("4;Dina;Dūre;;01.09.2020\n5;Egils;Eglītis;;01.09.2020\n", cancel);
    EXPECT_TRUE(c.cancelled);
    EXPECT_EQ(c.imported, 1);
    EXPECT_TRUE(kv::ui::ImportReportText(c, TeacherImportWording()).contains("Imports pārtraukts"));
}

// The mark has to be dropped as well as recognised. If it stayed in the text it would become part
// of the first field, and the look-up by personal code '7' would find nothing.
TEST_F(Teachers, TheImportReadsAFileWithAByteOrderMarkAsUnicode)
{
    const QString path = tempPath("utf8.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written apart from the text because these are raw bytes, the UTF-8 form of U+FEFF, and must
    // come at the very start of the file.
    f.write("\xEF\xBB\xBF");
    f.write(QStringLiteral("7;Ģirts;Ķēniņš;;01.09.2020;;\n").toUtf8());
    f.close();
    kv::ui::NullProgress progress;
    EXPECT_EQ(ImportTeachersFile(path, progress).imported, 1);
    EXPECT_EQ(scalar("SELECT UZVARDS FROM N_PASNIEDZEJS WHERE PERS_KODS = '7'").toString(), "Ķēniņš");
}

// Each case holds the same two good lines, so two imports are expected whatever the encoding, the
// line ends or the bad line put in front of them.
TEST_F(Teachers, ImportFilesAsOtherProgramsWriteThemAndLinesThatAreNoTeachers)
{
    const QStringList good = {"11;Ģirts;Ķēniņš;;01.09.2020;;", "12;Žanis;Čakste;;01.09.2020;;"};
    // The bytes are given raw, since encoding and line ends are what is being tested. Refusals are
    // compared by their ending, which is the reason, because the text begins with the quoted line.
    // A line of NUL bytes counts as empty and is not refused, while "#####;;;@@@" has content but
    // nothing in the second and third fields, so it is refused for the missing name.
    const struct {
        const char* what;
        QByteArray bytes;
        int imported;
        int empty;
        QStringList refused; // each refused line's text ends so
    } cases[] = {
        {"code page 1257 with CR-only line ends", kv::cp1257::encode(good.join("\r") + "\r"), 2, 0, {}},
        {"UTF-8 without a byte-order mark", good.join("\n").toUtf8(), 2, 0, {}},
        {"a character outside code page 1257 refuses only its line",
         ("1Ё;Jo;Kods;;01.09.2020\n" + good.join("\n")).toUtf8(), 2, 0, {"1. laukā ir zīme \"Ё\", ko datu bāzē nevar saglabāt (tās nav kodu tabulā 1257)"}},
        {"a second byte-order mark refuses only its line, named so it can be seen",
         "\xEF\xBB\xBF\xEF\xBB\xBF" + ("1;Jo;Kods;;01.09.2020\n" + good.join("\n")).toUtf8(), 2, 0,
         {"1. laukā ir neredzama zīme U+FEFF (baitu secības zīme), ko datu bāzē nevar saglabāt (tās nav kodu tabulā 1257)"}},
        {"a line of NUL bytes and a line without any name",
         QByteArray(30, '\0') + "\r\n#####;;;@@@\r\n" + kv::cp1257::encode(good.join("\r\n")), 2, 1,
         {"Nav norādīts vārds vai uzvārds"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both good teachers and the log are cleared before each case. Otherwise the second case
        // would find the two already registered and skip them.
        exec("DELETE FROM O_OPERACIJAS");
        exec("DELETE FROM N_PASNIEDZEJS WHERE UZVARDS IN ('Ķēniņš', 'Čakste')");
        const QString path = tempPath("pasniedzeji.csv");
        QFile f(path);
        // The cases share one path, so the file is truncated; the tail of a longer earlier case
        // would otherwise stay at its end.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        kv::ui::NullProgress progress;
        const TeacherImportReport r = ImportTeachersFile(path, progress);
        EXPECT_EQ(r.imported, c.imported);
        EXPECT_EQ(r.emptyLines, c.empty);
        // The sizes must agree before the loop indexes both lists. A failure here ends the whole
        // test, not just this case.
        ASSERT_EQ(r.refused.size(), c.refused.size());
        for (int i = 0; i < r.refused.size(); ++i)
            EXPECT_TRUE(r.refused[i].text.endsWith(c.refused[i])) << r.refused[i].text.toStdString();
        // Counting by the exact Latvian spelling shows that the bytes were decoded properly. A
        // wrong code page would still import two lines, but under garbled surnames.
        EXPECT_EQ(count("SELECT COUNT(*) FROM N_PASNIEDZEJS WHERE UZVARDS IN ('Ķēniņš', 'Čakste')"), 2);
    }
}

// Without a personal code a teacher is recognised by name and date of birth, the tenth field. The
// two lines for Aija Ābele differ only there and make two teachers. The line for Bruno has no date
// of birth and must still be recognised on the second run.
TEST_F(Teachers, ReimportingTeachersWithoutAPersonalCodeAddsNothing)
{
    // two people of one name, told apart by the date of birth
    const QString text = QStringLiteral(";Aija;Ābele;;01.09.2020;;;;;01.02.1980\n"
                                        ";Aija;Ābele;;01.09.2020;;;;;02.03.1985\n"
                                        ";Bruno;Bērziņš;;01.09.2020;;\n");
    addTeacher("Bruno", "Bērziņš", "070707-77777"); // the same name with a code is someone else
    kv::ui::NullProgress progress;
    const TeacherImportReport first = ImportTeachers(text, progress);
    EXPECT_EQ(first.imported, 3);
    EXPECT_EQ(first.skipped, 0);
    const TeacherImportReport again = ImportTeachers(text, progress);
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(again.skipped, 3);
    EXPECT_TRUE(again.refused.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PASNIEDZEJS WHERE UZVARDS = 'Ābele'"), 2);
    // The Bruno with a code who was added beforehand and the one without a code from the file. The
    // second run adds no third.
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PASNIEDZEJS WHERE UZVARDS = 'Bērziņš'"), 2);
}

TEST_F(Teachers, AFileNamingATeacherTwiceStoresHimOnce)
{
    // the lines are committed together: the second look-up must see the first line's teacher
    const QString text = QStringLiteral("1;Aija;Ābele;;01.09.2020;;\n"
                                        ";Bruno;Bērziņš;;01.09.2020;;;;;01.02.1980\n"
                                        "1;Aija;Ābele;;01.09.2021;;\n"
                                        ";Bruno;Bērziņš;;01.09.2021;;;;;01.02.1980\n");
    kv::ui::NullProgress progress;
    const TeacherImportReport r = ImportTeachers(text, progress);
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PASNIEDZEJS WHERE UZVARDS IN ('Ābele', 'Bērziņš')"), 2);
    // The report's keys list the stored teachers; the skipped lines add none.
    EXPECT_EQ(r.keys.size(), 2);
}

// A file that cannot be opened is not a refused line. The report carries the reason in fileError,
// and the text shown is that message alone, without counts or line numbers.
TEST_F(Teachers, FileThatCannotBeOpenedSaysSo)
{
    kv::ui::NullProgress progress;
    const TeacherImportReport r = ImportTeachersFile(tempPath("nav.csv"), progress);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_TRUE(kv::ui::ImportReportText(r, TeacherImportWording()).startsWith("Failu " + tempPath("nav.csv") + " nevar atvērt: "))
        << kv::ui::ImportReportText(r, TeacherImportWording()).toStdString();
    EXPECT_EQ(kv::ui::ImportReportText(r, TeacherImportWording()), r.fileError);
    EXPECT_FALSE(kv::ui::ImportReportText(r, TeacherImportWording()).contains("rinda"));
}

// The prompts object answers the window's questions from queues: a path pushed to prompts.files is
// what the file dialog would have returned, and it is taken off the queue when the window asks.
TEST_F(Teachers, TheWindowsImportRemembersTheFileAndReports)
{
    TPasniedzejiKlasif w;
    w.show();
    EXPECT_EQ(w.importAction()->text(), "Pasniedzēju imports no CSV faila");
    EXPECT_TRUE(w.importAction()->isEnabled());
    prompts.files.push_back(fixture("teachers.csv"));
    w.importCsv();
    EXPECT_EQ(kv::settings::kolvara()->value("PasnKlasif/PasniedzejiCSV").toString(), fixture("teachers.csv"));
    EXPECT_TRUE(prompts.lastMessage().contains("Importēti pasniedzēji: 4"));
    // The file also brings in teachers who have already left, such as one with an end date in
    // 2020, so the active list alone would not show all four.
    w.setFilter(TeacherFilter::All);
    EXPECT_EQ(w.grid()->count(), 4);

    asUser("04_TTFT"); // no new right: no import
    // Hidden and shown again so that the actions are checked on a fresh showing under the new
    // user.
    w.hide();
    w.show();
    EXPECT_FALSE(w.importAction()->isEnabled());
    EXPECT_FALSE(w.newAction()->isEnabled());
    prompts.files.push_back(fixture("teachers.csv"));
    // Called directly, past the disabled action, so importCsv() has to check the right itself. The
    // path still waiting in the queue proves that it stopped before asking for a file.
    w.importCsv();
    EXPECT_EQ(prompts.files.size(), 1u); // not even asked
}

// EditKey tells prepare() what to open: 0 a new teacher, a key that teacher, and a negative key a
// copy of him. It has to be set before each prepare(), and after a successful trySave() it holds
// the key of the stored record.
TEST_F(Teachers, TheCardSavesNewCopiesAndLogs)
{
    Tn_pasniedzejs card;
    card.EditKey = 0;
    ASSERT_TRUE(card.prepare());
    // Cleared so that lastMessage() below can only come from the attempts to save.
    prompts.messages.clear();
    // The checks run in a fixed order and stop at the first failure: first name, surname, then
    // dates. Each attempt below mends one fault to reach the next.
    EXPECT_FALSE(card.trySave());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts vārds !!!");
    card.findChild<QLineEdit*>("VARDS")->setText("Inese");
    EXPECT_FALSE(card.trySave());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts uzvārds !!!");
    EXPECT_EQ(card.focusWidget(), card.findChild<QLineEdit*>("UZVARDS"));
    card.findChild<QLineEdit*>("UZVARDS")->setText("Liepa");
    card.findChild<QLineEdit*>("SAK_DAT")->setText("01.09.2024");
    // Well formed, but February has no 31st day, so the date must be refused rather than moved
    // into March.
    card.findChild<QLineEdit*>("BEIG_DAT")->setText("31.02.2025");
    EXPECT_FALSE(card.trySave());
    EXPECT_EQ(prompts.lastMessage(), "Nav korekts datums !!!");
    card.findChild<QLineEdit*>("BEIG_DAT")->clear();
    // a photo from a file is kept as JPEG
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(tempPath("foto.png")));
    ASSERT_TRUE(card.loadPhoto(tempPath("foto.png")));
    ASSERT_TRUE(card.trySave());
    const int key = card.EditKey;
    EXPECT_EQ(logRows("N_PASNIEDZEJS", "J"), 1);
    EXPECT_EQ(count("SELECT ISN_BAZE FROM O_OPERACIJAS"), key);
    // Cut to ten characters, first name first, as in the import's log.
    EXPECT_EQ(scalar("SELECT NUMURS FROM O_OPERACIJAS").toString(), "Inese Liep");
    const QByteArray photo = scalar("SELECT FOTO_SCAN FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", key}}).toByteArray();
    EXPECT_TRUE(photo.startsWith("\xFF\xD8")); // JPEG
    EXPECT_EQ(scalar("SELECT SAK_DAT FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", key}}).toDate(), QDate(2024, 9, 1));

    // a copy closed leaves nothing; saved, it carries photo and blocked times
    exec("UPDATE N_PASNIEDZEJS SET NELASA_DIENAS = '1|VISI|\n' WHERE ISN = :I", {{"I", key}});
    card.EditKey = -key;
    ASSERT_TRUE(card.prepare());
    card.reject();
    // Still the row present before the test and Inese, so the closed copy added nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PASNIEDZEJS"), 2);
    card.EditKey = -key;
    ASSERT_TRUE(card.prepare());
    ASSERT_TRUE(card.trySave());
    const int copy = card.EditKey;
    EXPECT_EQ(scalar("SELECT NELASA_DIENAS FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", copy}}).toString(), "1|VISI|\n");
    EXPECT_EQ(scalar("SELECT FOTO_SCAN FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", copy}}).toByteArray(), photo);
    // One "J" row for the first save and one for the saved copy. The abandoned copy logs nothing,
    // and storing a copy is not logged as an edit "L".
    EXPECT_EQ(logRows("N_PASNIEDZEJS", "J"), 2);
    EXPECT_EQ(logRows("N_PASNIEDZEJS", "L"), 0);

    card.EditKey = copy;
    ASSERT_TRUE(card.prepare());
    card.deletePhoto();
    ASSERT_TRUE(card.trySave());
    // A deleted photo is stored as NULL, not as an empty value.
    EXPECT_FALSE(scalar("SELECT FOTO_SCAN FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", copy}}).isValid());
    EXPECT_EQ(logRows("N_PASNIEDZEJS", "L"), 1);
}

// Each blocked time is one line of the form day|time|, ended by a line feed. VISI in either part
// stands for all days or all times. These functions work on text alone, so the test needs no
// database fixture.
TEST(BlockedTimesText, LinesLabelsAndRemoval)
{
    EXPECT_EQ(BlockedDateLine(false, QDate(2025, 9, 5), false, "9.00 - 10.30"), "05.09.2025|9.00 - 10.30|\n");
    EXPECT_EQ(BlockedDateLine(true, QDate(2025, 9, 5), false, "9.00 - 10.30"), "VISI|9.00 - 10.30|\n");
    EXPECT_EQ(BlockedWeekdayLine(true, 3, true, "x"), "VISI|VISI|\n");
    // The weekday argument is a combo box index counted from 0 for Monday, while the stored number
    // counts from 1. Index 6 is therefore written as 7, Sunday.
    EXPECT_EQ(BlockedWeekdayLine(false, 6, false, "8.30 - 10.00"), "7|8.30 - 10.00|\n");

    const QString dates = "05.09.2025|9.00 - 10.30|\nVISI| 10.40 - 12.10 |\n05.09.2025|9.00 - 10.30|\n15.09.2025|VISI|";
    const auto entries = ReadBlockedDates(dates);
    ASSERT_EQ(entries.size(), 4); // the last line lacks its line feed and still counts
    EXPECT_EQ(entries[0].label, "05.09.2025 | 9.00 - 10.30");
    // The day part is padded to eleven characters, the width of a date and a space, so that the
    // bars line up in the list. Blanks around the stored time are trimmed for the label only; the
    // stored text keeps them.
    EXPECT_EQ(entries[1].label, "    VISI   | 10.40 - 12.10");
    EXPECT_EQ(entries[3].label, "15.09.2025 | VISI");
    // the first matching line goes, a second identical one stays
    const QString once = RemoveBlockedLine(dates, entries[2]);
    // entries[2] repeats entries[0]. The result begins with the VISI line, which shows that the
    // first of the two was cut and not the one the entry was read from.
    EXPECT_EQ(once, "VISI| 10.40 - 12.10 |\n05.09.2025|9.00 - 10.30|\n15.09.2025|VISI|");
    // A last line without its line feed can be removed too, and the line before it keeps its own.
    EXPECT_EQ(RemoveBlockedLine(once, entries[3]), "VISI| 10.40 - 12.10 |\n05.09.2025|9.00 - 10.30|\n");
    EXPECT_TRUE(ReadBlockedDates(QString()).isEmpty());
    // the day part is read as the program reads every date text
    const auto read = ReadBlockedDates("5.9.2025|VISI|\n31.02.2025|VISI|\n05.09.2025 8:00|VISI|\n");
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].label, "05.09.2025 | VISI");
    EXPECT_EQ(read[1].label, "    VISI   | VISI"); // no such day
    EXPECT_EQ(read[2].label, "05.09.2025 | VISI");

    const auto days = ReadBlockedWeekdays("7|9.00 - 10.30|\n1|VISI|\nVISI|VISI|\n9|VISI|\n");
    ASSERT_EQ(days.size(), 4);
    EXPECT_EQ(days[0].label, "Svētdiena  | 9.00 - 10.30");
    EXPECT_EQ(days[1].label, "Pirmdiena  | VISI");
    EXPECT_EQ(days[2].label, "   VISAS   | VISI");
    EXPECT_EQ(days[3].label, "   VISAS   | VISI");
    // a weekday 1 line is never cut out of the middle of another line
    EXPECT_EQ(RemoveBlockedLine("11|VISI|\n1|VISI|\n", BlockedEntry{"1", "VISI", {}}), "11|VISI|\n");
}

// Follows a blocked time from the card into the column and on to LecturerUnavailable(), which
// reads that same text for the timetable.
TEST_F(Teachers, BlockedTimesAreStoredAsTheTimetableReadsThem)
{
    // a workstation writing decimals with a comma shows and stores "9,00";
    // the timetable reads what a workstation of either separator stored
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Latvian, QLocale::Latvia));
    // Puts the default locale back on leaving the scope, even when an assertion ends the test
    // early, so that later tests do not run under the Latvian one.
    struct Restore {
        QLocale l;
        ~Restore() { QLocale::setDefault(l); }
    } restore{before};
    const kv::test::WorkstationPoint workstation(u',');
    const int t = addTeacher("Rūta", "Vītola");
    Tn_pasniedzejs card;
    card.EditKey = t;
    ASSERT_TRUE(card.prepare());
    auto* times = card.findChild<QComboBox*>("cmbLaikiForDatums");
    // One entry for each lesson time in the N_ISI row inserted by SetUp().
    ASSERT_EQ(times->count(), 2);
    EXPECT_EQ(times->itemText(0), "9,00 - 10,30");
    // something typed but not saved must not be written by the button
    card.findChild<QLineEdit*>("UZVARDS")->setText("Nesaglabāts");
    card.findChild<kv::ui::DateField*>("edDatums")->setDate(QDate(2025, 9, 5));
    // For a teacher already stored, the button writes the blocked dates at once and touches
    // nothing else: the surname typed above stays unsaved and no log row appears.
    card.addBlockedDate();
    EXPECT_EQ(scalar("SELECT NELASA_DATUMS FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", t}}).toString(), "05.09.2025|9,00 - 10,30|\n");
    EXPECT_EQ(scalar("SELECT UZVARDS FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", t}}).toString(), "Vītola");
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS"), 0);
    EXPECT_EQ(kv::core::LecturerUnavailable(kv::core::sessionTransaction(), t, QDate(2025, 9, 5), 9.0), kv::core::BlockedOnDate);
    // 10.4 means 10.40, which lies after the blocked time ending at 10.30.
    EXPECT_EQ(kv::core::LecturerUnavailable(kv::core::sessionTransaction(), t, QDate(2025, 9, 5), 10.4), kv::core::LecturerAvailable);

    // every Sunday, all day
    card.findChild<QComboBox*>("cmbNedelasDienas")->setCurrentIndex(6);
    card.findChild<QCheckBox*>("chkVisiLaikiNedela")->setChecked(true);
    card.addBlockedWeekday();
    auto* weekdays = card.findChild<QListWidget*>("lstBloketNedela");
    ASSERT_EQ(weekdays->count(), 1);
    EXPECT_EQ(weekdays->item(0)->text(), "Svētdiena  | VISI");
    EXPECT_EQ(kv::core::LecturerUnavailable(kv::core::sessionTransaction(), t, QDate(2025, 9, 7), 10.4), kv::core::BlockedOnWeekday);

    // removed again from the list
    weekdays->setCurrentRow(0);
    card.deleteBlockedWeekday();
    EXPECT_EQ(kv::core::LecturerUnavailable(kv::core::sessionTransaction(), t, QDate(2025, 9, 7), 10.4), kv::core::LecturerAvailable);
    EXPECT_EQ(weekdays->count(), 0);
    card.reject();
    // Closing the card without saving does not take back the blocked date, which was stored when
    // the button was pressed.
    EXPECT_EQ(scalar("SELECT NELASA_DATUMS FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", t}}).toString(), "05.09.2025|9,00 - 10,30|\n");

    // times stored by a workstation of either separator block the lesson on this one and on the other
    exec("UPDATE N_PASNIEDZEJS SET NELASA_DATUMS = '06.09.2025|9.00 - 10.30|' || ASCII_CHAR(10) || NELASA_DATUMS WHERE ISN = :I",
         {{"I", t}});
    for (const QChar point : {QChar(u','), QChar(u'.')}) {
        // Overrides the separator for this pass only. Together the loops cover both separators
        // with both stored spellings, four combinations in all.
        const kv::test::WorkstationPoint other(point);
        for (const QDate day : {QDate(2025, 9, 5), QDate(2025, 9, 6)}) {
            EXPECT_EQ(kv::core::LecturerUnavailable(kv::core::sessionTransaction(), t, day, 9.0), kv::core::BlockedOnDate)
                << QString(point).toStdString() << day.toString("dd.MM.yyyy").toStdString();
            EXPECT_EQ(kv::core::LecturerUnavailable(kv::core::sessionTransaction(), t, day, 10.4), kv::core::LecturerAvailable);
        }
    }
}

// In the rights text the second letter F withholds editing. An existing teacher then opens for
// viewing only, while a new one collects blocked times in the card until it is saved.
TEST_F(Teachers, BlockedTimeButtonsNeedTheEditRightAndWaitForANewTeacher)
{
    const int t = addTeacher("Rūta", "Vītola");
    asUser("04_TFTT"); // may add and delete, not edit
    Tn_pasniedzejs card;
    card.EditKey = t;
    ASSERT_TRUE(card.prepare());
    EXPECT_FALSE(card.findChild<QPushButton*>("btAdd")->isEnabled());
    EXPECT_FALSE(card.findChild<QPushButton*>("btDeleteNedela")->isEnabled());
    EXPECT_FALSE(card.saveButton()->isEnabled()); // viewing only
    // Called directly although the button is disabled: the method itself must refuse, and the
    // column stays NULL.
    card.addBlockedDate();
    EXPECT_FALSE(scalar("SELECT NELASA_DATUMS FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", t}}).isValid());

    asUser("04_TTTT");
    card.EditKey = 0;
    ASSERT_TRUE(card.prepare());
    card.findChild<QCheckBox*>("chkVissiDatumi")->setChecked(true);
    // All dates are ticked but not all times, so the line takes its time from the first entry of
    // the list, 9.00 - 10.30.
    card.findChild<QCheckBox*>("chkVisiLaiki")->setChecked(false);
    card.addBlockedDate();
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PASNIEDZEJS"), 2); // nothing stored before the card is saved
    EXPECT_EQ(card.findChild<QListWidget*>("lstBloketSar")->item(0)->text(), "    VISI   | 9.00 - 10.30");
    card.findChild<QLineEdit*>("VARDS")->setText("Jauns");
    card.findChild<QLineEdit*>("UZVARDS")->setText("Pasniedzējs");
    ASSERT_TRUE(card.trySave());
    EXPECT_EQ(scalar("SELECT NELASA_DATUMS FROM N_PASNIEDZEJS WHERE ISN = :I", {{"I", card.EditKey}}).toString(),
              "VISI|9.00 - 10.30|\n");
    // An arbitrary later day: a line for all dates blocks its time on whichever date is asked.
    EXPECT_EQ(kv::core::LecturerUnavailable(kv::core::sessionTransaction(), card.EditKey, QDate(2026, 1, 5), 9.0), kv::core::BlockedOnDate);
}

// The row in O_ATZIMES refers to Maija Kalna, so her deletion is refused even after the user
// answers yes, and no "D" row is logged. Pēteris Lapa has no such row and goes.
TEST_F(Teachers, ATeacherOthersReferToIsNotDeleted)
{
    const int used = addTeacher("Maija", "Kalna");
    const int free = addTeacher("Pēteris", "Lapa");
    exec("INSERT INTO O_ATZIMES (ISPASNIEDZEJS) VALUES (:T)", {{"T", used}});
    TPasniedzejiKlasif w;
    w.show();
    ASSERT_TRUE(w.grid()->selectKey(used));
    // Queued before the call, because deleteRecord() asks its question while it runs.
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    w.deleteRecord();
    EXPECT_EQ(prompts.questions.last(), "Vai tiešām vēlaties dzēst Kalna Maija ?");
    EXPECT_TRUE(prompts.lastMessage().startsWith("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! \n\n"));
    EXPECT_EQ(logRows("N_PASNIEDZEJS", "D"), 0);
    ASSERT_TRUE(w.grid()->selectKey(free));
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    w.deleteRecord();
    EXPECT_EQ(logRows("N_PASNIEDZEJS", "D"), 1);
    // The deletion log puts the surname first, unlike the card and the import, and is again cut to
    // ten characters: "Lapa Pēteris" becomes "Lapa Pēter".
    EXPECT_EQ(scalar("SELECT NUMURS FROM O_OPERACIJAS").toString(), "Lapa Pēter");
    EXPECT_EQ(listed(w), QList<int>{used});
}

TEST_F(Teachers, TheChoiceStaysForEveryLaterShowing)
{
    addTeacher("Anna", "Ābola");
    const int b = addTeacher("Baiba", "Bite");
    TPasniedzejiKlasif w;
    w.show();
    w.grid()->selectKey(b);
    // Return makes the choice: it closes the window and leaves the teacher's key in SelectedIsn.
    QTest::keyClick(w.grid(), Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    for (int i = 0; i < 2; ++i) {
        w.show();
        EXPECT_EQ(w.grid()->currentKey(), b);
        // Moves the cursor to another teacher without choosing her. The second pass shows that
        // this neither replaces the choice nor changes where the next showing starts.
        w.grid()->selectFirst();
        w.hide();
    }
    EXPECT_EQ(w.SelectedIsn, b);
}

// Every date field of the card shows a whole date, and its whole hint while
// empty, as the card opens and narrowed as far as it goes, in larger type too.
TEST_F(Teachers, TheCardShowsEveryDateAndHintWhole)
{
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger type" : "");
        // Declared before the card so that the larger type is in force when the card is built and
        // ends only after the card is gone. It stays empty in the first pass.
        std::optional<kv::test::LargerType> type;
        if (larger)
            type.emplace();
        Tn_pasniedzejs card;
        card.EditKey = 0;
        ASSERT_TRUE(card.prepare());
        card.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
        const QList<kv::ui::DateField*> fields = card.findChildren<kv::ui::DateField*>();
        // Guards the loops below, which would pass without checking anything if no field were
        // found.
        ASSERT_EQ(fields.size(), 5); // the four of the teacher and the blocked date
        // Both sizes are read before the first resize, so the opening size is the card's own.
        for (const QSize size : {card.size(), card.minimumSize()}) {
            card.resize(size);
            for (kv::ui::DateField* f : fields) {
                // Brings the page holding the field to the front, since a field on a hidden page
                // cannot be measured as the user sees it.
                kv::test::ShowPageOf(f);
                EXPECT_TRUE(kv::test::ShowsWholeDate(f)) << f->objectName().toStdString() << " at " << size.width();
                EXPECT_TRUE(kv::test::ShowsWholeHint(f)) << f->objectName().toStdString() << " at " << size.width();
            }
        }
    }
}

// A year typed in two digits lies from 79 years before this year (2025 here)
// to 20 after it: a birth date of the last century, a degree of this one.
TEST_F(Teachers, TheCardTakesShortYearsOfBothCenturies)
{
    // With 2025 as this year the range is 1946 to 2045. So 99 gives 1999 and 47 gives 1947, as
    // 2047 would be too late, while 45 gives 2045, the last year allowed. The second case also
    // shows that the points may be left out.
    const struct {
        const char* field;
        const char* typed;
        QDate stored;
    } cases[] = {
        {"DZIMS_DAT", "15.03.99", QDate(1999, 3, 15)},
        {"DZIMS_DAT", "010247", QDate(1947, 2, 1)},
        {"SAK_DAT", "1.9.05", QDate(2005, 9, 1)},
        {"GRADS_KAD", "20.6.45", QDate(2045, 6, 20)},
    };
    const int teacher = addTeacher("Rūta", "Vītola");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Tn_pasniedzejs card;
        card.EditKey = teacher;
        ASSERT_TRUE(card.prepare());
        card.show();
        auto* field = card.findChild<kv::ui::DateField*>(c.field);
        field->setFocus(Qt::MouseFocusReason);
        // Typing then replaces what is there. The second case needs this, because the birth date
        // stored by the first is already in the field.
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        // Saved while the cursor is still in the field, so the short year has to be understood
        // without leaving the field first.
        ASSERT_TRUE(card.trySave()) << prompts.lastMessage().toStdString();
        // The field's object name is also its column name, so one text serves both the look-up in
        // the card and the query.
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM N_PASNIEDZEJS WHERE ISN = :I").arg(c.field), {{"I", teacher}}).toDate(),
                  c.stored);
    }
}

} // namespace
