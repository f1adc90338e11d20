#include "StateFixture.h"

#include "statereports/Koledza2.h"
#include "statereports/StatDefinitions.h"
#include "statereports/TPrKoledza2.h"

using namespace kv::statereports;
using namespace kv::statereports::test;

namespace {

// The September 2026 college of the ministry's report, financed from the budget
// unless said otherwise.
class Koledza2 : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        const auto enrolled = [this](const char* name, const QVariantMap& more, const QDate& orderDate,
                                     const QVariant& course = QVariant()) {
            QVariantMap v{{"ISSTUDPROGR", progA}, {"KURSS", 1}, {"GRUPA", "DS-1"}, {"STUDIJU_FINANSEJUMS", 0}};
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                v.insert(it.key(), it.value());
            const int s = student(name, v);
            order(enrolKind, {s}, orderDate, {}, course);
            return s;
        };
        // on two live enrolment lines: counts once everywhere
        anna = enrolled("Anna", {{"DZIMUMS", 1}, {"KOPMITNE", "1"}, {"IMATRIK_DAT", QDate(2026, 9, 1)}},
                        QDate(2026, 8, 30), 1);
        order(enrolKind, {anna}, QDate(2026, 9, 1), {}, 1);
        enrolled("Juris", {{"IMATRIK_DAT", QDate(2025, 9, 1)}, {"KOPMITNE", "0"}}, QDate(2025, 8, 25));
        enrolled("Pēteris", {{"IMATRIK_DAT", QDate(2026, 9, 10)}}, QDate(2026, 9, 8), 1);
        // exmatriculated on the period's last day: not active at its end
        const int ilze = enrolled("Ilze", {{"IMATRIK_DAT", QDate(2025, 9, 1)}, {"EKSMATRIK_DAT", QDate(2026, 9, 30)}},
                                  QDate(2025, 8, 25));
        order(exmatKind, {ilze}, QDate(2026, 9, 29), {{"DATUMS_PARAKSTS", QDate(2026, 9, 30)}, {"EXMATRIKUL_VEIDS", 2}});
        // enrolled on the last day, on a line of course 2
        enrolled("Rasma", {{"KURSS", 2}, {"DZIMUMS", 1}, {"IMATRIK_DAT", QDate(2026, 9, 30)}}, QDate(2026, 9, 28), 2);
        // paid, or only on a deleted line: never counted for the budget
        enrolled("Maksātājs", {{"STUDIJU_FINANSEJUMS", 1}, {"IMATRIK_DAT", QDate(2025, 9, 1)}}, QDate(2025, 8, 25));
        const int deleted = student("Dzēstais", {{"ISSTUDPROGR", progA}, {"KURSS", 1}, {"GRUPA", "DS-1"},
                                                 {"STUDIJU_FINANSEJUMS", 0}, {"IMATRIK_DAT", QDate(2025, 9, 1)}});
        order(enrolKind, {deleted}, QDate(2025, 8, 25), {}, QVariant(), 1);
        const int deletedHeader = student("Atsauktais", {{"ISSTUDPROGR", progA}, {"KURSS", 1}, {"GRUPA", "DS-1"},
                                                         {"STUDIJU_FINANSEJUMS", 0}, {"IMATRIK_DAT", QDate(2025, 9, 1)}});
        order(enrolKind, {deletedHeader}, QDate(2025, 8, 25), {{"DZESTS", 1}});
        // no group and no course year: a row of its own, still counted in full
        enrolled("Bezgrupas", {{"KURSS", QVariant()}, {"GRUPA", QVariant()}, {"DZIMUMS", 1}, {"KOPMITNE", "1"},
                               {"IMATRIK_DAT", QDate(2024, 9, 1)}},
                 QDate(2024, 8, 20));
        // graduated, and exmatriculated for another reason, during the period
        const int gatis = enrolled("Gatis", {{"IMATRIK_DAT", QDate(2024, 9, 1)}, {"EKSMATRIK_DAT", QDate(2026, 9, 15)}},
                                   QDate(2024, 8, 20));
        order(exmatKind, {gatis}, QDate(2026, 9, 14), {{"DATUMS_PARAKSTS", QDate(2026, 9, 15)}});
        const int olga = enrolled("Olga", {{"IMATRIK_DAT", QDate(2024, 9, 1)}, {"EKSMATRIK_DAT", QDate(2026, 9, 20)}},
                                  QDate(2024, 8, 20));
        order(exmatKind, {olga}, QDate(2026, 9, 19), {{"DATUMS_PARAKSTS", QDate(2026, 9, 20)}, {"EXMATRIKUL_VEIDS", 6}});
        // exmatriculated on the first day: still there at the start; its order was signed before
        const int karlis = enrolled("Kārlis", {{"IMATRIK_DAT", QDate(2024, 9, 1)}, {"EKSMATRIK_DAT", QDate(2026, 9, 1)}},
                                    QDate(2024, 8, 20));
        order(exmatKind, {karlis}, QDate(2026, 8, 30), {{"DATUMS_PARAKSTS", QDate(2026, 8, 31)}, {"EXMATRIKUL_VEIDS", 1}});
        // another programme; changed financing during the period
        const int liga = enrolled("Līga", {{"ISSTUDPROGR", progB}, {"GRUPA", "GR-1"}, {"IMATRIK_DAT", QDate(2025, 9, 1)}},
                                  QDate(2026, 8, 1));
        order(changeKind, {liga}, QDate(2026, 9, 2), {{"DATUMS_PARAKSTS", QDate(2026, 9, 3)}});
    }
    Koledza2Request september() const { return {QDate(2026, 9, 1), QDate(2026, 9, 30), 0}; }
    int anna = 0;
};

} // namespace

