#include "ListGenFixture.h"

#include "listgen/BrvFile.h"
#include "listgen/ListRun.h"
#include "listgen/SqlGeneration.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "support/QStringPrinting.h"

#include <QRegularExpression>

using namespace kv::listgen;
using namespace kv::listgen::test;
using kv::db::Query;

namespace {

QStringList run(const GeneratedList& g)
{
    kv::db::RowSet rs;
    kv::db::Transaction tr(kv::test::DbTest::sessionDb(), kv::db::Transaction::Access::ReadOnly);
    EXPECT_TRUE(FetchList(tr, g.sql, g.params, rs));
    QStringList out;
    for (const QVariantList& r : rs.rows) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << ValueText(v);
        out << cells.join('|');
    }
    return out;
}

// The first value of each row run.
QStringList firstColumn(const QStringList& rows)
{
    QStringList out;
    for (const QString& r : rows)
        out << r.section('|', 0, 0);
    return out;
}

} // namespace

TEST_F(ListGenTest, WorkedExamplesBuildTheirStatementAndRunOnTheCollege)
{
    college();
    const FieldDictionary d = load("D_STUDENTS");
    ASSERT_TRUE(errors.isEmpty());
    struct Case {
        const char* what;
        std::function<void(ListChoices&, ListSettings&, FilterGrid&)> setup;
        QStringList lines;
        QStringList rows;
    };
    const Case cases[] = {
        {"plain list with a filter",
         [&](ListChoices& c, ListSettings&, FilterGrid& f) {
             tick(c, d, "N_STUDENTS.UZVARDS");
             tick(c, d, "N_STUDPROGR.GNOS");
             tick(c, d, "N_STUDENTS.KURSS");
             check(c.sort, "N_STUDENTS.UZVARDS");
             f.rows = {cond(d, "N_STUDENTS.KURSS", "Lielāks vienāds", "2"), FilterRow{}};
         },
         {"SELECT N_STUDENTS.UZVARDS, N_STUDPROGR.GNOS, N_STUDENTS.KURSS", "  FROM N_STUDENTS, N_STUDPROGR",
          "  WHERE N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN  AND  N_STUDENTS.KURSS >= 2", "  ORDER BY 1"},
         {"Bērziņa|Programmēšana|2", "Čakste|Grāmatvedība|2", "O'Neil|Programmēšana|3"}},
        {"count per programme with a sum",
         [&](ListChoices& c, ListSettings&, FilterGrid&) {
             tick(c, d, "N_STUDPROGR.GNOS");
             tick(c, d, "N_STUDENTS.KURSS");
             check(c.sum, "N_STUDENTS.KURSS");
             check(c.sort, "N_STUDPROGR.GNOS");
         },
         {"SELECT N_STUDPROGR.GNOS, SUM(N_STUDENTS.KURSS)", "  FROM N_STUDPROGR, N_STUDENTS",
          "  WHERE N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN", "  GROUP BY N_STUDPROGR.GNOS", "  ORDER BY 1"},
         {"Grāmatvedība|3", "Programmēšana|6"}},
        {"subtotals: no GROUP BY, no SUM",
         [&](ListChoices& c, ListSettings& s, FilterGrid&) {
             s.subtotals = true;
             tick(c, d, "N_STUDPROGR.GNOS");
             tick(c, d, "N_STUDENTS.KURSS");
             check(c.sum, "N_STUDENTS.KURSS");
             check(c.group, "N_STUDPROGR.GNOS");
             check(c.sort, "N_STUDPROGR.GNOS");
             check(c.sort, "N_STUDENTS.KURSS");
         },
         {"SELECT N_STUDPROGR.GNOS, N_STUDENTS.KURSS", "  FROM N_STUDPROGR, N_STUDENTS",
          "  WHERE N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN", "  ORDER BY 1, 2"},
         {"Grāmatvedība|1", "Grāmatvedība|2", "Programmēšana|1", "Programmēšana|2", "Programmēšana|3"}},
        {"summing mode 1 groups on every column",
         [&](ListChoices& c, ListSettings& s, FilterGrid&) {
             s.sumMode = 1;
             tick(c, d, "N_STUDENTS.GRUPA");
             tick(c, d, "N_STUDENTS.KURSS");
             check(c.sum, "N_STUDENTS.KURSS");
             check(c.sort, "N_STUDENTS.GRUPA");
             check(c.sort, "N_STUDENTS.KURSS");
         },
         {"SELECT N_STUDENTS.GRUPA, N_STUDENTS.KURSS", "  FROM N_STUDENTS",
          "  GROUP BY N_STUDENTS.GRUPA, N_STUDENTS.KURSS", "  ORDER BY 1, 2"},
         {"G1|1", "G2|2", "P1|1", "P2|2", "P2|3"}},
        {"A, OR, ( B OR C ) without joins; district through its reference",
         [&](ListChoices& c, ListSettings&, FilterGrid& f) {
             tick(c, d, "N_STUDENTS.UZVARDS");
             tick(c, d, "N_RAJONS.GNOS");
             check(c.sort, "N_STUDENTS.UZVARDS");
             f.rows = {cond(d, "N_STUDENTS.KURSS", "Vienāds", "1"), marker(OrMarker), marker(OpenMarker),
                       cond(d, "N_STUDENTS.GRUPA", "Vienāds", "P2"), marker(OrMarker),
                       cond(d, "N_STUDENTS.UZVARDS", "Vienāds", "Čakste"), marker(CloseMarker), FilterRow{}};
         },
         {"SELECT N_STUDENTS.UZVARDS, N_RAJONS.GNOS", "  FROM N_STUDENTS, N_RAJONS",
          // the filter in the parentheses its run uses, so the file's own
          // statement finds the same rows
          "  WHERE N_STUDENTS.ISRAJONS = N_RAJONS.ISN AND (N_STUDENTS.KURSS = 1 OR  (  N_STUDENTS.GRUPA = 'P2' OR  "
          "N_STUDENTS.UZVARDS = 'Čakste' ))",
          "  ORDER BY 1"},
         // the joins hold for every alternative: no student is paired with a foreign district
         {"Bērziņa|Ogres novads", "Čakste|Rīga", "Kalniņš|Ogres novads", "O'Neil|Rīga", "Ozols|Rīga"}},
        {"a filter field of another table brings its join; IS NULL without value; quote doubled",
         [&](ListChoices& c, ListSettings&, FilterGrid& f) {
             tick(c, d, "N_STUDENTS.UZVARDS");
             f.rows = {cond(d, "N_STUDPROGR.GNOS", "Vienāds", "Programmēšana"), cond(d, "N_STUDENTS.E_MAIL", "IS NULL", ""),
                       cond(d, "N_STUDENTS.UZVARDS", "Nav vienāds", "O'Neil"), cond(d, "N_STUDENTS.KURSS", "Vienāds", ""),
                       FilterRow{}};
             check(c.sort, "N_STUDENTS.UZVARDS");
         },
         {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS, N_STUDPROGR",
          "  WHERE N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN AND   N_STUDPROGR.GNOS = 'Programmēšana' AND  "
          "N_STUDENTS.E_MAIL IS NULL  AND  N_STUDENTS.UZVARDS != 'O''Neil'",
          "  ORDER BY 1"},
         {"Bērziņa", "Ozols"}},
    };
    for (const Case& c : cases) {
        ListChoices choices;
        ListSettings settings;
        FilterGrid filter;
        c.setup(choices, settings, filter);
        const GeneratedList g = GenerateSql(choices, settings, filter, d.fieldList);
        ASSERT_TRUE(g.ok()) << c.what << ": " << g.error.toStdString();
        EXPECT_EQ(g.sqlLines, c.lines) << c.what << "\n" << g.sqlLines.join("\n").toStdString();
        EXPECT_FALSE(g.sql.contains('\'')) << c.what << ": no value is part of the statement";
        EXPECT_EQ(run(g), c.rows) << c.what;
    }
}

