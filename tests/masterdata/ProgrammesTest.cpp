// Programmes, courses and topics: the semester lists, the credit-point
// derivations, the course's semester row, the editors' checks and logs, and
// the three linked lists of the window.
#include "MasterDataFixture.h"

#include "masterdata/ProgrammeRules.h"
#include "masterdata/TStudprogrKurssTema.h"
#include "masterdata/Tn_studkurssEdit.h"
#include "masterdata/Tn_studprogrEdit.h"
#include "masterdata/Tn_temaEdit.h"

#include "core/ui/KeyedGrid.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>

using namespace kv::masterdata;
using kv::test::onModal;

namespace {

// The two functions are checked against each other: the numbers must give the text and the text
// must give the numbers back.
TEST(SemesterLists, ItemsWithBothBars)
{
    struct Case {
        QList<int> semesters;
        const char* text;
    } cases[] = {
        {{1, 2}, "|1||2|"}, {{9, 10}, "|9||10|"}, {{}, ""}, {{12}, "|12|"}, {{14, 3, 1}, "|1||3||14|"},
    };
    for (const Case& c : cases) {
        // The text is in rising order whatever the order of the numbers, so the way back is
        // compared with a sorted copy: 14, 3, 1 is stored as "|1||3||14|" and read as 1, 3, 14.
        QList<int> sorted = c.semesters;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(CollectSemesters(c.semesters), c.text);
        EXPECT_EQ(CheckSemesters(c.text), sorted) << c.text;
    }
    // A programme has the semesters 1 to 14. Numbers on either side of that range are dropped
    // without a message.
    EXPECT_EQ(CollectSemesters({0, 15, 2}), "|2|");
    // A semester counts only with a bar on both sides. A search for the bare digit would find 1
    // and 3 inside 13.
    EXPECT_EQ(CheckSemesters("|13|"), QList<int>{13}); // neither 1 nor 3
}

TEST(CourseWords, StatusAndControlTypeAndSortOrders)
{
    // A course whose status was never set still gets a word, while a number past the last status
    // gives an empty text. The control types below behave alike.
    EXPECT_EQ(CourseStatusShort(QVariant()), "Vispārizgl.");
    EXPECT_EQ(CourseStatusShort(4), "Nosl.pārbaud.");
    EXPECT_EQ(CourseStatusShort(6), "");
    EXPECT_EQ(ControlTypeShort(QVariant()), "E");
    EXPECT_EQ(ControlTypeShort(3), "I-bez atz.");
    EXPECT_EQ(ControlTypeShort(4), "");
    EXPECT_EQ(CourseSortOrder("SEMESTRIS", {}), "SEMESTRIS, GNOS, KODS");
    EXPECT_EQ(CourseSortOrder("IZVELE", {}), "IZVELE, GNOS, KODS");
    // Hours have no sort order of their own, so the order in force is handed back.
    EXPECT_EQ(CourseSortOrder("STUNDAS", "GNOS, KODS"), "GNOS, KODS");
    EXPECT_EQ(CourseSortOrder("STUNDAS", "1; DROP TABLE N_USER"), ""); // only the table's own texts
    // With no order given the list falls back to this one.
    EXPECT_TRUE(CourseListSql({}).endsWith("ORDER BY SEMESTRIS, IZVELE, KODS, GNOS"));
}

TEST(CreditPoints, DerivedOnlyWhereEmptyOrZero)
{
    // One credit point makes 1.5 ECTS points and 40 hours, so 4 credits give 6 and 160. In the
    // third case the ECTS points are 0 and become 5 * 1.5 = 7.5, while the 160 hours are set and
    // stay. Empty credits count as 0.
    struct Case {
        QVariant credits, ects, hours, wantEcts, wantHours;
    } cases[] = {
        {4.0, QVariant(), QVariant(), 6.0, 160.0},
        {5.0, 6.0, 160.0, 6.0, 160.0},  // already set: never recomputed
        {5.0, 0.0, 160.0, 7.5, 160.0},
        {QVariant(), QVariant(), QVariant(), 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // Copies, because DeriveFromCredits writes its results into the last two arguments.
        QVariant e = c.ects, h = c.hours;
        DeriveFromCredits(c.credits, e, h);
        EXPECT_DOUBLE_EQ(e.toDouble(), c.wantEcts.toDouble());
        EXPECT_DOUBLE_EQ(h.toDouble(), c.wantHours.toDouble());
    }
}

class Programmes : public kv::test::MasterDataTest {};

// One editor object goes through a new record, an edit and a copy. The sign of EditKey chooses
// between them before each prepare(): 0 starts a new record, a key opens that record and a
// negative key opens a copy of it.
TEST_F(Programmes, TheProgrammeEditorKeepsSemesterListsAndChecksInOrder)
{
    Tn_studprogrEdit ed;
    ed.EditKey = 0;
    ASSERT_TRUE(ed.prepare());
    // Without a name findChild takes the first radio button it meets, which is the first level.
    // The text is checked below to be sure of it.
    auto* level = ed.findChild<QRadioButton*>();
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->isChecked()); // "1. līmeņa augstākā izglītība"
    EXPECT_EQ(level->text(), "1. līmeņa augstākā izglītība");
    EXPECT_FALSE(ed.findChild<QComboBox*>("ISPAMATAPROGR")->isEnabled());
    // Six study years with a list of 14 semesters each. Items count from 0, so semester 1 is item
    // 0.
    for (int y = 1; y <= 6; ++y)
        for (int k = 0; k < 14; ++k)
            EXPECT_EQ(ed.semesterList(y)->item(k)->checkState(), Qt::Unchecked);

    struct Check {
        const char* gnos;
        const char* inos;
        const char* klasif;
        const char* message;
        const char* focus;
    } checks[] = {
        {"", "", "", "Nav ievadīts nosaukums !!!", "GNOS"},
        {"Grāmatvedība", "", "", "Nav ievadīts īsais nosaukums !!!", "INOS"},
        {"Grāmatvedība", " ", "", "Nav ievadīts klasifikācijas nosaukums !!!", "KLASIFNOS"},
    };
    // The texts are set in the same open editor each time, and each row gets one field further
    // than the row before. The single space in the last row passes as a short name, so that save
    // stops at the classification name.
    for (const Check& c : checks) {
        ed.findChild<QLineEdit*>("GNOS")->setText(QString::fromUtf8(c.gnos));
        ed.findChild<QLineEdit*>("INOS")->setText(QString::fromUtf8(c.inos));
        ed.findChild<QLineEdit*>("KLASIFNOS")->setText(QString::fromUtf8(c.klasif));
        EXPECT_FALSE(ed.trySave());
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(ed.focusWidget()->objectName(), c.focus);
    }
    ed.findChild<QLineEdit*>("KLASIFNOS")->setText("Grāmatvedis");
    // Items 0 and 1 of the first year are semesters 1 and 2, items 2 and 3 of the second year are
    // semesters 3 and 4. They must come back as "|1||2|" and "|3||4|".
    ed.semesterList(1)->item(0)->setCheckState(Qt::Checked);
    ed.semesterList(1)->item(1)->setCheckState(Qt::Checked);
    ed.semesterList(2)->item(2)->setCheckState(Qt::Checked);
    ed.semesterList(2)->item(3)->setCheckState(Qt::Checked);
    ASSERT_TRUE(ed.trySave());
    // After the save EditKey holds the key of the new row, no longer 0.
    const int key = ed.EditKey;
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(), "SELECT * FROM N_STUDPROGR WHERE ISN = :I", {{"I", key}});
    EXPECT_EQ(row.value(0, "KURSS1_SEM").toString(), "|1||2|");
    EXPECT_EQ(row.value(0, "KURSS2_SEM").toString(), "|3||4|");
    EXPECT_EQ(row.value(0, "KURSS3_SEM").toString(), "");
    EXPECT_EQ(row.value(0, "STUD_LIMENIS").toInt(), 1);
    EXPECT_EQ(logRows("N_STUDPROGR", "J"), 1);
    // The log has exactly one row so far, so the query needs no condition.
    EXPECT_EQ(count("SELECT ISN_BAZE FROM O_OPERACIJAS"), key);

