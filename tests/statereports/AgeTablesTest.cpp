/*
 * Checks the age tables of report year 2026 against one small set of students built by college().
 * AgeCounts runs inside a transaction for the enrolled, the admitted and the graduated, and its
 * rows and totals are compared cell by cell. The last test sends the same students through the
 * TStatAtskaites window, catching each page in a preview function, and then exports the graduates'
 * pages to PDF. Many students sit on the first or last day of a period, so moving one date changes
 * the expected numbers in several tests.
 */
#include "StateFixture.h"

#include "platform/report/Preview.h"
#include "statereports/AgePages.h"
#include "statereports/AgeTables.h"
#include "statereports/TStatAtskaites.h"

#include "platform/report/Export.h"
#include "support/ProgramWait.h"

#include <QAbstractButton>
#include <QProcess>

using namespace kv::statereports;
using namespace kv::statereports::test;

namespace {

// Adds the shared students and two helpers to the database fixture. A test calls college() first,
// as counts() only reads what is stored.
class AgeTest : public StateTest {
protected:
    void college()
    {
        const int p44 = programme("44100", "Četrdesmit četri", 2);
        const int p51 = programme("51100", "Doktors", 3);
        // Fills in what a student needs to be counted and leaves special cases to the caller. The
        // map is taken by value, so the inserts change a copy.
        const auto st = [](const QString& name, int prog, int born, int woman, QVariantMap more) {
            more.insert("ISSTUDPROGR", prog);
            more.insert("IMATRIK_NR", "I-" + name);
            more.insert("DZIMUMS", woman);
            // A birth year of 0 leaves DZIM_DAT unset. Otherwise the birthday is 15 June, already
            // past by 1 October, so the age is simply 2026 minus the year: 2009 gives 17.
            if (born > 0)
                more.insert("DZIM_DAT", QDate(born, 6, 15));
            // The default date lies inside the admission period of 2 October 2025 to 1 October
            // 2026, so a student counts as admitted in 2026 unless the caller gives another date.
            if (!more.contains("IMATRIK_DAT"))
                more.insert("IMATRIK_DAT", QDate(2026, 3, 1));
            return student(name, more);
        };
        st("Anna", progA, 2009, 1, {});                                                   // 17
        st("Bruno", progC, 2008, 0, {{"IMATRIK_DAT", QDate(2025, 10, 2)}});               // 18, first admission day
        st("Cilda", progD, 1977, 1, {{"IMATRIK_DAT", QDate(2026, 10, 1)}, {"ARZEMNIEKS", "1"}}); // 49, last day
        st("Dainis", progF, 1976, 0, {{"IMATRIK_DAT", QDate(2025, 10, 1)}});              // 50, admitted the year before
        st("Elza", p51, 1961, 1, {});                                                     // 65
        st("Fricis", progA, 0, 0, {});                                                    // no birth date
        // Left on 31 August 2026, the last day that counts for the graduates of 2026; the next
        // student left on 1 September 2025, the first such day.
        st("Gatis", p44, 1990, 0, {{"EKSMATRIK_NR", "E-1"}, {"DIPL_NR", "D-1"}, {"EKSMATRIK_DAT", QDate(2026, 8, 31)}});
        st("Helēna", progD, 2000, 1, {{"EKSMATRIK_NR", "E-2"}, {"DIPL_NR", "D-2"}, {"EKSMATRIK_DAT", QDate(2025, 9, 1)},
                                      {"ARZEMNIEKS", "1"}});
        // The diploma number is an empty string, not null, and must not make a graduate. The
        // student still counts as admitted through the default date.
        st("Ivars", progC, 1995, 0, {{"EKSMATRIK_NR", "E-3"}, {"DIPL_NR", ""}, {"EKSMATRIK_DAT", QDate(2026, 1, 1)}});
        // One day too late for the graduates of 2026, though the diploma is there.
        st("Jānis", progC, 1995, 0, {{"EKSMATRIK_NR", "E-4"}, {"DIPL_NR", "D-4"}, {"EKSMATRIK_DAT", QDate(2026, 9, 1)}});
        st("Kārlis", progG, 1990, 0, {});                                                 // part-time
        // graduated on the last day of the year before: never in this year's table
        st("Aug2025", progC, 1990, 0, {{"EKSMATRIK_NR", "E-5"}, {"DIPL_NR", "D-5"}, {"EKSMATRIK_DAT", QDate(2025, 8, 31)},
                                       {"IMATRIK_DAT", QDate(2023, 9, 1)}});
        // Calls student() directly because st() would give a matriculation number.
        student("Lauma", {{"ISSTUDPROGR", progA}, {"DZIM_DAT", QDate(2000, 1, 1)}});     // never enrolled
    }
    static AgeTable counts(AgeSelection s, bool mobile = false, int page = 1, int mode = 0)
    {
        // Mode 0 selects the full-time programmes and 1 the part-time ones; the report year stays
        // 2026.
        return committed([&](kv::db::Transaction& tr) { return AgeCounts(tr, s, mode, 2026, mobile, page); });
    }
    static QList<qint64> row(const AgeTable& t, const QString& code)
    {
        // An unknown code gives an empty list, which fails a comparison with expected cells. Tests
        // that index the result with [0] need a code that exists.
        for (const AgeRow& r : t.rows)
            if (r.code == code)
                return r.cells;
        return {};
    }
};

using L = QList<qint64>;

TEST_F(AgeTest, EnrolledCellsAndTotals)
{
    college();
    const AgeTable t = counts(AgeSelection::Enrolled);
    // Single ages run from 501 up, the code being the age plus 484: 18 is in 502 and 49 in 533.
    // The last rows span several years, so 65 falls into 537.
    ASSERT_EQ(t.rows.size(), 37);
    EXPECT_EQ(t.rows.first().code, "501");
    EXPECT_EQ(t.rows.last().code, "537");
    EXPECT_EQ(t.rows[1].caption, "18 gadi");
    EXPECT_EQ(t.totalCode, "500");
    const struct {
        const char* code;
        L cells;
    } cases[] = {
        {"501", L{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"502", L{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"533", L{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"534", L{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"537", L{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"520", L(14, 0)},
    };
    // Row 520 would be age 36, which only the graduate of programme 44 has here; he has left, so
    // all 14 cells are zero.
    for (const auto& c : cases)
        EXPECT_EQ(row(t, c.code), c.cells) << c.code;
    // the totals hold the student without a birth date, who is in no row
    EXPECT_EQ(t.totals, (L{6, 3, 2, 1, 2, 1, 0, 0, 0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(t.withoutBirthDate, QStringList{"Friciss Fricis"});
    // the second part: foreign students only
    const AgeTable mobile = counts(AgeSelection::Enrolled, true);
    // Two foreign students are in the college, but one of them has left, so a single one remains
    // enrolled.
    EXPECT_EQ(mobile.totals[0], 1);
    EXPECT_EQ(row(mobile, "533")[0], 1);
    EXPECT_TRUE(mobile.withoutBirthDate.isEmpty());
}

TEST_F(AgeTest, AdmissionAndGraduationPeriods)
{
    college();
    const AgeTable a = counts(AgeSelection::Admitted);
    EXPECT_EQ(a.totalCode, "400");
    // Dainis was admitted on 1 October of the year before: the period starts the day after
    EXPECT_EQ(row(a, "434")[0], 0);
    // Rows 402 and 433 hold the students admitted on the first and on the last day of the period,
    // so both ends count.
    EXPECT_EQ(row(a, "402")[0], 1);
    EXPECT_EQ(row(a, "433")[0], 1);
    const AgeTable g = counts(AgeSelection::Graduated);
    EXPECT_EQ(g.totalCode, "600");
    ASSERT_EQ(g.totals.size(), 10);
    // Gatis (44) and Helēna (42 longer than 4 years); empty diploma and September 2026 do not count
    EXPECT_EQ(g.totals, (L{2, 1, 0, 0, 1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(row(g, "620"), (L{1, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row(g, "610"), (L{1, 1, 0, 0, 0, 0, 1, 1, 0, 0}));
    // Both graduates belong to the columns of page 1, so page 2 is zero throughout, and its ten
    // cells have no overall count that would show them.
    const AgeTable g2 = counts(AgeSelection::Graduated, false, 2);
    // the second page: 45, 46, 47, 49 and 51 with their women, no whole count
    EXPECT_EQ(g2.totals, L(10, 0));
    EXPECT_EQ(AgeColumns(AgeSelection::Graduated, 2).first().heading, "45");
    // Mode 1 finds the one part-time student, whom the other calls leave out.
    EXPECT_EQ(counts(AgeSelection::Enrolled, false, 1, 1).totals[0], 1);
}

// Every cell of the three tables and both parts, fixed from the college:
// the rows named hold the counts given, every other row none.
TEST_F(AgeTest, EveryCellOfEachTableAndPart)
{
    college();
    // rows names just the rows that hold someone; the loop expects zeros in the rest.
    struct Case {
        AgeSelection s;
        bool mobile;
        QMap<QString, L> rows;
        L totals;
    };
    const Case cases[] = {
        // all, women, 41, 41 w, 42/44/46, w, 43, w, 45, w, 47/49, w, 51, w
        {AgeSelection::Admitted, false,
         {{"401", L{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // Anna, 17
          {"402", L{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // Bruno, 18
          {"410", L{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},  // Helēna, 26
          {"415", L{2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // Ivars and Jānis, 31
          {"420", L{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // Gatis (44), 36
          {"433", L{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},  // Cilda, 49
          {"437", L{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}}}, // Elza, 65
         L{9, 4, 2, 1, 6, 2, 0, 0, 0, 0, 0, 0, 1, 1}},          // and Fricis without a birth date
        {AgeSelection::Admitted, true,
         {{"410", L{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}, {"433", L{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}},
         L{2, 2, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {AgeSelection::Enrolled, false,
         {{"501", L{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
          {"502", L{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
          {"533", L{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
          {"534", L{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},  // Dainis (49), 50
          {"537", L{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}}},
         L{6, 3, 2, 1, 2, 1, 0, 0, 0, 0, 1, 0, 1, 1}},
        {AgeSelection::Enrolled, true, {{"533", L{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}},
         L{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        // all, women, 41, w, 42(1)/44, w, 42(2), w, 43, w
        {AgeSelection::Graduated, false,
         {{"610", L{1, 1, 0, 0, 0, 0, 1, 1, 0, 0}}, {"620", L{1, 0, 0, 0, 1, 0, 0, 0, 0, 0}}},
         L{2, 1, 0, 0, 1, 0, 1, 1, 0, 0}},
        {AgeSelection::Graduated, true, {{"610", L{1, 1, 0, 0, 0, 0, 1, 1, 0, 0}}}, L{1, 1, 0, 0, 0, 0, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const AgeTable t = counts(c.s, c.mobile);
        const std::string what = t.totalCode.toStdString() + (c.mobile ? " mobile" : "");
        ASSERT_EQ(t.rows.size(), 37) << what;
        // The default has as many zeros as the totals have cells, 14 or 10, so a stray count in
        // any of the 37 rows is caught.
        for (const AgeRow& r : t.rows)
            EXPECT_EQ(r.cells, c.rows.value(r.code, L(c.totals.size(), 0))) << what << " row " << r.code.toStdString();
        // Totals are compared on their own because they can exceed the sum of the rows: the
        // admitted rows add up to 8, the total is 9 with the student who has no birth date.
        EXPECT_EQ(t.totals, c.totals) << what;
    }
}

// The statistics window previews both parts of every age page; a missing
// birth date stops the admitted and enrolled pages before any rows show.
TEST_F(AgeTest, WindowPreviewsBothPartsOfEachAgePage)
{
    college();
    QList<kv::report::Document> documents;
    // Replaces the preview dialog: each page is laid out, its document stored and the preview
    // reported as closed, so one button press leaves one document per part.
    kv::report::SetPreviewFunction([&](kv::report::Printable& p) {
        documents << p.layout().document;
        return kv::report::PreviewResult::Closed;
    });
    TStatAtskaites w;
    w.show();
    w.press("spUznemtiePecGadiem");
    // part 1 stops; part 2 (the mobile students all have birth dates) shows
    ASSERT_EQ(documents.size(), 2);
    EXPECT_TRUE(documents[0].pages.isEmpty());
    EXPECT_FALSE(documents[1].pages.isEmpty());
    EXPECT_TRUE(prompts.lastMessage().startsWith("Sastopami studenti bez dzimšanas datuma, lūdzu izlabojat:\nFriciss Fricis"))
        << prompts.lastMessage().toStdString();
    // The student without a birth date becomes 27, which puts him into none of the rows named
    // below. The totals stay 9 and 6, because they held him already.
    exec("UPDATE N_STUDENTS SET DZIM_DAT = '1999-02-02' WHERE DZIM_DAT IS NULL");
    // Column numbers run on from part to part. Enrolled and admitted pages have 14 columns, so
    // part 2 starts at 15; the graduates have two pages of ten, so the starts are 1 and 11, then
    // 21 and 31.
    const struct {
        const char* button;
        QString firstNumber[2];
        QString total1[2];
        QString row[2]; // column 1 of the row named
        const char* rowCode;
    } cases[] = {
        {"spUznemtiePecGadiem", {"1", "15"}, {"9", "2"}, {"1", "1"}, "433"},
        {"spStudentiPaGadiem", {"1", "15"}, {"6", "1"}, {"1", "1"}, "533"},
        {"spAbsolventiPaGadiem", {"1", "21"}, {"2", "1"}, {"1", "1"}, "610"},
        {"SpeedButton1", {"11", "31"}, {"0", "0"}, {"0", "0"}, "610"},
    };
    for (const auto& c : cases) {
        // Each press must start from an empty list, or the count of two and the part index would
        // be wrong.
        documents.clear();
        w.press(c.button);
        ASSERT_EQ(documents.size(), 2) << c.button;
        for (int part = 0; part < 2; ++part) {
            const auto& doc = documents[part];
            EXPECT_EQ(namedTexts(doc, "ColumnNumber").value(0), c.firstNumber[part]) << c.button;
            EXPECT_EQ(namedTexts(doc, "Total1").value(0), c.total1[part]) << c.button;
            const QStringList codes = namedTexts(doc, "RowCode");
            ASSERT_EQ(codes.size(), 37);
            // Cells named C1 come in row order, so the position of the row code picks the right
            // one. A code that is not found gives an empty text, which fails the comparison.
            EXPECT_EQ(namedTexts(doc, "C1").value(static_cast<int>(codes.indexOf(c.rowCode))), c.row[part]) << c.button;
        }
    }
    // Removes the lambda, which refers to the local document list, before that list goes away.
    kv::report::SetPreviewFunction({});

    // each part saved as PDF, read back by an independent reader
    for (int part : {1, 2}) {
        TPrAgeTable graduates(AgeSelection::Graduated, 1);
        graduates.Gads = 2026;
        graduates.Dala = part;
        const QString pdf = tempPath(QStringLiteral("vecums%1.pdf").arg(part));
        QString error;
        ASSERT_EQ(kv::report::exportReport(graduates.report(), pdf, &error), kv::report::RunStatus::Ok) << error.toStdString();
        QProcess p;
        // The final "-" sends the text to standard output, and UTF-8 keeps the Latvian letters
        // comparable.
        p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
        ASSERT_TRUE(kv::test::WaitFinished(p));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(text.contains(part == 1 ? "6. Grādu vai kvalifikāciju ieguvušo sadalījums pēc vecuma"
                                            : "sadalījums pēc vecuma (turpinājums)"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("vecāki")); // the caption wraps in its cell
        // The code of the last row shows that the table reached the PDF down to its end.
        EXPECT_TRUE(text.contains("637"));
    }
}

} // namespace