TEST_F(Koledza2, GroupSectionCountsStudentsOnTheLastDay)
{
    const QList<Koledza2Group> groups = committed([&](kv::db::Transaction& tr) { return Koledza2Groups(tr, september()); });
    struct Row {
        QString group, programme, start, length, end;
        int total, women, dormitory;
    };
    const QList<Row> expected = {
        {" - ", "Datorsistēmas", "2024.09", "2.0", "2026 Jūn", 1, 1, 1},
        {"DS-1 - 1", "Datorsistēmas", "2026.09", "2.0", "2028 Jūn", 3, 1, 1},
        {"DS-1 - 2", "Datorsistēmas", "2026.09", "2.0", "2028 Jūn", 1, 1, 0},
        {"GR-1 - 1", "Grāmatvedība", "2026.09", "2.5", "2029 Jan", 1, 0, 0},
    };
    ASSERT_EQ(groups.size(), expected.size());
    for (int i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups[i].groupText(), expected[i].group);
        EXPECT_EQ(groups[i].programmeName, expected[i].programme);
        EXPECT_EQ(groups[i].startText(), expected[i].start);
        EXPECT_EQ(groups[i].lengthText(), expected[i].length);
        EXPECT_EQ(groups[i].endText(), expected[i].end);
        EXPECT_EQ(groups[i].total, expected[i].total);
        EXPECT_EQ(groups[i].women, expected[i].women);
        EXPECT_EQ(groups[i].dormitory, expected[i].dormitory);
    }
    // the dialog's list: each student once, with the first enrolment order
    const QList<Koledza2Student> list = committed([&](kv::db::Transaction& tr) { return Koledza2Students(tr, september()); });
    ASSERT_EQ(list.size(), 6);
    const auto a = std::find_if(list.begin(), list.end(), [&](const Koledza2Student& s) { return s.isn == anna; });
    ASSERT_NE(a, list.end());
    EXPECT_EQ(a->orderDate, QDate(2026, 8, 30));
    // paid students are another report
    const QList<Koledza2Group> paid =
        committed([&](kv::db::Transaction& tr) { return Koledza2Groups(tr, {QDate(2026, 9, 1), QDate(2026, 9, 30), 1}); });
    ASSERT_EQ(paid.size(), 1);
    EXPECT_EQ(paid[0].total, 1);
    EXPECT_TRUE(Koledza2Heading({QDate(), QDate(2026, 9, 30), 1}).endsWith("juridisko personu finansējuma) uz 30.09.2026"));
}

