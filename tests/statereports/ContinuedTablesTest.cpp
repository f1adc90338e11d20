/*
 * Checks page 2 of table 1 and both pages of table 2, first as counts and then as printed pages.
 * The students come in two sets: enrolledAndLeft() for those enrolled or gone, admitted() for the
 * admission period. Each is tested alone and then both together, which shows that the sets disturb
 * each other only where they should. The last test lays the pages out, compares named texts with
 * the same figures, and reads the exported PDFs back as text. A student added to either set
 * changes the expected numbers in several tests.
 */
#include "StateFixture.h"

#include "platform/report/Export.h"
#include "statereports/ProgrammeTables.h"
#include "statereports/StatDefinitions.h"
#include "statereports/StatLayout.h"
#include "statereports/StatPages.h"
#include "support/ProgramWait.h"

#include <QProcess>

using namespace kv::statereports;
using namespace kv::statereports::test;

namespace {

using Cells = QVector<qint64>;

// Table 1 page 2 and the two pages of table 2. Today is 13 December 2026:
// students are admitted from 2 October 2025 to 1 October 2026 and leave
// from 1 September 2025 to 31 August 2026.
class ContinuedTables : public StateTest {
protected:
    // Stores a student with a matriculation number and date unless the caller gives them. The
    // default date, 1 September 2024, is earlier than the admission periods of report years 2025
    // and 2026, so such a student is enrolled but not newly admitted in either.
    int s(const char* name, int prog, QVariantMap more)
    {
        more.insert("ISSTUDPROGR", prog);
        // The test is for the key, not for its value, so a caller can pass a null QVariant and
        // have null stored instead of the default.
        if (!more.contains("IMATRIK_NR"))
            more.insert("IMATRIK_NR", "I-1");
        if (!more.contains("IMATRIK_DAT"))
            more.insert("IMATRIK_DAT", QDate(2024, 9, 1));
        return student(name, more);
    }
    // Each student differs from the plain case in one or two fields that decide a column. Funding
    // 0 counts as state budget and 1 as paying, while 2 counts in neither.
    void enrolledAndLeft()
    {
        s("Woman", progA, {{"DZIMUMS", 1}, {"STUDIJU_FINANSEJUMS", 0}});
        s("Foreign", progA, {{"ARZEMNIEKS", "1"}, {"IEPR_VALSTS", "Lietuva"}, {"DZIMUMS", 1}, {"STUDIJU_FINANSEJUMS", 1}});
        // Foreign, but from Latvia: counts as foreign and not as coming from another EU country.
        // The next one is the reverse, from Germany but not marked foreign, and counts in neither
        // column.
        s("ForeignLv", progB, {{"ARZEMNIEKS", "1"}, {"IEPR_VALSTS", "Latvija"}, {"STUDIJU_FINANSEJUMS", 2}});
        s("LocalFromEu", progB, {{"ARZEMNIEKS", "0"}, {"IEPR_VALSTS", "Vācija"}, {"STUDIJU_FINANSEJUMS", 0}});
        // An empty string is not null: this student is not counted as enrolled now, nor as having
        // left.
        s("EmptyExmat", progA, {{"EKSMATRIK_NR", ""}, {"STUDIJU_FINANSEJUMS", 0}});
        // Here the empty string works the other way: a matriculation number that is empty but not
        // null still counts as enrolled, whereas the null one of NoMatric does not.
        s("EmptyImatrik", progC, {{"IMATRIK_NR", ""}, {"STUDIJU_FINANSEJUMS", 1}});
        // The four who left stand on both sides of each end of the period: 31 August 2026 and 1
        // September 2025 count, 1 September 2026 and 31 August 2025 do not.
        s("LeftAug31", progA, {{"EKSMATRIK_NR", "E-1"}, {"EKSMATRIK_DAT", QDate(2026, 8, 31)}, {"DZIMUMS", 1}});
        s("LeftSep1", progA, {{"EKSMATRIK_NR", "E-2"}, {"EKSMATRIK_DAT", QDate(2026, 9, 1)}});
        s("LeftSep1Prev", progD, {{"EKSMATRIK_NR", "E-3"}, {"EKSMATRIK_DAT", QDate(2025, 9, 1)}, {"ARZEMNIEKS", "1"}});
        // left on the last day of the year before: never in this year's column
        s("LeftAug31Prev", progA, {{"EKSMATRIK_NR", "E-4"}, {"EKSMATRIK_DAT", QDate(2025, 8, 31)}});
        s("Code49", progF, {{"STUDIJU_FINANSEJUMS", 0}});
        s("PartTime", progG, {{"STUDIJU_FINANSEJUMS", 0}});
        s("NoMatric", progB, {{"IMATRIK_NR", QVariant()}, {"STUDIJU_FINANSEJUMS", 0}});
        s("ForeignNoCountry", progD, {{"ARZEMNIEKS", "1"}, {"DZIMUMS", 1}, {"STUDIJU_FINANSEJUMS", 0}});
    }
    // Covers the ends of the admission period, missing dates and numbers, and the previous
    // education codes. For report year 2026 eleven of the fifteen students count; Oct1Prev, Oct2,
    // NoDate and NoNr fall out.
    void admitted()
    {
        // Finished school in 2025 and was admitted in 2025, so this student also counts in the
        // same-year column. Adm2 finished in 2025 too but was admitted in 2026, and does not.
        s("Adm1", progA, {{"IMATRIK_DAT", QDate(2025, 10, 2)}, {"DZIMUMS", 1}, {"STUDIJU_FINANSEJUMS", 0},
                          {"IEPR_IZGLIT", 0}, {"IEPR_GADS", 2025}});
        s("Adm2", progA, {{"IMATRIK_DAT", QDate(2026, 10, 1)}, {"ARZEMNIEKS", "1"}, {"DZIMUMS", 1},
                          {"STUDIJU_FINANSEJUMS", 1}, {"IEPR_IZGLIT", 1}, {"IEPR_GADS", 2025}});
        s("Oct1Prev", progA, {{"IMATRIK_DAT", QDate(2025, 10, 1)}, {"IEPR_IZGLIT", 0}});
        s("Oct2", progB, {{"IMATRIK_DAT", QDate(2026, 10, 2)}, {"IEPR_IZGLIT", 0}});
        s("Funds", progB, {{"IMATRIK_DAT", QDate(2026, 3, 15)}, {"STUDIJU_FINANSEJUMS", 2}, {"IEPR_IZGLIT", 2}});
        // Left again in June 2026, yet still counts as admitted; in the enrolled table this
        // student appears in the column of those who left.
        s("Exmat", progC, {{"IMATRIK_DAT", QDate(2026, 2, 1)}, {"EKSMATRIK_NR", "E-9"}, {"EKSMATRIK_DAT", QDate(2026, 6, 1)},
                           {"IEPR_IZGLIT", 3}, {"STUDIJU_FINANSEJUMS", 0}});
        s("Long", progD, {{"IMATRIK_DAT", QDate(2025, 11, 1)}, {"IEPR_IZGLIT", 9}, {"STUDIJU_FINANSEJUMS", 1}});
        // The programme has code 42 but no length, so it fits neither 42(1) nor 42(2) and has no
        // row of its own.
        s("NoLength", progE, {{"IMATRIK_DAT", QDate(2025, 11, 1)}, {"IEPR_IZGLIT", 5}, {"ARZEMNIEKS", "1"},
                              {"STUDIJU_FINANSEJUMS", 0}, {"IEPR_GADS", 2025}});
        s("NoDate", progA, {{"IMATRIK_DAT", QVariant()}, {"IEPR_IZGLIT", 0}});
        s("NoNr", progA, {{"IMATRIK_NR", QVariant()}, {"IMATRIK_DAT", QDate(2026, 1, 1)}, {"IEPR_IZGLIT", 0}});
        s("Code10", progB, {{"IMATRIK_DAT", QDate(2026, 1, 10)}, {"IEPR_IZGLIT", 10}, {"DZIMUMS", 1}});
        s("Code8", progC, {{"IMATRIK_DAT", QDate(2026, 6, 1)}, {"IEPR_IZGLIT", 8}, {"IEPR_GADS", 2026}});
        s("NoCode", progC, {{"IMATRIK_DAT", QDate(2026, 6, 1)}, {"ARZEMNIEKS", "1"}});
        s("VocSameYear", progB, {{"IMATRIK_DAT", QDate(2026, 9, 30)}, {"IEPR_IZGLIT", 1}, {"IEPR_GADS", 2026},
                                 {"STUDIJU_FINANSEJUMS", 1}});
        s("GenNoYear", progB, {{"IMATRIK_DAT", QDate(2026, 1, 5)}, {"IEPR_IZGLIT", 0}});
    }
    // Joins the row code and the programme code with a space. Heading rows have no programme code
    // and so end in that space, as in "1101 ".
    static QStringList codes(const ProgrammeTable& t)
    {
        QStringList out;
        for (const ProgrammeTableRow& r : t.rows)
            out << r.code + u' ' + r.programmeCode;
        return out;
    }
    static void expectRows(const ProgrammeTable& t, const QList<Cells>& expected)
    {
        // Stops before the loop if the sizes differ, as the index is used on both lists. The
        // assertion leaves just this helper; the test itself goes on.
        ASSERT_EQ(t.rows.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(t.rows[i].cells, expected[i]) << t.rows[i].code.toStdString();
    }
    // Exports the page and returns its text as pdftotext reads it. Failures come back as text, so
    // the caller's search fails and can print the cause.
    static QString pdfText(StatPage& page, const QString& path)
    {
        QString error;
        if (kv::report::exportReport(page.report(), path, &error) != kv::report::RunStatus::Ok)
            return "export failed: " + error;
        QProcess p;
        p.start("pdftotext", {"-enc", "UTF-8", "-layout", path, "-"});
        if (!kv::test::WaitFinished(p))
            return "pdftotext did not finish";
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// The rows in printed order: a group line with its dots, a heading line without programme code,
// then one row for each programme. Programme 41000 is listed although no student belongs to it.
// Both lists name the same programmes and differ in the first digit of the row code.
const QStringList kGroupCodes1 = {"1100 41....", "1101 ", "1102 41000", "1103 41345", "1104 41481", "1200 42(1)..",
                                  "1201 ", "1202 42345", "1250 42(2)..", "1251 ", "1252 42346"};
const QStringList kGroupCodes2 = {"2100 41....", "2101 ", "2102 41000", "2103 41345", "2104 41481", "2200 42(1)..",
                                  "2201 ", "2202 42345", "2250 42(2)..", "2251 ", "2252 42346"};

} // namespace

TEST_F(ContinuedTables, EnrolledByProgrammeCountsTheStudentsNowAndThoseWhoLeft)
{
    enrolledAndLeft();
    // columns 8 to 13, 15, 16, 17
    const ProgrammeTable t = committed([](kv::db::Transaction& tr) { return EnrolledByProgramme(tr, 0, 2026); });
    EXPECT_EQ(codes(t), kGroupCodes1);
    expectRows(t, {
        {4, 2, 2, 1, 1, 1, 2, 1, 1}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 1, 1, 1, 1, 1, 1, 1}, {2, 0, 1, 0, 0, 0, 1, 0, 0},
        {1, 0, 0, 0, 0, 0, 0, 1, 0}, {}, {1, 0, 0, 0, 0, 0, 0, 1, 0},
        {1, 1, 1, 1, 0, 0, 1, 0, 1}, {}, {1, 1, 1, 1, 0, 0, 1, 0, 1},
    });
    // the code-49 programme counts in the total only
    EXPECT_EQ(t.total, (Cells{7, 3, 3, 2, 1, 1, 4, 2, 2}));
    // The same nine columns for the three foreign students still enrolled. The 1 in the last
    // column is the foreign student who left on 1 September 2025.
    EXPECT_EQ(t.mobile, (Cells{3, 2, 3, 2, 1, 1, 1, 1, 1}));

    const ProgrammeTable part = committed([](kv::db::Transaction& tr) { return EnrolledByProgramme(tr, 1, 2026); });
    EXPECT_EQ(codes(part), (QStringList{"1100 41....", "1101 ", "1102 41999"}));
    EXPECT_EQ(part.total, (Cells{1, 0, 0, 0, 0, 0, 1, 0, 0}));

    // a study mode without programmes: only the two total rows, zero
    exec("UPDATE N_STUDPROGR SET STUD_LAIKS = 0 WHERE STUD_LAIKS = 1");
    // The update has moved the part-time programmes to full-time, so mode 1 finds none.
    const ProgrammeTable none = committed([](kv::db::Transaction& tr) { return EnrolledByProgramme(tr, 1, 2026); });
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.total, Cells(9, 0));

