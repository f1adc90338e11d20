/*
 * Checks the rows and the order of the programme and teacher lists offered for choosing. Each test
 * inserts a few rows with Latvian letters, reads a list through committed() and compares its keys
 * in sequence, so a wrong order fails just as a missing row does. The placeholder rows, with key
 * 1, are put in before each test, and each set must leave them out or include them as its case
 * says.
 */
#include "core/PickerLists.h"
#include "core/Placeholders.h"
#include "platform/clock/Clock.h"
#include "support/TestSupport.h"

#include <QDate>

using namespace kv::core;
using kv::test::DbTest;

namespace {

// Keeps the row order, which is what the comparisons rely on.
QList<int> keys(const kv::db::RowSet& rs)
{
    QList<int> out;
    for (int i = 0; i < rs.size(); ++i)
        out << rs.value(i, QStringLiteral("ISN")).toInt();
    return out;
}

} // namespace

class PickerListsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // the "not chosen" rows ("Nav noteikts", "Nav Noteikts"), which sort among the names
        committed([](kv::db::Transaction& tr) { EnsurePlaceholderRows(tr); });
    }
    // An empty `transfer` and a `base` of 0 are stored as NULL, so the defaults give an ordinary
    // programme with no base.
    static int programme(const QString& name, const QString& shortName, const QString& transfer = {}, int base = 0)
    {
        return insertRow("INSERT INTO N_STUDPROGR (GNOS, INOS, PARSKAITITS, ISPAMATAPROGR) VALUES (:G, :I, :T, :B) "
                         "RETURNING ISN",
                         {{"G", name}, {"I", shortName}, {"T", transfer.isEmpty() ? QVariant() : QVariant(transfer)},
                          {"B", base ? QVariant(base) : QVariant()}});
    }
    // Without a valid `left` date BEIG_DAT is NULL, which the Working set must read as still
    // employed.
    static int teacher(const QString& surname, const QString& name, const QDate& left = {})
    {
        return insertRow("INSERT INTO N_PASNIEDZEJS (UZVARDS, VARDS, BEIG_DAT) VALUES (:U, :V, :B) RETURNING ISN",
                         {{"U", surname}, {"V", name}, {"B", left.isValid() ? QVariant(left) : QVariant()}});
    }
};