    // a stored |12| ticks only the twelfth semester; a transfer programme keeps its base when unticked
    const int base = addProgramme("Pamata", "1", "P");
    // Written by SQL past the editor, so that the editor has to read these values from the table
    // when it is prepared again.
    exec("UPDATE N_STUDPROGR SET KURSS3_SEM = '|12|', PARSKAITITS = 'T', ISPAMATAPROGR = :B WHERE ISN = :I",
         {{"B", base}, {"I", key}});
    ed.EditKey = key;
    ASSERT_TRUE(ed.prepare());
    // Only k = 12 may be ticked. A search without the bars would tick 1 and 2 as well.
    for (int k = 1; k <= 14; ++k)
        EXPECT_EQ(ed.semesterList(3)->item(k - 1)->checkState() == Qt::Checked, k == 12) << k;
    auto* transfer = ed.findChild<QCheckBox*>("PARSKAITITS");
    auto* baseBox = ed.findChild<QComboBox*>("ISPAMATAPROGR");
    EXPECT_TRUE(baseBox->isEnabled());
    EXPECT_EQ(baseBox->currentData().toInt(), base);
    // click() acts as the user's mouse does. The box was ticked from the stored "T", so one click
    // unticks it.
    transfer->click();
    EXPECT_FALSE(baseBox->isEnabled());
    ASSERT_TRUE(ed.trySave());
    EXPECT_EQ(scalar("SELECT PARSKAITITS FROM N_STUDPROGR WHERE ISN = :I", {{"I", key}}).toString(), "F");
    // The box is closed but its value is still written, so ticking the programme as a transfer
    // later finds the old base again.
    EXPECT_EQ(count("SELECT ISPAMATAPROGR FROM N_STUDPROGR WHERE ISN = :I", {{"I", key}}), base);
    EXPECT_EQ(logRows("N_STUDPROGR", "L"), 1);

