/*
 * Exercises the student CSV import from raw line or file bytes down to the stored rows. Most tests
 * hand lines or a written file to the import, then compare its report with the students,
 * districts, order headers, order lines and log rows found in the database. The fixture must first
 * fix the clock, seed order kinds and programmes and register the order placer, because the import
 * finds its matriculation orders through that registry. Duplicate questions are answered from a
 * list of prepared answers, so a test sets that list before it starts the import. Parsing is
 * checked on its own first; later tests cover encodings, refusals, cancelling and a second
 * connection working at the same time.
 */
#include "affairs/OrderKinds.h"
#include "affairs/TO_paveleTable.h"
#include "core/OrderPlacement.h"
#include "core/Registry.h"
#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "core/ui/Progress.h"
#include "masterdata/imports/StudentCsvImport.h"
#include "masterdata/imports/StudentImportDialogs.h"
#include "platform/clock/Clock.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "masterdata/CommittedOps.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QFile>

using namespace kv::masterdata;
using kv::test::DbTest;

namespace {

// A file line: the 30 fields, empty unless given.
QString csvLine(std::initializer_list<std::pair<int, QString>> fields)
{
    // The list is filled to 30 entries before any value is placed, so a line has 29 separators
    // even when no field is given.
    QStringList f;
    for (int i = 0; i < 30; ++i)
        f << QString();
    // Field numbers count from 1, as in the refusal texts, so field 4 lands at index 3. A number
    // outside 1 to 30 would index past the list, and a field given twice keeps the later value.
    for (const auto& [n, v] : fields)
        f[n - 1] = v;
    // Values are joined without quoting: a semicolon inside a value would push the fields after it
    // one place to the right.
    return f.join(u';');
}

// A complete student with a matriculation number and date.
QString student(const QString& code, const QString& first, const QString& last, const QString& matricNr,
                const QString& matricDate = QStringLiteral("01.09.2024"))
{
    // Field 18 names programme 5, which SetUp inserts, and the birth and contract dates (13 and
    // 27) are valid, so such a line draws no date remark. Passing an empty matricNr leaves field
    // 22 empty, which gives a student without an order.
    return csvLine({{1, code}, {2, first}, {3, last}, {4, QStringLiteral("Rīga")}, {5, QStringLiteral("Rīga")},
                    {8, QStringLiteral("1")}, {13, QStringLiteral("12.03.2004")}, {14, QStringLiteral("0")},
                    {16, QStringLiteral("2022")}, {18, QStringLiteral("5")}, {19, QStringLiteral("1")},
                    {20, QStringLiteral("IT-1")}, {21, QStringLiteral("Jā")}, {22, matricNr}, {23, matricDate},
                    {24, QStringLiteral("0")}, {25, QStringLiteral("1")}, {26, QStringLiteral("L-1")},
                    {27, QStringLiteral("30.08.2024")}, {28, QStringLiteral("0")}});
}

// Stands in for a user who cancels partway. With steps = 2 the calls to step() return true, true,
// false, and every later call false as well, since the counter keeps falling below zero.
class CancelAfter : public kv::ui::Progress {
public:
    explicit CancelAfter(int steps) : m_left(steps) {}
    void start(int total) override { started = total; }
    bool step(const QString&) override { return m_left-- > 0; }
    // Stays -1 until start() is called, so a test can tell an import that never announced its
    // total from one that announced 0 lines.
    int started = -1;

private:
    int m_left;
};

// Shared ground for the import tests: a seeded database, a fixed clock and helpers to import,
// write files and query. What it puts in the registry and the clock outlives a single test, so
// TearDown has to take it back.
class StudentCsvImport : public DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because it may skip the test. A skip there returns only from
        // the base method, so without the check below the seeding would still run.
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // One day after the matriculation date 01.09.2024 that student() uses by default, so
        // nothing here depends on the day the tests are run.
        kv::clock::setFixed(QDateTime(QDate(2024, 9, 2), QTime(9, 0)));
        committed([](kv::db::Transaction& tr) { kv::affairs::SeedOrderKinds(tr); });
        // student affairs puts the students on their orders, as the program registers it
        kv::core::Registry::instance().provide<kv::core::OrderPlacer>(&kv::affairs::OrderBuilderPlacer());
        // Programme 1 is the placeholder that a line gets when its programme code is unknown or is
        // not a number; programme 5 is the real one that student() refers to.
        exec("INSERT INTO N_STUDPROGR (ISN, GNOS, INOS) VALUES (1, 'Nav noteikts', '-')");
        exec("INSERT INTO N_STUDPROGR (ISN, GNOS, INOS) VALUES (5, 'Programmēšana', 'PR')");
        // An empty district name does not fall back to this row: the import makes a district with
        // an empty name instead, as DistrictsProgrammesAndDates checks.
        exec("INSERT INTO N_RAJONS (ISN, GNOS) VALUES (1, 'Nav noteikts')");
    }
    void TearDown() override
    {
        // A test may register a chooser that is a local object of its body, already destroyed by
        // now. Clearing the entry keeps later tests from calling through a dangling pointer.
        // GoogleTest runs TearDown even after a skipped SetUp, so nothing here may count on the
        // seeding having happened.
        kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(nullptr);
        kv::core::Registry::instance().provide<kv::core::OrderPlacer>(nullptr);
        kv::clock::reset();
        DbTest::TearDown();
    }

    // Hands ready QString lines to the import, past the reading of a file. Tests about encodings,
    // line ends or byte-order marks must go through writeFile and ImportStudentCsvFile instead.
    StudentImportReport import(const QStringList& lines)
    {
        kv::ui::NullProgress progress;
        return ImportStudentLines(lines, progress, &AskAddDuplicateStudent);
    }
    // The QFile closes when the method returns, so the bytes are flushed before the caller gets to
    // open the path. Opening write-only truncates, so a loop can reuse one name for its cases.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = tempPath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Table and condition are pasted in as SQL text, which is why callers can pass a whole join
    // with aliases as the table. Values that need binding go in p.
    static int count(const QString& table, const QString& where = QStringLiteral("1=1"), const QVariantMap& p = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), p).toInt();
    }
    // Reads in the session transaction, which also sees its own uncommitted changes. A test that
    // wants to prove something was committed has to roll that transaction back before it looks.
    static kv::db::RowSet rows(const QString& sql, const QVariantMap& p = {})
    {
        return kv::db::Query::select(kv::core::sessionTransaction(), sql, p);
    }
};

