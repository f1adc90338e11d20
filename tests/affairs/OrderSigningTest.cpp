/*
 * Signs orders with SignOrder against the fixture's database and reads the rows back to see what
 * was written. Fixture helpers insert a kind, students and an order; sign() then runs one signing
 * in a unit of work of its own, and snapshots of the student and header rows before and after are
 * compared. One table pairs the flags of a kind with the columns it may change, another pairs
 * incomplete orders with the exact refusal text. The last two tests open their units of work
 * themselves, because they need a lock held by a second connection and an exception inside an
 * uncommitted unit.
 */
#include "OrdersFixture.h"

#include "affairs/OrderSigning.h"
#include "platform/db/DbError.h"

using namespace kv::affairs;
using namespace kv::affairs::test;
using kv::db::Query;

namespace {

// Holds no state: the helpers are static, and what a test prepares lives in the database or in its
// own variables.
class OrderSigning : public OrdersTest {
protected:
    // The student columns signing may write.
    static const QStringList& studentColumns()
    {
        // A column that is not listed here is never compared by the table test. When signing
        // learns to write another column, add it here, or a stray write to it goes unnoticed.
        static const QStringList c = {"IMATRIK_NR", "IMATRIK_DAT", "IMATRIK_PAV_DAT", "EKSMATRIK_NR", "EKSMATRIK_DAT",
                                      "UZVARDS", "ISSTUDPROGR", "KURSS", "GRUPA", "ISSEMESTRIS", "MAC_GADS", "AKAD_ATV",
                                      "AKAD_ATV_LIDZ", "DIPLOMD_TEMA", "DIPLOMD_RECENZ", "DIPLOMD_VADITAJS",
                                      "STUDIJU_FINANSEJUMS"};
        return c;
    }
    // Reads the whole row and keeps the listed columns, so two snapshots can be compared as maps.
    // A name the row does not have gives an invalid variant and no error, so spell the names
    // exactly as in the table.
    static QVariantMap studentValues(int isn)
    {
        const QVariantMap all = row("N_STUDENTS", isn);
        QVariantMap m;
        for (const QString& c : studentColumns())
            m.insert(c, all.value(c));
        return m;
    }
    // Comparing as text makes an int 2 from the test table equal to a 2 that the database returns
    // in another numeric type. An invalid variant gets a text of its own, so an empty column
    // cannot pass for an empty string or a 0.
    static QString text(const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("<null>"); }
    // Commits after a refusal too, so anything a refused signing had written would stay and be
    // seen by the checks. When SignOrder throws, the commit is not reached. The default date
    // differs from the order date of 1 December 2026, which lets the tests tell which of the two
    // was written.
    static SignOutcome sign(int hd, const QDate& date = QDate(2026, 12, 13))
    {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        const SignOutcome out = SignOrder(uow.transaction(), hd, date);
        uow.commit();
        return out;
    }
};

TEST_F(OrderSigning, EachKindChangesItsColumnsAndNothingElse)
{
    // Start values are chosen so that a write shows: the funding starts at 1 because the kind
    // writes 0. AKAD_ATV also starts at 1, so the return from leave visibly changes it to 0, while
    // going on leave is recognised by the new end date.
    const QVariantMap before{{"IMATRIK_NR", "I-1"},      {"IMATRIK_DAT", QDate(2024, 9, 1)},
                             {"IMATRIK_PAV_DAT", QDate(2024, 8, 30)},
                             {"EKSMATRIK_NR", QVariant()}, {"EKSMATRIK_DAT", QVariant()},
                             {"UZVARDS", "Ozola"},       {"KURSS", 1},
                             {"GRUPA", "DS-1"},          {"MAC_GADS", "2025/2026"},
                             {"AKAD_ATV", 1},            {"AKAD_ATV_LIDZ", QDate(2027, 1, 31)},
                             {"DIPLOMD_TEMA", "Vecā"},   {"DIPLOMD_RECENZ", "Vecais R"},
                             {"DIPLOMD_VADITAJS", "Vecais V"}, {"STUDIJU_FINANSEJUMS", 1}};
    const struct {
        const char* name;
        QStringList flags;
        QVariantMap header;              // targets on the order
        QVariantMap changed;             // student columns afterwards (the rest stay)
        // Only the columns named here are compared. An empty map checks nothing on the header
        // beyond the signing date.
        QVariantMap headerAfter;         // before-values the header keeps
    } cases[] = {
        {"matriculation", {"IMATRIKULACIJA"}, {{"IMATRIK_DAT", QDate(2026, 9, 1)}},
         {{"IMATRIK_NR", "R-1"}, {"IMATRIK_DAT", QDate(2026, 9, 1)}, {"IMATRIK_PAV_DAT", QDate(2026, 12, 1)}}, {}},
        {"exmatriculation: the order date, not the signing date", {"EXMATRIKULACIJA"}, {{"EXMATRIKUL_VEIDS", 0}},
         {{"EKSMATRIK_NR", "R-1"}, {"EKSMATRIK_DAT", QDate(2026, 12, 1)}}, {}},
        {"surname", {"MAINA_UZVARDS"}, {{"UZVARDS_NEW", "Kalniņa"}}, {{"UZVARDS", "Kalniņa"}},
         {{"UZVARDS_OLD", "Ozola"}}},
        {"programme", {"MAINA_PROGR"}, {{"ISSTUDPROGR_UZ", -2}}, {{"ISSTUDPROGR", -2}}, {{"ISSTUDPROGR_NO", -1}}},
        {"course and group both", {"MAINA_KURSS", "MAINA_GRUPA"}, {{"KURSS_UZ", 2}, {"GRUPA_UZ", "DS-2"}},
         {{"KURSS", 2}, {"GRUPA", "DS-2"}}, {{"KURSS_NO", 1}, {"GRUPA_NO", "DS-1"}}},
        {"group and semester both", {"MAINA_GRUPA", "MAINA_SEMESTRIS"}, {{"GRUPA_UZ", "DS-2"}, {"ISSEMESTRIS_UZ", -4}},
         {{"GRUPA", "DS-2"}, {"ISSEMESTRIS", -4}}, {{"GRUPA_NO", "DS-1"}}},
        {"course, semester and study year", {"MAINA_KURSS", "MAINA_SEMESTRIS", "MAINA_MAC_GADS"},
         {{"KURSS_UZ", 2}, {"ISSEMESTRIS_UZ", -4}, {"MAC_GADS_UZ", "2026/2027"}},
         {{"KURSS", 2}, {"ISSEMESTRIS", -4}, {"MAC_GADS", "2026/2027"}}, {{"KURSS_NO", 1}}},
        {"study year alone", {"MAINA_MAC_GADS"}, {{"MAC_GADS_UZ", "2026/2027"}}, {{"MAC_GADS", "2026/2027"}}, {}},
        {"matriculation with a course: both", {"IMATRIKULACIJA", "MAINA_KURSS"},
         {{"IMATRIK_DAT", QDate(2026, 9, 1)}, {"KURSS_UZ", 3}},
         {{"IMATRIK_NR", "R-1"}, {"IMATRIK_DAT", QDate(2026, 9, 1)}, {"IMATRIK_PAV_DAT", QDate(2026, 12, 1)}, {"KURSS", 3}},
         {{"KURSS_NO", 1}}},
        {"academic leave", {"MAINA_DATUMS", "AKADEMATVALIN_UZ"},
         {{"DAT_NO", QDate(2026, 12, 14)}, {"DAT_LIDZ", QDate(2027, 12, 13)}},
         {{"AKAD_ATV", 1}, {"AKAD_ATV_LIDZ", QDate(2027, 12, 13)}}, {}},
        {"back from leave", {"AKADEMATVALIN_NO"}, {}, {{"AKAD_ATV", 0}, {"AKAD_ATV_LIDZ", QVariant()}}, {}},
        {"topic and reviewer both", {"MAINA_DIPL_TEMA", "MAINA_DIPL_RECENZ"},
         {{"DIPLOMD_TEMA", "Tīkli"}, {"DIPLOMD_RECENZ", "Dr. Liepa"}},
         {{"DIPLOMD_TEMA", "Tīkli"}, {"DIPLOMD_RECENZ", "Dr. Liepa"}}, {}},
        {"topic and supervisor", {"MAINA_DIPL_TEMA", "MAINA_DIPL_VAD"},
         {{"DIPLOMD_TEMA", "Tīkli"}, {"DIPLOMD_VADITAJS", "Mg. Egle"}},
         {{"DIPLOMD_TEMA", "Tīkli"}, {"DIPLOMD_VADITAJS", "Mg. Egle"}}, {}},
        {"state funding is the budget code 0", {"VALSTSFINANSEJUMS"}, {}, {{"STUDIJU_FINANSEJUMS", 0}}, {}},
        {"a kind that only records", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // -1/-2 stand for the two programmes, -3/-4 for the semesters
        const auto key = [this](const QVariant& v) -> QVariant {
            // Only negative ints are looked up: -2 becomes progB and -4 becomes sem2. Dates,
            // strings, 0 and positive numbers such as course 3 pass unchanged, so a table entry
            // cannot hold a real negative number.
            if (v.typeId() != QMetaType::Int || v.toInt() >= 0)
                return v;
            const int i = -v.toInt();
            return i == 1 ? progA : i == 2 ? progB : i == 3 ? sem1 : sem2;
        };
        // Each case gets a student, a kind and an order of its own, so no case starts from what an
        // earlier one changed.
        QVariantMap b = before;
        b.insert("ISSTUDPROGR", progA);
        b.insert("ISSEMESTRIS", sem1);
        const int s = student("Līga", "Ozola", b);
        QVariantMap header;
        for (auto it = c.header.cbegin(); it != c.header.cend(); ++it)
            header.insert(it.key(), key(it.value()));
        const int hd = order(kind(c.flags), {s}, header);
        // Taken after the order was inserted, so the comparison covers the signing alone.
        const QVariantMap was = studentValues(s);

        const SignOutcome out = sign(hd);
        // Ends the whole test at the first refused case; the cases after it do not run.
        ASSERT_TRUE(out.done) << c.name << ": " << out.refusal.toStdString();

        const QVariantMap now = studentValues(s);
        for (const QString& col : studentColumns()) {
            // Asks contains() and not whether the value is valid, because "back from leave" lists
            // an invalid variant to say that the column must become empty. For "surname" the one
            // listed column must be Kalniņa and the other 16 must equal the snapshot.
            const QVariant expected = c.changed.contains(col) ? key(c.changed.value(col)) : was.value(col);
            EXPECT_EQ(text(now.value(col)), text(expected)) << c.name << " " << col.toStdString();
        }
        const QVariantMap hdRow = row("O_PAVELE_HD", hd);
        EXPECT_EQ(hdRow.value("DATUMS_PARAKSTS").toDate(), QDate(2026, 12, 13)) << c.name;
        for (auto it = c.headerAfter.cbegin(); it != c.headerAfter.cend(); ++it)
            EXPECT_EQ(text(hdRow.value(it.key())), text(key(it.value()))) << c.name << " " << it.key().toStdString();
    }
}

// Course 3 is one that no student starts with, so each row shows by itself whether signing touched
// it.
TEST_F(OrderSigning, AllStudentsOfTheOrderAndOnlyTheLiveOnes)
{
    const int k = kind({"MAINA_KURSS"});
    const int a = student("Anna", "Zariņa", {{"KURSS", 1}});
    // Starts on another course than Anna, so that KURSS_NO on the header reveals which of the two
    // it was taken from.
    const int b = student("Juris", "Čakste", {{"KURSS", 2}});
    const int removed = student("Ilze", "Ābele", {{"KURSS", 1}});
    const int outsider = student("Cits", "Students", {{"KURSS", 1}});
    const int hd = order(k, {a, b}, {{"KURSS_UZ", 3}});
    // This line is already marked deleted: the order has three lines, of which two count and are
    // changed.
    insertInto("O_PAVELE_DT", {{"ISPAVELE_HD", hd}, {"ISSTUDENTS", removed}, {"DZESTS", 1}});
    const SignOutcome out = sign(hd);
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.students, 2);
    EXPECT_EQ(row("N_STUDENTS", a).value("KURSS").toInt(), 3);
    EXPECT_EQ(row("N_STUDENTS", b).value("KURSS").toInt(), 3);
    EXPECT_EQ(row("N_STUDENTS", removed).value("KURSS").toInt(), 1);
    EXPECT_EQ(row("N_STUDENTS", outsider).value("KURSS").toInt(), 1);
    // the first student in the order's own list: Čakste before Zariņa
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("KURSS_NO").toInt(), 2);
    // no log row for signing, and signing twice is refused
    EXPECT_EQ(count("O_OPERACIJAS"), 0);
    EXPECT_EQ(sign(hd).refusal, "Rīkojums jau ir parakstīts !!!");
}