    // a copy is stored only when saved, logged with its own key
    ed.EditKey = -key;
    ASSERT_TRUE(ed.prepare());
    ed.reject();
    // Three rows: the placeholder, the edited programme and its base. The rejected copy has left
    // none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_STUDPROGR"), 3);
    ed.EditKey = -key;
    ASSERT_TRUE(ed.prepare());
    ASSERT_TRUE(ed.trySave());
    // The copy takes over the semester list that was put into the table, while its log row carries
    // the new key and not the original's.
    EXPECT_EQ(scalar("SELECT KURSS3_SEM FROM N_STUDPROGR WHERE ISN = :I", {{"I", ed.EditKey}}).toString(), "|12|");
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'J' AND ISN_BAZE = :I", {{"I", ed.EditKey}}), 1);
}

// The base programme of a transfer programme is chosen among the programmes
// that are no transfer programmes (the one edited too, and "Nav noteikts" for
// none), by name and then short name, each shown as its name and short name.
TEST_F(Programmes, TheBaseProgrammeListHoldsTheNonTransfersByNameThenShortName)
{
    // The transfer mark is set by a separate UPDATE, as addProgramme does not fill it. NULL, "F"
    // and a blank all stand for no transfer, and only "T" keeps a programme off the list.
    auto programme = [](const char* name, const char* shortName, const QVariant& transfer) {
        const int key = addProgramme(QString::fromUtf8(name), {}, QString::fromUtf8(shortName));
        exec("UPDATE N_STUDPROGR SET PARSKAITITS = :T WHERE ISN = :I", {{"T", transfer}, {"I", key}});
        return key;
    };
    // short names sort the other way round than names; two equal names, the
    // later key with the smaller short name
    const int zvejn = programme("Zvejniecība", "A", QVariant());
    const int cakste = programme("Čakstes studijas", "B", "F");
    const int cers = programme("Cera studijas", "C", " ");
    const int dizains2 = programme("Dizains", "DZ2", QVariant());
    const int dizains1 = programme("Dizains", "DZ1", "F");
    const int banku = programme("Banku darbs", "Z", QVariant());
    // By its name it would come first, so it could not go unseen if transfers were offered.
    programme("Aaa pārskaitīšana", "0", "T");

    const struct {
        const char* name;
        int editKey;
    } cases[] = {{"a new programme", 0}, {"an existing one, itself offered", cers}};
    // Č is a letter of its own after C, so Cera stands before Čakstes although a comes before e.
    // The two named Dizains are put in order by their short names, DZ1 first. "Nav noteikts " ends
    // in a space because name and short name are joined by one and its short name is empty.
    const QStringList texts = {"Banku darbs Z", "Cera studijas C", "Čakstes studijas B", "Dizains DZ1",
                               "Dizains DZ2",   "Nav noteikts ",   "Zvejniecība A"};
    const QList<int> keys = {banku, cers, cakste, dizains1, dizains2, 1, zvejn};
    for (const auto& c : cases) {
        Tn_studprogrEdit ed;
        ed.EditKey = c.editKey;
        QStringList shown;
        QList<int> stored;
        // The list is read while exec() is running. If the box were not found, both lists would
        // stay empty and the comparisons below would fail.
        kv::test::whenModal([&](QDialog* d) {
            auto* base = d->findChild<QComboBox*>("ISPAMATAPROGR");
            for (int i = 0; base && i < base->count(); ++i) {
                shown << base->itemText(i);
                stored << base->itemData(i).toInt();
            }
        });
        ed.exec();
        EXPECT_EQ(shown, texts) << c.name;
        EXPECT_EQ(stored, keys) << c.name;
    }
}