TEST_F(StudentCsvImport, FieldsAreReadByTheirPositionAndKind)
{
    // Mixes tidy and untidy input in one line: numbers with spaces around them or a zero fraction
    // after a comma or a point, a date without leading zeros (5.3.2004 is 5 March), and two
    // impossible dates in fields 23 and 27.
    const StudentCsvRecord r = ParseStudentCsvLine(
        csvLine({{1, "010203-12345"}, {2, " Anna "}, {4, "Ogres novads"}, {8, "1"}, {13, "5.3.2004"},
                 {14, " 2 "}, {16, "2022,0"}, {18, "5.0"}, {19, " 2 "}, {21, "jā"}, {23, "bad"},
                 {24, ""}, {27, "31.02.2024"}, {30, "Latvija"}}));
    EXPECT_TRUE(r.refusal.isEmpty()) << r.refusal.toStdString();
    EXPECT_EQ(r.values["PERS_KODS"].toString(), "010203-12345");
    EXPECT_EQ(r.values["VARDS"].toString(), " Anna "); // text exactly as read
    EXPECT_EQ(r.districtName, "Ogres novads");
    EXPECT_EQ(r.values["DZIMUMS"].toInt(), 1);
    EXPECT_EQ(r.values["DZIM_DAT"].toDate(), QDate(2004, 3, 5));
    EXPECT_EQ(r.values["IEPR_IZGLIT"].toInt(), 2);
    EXPECT_EQ(r.values["IEPR_GADS"].toInt(), 2022); // zeros after the point change nothing
    EXPECT_EQ(r.programmeCode, "5");
    EXPECT_EQ(r.values["KURSS"].toInt(), 2);
    EXPECT_EQ(r.values["KOPMITNE"].toString(), "1");
    EXPECT_FALSE(r.values["IMATRIK_DAT"].isValid()); // not a date: empty, no remark
    EXPECT_EQ(r.values["STUDIJU_VEIDS"].toInt(), 0);  // an empty number is 0
    EXPECT_FALSE(r.values["LIGUMA_DAT_NO"].isValid());
    EXPECT_EQ(r.values["IEPR_VALSTS"].toString(), "Latvija");
    // The two left out are the district name (field 4) and the programme code (field 18). They
    // stay as text in the record because their keys are known only after a lookup in the database.
    EXPECT_EQ(r.values.size(), 28); // every column but the two resolved at import
    // The one remark comes from 31.02.2024 in field 27. The bad matriculation date in field 23
    // adds none, and the birth date is valid.
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].startsWith("Nav korekts Līguma datums !!!")) << r.warnings[0].toStdString();
    EXPECT_EQ(StudentCsvColumns().size(), 30);

    // Each case fills one field beside the first name. The kopmitne column counts only for field
    // 21; in the other cases that field is empty, so "0" is expected whatever the table says. "Jā"
    // gives "1", while "JĀ" and "ja" give "0": capitals in the rest of the word or a missing long
    // mark are not accepted.
    struct Case {
        int field;
        QString text;
        QString kopmitne;
        bool refused;
    } cases[] = {
        {21, "Jā", "1", false}, {21, "JĀ", "0", false}, {21, "ja", "0", false}, {21, "", "0", false},
        {19, "2a", "0", true},  {16, "x", "0", true},   {8, "V", "0", true},    {14, "1.5", "0", true},
        {18, "nav", "0", false}, // a programme that is not a number goes to the placeholder, not refused
        {16, "2021,6", "0", true}, // an integer column takes no fraction: refused, never rounded
        {19, "1e2", "0", true},    {19, "nan", "0", true},
    };
    for (const Case& c : cases) {
        const StudentCsvRecord x = ParseStudentCsvLine(csvLine({{2, "Anna"}, {c.field, c.text}}));
        EXPECT_EQ(!x.refusal.isEmpty(), c.refused) << c.field << " " << c.text.toStdString();
        EXPECT_EQ(x.values["KOPMITNE"].toString(), c.field == 21 ? c.kopmitne : QStringLiteral("0"));
        if (c.refused) {
            // The refusal has to carry the field's number counted from 1, since that is how a user
            // finds the value in the file.
            EXPECT_TRUE(x.refusal.contains(QString::number(c.field) + ". laukā")) << x.refusal.toStdString();
        }
    }
    // birth date and contract date both remark when empty
    EXPECT_EQ(ParseStudentCsvLine(csvLine({{1, "x"}})).warnings.size(), 2);
    // A line counts as empty when nothing but separators and spaces is left; one letter in any
    // field makes it a line to import.
    EXPECT_TRUE(IsEmptyStudentLine(""));
    EXPECT_TRUE(IsEmptyStudentLine(" ;;; ; "));
    EXPECT_FALSE(IsEmptyStudentLine(";;x"));
}

