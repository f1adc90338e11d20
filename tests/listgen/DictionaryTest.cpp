/*
 * Checks the dictionaries the list generator offers its fields from, and the choices and settings
 * built on them. The database tests run on the fixture's open dictionary connection and hold its
 * rows against the system tables of the main database, reopen it, and try files it must refuse.
 * The tree is loaded once from those real tables and once from rows made up in memory, where
 * cycles and failures are easy to arrange. The remaining tests toggle and move chosen columns,
 * exchange export suffixes, and write and read back settings.
 */
#include "ListGenFixture.h"

#include "listgen/ListChoices.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WindowSettings.h"

#include <unistd.h>

using namespace kv::listgen;
using kv::db::Query;

namespace {

// Used for a plain existence check at the end of the first test; the loop there takes its tables
// from the database, so dictionaries outside this list are checked too.
const QStringList StartTables{"D_STUDENTS", "D_PAVELE_DT", "D_TEST_RESULT", "D_OPERACIJAS",
                              "D_LOGON", "D_PAVOUT_DT", "D_APMAKS_DT", "D_STUDPLANI"};

bool hasColumn(kv::db::Transaction& tr, const QString& table, const QString& column)
{
    // Names are compared as the system tables store them, so an unquoted identifier has to be
    // passed in capitals; an absent table gives a count of 0, the same as an absent column.
    return Query::scalar(tr, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C",
                         {{"T", table}, {"C", column}}).toInt() > 0;
}

bool hasTable(kv::db::Transaction& tr, const QString& table)
{
    return Query::scalar(tr, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T", {{"T", table}}).toInt() > 0;
}

// Whether the column alone is the table's primary key or a unique key.
bool isKey(kv::db::Transaction& tr, const QString& table, const QString& column)
{
    // The subquery counts the segments of the whole index. For a key over (A, B) the join still
    // finds a row for A, but the count is 2 and A is rejected, since A by itself may repeat.
    return Query::scalar(tr,
        "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS rc "
        "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
        "WHERE rc.RDB$RELATION_NAME = :T AND rc.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
        "AND s.RDB$FIELD_NAME = :C "
        "AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS s2 WHERE s2.RDB$INDEX_NAME = rc.RDB$INDEX_NAME) = 1",
        {{"T", table}, {"C", column}}).toInt() > 0;
}

} // namespace

// Walks over each D_ table and checks its field rows against the main schema, so that a list built
// from them names columns that exist and joins on columns that are unique. Tables the main
// database lacks are collected and printed instead of failing the test.
TEST_F(ListGenTest, EveryDictionaryRowNamesARealColumnAndEveryReferenceARealKey)
{
    kv::db::Transaction& main = sessionDb().defaultTransaction();
    kv::db::Transaction& d = dict.defaultTransaction();
    // STARTING WITH takes the underscore literally, where LIKE would let it match any character.
    // TRIM matters because the name is later put into SQL text, compared with the first row's
    // FIELD_NAME and looked up again in this row set.
    const kv::db::RowSet tables = Query::select(d,
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'D_' ORDER BY 1");
    ASSERT_GE(tables.size(), 8);
    QStringList missing;
    int checked = 0;
    for (const QVariantList& t : tables.rows) {
        const QString dictTable = t[0].toString();
        // A table name cannot be a query parameter, so it is joined into the text; it comes from
        // the system tables just read. The order by ISN is what lets row 0 be taken as the table's
        // own row below.
        const kv::db::RowSet rows = Query::select(d,
            "SELECT FIELD_NUM, FIELD_NAME, FILE_RELA, FIELD_TYPE, FIELD_DESC FROM " + dictTable + " ORDER BY ISN");
        ASSERT_FALSE(rows.isEmpty()) << dictTable.toStdString();
        EXPECT_EQ(rows.rows[0][0].toInt(), 0) << dictTable.toStdString() << ": the table's own row comes first";
        EXPECT_EQ(rows.rows[0][1].toString(), dictTable);
        // The described table is taken from the first field row. value() gives an empty string
        // when there is no second row, where an index would read past the end.
        const QString described = TablePart(rows.rows.value(1).value(1).toString());
        if (!hasTable(main, described)) {
            missing << described; // built elsewhere; checked once it is merged
            continue;
        }
        // Starts at 1 because row 0 names the dictionary itself and is not a qualified column.
        for (int i = 1; i < rows.size(); ++i) {
            const QString name = rows.rows[i][1].toString();
            const QString rela = rows.rows[i][2].toString();
            // An assertion that stops the test, as the checks after it split the name into its
            // table and column parts.
            ASSERT_TRUE(IsQualifiedColumn(name)) << name.toStdString();
            EXPECT_EQ(DictionaryOf(TablePart(name)), dictTable) << name.toStdString();
            EXPECT_TRUE(hasColumn(main, TablePart(name), ColumnPart(name))) << dictTable.toStdString() << ": " << name.toStdString();
            EXPECT_TRUE(QStringList({"C", "D", "N"}).contains(rows.rows[i][3].toString())) << name.toStdString();
            EXPECT_FALSE(rows.rows[i][4].toString().isEmpty()) << name.toStdString();
            if (!rela.isEmpty()) {
                ASSERT_TRUE(IsQualifiedColumn(rela)) << rela.toStdString();
                // A reference to a column that is not unique would repeat rows in a join. isKey
                // also covers a column that does not exist, as no index segment carries its name.
                if (hasTable(main, TablePart(rela)))
                    EXPECT_TRUE(isKey(main, TablePart(rela), ColumnPart(rela))) << name.toStdString() << " -> " << rela.toStdString();
                else
                    missing << TablePart(rela);
                // the referenced table has a dictionary of its own
                EXPECT_TRUE(tables.rows.contains(QVariantList{DictionaryOf(TablePart(rela))})) << rela.toStdString();
            }
            ++checked;
        }
    }
    missing.removeDuplicates();
    // Keeps the test from passing with next to nothing checked: skipped tables add nothing to the
    // count, so a main schema without most of them fails here.
    EXPECT_GT(checked, 80);
    if (!missing.isEmpty())
        std::cout << "[ info ] tables not in this schema yet: " << missing.join(", ").toStdString() << std::endl;
    // the eight start dictionaries exist
    for (const QString& s : StartTables)
        EXPECT_TRUE(hasTable(d, s)) << s.toStdString();
}

TEST_F(ListGenTest, DictionaryDatabaseIsCreatedOnceAndReopenedUnchanged)
{
    const QString path = tempPath("KALTEP.FDB");
    const int before = Query::scalar(dict.defaultTransaction(), "SELECT COUNT(*) FROM D_STUDENTS").toInt();
    // The same connection object is opened again below, so it has to be closed first. The row
    // count taken before it would differ if the start rows were inserted a second time.
    dict.close();
    OpenDictionaryDatabase(dict, path, connectionOptions()); // exists: opened, migrations not run again
    EXPECT_EQ(Query::scalar(dict.defaultTransaction(), "SELECT COUNT(*) FROM D_STUDENTS").toInt(), before);
    // The three cases: beside a local database, beside one on a server with the "srv:" prefix
    // kept, and a name from the setting, which wins over the database's folder and loses its
    // surrounding blanks.
    EXPECT_EQ(DictionaryDatabaseName("/data/kol/STUDENTS.FDB", ""), "/data/kol/KALTEP.FDB");
    EXPECT_EQ(DictionaryDatabaseName("srv:/data/STUDENTS.FDB", ""), "srv:/data/KALTEP.FDB");
    EXPECT_EQ(DictionaryDatabaseName("/data/STUDENTS.FDB", " /x/D.FDB "), "/x/D.FDB");
}

// A dictionary database under the name beside the default database (the
// user's data folder) that is not the user's own file with one name is not
// opened: the refusal names it, and the file stays byte for byte.
TEST_F(ListGenTest, ADictionaryDatabasePlantedInTheDataFolderIsNotOpened)
{
    const bool root = ::getuid() == 0;
    const QString name = QDir(kv::settings::dataFolder()).filePath(QStringLiteral("KALTEP.FDB"));
    // The folder must exist before a file can be placed under the name in it.
    ASSERT_TRUE(kv::settings::makePrivateFolder(kv::settings::dataFolder()));
    const struct {
        const char* name;
        const char* why;
        bool needsRoot;
    } cases[] = {
        {"a link to another file", "Tā vietā ir saite uz citu vietu.", false},
        {"a second name of another file", "Tam ir vēl cits nosaukums", false},
        {"another user's", "Tas pieder citam lietotājam (nobody).", true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue; // another user's file is made by root only
        // The count goes up here, so the branches below see 1 in the first case (symbolic link)
        // and 2 in the second (hard link); the third is picked by needsRoot before the count is
        // looked at. Reordering the cases would pair them with the wrong expected texts.
        const QString theirs = tempPath(QStringLiteral("VINU%1.FDB").arg(round++));
        ASSERT_TRUE(QFile::copy(tempPath(QStringLiteral("KALTEP.FDB")), theirs));
        // Clears what the previous case left, since neither a copy nor a link replaces an existing
        // entry. Only the name goes; the file a link led to stays. In the first case there may be
        // nothing to remove, so the result is not checked.
        QFile::remove(name);
        if (c.needsRoot) {
            ASSERT_TRUE(QFile::copy(theirs, name));
            // The owner has to be the user whose login name is "nobody", because the expected
            // refusal text contains that name.
            ASSERT_EQ(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
        } else if (round == 1) {
            ASSERT_TRUE(QFile::link(theirs, name));
        } else {
            // The system call makes a hard link; QFile::link would make a symbolic one, as in the
            // first case.
            ASSERT_EQ(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(name).constData()), 0);
        }
        // Read through the name, so for both kinds of link these are the bytes of the other file,
        // and the comparison at the end shows that file unchanged as well.
        QFile before(name);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        kv::db::Connection planted;
        try {
            OpenDictionaryDatabase(planted, name, connectionOptions());
            ADD_FAILURE() << "opened";
        } catch (const kv::db::Refused& e) {
            // Only Refused is caught: any other exception leaves the test and fails it, so an
            // ordinary database error does not count as a refusal.
            const QString said = e.serverText();
            EXPECT_TRUE(said.startsWith(QStringLiteral("Kolvara neizmanto failu %1 !!!").arg(name))) << said.toStdString();
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.why))) << said.toStdString();
        }
        EXPECT_FALSE(planted.isOpen());
        QFile after(name);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
    }
}