TEST_F(Programmes, TheCourseEditorDerivesChecksAndLinksItsSemester)
{
    const int p = addProgramme("Loģistika", "1", "LO");
    const int other = addProgramme("Cita", "2", "CI");
    // Three rows with the number 3 compete for the course: one of another programme, one of an
    // earlier study year and the one expected. The order of insertion does not point to the right
    // one.
    addSemester("2022/2023", 3, "3. sem. citā programmā", other);
    const int old = addSemester("2021/2022", 3, "3. sem. vecais", p);
    const int latest = addSemester("2023/2024", 3, "3. sem.", p);
    addTeacher("Jānis", "Zariņš");
    addTeacher("Anna", "Cers");

    Tn_studkurssEdit ed;
    // A new course has no programme stored yet, so its owner is set before prepare().
    ed.ProgrammeIsn = p;
    ed.EditKey = 0;
    ASSERT_TRUE(ed.prepare());
    auto* teachers = ed.findChild<QComboBox*>("cmbPasniedzeji");
    // An empty entry and the two teachers, surname first and sorted by it, the other way round
    // from how they were added.
    ASSERT_EQ(teachers->count(), 3);
    EXPECT_EQ(teachers->itemText(0), "");
    EXPECT_EQ(teachers->itemText(1), "Cers Anna");
    EXPECT_EQ(teachers->itemText(2), "Zariņš Jānis");
    EXPECT_EQ(ed.focusWidget(), ed.findChild<QLineEdit*>("KODS"));
    auto* credits = ed.findChild<QLineEdit*>("KREDITPUNKTI");
    auto* ects = ed.findChild<QLineEdit*>("ECTS_PUNKTI");
    auto* hours = ed.findChild<QLineEdit*>("STUNDAS");

    // an empty credit field left: zeros; the save then stops at the credits
    ed.deriveFromCredits();
    // The formats differ: ECTS points show two decimals, hours show one.
    EXPECT_EQ(ects->text(), "0.00");
    EXPECT_EQ(hours->text(), "0.0");
    ed.findChild<QLineEdit*>("GNOS")->setText("Transports");
    // The zeros just derived do not get in the way, as the credits are checked before the ECTS
    // points.
    EXPECT_FALSE(ed.trySave());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīti kredītpunkti !!!");
    EXPECT_EQ(ed.focusWidget(), credits);
    // Both fields hold zeros from the step before, and zero counts as empty, so they are filled
    // now: 4 * 1.5 = 6 and 4 * 40 = 160.
    credits->setText("4");
    ed.deriveFromCredits();
    EXPECT_EQ(ects->text(), "6.00");
    EXPECT_EQ(hours->text(), "160.0");
    // Both fields now hold values of their own, so other credits leave them alone.
    credits->setText("5");
    ed.deriveFromCredits();
    EXPECT_EQ(ects->text(), "6.00");
    ects->clear();
    EXPECT_FALSE(ed.trySave());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīti ECTS punkti !!!");
    // a text that does not read stays as typed, for the save to name it;
    // credits that do not read derive nothing
    ects->setText("4.125");
    // Three decimals are more than the ECTS field takes. The text is neither read as a number nor
    // mistaken for an empty field.
    ed.deriveFromCredits();
    EXPECT_EQ(ects->text(), "4.125");
    credits->setText("2.125");
    // With readable credits the emptied hours would be filled. They stay empty here, which shows
    // that the credits were not used at all.
    hours->clear();
    ed.deriveFromCredits();
    EXPECT_EQ(hours->text(), "");
    EXPECT_EQ(ects->text(), "4.125");
    credits->setText("5");
    // A typed zero is replaced just like an empty field: 5 * 1.5 = 7.50.
    ects->setText("0");
    ed.deriveFromCredits();
    EXPECT_EQ(ects->text(), "7.50");
    EXPECT_FALSE(ed.trySave());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts semestris !!!");
    EXPECT_EQ(ed.focusWidget(), ed.findChild<QLineEdit*>("SEMESTRIS"));
    ed.findChild<QLineEdit*>("SEMESTRIS")->setText("3");
    // The teachers' box takes any text, not just its entries, and the text itself is stored.
    teachers->setEditText("Brīvs teksts");
    ASSERT_TRUE(ed.trySave());
    const int course = ed.EditKey;
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(), "SELECT * FROM N_STUDKURSS WHERE ISN = :I", {{"I", course}});
    EXPECT_EQ(row.value(0, "ISSTUDPROGR").toInt(), p);
    EXPECT_EQ(row.value(0, "IZVELE").toInt(), 0);
    // Control type and diploma mark were left alone and stay NULL, while IZVELE gets a 0.
    EXPECT_FALSE(row.value(0, "KONTR_VEIDS").isValid());
    EXPECT_FALSE(row.value(0, "NAVUZDIPLOMA").isValid());
    EXPECT_EQ(row.value(0, "PASNIEDZEJI").toString(), "Brīvs teksts");
    // its semester row: the programme's own, latest study year first
    EXPECT_EQ(row.value(0, "ISSEMESTRIS").toInt(), latest);
    EXPECT_EQ(logRows("N_STUDKURSS", "J"), 1);

    // a link that still fits is kept; a changed number links anew
    exec("UPDATE N_STUDKURSS SET ISSEMESTRIS = :O WHERE ISN = :I", {{"O", old}, {"I", course}});
    ed.EditKey = course;
    ASSERT_TRUE(ed.prepare());
    // A stored text that is no teacher of the list is offered as the first entry, so that a save
    // does not lose it.
    EXPECT_EQ(ed.findChild<QComboBox*>("cmbPasniedzeji")->itemText(0), "Brīvs teksts");
    ASSERT_TRUE(ed.trySave());
    EXPECT_EQ(count("SELECT ISSEMESTRIS FROM N_STUDKURSS WHERE ISN = :I", {{"I", course}}), old);
    ASSERT_TRUE(ed.prepare());
    ed.findChild<QLineEdit*>("SEMESTRIS")->setText("0"); // no semester 0 anywhere: the placeholder
    ASSERT_TRUE(ed.trySave());
    EXPECT_EQ(count("SELECT ISSEMESTRIS FROM N_STUDKURSS WHERE ISN = :I", {{"I", course}}), 1);
    // One row for each of the two saves of the existing course. The new course was logged under
    // "J".
    EXPECT_EQ(logRows("N_STUDKURSS", "L"), 2);

    // a copy: same programme and values, its own key, stored only on save
    ed.EditKey = -course;
    ASSERT_TRUE(ed.prepare());
    ASSERT_TRUE(ed.trySave());
    EXPECT_NE(ed.EditKey, course);
    EXPECT_EQ(count("SELECT ISSTUDPROGR FROM N_STUDKURSS WHERE ISN = :I", {{"I", ed.EditKey}}), p);
    EXPECT_EQ(scalar("SELECT GNOS FROM N_STUDKURSS WHERE ISN = :I", {{"I", ed.EditKey}}).toString(), "Transports");
}