TEST_F(StudentCsvImport, FileInCodePage1257WithGoodBadDuplicateAndEmptyLines)
{
    // Holds the personal code that the fifth line brings again, so that line, and no other, raises
    // the duplicate question.
    exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS, PERS_KODS) VALUES (50, 'Esošs', 'Students', '111111-11111')");
    // Nine lines, one outcome each: 1, 2, 6, 7 and 8 are imported, 3 is refused for its course
    // "otrais", 4 and 9 are empty, and 5 is skipped by the answer No. The last imported line has
    // no matriculation number, so it also counts as incomplete.
    const QStringList lines = {
        student("010101-10001", "Jānis", "Bērziņš", "12-i"),
        student("010101-10002", "Līga", "Ābele", "12-i"),
        csvLine({{1, "010101-10003"}, {2, "Bads"}, {3, "Kurss"}, {4, "Nekurienes pagasts"}, {19, "otrais"},
                 {22, "12-i"}, {23, "01.09.2024"}}),
        "",
        student("111111-11111", "Otrs", "Ar to pašu kodu", "12-i"), // answered No
        student("010101-10004", "Žanis", "Čakste", "12-i"),
        student("010101-10005", "Ģirts", "Ķēniņš", "13-i"),
        student("010101-10006", "Bez", "Rīkojuma", ""),
        ";;;;",
    };
    const QByteArray bytes = kv::cp1257::encode(lines.join("\r\n") + "\r\n");
    ASSERT_TRUE(bytes.contains('\xde')); // "Ž" as one code-page byte, not UTF-8
    const QString path = writeFile("studenti.csv", bytes);
    prompts.answers = {kv::Prompts::Answer::No};

    kv::ui::NullProgress progress;
    const StudentImportReport r = ImportStudentCsvFile(path, progress, &AskAddDuplicateStudent);

    // Empty lines are included in the total, and the outcomes add up to it: 5 imported + 1 refused
    // + 2 empty + 1 skipped = 9. The incomplete line is already among the imported ones.
    EXPECT_EQ(r.lines, 9);
    EXPECT_EQ(r.emptyLines, 2);
    EXPECT_EQ(r.imported, 5);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.incomplete, 1);
    EXPECT_FALSE(r.stopped);
    // An ASSERT, because the next checks index into the list and would read past its end if it
    // were empty.
    ASSERT_EQ(r.refused.size(), 1);
    EXPECT_EQ(r.refused[0].line, 3);
    EXPECT_TRUE(r.refused[0].text.contains("19. laukā (Kurss)")) << r.refused[0].text.toStdString();
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0], "Atkārtojas students Otrs Ar to pašu kodu\nVai vēlaties pievienot ierakstu vēlreiz ?");

    // Latvian letters arrive whole
    EXPECT_EQ(scalar("SELECT UZVARDS FROM N_STUDENTS WHERE PERS_KODS = '010101-10004'").toString(), "Čakste");
    EXPECT_EQ(scalar("SELECT VARDS || ' ' || UZVARDS FROM N_STUDENTS WHERE PERS_KODS = '010101-10005'").toString(),
              "Ģirts Ķēniņš");
    // nothing of the refused or skipped lines
    EXPECT_EQ(count("N_STUDENTS", "PERS_KODS = '010101-10003'"), 0);
    // No other line names this district, so a row here could only have come from the refused line.
    EXPECT_EQ(count("N_RAJONS", "GNOS = 'Nekurienes pagasts'"), 0);
    EXPECT_EQ(count("N_STUDENTS", "PERS_KODS = '111111-11111'"), 1);

    // one order per number and date: three students on 12-i, one on 13-i, none for the line without a number
    const kv::db::RowSet hd = rows("SELECT h.NUMURS, h.ISPAVELE, h.DATUMS, h.DATUMS_PARAKSTS, COUNT(d.ISN) N "
                                   "FROM O_PAVELE_HD h JOIN O_PAVELE_DT d ON d.ISPAVELE_HD = h.ISN "
                                   "GROUP BY 1, 2, 3, 4 ORDER BY 1");
    ASSERT_EQ(hd.size(), 2);
    EXPECT_EQ(hd.value(0, "NUMURS").toString(), "12-i");
    EXPECT_EQ(hd.value(0, "N").toInt(), 3);
    EXPECT_EQ(hd.value(0, "ISPAVELE").toInt(), 1); // the seeded matriculation kind
    EXPECT_EQ(hd.value(0, "DATUMS").toDate(), QDate(2024, 9, 1));
    // The import must leave the order unsigned: signing is what matriculates the students, and
    // lines are refused on an order that is already signed.
    EXPECT_FALSE(hd.value(0, "DATUMS_PARAKSTS").isValid());
    EXPECT_EQ(hd.value(1, "NUMURS").toString(), "13-i");
    EXPECT_EQ(hd.value(1, "N").toInt(), 1);
    EXPECT_EQ(count("O_PAVELE_DT d JOIN N_STUDENTS s ON s.ISN = d.ISSTUDENTS", "s.UZVARDS = 'Rīkojuma'"), 0);

    // the stored row and its order line
    const kv::db::RowSet st = rows("SELECT s.*, d.KURSS AS DT_KURSS, d.GRUPA AS DT_GRUPA, d.ISSTUDPROGR AS DT_PROGR "
                                   "FROM N_STUDENTS s JOIN O_PAVELE_DT d ON d.ISSTUDENTS = s.ISN "
                                   "WHERE s.PERS_KODS = '010101-10001'");
    ASSERT_EQ(st.size(), 1);
    EXPECT_EQ(st.value(0, "VARDS").toString(), "Jānis");
    EXPECT_EQ(st.value(0, "ISSTUDPROGR").toInt(), 5);
    EXPECT_EQ(st.value(0, "KOPMITNE").toString(), "1");
    EXPECT_EQ(st.value(0, "DZIM_DAT").toDate(), QDate(2004, 3, 12));
    EXPECT_EQ(st.value(0, "LIGUMA_DAT_NO").toDate(), QDate(2024, 8, 30));
    EXPECT_EQ(st.value(0, "STUDIJU_FINANSEJUMS").toInt(), 1);
    // Course, group and programme are stored twice, on the student and on the order line, and both
    // must hold what the file said.
    EXPECT_EQ(st.value(0, "DT_KURSS").toInt(), 1);
    EXPECT_EQ(st.value(0, "DT_GRUPA").toString(), "IT-1");
    EXPECT_EQ(st.value(0, "DT_PROGR").toInt(), 5);
    EXPECT_EQ(r.keys.first(), st.value(0, "ISN").toInt());

    // one log row per student, with the student's own key
    const kv::db::RowSet log = rows("SELECT o.NUMURS, o.ISN_BAZE, o.PIEZIMES, s.PERS_KODS FROM O_OPERACIJAS o "
                                    "LEFT JOIN N_STUDENTS s ON s.ISN = o.ISN_BAZE "
                                    "WHERE o.BAZE = 'N_STUDENTS' ORDER BY o.ISN");
    ASSERT_EQ(log.size(), 5);
    // The log keeps only the first 10 characters of the name: "Jānis " takes 6 and "Bērz" the
    // other 4 of "Jānis Bērziņš".
    EXPECT_EQ(log.value(0, "NUMURS").toString(), "Jānis Bērz");
    EXPECT_EQ(log.value(0, "PIEZIMES").toString(), "No CSV");
    EXPECT_EQ(log.value(0, "PERS_KODS").toString(), "010101-10001");
    EXPECT_EQ(count("O_OPERACIJAS", "BAZE = 'O_PAVELE_HD'"), 2);
    // Three order lines on 12-i and one on 13-i. Each header and each order line is logged beside
    // the student it was made for.
    EXPECT_EQ(count("O_OPERACIJAS", "BAZE = 'O_PAVELE_DT'"), 4);
    // one district "Rīga", created once and reused
    EXPECT_EQ(count("N_RAJONS", "GNOS = 'Rīga'"), 1);

    const QString summary = kv::ui::ImportSummary(r, StudentImportWording());
    EXPECT_TRUE(summary.contains("Importēti studenti: 5"));
    EXPECT_TRUE(summary.contains("Neimportētas rindas: 1"));
    EXPECT_TRUE(kv::ui::ImportDetails(r).contains("3. rinda: "));
    EXPECT_TRUE(kv::ui::ImportDetails(r).contains("8. rinda: Students importēts bez imatrikulācijas rīkojuma"));
}