// The active students of each day, fixed from the college above: on the
// day of an enrolment or later, until the day before the exmatriculation.
TEST_F(Koledza2, GroupCountsFollowTheDayCounted)
{
    struct Row {
        QString group;
        int total, women, dormitory;
    };
    const struct {
        QDate day;
        QList<Row> rows;
    } cases[] = {
        // Kārlis, Gatis, Olga and Ilze still there; Anna, Pēteris, Rasma not yet
        {QDate(2026, 8, 31), {{" - ", 1, 1, 1}, {"DS-1 - 1", 5, 0, 0}, {"GR-1 - 1", 1, 0, 0}}},
        // Kārlis left on the 1st, Gatis on the 15th; Anna and Pēteris came
        {QDate(2026, 9, 15), {{" - ", 1, 1, 1}, {"DS-1 - 1", 5, 1, 1}, {"GR-1 - 1", 1, 0, 0}}},
        // Olga and Ilze left; Rasma came on the last day
        {QDate(2026, 9, 30), {{" - ", 1, 1, 1}, {"DS-1 - 1", 3, 1, 1}, {"DS-1 - 2", 1, 1, 0}, {"GR-1 - 1", 1, 0, 0}}},
        {QDate(2024, 8, 31), {}},
    };
    for (const auto& c : cases) {
        const QList<Koledza2Group> groups =
            committed([&](kv::db::Transaction& tr) { return Koledza2Groups(tr, {QDate(2024, 1, 1), c.day, 0}); });
        ASSERT_EQ(groups.size(), c.rows.size()) << c.day.toString().toStdString();
        for (int i = 0; i < groups.size(); ++i) {
            SCOPED_TRACE(c.day.toString().toStdString() + " " + c.rows[i].group.toStdString());
            EXPECT_EQ(groups[i].groupText(), c.rows[i].group);
            EXPECT_EQ(groups[i].total, c.rows[i].total);
            EXPECT_EQ(groups[i].women, c.rows[i].women);
            EXPECT_EQ(groups[i].dormitory, c.rows[i].dormitory);
        }
    }
}