TEST_F(ListGenTest, FilterValuesThatTryToBreakOutStayValues)
{
    college();
    const FieldDictionary d = load("D_STUDENTS");
    const struct {
        const char* field;
        const char* value;
        bool refused;   // a number that does not read as a number
    } cases[] = {
        {"N_STUDENTS.UZVARDS", "x' OR '1'='1", false},
        {"N_STUDENTS.UZVARDS", "'; DROP TABLE N_STUDENTS; --", false},
        {"N_STUDENTS.UZVARDS", "*/ OR 1=1 /*", false},
        {"N_STUDENTS.UZVARDS", "a ) OR ( 1=1", false},
        {"N_STUDENTS.KURSS", "0 OR 1=1", true},
        {"N_STUDENTS.KURSS", "1; DELETE FROM N_STUDENTS", true},
        {"N_STUDENTS.KURSS", "1e3", true},
        {"N_STUDENTS.DZIM_DAT", "01.01.2000' OR '1'='1", true},
    };
    for (const auto& c : cases) {
        ListChoices choices;
        tick(choices, d, "N_STUDENTS.UZVARDS");
        FilterGrid f;
        f.rows = {cond(d, c.field, "Vienāds", c.value), FilterRow{}};
        const GeneratedList g = GenerateSql(choices, {}, f, d.fieldList);
        if (c.refused) {
            EXPECT_FALSE(g.ok()) << c.value;
            EXPECT_TRUE(g.error.contains(c.value)) << g.error.toStdString();
            continue;
        }
        ASSERT_TRUE(g.ok()) << c.value;
        EXPECT_FALSE(g.sql.contains(c.value)) << c.value;
        EXPECT_TRUE(run(g).isEmpty()) << c.value << ": matches no student";
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_STUDENTS WHERE ISN <> 1").toInt(), 5);
    // a number with a decimal comma is a number
    ListChoices choices;
    tick(choices, d, "N_STUDENTS.UZVARDS");
    FilterGrid f;
    f.rows = {cond(d, "N_STUDENTS.KURSS", "Lielāks", "2,5"), FilterRow{}};
    const GeneratedList g = GenerateSql(choices, {}, f, d.fieldList);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    EXPECT_TRUE(g.filterText.endsWith("N_STUDENTS.KURSS > 2.5"));
    EXPECT_EQ(run(g), QStringList({"O'Neil"}));
}

TEST(ListGenSql, CyclicReferencesDoNotRecurseForever)
{
    std::vector<MyRec> fields{
        {"A", "X_A.NAME", "C", {}, {}, 0, 0, 0},
        {"A parent", "X_A.PARENT", "N", "X_A.ISN", {}, 0, 0, 0},
        {"A to B", "X_A.ISB", "N", "X_B.ISN", {}, 0, 0, 0},
        {"B to A", "X_B.ISA", "N", "X_A.ISN", {}, 0, 0, 0},
    };
    ListChoices c;
    c.toggleField(fields[0]);
    const GeneratedList g = GenerateSql(c, {}, FilterGrid{}, fields);
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g.fromList, "X_A, X_B");
    EXPECT_EQ(g.whereText, "X_A.PARENT = X_A.ISN AND X_A.ISB = X_B.ISN");
}

TEST(ListGenFilterGrid, MarkersNeverDropARowAndDeleteKeepsTheEntryRow)
{
    auto grid = [](int n) {
        FilterGrid g;
        g.rows.clear();
        for (int i = 0; i < n; ++i) {
            FilterRow r;
            r.field = i == 2 ? QString() : QString("F%1").arg(i + 1);
            r.op = i == 2 ? QString() : "Vienāds";
            r.value = i == 2 ? QString() : "v";
            g.rows.push_back(r);
        }
        return g;
    };
    // five rows, the third blank, the last the (filled!) entry row
    FilterGrid g = grid(5);
    g.insertOr(2);
    ASSERT_EQ(g.count(), 6);
    EXPECT_EQ(g.rows[2].op, OrMarker);
    EXPECT_EQ(g.rows[5].field, "F5"); // nothing pushed out
    // with an empty entry row the grid keeps its size
    FilterGrid e = grid(4);
    e.appendRow();
    e.insertOr(2);
    EXPECT_EQ(e.count(), 5);
    EXPECT_EQ(e.rows[2].op, OrMarker);
    EXPECT_EQ(e.rows[4].field, "F4");
    // parentheses: open, close when one more open, open again when balanced
    FilterGrid p;
    EXPECT_EQ(p.rows[p.insertParenthesis(0)].op, OpenMarker);
    EXPECT_EQ(p.rows[p.insertParenthesis(1)].op, CloseMarker);
    EXPECT_EQ(p.rows[p.insertParenthesis(2)].op, OpenMarker);
    // delete: the last row never; row 3 of 5 moves 4 and 5 up and selects row 2
    FilterGrid d = grid(5);
    EXPECT_EQ(d.deleteRow(4), 4);
    EXPECT_EQ(d.count(), 5);
    EXPECT_EQ(d.deleteRow(2), 1);
    EXPECT_EQ(d.count(), 4);
    EXPECT_EQ(d.rows[2].field, "F4");
    EXPECT_EQ(OperatorsFor("C").size(), 4);
    EXPECT_EQ(OperatorsFor("D").size(), 8);
    const ExampleSource lookup = ParseExampleSource("a-N_RAJONS-GNOS-ISN\r\n");
    EXPECT_EQ(lookup.kind, ExampleSource::Kind::Lookup);
    EXPECT_EQ(lookup.keyField, "ISN");
    EXPECT_EQ(ParseExampleSource("a;;b;").items, QStringList({"a", "", "b"}));
    EXPECT_EQ(ParseExampleSource("a-N_RAJONS-GNOS; DROP-ISN").kind, ExampleSource::Kind::List);
    EXPECT_EQ(ParseExampleSource("a-N_RAJONS-GNOS X-ISN").kind, ExampleSource::Kind::Free);
}

// A value typed or pasted into the filter is taken without the control
// characters around it that a copied cell brings (its line end in any form,
// the tab to the next cell); blanks and what stands inside stay. A line end
// inside is refused: those are the lines of several values.
TEST(ListGenFilterGrid, ATypedExampleIsTakenWithoutWhatACopiedCellBringsAroundIt)
{
    const struct {
        QString typed;
        std::optional<QString> taken;
    } cases[] = {
        {"Rīga\n", "Rīga"},
        {"Rīga\r\n", "Rīga"},
        {"Rīga\r", "Rīga"},
        {"\tRīga\t", "Rīga"},
        {"Rīga\t\r\n", "Rīga"},
        {" Rīga \n", " Rīga "},
        {"Rī\tga", "Rī\tga"},
        {"\r\n", ""},
        {"", ""},
        {"Rīga\nOgre", std::nullopt},
        {"Rīga\r\nOgre\r\n", std::nullopt},
        {"Rīga\rOgre", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kv::cp1257::blankControls(c.typed).toStdString());
        EXPECT_EQ(TypedExample(c.typed), c.taken);
    }
}