TEST_F(StudentCsvImport, Utf8FileWithByteOrderMark)
{
    // Line feeds alone separate the lines and the last one has no line end, so the final student
    // is lost if the reader waits for a terminator.
    const QString text = student("020202-20002", "Ēriks", "Šņore", "7") + "\n"
                         + csvLine({{1, "020202-20003"}, {2, "Ūna"}, {3, "Žīgure"}, {4, "Ķekavas novads"},
                                    {13, "01.01.2000"}, {27, "01.01.2020"}});
    const QString path = writeFile("utf8.csv", QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    kv::ui::NullProgress progress;
    const StudentImportReport r = ImportStudentCsvFile(path, progress, &AskAddDuplicateStudent);
    EXPECT_EQ(r.imported, 2);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_EQ(scalar("SELECT VARDS || ' ' || UZVARDS FROM N_STUDENTS WHERE PERS_KODS = '020202-20002'").toString(),
              "Ēriks Šņore"); // the mark is not part of the first personal code
    // The district came only as a name in the file; finding it through ISRAJONS shows it was
    // created and linked, with its Latvian capital intact.
    EXPECT_EQ(scalar("SELECT r.GNOS FROM N_STUDENTS s JOIN N_RAJONS r ON r.ISN = s.ISRAJONS "
                     "WHERE s.PERS_KODS = '020202-20003'").toString(),
              "Ķekavas novads");
}

// A UTF-16 file missing its last byte is refused whole: read on, the
// student would be stored with the country "Latvij" and nobody told.
TEST_F(StudentCsvImport, AUtf16FileCutShortIsRefusedNotStoredWithoutItsLastLetter)
{
    const QString text = csvLine({{1, "030303-30003"}, {2, "Anna"}, {3, "Ozola"}, {30, "Latvija"}});
    // The mark says little-endian, while utf16() gives units in the machine's own byte order, so
    // the two agree only on a little-endian machine. The size is doubled because it counts 16-bit
    // units, not bytes.
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    kv::ui::NullProgress progress;
    // Dropping one byte leaves half of the final "a", so the text no longer divides into whole
    // 16-bit units.
    const StudentImportReport cut = ImportStudentCsvFile(writeFile("cut.csv", bytes.chopped(1)), progress, &AskAddDuplicateStudent);
    EXPECT_EQ(cut.imported, 0);
    EXPECT_TRUE(cut.fileError.contains("UTF-16 tekstā ir nepāra baitu skaits")) << cut.fileError.toStdString();
    EXPECT_EQ(kv::ui::ImportSummary(cut, StudentImportWording()), cut.fileError);
    EXPECT_EQ(count("N_STUDENTS", "PERS_KODS = '030303-30003'"), 0);

    // The same bytes with nothing missing are imported, which shows that the cut alone caused the
    // refusal above.
    const StudentImportReport whole = ImportStudentCsvFile(writeFile("whole.csv", bytes), progress, &AskAddDuplicateStudent);
    EXPECT_EQ(whole.imported, 1);
    EXPECT_EQ(scalar("SELECT IEPR_VALSTS FROM N_STUDENTS WHERE PERS_KODS = '030303-30003'").toString(), "Latvija");
}

// A file that is not valid UTF-8 is code page 1257 only when nothing in it
// is UTF-8 read wrongly: UTF-8 with one fault is refused at its line and
// nothing is stored (read as code page 1257 its names would be stored
// garbled, "Ä’riks", "Ā«RigaĀ»"); code page 1257 (by iconv) whose capital
// before a closing quote makes a UTF-8 sign is stored as typed where a
// letter of the word tells it, and where none does the refusal names the
// pair's line and says the file may be in code page 1257, as it does for a
// capital before another sign in a word with a letter that is no UTF-8
// ("RĪGĀ–JŪRMALĀ", "PIEZĪMĒ…"). UTF-16 saved
// without its mark is refused as such, not line by line for its zero bytes.
TEST_F(StudentCsvImport, FilesNeitherUtf8NorCodePage1257AreRefusedNotStoredGarbled)
{
    // nothing beyond ASCII but the names
    const auto utf8 = [](const QString& code, const QString& first, const QString& last) {
        return (csvLine({{1, code}, {2, first}, {3, last}}) + "\n").toUtf8();
    };
    // In this code page "Ā" is 0xC2 and "»" is 0xBB, and that pair is also the UTF-8 form of "»",
    // which is why "KOKĀ»" misleads. In "MĀJĀ»" the first 0xC2 stands before a plain "J", which
    // UTF-8 does not allow, so that word gives the code page away. In the same manner "Ē…" is 0xC7
    // 0x85, the UTF-8 form of "ǅ".
    const auto cp1257 = [](const QString& code, const QString& first, const QString& last) {
        return kv::test::iconvBytes(csvLine({{1, code}, {2, first}, {3, last}}) + "\r\n", "CP1257");
    };
    const auto utf16 = [](const QString& text) { return kv::test::iconvBytes(text, "UTF-16LE"); };
    // A case expects either names in stored or a text in reason. A null reason means the file must
    // be imported whole; otherwise nothing may be stored and the error must go on with that text
    // right after the file's path. The byte a reason names is the first one that does not fit:
    // 0xE7 is the "ē" of "Bērziņa", 0xD0 the "Š" of "Šķēle".
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList stored; // the names, or
        const char* reason; // refused so
    } cases[] = {
        {"UTF-8 signs with one cut sequence", utf8("1", "Anna", "«Riga» – 5 €") + utf8("2", "Ilze", "A").chopped(1) + "\xE2\x80\n",
         {}, "UTF-8 tekstā 2. rindā ir baits 0xE2"},
        {"UTF-8 \"Zoë\" with a name typed in code page 1257", utf8("1", "Zoë", "Ozola") + cp1257("2", "Anna", "Bērziņa"), {},
         "UTF-8 tekstā 2. rindā ir baits 0xE7"},
        {"UTF-8 names with one outweighing name in code page 1257",
         utf8("1", "Ēriks", "Ozols") + utf8("2", "Ilze", "Ēķe") + cp1257("3", "Šķēle", "Bērziņš"), {},
         "UTF-8 tekstā 3. rindā ir baits 0xD0"},
        // named as the UTF-8 it is read as (in code page 1257 line 1 would hold a byte for no character)
        {"UTF-8 refused in the words of the encoding it is read as", utf8("1", "Jānis", "Ozols") + cp1257("2", "Šķēle", "Bērziņš"),
         {}, "UTF-8 tekstā 2. rindā ir baits 0xD0"},
        {"code page 1257", cp1257("1", "Anna", "MĀJĀ»") + cp1257("2", "Ilze", "VĀRŠ»") + cp1257("3", "Zane", "«x» – y"),
         {"Anna MĀJĀ»", "Ilze VĀRŠ»", "Zane «x» – y"}, nullptr},
        {"code page 1257 whose \"KOKĀ»\" makes a UTF-8 sign", cp1257("1", "SIA", "KOKĀ»") + cp1257("2", "Anna", "Bērziņa"), {},
         "1. rindā ir UTF-8 zīme \"»\", tāpēc fails lasīts kā UTF-8, bet 2. rindā ir baits 0xE7, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ā»\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        // a capital before a sign in a word with a letter that is no UTF-8 ("Ā–" is UTF-8 U+0096)
        {"code page 1257 whose \"RĪGĀ–JŪRMALĀ\" makes a UTF-8 character",
         cp1257("1", "Anna", "RĪGĀ–JŪRMALĀ") + cp1257("2", "Ilze", "PIEZĪMĒ…"), {},
         "1. rindā ir UTF-8 zīme U+0096, tāpēc fails lasīts kā UTF-8, bet 1. rindā ir baits 0xCE, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 1. rindā ir \"Ā–\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        {"code page 1257 whose \"PIEZĪMĒ…\" makes a UTF-8 character", cp1257("1", "Anna", "Ozola") + cp1257("2", "Ilze", "PIEZĪMĒ…"),
         {},
         "2. rindā ir UTF-8 zīme \"ǅ\", tāpēc fails lasīts kā UTF-8, bet 2. rindā ir baits 0xCE, kas nav derīgas UTF-8 "
         "zīmes daļa; iespējams, fails ir kodu tabulā 1257 (tad 2. rindā ir \"Ē…\"): saglabājiet to kā UTF-8 vai "
         "pārbaudiet tā kodējumu"},
        {"UTF-16 without its mark", utf16(csvLine({{1, "1"}, {2, "Anna"}, {3, "Ozola"}}) + "\r\n"), {},
         "fails izskatās pēc UTF-16 teksta bez baitu secības zīmes (starp burtiem ir nulles baiti); saglabājiet to kā "
         "UTF-8 vai kā UTF-16 ar baitu secības zīmi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse the codes 1, 2 and 3. Students left from an earlier case would raise
        // duplicate questions and turn up in the stored names. Order lines go first because they
        // refer to both headers and students.
        exec("DELETE FROM O_PAVELE_DT");
        exec("DELETE FROM O_PAVELE_HD");
        exec("DELETE FROM O_OPERACIJAS");
        exec("DELETE FROM N_STUDENTS");
        kv::ui::NullProgress progress;
        const QString path = writeFile("studenti.csv", c.bytes);
        const StudentImportReport r = ImportStudentCsvFile(path, progress, &AskAddDuplicateStudent);
        QStringList stored;
        // Sorting by personal code gives the order of the lines in the file, so the list can be
        // compared with the expected names directly.
        for (const QVariantList& row : rows("SELECT VARDS || ' ' || UZVARDS FROM N_STUDENTS ORDER BY PERS_KODS").rows)
            stored << row.value(0).toString();
        EXPECT_EQ(stored, c.stored);
        if (c.reason) {
            EXPECT_TRUE(r.fileError.startsWith("Failu " + path + " nevar nolasīt: " + QString::fromUtf8(c.reason)))
                << r.fileError.toStdString();
            // When the file itself could not be read, the summary is that error and nothing else,
            // without counts of lines.
            EXPECT_EQ(kv::ui::ImportSummary(r, StudentImportWording()), r.fileError);
        } else {
            EXPECT_TRUE(r.fileError.isEmpty()) << r.fileError.toStdString();
            EXPECT_EQ(r.imported, c.stored.size());
        }
    }
}

TEST_F(StudentCsvImport, ALineTheDatabaseRefusesLeavesNothingBehind)
{
    // the order line of group "X" fails: after the district, the student and its log row were written
    exec("CREATE EXCEPTION TEST_REFUSE 'Atteikts'");
    // Firing at the order line puts the failure at the last step of a line, when the most has been
    // written already. A group other than X passes, so the third line can use the same order
    // number.
    exec("CREATE TRIGGER TEST_DT_REFUSE FOR O_PAVELE_DT BEFORE INSERT AS BEGIN "
         "IF (NEW.GRUPA = 'X') THEN EXCEPTION TEST_REFUSE; END");
    // The second line's code has 16 characters where the column takes 12. The code of the third
    // has exactly 12 and must still pass.
    const QStringList lines = {
        csvLine({{1, "0101"}, {2, "Par"}, {3, "Grupu"}, {4, "Jauns novads"}, {20, "X"}, {22, "99"},
                 {23, "01.09.2024"}}),
        // a text longer than its column is refused before it reaches the database
        csvLine({{1, "0123456789012345"}, {2, "Par"}, {3, "Garu"}, {4, "Cits novads"}}),
        student("030303-30003", "Pēc", "Kļūdām", "99"),
    };
    const StudentImportReport r = import(lines);
    ASSERT_EQ(r.refused.size(), 2);
    EXPECT_EQ(r.refused[0].line, 1);
    // The refusal quotes the first 30 characters of the line so that the user can recognise it:
    // the three names with their code take 27, and three of the empty fields' separators fill the
    // rest.
    EXPECT_TRUE(r.refused[0].text.startsWith("Kaut kas nav kārtībā !!! \"0101;Par;Grupu;Jauns novads;;;\": "))
        << r.refused[0].text.toStdString();
    EXPECT_TRUE(r.refused[0].text.contains("Atteikts"));
    EXPECT_EQ(r.refused[1].line, 2);
    EXPECT_TRUE(r.refused[1].text.contains("1. lauks garāks par 12 zīmēm")) << r.refused[1].text.toStdString();
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.imported, 1);
    // Districts are made on the way to the student, so they have to vanish with the refused line
    // too, or each failed try would leave one behind.
    EXPECT_EQ(count("N_RAJONS", "GNOS IN ('Jauns novads', 'Cits novads')"), 0);
    EXPECT_EQ(count("N_STUDENTS", "UZVARDS IN ('Grupu', 'Garu')"), 0);
    EXPECT_EQ(count("O_OPERACIJAS", "NUMURS STARTING WITH 'Par'"), 0);
    // the header the refused line made went with it; the next line made its own
    EXPECT_EQ(count("O_PAVELE_HD"), 1);
    EXPECT_EQ(count("O_PAVELE_DT"), 1);
    // The log row of the undone header is gone as well; the one left belongs to the header made
    // for the third line.
    EXPECT_EQ(count("O_OPERACIJAS", "BAZE = 'O_PAVELE_HD'"), 1);
    // committed: a rollback of the session keeps the imported line
    kv::core::sessionTransaction().rollback(); // what was committed stays
    EXPECT_EQ(count("N_STUDENTS", "PERS_KODS = '030303-30003'"), 1);
}

TEST_F(StudentCsvImport, OrdersGoToLiveHeadersOfTheMatriculationKind)
{
    // an administrator's own matriculation kind comes first
    exec("UPDATE N_PAVELES SET IMATRIKULACIJA = 'F' WHERE ISN = 1");
    exec("INSERT INTO N_PAVELES (ISN, GNOS, IMATRIKULACIJA) VALUES (40, 'Uzņemšana', 'T')");
    const QVariantMap d{{"D", QDate(2024, 9, 1)}};
    // Three headers with the date the students carry, each testing one condition: 200 is live and
    // of kind 40, 201 is marked deleted, and 202 is live but of another kind.
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) VALUES (200, :D, '1-i', 40, 0)", d);
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) VALUES (201, :D, '2-i', 40, 1)", d);
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) VALUES (202, :D, '3-i', 2, 0)", d);
    EXPECT_EQ(MatriculationOrderKind(), 40);

    const StudentImportReport r = import({student("040404-1", "A", "Viens", "1-i"), student("040404-2", "B", "Divi", "2-i"),
                                          student("040404-3", "C", "Trīs", "3-i")});
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(count("O_PAVELE_DT", "ISPAVELE_HD = 200"), 1); // the live one of that kind is taken
    EXPECT_EQ(count("O_PAVELE_DT", "ISPAVELE_HD IN (201, 202)"), 0);
    // Numbers 2-i and 3-i found no usable header, so each got a new one. The condition on ISN
    // leaves out the headers inserted by hand above.
    EXPECT_EQ(count("O_PAVELE_HD", "ISPAVELE = 40 AND ISN > 202"), 2);

    // with no kind marked, the seeded matriculation kind 1
    exec("UPDATE N_PAVELES SET IMATRIKULACIJA = 'F'");
    EXPECT_EQ(MatriculationOrderKind(), 1);
}