TEST_F(OrderSigning, RefusalsWriteNothing)
{
    const int s1 = student("Anna", "Zariņa");
    const int s2 = student("Juris", "Čakste");
    const struct {
        const char* name;
        QStringList flags;
        QVariantMap header;
        QList<int> students;
        // Compared word for word, including how several missing fields are joined with commas. In
        // the second case ISSEMESTRIS_UZ is 1 and the semester is still expected among the missing
        // ones, so 1 has to count as not chosen.
        const char* refusal;
    } cases[] = {
        {"an imported matriculation order has no date", {"IMATRIKULACIJA"}, {}, {s1},
         "Rīkojumu nevar parakstīt, jo nav norādīts: imatrikulācijas datums !!!"},
        {"semester, study year and reviewer left empty", {"MAINA_SEMESTRIS", "MAINA_MAC_GADS", "MAINA_DIPL_RECENZ"},
         {{"ISSEMESTRIS_UZ", 1}}, {s1},
         "Rīkojumu nevar parakstīt, jo nav norādīts: semestris, mācību gads, recenzents !!!"},
        {"leave without its end", {"MAINA_DATUMS", "AKADEMATVALIN_UZ"}, {{"DAT_NO", QDate(2026, 12, 14)}}, {s1},
         "Rīkojumu nevar parakstīt, jo nav norādīts: atvaļinājuma beigu datums (līdz) !!!"},
        {"supervisor empty", {"MAINA_DIPL_VAD"}, {}, {s1},
         "Rīkojumu nevar parakstīt, jo nav norādīts: diplomdarba vadītājs !!!"},
        {"surname with two students", {"MAINA_UZVARDS"}, {{"UZVARDS_NEW", "Kalniņa"}}, {s1, s2},
         "Šī veida rīkojumu var parakstīt tikai tad, ja tajā ir tieši viens students (tagad: 2) !!!"},
        {"topic without a student", {"MAINA_DIPL_TEMA"}, {{"DIPLOMD_TEMA", "Tīkli"}}, {},
         "Šī veida rīkojumu var parakstīt tikai tad, ja tajā ir tieši viens students (tagad: 0) !!!"},
    };
    // One snapshot is enough, as s1 is on every order of the table except the last, which has no
    // students.
    const QVariantMap s1Before = studentValues(s1);
    for (const auto& c : cases) {
        const int hd = order(kind(c.flags), c.students, c.header);
        const SignOutcome out = sign(hd);
        EXPECT_FALSE(out.done) << c.name;
        EXPECT_EQ(out.refusal, QString::fromUtf8(c.refusal)) << c.name;
        EXPECT_FALSE(row("O_PAVELE_HD", hd).value("DATUMS_PARAKSTS").isValid()) << c.name;
    }
    EXPECT_EQ(studentValues(s1), s1Before);

    // an order whose kind is gone, a deleted order, no order at all
    EXPECT_EQ(sign(order(0, {s1})).refusal, "Rīkojuma veids nav atrasts, parakstīt nevar !!!");
    // The kind exists here, so the deletion mark alone decides the refusal.
    EXPECT_EQ(sign(order(kind({}), {s1}, {{"DZESTS", 1}})).refusal, "Rīkojums nav atrasts (tas ir dzēsts) !!!");
    EXPECT_EQ(sign(0).refusal, "Nav izvēlēts rīkojums, ko parakstīt !!!");
}