// Whatever the filter grid holds (blank rows between conditions, markers
// with nothing on one side, parentheses without their pair) the list runs
// with one well-formed filter inside its own parentheses, so the joins hold
// for every alternative, or it is refused before it runs, naming the row.
TEST_F(ListGenTest, FilterGridGivesOneWellFormedConditionOrIsRefusedNamingTheRow)
{
    college();
    const FieldDictionary d = load("D_STUDENTS");
    const FilterRow blank;
    const FilterRow k1 = cond(d, "N_STUDENTS.KURSS", "Vienāds", "1");
    const FilterRow k3 = cond(d, "N_STUDENTS.KURSS", "Vienāds", "3");
    const FilterRow p2 = cond(d, "N_STUDENTS.GRUPA", "Vienāds", "P2");
    const FilterRow acc = cond(d, "N_STUDPROGR.GNOS", "Vienāds", "Grāmatvedība");
    const FilterRow ozols = cond(d, "N_STUDENTS.UZVARDS", "Vienāds", "Ozols");
    const FilterRow vai = marker(OrMarker), open = marker(OpenMarker), close = marker(CloseMarker);
    // "VAI" pressed on the blank second row of [kurss 1, blank, kurss 3, blank]
    FilterGrid pressed;
    pressed.rows = {k1, blank, k3, blank};
    pressed.insertOr(1);
    ASSERT_EQ(pressed.count(), 4); // [kurss 1, VAI, blank, kurss 3]
    const struct {
        const char* what;
        std::vector<FilterRow> rows;
        QStringList students; // the list's rows; empty with a refusal
        const char* refusal;
    } cases[] = {
        {"VAI on a blank row between two conditions", pressed.rows, {"Kalniņš", "O'Neil", "Ozols"}, nullptr},
        {"blank rows between conditions", {k1, blank, blank, acc, blank}, {"Kalniņš"}, nullptr},
        {"only blank rows", {blank, blank}, {"Bērziņa", "Čakste", "Kalniņš", "O'Neil", "Ozols"}, nullptr},
        {"alternatives on a joined table", {acc, vai, ozols, blank}, {"Čakste", "Kalniņš", "Ozols"}, nullptr},
        {"parentheses, then a condition", {open, k1, vai, k3, close, p2}, {"O'Neil"}, nullptr},
        {"a condition, VAI, a parenthesis", {k1, vai, blank, open, p2, close}, {"Bērziņa", "Kalniņš", "O'Neil", "Ozols"}, nullptr},
        {"nested parentheses", {open, open, k1, close, vai, k3, close}, {"Kalniņš", "O'Neil", "Ozols"}, nullptr},
        {"closing its own parentheses", {acc, close, vai, open, ozols}, {}, "Filtra 2. rindā aizverošajai iekavai nav atverošās iekavas."},
        {"VAI first", {vai, k1}, {}, "Filtra 1. rindā \"VAI\" nav nosacījuma pirms tā."},
        {"VAI after a blank first row", {blank, vai, k1}, {}, "Filtra 2. rindā \"VAI\" nav nosacījuma pirms tā."},
        {"VAI last", {k1, vai, blank}, {}, "Filtra 2. rindā \"VAI\" nav nosacījuma aiz tā."},
        {"VAI twice", {k1, vai, blank, vai, k3}, {}, "Filtra 4. rindā \"VAI\" nav nosacījuma pirms tā."},
        {"VAI before a closing parenthesis", {open, k1, vai, close}, {}, "Filtra 3. rindā \"VAI\" nav nosacījuma aiz tā."},
        {"VAI after an opening parenthesis", {open, vai, k1, close}, {}, "Filtra 2. rindā \"VAI\" nav nosacījuma pirms tā."},
        {"a parenthesis not closed", {k1, open, p2, vai, k3}, {}, "Filtra 2. rindā atverošā iekava nav aizvērta."},
        {"empty parentheses", {k1, open, blank, close}, {}, "Filtra 2. rindā iekavās nav neviena nosacījuma."},
        {"a closing parenthesis first", {close, k1, open}, {}, "Filtra 1. rindā aizverošajai iekavai nav atverošās iekavas."},
    };
    for (const auto& c : cases) {
        ListChoices choices;
        tick(choices, d, "N_STUDENTS.UZVARDS");
        tick(choices, d, "N_STUDPROGR.GNOS");
        check(choices.sort, "N_STUDENTS.UZVARDS");
        FilterGrid f;
        f.rows = c.rows;
        const GeneratedList g = GenerateSql(choices, {}, f, d.fieldList);
        if (c.refusal) {
            EXPECT_EQ(g.error, QString::fromUtf8(c.refusal)) << c.what;
            continue;
        }
        ASSERT_TRUE(g.ok()) << c.what << ": " << g.error.toStdString();
        // the joins, then the filter in parentheses of its own
        const QString where = g.sql.section("  WHERE ", 1).section('\n', 0, 0);
        EXPECT_TRUE(where.startsWith("N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN")) << c.what << ": " << where.toStdString();
        if (where.contains(" AND (")) {
            EXPECT_TRUE(where.endsWith(")")) << c.what << ": " << where.toStdString();
        }
        EXPECT_EQ(firstColumn(run(g)), c.students) << c.what << "\n" << g.sql.toStdString();
    }
}

// A definition file is outside input: its filter is read into the grid and
// goes through the same check as the file is read, which refuses it naming
// the file's line and the grid's row.
TEST_F(ListGenTest, DefinitionFiltersAreCheckedBeforeTheyRun)
{
    college();
    const FieldDictionary d = load("D_STUDENTS");
    const struct {
        const char* where;
        QStringList students;
        const char* refusal;
    } cases[] = {
        {"N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN  AND  N_STUDPROGR.GNOS = 'Grāmatvedība' OR  N_STUDENTS.UZVARDS = 'Ozols'",
         {"Čakste", "Kalniņš", "Ozols"}, nullptr},
        {"N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN  AND  (  N_STUDENTS.KURSS = 1 OR  N_STUDENTS.KURSS = 3 ) ",
         {"Kalniņš", "O'Neil", "Ozols"}, nullptr},
        {"N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN  AND  N_STUDPROGR.GNOS = 'Grāmatvedība' )  OR  (  N_STUDENTS.UZVARDS = 'Ozols'",
         {}, "Filtra 2. rindā aizverošajai iekavai nav atverošās iekavas."},
        {"N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN  AND  N_STUDENTS.KURSS = 1 OR ", {}, "Filtra 2. rindā \"VAI\" nav nosacījuma aiz tā."},
        {"N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN  AND  (  N_STUDENTS.KURSS = 1", {}, "Filtra 1. rindā atverošā iekava nav aizvērta."},
    };
    for (const auto& c : cases) {
        const QByteArray file = "/* SAKUMS=D_STUDENTS */\r\nSELECT N_STUDENTS.UZVARDS, N_STUDPROGR.GNOS\r\n"
                                "  FROM N_STUDENTS, N_STUDPROGR\r\n  WHERE "
            + QString::fromUtf8(c.where).toUtf8() + "\r\n  ORDER BY 1\r\n" + DefinitionEnd;
        const LoadResult r = ParseDefinition(QByteArray("\xEF\xBB\xBF") + file, "D_STUDENTS", d, {});
        if (c.refusal) {
            EXPECT_FALSE(r.ok) << c.where;
            EXPECT_EQ(r.message, "Saraksta definīcijas 4. rindā: " + QString::fromUtf8(c.refusal)) << c.where;
            continue;
        }
        ASSERT_TRUE(r.ok) << c.where << ": " << r.message.toStdString();
        const GeneratedList g = GenerateSql(r.definition.choices, r.definition.settings, r.definition.filter, d.fieldList);
        ASSERT_TRUE(g.ok()) << c.where << ": " << g.error.toStdString();
        EXPECT_EQ(firstColumn(run(g)), c.students) << c.where;
    }
}

// A filter value longer than its column is refused in Latvian, naming the
// field and its length, before the server answers in English; numbers out
// of a small column's range compare instead of overflowing.
TEST_F(ListGenTest, FilterValuesMustFitTheirColumns)
{
    college();
    const FieldDictionary d = load("D_STUDENTS");
    const struct {
        const char* field;
        QString value;
        const char* refusal; // empty: runs and finds nobody
    } cases[] = {
        {"N_STUDENTS.UZVARDS", QString(201, u'Ā'),
         "Filtra laukam \"Uzvārds\" vērtība ir par garu: laukā ietilpst ne vairāk kā 200 zīmes."},
        {"N_STUDENTS.UZVARDS", QString(200, u'Ā'), ""},
        {"N_STUDENTS.PERS_KODS", "123456-123456", "Filtra laukam \"Personas kods\" vērtība ir par garu: laukā ietilpst ne vairāk kā 12 zīmes."},
        {"N_STUDENTS.ARZEMNIEKS", "11", "Filtra laukam \"Ārzemnieks (1 jā, 0 nē)\" vērtība ir par garu: laukā ietilpst ne vairāk kā 1 zīme."},
        {"N_STUDENTS.KURSS", "99999", ""},
        {"N_STUDENTS.KURSS", "-2147483649", ""},
    };
    for (const auto& c : cases) {
        ListChoices choices;
        tick(choices, d, "N_STUDENTS.UZVARDS");
        FilterGrid f;
        f.rows = {cond(d, c.field, "Vienāds", c.value), FilterRow{}};
        const GeneratedList g = GenerateSql(choices, {}, f, d.fieldList);
        ASSERT_TRUE(g.ok()) << c.field << ": " << g.error.toStdString();
        kv::db::Transaction tr(sessionDb(), kv::db::Transaction::Access::ReadOnly);
        EXPECT_EQ(FilterValueTooLong(tr, f), QString::fromUtf8(c.refusal)) << c.field;
        if (*c.refusal) {
            kv::db::RowSet rs;
            EXPECT_THROW(FetchList(tr, g.sql, g.params, rs), kv::db::DbError) << c.field << ": what the check spares the user";
        } else {
            EXPECT_TRUE(run(g).isEmpty()) << c.field;
        }
    }
    // a whole number beyond 64 bits is no number of any column
    ListChoices choices;
    tick(choices, d, "N_STUDENTS.UZVARDS");
    FilterGrid f;
    f.rows = {cond(d, "N_STUDENTS.KURSS", "Vienāds", "9999999999999999999"), FilterRow{}};
    EXPECT_EQ(GenerateSql(choices, {}, f, d.fieldList).error,
              "Filtra laukam \"Kurss\" vērtība \"9999999999999999999\" nav skaitlis.");
}