    // The heading for report year 2024 starts in the calendar year before, like the period used
    // for counting.
    EXPECT_EQ(LeftHeading(2024), QStringLiteral("Atskaitīti no 01.09.2023. - 31.08.2024."));
    EXPECT_FALSE(OtherEuCountries().contains("Latvija"));
    EXPECT_TRUE(OtherEuCountries().contains("Lietuva"));
}

TEST_F(ContinuedTables, AdmissionTablesCountTheAdmissionWindow)
{
    admitted();
    // A group row is the sum of its programmes: 2100 has 6 students, 2 from 41345 and 4 from
    // 41481. Of those 4, one is paying and none is on state budget, as the rest have other funding
    // or none stored.
    const ProgrammeTable t = committed([](kv::db::Transaction& tr) { return AdmittedByProgramme(tr, 0, 2026); });
    EXPECT_EQ(codes(t), kGroupCodes2);
    // all, women, state budget, paying, mobile, mobile women
    expectRows(t, {
        {6, 3, 1, 2, 1, 1}, {}, {0, 0, 0, 0, 0, 0}, {2, 2, 1, 1, 1, 1}, {4, 1, 0, 1, 0, 0},
        {3, 0, 1, 0, 1, 0}, {}, {3, 0, 1, 0, 1, 0},
        {1, 0, 0, 1, 0, 0}, {}, {1, 0, 0, 1, 0, 0},
    });
    // the "42" programme without a length counts in the totals only
    EXPECT_EQ(t.total, (Cells{11, 3, 3, 3, 3, 1}));
    // The last two cells repeat the first two, 3 and 1, because everyone in this row is mobile.
    EXPECT_EQ(t.mobile, (Cells{3, 1, 1, 1, 3, 1}));

    // Of the 11 admitted students 9 fall into columns 7, 9 or 11. The columns in between count
    // part of their neighbour to the left, such as those who finished school in the year of
    // admission.
    const ProgrammeTable e = committed([](kv::db::Transaction& tr) { return AdmittedByPreviousEducation(tr, 0, 2026); });
    EXPECT_EQ(codes(e), kGroupCodes2);
    // columns 7 to 14
    expectRows(e, {
        {2, 1, 2, 1, 1, 0, 0, 0}, {}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0}, {1, 0, 1, 1, 1, 0, 0, 0},
        {0, 0, 0, 0, 2, 1, 1, 0}, {}, {0, 0, 0, 0, 2, 1, 1, 0},
        {0, 0, 0, 0, 1, 0, 0, 1}, {}, {0, 0, 0, 0, 1, 0, 0, 1},
    });
    // Column 11 shows 5 while the group rows add up to 2 + 1 + 1, or rather 1 + 2 + 1 = 4; the
    // fifth is the student whose programme has no length.
    EXPECT_EQ(e.total, (Cells{2, 1, 2, 1, 5, 1, 2, 1}));
    EXPECT_EQ(e.mobile, (Cells{0, 0, 1, 0, 1, 0, 1, 0}));

