/*
 * Checks a list's way from the fields ticked in the window to what leaves it: a definition that
 * can be saved and read back, a printout, a CSV text and a workbook. Tests that write a definition
 * or print from the database fill ListChoices, ListSettings and a FilterGrid from a
 * FieldDictionary and pass them to GenerateSql. Its GeneratedList then goes either through
 * DefinitionLines and DefinitionBytes to ParseDefinition, or through FetchList into the RowSet
 * that ListPrintout lays out. The refusal tests hand ParseDefinition bytes made by hand and
 * compare its Latvian messages, so a change of wording there breaks them. The column layout, CSV
 * and workbook tests build their input in memory and need no query.
 */
#include "ListGenFixture.h"

#include "listgen/BrvFile.h"
#include "listgen/ListExport.h"
#include "listgen/ListPrintout.h"
#include "listgen/ListRun.h"
#include "platform/codepage/Cp1257.h"
#include "support/ProgramWait.h"
#include "support/QStringPrinting.h"
#include "support/ReportTexts.h"

#include <QFile>
#include <QProcess>

using namespace kv::listgen;
using namespace kv::listgen::test;

// Carries one list through generate, save, load and generate again. The filter is chosen to
// confuse a reader that looks for separators in plain text: its value holds a quote, AND,
// parentheses and OR, and a heading holds a semicolon and OR.
TEST_F(ListGenTest, DefinitionRoundTripKeepsChoicesSubtotalsAndTrickyValues)
{
    const FieldDictionary d = load("D_STUDENTS");
    ListChoices c;
    tick(c, d, "N_STUDENTS.UZVARDS");
    tick(c, d, "N_STUDPROGR.GNOS");
    tick(c, d, "N_STUDENTS.KURSS");
    check(c.sort, "N_STUDENTS.UZVARDS");
    check(c.sum, "N_STUDENTS.KURSS");
    check(c.group, "N_STUDPROGR.GNOS");
    // Widths belong to columns by position in tick order. Column 1 is left without one, so the
    // saved line must hold its place with a zero, as in 120,0,80; leaving it out would move 80 to
    // the wrong column.
    c.columns[0].Width = 120;
    c.columns[2].Width = 80;
    ListSettings s;
    s.subtotals = true;
    s.head1 = "Studenti pa programmām";
    s.head3 = "Ā ir; ( ) OR";
    s.decimals = "2";
    s.pageFormat = 1;
    FilterGrid f;
    // The empty FilterRow at the end is part of the grid's form: ParseDefinition ends its filter
    // with one too, so a grid without it would not compare equal to the one read back.
    f.rows = {cond(d, "N_STUDENTS.UZVARDS", "Vienāds", "O'Neil AND ( x ) OR y"), marker(OrMarker), marker(OpenMarker),
              cond(d, "N_STUDENTS.KURSS", "Lielāks vienāds", "2"), marker(CloseMarker),
              cond(d, "N_STUDENTS.E_MAIL", "IS NULL", ""), cond(d, "N_STUDENTS.DZIM_DAT", "Mazāks", "01.09.2000"), FilterRow{}};
    const GeneratedList g = GenerateSql(c, s, f, d.fieldList);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    const QStringList lines = DefinitionLines("D_STUDENTS", g, s);
    EXPECT_EQ(lines.first(), "/* SAKUMS=D_STUDENTS */");
    EXPECT_TRUE(lines.contains("/* PIXELS=120,0,80 */"));
    EXPECT_TRUE(lines.contains("/* STARPSUMFLAG=-1 */"));
    // The line names both UZVARDS and GNOS, in column order, though only GNOS was checked in
    // c.group. The summed KURSS stays out of it and has the SUM_AR_STARPSUM line to itself.
    EXPECT_TRUE(lines.contains("/* GROUPSTARPSUM=N_STUDENTS.UZVARDS, N_STUDPROGR.GNOS */"));
    EXPECT_TRUE(lines.contains("/* SUM_AR_STARPSUM=N_STUDENTS.KURSS */"));
    const QByteArray bytes = DefinitionBytes(lines);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // As many line ends as lines means two things at once: the last line is ended too, and no line
    // carries a CRLF of its own that would split it on reading.
    EXPECT_EQ(kv::cp1257::decode(bytes).count("\r\n"), lines.size());

    // Its values are what ParseDefinition starts from, so they differ from the saved ones on
    // purpose. Subtotals found on after loading can then have come from the file alone.
    ListSettings current; // a window whose subtotal box is off
    const LoadResult r = ParseDefinition(bytes, "D_STUDENTS", d, current);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const LoadedDefinition& back = r.definition;
    ASSERT_EQ(back.choices.columns.size(), 3u);
    EXPECT_EQ(back.choices.columns[0].Width, 120);
    EXPECT_EQ(back.choices.columns[1].Width, 0);
    EXPECT_TRUE(back.settings.subtotals);
    EXPECT_EQ(back.settings.head1, s.head1);
    EXPECT_EQ(back.settings.head3, s.head3);
    EXPECT_EQ(back.settings.decimals, "2");
    EXPECT_EQ(back.settings.pageFormat, 1);
    // Compares the filter as the texts of its rows, markers and the closing empty row included, so
    // a lost parenthesis or a moved OR shows up here before the SQL is compared.
    EXPECT_EQ(rowTexts(back.filter), rowTexts(f));
    // saving again gives the same statement
    const GeneratedList again = GenerateSql(back.choices, back.settings, back.filter, d.fieldList);
    // The strictest check of the round trip: statement lines, SQL and parameters must all agree,
    // so a choice lost in saving shows up here if it affects the statement, even where no field is
    // compared above.
    EXPECT_EQ(again.sqlLines, g.sqlLines);
    EXPECT_EQ(again.sql, g.sql);
    EXPECT_EQ(again.params, g.params);
}