TEST_F(StudentCsvImport, ASignedOrBusyMatriculationOrderRefusesItsLineWhole)
{
    // a student put on a signed order would never be matriculated by it
    const QVariantMap d{{"D", QDate(2024, 9, 1)}};
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS, DATUMS_PARAKSTS) "
         "VALUES (300, :D, 'S-1', 1, 0, :D)", d);
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) VALUES (301, :D, 'B-1', 1, 0)", d);
    // another workstation is signing order B-1 right now
    kv::db::Connection other;
    // Needs a connection of its own, because a lock held by the session's own transaction would
    // not stand in the import's way.
    other.open(databasePath(), connectionOptions());
    kv::db::UnitOfWork signing(other);
    // The update is left uncommitted, so header 301 stays locked for as long as the import below
    // runs.
    kv::db::Query::execute(signing.transaction(), "UPDATE O_PAVELE_HD SET DATUMS_PARAKSTS = :D WHERE ISN = 301", d);

    // The third line uses a free order number, to show that the two refusals end only their own
    // lines and not the import.
    const StudentImportReport r = import({student("050505-1", "Uz", "Parakstīto", "S-1"),
                                          student("050505-2", "Uz", "Aizņemto", "B-1"),
                                          student("050505-3", "Uz", "Jauno", "N-1")});
    EXPECT_EQ(r.imported, 1);
    ASSERT_EQ(r.refused.size(), 2);
    EXPECT_TRUE(r.refused[0].text.endsWith("(rīkojums jau ir parakstīts)")) << r.refused[0].text.toStdString();
    // A locked order is an ordinary situation, so the user is told that someone else is at work on
    // it, without the general error opening used for unexpected database failures.
    EXPECT_TRUE(r.refused[1].text.contains("cits lietotājs")) << r.refused[1].text.toStdString();
    EXPECT_FALSE(r.refused[1].text.contains("Kaut kas nav kārtībā")) << r.refused[1].text.toStdString();
    EXPECT_EQ(count("N_STUDENTS", "UZVARDS IN ('Parakstīto', 'Aizņemto')"), 0);
    EXPECT_EQ(count("O_PAVELE_DT", "ISPAVELE_HD IN (300, 301)"), 0);
    EXPECT_EQ(count("N_STUDENTS", "UZVARDS = 'Jauno'"), 1);
    // Held until all checks are done; given back earlier, the lock would no longer be what the
    // import met.
    signing.rollback();
}