TEST_F(PickerListsTest, ProgrammesInLatvianOrderWithoutThePlaceholder)
{
    // The short names run against the full names: Zariņa is last by name but first by short name
    // "A", so the two orders cannot be mistaken for each other. Č must follow C directly; by
    // character code it would come after Z.
    const int zarins = programme("Zariņa programma", "A");
    const int sils = programme("Sila programma", "C");
    const int cakste = programme("Čakstes programma", "B");
    const int cers = programme("Cera programma", "Č");
    const int second = programme("Cera programma", "D"); // an equal name: by key
    const int transfer = programme("Pārcelšana", "P", "T", sils);
    // PARSKAITITS "F" must count like NULL: this programme stays among the possible bases, while
    // the one with "T" is left out.
    const int notTransfer = programme("Nepārcelta", "N", "F");
    insertRow("INSERT INTO N_STUDENTS (VARDS, UZVARDS, ISSTUDPROGR) VALUES ('Anna', 'Ābele', :P) RETURNING ISN",
              {{"P", sils}});
    // This student points at the placeholder, key 1, so WithStudents would return that key as well
    // if it looked only for a programme some student refers to.
    insertRow("INSERT INTO N_STUDENTS (VARDS, UZVARDS, ISSTUDPROGR) VALUES ('Nav', 'Programmas', 1) RETURNING ISN");

    const struct {
        const char* name;
        ProgrammeOrder order;
        ProgrammeSet set;
        // The programme whose transfers are wanted; only the TransfersOf cases give one, the
        // others pass 0.
        int base;
        QList<int> expected;
    } cases[] = {
        {"all by name", ProgrammeOrder::ByName, ProgrammeSet::All, 0,
         {cers, second, cakste, notTransfer, transfer, sils, zarins}},
        {"all by short name", ProgrammeOrder::ByShortName, ProgrammeSet::All, 0,
         {zarins, cakste, sils, cers, second, notTransfer, transfer}},
        {"with students (the placeholder's student counts for nothing)", ProgrammeOrder::ByName,
         ProgrammeSet::WithStudents, 0, {sils}},
        {"bases for a transfer programme (\"Nav noteikts\" for none)", ProgrammeOrder::ByName,
         ProgrammeSet::BasesForTransfer, 0, {cers, second, cakste, 1, notTransfer, sils, zarins}},
        {"transfers of one", ProgrammeOrder::ByName, ProgrammeSet::TransfersOf, sils, {transfer}},
        {"transfers of another", ProgrammeOrder::ByName, ProgrammeSet::TransfersOf, zarins, {}},
        {"all and the placeholder (the student card)", ProgrammeOrder::ByName, ProgrammeSet::AllAndPlaceholder, 0,
         {cers, second, cakste, 1, notTransfer, transfer, sils, zarins}},
    };
    for (const auto& c : cases) {
        const kv::db::RowSet rs =
            committed([&](kv::db::Transaction& tr) { return ProgrammeChoices(tr, c.order, c.set, c.base); });
        EXPECT_EQ(keys(rs), c.expected) << c.name;
        EXPECT_EQ(rs.columns, QStringList({"ISN", "INOS", "GNOS"})) << c.name;
    }
    // a list that runs the statement itself gets the same rows
    const kv::db::RowSet bySql = committed([](kv::db::Transaction& tr) {
        // With no set given, the statement must cover the same programmes as ProgrammeSet::All,
        // without the placeholder.
        return kv::db::Query::select(tr, ProgrammeChoiceSql(ProgrammeOrder::ByShortName));
    });
    EXPECT_EQ(keys(bySql), QList<int>({zarins, cakste, sils, cers, second, notTransfer, transfer}));
}

TEST_F(PickerListsTest, TeachersInLatvianOrderWithoutThePlaceholder)
{
    // Read once, so the three leaving dates are counted from the same day.
    const QDate today = kv::clock::today();
    const int smits = teacher("Šmits", "Jānis");
    // The boundary of Working: a teacher leaving tomorrow is still offered, one whose date is
    // today is not.
    const int sils = teacher("Sils", "Ēriks", today.addDays(1));
    const int cers = teacher("Cers", "Zane");
    const int cersAnna = teacher("Cers", "Anna", today); // left today
    // A real teacher whose surname begins like the placeholder's text; leaving the placeholder out
    // by that word would lose this row from the full list.
    const int nav = teacher("Nav", "Ieraksta", today.addDays(-30));

    // `also` is the key of a teacher to keep in the list whatever the set; 0 keeps nobody extra.
    auto read = [](TeacherSet set, int also) {
        return committed([&](kv::db::Transaction& tr) { return TeacherChoices(tr, set, also); });
    };
    const kv::db::RowSet all = read(TeacherSet::All, 0);
    // Equal surnames are ordered by first name, so Anna comes before Zane although Zane was
    // inserted first.
    EXPECT_EQ(keys(all), QList<int>({cersAnna, cers, nav, sils, smits}));
    EXPECT_EQ(all.value(0, "FIO").toString(), "Cers Anna");
    EXPECT_EQ(keys(read(TeacherSet::Working, 0)), QList<int>({cers, sils, smits}));
    // the teacher a record holds stays offered after leaving
    EXPECT_EQ(keys(read(TeacherSet::Working, nav)), QList<int>({cers, nav, sils, smits}));
    // the placeholder is not offered even when asked to keep it
    EXPECT_EQ(keys(read(TeacherSet::Working, 1)), QList<int>({cers, sils, smits}));
}