    // the report year moves the window: 2 October 2024 to 1 October 2025
    const ProgrammeTable before = committed([](kv::db::Transaction& tr) { return AdmittedByProgramme(tr, 0, 2025); });
    EXPECT_EQ(before.total, (Cells{1, 0, 0, 0, 0, 0})); // Oct1Prev
    EXPECT_EQ(AdmissionResultsTitle(2024, false),
              QStringLiteral("2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2023.-01.10.2024.)"));
    EXPECT_EQ(AdmissionResultsTitle(2024, true),
              QStringLiteral("2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2023.-01.10.2024.) (turpinājums)"));
}

// Both groups of students in one college: the admitted of the year are
// enrolled now as well, the enrolled of earlier years are not admitted.
TEST_F(ContinuedTables, OneCollegeThroughTheThreeTables)
{
    // The first set brings 7 students who are enrolled now and the second 13, which makes the 20
    // below. Two of the first set and one of the second left within the period, which makes 3.
    enrolledAndLeft();
    admitted();
    const ProgrammeTable e = committed([](kv::db::Transaction& tr) { return EnrolledByProgramme(tr, 0, 2026); });
    // now, women, foreign, foreign women, from the EU, women, budget, paying, left
    EXPECT_EQ(e.rows.value(0).cells, (Cells{13, 5, 3, 2, 1, 1, 3, 3, 1}));
    EXPECT_EQ(e.total, (Cells{20, 6, 6, 3, 1, 1, 6, 5, 3}));
    EXPECT_EQ(e.mobile, (Cells{6, 3, 6, 3, 1, 1, 2, 2, 1}));
    const ProgrammeTable a = committed([](kv::db::Transaction& tr) { return AdmittedByProgramme(tr, 0, 2026); });
    // Same figures as with admitted() alone: the first set was matriculated in 2024 and adds
    // nothing here.
    EXPECT_EQ(a.total, (Cells{11, 3, 3, 3, 3, 1}));
    EXPECT_EQ(a.mobile, (Cells{3, 1, 1, 1, 3, 1}));
    const ProgrammeTable p = committed([](kv::db::Transaction& tr) { return AdmittedByPreviousEducation(tr, 0, 2026); });
    EXPECT_EQ(p.total, (Cells{2, 1, 2, 1, 5, 1, 2, 1}));
    EXPECT_EQ(p.mobile, (Cells{0, 0, 1, 0, 1, 0, 1, 0}));
}