TEST_F(StudentCsvImport, WithoutTheOrdersStudentsAreTakenWithoutAnOrderAndSaySo)
{
    // Undoes the registration made in SetUp, as in a program running without the orders part.
    kv::core::Registry::instance().provide<kv::core::OrderPlacer>(nullptr);
    const StudentImportReport r = import({student("060606-1", "Bez", "Rīkojumiem", "7-i")});
    EXPECT_EQ(r.imported, 1);
    // The line does carry a number, 7-i, yet with no one to place it on an order the student is
    // stored and the gap is reported as a note, not as a refusal.
    EXPECT_EQ(r.incomplete, 1);
    ASSERT_EQ(r.notes.size(), 1);
    EXPECT_TRUE(r.notes[0].text.startsWith("Students importēts bez imatrikulācijas rīkojuma")) << r.notes[0].text.toStdString();
    EXPECT_EQ(count("O_PAVELE_HD"), 0);
}

TEST_F(StudentCsvImport, DistrictsProgrammesAndDates)
{
    const StudentImportReport r = import({
        csvLine({{1, "1"}, {2, "Bez"}, {3, "Novada"}, {18, "77"}, {13, "31.02.2001"}}),
        csvLine({{1, "2"}, {2, "Arī"}, {3, "Bez"}, {18, "nav"}, {13, "01.02.2001"}, {27, "01.03.2021"}}),
        csvLine({{1, "3"}, {2, "Ar"}, {3, "Programmu"}, {18, "5"}}),
    });
    EXPECT_EQ(r.imported, 3);
    // Counts lines, not remarks: the three lines together carry four remarks about dates and three
    // about the missing order.
    EXPECT_EQ(r.incomplete, 3);
    // an empty district name creates one district, which the next line reuses
    EXPECT_EQ(count("N_RAJONS", "GNOS = ''"), 1);
    EXPECT_EQ(count("N_STUDENTS", "ISRAJONS = (SELECT ISN FROM N_RAJONS WHERE GNOS = '')"), 3);
    // a programme that does not exist, or no number, is the placeholder
    EXPECT_EQ(scalar("SELECT LIST(ISSTUDPROGR, ',') FROM (SELECT ISSTUDPROGR FROM N_STUDENTS ORDER BY PERS_KODS)").toString(),
              "1,1,5");
    // A date that cannot be read is stored as null and the student is kept, unlike a wrong number,
    // which refuses the line.
    EXPECT_FALSE(scalar("SELECT DZIM_DAT FROM N_STUDENTS WHERE PERS_KODS = '1'").isValid());
    // remarks: line 1 two dates, line 2 none, line 3 two; plus the three without an order
    int dateRemarks = 0;
    for (const ImportNote& n : r.notes)
        if (n.text.startsWith("Nav korekts")) {
            ++dateRemarks;
            EXPECT_NE(n.line, 2);
        }
    EXPECT_EQ(dateRemarks, 4);
}

