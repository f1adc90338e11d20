/*
 * Checks the tables that count students and graduates by programme against fixed rows, cells and
 * totals. The fixture adds people to the shared college who fall on either side of a counting
 * rule: the first or last day of a date window, an absent number, a programme that belongs to no
 * group. The tests build a table in a transaction for a study mode and a report year, then compare
 * its row codes, cells and totals. The last test takes the same data through page layout and on to
 * a PDF, whose text is read back.
 */
#include "StateFixture.h"

#include "platform/report/Export.h"
#include "statereports/ProgrammeTables.h"
#include "statereports/StatDefinitions.h"
#include "statereports/StatPages.h"
#include "support/ProgramWait.h"

#include <QProcess>

using namespace kv::statereports;
using namespace kv::statereports::test;

namespace {

using Cells = QVector<qint64>;

// Students by programme (report year 2026: admitted 2 October 2025 to
// 1 October 2026) and the graduates of September 2025 to August 2026.
class ProgrammeTables : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        // Fills in a matriculation number and date only where the caller gave none. A key given
        // with a null value counts as given, so NotMatriculated and NoMatric keep their null
        // number. The default date, 1 September 2024, lies before the admission windows of both
        // report years tested, so a student who relies on it counts by study year but not as
        // admitted.
        const auto s = [](const char* name, int prog, QVariantMap more) {
            more.insert("ISSTUDPROGR", prog);
            if (!more.contains("IMATRIK_NR"))
                more.insert("IMATRIK_NR", "I-1");
            if (!more.contains("IMATRIK_DAT"))
                more.insert("IMATRIK_DAT", QDate(2024, 9, 1));
            return student(name, more);
        };
        // The first day of the 2026 admission window; LastYears, one day earlier, falls into the
        // 2025 window instead.
        s("Admitted", progA, {{"KURSS", 1}, {"IMATRIK_DAT", QDate(2025, 10, 2)}});
        s("LastYears", progA, {{"KURSS", 2}, {"IMATRIK_DAT", QDate(2025, 10, 1)}, {"ARZEMNIEKS", "1"}});
        s("OnFirstOct", progB, {{"KURSS", 1}, {"IMATRIK_DAT", QDate(2026, 10, 1)}, {"ARZEMNIEKS", "1"}});
        // The cells after the first stand for study years 1 to 6, so a seventh-year student shows
        // up in none of them, nor in the totals.
        s("Seventh", progB, {{"KURSS", 7}});
        s("Four", progC, {{"KURSS", 3}});
        s("Longer", progD, {{"KURSS", 1}});
        // With code 42 the length picks the group: 4 years goes to 42(1) and 4.5 to 42(2). A null
        // length fits neither, so this student reaches the totals alone.
        s("NoLength", progE, {{"KURSS", 1}});
        s("Code49", progF, {{"KURSS", 2}});
        s("PartTime", progG, {{"KURSS", 1}});
        // An exmatriculation number of empty text, unlike a null one, takes the student out of the
        // count: 41345 shows one first-year student, Admitted.
        s("EmptyExmat", progA, {{"KURSS", 1}, {"EKSMATRIK_NR", ""}});
        // The date lies inside the 2026 window, so it is the null number alone that keeps this
        // student out.
        s("NotMatriculated", progA, {{"KURSS", 1}, {"IMATRIK_NR", QVariant()}, {"IMATRIK_DAT", QDate(2026, 1, 1)}});
        // graduates
        const QVariantMap g{{"EKSMATRIK_NR", "E-1"}, {"IMATRIK_DAT", QDate(2023, 9, 1)}, {"KURSS", 2}};
        // Starts from the common graduate values and lets the entries in more replace them. The
        // common EKSMATRIK_NR keeps these people out of the students' tables, though they have a
        // study year.
        const auto grad = [&](const char* name, int prog, const QString& diploma, const QDate& out, QVariantMap more) {
            QVariantMap v = g;
            v.insert("DIPL_NR", diploma);
            v.insert("EKSMATRIK_DAT", out);
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                v.insert(it.key(), it.value());
            return s(name, prog, v);
        };
        // The last day of the 2026 graduation window; Sep1Next falls one day after it, and
        // Sep1Prev on its first day.
        grad("Aug31", progA, "D1", QDate(2026, 8, 31), {{"DZIMUMS", 1}, {"STUDIJU_FINANSEJUMS", 0}});
        grad("Sep1Next", progA, "D2", QDate(2026, 9, 1), {});
        grad("Sep1Prev", progB, "D3", QDate(2025, 9, 1), {{"DZIMUMS", 1}, {"STUDIJU_FINANSEJUMS", 1}, {"ARZEMNIEKS", "1"}});
        grad("NoDiploma", progB, "", QDate(2026, 3, 1), {});
        grad("NoMatric", progB, "D5", QDate(2026, 1, 10), {{"IMATRIK_NR", QVariant()}});
        // Financing 2 adds to the first cell only, as the row of 42345 shows.
        grad("Funds", progC, "D6", QDate(2026, 2, 1), {{"STUDIJU_FINANSEJUMS", 2}});
        // the last day of the year before: never in this year's table
        grad("Aug31Prev", progC, "D7", QDate(2025, 8, 31), {{"DZIMUMS", 1}, {"STUDIJU_FINANSEJUMS", 0}});
    }
    // Joins row code and programme code, so one comparison covers which rows appear and in what
    // order. A group's second line has no programme code and gives "1101 " with the space kept.
    static QStringList codes(const ProgrammeTable& t)
    {
        QStringList out;
        for (const ProgrammeTableRow& r : t.rows)
            out << r.code + u' ' + r.programmeCode;
        return out;
    }
};

} // namespace