// Credits, ECTS points and hours are floating columns: what is no number
// ("nan", "inf", an exponent) is refused at the field with its name, so it
// is never stored; a number keeps the decimals its field shows.
TEST_F(Programmes, TheCourseEditorStoresNoNaNOrInfinity)
{
    const int p = addProgramme("Fizika", "1", "FI");
    addSemester("2023/2024", 3, "3. sem.", p);
    Tn_studkurssEdit ed;
    ed.ProgrammeIsn = p;
    ed.EditKey = 0;
    ASSERT_TRUE(ed.prepare());
    // Looks the field up by name on each call, so a case can name the field it spoils.
    auto field = [&](const char* name) { return ed.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    field("GNOS")->setText("Mehānika");
    field("SEMESTRIS")->setText("3");
    const QString notNumber = QStringLiteral(" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!");
    const struct {
        const char* field;
        const char* typed;
        QString message;
    } cases[] = {
        {"KREDITPUNKTI", "nan", "Kredītpunkti: \"nan\"" + notNumber},
        {"KREDITPUNKTI", "inf", "Kredītpunkti: \"inf\"" + notNumber},
        {"KREDITPUNKTI", "1e300", "Kredītpunkti: \"1e300\"" + notNumber},
        {"ECTS_PUNKTI", "-inf", "ECTS punkti: \"-inf\"" + notNumber},
        {"STUNDAS", "NaN", "Stundas: \"NaN\"" + notNumber},
        {"STUNDAS", "80.25", "Stundas: \"80.25\" ir pārāk daudz ciparu aiz komata (ne vairāk kā 1) !!!"},
        {"SEMESTRIS", "3.5", "Semestris: \"3.5\" nav vesels skaitlis !!!"},
    };
    // Each case spoils one field of an otherwise complete course, so the message and the focus can
    // only come from that field.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        // All four fields are set back to good values first. A bad text left from the case before
        // could be refused in place of the one under test.
        field("KREDITPUNKTI")->setText("2");
        field("ECTS_PUNKTI")->setText("3");
        field("STUNDAS")->setText("80");
        field("SEMESTRIS")->setText("3");
        field(c.field)->setText(QString::fromUtf8(c.typed));
        // Cleared so that lastMessage() cannot be the message of an earlier case.
        prompts.messages.clear();
        EXPECT_FALSE(ed.trySave());
        EXPECT_EQ(prompts.lastMessage(), c.message);
        EXPECT_EQ(ed.focusWidget(), field(c.field));
        EXPECT_EQ(count("SELECT COUNT(*) FROM N_STUDKURSS WHERE GNOS = 'Mehānika'"), 0);
    }
    // A comma is taken as the decimal sign as well as a point: "2,5" is stored as 2.5. The
    // semester is set again because the last case left "3.5" in it.
    field("KREDITPUNKTI")->setText("2,5");
    field("SEMESTRIS")->setText("3");
    ASSERT_TRUE(ed.trySave()) << prompts.lastMessage().toStdString();
    EXPECT_DOUBLE_EQ(scalar("SELECT KREDITPUNKTI FROM N_STUDKURSS WHERE ISN = :I", {{"I", ed.EditKey}}).toDouble(), 2.5);
}