// A text value with line ends (as the database may hold it) keeps the
// definition's line whole: each line end is written as the character it is
// and the value reads back as it was; a value without one is written as
// ever. A literal the writer does not make is refused.
TEST_F(ListGenTest, AValueWithLineEndsIsSavedOnItsLineAndReadsBack)
{
    const FieldDictionary d = load("D_STUDENTS");
    ListChoices c;
    tick(c, d, "N_STUDENTS.UZVARDS");
    // The expected literal joins quoted runs and ASCII_CHAR calls with ||, with no empty quoted
    // part between or around them: CR LF alone gives just two calls. In the fourth case the text
    // after the line feed begins with a quote, so it starts with three: one opens the text and two
    // stand for the quote itself.
    const struct {
        QString value;
        QString literal;
    } cases[] = {
        {"O'Neil", "'O''Neil'"},
        {"Ogres\nnovads", "'Ogres' || ASCII_CHAR(10) || 'novads'"},
        {"Rīga\r\n", "'Rīga' || ASCII_CHAR(13) || ASCII_CHAR(10)"},
        {"\n' AND ( x ) OR y\r", "ASCII_CHAR(10) || ''' AND ( x ) OR y' || ASCII_CHAR(13)"},
        {"\r\n", "ASCII_CHAR(13) || ASCII_CHAR(10)"},
    };
    for (const auto& v : cases) {
        SCOPED_TRACE(v.literal.toStdString());
        // The value is used twice so that the reader meets its literal in two places, followed by
        // OR and as the last condition of the filter. The words AND and OR inside the fourth value
        // must not end it early.
        FilterGrid f;
        f.rows = {cond(d, "N_STUDENTS.UZVARDS", "Vienāds", v.value), marker(OrMarker),
                  cond(d, "N_STUDENTS.VARDS", "Nav vienāds", v.value), FilterRow{}};
        const GeneratedList g = GenerateSql(c, ListSettings{}, f, d.fieldList);
        ASSERT_TRUE(g.ok()) << g.error.toStdString();
        // Looks for the literal between the equals sign and the OR that follows, so extra
        // characters on either side of it fail the check as well as a wrong literal does.
        EXPECT_TRUE(g.filterText.contains(" = " + v.literal + " OR ")) << g.filterText.toStdString();
        const QStringList lines = DefinitionLines("D_STUDENTS", g, ListSettings{});
        const QByteArray bytes = DefinitionBytes(lines);
        // Splitting the decoded bytes must give back exactly the lines that went in. A raw CR or
        // LF left in a value would add a line here, and the reader would then see half a
        // condition.
        EXPECT_EQ(kv::cp1257::splitLines(kv::cp1257::decode(bytes)), lines);
        const LoadResult r = ParseDefinition(bytes, "D_STUDENTS", d, ListSettings{});
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(rowTexts(r.definition.filter), rowTexts(f));
    }
    // what the reader cannot read as a text is refused naming the line; "not
    // closed" only where a quote is left open
    const QString unread = " (teksts jāraksta pēdiņās, pēdiņa tekstā divkārša, rindas beigas kā ASCII_CHAR(10) vai "
                           "ASCII_CHAR(13), daļas savienotas ar ||)";
    // Each literal breaks one rule: a joining || with nothing after it, a character code other
    // than 10 or 13, two parts with no || between them, and a quote left open. The last one gets a
    // message of its own, without the explanation in unread.
    const struct {
        const char* literal;
        QString refusal;
    } unreadable[] = {
        {"'a' ||", "Filtra vērtību nevar nolasīt: N_STUDENTS.UZVARDS = 'a' ||" + unread},
        {"'a' || ASCII_CHAR(11)", "Filtra vērtību nevar nolasīt: N_STUDENTS.UZVARDS = 'a' || ASCII_CHAR(11)" + unread},
        {"ASCII_CHAR(10) 'a'", "Filtra vērtību nevar nolasīt: N_STUDENTS.UZVARDS = ASCII_CHAR(10) 'a'" + unread},
        {"ASCII_CHAR(10) || 'a", "Filtra vērtība nav noslēgta: N_STUDENTS.UZVARDS = ASCII_CHAR(10) || 'a"},
    };
    for (const auto& u : unreadable) {
        SCOPED_TRACE(u.literal);
        // The condition stands on the second line of the text, which is why each expected message
        // begins with "2. rindā". Lines are counted from 1 with the SAKUMS line included.
        const LoadResult r = ParseDefinition("/* SAKUMS=D_STUDENTS */\r\n  WHERE N_STUDENTS.UZVARDS = " + QByteArray(u.literal)
                                                 + "\r\n" + DefinitionEnd, "D_STUDENTS", d, ListSettings{});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Saraksta definīcijas 2. rindā: " + u.refusal);
    }
}