TEST_F(ListGenTest, TreeFollowsReferencesAndReadsEachDictionaryOnce)
{
    const FieldDictionary d = load("D_APMAKS_DT");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    QStringList headings;
    // topLevel holds node numbers, not records; recOf turns each into its record.
    for (int n : d.topLevel)
        headings << d.recOf(n).FIELD_NAME;
    // start table, then the queue in order of first reference
    EXPECT_EQ(headings, QStringList({"D_APMAKS_DT", "D_APMAKS_HD", "D_STUDENTS", "D_STUDPROGR", "D_RAJONS"}));
    // a key that only joins is in the field list but not offered
    const auto inList = [&](const QString& n) {
        return std::any_of(d.fieldList.begin(), d.fieldList.end(), [&](const MyRec& r) { return r.FIELD_NAME == n; });
    };
    EXPECT_TRUE(inList("O_APMAKS_HD.ISSTUDENTS"));
    EXPECT_EQ(d.findNode("O_APMAKS_HD.ISSTUDENTS"), -1);
    // findNode answers -1 for a name that has no node, so this must be asserted before the number
    // is used as an index.
    const int surname = d.findNode("N_STUDENTS.UZVARDS");
    ASSERT_GE(surname, 0);
    EXPECT_TRUE(d.nodes[surname].checkable);
    EXPECT_FALSE(d.nodes[d.topLevel[0]].checkable);
    // the picker holds the table rows too, sorted by title
    EXPECT_TRUE(std::any_of(d.picker.begin(), d.picker.end(), [](const auto& p) { return p.first == "Apmaksa"; }));
    // Neighbours are compared with the locale's own collation, as the titles hold Latvian letters
    // that a comparison by code point would place after z. Equal titles are allowed.
    for (int i = 1; i < d.picker.size(); ++i)
        EXPECT_LE(QString::localeAwareCompare(d.picker[i - 1].first, d.picker[i].first), 0);
}