TEST_F(OrderSigning, SignedMeanwhileByAnotherWorkstationIsNotSignedTwice)
{
    const int s = student("Anna", "Zariņa", {{"KURSS", 1}});
    const int hd = order(kind({"MAINA_KURSS"}), {s}, {{"KURSS_UZ", 2}});

    // A second connection plays the other workstation: its uncommitted changes lock rows against
    // the session connection.
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    {
        kv::db::UnitOfWork theirs(other);
        ASSERT_TRUE(SignOrder(theirs.transaction(), hd, QDate(2026, 12, 10)).done);
        // while theirs is not committed, this workstation meets the lock
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        // The other date is not committed and so not visible here; the lock is what stops this
        // signing, as an exception and not as a refusal. The commit follows on the same thread, so
        // a connection that waited for locks without limit would hang on this line.
        EXPECT_THROW(SignOrder(uow.transaction(), hd, QDate(2026, 12, 13)), kv::db::DbError);
        theirs.commit();
    }
    EXPECT_EQ(sign(hd).refusal, "Rīkojums jau ir parakstīts !!!");
    // The date of the first signing stays: 10 December, not the 13th that sign() passes by
    // default.
    EXPECT_EQ(row("O_PAVELE_HD", hd).value("DATUMS_PARAKSTS").toDate(), QDate(2026, 12, 10));
}