// Two outcomes are kept apart. Text that cannot be read correctly gives ok false and a message,
// whereas fields the dictionary does not offer are left out, the rest is loaded, and the losses
// are listed in passedOver and goneWith.
TEST_F(ListGenTest, HostileDefinitionIsRefusedWholeAndForeignFieldsAreDropped)
{
    const FieldDictionary d = load("D_STUDENTS");
    ListSettings current;
    current.head1 = "mans";
    // The message may be just a telling part of the full one, since the loop checks with contains.
    // The text that is too large passes the limit by the length of its first line and also stops
    // without a line end, yet its size is what must be reported.
    const struct {
        const char* what;
        QByteArray text;
        const char* message;
    } refused[] = {
        {"another dictionary", "/* SAKUMS=D_LOGON */\r\nSELECT O_LOGON.LOGOFF\r\n" + DefinitionEnd,
         "Failā atrodas cita veida informācija. Jābūt D_STUDENTS, bet ir D_LOGON"},
        {"a number that is SQL",
         "/* SAKUMS=D_STUDENTS */\r\nSELECT N_STUDENTS.UZVARDS\r\n  WHERE N_STUDENTS.KURSS = 1;DROP\r\n" + DefinitionEnd,
         "nav skaitlis"},
        {"an unclosed value", "/* SAKUMS=D_STUDENTS */\r\n  WHERE N_STUDENTS.UZVARDS = 'x\r\n" + DefinitionEnd, "nav noslēgta"},
        {"empty", "", "Nolasīšana nenotiks, nevarēju atvērt izvēlēto failu !!!"},
        {"too large", "/* SAKUMS=D_STUDENTS */\r\n" + QByteArray(MaxDefinitionBytes, 'x'), "pārāk liels"},
        // read on, the value would come back garbled
        {"UTF-8 after its mark with a value typed in code page 1257",
         "\xEF\xBB\xBF" + QStringLiteral("/* SAKUMS=D_STUDENTS */\r\n/* HEAD_1=«Saraksts» */\r\n").toUtf8()
             + "  WHERE N_STUDENTS.UZVARDS = 'B\xE7rzi\xF2\xF0'\r\n",
         "Failu nevar nolasīt: UTF-8 tekstā 3. rindā ir baits 0xE7, kas nav derīgas zīmes daļa; nolasīšana nenotiks !!!"},
        {"code page 1257 with a byte that stands for no character",
         kv::cp1257::encode("/* SAKUMS=D_STUDENTS */\r\n/* HEAD_1=Bērziņš */\r\n/* HEAD_2=") + "\x98 */\r\n",
         "Failu nevar nolasīt: kodu tabulas 1257 tekstā 3. rindā ir baits 0x98, kas nav nevienas zīmes kods; "
         "nolasīšana nenotiks !!!"},
        // the window's columns cannot show what such a statement does
        {"a subquery among the columns",
         "/* SAKUMS=D_STUDENTS */\r\nSELECT N_STUDENTS.UZVARDS, (SELECT 1 FROM RDB$DATABASE)\r\n" + DefinitionEnd,
         "Saraksta definīcijas 2. rindā: Rindu nevar nolasīt: SELECT N_STUDENTS.UZVARDS, (SELECT 1 FROM RDB$DATABASE)"},
        {"a join no field of the file brings",
         "/* SAKUMS=D_STUDENTS */\r\nSELECT N_STUDENTS.UZVARDS\r\n"
         "  WHERE N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN AND N_STUDENTS.KURSS = 2\r\n" + DefinitionEnd,
         "Saraksta definīcijas 3. rindā: Filtra nosacījumu nevar nolasīt: N_STUDENTS.ISSTUDPROGR = N_STUDPROGR.ISN"},
        {"an ORDER BY of other items than column numbers",
         "/* SAKUMS=D_STUDENTS */\r\nSELECT N_STUDENTS.UZVARDS, N_STUDENTS.KURSS\r\n  ORDER BY 9, x, 1\r\n" + DefinitionEnd,
         "Saraksta definīcijas 3. rindā: Rindu nevar nolasīt: ORDER BY 9, x, 1"},
    };
    for (const auto& c : refused) {
        const LoadResult r = ParseDefinition(c.text, "D_STUDENTS", d, current);
        EXPECT_FALSE(r.ok) << c.what;
        // The expected text is a UTF-8 char pointer, so it goes through fromUtf8 before the
        // comparison with the Latvian message.
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << c.what << ": " << r.message.toStdString();
    }
    // names the dictionary does not offer never become columns, conditions
    // or sort ticks (the columns after them keep their own)
    const QByteArray foreign =
        "/* SAKUMS=D_STUDENTS */\r\n"
        "SELECT N_STUDENTS.UZVARDS, N_USER.PASWORD, N_STUDENTS.ISSTUDPROGR, N_STUDENTS.KURSS\r\n"
        "  WHERE N_USER.PASWORD = 'x' AND N_STUDENTS.KURSS = 2\r\n"
        "  ORDER BY 3, 4\r\n"
        "/* PIXELS=abc,50 */\r\n"
        "/* LAPA=x */\r\n"
        + DefinitionEnd;
    const LoadResult r = ParseDefinition(foreign, "D_STUDENTS", d, current);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(r.definition.choices.columns.size(), 2u);
    EXPECT_EQ(r.definition.choices.columns[0].FIELD_NAME, "N_STUDENTS.UZVARDS");
    // The sort list holds an entry for each of the two columns left. Those the file sorts by come
    // first and checked, here KURSS, and UZVARDS follows unchecked.
    ASSERT_EQ(r.definition.choices.sort.size(), 2u);
    EXPECT_EQ(r.definition.choices.sort[0].rec.FIELD_NAME, "N_STUDENTS.KURSS");
    EXPECT_TRUE(r.definition.choices.sort[0].checked);
    EXPECT_FALSE(r.definition.choices.sort[1].checked);
    // A width or page format that is not a number does not refuse the file: abc and x both end as
    // 0.
    EXPECT_EQ(r.definition.choices.columns[0].Width, 0);
    EXPECT_EQ(r.definition.settings.pageFormat, 0);
    // The file has no HEAD_1 line, so the heading the window already had stays. A setting is
    // replaced only by a line that brings it.
    EXPECT_EQ(r.definition.settings.head1, "mans");
    // The condition on the foreign field is gone together with the AND that followed it; what
    // remains is the KURSS condition and the empty row that ends a filter.
    EXPECT_EQ(rowTexts(r.definition.filter), QStringList({"Kurss|Vienāds|2", "||"}));
    // passedOver quotes each column or condition that was left out with the line it stood on, so
    // the user can see that the loaded list is not the whole of the saved one.
    EXPECT_EQ(r.passedOver, QStringList({"Saraksta definīcijas 2. rindā: N_USER.PASWORD",
                                         "Saraksta definīcijas 2. rindā: N_STUDENTS.ISSTUDPROGR",
                                         "Saraksta definīcijas 3. rindā: N_USER.PASWORD = 'x'"}));
    // goneWith holds what was lost as a consequence: position 3 in ORDER BY pointed at a column
    // that had been left out, so that sorting went with it.
    EXPECT_EQ(r.goneWith, QStringList({"Saraksta definīcijas 4. rindā: kārtošana pēc N_STUDENTS.ISSTUDPROGR (ORDER BY 3)"}));
}