// The topic gets its course from CourseIsn, set before prepare(). A save without a name is
// refused, and the same open editor can then be completed and saved.
TEST_F(Programmes, TheTopicEditorFilesTheTopicUnderItsCourse)
{
    const int p = addProgramme("Loģistika");
    const int c = addCourse(p, "Transports", 1);
    Tn_temaEdit ed;
    ed.CourseIsn = c;
    ed.EditKey = 0;
    ASSERT_TRUE(ed.prepare());
    EXPECT_FALSE(ed.trySave());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts nosaukums !!!");
    ed.findChild<QLineEdit*>("GNOS")->setText("Kravas");
    ASSERT_TRUE(ed.trySave());
    EXPECT_EQ(count("SELECT ISSTUDKURSS FROM N_TEMA WHERE ISN = :I", {{"I", ed.EditKey}}), c);
    EXPECT_EQ(count("SELECT ISN_BAZE FROM O_OPERACIJAS WHERE TAUSTINS = 'J' AND BAZE = 'N_TEMA'"), ed.EditKey);
}

class ProgrammesWindow : public kv::test::MasterDataTest {
protected:
    // As a click into a list: the list gets the focus in the active window.
    static void focusList(QWidget& w, QWidget* grid)
    {
        // A widget gets the real focus only in the active window, so the window is activated
        // first. The events are then processed so that the window has noticed the change before
        // CurrentTable() is asked.
        QApplication::setActiveWindow(&w);
        grid->setFocus();
        QApplication::processEvents();
    }
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // The rows are added so that the order of insertion cannot pass for the sort order. p1
        // comes first by code but last by name, and c1 and t1 are added after the rows they must
        // precede. c1 leads by its semester, 1, although its code K9 is the higher one.
        p1 = addProgramme("Zvejniecība", "A1", "ZV");
        p2 = addProgramme("Banku darbs", "B2", "BD");
        c2 = addCourse(p1, "Vēlāks", 2, "K2");
        c1 = addCourse(p1, "Agrāks", 1, "K9");
        t2 = addTopic(c1, "Otrā", "T2");
        t1 = addTopic(c1, "Pirmā", "T1");
    }
    int p1 = 0, p2 = 0, c1 = 0, c2 = 0, t1 = 0, t2 = 0;
};

// Selection runs down the three lists: the current programme decides the courses, and the current
// course decides the topics. Changing the programme must therefore refill both lists below it.
TEST_F(ProgrammesWindow, TheFirstRowsAreSelectedAndTheListsFollow)
{
    TStudprogrKurssTema w;
    w.show();
    EXPECT_EQ(w.programmes()->currentKey(), p1); // by code
    EXPECT_EQ(w.courses()->currentKey(), c1);    // by semester
    EXPECT_EQ(w.topics()->currentKey(), t1);     // by code
    EXPECT_EQ(w.CurrentTable(), "N_STUDPROGR");
    // Columns 5 and 6 show the words for status and control type. Both are NULL in this course,
    // which gives the words for an unset value.
    EXPECT_EQ(w.courses()->rows()->data(w.courses()->rows()->index(0, 5)).toString(), "Vispārizgl.");
    EXPECT_EQ(w.courses()->rows()->data(w.courses()->rows()->index(0, 6)).toString(), "E");
    w.programmes()->selectKey(p2);
    EXPECT_EQ(w.courses()->count(), 0);
    EXPECT_EQ(w.topics()->count(), 0);
    // The second programme has no courses, and with an empty course list there is nothing to
    // print.
    EXPECT_FALSE(w.printAction()->isEnabled());
}