TEST_F(StudentCsvImport, DuplicateCodesAskAfterTheChooser)
{
    // Always picks student 61 and remembers the codes it was asked about, so the test can see that
    // it was called once and with what.
    struct Chooser : kv::core::PersonalCodeChooser {
        int choose(const QString& code) override
        {
            asked << code;
            return 61;
        }
        QStringList asked;
    } chooser;
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(&chooser);
    exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS, PERS_KODS, ISSTUDPROGR) VALUES (60, 'A', 'B', '555', 5)");
    exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS, PERS_KODS, ISSTUDPROGR) VALUES (61, 'C', 'D', '555', 5)");
    // One answer is enough: although two students already have the code, a single question covers
    // the line. Yes then adds a third student with the same code.
    prompts.answers = {kv::Prompts::Answer::Yes};
    const StudentImportReport r = import({student("555", "Jauns", "Trešais", "")});
    EXPECT_EQ(chooser.asked, QStringList{"555"});
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(count("N_STUDENTS", "PERS_KODS = '555'"), 3);
}

TEST_F(StudentCsvImport, FilesAsOtherProgramsWriteThemAndLinesThatAreNoStudents)
{
    const QStringList good = {student("020202-20001", "Ģirts", "Ķēniņš", "14-i"),
                              student("020202-20002", "Žanis", "Čakste", "14-i")};
    // "Ё" and the "Ω" below exist in UTF-8 but not in code page 1257, so the file is read without
    // trouble and the refusal falls on single lines.
    const QString outside = csvLine({{1, "020202-2000Ё"}, {2, "Jo"}, {3, "Kods"}});
    const QString outsideDistrict = csvLine({{1, "020202-20004"}, {2, "Omega"}, {3, "Novads"}, {4, "Ω novads"}});
    // Text without a first or last name, as from a stray row in a spreadsheet: not empty, but no
    // student either.
    const QString junk = csvLine({{1, "#####"}, {5, "@@@"}});
    // a refused line's text: its first 30 characters, then the reason
    const auto refusal = [](const QString& line, const QString& reason) {
        return u'"' + line.left(30) + QStringLiteral("\": ") + reason;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        int imported;
        int empty;
        QStringList refusedStarts; // each refused line's text begins so
    } cases[] = {
        {"code page 1257 with CR-only line ends", kv::cp1257::encode(good.join("\r") + "\r"), 2, 0, {}},
        {"UTF-8 without a byte-order mark", good.join("\n").toUtf8(), 2, 0, {}},
        {"characters outside code page 1257 refuse only their lines",
         (outside + "\n" + outsideDistrict + "\n" + good.join("\n")).toUtf8(), 2, 0,
         {refusal(outside, "1. laukā ir zīme \"Ё\""), refusal(outsideDistrict, "4. laukā ir zīme \"Ω\"")}},
        {"a line of NUL bytes and a line without any name",
         QByteArray(40, '\0') + "\r\n" + kv::cp1257::encode(junk + "\r\n" + good.join("\r\n")), 2, 1,
         {refusal(junk, "rindā nav ne vārda, ne uzvārda")}},
    };
    // Each case contains the same two good students, so a clean-up between cases is needed or
    // their codes would count as duplicates in the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM O_PAVELE_DT");
        exec("DELETE FROM O_PAVELE_HD");
        exec("DELETE FROM O_OPERACIJAS");
        exec("DELETE FROM N_STUDENTS WHERE UZVARDS IN ('Ķēniņš', 'Čakste')");
        kv::ui::NullProgress progress;
        const StudentImportReport r = ImportStudentCsvFile(writeFile("studenti.csv", c.bytes), progress, &AskAddDuplicateStudent);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.imported, c.imported) << (kv::ui::ImportSummary(r, StudentImportWording()) + "\n" + kv::ui::ImportDetails(r)).toStdString();
        // The 40 NUL bytes are a line of their own and count as an empty one. Unlike zero bytes
        // between letters, they do not make the file look like UTF-16.
        EXPECT_EQ(r.emptyLines, c.empty);
        // Stops before the loop when the sizes differ, since both lists are read with the same
        // index.
        ASSERT_EQ(r.refused.size(), c.refusedStarts.size());
        for (int i = 0; i < r.refused.size(); ++i)
            EXPECT_TRUE(r.refused[i].text.startsWith(c.refusedStarts[i])) << r.refused[i].text.toStdString();
        EXPECT_EQ(count("N_STUDENTS", "UZVARDS IN ('Ķēniņš', 'Čakste')"), 2);
        EXPECT_EQ(count("N_STUDENTS", "VARDS IN ('Jo', 'Omega') OR PERS_KODS = '#####'"), 0);
    }
}