// A definition of a megabyte (a line as long, a filter of a thousand items)
// is read within bounds: a refusal quotes the beginning of what it refuses,
// never the whole line, and a file brings no more columns or filter items
// than MaxDefinitionItems into the window.
TEST_F(ListGenTest, AHugeDefinitionIsRefusedQuotingOnlyTheBeginningOfItsLine)
{
    const FieldDictionary d = load("D_STUDENTS");
    // `count` copies of `text`, `between` them
    const auto times = [](const QString& text, qsizetype count, const QString& between) {
        QStringList parts;
        for (qsizetype i = 0; i < count; ++i)
            parts << text;
        return parts.join(between);
    };
    // The quote is closed, but a stray x follows it. The value is therefore unreadable rather than
    // unclosed, and the refusal has to quote it.
    const QString longValue = "N_STUDENTS.UZVARDS = '" + QString(900000, u'x') + "' x";
    // Joined by + instead of commas, so the line is no list of fields. The quote is cut at the
    // last space at or before position 419: fields start every 21 characters after "SELECT ", the
    // nearest space is at 405, and the quote ends with a + and the ellipsis.
    const QString longSelect = "SELECT " + times("N_STUDENTS.UZVARDS", 40000, " + ");
    // The part before the x run is 22 characters long, so 397 of them fill the quote to 419 and
    // the ellipsis follows. The nearest space is far back at position 20, so here the cut falls
    // inside the word instead of at a space.
    const QString shownValue = "N_STUDENTS.UZVARDS = '" + QString(419 - 22, u'x') + "…";
    const QString tooMany = "Filtrā ir vairāk nekā 500 nosacījumu, iekavu un \"VAI\"; tik garu filtru saraksta logs nelasa.";
    // Conditions, parentheses and OR count towards the 500 items, while a joining AND does not:
    // 500 conditions with 499 ANDs between them are read and 501 are refused. Conditions on a
    // field not on offer count as well, though they would bring no row, so the limit bounds the
    // reading and not just the result.
    const struct {
        const char* what;
        QStringList lines;   // after the SAKUMS line
        QString refusal;     // empty: read
        qsizetype rows = 0;  // the filter rows read
    } cases[] = {
        {"a value of a megabyte", {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "  WHERE " + longValue},
         "Saraksta definīcijas 4. rindā: Filtra vērtību nevar nolasīt: " + shownValue
             + " (teksts jāraksta pēdiņās, pēdiņa tekstā divkārša, rindas beigas kā ASCII_CHAR(10) vai ASCII_CHAR(13), daļas "
               "savienotas ar ||)"},
        {"a SELECT line of a megabyte", {longSelect, "  FROM N_STUDENTS"},
         "Saraksta definīcijas 2. rindā: Rindu nevar nolasīt: " + longSelect.left(longSelect.lastIndexOf(' ', 419)) + "…"
             + " (SELECT rindā var būt tikai lauki TABULA.LAUKS vai SUM(TABULA.LAUKS), atdalīti ar komatiem)"},
        {"a megabyte of opening parentheses",
         {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "  WHERE " + times("(", 450000, " ")},
         "Saraksta definīcijas 4. rindā: " + tooMany},
        {"parentheses, each pair around a condition",
         {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "  WHERE " + times("( N_STUDENTS.KURSS = 1 )", 30000, " AND ")},
         "Saraksta definīcijas 4. rindā: " + tooMany},
        {"conditions on a field the window does not offer",
         {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "  WHERE " + times("N_STUDENTS.ISRAJONS = 1", 35000, " AND ")},
         "Saraksta definīcijas 4. rindā: " + tooMany},
        {"as many conditions as the window takes",
         {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "  WHERE " + times("N_STUDENTS.KURSS = 1", 500, " AND ")}, {}, 500},
        {"one more", {"SELECT N_STUDENTS.UZVARDS", "  FROM N_STUDENTS", "  WHERE " + times("N_STUDENTS.KURSS = 1", 501, " AND ")},
         "Saraksta definīcijas 4. rindā: " + tooMany},
        {"as many columns as the window takes", {"SELECT " + times("N_STUDENTS.UZVARDS", 500, ", "), "  FROM N_STUDENTS"}, {}},
        {"one more column",
         {"SELECT " + times("N_STUDENTS.UZVARDS", 501, ", "), "  FROM N_STUDENTS"},
         "Saraksta definīcijas 2. rindā: Rindu nevar nolasīt: " + ("SELECT " + times("N_STUDENTS.UZVARDS", 501, ", ")).left(
             ("SELECT " + times("N_STUDENTS.UZVARDS", 501, ", ")).lastIndexOf(' ', 419)) + "…"
             + " (SELECT rindā var būt tikai lauki TABULA.LAUKS vai SUM(TABULA.LAUKS), atdalīti ar komatiem)"},
        {"another dictionary's name of a megabyte", {"/* SAKUMS=" + QString(900000, u'D') + " */"},
         "Failā atrodas cita veida informācija. Jābūt D_STUDENTS, bet ir " + QString(419, u'D') + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // DefinitionEnd carries its own line end, and DefinitionBytes adds one to each line, so it
        // is trimmed first. In the last case the long SAKUMS line comes second, after a correct
        // one, and must still be compared with the dictionary's name.
        const QStringList lines = QStringList{"/* SAKUMS=D_STUDENTS */"} + c.lines + QStringList{QString::fromUtf8(DefinitionEnd).trimmed()};
        const QByteArray bytes = DefinitionBytes(lines);
        // Keeps the cases honest: a text above the size limit would be refused for its size, and
        // the limits on items and quotes would go untested.
        ASSERT_LE(bytes.size(), MaxDefinitionBytes);
        const LoadResult r = ParseDefinition(bytes, "D_STUDENTS", d, {});
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(r.ok) << r.message.left(600).toStdString();
            // One row more than the conditions, for the empty row at the end. The case with 500
            // columns has no filter and so expects a single row.
            EXPECT_EQ(static_cast<qsizetype>(r.definition.filter.rows.size()), c.rows + 1);
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.toStdString(), c.refusal.toStdString());
        EXPECT_LT(r.message.size(), 1000);
    }
}