TEST(ListGenDictionary, CyclicAndMissingDictionariesEndWithAMessage)
{
    // Builds a row without a database; the description repeats the name.
    auto row = [](int num, const QString& name, const QString& rela = {}) {
        DictionaryRow r;
        r.FIELD_NUM = num;
        r.rec.FIELD_DESC = name;
        r.rec.FIELD_NAME = name;
        r.rec.FILE_RELA = rela;
        r.rec.FIELD_TYPE = "N";
        r.FIELD_MAST = "T";
        return r;
    };
    // Counted before the reader does anything else, so the read of D_C that throws is included in
    // the 3 expected below.
    int reads = 0;
    const DictionaryReader reader = [&](const QString& t) -> QList<DictionaryRow> {
        ++reads;
        if (t == "D_A")   // refers to itself and to B
            return {row(0, "D_A"), row(1, "X_A.PARENT", "X_A.ISN"), row(2, "X_A.ISB", "X_B.ISN")};
        if (t == "D_B")   // refers back to A and to a dictionary that is missing
            return {row(1, "X_B.FIRST"), row(0, "D_B"), row(2, "X_B.ISA", "X_A.ISN"), row(3, "X_B.ISC", "X_C.ISN"),
                    row(4, "BAD NAME; DROP")};
        // The text of this exception must reappear at the end of the message for D_C, and loading
        // must carry on to a usable tree.
        throw kv::db::DbError("no such table");
    };
    FieldDictionary d;
    QStringList errors;
    d.load("D_A", reader, [&](const QString& m) { errors << m; });
    EXPECT_EQ(reads, 3); // A, B, C once each
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains("BAD NAME")); // refused, never in the field list
    EXPECT_EQ(errors[1], "Radušās problēmas ar sākuma datu ielasīšanu - tabula D_C !!! no such table");
    // the field read before its table's row stands at the top level
    QStringList top;
    for (int n : d.topLevel)
        top << d.recOf(n).FIELD_NAME;
    // D_C has no heading, as its read failed before giving a row. X_B.FIRST comes before D_B
    // because it was read first.
    EXPECT_EQ(top, QStringList({"D_A", "X_B.FIRST", "D_B"}));
    // Three rows of D_A and four of D_B, the two table rows among them; the row with the bad name
    // is left out.
    EXPECT_EQ(d.fieldList.size(), 7u);
}