TEST_F(ProgrammeTables, StudentsByProgrammeAndStudyYear)
{
    const ProgrammeTable t = committed([](kv::db::Transaction& tr) { return StudentsByProgramme(tr, 0, 2026); });
    EXPECT_EQ(codes(t), (QStringList{"1100 41....", "1101 ", "1102 41000", "1103 41345", "1104 41481", "1200 42(1)..",
                                     "1201 ", "1202 42345", "1250 42(2)..", "1251 ", "1252 42346"}));
    // An empty list is a group's second line, which has no cells at all; 41000 has no students but
    // is still listed, with seven zeros. In the second cell the group rows give 2 + 0 + 1 = 3, and
    // NoLength raises the total to 4; in the third, Code49 raises 1 to 2.
    const QList<Cells> expected = {
        {2, 2, 1, 0, 0, 0, 0}, {}, {0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0},
        {0, 0, 0, 1, 0, 0, 0}, {}, {0, 0, 0, 1, 0, 0, 0},
        {0, 1, 0, 0, 0, 0, 0}, {}, {0, 1, 0, 0, 0, 0, 0},
    };
    // Stops the test on a wrong row count, since the loop indexes both lists by the same number.
    ASSERT_EQ(t.rows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(t.rows[i].cells, expected[i]) << t.rows[i].code.toStdString();
    // the totals hold the programmes of no group (code 49, "42" without a length)
    EXPECT_EQ(t.total, (Cells{2, 4, 2, 1, 0, 0, 0}));
    // The students with ARZEMNIEKS set: OnFirstOct gives the first two cells, LastYears the third.
    EXPECT_EQ(t.mobile, (Cells{1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(t.rows[0].name, ProgrammeCodeGroups()[0].levelText);
    EXPECT_EQ(t.rows[5].continuation, QStringLiteral("ieguves. Studiju ilgums 4 gadi."));

    // Mode 1 lists only programmes of that mode, so 41000 is absent here. PartTime was
    // matriculated in 2024 and counts as a first-year student, not as admitted.
    const ProgrammeTable part = committed([](kv::db::Transaction& tr) { return StudentsByProgramme(tr, 1, 2026); });
    EXPECT_EQ(codes(part), (QStringList{"1100 41....", "1101 ", "1102 41999"}));
    EXPECT_EQ(part.total, (Cells{0, 1, 0, 0, 0, 0, 0}));
}

// The report year before: admitted 2 October 2024 to 1 October 2025,
// graduated 1 September 2024 to 31 August 2025.
TEST_F(ProgrammeTables, TheYearBeforeCountsItsOwnWindows)
{
    const ProgrammeTable t = committed([](kv::db::Transaction& tr) { return StudentsByProgramme(tr, 0, 2025); });
    EXPECT_EQ(codes(t), (QStringList{"1100 41....", "1101 ", "1102 41000", "1103 41345", "1104 41481", "1200 42(1)..",
                                     "1201 ", "1202 42345", "1250 42(2)..", "1251 ", "1252 42346"}));
    // column 1 holds LastYears (1 October 2025) alone; the study years do not move
    const QList<Cells> expected = {
        {1, 2, 1, 0, 0, 0, 0}, {}, {0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0},
        {0, 0, 0, 1, 0, 0, 0}, {}, {0, 0, 0, 1, 0, 0, 0},
        {0, 1, 0, 0, 0, 0, 0}, {}, {0, 1, 0, 0, 0, 0, 0},
    };
    ASSERT_EQ(t.rows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(t.rows[i].cells, expected[i]) << t.rows[i].code.toStdString();
    EXPECT_EQ(t.total, (Cells{1, 4, 2, 1, 0, 0, 0}));
    EXPECT_EQ(t.mobile, (Cells{1, 1, 1, 0, 0, 0, 0}));

    // Aug31Prev alone graduated in that year
    const ProgrammeTable g = committed([](kv::db::Transaction& tr) { return GraduatesByProgramme(tr, 0, 2025); });
    EXPECT_EQ(codes(g), (QStringList{"3200 42(1)..", "3201 ", "3202 42345"}));
    EXPECT_EQ(g.rows[0].cells, (Cells{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(g.rows[2].cells, (Cells{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(g.total, (Cells{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(g.mobile, (Cells{0, 0, 0, 0, 0, 0}));
}

TEST_F(ProgrammeTables, GraduatesByProgramme)
{
    const ProgrammeTable t = committed([](kv::db::Transaction& tr) { return GraduatesByProgramme(tr, 0, 2026); });
    EXPECT_EQ(codes(t), (QStringList{"3100 41....", "3101 ", "3102 41345", "3103 41481", "3200 42(1)..", "3201 ",
                                     "3202 42345"}));
    // A group row need not be the sum of its programmes: 41345 and 41481 show 1 and 2 in the first
    // cell, yet their group shows 2, and the total is 2 + 1 = 3. Unlike the students' table, this
    // one leaves out programmes with nobody to count, such as 41000.
    const QList<Cells> expected = {
        {2, 2, 1, 1, 1, 1}, {}, {1, 1, 1, 0, 0, 0}, {2, 1, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 0}, {}, {1, 0, 0, 0, 0, 0},
    };
    ASSERT_EQ(t.rows.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(t.rows[i].cells, expected[i]) << t.rows[i].code.toStdString();
    EXPECT_EQ(t.total, (Cells{3, 2, 1, 1, 1, 1}));
    // Sep1Prev is the only graduate here with ARZEMNIEKS set, so this line is that one person's
    // cells.
    EXPECT_EQ(t.mobile, (Cells{1, 1, 0, 1, 1, 1}));
    EXPECT_EQ(GraduatesByProgrammeTitle(2024), QStringLiteral("3. Grādu vai kvalifikāciju ieguvušie (01.09.2023.- 31.08.2024.)"));
    // a study mode without graduates: no rows, zero totals
    const ProgrammeTable none = committed([](kv::db::Transaction& tr) { return GraduatesByProgramme(tr, 1, 2026); });
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.total, (Cells{0, 0, 0, 0, 0, 0}));
}

TEST_F(ProgrammeTables, PagesLaidOutAndSavedAsPdf)
{
    // Gads stays at its default, which the dates expected in the heading below show to be 2026.
    TPrParskatsTabula1 t1;
    t1.StudLaiks = 0;
    const kv::report::LayoutResult r1 = t1.layout();
    ASSERT_TRUE(r1.ok());
    EXPECT_EQ(namedTexts(r1.document, "RindasKods"),
              (QStringList{"1100", "1101", "1102", "1103", "1104", "1200", "1201", "1202", "1250", "1251", "1252"}));
    EXPECT_EQ(namedTexts(r1.document, "Imatrikuleti").value(0), QStringLiteral("Imatrikulēti (uzņemti) (02.10.2025. - 01.10.2026.)"));
    // The same 4 first-year students as in the table's total; the space after the figure is part
    // of the printed text.
    EXPECT_EQ(namedTexts(r1.document, "Total2").value(0), QStringLiteral("4 "));
    EXPECT_EQ(namedTexts(r1.document, "C1").value(0), QStringLiteral("2 "));

    TPrParskats title;
    title.StudLaiks = 1;
    const kv::report::LayoutResult rt = title.layout();
    ASSERT_TRUE(rt.ok());
    EXPECT_EQ(namedTexts(rt.document, "Parskats"), QStringList{"PĀRSKATS 2026./2027."});
    EXPECT_EQ(namedTexts(rt.document, "Termins"), QStringList{"2026. gada 9.oktobrim"});
    // Joining the texts lets the check pass whether the unmarked box is missing from the page or
    // present but blank.
    EXPECT_EQ(namedTexts(rt.document, "Pilna").join(""), QString());
    EXPECT_EQ(namedTexts(rt.document, "Nepilna"), QStringList{"X"});
    title.StudLaiks = 0;
    const kv::report::LayoutResult full = title.layout();
    EXPECT_EQ(namedTexts(full.document, "Pilna"), QStringList{"X"});
    EXPECT_EQ(namedTexts(full.document, "Nepilna").join(""), QString());
    EXPECT_EQ(namedTexts(rt.document, "ORGADR"), QStringList{"Rīga, Skolas iela 1"});

    // the PDF, read back by an independent reader
    TPrParskatsTabula13 t3;
    t3.StudLaiks = 0;
    t3.Gads = 2026;
    const QString pdf = tempPath("tabula3.pdf");
    QString error;
    ASSERT_EQ(kv::report::exportReport(t3.report(), pdf, &error), kv::report::RunStatus::Ok) << error.toStdString();
    QProcess p;
    // The "-" sends the text to standard output, and the encoding must match the fromUtf8 call
    // below or the Latvian letters would not compare equal.
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    ASSERT_TRUE(kv::test::WaitFinished(p));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("3. Grādu vai kvalifikāciju ieguvušie (01.09.2025.- 31.08.2026.)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Datorsistēmas"));
    EXPECT_TRUE(text.contains("3202"));
}