// A definition without a byte-order mark is code page 1257 (as the list
// generator writes it) and comes back as typed, also where a capital before
// a sign makes a UTF-8 character; it is never taken for UTF-8, not even
// UTF-8 saved without its mark.
TEST_F(ListGenTest, ADefinitionWithoutAMarkIsCodePage1257)
{
    const FieldDictionary d = load("D_STUDENTS");
    // In code page 1257 a capital Ā followed by » is the byte pair C2 BB, which is also valid
    // UTF-8 for » alone. A reader guessing the encoding from the bytes would drop the letter, so
    // only the mark may decide. The third case shows the price: the two UTF-8 bytes of « read back
    // as Ā«. The code page bytes come from a test helper and not from kv::cp1257::encode, so a
    // mistake shared by encoder and decoder cannot hide.
    const struct {
        const char* what;
        QByteArray head1Line;
        const char* head1;
    } cases[] = {
        {"capitals before closing quotes", kv::test::iconvBytes("/* HEAD_1=SIA «MĀJĀ» – VĀRŠ» KOKĀ» */", "CP1257"),
         "SIA «MĀJĀ» – VĀRŠ» KOKĀ»"},
        {"capitals before other signs", kv::test::iconvBytes("/* HEAD_1=RĪGĀ–JŪRMALĀ, ĀRĀ° PIEZĪMĒ… */", "CP1257"),
         "RĪGĀ–JŪRMALĀ, ĀRĀ° PIEZĪMĒ…"},
        {"UTF-8 without its mark", QStringLiteral("/* HEAD_1=«Saraksts» */").toUtf8(), "Ā«SarakstsĀ»"},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = "/* SAKUMS=D_STUDENTS */\r\nSELECT N_STUDENTS.UZVARDS\r\n" + c.head1Line + "\r\n" + DefinitionEnd;
        const LoadResult r = ParseDefinition(bytes, "D_STUDENTS", d, {});
        ASSERT_TRUE(r.ok) << c.what << ": " << r.message.toStdString();
        EXPECT_EQ(r.definition.settings.head1, QString::fromUtf8(c.head1)) << c.what;
    }
}