TEST_F(ProgrammesWindow, TheToolBarActsOnTheListLastFocused)
{
    TStudprogrKurssTema w;
    w.show();
    focusList(w, w.topics());
    ASSERT_EQ(w.CurrentTable(), "N_TEMA");
    w.deleteRecord(); // answered No
    EXPECT_EQ(prompts.questions.last(), "Vai tiešām vēlaties dzēst Pirmā ?");
    // The two topics of the set-up and the placeholder row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_TEMA"), 3);

    // a new topic goes under the selected course and becomes current
    onModal([](QWidget* ed) {
        ed->findChild<QLineEdit*>("GNOS")->setText("Trešā");
        ed->findChild<QLineEdit*>("KODS")->setText("T3");
        QTest::mouseClick(ed->findChild<QPushButton*>("btSave"), Qt::LeftButton);
    });
    // Goes through the editor arranged above and returns when it is closed. The lists have been
    // read again by then, so the new topic can be checked at once.
    w.newRecord();
    EXPECT_EQ(w.topics()->currentValue("GNOS").toString(), "Trešā");
    EXPECT_EQ(count("SELECT ISSTUDKURSS FROM N_TEMA WHERE GNOS = 'Trešā'"), c1);

    // a new course goes under the selected programme
    focusList(w, w.courses());
    ASSERT_EQ(w.CurrentTable(), "N_STUDKURSS");
    onModal([](QWidget* ed) {
        ed->findChild<QLineEdit*>("GNOS")->setText("Jauns kurss");
        // Name, credits, ECTS points and semester are what the course editor insists on. With any
        // of them missing the save would be refused.
        ed->findChild<QLineEdit*>("KREDITPUNKTI")->setText("2");
        ed->findChild<QLineEdit*>("ECTS_PUNKTI")->setText("3");
        ed->findChild<QLineEdit*>("SEMESTRIS")->setText("5");
        QTest::mouseClick(ed->findChild<QPushButton*>("btSave"), Qt::LeftButton);
    });
    w.newRecord();
    EXPECT_EQ(w.courses()->currentValue("GNOS").toString(), "Jauns kurss");
    EXPECT_EQ(count("SELECT ISSTUDPROGR FROM N_STUDKURSS WHERE GNOS = 'Jauns kurss'"), p1);

    // a successful delete selects the first row again; deletes of courses are not logged
    const int logBefore = count("SELECT COUNT(*) FROM O_OPERACIJAS");
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    w.deleteRecord();
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_STUDKURSS WHERE GNOS = 'Jauns kurss'"), 0);
    // The deleted course had semester 5. The selection goes to the first row of the list, the
    // course of semester 1, not to a neighbour.
    EXPECT_EQ(w.courses()->currentKey(), c1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS"), logBefore);

    // an empty list: nothing to delete, nothing to edit
    w.programmes()->selectKey(p2);
    focusList(w, w.courses());
    // With no row there is no question to answer, only the message.
    w.deleteRecord();
    EXPECT_EQ(prompts.lastMessage(), "Nav datu, ko dzēst !!!");
    EXPECT_FALSE(w.editAction()->isEnabled());
    EXPECT_FALSE(w.copyAction()->isEnabled());
}

TEST_F(ProgrammesWindow, ANewDetailRowNeedsItsRowAbove)
{
    TStudprogrKurssTema w;
    w.show();
    w.programmes()->selectKey(p2); // no courses, so no topics either
    focusList(w, w.topics());
    ASSERT_EQ(w.CurrentTable(), "N_TEMA");
    // No editor is arranged here because none may open: the missing course is noticed before that.
    w.newRecord();
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēts studiju kurss !!!");
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_TEMA"), 3);
    // a double click in the main list chooses nothing and keeps the window
    Q_EMIT w.programmes()->chosen(p2);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.SelectedIsn, 0);
}

// At most 21 students are named. With 25 the text ends in "u.c." after the 21st, with exactly 21
// it does not, so 20, 21 and 25 cover both sides of the limit.
TEST_F(ProgrammesWindow, ACourseWithGradesNamesItsStudents)
{
    struct Case {
        int students;
        bool more;
    } cases[] = {{25, true}, {21, false}, {20, false}, {0, false}};
    for (const Case& c : cases) {
        const int course = addCourse(p1, QStringLiteral("Ar sekmēm %1").arg(c.students), 1);
        // Surnames are numbered with two digits, U00 to U24, so that sorting them as text gives
        // the order of the numbers. With plain numbers U10 would come before U2.
        for (int i = 0; i < c.students; ++i) {
            const int s = insert("INSERT INTO N_STUDENTS (VARDS, UZVARDS) VALUES (:V, :U) RETURNING ISN",
                                 {{"V", QStringLiteral("V%1").arg(i)}, {"U", QStringLiteral("U%1").arg(i, 2, 10, QLatin1Char('0'))}});
            exec("INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS) VALUES (:S, :C)", {{"S", s}, {"C", course}});
        }
        // Without grades the course is held by a study-plan row alone. The delete is still
        // refused, and the heading stands with no names under it.
        if (c.students == 0)
            exec("INSERT INTO O_STUDPLANI (ISSTUDKURSS) VALUES (:C)", {{"C", course}});
        const QString text = GradedStudentsText(course);
        const int shown = std::min(c.students, 21);
        // One line break after the heading and one after each student named.
        EXPECT_EQ(text.count(u'\n'), 1 + shown) << c.students;
        EXPECT_EQ(text.endsWith("u.c."), c.more) << c.students;
        if (c.students > 0) {
            EXPECT_TRUE(text.startsWith("Ievadītas sekmes pie : \nU00 V0\nU01 V1\n"));
        }

        // A window for each case, opened after the course was added, so that its list holds the
        // course to be selected.
        TStudprogrKurssTema w;
        w.show();
        w.courses()->selectKey(course);
        focusList(w, w.courses());
        prompts.answers.push_back(kv::Prompts::Answer::Yes);
        w.deleteRecord();
        EXPECT_TRUE(prompts.lastMessage().startsWith("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! \nIevadītas sekmes pie : \n"))
            << prompts.lastMessage().toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM N_STUDKURSS WHERE ISN = :I", {{"I", course}}), 1);
        EXPECT_EQ(w.courses()->currentKey(), course); // lists left as they were
        // The grades and plan rows of this case are taken out again before the next course gets
        // its own. The students and the course itself stay.
        exec("DELETE FROM O_ATZIMES");
        exec("DELETE FROM O_STUDPLANI");
    }

    // a programme with courses: the message with an empty list part
    TStudprogrKurssTema w;
    w.show();
    // No list has been clicked in this window, so the delete acts on the programmes, where the
    // first row is current.
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    w.deleteRecord();
    EXPECT_TRUE(prompts.lastMessage().startsWith("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! \n\n"));
    // the referring rows are named in words, never by their table
    EXPECT_TRUE(prompts.lastMessage().endsWith("Programmai ir studiju kursi")) << prompts.lastMessage().toStdString();
    EXPECT_FALSE(prompts.lastMessage().contains("N_STUDKURSS"));
}