// A filter value comes back from its definition line as the engine reads
// that line, or the file is refused naming the line: a value typed is saved
// and read back whole (the text " = N_" inside its quotes is no join), a
// line edited by hand is read in the engine's SQL (|| with or without
// blanks, function names in any case of letters, a doubled quote one
// quote). The students the list then finds are those the engine finds
// running the definition's own statement; a line the engine cannot read
// either is refused.
TEST_F(ListGenTest, AFilterValueReadsBackAsTheEngineReadsItsLine)
{
    college();
    student("x = N_y", "Zane", 1, 1, 1, "P1");
    student("a = O_b", "Ivo", 1, 1, 1, "P1");
    exec("UPDATE N_STUDENTS SET PILSETA = 'Rī' || ASCII_CHAR(10) || 'g''a' WHERE UZVARDS = 'Ozols'");
    exec("UPDATE N_STUDENTS SET PILSETA = 'Rīga' WHERE UZVARDS IN ('Bērziņa', 'Čakste')");
    const FieldDictionary d = load("D_STUDENTS");
    ListChoices choices;
    tick(choices, d, "N_STUDENTS.UZVARDS");
    check(choices.sort, "N_STUDENTS.UZVARDS");
    const QString head = "/* SAKUMS=D_STUDENTS */";
    const QString select = "SELECT N_STUDENTS.UZVARDS";
    const QString from = "  FROM N_STUDENTS";
    const QString order = "  ORDER BY 1";
    const QString rRiga = QStringLiteral("Rī\ng'a");
    const struct {
        const char* what;
        const char* field;
        std::optional<QString> typed; // none: the line is edited by hand
        QString line;                 // the file's WHERE line
        std::optional<QString> readBack;
        QString refusal;
    } cases[] = {
        {"typed, a join's text inside", "N_STUDENTS.UZVARDS", "x = N_y", "  WHERE   N_STUDENTS.UZVARDS = 'x = N_y'", "x = N_y", {}},
        {"typed, another join's text inside", "N_STUDENTS.UZVARDS", "a = O_b", "  WHERE   N_STUDENTS.UZVARDS = 'a = O_b'", "a = O_b", {}},
        {"typed with a quote", "N_STUDENTS.UZVARDS", "O'Neil", "  WHERE   N_STUDENTS.UZVARDS = 'O''Neil'", "O'Neil", {}},
        {"typed with a line end and a quote", "N_STUDENTS.PILSETA", rRiga,
         "  WHERE   N_STUDENTS.PILSETA = 'Rī' || ASCII_CHAR(10) || 'g''a'", rRiga, {}},
        {"|| without blanks", "N_STUDENTS.PILSETA", std::nullopt, "  WHERE N_STUDENTS.PILSETA = 'Rī'||ASCII_CHAR(10)||'g''a'", rRiga, {}},
        {"a function name in small letters", "N_STUDENTS.PILSETA", std::nullopt,
         "  WHERE N_STUDENTS.PILSETA = 'Rī' ||ascii_char( 10 )|| 'g''a'", rRiga, {}},
        {"a quote not doubled", "N_STUDENTS.PILSETA", std::nullopt, "  WHERE N_STUDENTS.PILSETA = 'Rīga''", std::nullopt,
         "Saraksta definīcijas 4. rindā: Filtra vērtība nav noslēgta: N_STUDENTS.PILSETA = 'Rīga''"},
        {"a text without its opening quote", "N_STUDENTS.PILSETA", std::nullopt, "  WHERE N_STUDENTS.PILSETA = Rīga'", std::nullopt,
         "Saraksta definīcijas 4. rindā: Filtra vērtību nevar nolasīt: N_STUDENTS.PILSETA = Rīga' (teksts jāraksta pēdiņās, "
         "pēdiņa tekstā divkārša, rindas beigas kā ASCII_CHAR(10) vai ASCII_CHAR(13), daļas savienotas ar ||)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList lines;
        if (c.typed) {
            FilterGrid f;
            f.rows = {cond(d, c.field, "Vienāds", *c.typed), FilterRow{}};
            const GeneratedList g = GenerateSql(choices, {}, f, d.fieldList);
            ASSERT_TRUE(g.ok()) << g.error.toStdString();
            lines = DefinitionLines("D_STUDENTS", g, {});
            ASSERT_EQ(lines.value(3), c.line);
        } else {
            lines = QStringList{head, select, from, c.line, order} << QString::fromUtf8(DefinitionEnd).trimmed();
        }
        // the engine's own reading: the definition's lines joined, as the file is run
        const QString statement = lines.join(QString());
        kv::db::Transaction tr(sessionDb(), kv::db::Transaction::Access::ReadOnly);
        const LoadResult r = ParseDefinition(DefinitionBytes(lines), "D_STUDENTS", d, {});
        if (!c.readBack) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, c.refusal);
            EXPECT_THROW(Query::select(tr, statement), kv::db::DbError) << "the engine reads it";
            continue;
        }
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(r.definition.filter.rows.size(), 2u);
        EXPECT_EQ(r.definition.filter.rows[0].value, *c.readBack);
        QStringList engine;
        for (const QVariantList& row : Query::select(tr, statement).rows)
            engine << row[0].toString();
        EXPECT_EQ(engine.size(), 1) << engine.join(", ").toStdString();
        const GeneratedList g = GenerateSql(r.definition.choices, r.definition.settings, r.definition.filter, d.fieldList);
        ASSERT_TRUE(g.ok()) << g.error.toStdString();
        EXPECT_EQ(firstColumn(run(g)), engine);
    }
}