// A definition is whole when it ends with its last line and that line's end,
// as every saved one does, whatever the line ends and the encoding. One cut
// short, inside a line or at a line end, is refused whole: read on, it would
// bring a cut heading and leave the settings of its missing lines as the
// window had them.
TEST_F(ListGenTest, ADefinitionCutShortIsRefusedWhole)
{
    const FieldDictionary d = load("D_STUDENTS");
    ListChoices choices;
    tick(choices, d, "N_STUDENTS.UZVARDS");
    tick(choices, d, "N_STUDENTS.KURSS");
    check(choices.sum, "N_STUDENTS.KURSS");
    ListSettings s;
    s.head1 = "STUDENTI RĪGĀ–JŪRMALĀ";
    s.foot = "Sagatavoja: lietvede";
    s.decimals = "2";
    s.pageFormat = 1;
    s.sumMode = 1;
    FilterGrid f;
    f.rows = {cond(d, "N_STUDENTS.UZVARDS", "Vienāds", "Bērziņa"), FilterRow{}};
    const GeneratedList g = GenerateSql(choices, s, f, d.fieldList);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    const QStringList lines = DefinitionLines("D_STUDENTS", g, s);
    const QByteArray whole = DefinitionBytes(lines);
    ASSERT_FALSE(whole.startsWith("\xEF\xBB\xBF")); // code page 1257
    // Built by hand, since DefinitionBytes gives code page 1257 for this text. The mark goes in
    // front of the same lines and line ends.
    const QByteArray marked = "\xEF\xBB\xBF" + (lines.join("\r\n") + "\r\n").toUtf8();
    // the bytes up to the end of the first `text` in them
    const auto upTo = [&](const QByteArray& bytes, const char* text) {
        const QByteArray encoded = bytes.startsWith("\xEF\xBB\xBF") ? QByteArray(text) : kv::cp1257::encode(QString::fromUtf8(text));
        const qsizetype at = bytes.indexOf(encoded);
        EXPECT_GE(at, 0) << text;
        return bytes.left(at + encoded.size());
    };
    // Ends the last line as well as those before it; join alone puts the end only between lines,
    // and the result would count as cut short.
    const auto withEnds = [&](const char* end) { return kv::cp1257::encode(lines.join(end) + end); };
    // The border lies at the last line end. Taking one byte off leaves a CR, which still ends the
    // line, so the definition is whole; taking two leaves the complete last line with no end,
    // which cannot be told from a cut and is refused.
    const struct {
        const char* what;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"as saved", whole, true},
        {"its lines ended by LF", withEnds("\n"), true},
        {"its lines ended by CR", withEnds("\r"), true},
        {"its last line ended by CR alone", whole.chopped(1), true},
        {"an empty line after the last one", whole + "\r\n", true},
        {"inside the heading", upTo(whole, "/* HEAD_1=STUDENTI RĪGĀ"), false},
        {"inside the first line", upTo(whole, "/* SAKUMS=D_STU"), false},
        {"inside the filter", upTo(whole, "'"), false},
        {"inside the last line", upTo(whole, "/* SUM_AR_STARPSUM="), false},
        {"before the last line's end", whole.chopped(2), false},
        {"UTF-8 after its mark, as saved", marked, true},
        {"UTF-8 after its mark, inside the heading", upTo(marked, "JŪRMALĀ"), false},
    };
    // A heading other than the saved one, so that one kept from the window can be told from one
    // read from the file.
    ListSettings current;
    current.head1 = "Mans saraksts";
    // a definition of fewer lines, each whole, is one (its first line alone
    // empties the lists and changes nothing else)
    const LoadResult first = ParseDefinition(upTo(whole, "/* SAKUMS=D_STUDENTS */\r\n"), "D_STUDENTS", d, current);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_EQ(first.definition.settings.head1, current.head1);
    EXPECT_TRUE(first.definition.choices.columns.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadResult r = ParseDefinition(c.bytes, "D_STUDENTS", d, current);
        if (!c.whole) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, "Saraksta definīcijas fails ir nepilnīgs (tā beigas, iespējams, ir nogrieztas); "
                                 "nolasīšana nenotiks !!!");
            continue;
        }
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(r.definition.settings.head1, s.head1);
        EXPECT_EQ(r.definition.settings.foot, s.foot);
        EXPECT_EQ(r.definition.settings.sumMode, 1);
        EXPECT_EQ(r.definition.choices.columns.size(), 2u);
        EXPECT_EQ(rowTexts(r.definition.filter), rowTexts(f));
    }
}

// Follows one list from the query to the laid-out pages, with two fields grouped and one summed,
// and then lays the same rows out again without subtotals.
TEST_F(ListGenTest, PrintoutLaysOutColumnsSubtotalsPerGroupTupleAndTotals)
{
    college();
    const FieldDictionary d = load("D_STUDENTS");
    ListChoices c;
    tick(c, d, "N_STUDPROGR.GNOS");
    tick(c, d, "N_STUDENTS.GRUPA");
    tick(c, d, "N_STUDENTS.UZVARDS");
    tick(c, d, "N_STUDENTS.KURSS");
    // The sort begins with both grouped fields in the order they are grouped, so rows with the
    // same programme and group stand next to each other and form one group on paper.
    check(c.sort, "N_STUDPROGR.GNOS");
    check(c.sort, "N_STUDENTS.GRUPA");
    check(c.sort, "N_STUDENTS.UZVARDS");
    check(c.sum, "N_STUDENTS.KURSS");
    check(c.group, "N_STUDPROGR.GNOS");
    check(c.group, "N_STUDENTS.GRUPA");
    // The second column gets no width, so it must take PrintDefaultWidth, while the left edge of a
    // column follows from the width of the one before it.
    c.columns[0].Width = 200;
    c.columns[2].Width = 150;
    ListSettings s;
    s.subtotals = true;
    FilterGrid f;
    f.rows = {cond(d, "N_STUDENTS.KURSS", "Lielāks", "0"), FilterRow{}};
    const GeneratedList g = GenerateSql(c, s, f, d.fieldList);
    ASSERT_TRUE(g.ok());
    kv::db::RowSet rows;
    kv::db::Transaction tr(sessionDb(), kv::db::Transaction::Access::ReadOnly);
    ASSERT_TRUE(FetchList(tr, g.sql, g.params, rows));
    ASSERT_EQ(rows.size(), 5);

    PrintInput in{"Studenti", "", "", "Sagatavoja: lietvede", g.filterText, c, true, 0};
    ListPrintout p(in, rows);
    ASSERT_EQ(p.columnLayout().columns.size(), 4u);
    EXPECT_EQ(p.columnLayout().columns[0].left, 39);
    EXPECT_EQ(p.columnLayout().columns[1].left, 243);           // 39 + 200 + 4
    EXPECT_EQ(p.columnLayout().columns[1].width, PrintDefaultWidth);
    EXPECT_TRUE(p.columnLayout().warning.isEmpty());
    const kv::report::LayoutResult res = p.report().layout();
    ASSERT_TRUE(res.ok());
    QStringList texts;
    for (const auto& page : res.document.pages)
        texts << page.textList();
    EXPECT_TRUE(texts.contains("Atlase :   N_STUDENTS.KURSS > 0"));
    EXPECT_TRUE(texts.contains("Studenti"));
    EXPECT_TRUE(texts.contains("Sagatavoja: lietvede"));
    // groups by the tuple (programme, group): P2 of Programmēšana holds two rows
    EXPECT_EQ(texts.count("Grupā"), 4);
    // Takes the text from the "Kopā" line onwards, so that a 9 printed earlier on the page cannot
    // pass for the total of the courses.
    const int kopa = static_cast<int>(texts.indexOf("Kopā"));
    ASSERT_GE(kopa, 0);
    EXPECT_EQ(texts.mid(kopa).join(' ').contains("9"), true);
    // Items named Grupa4 hold the subtotal of the fourth column, KURSS. Four groups give 1 + 2 + 1
    // + 5 = 9, the total looked for above.
    QStringList subtotals;
    for (const auto& page : res.document.pages)
        for (const auto* t : page.findAllNamed("Grupa4"))
            subtotals << t->text;
    EXPECT_EQ(subtotals, QStringList({"1", "2", "1", "5"}));
    // every group and the whole list tell their number of rows
    QStringList counts;
    for (const auto& page : res.document.pages)
        for (const char* name : {"GrupaSkaits", "KopaSkaits"})
            for (const auto* t : page.findAllNamed(name))
                counts << t->text;
    EXPECT_EQ(counts, QStringList({"Rindu skaits: 1", "Rindu skaits: 1", "Rindu skaits: 1", "Rindu skaits: 2",
                                   "Rindu skaits: 5"}));

    // without subtotals no group lines, and the "Kopā" line still counts the rows
    in.subtotals = false;
    ListPrintout plain(in, rows);
    const kv::report::LayoutResult res2 = plain.report().layout();
    ASSERT_TRUE(res2.ok());
    QStringList plainTexts;
    for (const auto& page : res2.document.pages)
        plainTexts << page.textList();
    EXPECT_FALSE(plainTexts.contains("Grupā"));
    EXPECT_TRUE(plainTexts.contains("Rindu skaits: 5"));
}