TEST_F(ProgrammesWindow, ATitleClickSortsTheCoursesForTheRestOfTheRun)
{
    // Shares semester 2 with c2 but has the lower code, so it shows how courses of one semester
    // are ordered.
    const int c3 = addCourse(p1, "Aizvien", 2, "K1");
    TStudprogrKurssTema w;
    w.show();
    // The keys from top to bottom as the list shows them, read afresh on each call.
    auto keys = [&w] {
        QList<int> k;
        for (int r = 0; r < w.courses()->count(); ++r)
            k << w.courses()->rows()->keyOf(w.courses()->rows()->index(r, 0));
        return k;
    };
    // By semester first: c1 has 1. Of the two courses in semester 2, K1 comes before K2.
    EXPECT_EQ(keys(), (QList<int>{c1, c3, c2}));
    w.sortCoursesBy(1); // "Studiju kursa nosaukums"
    // By name, Agrāks, Aizvien and Vēlāks stand in the same order as before, so only SortOrder()
    // shows that the click had an effect.
    EXPECT_EQ(keys(), (QList<int>{c1, c3, c2}));
    EXPECT_EQ(w.SortOrder(), "GNOS, KODS");
    w.courses()->selectKey(c2);
    // The title of a column without a sort order changes nothing, and the selected course has to
    // survive the click.
    w.sortCoursesBy(7); // "Stundas": the order stays, the course too
    EXPECT_EQ(w.SortOrder(), "GNOS, KODS");
    EXPECT_EQ(w.courses()->currentKey(), c2);
    w.sortCoursesBy(0); // "Kods"
    // By code: K1, K2, K9.
    EXPECT_EQ(keys(), (QList<int>{c3, c2, c1}));
    // Going to another programme and back reads the courses again, and so may hiding and showing
    // the window. The chosen order must outlast both.
    w.programmes()->selectKey(p2);
    w.programmes()->selectKey(p1);
    w.hide();
    w.show();
    EXPECT_EQ(keys(), (QList<int>{c3, c2, c1}));
}

TEST_F(ProgrammesWindow, OneWheelNotchMovesNineRows)
{
    QList<int> courses;
    // Twelve courses of one semester with codes X00 to X11, so the list keeps the order in which
    // they were added and a row number is also an index into the list of keys.
    for (int i = 0; i < 12; ++i)
        courses << addCourse(p2, QStringLiteral("Kurss %1").arg(i, 2, 10, QLatin1Char('0')), 1, QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0')));
    TStudprogrKurssTema w;
    w.show();
    w.programmes()->selectKey(p2);
    ASSERT_EQ(w.courses()->currentKey(), courses[0]);
    auto wheel = [&w](int delta) {
        // Sent to the viewport, since that is where a scrolling widget gets its wheel events. A
        // delta of 120 is one notch, and a negative one turns down.
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.courses()->viewport(), &e);
    };
    // From row 0 to row 9. The next notch would reach row 18 and stops at the last one, 11, and
    // one notch back up gives 11 - 9 = 2.
    wheel(-120);
    EXPECT_EQ(w.courses()->currentKey(), courses[9]);
    wheel(-120);
    EXPECT_EQ(w.courses()->currentKey(), courses[11]); // stops at the last row
    wheel(120);
    EXPECT_EQ(w.courses()->currentKey(), courses[2]);
}

TEST_F(ProgrammesWindow, RightsCloseTheButtons)
{
    // The first two flags leave the list and the edit action open, while new, copy and delete are
    // closed.
    asUser("00_TTFF");
    TStudprogrKurssTema w;
    w.show();
    EXPECT_FALSE(w.newAction()->isEnabled());
    EXPECT_FALSE(w.copyAction()->isEnabled());
    EXPECT_TRUE(w.editAction()->isEnabled());
    EXPECT_FALSE(w.deleteAction()->isEnabled());
    // Called directly, past the closed buttons: both have to notice the missing right themselves
    // and return without opening an editor or asking anything.
    w.newRecord();
    w.deleteRecord();
    EXPECT_TRUE(prompts.questions.isEmpty());

    // All four flags are set, but for group 02 and not for 00, so they open nothing in this
    // window.
    asUser("02_TTTT"); // no view right on programmes: nothing listed
    TStudprogrKurssTema hidden;
    hidden.show();
    EXPECT_EQ(hidden.programmes()->count(), 0);
    EXPECT_FALSE(hidden.editAction()->isEnabled());
}

} // namespace