TEST_F(ContinuedTables, PagesLaidOutAndSavedAsPdf)
{
    enrolledAndLeft();
    // No report year is set, so the page takes the one that follows from today's date; the heading
    // below shows the period of 2026.
    TPrParskatsTabula2 t2;
    t2.StudLaiks = 0;
    const kv::report::LayoutResult r2 = t2.layout();
    ASSERT_TRUE(r2.ok());
    QStringList rowCodes;
    // Keeps what stands before the first space, so "1100 41...." and "1101 " become "1100" and
    // "1101", as the page prints them.
    for (const QString& c : kGroupCodes1)
        rowCodes << c.section(' ', 0, 0);
    EXPECT_EQ(namedTexts(r2.document, "RindasKods"), rowCodes);
    EXPECT_EQ(namedTexts(r2.document, "Atskaititi").value(0), QStringLiteral("Atskaitīti no 01.09.2025. - 31.08.2026."));
    // the printed columns 8 to 17; 14 stays empty
    QStringList totals, mobile;
    // Ten columns are printed from nine counts. The seventh stays empty, so the counts from the
    // seventh on appear one column further: the budget figure 4 is in Total8.
    for (int c = 1; c <= 10; ++c) {
        totals << namedTexts(r2.document, QStringLiteral("Total%1").arg(c)).value(0);
        mobile << namedTexts(r2.document, QStringLiteral("Mobile%1").arg(c)).value(0);
    }
    EXPECT_EQ(totals, (QStringList{"7 ", "3 ", "3 ", "2 ", "1 ", "1 ", "", "4 ", "2 ", "2 "}));
    EXPECT_EQ(mobile, (QStringList{"3 ", "2 ", "3 ", "2 ", "1 ", "1 ", "", "1 ", "1 ", "1 "}));
    EXPECT_EQ(namedTexts(r2.document, "C7").join(""), QString());
    EXPECT_EQ(namedTexts(r2.document, "C1").value(0), QStringLiteral("4 ")); // group 1100
    EXPECT_TRUE(namedTexts(r2.document, "GNOS").isEmpty()); // no names on this page
    // the count columns follow the code column at their own widths
    const auto width = [](const kv::report::Document& doc, const QString& name) {
        // A missing item gives width 0, which fails the comparison instead of reading from an
        // empty list.
        const auto items = doc.pages.value(0).findAllNamed(name);
        return items.isEmpty() ? 0.0 : items.first()->rect.width();
    };
    EXPECT_NEAR(width(r2.document, "RindasKods"), Px(31), 0.01);
    EXPECT_NEAR(width(r2.document, "Total1"), Px(65), 0.01);
    EXPECT_NEAR(width(r2.document, "C10"), Px(65), 0.01);
    const QString pdf2 = pdfText(t2, tempPath("tabula1-2.pdf"));
    EXPECT_TRUE(pdf2.contains("1. Studentu sadalījums pa studiju programmām pārskata gada 1.oktobrī (turpinājums)"))
        << pdf2.toStdString();
    // The words and the date are searched for apart, so a line break between them in the narrow
    // heading does no harm.
    EXPECT_TRUE(pdf2.contains("Atskaitīti no"));
    EXPECT_TRUE(pdf2.contains("01.09.2025."));
    EXPECT_TRUE(pdf2.contains("1252"));

    // the admission pages count their own students
    admitted();

    TPrParskatsTabula3 t3;
    t3.StudLaiks = 0;
    t3.Gads = 2026;
    const kv::report::LayoutResult r3 = t3.layout();
    ASSERT_TRUE(r3.ok());
    rowCodes.clear();
    for (const QString& c : kGroupCodes2)
        rowCodes << c.section(' ', 0, 0);
    EXPECT_EQ(namedTexts(r3.document, "RindasKods"), rowCodes);
    EXPECT_EQ(namedTexts(r3.document, "Virsraksts").value(0),
              QStringLiteral("2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2025.-01.10.2026.)"));
    EXPECT_EQ(namedTexts(r3.document, "Total1").value(0), QStringLiteral("11 "));
    EXPECT_EQ(namedTexts(r3.document, "Mobile1").value(0), QStringLiteral("3 "));
    // The mobile row prints X in the two mobile columns, although the table itself holds 3 and 1
    // there.
    EXPECT_EQ(namedTexts(r3.document, "Mobile5").value(0), QStringLiteral("X"));
    EXPECT_EQ(namedTexts(r3.document, "Mobile6").value(0), QStringLiteral("X"));
    EXPECT_TRUE(namedTexts(r3.document, "GNOS").contains(QStringLiteral("Datorsistēmas")));
    const QString pdf3 = pdfText(t3, tempPath("tabula2-1.pdf"));
    EXPECT_TRUE(pdf3.contains("2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2025.-01.10.2026.)")) << pdf3.toStdString();
    EXPECT_TRUE(pdf3.contains("Uzņemtie (2100.+2200.+2250.+...+2900.rinda)"));
    EXPECT_TRUE(pdf3.contains("Grāmatvedība"));

    // another report year names its own period in the title and the counts
    t3.Gads = 2025;
    const kv::report::LayoutResult r3b = t3.layout();
    EXPECT_EQ(namedTexts(r3b.document, "Virsraksts").value(0),
              QStringLiteral("2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2024.-01.10.2025.)"));
    // Only Oct1Prev, admitted on 1 October 2025, lies in this period.
    EXPECT_EQ(namedTexts(r3b.document, "Total1").value(0), QStringLiteral("1 "));

    TPrParskatsTabula4 t4;
    t4.StudLaiks = 0;
    t4.Gads = 2026;
    const kv::report::LayoutResult r4 = t4.layout();
    ASSERT_TRUE(r4.ok());
    // Both pages of table 2 carry the same row codes, so the list built for the first page is used
    // again.
    EXPECT_EQ(namedTexts(r4.document, "RindasKods"), rowCodes);
    EXPECT_EQ(namedTexts(r4.document, "Virsraksts").value(0),
              QStringLiteral("2.Imatrikulācijas(uzņemšanas) rezultāti (02.10.2025.-01.10.2026.) (turpinājums)"));
    // The page starts at column 7, so its fifth count is column 11; the figure matches the total
    // checked on the table itself.
    EXPECT_EQ(namedTexts(r4.document, "Total5").value(0), QStringLiteral("5 "));
    EXPECT_EQ(namedTexts(r4.document, "C5").value(0), QStringLiteral("1 ")); // group 2100, column 11
    const QString pdf4 = pdfText(t4, tempPath("tabula2-2.pdf"));
    EXPECT_TRUE(pdf4.contains("(02.10.2025.-01.10.2026.) (turpinājums)")) << pdf4.toStdString();
    EXPECT_TRUE(pdf4.contains("42(1), 42(2),"));
    EXPECT_TRUE(pdf4.contains("ar augstāko izglītību"));
    EXPECT_TRUE(pdf4.contains("2252"));

    // a study mode without programmes prints the headings and the totals
    TPrParskatsTabula4 empty;
    empty.StudLaiks = 1;
    empty.Gads = 2026;
    // Runs after the page is set up but before layout(), which is where the rows are read.
    exec("UPDATE N_STUDPROGR SET STUD_LAIKS = 0 WHERE STUD_LAIKS = 1");
    const kv::report::LayoutResult re = empty.layout();
    ASSERT_TRUE(re.ok());
    EXPECT_EQ(namedTexts(re.document, "RindasKods").join(""), QString());
    // Without any rows the total line is still printed, once and with a zero.
    EXPECT_EQ(namedTexts(re.document, "Total1"), QStringList{"0 "});
}