// The zero date prints as nothing, as a date and as a text of any column;
// every other date prints as the day.
TEST_F(ListGenTest, PrintoutLeavesTheZeroDateEmpty)
{
    college();
    // The same day is stored twice, as a date in DZIM_DAT and spelled out as text in GRUPA, so
    // both ways of leaving it empty are tried on one row.
    exec("UPDATE N_STUDENTS SET DZIM_DAT = '1899-12-30', GRUPA = '30.12.1899' WHERE UZVARDS = 'Ozols'");
    exec("UPDATE N_STUDENTS SET DZIM_DAT = '2001-02-03' WHERE UZVARDS = 'Čakste'");
    const FieldDictionary d = load("D_STUDENTS");
    ListChoices c;
    tick(c, d, "N_STUDENTS.UZVARDS");
    tick(c, d, "N_STUDENTS.DZIM_DAT");
    tick(c, d, "N_STUDENTS.GRUPA");
    check(c.sort, "N_STUDENTS.UZVARDS");
    FilterGrid f;
    // Limits the list to the row with the zero date and one with an ordinary date; the sort then
    // puts Čakste before Ozols, which fixes the order of the texts below.
    f.rows = {cond(d, "N_STUDENTS.UZVARDS", "Vienāds", "Ozols"), marker(OrMarker), cond(d, "N_STUDENTS.UZVARDS", "Vienāds", "Čakste"),
              FilterRow{}};
    const GeneratedList g = GenerateSql(c, {}, f, d.fieldList);
    ASSERT_TRUE(g.ok()) << g.error.toStdString();
    kv::db::RowSet rows;
    kv::db::Transaction tr(sessionDb(), kv::db::Transaction::Access::ReadOnly);
    ASSERT_TRUE(FetchList(tr, g.sql, g.params, rows));
    ASSERT_EQ(rows.size(), 2);
    PrintInput in;
    in.choices = c;
    ListPrintout p(in, rows);
    const kv::report::LayoutResult r = p.report().layout();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(kv::test::namedTexts(r.document, "QRDBText1"), (QStringList{"Čakste", "Ozols"}));
    // an empty text leaves no item on the page: Ozols has no date and no group
    EXPECT_EQ(kv::test::namedTexts(r.document, "QRDBText2"), QStringList{"03.02.2001"});
    EXPECT_EQ(kv::test::namedTexts(r.document, "QRDBText3"), QStringList{"G2"});
    EXPECT_FALSE(r.document.pages.value(0).textList().join(' ').contains("1899"));
}