TEST_F(Koledza2, MovementSectionRows)
{
    const Koledza2Movement m = committed([&](kv::db::Transaction& tr) { return Koledza2MovementCounts(tr, september()); });
    //                       201 202 203 204 205 206 207 208 209 210 211 212 213 214
    const std::array<int, 14> expected = {7, 3, 2, 1, 1, 1, 2, 0, 1, 0, 0, 0, 1, 6};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(m.rows[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << "row " << 201 + i;
    // the count at the end is the group section's total
    const QList<Koledza2Group> groups = committed([&](kv::db::Transaction& tr) { return Koledza2Groups(tr, september()); });
    int total = 0;
    for (const Koledza2Group& g : groups)
        total += g.total;
    EXPECT_EQ(m.row(214), total);
}

// Paid students with two orders of one kind in the period each count once,
// by their latest order: the rows under "tajā skaitā" add up to row 207,
// and the two course rows to row 202.
TEST_F(Koledza2, MovementCountsEachStudentOnceByTheirLatestOrder)
{
    const auto paid = [this](const char* name, const QDate& in, const QVariant& out = QVariant()) {
        const int s = student(name, {{"ISSTUDPROGR", progA}, {"KURSS", 1}, {"GRUPA", "DS-1"}, {"STUDIJU_FINANSEJUMS", 1},
                                     {"IMATRIK_DAT", in}, {"EKSMATRIK_DAT", out}});
        order(enrolKind, {s}, in.addDays(-5), {}, 1);
        return s;
    };
    const auto exmatriculated = [this](int s, const QDate& signedOn, const QVariant& reason) {
        order(exmatKind, {s}, signedOn, {{"DATUMS_PARAKSTS", signedOn}, {"EXMATRIKUL_VEIDS", reason}});
    };
    // illness first, then missing results
    const int twice = paid("Divreiz", QDate(2024, 9, 1), QDate(2026, 9, 25));
    exmatriculated(twice, QDate(2026, 9, 10), 1);
    exmatriculated(twice, QDate(2026, 9, 25), 2);
    // graduated, then exmatriculated for another reason
    const int both = paid("Abi", QDate(2024, 9, 1), QDate(2026, 9, 20));
    exmatriculated(both, QDate(2026, 9, 5), 0);
    exmatriculated(both, QDate(2026, 9, 20), 6);
    // enrolled on a line of course 1, then on one of course 2
    const int later = paid("Otrais", QDate(2026, 9, 5));
    order(enrolKind, {later}, QDate(2026, 9, 5), {}, 2);

    const Koledza2Movement m = committed(
        [&](kv::db::Transaction& tr) { return Koledza2MovementCounts(tr, {QDate(2026, 9, 1), QDate(2026, 9, 30), 1}); });
    //                       201 202 203 204 205 206 207 208 209 210 211 212 213 214
    const std::array<int, 14> expected = {3, 1, 0, 1, 0, 0, 2, 0, 1, 0, 0, 0, 1, 2};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(m.rows[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << "row " << 201 + i;

    TPrKoledza2 p;
    p.AtskDatNo = QDate(2026, 9, 1);
    p.AtskDatLidz = QDate(2026, 9, 30);
    p.Finansejums = 1;
    const kv::report::LayoutResult r = p.layout();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(namedTexts(r.document, "Skaits"),
              (QStringList{"3", "1", "", "1", "", "", "2", "", "1", "", "", "", "1", "2"}));
}

TEST_F(Koledza2, PrintedReportShowsBothSections)
{
    TPrKoledza2 p;
    p.AtskDatNo = QDate(2026, 9, 1);
    p.AtskDatLidz = QDate(2026, 9, 30);
    p.Finansejums = 0;
    const kv::report::LayoutResult r = p.layout();
    ASSERT_TRUE(r.ok());
    const kv::report::Document& doc = r.document;
    EXPECT_EQ(namedTexts(doc, "ORGNOS"), QStringList{"Rīgas koledža"});
    EXPECT_EQ(namedTexts(doc, "lbHead1"),
              QStringList{"1. Studentu sadalijums pa grupām (no valsts budžeta finansētām) uz 30.09.2026"});
    EXPECT_EQ(namedTexts(doc, "lbNumurs"), (QStringList{"101", "102", "103", "104"}));
    EXPECT_EQ(namedTexts(doc, "MacGrupa"), (QStringList{" - ", "DS-1 - 1", "DS-1 - 2", "GR-1 - 1"}));
    EXPECT_EQ(namedTexts(doc, "SKAITS_KOPA"), (QStringList{"1", "3", "1", "1"}));
    EXPECT_EQ(namedTexts(doc, "SumKopa"), QStringList{"6"});
    EXPECT_EQ(namedTexts(doc, "SumSievietes"), QStringList{"3"});
    EXPECT_EQ(namedTexts(doc, "SumViesn"), QStringList{"2"});
    EXPECT_EQ(namedTexts(doc, "lbPeriods"), QStringList{"01.09.2026-30.09.2026"});
    // counts below 1 print as empty cells
    EXPECT_EQ(namedTexts(doc, "Skaits"),
              (QStringList{"7", "3", "2", "1", "1", "1", "2", "", "1", "", "", "", "1", "6"}));

    // a period without students still prints the section with 0 totals
    p.AtskDatNo = QDate(2000, 1, 1);
    p.AtskDatLidz = QDate(2000, 1, 31);
    const kv::report::LayoutResult empty = p.layout();
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(namedTexts(empty.document, "lbNumurs").isEmpty());
    EXPECT_EQ(namedTexts(empty.document, "SumKopa"), QStringList{"0"});
}