TEST_F(StudentCsvImport, CancellingKeepsTheLinesBefore)
{
    // The step is asked for before a line is handled: two lines pass, and the third call returns
    // false, so the third student is never started.
    CancelAfter progress(2);
    const StudentImportReport r = ImportStudentLines(
        {student("1", "A", "A", "1"), student("2", "B", "B", "1"), student("3", "C", "C", "1")}, progress, &AskAddDuplicateStudent);
    EXPECT_EQ(progress.started, 3);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.imported, 2);
    kv::core::sessionTransaction().rollback(); // what was committed stays
    EXPECT_EQ(count("N_STUDENTS"), 2);
    // Both order lines belong to order 1 and were committed along with their students, so the
    // rollback above cannot take them.
    EXPECT_EQ(count("O_PAVELE_DT"), 2);
}

TEST_F(StudentCsvImport, MissingFileIsReportedNotImported)
{
    kv::ui::NullProgress progress;
    const StudentImportReport r = ImportStudentCsvFile(tempPath("nav.csv"), progress, &AskAddDuplicateStudent);
    // A file that cannot be opened is worded "nevar atvērt", one that opens but cannot be decoded
    // "nevar nolasīt", which lets the user tell a wrong path from a wrong encoding.
    EXPECT_TRUE(r.fileError.startsWith("Failu " + tempPath("nav.csv") + " nevar atvērt: ")) << r.fileError.toStdString();
    EXPECT_TRUE(r.refused.isEmpty());
    // the summary says only that: no refused "line 0", no lines "kept before"
    EXPECT_EQ(kv::ui::ImportSummary(r, StudentImportWording()), r.fileError);
    EXPECT_EQ(count("N_STUDENTS"), 0);
}

} // namespace

// Another workstation (a second connection, embedded or on the server)
// changes the admission order while the import asks its duplicate question.
class StudentImportQuestion : public StudentCsvImport, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp so that the choice between embedded and server is already in
        // place when the database is prepared.
        onServer = GetParam();
        StudentCsvImport::SetUp();
    }
};

// The suffix replaces the bare parameter index in the test names, so a failure shows at once which
// kind of connection it happened on.
INSTANTIATE_TEST_SUITE_P(Db, StudentImportQuestion, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Server" : "Embedded"; });

TEST_P(StudentImportQuestion, NothingOfTheImportWaitsForTheAnswer)
{
    // Number, date and kind match what student() asks for with U-1, so the three lines below go to
    // this header and compete with the other connection for it.
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, NUMURS, ISPAVELE, DZESTS) VALUES (400, :D, 'U-1', 1, 0)",
         {{"D", QDate(2024, 9, 1)}});
    // Carries the code of the second line, so the question comes when one line is done and another
    // is still waiting.
    exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS, PERS_KODS, ISSTUDPROGR) VALUES (70, 'Jau', 'Esošs', '070707-1', 5)");
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    QStringList elsewhere; // what the other workstation saw while the question waited
    prompts.answers = {kv::Prompts::Answer::Yes};
    // Called while the question is open, in the middle of import(). The captures by reference hold
    // because the import ends before this test body does.
    prompts.whileShown = [&](const QString&) {
        try {
            // Edits the very header that the import uses. If the import still held it, this update
            // would fail or wait instead of going through.
            kv::db::UnitOfWork editing(other);
            kv::db::Query::execute(editing.transaction(),
                                   "UPDATE O_PAVELE_HD SET PAMATOJUMS = 'Labots citur' WHERE ISN = 400");
            // A separate connection sees only committed rows, so the count of 1 proves that the
            // first line was committed before the question appeared.
            elsewhere << kv::db::Query::scalar(editing.transaction(),
                                               "SELECT COUNT(*) FROM O_PAVELE_DT WHERE ISPAVELE_HD = 400").toString();
            // Must be finished here: left open, the change would lock the header against the two
            // lines still to be imported.
            editing.commit();
        } catch (const kv::db::DbError& e) {
            // A conflict is kept as text and not thrown through the import, so the comparison
            // below fails showing what the server said.
            elsewhere << e.serverText();
        }
    };
    const StudentImportReport r = import({student("070707-2", "Jauns", "Pirmais", "U-1"),
                                          student("070707-1", "Jau", "Esošs", "U-1"),
                                          student("070707-3", "Jauns", "Trešais", "U-1")});
    ASSERT_EQ(prompts.questions.size(), 1);
    // its change went through, and the line before the question was stored already
    EXPECT_EQ(elsewhere, QStringList{"1"});
    EXPECT_TRUE(prompts.shownInTransaction.isEmpty());
    EXPECT_EQ(r.imported, 3);
    EXPECT_TRUE(r.refused.isEmpty());
    // The other workstation's text is still there after two more lines joined the order, so the
    // import did not write an older copy of the header back.
    EXPECT_EQ(scalar("SELECT PAMATOJUMS FROM O_PAVELE_HD WHERE ISN = 400").toString(), "Labots citur");
    EXPECT_EQ(count("O_PAVELE_DT", "ISPAVELE_HD = 400"), 3);
}