// Works on MyRec entries made by hand. Columns too wide together are narrowed and all stay, but
// their number has a limit of its own, beyond which the last ones are left out; both cases set the
// warning.
TEST(ListGenPrint, ColumnsThatDoNotFitAreNarrowedWithAWarningNeverDropped)
{
    ListChoices c;
    for (int i = 0; i < 3; ++i)
        c.columns.push_back(MyRec{QString("A%1").arg(i), QString("T.A%1").arg(i), "N", {}, {}, 0, i == 1 ? 2 : 0, 500});
    // Side by side the three would need 39 + 3 * 500 + 2 * 4 = 1547, more than the band has. The
    // small tolerance below allows for rounding in the scaled widths.
    PrintLayout l = LayoutPrintColumns(c, 3, 3);
    ASSERT_EQ(l.columns.size(), 3u);
    EXPECT_FALSE(l.warning.isEmpty());
    EXPECT_LE(l.columns[2].left + l.columns[2].width, PrintBandWidth + 0.001);
    // A column without decimals of its own keeps "#0" even when three are asked for. The one with
    // two takes the three asked for, and falls back to its own two when the argument is 0.
    EXPECT_EQ(l.columns[0].mask, "#0");
    EXPECT_EQ(l.columns[1].mask, "#0.000");
    EXPECT_EQ(LayoutPrintColumns(c, 3, 0).columns[1].mask, "#0.00");
    c.columns.resize(2);
    l = LayoutPrintColumns(c, 2, 0);
    EXPECT_TRUE(l.warning.isEmpty());
    // Two columns fit at full width: the second starts at 39 + 500 + 4 = 543 and ends at 1043, so
    // nothing is narrowed and no warning is given.
    EXPECT_EQ(l.columns[1].left, 543);
    for (int i = 0; i < 33; ++i)
        c.columns.push_back(MyRec{"x", "T.X", "C", {}, {}, 0, 0, 10});
    // With 2 + 33 = 35 columns only 31 are laid out, however narrow they are, and the warning
    // names that number so the user knows the printout is incomplete.
    l = LayoutPrintColumns(c, 35, 0);
    EXPECT_EQ(l.columns.size(), 31u);
    EXPECT_TRUE(l.warning.contains("31"));
    // A leading " AND" is cut off and the two spaces after it stay, which gives three after the
    // colon; a text without it is taken as it is.
    EXPECT_EQ(FilterLine(" AND  N_X.A = 1"), "Atlase :   N_X.A = 1");
    EXPECT_EQ(FilterLine("N_X.A = 1"), "Atlase : N_X.A = 1");
    // tuples whose joined or summed values agree stay apart
    EXPECT_NE(GroupKey({"ab", "c"}), GroupKey({"a", "bc"}));
    EXPECT_NE(GroupKey({1, 2}), GroupKey({2, 1}));
    // A null and an empty text are different groups, although both would print as nothing.
    EXPECT_NE(GroupKey({QVariant(), "x"}), GroupKey({"", "x"}));
}

// Each field is followed by a semicolon, the last one included, so a null at the end of a row
// shows as two in a row. The header comes from the names passed in, not from rows.columns, and is
// quoted by the same rules as the values.
TEST(ListGenExport, CsvQuotesWhatWouldSplitAField)
{
    kv::db::RowSet rows;
    rows.columns = {"A", "B", "C"};
    rows.rows = {{"Bērziņa", 2, QDate(2020, 9, 1)},
                 {"a;b", QVariant(), QDateTime(QDate(2020, 9, 1), QTime(10, 5, 0))},
                 {"say \"hi\"\nnow", 1.5, QVariant()}};
    const QByteArray bytes = CsvBytes({"Vārds", "Kurss;nr", "Datums"}, rows);
    const QByteArray expected = kv::cp1257::encode(QStringLiteral(
        "Vārds;\"Kurss;nr\";Datums;\r\n"
        "Bērziņa;2;01.09.2020;\r\n"
        "\"a;b\";;01.09.2020 10:05:00;\r\n"
        "\"say \"\"hi\"\" now\";1.5;;\r\n")); // a line break in a value splits no line
    EXPECT_EQ(bytes, expected);
    // A relative name is placed in the given folder, while an absolute path is kept and the folder
    // is ignored.
    EXPECT_EQ(OutputPath("saraksts.csv", "/tmp/out"), "/tmp/out/saraksts.csv");
    EXPECT_EQ(OutputPath("/x/saraksts.csv", "/tmp/out"), "/x/saraksts.csv");
    // Names are compared without regard to case, and a repeated one gets its occurrence number:
    // the third, "sum", becomes "sum_3" and keeps its own spelling.
    EXPECT_EQ(UniqueColumnNames({"SUM", "GNOS", "SUM", "sum"}), QStringList({"SUM", "GNOS", "SUM_2", "sum_3"}));
}

// Reading the workbook with openpyxl shows that another program can open it, which reading it back
// with the writer's own library would not. The machine therefore needs /usr/bin/python3 with that
// module installed.
TEST_F(ListGenTest, WorkbookIsReadBackByAnIndependentReaderAndAFailureIsReported)
{
    kv::db::RowSet rows;
    rows.columns = {"GNOS", "SUM", "SUM"};
    rows.rows = {{"Grāmatvedība", 3, 1.25}, {"Programmēšana", QVariant(), 6.0}};
    const QString path = tempPath("saraksts.xlsx");
    QString error;
    ASSERT_TRUE(WriteListWorkbook(path, rows, error)) << error.toStdString();
    QProcess py;
    // The script prints values with repr, so text comes out in quotes and numbers without them; a
    // number stored as text would fail the comparison. An empty cell prints as nothing.
    py.start("/usr/bin/python3", {"-c",
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "for r in ws.iter_rows(values_only=True): print('|'.join('' if v is None else repr(v) for v in r))\n",
        path});
    ASSERT_TRUE(kv::test::WaitFinished(py));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    // Trimming removes the last line end, which would otherwise give an empty item after the
    // split. The repeated SUM heading is written as SUM_2, the null leaves its cell empty, and 6.0
    // comes back as the whole number 6.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n'),
              QStringList({"'GNOS'|'SUM'|'SUM_2'", "'Grāmatvedība'|3|1.25", "'Programmēšana'||6"}));
    // Both writers are given a path in folders that do not exist and must return false and fill in
    // error, not create the folders. The second check asks for x.csv, so the message left over
    // from the workbook cannot satisfy it.
    EXPECT_FALSE(WriteListWorkbook(tempPath("nav/tādas/mapes/x.xlsx"), rows, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(WriteListCsv(tempPath("nav/tādas/mapes/x.csv"), {"A"}, rows, error));
    EXPECT_TRUE(error.contains("x.csv"));
}