// Every statement of a definition edited by hand lists, once read, exactly
// the rows the engine finds running the file's own statement (its lines as
// the file holds them), in the order the file's ORDER BY gives, or the file
// is refused naming its line. A condition is read wherever the filter
// grid has a row for it (plain names in any case of letters, a quoted name
// as written, blanks and tabs between the parts or none, the engine's other
// spellings of its comparisons, AND and OR in small letters); one the grid
// has no row for (NOT, LIKE, IN, BETWEEN, a function, a value before its
// field, no field) refuses the file, and the engine reads each of those, so
// nothing is refused that is no condition. Two fields compared are read
// only as the join the program writes for the file's fields, where it writes
// it; a value the grid cannot hold (an empty text), a SELECT or FROM line in
// another form, a line behind a comment or inside one, and what the engine
// itself refuses (a second WHERE, "==", an AND with nothing on a side) are
// never read otherwise than the engine reads them; nor are a GROUP BY or
// ORDER BY line other than the program writes (fields and column numbers, a
// blank after a comma or none, in any case of letters), what may follow them
// (ROWS, FETCH, HAVING), sums the file's settings would not write, a "--"
// comment (to its line's end) or a filter whose parentheses or "VAI" leave a
// side empty. A column or condition on a field the window does not offer is
// dropped, as the window's other choices of such fields are, and told with
// its line, with the tables, joins, grouping and order it alone brought.
TEST_F(ListGenTest, EveryHandEditedStatementListsWhatTheEngineListsOrIsRefusedNamingItsLine)
{
    college();
    student("Rīga", "Laura", 1, 1, 4, "P4");
    student("Liepa", "Ieva", 1, 1, 2, "P2");
    student("Marta", "Marta", 1, 1, 2, "P2");
    exec("UPDATE N_STUDENTS SET PILSETA = 'Rīga' WHERE UZVARDS IN ('Ozols', 'Bērziņa')");
    exec("UPDATE N_STUDENTS SET E_MAIL = '' WHERE UZVARDS = 'Marta'");
    exec("UPDATE N_STUDENTS SET E_MAIL = 'students@koledza.lv' WHERE UZVARDS IN ('Ozols', 'Rīga', 'Liepa')");
    exec("UPDATE N_STUDENTS SET PILSETA = 'Jelgava--Centrs' WHERE UZVARDS = 'Liepa'");
    const FieldDictionary d = load("D_STUDENTS");
    const QString unread = " (filtrā var būt tikai lauks, salīdzinājums =, <>, !=, >, >=, <, <= un vērtība vai lauks un "
                           "IS NULL, IS NOT NULL)";
    const QString notAJoin = " (divus laukus programma salīdzina tikai tabulu saitēs, ko tā pati raksta izvēlētajiem "
                             "laukiem WHERE sākumā)";
    const QString empty = " (filtra rinda bez vērtības sarakstā nepiedalās)";
    const QString order = " (vaicājuma daļas SELECT, FROM, WHERE, GROUP BY un ORDER BY var būt katra tikai vienreiz un "
                          "tikai šādā secībā)";
    const QString selectForm = " (SELECT rindā var būt tikai lauki TABULA.LAUKS vai SUM(TABULA.LAUKS), atdalīti ar komatiem)";
    const auto fromForm = [](const QString& tables) {
        return " (FROM rindā jābūt izvēlēto lauku tabulām, atdalītām ar komatiem: " + tables + ")";
    };
    const QString groupForm = " (GROUP BY rindā var būt tikai lauki TABULA.LAUKS, atdalīti ar komatiem)";
    const auto orderForm = [](int columns) {
        return QString(" (ORDER BY rindā var būt tikai SELECT rindas aiļu numuri no 1 līdz %1, atdalīti ar komatiem)").arg(columns);
    };
    const auto grouping = [](const QString& written) {
        return " (programma grupē tikai tad, ja summē vai grupē bez starpsummām, un tad pēc katras ailes, ko nesummē; "
               "šai definīcijai tā " + (written.isEmpty() ? QString("GROUP BY nerakstītu") : "rakstītu: " + written) + ")";
    };
    const auto sums = [](const QString& written) {
        return " (SUM programma raksta tikai skaitļu laukiem, kad summē iekšējās rindas (SUMFLAG=0) bez starpsummām "
               "(STARPSUMFLAG=0); šai definīcijai tā rakstītu: " + written + ")";
    };
    const QString line4 = "Saraksta definīcijas 4. rindā: ";
    // a list of surnames, or of surnames and programmes joined to them
    const auto surnames = [](const QString& where) {
        return QStringList{"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", where, "  ORDER BY 1"};
    };
    const QString join = "N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN";
    const auto withProgramme = [](const QString& where) {
        return QStringList{"SELECT N_STUDENTS.UZVARDS, N_STUDPROGR.GNOS", "  FROM N_STUDENTS, N_STUDPROGR", where,
                           "  ORDER BY 1"};
    };
    const QString district = "SELECT N_STUDENTS.UZVARDS, N_RAJONS.GNOS";
    const QString everyone = "||"; // the grid's one empty row: no filter
    struct Case {
        const char* what;
        QStringList lines;      // the file's lines after its first one
        QStringList rows;       // the filter rows read; empty: the file is refused
        QString refusal;
        QStringList passedOver; // told when the file is read
        bool engineReads;       // whether the engine runs the file's statement
        bool asTheEngine;       // the list finds what the file's statement finds
        QStringList goneWith;   // told with passedOver: what only those fields brought
    };
    const auto read = [](const char* what, const QStringList& lines, const QStringList& rows) {
        return Case{what, lines, rows, {}, {}, true, true, {}};
    };
    const auto refused = [](const char* what, const QStringList& lines, const QString& refusal, bool engineReads = true) {
        return Case{what, lines, {}, refusal, {}, engineReads, false, {}};
    };
    const auto told = [](const char* what, const QStringList& lines, const QStringList& rows, const QStringList& passedOver,
                         bool engineReads, const QStringList& goneWith = {}) {
        return Case{what, lines, rows, {}, passedOver, engineReads, false, goneWith};
    };
    // a list of `select` with the clauses after its FROM line
    const auto listOf = [](const QString& select, const QStringList& clauses) {
        return QStringList{select, "  FROM N_STUDENTS"} + clauses;
    };
    // a list of surnames whose condition (`piece` of it, when given) the grid has no row for
    const auto unreadable = [&](const char* what, const QString& where, bool engineReads = true, const char* piece = nullptr) {
        return refused(what, surnames("  WHERE " + where),
                       line4 + "Filtra nosacījumu nevar nolasīt: " + (piece ? QString::fromUtf8(piece) : where) + unread,
                       engineReads);
    };
    const Case cases[] = {
        // a condition the grid has a row for, written otherwise than the program writes it
        read("no blanks", surnames("  WHERE N_STUDENTS.UZVARDS='Rīga'"), {"Uzvārds|Vienāds|Rīga", everyone}),
        read("<>", surnames("  WHERE N_STUDENTS.UZVARDS <> 'Rīga'"), {"Uzvārds|Nav vienāds|Rīga", everyone}),
        read("<> without blanks", surnames("  WHERE N_STUDENTS.UZVARDS<>'Rīga'"), {"Uzvārds|Nav vienāds|Rīga", everyone}),
        read("^=", surnames("  WHERE N_STUDENTS.KURSS ^= 2"), {"Kurss|Nav vienāds|2", everyone}),
        read("~=", surnames("  WHERE N_STUDENTS.KURSS ~= 2"), {"Kurss|Nav vienāds|2", everyone}),
        read("!< (not less)", surnames("  WHERE N_STUDENTS.KURSS !< 2"), {"Kurss|Lielāks vienāds|2", everyone}),
        read("^> (not greater)", surnames("  WHERE N_STUDENTS.KURSS ^> 2"), {"Kurss|Mazāks vienāds|2", everyone}),
        read(">= without blanks", surnames("  WHERE N_STUDENTS.KURSS>=3"), {"Kurss|Lielāks vienāds|3", everyone}),
        read("tabs", surnames("  WHERE N_STUDENTS.UZVARDS\t=\t'Rīga'"), {"Uzvārds|Vienāds|Rīga", everyone}),
        read("small letters", surnames("  WHERE n_students.uzvards = 'Rīga'"), {"Uzvārds|Vienāds|Rīga", everyone}),
        read("mixed letters", surnames("  WHERE N_Students.Uzvards <> 'Rīga'"), {"Uzvārds|Nav vienāds|Rīga", everyone}),
        read("quoted names", surnames("  WHERE \"N_STUDENTS\".\"UZVARDS\" = 'Rīga'"), {"Uzvārds|Vienāds|Rīga", everyone}),
        read("blanks around the point", surnames("  WHERE N_STUDENTS . UZVARDS = 'Rīga'"), {"Uzvārds|Vienāds|Rīga", everyone}),
        read("IS NOT NULL in odd case", surnames("  WHERE N_STUDENTS.E_MAIL is Not  null"), {"E-pasts|IS NOT NULL|", everyone}),
        read("IS NULL between tabs", surnames("  WHERE N_STUDENTS.E_MAIL\tIS\tNULL"), {"E-pasts|IS NULL|", everyone}),
        read("and in small letters after IS NULL", surnames("  WHERE N_STUDENTS.E_MAIL IS NULL and N_STUDENTS.KURSS = 2"),
             {"E-pasts|IS NULL|", "Kurss|Vienāds|2", everyone}),
        read("or between tabs", surnames("  WHERE N_STUDENTS.KURSS = 1\tor\tN_STUDENTS.KURSS = 3"),
             {"Kurss|Vienāds|1", "|" + OrMarker + "|", "Kurss|Vienāds|3", everyone}),
        read("WHERE in small letters", surnames("  where N_STUDENTS.UZVARDS = 'Rīga'"), {"Uzvārds|Vienāds|Rīga", everyone}),
        read("WHERE after a tab", surnames("\tWHERE N_STUDENTS.KURSS <> 2"), {"Kurss|Nav vienāds|2", everyone}),
        // a condition the grid has no row for
        unreadable("NOT", "NOT N_STUDENTS.UZVARDS = 'Rīga'"),
        unreadable("LIKE", "N_STUDENTS.UZVARDS LIKE 'R%'"),
        unreadable("NOT LIKE", "N_STUDENTS.UZVARDS NOT LIKE 'R%'"),
        unreadable("IN", "N_STUDENTS.KURSS IN (1, 3)"),
        unreadable("BETWEEN", "N_STUDENTS.KURSS BETWEEN 1 AND 2", true, "N_STUDENTS.KURSS BETWEEN 1"),
        unreadable("a function", "UPPER(N_STUDENTS.UZVARDS) = 'RĪGA'"),
        unreadable("IS with more after it", "N_STUDENTS.UZVARDS IS NOT DISTINCT FROM 'Rīga'"),
        unreadable("no field", "1 = 0"),
        refused("a condition on a line of its own", surnames("  WHERE N_STUDENTS.KURSS >= 1\n  AND N_STUDENTS.UZVARDS = 'Rīga'"),
                "Saraksta definīcijas 5. rindā: Rindu nevar nolasīt: AND N_STUDENTS.UZVARDS = 'Rīga' (sarakstā tā mainītu "
                "atlasītās rindas, bet programma to nelasa)"),
        // two fields compared
        refused("two fields of one table compared", surnames("  WHERE N_STUDENTS.UZVARDS = N_STUDENTS.VARDS"),
                line4 + "Filtra nosacījumu nevar nolasīt: N_STUDENTS.UZVARDS = N_STUDENTS.VARDS" + notAJoin),
        unreadable("a text value written first", "'Rīga' = N_STUDENTS.UZVARDS"),
        unreadable("a number written first", "1 = N_STUDENTS.KURSS"),
        refused("a field of another table compared",
                {district, "  FROM N_STUDENTS, N_RAJONS",
                 "  WHERE N_STUDENTS.ISRAJONS = N_RAJONS.ISN AND N_STUDENTS.PILSETA = N_RAJONS.GNOS", "  ORDER BY 1"},
                line4 + "Filtra nosacījumu nevar nolasīt: N_STUDENTS.PILSETA = N_RAJONS.GNOS" + notAJoin),
        read("the program's join", withProgramme("  WHERE " + join + "  AND  N_STUDENTS.KURSS = 2"), {"Kurss|Vienāds|2", everyone}),
        read("the program's join in small letters",
             withProgramme("  where n_students.isstudprogr=n_studprogr.isn and n_students.kurss = 2"), {"Kurss|Vienāds|2", everyone}),
        refused("a join the chosen fields do not bring",
                {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS, N_STUDPROGR", "  WHERE " + join + " AND N_STUDENTS.KURSS = 2"},
                line4 + "Filtra nosacījumu nevar nolasīt: " + join + notAJoin),
        refused("the program's join written the other way round",
                withProgramme("  WHERE N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR AND N_STUDENTS.KURSS = 2"),
                line4 + "Filtra nosacījumu nevar nolasīt: N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR" + notAJoin),
        refused("a join inside the filter", withProgramme("  WHERE N_STUDENTS.KURSS = 1 OR " + join + " AND N_STUDENTS.KURSS = 2"),
                line4 + "Filtra nosacījumu nevar nolasīt: " + join + notAJoin),
        refused("a join left out", withProgramme("  WHERE N_STUDENTS.KURSS = 2"),
                line4 + "Trūkst tabulu saites " + join + " (programma to raksta izvēlētajiem laukiem; bez tās katra rinda "
                        "tiktu sapārota ar katru)"),
        // an empty text, which the grid has no row for
        refused("= ''", surnames("  WHERE N_STUDENTS.E_MAIL = ''"), line4 + "Filtra vērtība ir tukša: N_STUDENTS.E_MAIL = ''" + empty),
        refused("!= ''", surnames("  WHERE N_STUDENTS.E_MAIL != ''"), line4 + "Filtra vērtība ir tukša: N_STUDENTS.E_MAIL != ''" + empty),
        refused("> ''", surnames("  WHERE N_STUDENTS.E_MAIL > ''"), line4 + "Filtra vērtība ir tukša: N_STUDENTS.E_MAIL > ''" + empty),
        refused("'' joined to ''", surnames("  WHERE N_STUDENTS.E_MAIL = '' || ''"),
                line4 + "Filtra vērtība ir tukša: N_STUDENTS.E_MAIL = '' || ''" + empty),
        refused("a number compared with ''", surnames("  WHERE N_STUDENTS.KURSS = ''"),
                line4 + "Filtra vērtība ir tukša: N_STUDENTS.KURSS = ''" + empty, false),
        // a SELECT or FROM line in another form, a line behind a comment
        refused("SELECT DISTINCT", {"SELECT DISTINCT N_STUDENTS.GRUPA", "  FROM N_STUDENTS", "  WHERE N_STUDENTS.KURSS = 2"},
                "Saraksta definīcijas 2. rindā: Rindu nevar nolasīt: SELECT DISTINCT N_STUDENTS.GRUPA" + selectForm),
        refused("a SELECT of a subquery", {"SELECT N_STUDENTS.UZVARDS, (SELECT 1 FROM RDB$DATABASE)", "  FROM N_STUDENTS"},
                "Saraksta definīcijas 2. rindā: Rindu nevar nolasīt: SELECT N_STUDENTS.UZVARDS, (SELECT 1 FROM RDB$DATABASE)"
                    + selectForm),
        read("a SELECT in small letters, no blanks",
             {"select n_students.uzvards,n_students.kurss", "  FROM N_STUDENTS", "  WHERE N_STUDENTS.KURSS = 2"},
             {"Kurss|Vienāds|2", everyone}),
        refused("a FROM line with a WHERE", {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS WHERE N_STUDENTS.KURSS = 2"},
                "Saraksta definīcijas 3. rindā: Rindu nevar nolasīt: FROM N_STUDENTS WHERE N_STUDENTS.KURSS = 2"
                    + fromForm("N_STUDENTS")),
        refused("a FROM line with a JOIN … ON",
                {"SELECT N_STUDENTS.UZVARDS, N_STUDPROGR.GNOS",
                 "  FROM N_STUDENTS JOIN N_STUDPROGR ON " + join + " AND N_STUDPROGR.GNOS = 'Programmēšana'"},
                "Saraksta definīcijas 3. rindā: Rindu nevar nolasīt: FROM N_STUDENTS JOIN N_STUDPROGR ON " + join
                    + " AND N_STUDPROGR.GNOS = 'Programmēšana'" + fromForm("N_STUDENTS, N_STUDPROGR")),
        refused("a FROM line with a table no field brings",
                {district, "  FROM N_STUDENTS, N_RAJONS, N_STUDPROGR", "  WHERE N_STUDENTS.ISRAJONS = N_RAJONS.ISN"},
                "Saraksta definīcijas 3. rindā: Rindu nevar nolasīt: FROM N_STUDENTS, N_RAJONS, N_STUDPROGR"
                    + fromForm("N_STUDENTS, N_RAJONS")),
        read("a WHERE after a comment", surnames("/* tikai otrais kurss */  WHERE N_STUDENTS.KURSS = 2"), {"Kurss|Vienāds|2", everyone}),
        read("a WHERE inside a comment of three lines",
             {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "/* vecā atlase", "  WHERE N_STUDENTS.KURSS = 2", "*/"}, {everyone}),
        read("a comment after the condition", surnames("  WHERE N_STUDENTS.KURSS = 2 /* otrais */"), {"Kurss|Vienāds|2", everyone}),
        // fields the window does not offer: dropped, and told
        told("a field that is not offered", surnames("  WHERE N_STUDENTS.ISSTUDPROGR = 1 AND N_STUDENTS.KURSS = 2"),
             {"Kurss|Vienāds|2", everyone}, {line4 + "N_STUDENTS.ISSTUDPROGR = 1"}, true),
        told("a field the dictionary does not have", surnames("  WHERE N_STUDENTS.VIDEJA_ATZIME > 7"), {everyone},
             {line4 + "N_STUDENTS.VIDEJA_ATZIME > 7"}, false),
        // a "VAI" left without its side by a condition passed over
        refused("a misspelt field before a VAI", surnames("  WHERE N_STUDENTS.UZVRDS = 'Ozols' OR N_STUDENTS.KURSS = 4"),
                line4 + "Filtra 1. rindā \"VAI\" nav nosacījuma pirms tā. Filtrā izlaists nosacījums, kura lauka šajā logā nav: "
                        "N_STUDENTS.UZVRDS = 'Ozols'", false),
        told("a misspelt field", surnames("  WHERE N_STUDENTS.UZVRDS = 'Ozols' AND N_STUDENTS.KURSS = 4"),
             {"Kurss|Vienāds|4", everyone}, {line4 + "N_STUDENTS.UZVRDS = 'Ozols'"}, false),
        told("a field quoted in other letters", surnames("  WHERE \"n_students\".\"uzvards\" = 'Ozols'"), {everyone},
             {line4 + "\"n_students\".\"uzvards\" = 'Ozols'"}, false),
        // a name in double quotes is the engine's exactly as written: in
        // other letters it is another table or column, never the one offered
        read("a table quoted as the engine names it",
             {"SELECT N_STUDENTS.UZVARDS", "  FROM \"N_STUDENTS\"", "  WHERE N_STUDENTS.KURSS = 2", "  ORDER BY 1"},
             {"Kurss|Vienāds|2", everyone}),
        refused("a table quoted in other letters",
                {"SELECT N_STUDENTS.UZVARDS", "  FROM \"n_students\"", "  WHERE N_STUDENTS.KURSS = 2", "  ORDER BY 1"},
                "Saraksta definīcijas 3. rindā: Rindu nevar nolasīt: FROM \"n_students\"" + fromForm("N_STUDENTS"), false),
        read("the program's join quoted as the engine names it",
             withProgramme("  WHERE \"N_STUDENTS\".\"ISSTUDPROGR\" = N_STUDPROGR.\"ISN\" AND N_STUDENTS.KURSS = 2"),
             {"Kurss|Vienāds|2", everyone}),
        refused("the program's join quoted in other letters",
                withProgramme("  WHERE N_STUDENTS.\"isstudprogr\" = N_STUDPROGR.\"ISN\" AND N_STUDENTS.KURSS = 2"),
                line4 + "Filtra nosacījumu nevar nolasīt: N_STUDENTS.\"isstudprogr\" = N_STUDPROGR.\"ISN\"" + notAJoin, false),
        // what the engine refuses
        refused("two WHERE lines",
                {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "  WHERE N_STUDENTS.KURSS = 2", "  WHERE N_STUDENTS.GRUPA = 'P2'"},
                "Saraksta definīcijas 5. rindā: Rindu nevar nolasīt: WHERE N_STUDENTS.GRUPA = 'P2'" + order, false),
        refused("a WHERE after the ORDER BY",
                {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "  ORDER BY 1", "  WHERE N_STUDENTS.KURSS = 2"},
                "Saraksta definīcijas 5. rindā: Rindu nevar nolasīt: WHERE N_STUDENTS.KURSS = 2" + order, false),
        unreadable("==", "N_STUDENTS.KURSS == 2", false),
        unreadable("== on a text", "N_STUDENTS.UZVARDS == 'Ozols'", false),
        refused("an AND at the end", surnames("  WHERE N_STUDENTS.KURSS = 2 AND"),
                line4 + "Filtrā AND nav nosacījuma aiz tā: N_STUDENTS.KURSS = 2 AND", false),
        refused("an AND at the start", surnames("  WHERE AND N_STUDENTS.KURSS = 2"),
                line4 + "Filtrā AND nav nosacījuma pirms tā: AND N_STUDENTS.KURSS = 2", false),
        refused("AND twice", surnames("  WHERE N_STUDENTS.KURSS = 2 and AND N_STUDENTS.GRUPA = 'P2'"),
                line4 + "Filtrā AND nav nosacījuma aiz tā: N_STUDENTS.KURSS = 2 and AND N_STUDENTS.GRUPA = 'P2'", false),
        refused("an AND before an OR", surnames("  WHERE N_STUDENTS.KURSS = 2 AND OR N_STUDENTS.GRUPA = 'P2'"),
                line4 + "Filtrā AND nav nosacījuma aiz tā: N_STUDENTS.KURSS = 2 AND OR N_STUDENTS.GRUPA = 'P2'", false),
        // the filter after the joins, in the parentheses its run uses
        read("the program's join and OR in parentheses",
             withProgramme("  WHERE " + join + " AND (N_STUDENTS.KURSS = 1 OR  N_STUDENTS.GRUPA = 'G2')"),
             {"Kurss|Vienāds|1", "|" + OrMarker + "|", "Grupa|Vienāds|G2", everyone}),
        // an older file's statement pairs the "VAI" with every programme;
        // its list never did, and reads as it ran
        Case{"an older file's join and OR without them",
             withProgramme("  WHERE " + join + "  AND  N_STUDENTS.KURSS = 1 OR  N_STUDENTS.GRUPA = 'G2'"),
             {"Kurss|Vienāds|1", "|" + OrMarker + "|", "Grupa|Vienāds|G2", everyone}, {}, {}, true, false, {}},
        refused("parentheses that are not the whole filter",
                withProgramme("  WHERE " + join + " AND (N_STUDENTS.KURSS = 1 OR N_STUDENTS.KURSS = 3) AND N_STUDENTS.GRUPA = 'P2'"),
                line4 + "Filtra nosacījumu nevar nolasīt: (N_STUDENTS.KURSS = 1" + unread),
        // what the grid's own checks refuse, refused as the file is read
        refused("a parenthesis not closed", surnames("  WHERE ( N_STUDENTS.KURSS = 1"),
                line4 + "Filtra 1. rindā atverošā iekava nav aizvērta.", false),
        refused("a closing parenthesis without its pair", surnames("  WHERE N_STUDENTS.KURSS = 1 )"),
                line4 + "Filtra 2. rindā aizverošajai iekavai nav atverošās iekavas.", false),
        refused("an OR at the end", surnames("  WHERE N_STUDENTS.KURSS = 1 OR"),
                line4 + "Filtra 2. rindā \"VAI\" nav nosacījuma aiz tā.", false),
        // a "--" comment runs to its line's end
        read("a -- comment after the condition", surnames("  WHERE N_STUDENTS.KURSS = 2 -- otrais kurss"),
             {"Kurss|Vienāds|2", everyone}),
        read("a -- comment after a text holding quotes", surnames("  WHERE N_STUDENTS.PILSETA = 'Rīga' --'tikai' Rīga"),
             {"Pilsēta|Vienāds|Rīga", everyone}),
        read("-- inside quotes", surnames("  WHERE N_STUDENTS.PILSETA = 'Jelgava--Centrs'"),
             {"Pilsēta|Vienāds|Jelgava--Centrs", everyone}),
        read("a WHERE behind --", {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "-- WHERE N_STUDENTS.KURSS = 2", "  ORDER BY 1"},
             {everyone}),
        // the grouping and order as the program writes them, written otherwise
        read("GROUP BY in small letters", listOf("SELECT N_STUDENTS.PILSETA", {"  group  by n_students.pilseta"}), {everyone}),
        read("no blank after the commas",
             listOf("SELECT N_STUDENTS.GRUPA, N_STUDENTS.KURSS", {"  GROUP BY N_STUDENTS.GRUPA,N_STUDENTS.KURSS", "  ORDER BY 1,2"}),
             {everyone}),
        read("ORDER BY in an order of its own", listOf("SELECT N_STUDENTS.UZVARDS, N_STUDENTS.KURSS", {"  ORDER BY 2, 1"}),
             {everyone}),
        read("ORDER BY in small letters between tabs", listOf("SELECT N_STUDENTS.UZVARDS", {"\torder\tby\t1"}), {everyone}),
        read("a sum with its grouping",
             listOf("SELECT N_STUDENTS.GRUPA, SUM(N_STUDENTS.KURSS)", {"  GROUP BY N_STUDENTS.GRUPA", "  ORDER BY 1"}), {everyone}),
        read("a sum alone", listOf("SELECT SUM(N_STUDENTS.KURSS)", {}), {everyone}),
        // what the program does not write there
        refused("ROWS after ORDER BY", listOf("SELECT N_STUDENTS.UZVARDS", {"  ORDER BY 1 ROWS 2"}),
                line4 + "Rindu nevar nolasīt: ORDER BY 1 ROWS 2" + orderForm(1)),
        refused("FETCH after ORDER BY", listOf("SELECT N_STUDENTS.UZVARDS", {"  ORDER BY 1 FETCH FIRST 1 ROWS ONLY"}),
                line4 + "Rindu nevar nolasīt: ORDER BY 1 FETCH FIRST 1 ROWS ONLY" + orderForm(1)),
        refused("FETCH on a line of its own", listOf("SELECT N_STUDENTS.UZVARDS", {"  ORDER BY 1", "  FETCH FIRST 1 ROWS ONLY"}),
                "Saraksta definīcijas 5. rindā: Rindu nevar nolasīt: FETCH FIRST 1 ROWS ONLY (sarakstā tā mainītu atlasītās "
                "rindas, bet programma to nelasa)"),
        refused("ORDER BY DESC", listOf("SELECT N_STUDENTS.UZVARDS", {"  ORDER BY 1 DESC"}),
                line4 + "Rindu nevar nolasīt: ORDER BY 1 DESC" + orderForm(1)),
        refused("ORDER BY a field", listOf("SELECT N_STUDENTS.UZVARDS", {"  ORDER BY N_STUDENTS.UZVARDS"}),
                line4 + "Rindu nevar nolasīt: ORDER BY N_STUDENTS.UZVARDS" + orderForm(1)),
        refused("ORDER BY a column beyond the last", listOf("SELECT N_STUDENTS.UZVARDS", {"  ORDER BY 1, 2"}),
                line4 + "Rindu nevar nolasīt: ORDER BY 1, 2" + orderForm(1), false),
        refused("HAVING after GROUP BY", listOf("SELECT N_STUDENTS.PILSETA", {"  GROUP BY N_STUDENTS.PILSETA HAVING COUNT(*) > 1"}),
                line4 + "Rindu nevar nolasīt: GROUP BY N_STUDENTS.PILSETA HAVING COUNT(*) > 1" + groupForm),
        refused("HAVING on a line of its own", listOf("SELECT N_STUDENTS.PILSETA", {"  GROUP BY N_STUDENTS.PILSETA", "  HAVING COUNT(*) > 1"}),
                "Saraksta definīcijas 5. rindā: Rindu nevar nolasīt: HAVING COUNT(*) > 1 (sarakstā tā mainītu atlasītās rindas, "
                "bet programma to nelasa)"),
        refused("a GROUP BY field that is no column",
                listOf("SELECT N_STUDENTS.GRUPA", {"  GROUP BY N_STUDENTS.GRUPA, N_STUDENTS.KURSS"}),
                line4 + "Rindu nevar nolasīt: GROUP BY N_STUDENTS.GRUPA, N_STUDENTS.KURSS" + grouping("GROUP BY N_STUDENTS.GRUPA")),
        refused("a column left out of the GROUP BY",
                listOf("SELECT N_STUDENTS.GRUPA, N_STUDENTS.KURSS", {"  GROUP BY N_STUDENTS.GRUPA"}),
                line4 + "Rindu nevar nolasīt: GROUP BY N_STUDENTS.GRUPA" + grouping("GROUP BY N_STUDENTS.GRUPA, N_STUDENTS.KURSS"),
                false),
        refused("a sum without its GROUP BY", listOf("SELECT N_STUDENTS.GRUPA, SUM(N_STUDENTS.KURSS)", {"  ORDER BY 1"}),
                "Saraksta definīcijas 2. rindā: Rindu nevar nolasīt: SELECT N_STUDENTS.GRUPA, SUM(N_STUDENTS.KURSS)"
                    + grouping("GROUP BY N_STUDENTS.GRUPA"),
                false),
        refused("a sum where the visible rows are summed (SUMFLAG=1)",
                listOf("SELECT N_STUDENTS.GRUPA, SUM(N_STUDENTS.KURSS)", {"  GROUP BY N_STUDENTS.GRUPA", "/* SUMFLAG=1 */"}),
                "Saraksta definīcijas 2. rindā: Rindu nevar nolasīt: SELECT N_STUDENTS.GRUPA, SUM(N_STUDENTS.KURSS)"
                    + sums("SELECT N_STUDENTS.GRUPA, N_STUDENTS.KURSS")),
        refused("a sum with subtotals",
                listOf("SELECT N_STUDENTS.GRUPA, SUM(N_STUDENTS.KURSS)", {"  GROUP BY N_STUDENTS.GRUPA", "/* STARPSUMFLAG=-1 */"}),
                "Saraksta definīcijas 2. rindā: Rindu nevar nolasīt: SELECT N_STUDENTS.GRUPA, SUM(N_STUDENTS.KURSS)"
                    + sums("SELECT N_STUDENTS.GRUPA, N_STUDENTS.KURSS")),
        // a column the window does not offer: dropped with what it alone brought, and told
        told("a column that is not offered",
             {"SELECT N_STUDENTS.UZVARDS, N_RAJONS.ISN", "  FROM N_STUDENTS, N_RAJONS", "  WHERE N_STUDENTS.ISRAJONS = N_RAJONS.ISN",
              "  ORDER BY 1"},
             {everyone}, {"Saraksta definīcijas 2. rindā: N_RAJONS.ISN"}, true,
             {"Saraksta definīcijas 3. rindā: N_RAJONS", line4 + "N_STUDENTS.ISRAJONS = N_RAJONS.ISN"}),
        told("a column that is not offered, grouped and sorted by",
             {"SELECT N_STUDENTS.GRUPA, N_RAJONS.ISN", "  FROM N_STUDENTS, N_RAJONS", "  WHERE N_STUDENTS.ISRAJONS = N_RAJONS.ISN",
              "  GROUP BY N_STUDENTS.GRUPA, N_RAJONS.ISN", "  ORDER BY 2, 1"},
             {everyone}, {"Saraksta definīcijas 2. rindā: N_RAJONS.ISN"}, true,
             {"Saraksta definīcijas 3. rindā: N_RAJONS", line4 + "N_STUDENTS.ISRAJONS = N_RAJONS.ISN",
              "Saraksta definīcijas 5. rindā: grupēšana pēc N_RAJONS.ISN",
              "Saraksta definīcijas 6. rindā: kārtošana pēc N_RAJONS.ISN (ORDER BY 2)"}),
        told("a column not offered beside one summed",
             listOf("SELECT SUM(N_STUDENTS.KURSS), N_STUDENTS.ISRAJONS", {"  GROUP BY N_STUDENTS.ISRAJONS", "  ORDER BY 2"}),
             {everyone}, {"Saraksta definīcijas 2. rindā: N_STUDENTS.ISRAJONS"}, true,
             {line4 + "grupēšana pēc N_STUDENTS.ISRAJONS", "Saraksta definīcijas 5. rindā: kārtošana pēc N_STUDENTS.ISRAJONS (ORDER BY 2)"}),
    };

    // Both statements run where the placeholder student (key 1), which is no
    // student and which the program never lists, is not: so grouped and
    // summed rows compare whole. Nothing is kept.
    kv::db::Transaction tr(sessionDb());
    Query::execute(tr, "DELETE FROM N_STUDENTS WHERE ISN = 1");
    // the rows a statement finds, in its order when it has an ORDER BY
    const auto found = [&tr](const QString& sql, const QVariantMap& params) {
        QStringList out;
        for (const QVariantList& row : Query::select(tr, sql, params).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            out << cells.join('|');
        }
        if (!sql.contains(QRegularExpression("ORDER\\s+BY", QRegularExpression::CaseInsensitiveOption)))
            out.sort();
        return out;
    };
    const qsizetype all = found("SELECT N_STUDENTS.ISN FROM N_STUDENTS", {}).size();
    ASSERT_EQ(all, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = QStringList{"/* SAKUMS=D_STUDENTS */"} + c.lines
            + QStringList{QString::fromUtf8(DefinitionEnd).trimmed()};
        // the file's statement as the engine reads the file: its lines
        const QString statement = lines.join('\n');
        if (c.engineReads)
            EXPECT_NO_THROW(Query::select(tr, statement)) << statement.toStdString();
        else
            EXPECT_THROW(Query::select(tr, statement), kv::db::DbError) << statement.toStdString();
        const LoadResult r = ParseDefinition(DefinitionBytes(lines), "D_STUDENTS", d, {});
        if (c.rows.isEmpty()) {
            EXPECT_FALSE(r.ok) << rowTexts(r.definition.filter).join(" ; ").toStdString();
            EXPECT_EQ(r.message.toStdString(), c.refusal.toStdString());
            continue;
        }
        if (!r.ok) {
            ADD_FAILURE() << "refused: " << r.message.toStdString();
            continue;
        }
        EXPECT_EQ(rowTexts(r.definition.filter).join(" ; "), c.rows.join(" ; "));
        EXPECT_EQ(r.passedOver, c.passedOver);
        EXPECT_EQ(r.goneWith, c.goneWith);
        const GeneratedList g = GenerateSql(r.definition.choices, r.definition.settings, r.definition.filter, d.fieldList);
        if (!c.asTheEngine || !g.ok())
            continue; // a filter the run refuses is refused before it lists anything
        const QStringList engine = found(statement, {});
        if (c.rows.size() > 1) {
            // the file narrows the list: a condition dropped would list everyone
            EXPECT_FALSE(engine.isEmpty());
            EXPECT_LT(engine.size(), all);
        }
        EXPECT_EQ(found(g.sql, g.params), engine) << g.sql.toStdString();
    }
}