TEST_F(OrderSigning, AFailureOnTheWayLeavesNothingWritten)
{
    const int a = student("Anna", "Zariņa", {{"KURSS", 1}, {"GRUPA", "DS-1"}});
    const int b = student("Juris", "Čakste", {{"KURSS", 1}, {"GRUPA", "DS-1"}});
    const int hd = order(kind({"MAINA_KURSS", "MAINA_GRUPA"}), {a, b}, {{"KURSS_UZ", 2}, {"GRUPA_UZ", "DS-2"}});
    // the header stamp, written last, fails after the students were changed
    exec("CREATE EXCEPTION KV_TEST_FAIL 'stamp refused'");
    // The condition lets other header updates through and fails only one that leaves a signing
    // date in the row.
    exec("CREATE TRIGGER O_PAVELE_HD_TEST FOR O_PAVELE_HD BEFORE UPDATE AS BEGIN "
         "IF (NEW.DATUMS_PARAKSTS IS NOT NULL) THEN EXCEPTION KV_TEST_FAIL; END");

    {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        try {
            SignOrder(uow.transaction(), hd, QDate(2026, 12, 13));
            FAIL() << "signing went through";
        } catch (const kv::db::DbError& e) {
            // Checks the server's text, so that some other database error does not pass for the
            // planned one.
            EXPECT_TRUE(e.serverText().contains("stamp refused")) << e.serverText().toStdString();
        }
        // the students were changed in the unit before the stamp failed
        EXPECT_EQ(Query::scalar(uow.transaction(), "SELECT KURSS FROM N_STUDENTS WHERE ISN = :S", {{"S", a}}).toInt(), 2);
        // leaving without commit rolls the whole signing back
    }
    for (int s : {a, b}) {
        EXPECT_EQ(row("N_STUDENTS", s).value("KURSS").toInt(), 1);
        EXPECT_EQ(row("N_STUDENTS", s).value("GRUPA").toString(), "DS-1");
    }
    const QVariantMap h = row("O_PAVELE_HD", hd);
    EXPECT_FALSE(h.value("DATUMS_PARAKSTS").isValid());
    // The old course kept on the header belongs to the same unit and has to disappear with it.
    EXPECT_FALSE(h.value("KURSS_NO").isValid());
}

} // namespace