TEST(ListGenChoices, TogglesFollowTicksAndSumsOnlyNumbers)
{
    ListChoices c;
    MyRec name{"Uzvārds", "N_STUDENTS.UZVARDS", "C", {}, {}, 60, 0, 0};
    MyRec course{"Kurss", "N_STUDENTS.KURSS", "N", {}, {}, 2, 0, 0};
    MyRec group{"Grupa", "N_STUDENTS.GRUPA", "C", {}, {}, 30, 0, 0};
    c.toggleField(name);
    c.toggleField(course);
    c.toggleField(group);
    EXPECT_EQ(c.columns.size(), 3u);
    EXPECT_EQ(c.sort.size(), 3u);
    // Of the three ticked fields only Kurss has the type "N", so it alone can be summed; the other
    // lists take all three.
    EXPECT_EQ(c.sum.size(), 1u);
    EXPECT_EQ(c.group.size(), 3u);
    c.toggleField(course); // unticked: gone from all four
    EXPECT_EQ(c.columns.size(), 2u);
    EXPECT_TRUE(c.sum.empty());
    c.toggleField(course); // ticked again: to the end
    EXPECT_EQ(c.columns.back().FIELD_NAME, "N_STUDENTS.KURSS");
    // The second number is the place the column ends up at: Uzvārds, Grupa, Kurss becomes Grupa,
    // Kurss, Uzvārds.
    c.moveColumn(0, 2);
    EXPECT_EQ(c.columns[2].FIELD_NAME, "N_STUDENTS.UZVARDS");
    c.moveColumn(0, 7); // onto no entry: nothing
    EXPECT_EQ(c.columns[0].FIELD_NAME, "N_STUDENTS.GRUPA");
}

TEST(ListGenChoices, ExportNameChangesOnlyTheFileSuffix)
{
    // Kind 1 gives .xlsx, 2 gives .csv and 0 leaves the name alone. Only the last suffix of the
    // file name is exchanged: "a.b.csv" keeps "a.b", the dot in the folder "/dati.2" is not taken
    // for a suffix, and a name without one gets none.
    const struct {
        const char* name;
        int kind;
        const char* expected;
    } cases[] = {
        {"saraksts.csv", 1, "saraksts.xlsx"},
        {"saraksts.xlsx", 2, "saraksts.csv"},
        {"saraksts", 1, "saraksts"},
        {"", 2, ""},
        {"/dati.2/saraksts.csv", 1, "/dati.2/saraksts.xlsx"},
        {"/dati.2/saraksts", 1, "/dati.2/saraksts"},
        {"a.b.csv", 1, "a.b.xlsx"},
        {"saraksts.csv", 0, "saraksts.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportNameFor(c.name, c.kind), c.expected) << c.name;
}

TEST_F(ListGenTest, SettingsTakeTheirDefaultsWhenMissingOrUnreadable)
{
    using kv::settings::WindowSettings;
    ListSettings first = LoadListSettings(WindowSettings(kv::settings::kaltep));
    EXPECT_EQ(first.sumMode, 0);
    EXPECT_FALSE(first.subtotals);
    EXPECT_EQ(first.exportName, "NameDBF");
    EXPECT_EQ(first.outputKind, 0);
    EXPECT_TRUE(first.lastDefinitionFile.isEmpty());
    {
        auto s = kv::settings::kaltep();
        // A text where a number belongs and a number out of range must each fall back to 0, while
        // the valid values stored beside them are still taken.
        s->setValue("SumNosac", "x");
        s->setValue("AtskDBF", 7);
        s->setValue("LapasFormats", 1);
        s->setValue("Virsraksts1", "Saraksts");
    }
    WindowSettings read(kv::settings::kaltep);
    ListSettings r = LoadListSettings(read);
    EXPECT_EQ(r.sumMode, 0);
    EXPECT_EQ(r.outputKind, 0);
    EXPECT_EQ(r.pageFormat, 1);
    EXPECT_EQ(r.head1, "Saraksts");
    r.subtotals = true;
    r.decimals = "2";
    ASSERT_TRUE(read.save(ListSettingsValues(r)));
    // Read through a new WindowSettings, so the values come from what was saved and not from the
    // object that saved them.
    const ListSettings back = LoadListSettings(WindowSettings(kv::settings::kaltep));
    EXPECT_TRUE(back.subtotals);
    EXPECT_EQ(back.decimals, "2");
}
