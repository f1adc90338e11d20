// The classifier record editors: new, copy, edit and close with the log rows
// they leave, each editor's ordered checks, and the semester and order-kind
// editors' own rules.
#include "MasterDataFixture.h"

#include "core/Amounts.h"
#include "core/MyProcDates.h"
#include "masterdata/ClassifierEditors.h"
#include "masterdata/Tn_pavele.h"
#include "masterdata/Tn_semestri.h"
#include "platform/clock/Clock.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include "core/ui/DateField.h"
#include <QTest>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

using namespace kv::masterdata;
using kv::ui::RecordEditor;

namespace {

// Drives the record editors as a user would and then reads the database to see what was left. A
// test sets EditKey (0 for a new record, a negative key for a copy of that row, a positive key for
// an edit), calls prepare() to fill the fields, changes widgets found by their object names, and
// ends with trySave() or reject(). A successful trySave() leaves the row's key in EditKey, and the
// later queries depend on that. Refusals are read from the shared prompts object, and the log rows
// from O_OPERACIJAS.
class ClassifierEditors : public kv::test::MasterDataTest {
protected:
    // The programme is added anew for each test, after the base set-up, and its key is kept
    // because a semester is refused while no programme is chosen.
    void SetUp() override
    {
        MasterDataTest::SetUp();
        m_programme = addProgramme("Grāmatvedība", "41344", "GR");
    }
    // Fills what each editor needs beyond the name.
    void fillRequired(const QString& table, RecordEditor& ed)
    {
        // Only the number and the programme have to be given here: prepare() has already put today
        // into both dates and the current study year into its field. The programme is looked up by
        // key, since its place in the list depends on what else is listed.
        if (table == "N_SEMESTRI") {
            ed.findChild<QComboBox*>("SEMESTRIS")->setEditText("1");
            auto* p = ed.findChild<QComboBox*>("ISSTUDPROGR");
            p->setCurrentIndex(p->findData(m_programme));
        }
        if (table == "N_PRECE") // a price is never taken as 0 without a word
            ed.findChild<QLineEdit*>("PARDCENA1")->setText("10");
    }
    // Key of the programme added in SetUp(), not an index into any list; 0 until then.
    int m_programme = 0;
};

// The editors used here share the object name GNOS for their name field, so one lookup serves them
// all. findChild() gives null when there is no such line edit, so an editor added to these tests
// must have one.
QLineEdit* nameOf(RecordEditor& ed)
{
    return ed.findChild<QLineEdit*>("GNOS");
}

// Takes each table through the same life: discarded new record, saved one, discarded copy, saved
// copy, edit. The steps build on each other, so the counts are running totals: one row more than
// at the start after the first save, two after the copy, and still two after the edit.
TEST_F(ClassifierEditors, NewCopyEditAndCloseLeaveTheirRowsAndLogRows)
{
    for (const char* t : {"N_USERGROUP", "N_RAJONS", "N_TELPA", "N_PRECE", "N_SEMESTRI", "N_PAVELES"}) {
        const QString table = QString::fromLatin1(t);
        SCOPED_TRACE(t);
        std::unique_ptr<RecordEditor> ed(CreateClassifierEditor(table, nullptr));
        ASSERT_TRUE(ed);
        // Counted first because a table may already hold its placeholder row; the later checks
        // compare with this number instead of a fixed one.
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        // User 3 creates the first row and user 4 does the rest, so the creator and the last
        // editor of a row can be told apart below.
        kv::core::MainFormDati().UserIsn = 3;

        // new, closed: nothing
        ed->EditKey = 0;
        ASSERT_TRUE(ed->prepare());
        nameOf(*ed)->setText("Atmests");
        ed->reject();
        // new, saved: one row with its own key and one "J" row with that key
        ed->EditKey = 0;
        // The same editor object is used again after reject(), so prepare() itself has to clear
        // what was typed before.
        ASSERT_TRUE(ed->prepare());
        EXPECT_TRUE(nameOf(*ed)->text().isEmpty()); // nothing of the discarded input survives
        nameOf(*ed)->setText("Pirmais");
        fillRequired(table, *ed);
        ASSERT_TRUE(ed->trySave()) << prompts.lastMessage().toStdString();
        // trySave() has replaced the 0 in EditKey with the key of the inserted row.
        const int key = ed->EditKey;
        EXPECT_GT(key, table == "N_PAVELES" ? 0 : 1); // order kinds have no placeholder
        EXPECT_EQ(scalar(QStringLiteral("SELECT GNOS FROM %1 WHERE ISN = :I").arg(table), {{"I", key}}).toString(), "Pirmais");
        // count() returns the number in the first column, which here is the logged key and not a
        // number of rows. That works because the table has just one "J" row at this point.
        EXPECT_EQ(count("SELECT ISN_BAZE FROM O_OPERACIJAS WHERE TAUSTINS = 'J' AND BAZE = :B", {{"B", table}}), key);

        // copy, closed: nothing written
        kv::core::MainFormDati().UserIsn = 4;
        // The minus sign asks for a copy: with key 25, -25 loads the values of row 25 but saves
        // them as another row.
        ed->EditKey = -key;
        ASSERT_TRUE(ed->prepare());
        EXPECT_EQ(nameOf(*ed)->text(), "Pirmais");
        ed->reject();
        // Only the first saved record has been added so far; neither of the two closed editors
        // left a row.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), before + 1);
        // copy, saved: a new row, logged with its own key
        ed->EditKey = -key;
        ASSERT_TRUE(ed->prepare());
        nameOf(*ed)->setText("Kopija");
        ASSERT_TRUE(ed->trySave()) << prompts.lastMessage().toStdString();
        const int copy = ed->EditKey;
        EXPECT_NE(copy, key);
        // The copy belongs to the user who made it: 4, and not the 3 held by the row it was copied
        // from.
        EXPECT_EQ(count(QStringLiteral("SELECT ISUSER_NEW FROM %1 WHERE ISN = :I").arg(table), {{"I", copy}}), 4);
        // One "J" row is from the first save and one from the copy, so a copy is logged as a new
        // record.
        EXPECT_EQ(logRows(table, "J"), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE BAZE = :B AND ISN_BAZE = :I", {{"B", table}, {"I", copy}}), 1);

        // edit: "L" with the key; the creator stays
        ed->EditKey = key;
        ASSERT_TRUE(ed->prepare());
        nameOf(*ed)->setText("Labots");
        ASSERT_TRUE(ed->trySave()) << prompts.lastMessage().toStdString();
        EXPECT_EQ(ed->EditKey, key);
        EXPECT_EQ(logRows(table, "L"), 1);
        // Saving as user 4 must write ISUSER_EDIT only; ISUSER_NEW still names user 3, who made
        // the row.
        EXPECT_EQ(count(QStringLiteral("SELECT ISUSER_NEW FROM %1 WHERE ISN = :I").arg(table), {{"I", key}}), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT ISUSER_EDIT FROM %1 WHERE ISN = :I").arg(table), {{"I", key}}), 4);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), before + 2);
    }
}

// Semesters are not in this list because their period is checked before the name;
// SemesterChecksRunInTheirOrder covers both.
TEST_F(ClassifierEditors, AnEmptyNameStopsEveryEditorAtTheNameField)
{
    for (const char* t : {"N_USERGROUP", "N_RAJONS", "N_TELPA", "N_PRECE", "N_PAVELES"}) {
        std::unique_ptr<RecordEditor> ed(CreateClassifierEditor(QString::fromLatin1(t), nullptr));
        ed->EditKey = 0;
        ASSERT_TRUE(ed->prepare());
        // Emptied for each editor, so that the message read below cannot be one left by the table
        // before.
        prompts.messages.clear();
        EXPECT_FALSE(ed->trySave()) << t;
        EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts nosaukums !!!") << t;
        // The editor is never shown here. focusWidget() still answers, since it gives the child
        // that last asked for the focus within the window.
        EXPECT_EQ(ed->focusWidget(), nameOf(*ed)) << t;
    }
    // A refused save leaves no log row either, whichever editor it was.
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS"), 0);
}

// Each of the three editors is checked for what it offers at first and for how the choice reaches
// its column.
TEST_F(ClassifierEditors, FeeItemsAndDistrictsOfferTheirFixedLists)
{
    Tn_prece fee;
    fee.EditKey = 0;
    ASSERT_TRUE(fee.prepare());
    auto* vat = fee.findChild<QComboBox*>("NODOKLIS");
    EXPECT_EQ(vat->currentText(), "22");
    // The rate can only be picked from the seven entries. On such a box setCurrentText() selects a
    // matching entry and does nothing without one, so "12" below has to be in the list.
    EXPECT_FALSE(vat->isEditable());
    EXPECT_EQ(vat->count(), 7);
    // The price starts empty and not as 0, so the user has to give one.
    EXPECT_TRUE(fee.findChild<QLineEdit*>("PARDCENA1")->text().isEmpty());
    EXPECT_EQ(nameOf(fee)->maxLength(), 60);
    nameOf(fee)->setText("Studiju maksa");
    vat->setCurrentText("12");
    // A decimal comma is accepted and the value is stored as the number 99.9.
    fee.findChild<QLineEdit*>("PARDCENA1")->setText("99,9");
    ASSERT_TRUE(fee.trySave());
    EXPECT_DOUBLE_EQ(scalar("SELECT PARDCENA1 FROM N_PRECE WHERE ISN = :I", {{"I", fee.EditKey}}).toDouble(), 99.9);
    EXPECT_EQ(count("SELECT NODOKLIS FROM N_PRECE WHERE ISN = :I", {{"I", fee.EditKey}}), 12);

    Tn_rajons district;
    district.EditKey = 0;
    ASSERT_TRUE(district.prepare());
    auto* stat = district.findChild<QComboBox*>("STAT_2400_1");
    // The fourteen codes run from 13001 to 13014 without a gap, so the entry at index i is 13001 +
    // i.
    EXPECT_EQ(stat->count(), 14);
    EXPECT_EQ(stat->itemText(0), "13001");
    EXPECT_EQ(stat->itemText(13), "13014");
    EXPECT_FALSE(stat->isEditable());
    nameOf(district)->setText("Ogre");
    ASSERT_TRUE(district.trySave());
    // Nothing was chosen, so the column has no value; the first code, 13001, must not slip in as a
    // default.
    EXPECT_FALSE(scalar("SELECT STAT_2400_1 FROM N_RAJONS WHERE ISN = :I", {{"I", district.EditKey}}).isValid());
    district.EditKey = district.EditKey;
    // EditKey already holds the key from the save above, so this opens the same district for
    // editing and not another new one.
    ASSERT_TRUE(district.prepare());
    // Index 4 is the fifth code: 13001 + 4 = 13005.
    stat->setCurrentIndex(4);
    ASSERT_TRUE(district.trySave());
    EXPECT_EQ(scalar("SELECT STAT_2400_1 FROM N_RAJONS WHERE ISN = :I", {{"I", district.EditKey}}).toString(), "13005");

    Tn_telpa room;
    room.EditKey = 0;
    ASSERT_TRUE(room.prepare());
    nameOf(room)->setText("Aula");
    // The line break is part of the text and has to come back from the database unchanged.
    room.findChild<QPlainTextEdit*>("APRAKSTS")->setPlainText("Lielā zāle\n120 vietas");
    ASSERT_TRUE(room.trySave());
    EXPECT_EQ(scalar("SELECT APRAKSTS FROM N_TELPA WHERE ISN = :I", {{"I", room.EditKey}}).toString(), "Lielā zāle\n120 vietas");
}

// Each case fills one field more than the one before, so the refusal moves on by one check:
// period, name, number, study year, programme. A check put in another place would answer with the
// wrong message in at least one case.
TEST_F(ClassifierEditors, SemesterChecksRunInTheirOrder)
{
    Tn_semestri ed;
    auto* from = ed.findChild<kv::ui::DateField*>("DatNo");
    auto* to = ed.findChild<kv::ui::DateField*>("DatLidz");
    auto* number = ed.findChild<QComboBox*>("SEMESTRIS");
    auto* year = ed.findChild<QComboBox*>("MACIBU_GADS");
    auto* programme = ed.findChild<QComboBox*>("ISSTUDPROGR");
    struct Case {
        // True makes the semester end on 31 August 2024, the day before it starts.
        bool badPeriod;
        const char* name;
        // "0" passes as a number: only an empty field counts as not entered.
        const char* number;
        const char* year;
        int programme; // -1: none chosen, else an item index by key
        const char* message; // empty: saved
        // The field the refusal must lead the user to. It is not compared for the saved case, so
        // null is enough there.
        QWidget* focus;
    } cases[] = {
        {true, "", "", "", -1, "Nav korekti semestra laika periodi !!!", from},
        {false, "", "", "", -1, "Nav ievadīts nosaukums !!!", nameOf(ed)},
        {false, "Rudens", "", "", -1, "Nav ievadīts semestris !!!", number},
        {false, "Rudens", "0", "", -1, "Nav ievadīts mācību gads !!!", year},
        {false, "Rudens", "0", "2030/2031", -1, "Nav izvēlēta studiju programma !!!", programme},
        {false, "Rudens", "0", "2030/2031", 1, "", nullptr}, // the placeholder programme is a choice
    };
    for (const Case& c : cases) {
        // Every case begins as a new record in the same editor; all the fields the checks look at
        // are then set again, so nothing from the case before counts.
        ed.EditKey = 0;
        ASSERT_TRUE(ed.prepare());
        from->setDate(QDate(2024, 9, 1));
        to->setDate(c.badPeriod ? QDate(2024, 8, 31) : QDate(2024, 9, 1)); // one day is a period
        nameOf(ed)->setText(QString::fromUtf8(c.name));
        number->setEditText(QString::fromLatin1(c.number));
        year->setEditText(QString::fromLatin1(c.year));
        // An index of -1 leaves the box without a chosen entry, while findData() turns the
        // placeholder's key 1 into its index.
        programme->setCurrentIndex(c.programme < 0 ? -1 : programme->findData(c.programme));
        prompts.messages.clear();
        const bool saved = ed.trySave();
        // An empty message marks the case that must be saved, so both outcomes are checked by one
        // comparison.
        EXPECT_EQ(saved, QString::fromUtf8(c.message).isEmpty()) << c.message;
        if (!saved) {
            EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
            EXPECT_EQ(ed.focusWidget(), c.focus) << c.message;
        }
    }
    // Only the last case was saved, so EditKey now names its row.
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(),
        "SELECT SEMESTRIS, MACIBU_GADS, DATUMS_NO, DATUMS_LIDZ, ISSTUDPROGR, VALODA FROM N_SEMESTRI WHERE ISN = :I",
        {{"I", ed.EditKey}});
    EXPECT_EQ(row.value(0, "SEMESTRIS").toInt(), 0);
    EXPECT_EQ(row.value(0, "MACIBU_GADS").toString(), "2030/2031"); // typed, not in the list
    EXPECT_EQ(row.value(0, "DATUMS_NO").toDate(), QDate(2024, 9, 1));
    EXPECT_EQ(row.value(0, "DATUMS_LIDZ").toDate(), QDate(2024, 9, 1));
    EXPECT_EQ(row.value(0, "ISSTUDPROGR").toInt(), 1);
    // The test never touches the language; "LV" is what the editor gives a new semester.
    EXPECT_EQ(row.value(0, "VALODA").toString(), "LV");
}

// The dates are typed after a click, with and without dots; a text that is
// no date is refused, never stored as today or as nothing.
TEST_F(ClassifierEditors, SemesterDatesTypedAfterAClickAreStored)
{
    Tn_semestri ed;
    ed.EditKey = 0;
    ASSERT_TRUE(ed.prepare());
    // The window is shown because simulated clicks and keys are meant for a visible widget.
    ed.show();
    auto* from = ed.findChild<kv::ui::DateField*>("DatNo");
    auto* to = ed.findChild<kv::ui::DateField*>("DatLidz");
    // The order matters: a click puts the cursor into the text and drops any selection, so all the
    // text is selected after it and the keys then replace the whole date.
    const auto typeInto = [](kv::ui::DateField* field, const char* text) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 3, field->height() / 2));
        field->selectAll();
        QTest::keyClicks(field, text);
    };
    // Eight digits are read as day, month and year: 01092023 becomes 1 September 2023. The next
    // line uses dots and a month of one digit.
    typeInto(from, "01092023");
    typeInto(to, "31.1.2024");
    nameOf(ed)->setText("Rudens");
    ed.findChild<QComboBox*>("SEMESTRIS")->setEditText("1");
    ed.findChild<QComboBox*>("MACIBU_GADS")->setEditText("2023/2024");
    auto* programme = ed.findChild<QComboBox*>("ISSTUDPROGR");
    programme->setCurrentIndex(programme->findData(1));

    // a text that is no date is refused by the date field itself, as everywhere
    typeInto(to, "31.02.2024");
    // February has no 31st day, so the save is refused although every other field is filled
    // properly.
    EXPECT_FALSE(ed.trySave());
    EXPECT_EQ(prompts.lastMessage(), "Nav korekts datums !!!");
    // The refusal keeps the other input, so typing a proper date is enough for the next save to
    // succeed.
    typeInto(to, "31.1.2024");
    ASSERT_TRUE(ed.trySave()) << prompts.lastMessage().toStdString();
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(),
        "SELECT DATUMS_NO, DATUMS_LIDZ FROM N_SEMESTRI WHERE ISN = :I", {{"I", ed.EditKey}});
    EXPECT_EQ(row.value(0, "DATUMS_NO").toDate(), QDate(2023, 9, 1));
    EXPECT_EQ(row.value(0, "DATUMS_LIDZ").toDate(), QDate(2024, 1, 31));
}

// The study year changes on 1 September: 31 August 2025 still belongs to 2024/2025 and the next
// day to 2025/2026. February 2031 belongs to the year that began in 2030.
TEST_F(ClassifierEditors, ANewSemesterStartsOnTodayInTodaysStudyYear)
{
    struct Case {
        QDate today;
        const char* year;
    } cases[] = {{QDate(2025, 8, 31), "2024/2025"}, {QDate(2025, 9, 1), "2025/2026"}, {QDate(2031, 2, 3), "2030/2031"}};
    for (const Case& c : cases) {
        // The clock is fixed before the editor is made, so the day is the case's own whether it is
        // read in the constructor or in prepare().
        kv::clock::setFixed(QDateTime(c.today, QTime(10, 0)));
        EXPECT_EQ(CurrentStudyYear(c.today), c.year);
        Tn_semestri ed;
        ed.EditKey = 0;
        ASSERT_TRUE(ed.prepare());
        EXPECT_EQ(ed.findChild<kv::ui::DateField*>("DatNo")->date(), c.today);
        EXPECT_EQ(ed.findChild<kv::ui::DateField*>("DatLidz")->date(), c.today);
        auto* year = ed.findChild<QComboBox*>("MACIBU_GADS");
        EXPECT_EQ(year->currentText(), c.year);
        // The list starts at 2000/2001 on each of these days, but its end has to reach the current
        // study year, even 2030/2031.
        EXPECT_EQ(year->itemText(0), "2000/2001");
        EXPECT_GE(year->findText(c.year), 0) << c.year;
        EXPECT_EQ(ed.findChild<QComboBox*>("VALODA")->currentText(), "LV");
    }
}

// The semester number's list opens on the semester's own number, or on its
// top when the semester has none or one the list does not hold; never
// scrolled down to its empty entry.
TEST_F(ClassifierEditors, TheSemesterListOpensOnTheSemestersNumber)
{
    // The list's rows match the numbers, so 3 is at row 3 and 11 at row 11. The number 15 is not
    // in the list: its text is still shown, but no row belongs to it.
    const struct {
        int number; // -1: a new semester, no number yet
        const char* shown;
        int row; // the entry chosen; -1: none, the top of the list in view
    } cases[] = {
        {-1, "", -1},
        {3, "3", 3},
        {11, "11", 11},
        {15, "15", -1},
    };
    // One editor serves all four cases, so a choice or a scroll position left over from one would
    // show up in the next.
    Tn_semestri ed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ed.EditKey = c.number < 0 ? 0 : addSemester("2024/2025", c.number, "Rudens", m_programme);
        ASSERT_TRUE(ed.prepare());
        ed.show();
        auto* number = ed.findChild<QComboBox*>("SEMESTRIS");
        EXPECT_EQ(number->currentText(), c.shown);
        // The box can be typed into, so a click in its middle would only place the cursor; five
        // pixels from the right edge is where the arrow opens the list.
        QTest::mouseClick(number, Qt::LeftButton, {}, QPoint(number->width() - 5, number->height() / 2));
        QAbstractItemView* list = number->view();
        ASSERT_TRUE(list->isVisible());
        const QModelIndex current = list->currentIndex();
        // No current entry at all is fine; what must not happen is a current entry whose text is
        // empty.
        EXPECT_FALSE(current.isValid() && current.data().toString().isEmpty()) << "an empty entry chosen";
        if (c.row >= 0) {
            EXPECT_EQ(current.row(), c.row);
        }
        // With no row expected (-1) this takes row 0, so the top of the list must be in view;
        // otherwise it takes the semester's own row.
        const QModelIndex inView = number->model()->index(std::max(c.row, 0), number->modelColumn());
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(inView)));
        // The list is closed before the editor, so the next case opens it afresh.
        number->hidePopup();
        ed.reject();
    }
}

// The source row is written with SQL because the editor has no field for the licence number. The
// copy is saved without touching a field, so every value checked at the end was carried over from
// the source.
TEST_F(ClassifierEditors, ASemesterCopyKeepsWhatTheEditorDoesNotShow)
{
    const int source = insert("INSERT INTO N_SEMESTRI (GNOS, SEMESTRIS, MACIBU_GADS, VALODA, DATUMS_NO, DATUMS_LIDZ, "
                              "ISSTUDPROGR, LICENCES_NR) VALUES ('Rudens', 1, '2023/2024', 'EN', '2023-09-01', '2024-01-31', "
                              ":P, 'L-123') RETURNING ISN",
                              {{"P", m_programme}});
    Tn_semestri ed;
    ed.EditKey = -source;
    ASSERT_TRUE(ed.prepare());
    // A copy keeps the dates of its source; only a new semester starts on today.
    EXPECT_EQ(ed.findChild<kv::ui::DateField*>("DatNo")->date(), QDate(2023, 9, 1));
    EXPECT_EQ(ed.findChild<kv::ui::DateField*>("DatLidz")->date(), QDate(2024, 1, 31));
    ASSERT_TRUE(ed.trySave());
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(),
        "SELECT LICENCES_NR, VALODA, ISSTUDPROGR, DATUMS_LIDZ FROM N_SEMESTRI WHERE ISN = :I", {{"I", ed.EditKey}});
    EXPECT_EQ(row.value(0, "LICENCES_NR").toString(), "L-123");
    EXPECT_EQ(row.value(0, "VALODA").toString(), "EN");
    EXPECT_EQ(row.value(0, "ISSTUDPROGR").toInt(), m_programme);
    EXPECT_EQ(row.value(0, "DATUMS_LIDZ").toDate(), QDate(2024, 1, 31));
}

// A flag has three states in its column: "T" when ticked, "F" when ticked and then cleared, and no
// value when the box was never touched.
TEST_F(ClassifierEditors, OrderKindFlagsAreStoredAsTickedClearedOrUntouched)
{
    Tn_pavele ed;
    ed.EditKey = 0;
    ASSERT_TRUE(ed.prepare());
    nameOf(ed)->setText("Pārcelt uz nākamo kursu");
    ed.findChild<QLineEdit*>("NR_PREFIX")->setText("P-");
    ed.findChild<QLineEdit*>("NR_COUNTER")->setText("17");
    ed.findChild<QCheckBox*>("MAINA_KURSS")->click();           // ticked
    ed.findChild<QCheckBox*>("MAINA_GRUPA")->click();           // ticked …
    ed.findChild<QCheckBox*>("MAINA_GRUPA")->click();           // … and cleared
    ed.findChild<QCheckBox*>("DBCheckBox1")->click();           // VIIS_P_26
    ASSERT_TRUE(ed.trySave());
    const int key = ed.EditKey;
    const auto row = kv::db::Query::select(kv::core::sessionTransaction(), "SELECT * FROM N_PAVELES WHERE ISN = :I", {{"I", key}});
    EXPECT_EQ(row.value(0, "MAINA_KURSS").toString(), "T");
    EXPECT_EQ(row.value(0, "MAINA_GRUPA").toString(), "F");
    EXPECT_EQ(row.value(0, "VIIS_P_26").toString(), "T");
    EXPECT_EQ(row.value(0, "NR_PREFIX").toString(), "P-");
    EXPECT_EQ(row.value(0, "NR_COUNTER").toInt(), 17);
    // Counts the listed flags without a value. There are 17 names, so a single untouched flag
    // stored as "F" would give 16.
    int empty = 0;
    for (const char* c : {"MAINA_DATUMS", "MAINA_UZVARDS", "MAINA_PROGR", "MAINA_DIPL_TEMA", "MAINA_SEMESTRIS",
                          "MAINA_MAC_GADS", "MAINA_DIPL_VAD", "MAINA_DIPL_RECENZ", "IMATRIKULACIJA", "EXMATRIKULACIJA",
                          "AKADEMATVALIN_UZ", "AKADEMATVALIN_NO", "PROGRAMMASMAINA", "DIPLOMD_TEMA_UZ",
                          "MAINA_VEIDU_FINANS", "IESKAITISANAPARCELSANA", "VALSTSFINANSEJUMS"})
        empty += row.value(0, QString::fromLatin1(c)).isValid() ? 0 : 1;
    EXPECT_EQ(empty, 17); // never touched: no value, not "F"

    // a copy carries the code the editor does not show, and every flag
    exec("UPDATE N_PAVELES SET KODS = 'PK7' WHERE ISN = :I", {{"I", key}});
    // The editor is used again, now to copy the row it has just saved.
    ed.EditKey = -key;
    ASSERT_TRUE(ed.prepare());
    EXPECT_TRUE(ed.findChild<QCheckBox*>("MAINA_KURSS")->isChecked());
    ASSERT_TRUE(ed.trySave());
    const auto copy = kv::db::Query::select(kv::core::sessionTransaction(), "SELECT * FROM N_PAVELES WHERE ISN = :I",
                                            {{"I", ed.EditKey}});
    EXPECT_EQ(copy.value(0, "KODS").toString(), "PK7");
    // The copy keeps "F" and no value apart: MAINA_GRUPA was cleared and stays "F", while
    // MAINA_DATUMS was never touched and stays empty.
    EXPECT_EQ(copy.value(0, "MAINA_GRUPA").toString(), "F");
    EXPECT_FALSE(copy.value(0, "MAINA_DATUMS").isValid());
}

} // namespace

// A fee item's price is money: it goes through the one amount reader with
// two decimals. "nan" and the like, an empty price and a third decimal are
// refused with the field's name (never taken as 0 or rounded); a price
// shown rounded keeps its exact value when only another field is changed,
// and is stored as typed once typed over.
TEST_F(ClassifierEditors, FeeItemPriceIsReadExactly)
{
    Tn_prece fee;
    fee.EditKey = 0;
    ASSERT_TRUE(fee.prepare());
    nameOf(fee)->setText("Kopmītne");
    auto* price = fee.findChild<QLineEdit*>("PARDCENA1");
    // Each text is paired with a part of the message it must bring. A space does not group
    // thousands and neither does a dot: "1.234" is refused for its three decimals and not taken as
    // 1234.
    const struct {
        const char* typed;
        const char* reason;
    } refused[] = {
        {"nan", "nav skaitlis"},
        {"inf", "nav skaitlis"},
        {"1e5", "nav skaitlis"},
        {"12 000", "nav skaitlis"},
        {"20000000000", "pārāk daudz ciparu"},
        {"123,456789", "ne vairāk kā 2"},
        {"1.234", "ne vairāk kā 2"},
        {"", "nav norādīts skaitlis"},
    };
    // The same unsaved record is tried each time with only the price changed, so the price alone
    // decides the refusal.
    for (const auto& c : refused) {
        price->setText(c.typed);
        EXPECT_FALSE(fee.trySave()) << c.typed;
        EXPECT_TRUE(prompts.lastMessage().startsWith("Cena ar nodokli: ")) << prompts.lastMessage().toStdString();
        EXPECT_TRUE(prompts.lastMessage().contains(QString::fromUtf8(c.reason))) << prompts.lastMessage().toStdString();
    }
    // None of the eight refused attempts may have left a row; the name identifies any that did.
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PRECE WHERE GNOS = 'Kopmītne'"), 0);
    price->setText("123,45");
    ASSERT_TRUE(fee.trySave());
    const int key = fee.EditKey;
    // The price is compared inside the database, so reading it out as a floating-point number
    // cannot hide a small difference.
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PRECE WHERE ISN = :I AND PARDCENA1 = 123.45", {{"I", key}}), 1);

    // a price with more digits than it shows, as an older row can hold
    exec("UPDATE N_PRECE SET PARDCENA1 = 123.456789 WHERE ISN = :I", {{"I", key}});
    // A second editor loads the changed row, as the first one still holds the price it saved.
    Tn_prece edit;
    edit.EditKey = key;
    ASSERT_TRUE(edit.prepare());
    edit.show();
    auto* shown = edit.findChild<QLineEdit*>("PARDCENA1");
    // The editor shows two decimals with the workstation's own decimal point, so 123.456789
    // appears as 123,46 or 123.46.
    const QString text = QStringLiteral("123") + kv::core::WorkstationDecimalPoint() + "46";
    EXPECT_EQ(shown->text(), text);
    // Only the name changes. Writing back the shown text would turn 123.456789 into 123.46, so an
    // untouched price must keep its stored value.
    nameOf(edit)->setText("Kopmītne (2)");
    ASSERT_TRUE(edit.trySave());
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PRECE WHERE ISN = :I AND PARDCENA1 = 123.456789", {{"I", key}}), 1);
    // typed over as it shows: that is the price now
    ASSERT_TRUE(edit.prepare());
    // The same text is typed over itself with key presses. Comparing the texts before and after
    // would find no change, so the editor has to notice the typing itself.
    shown->selectAll();
    QTest::keyClicks(shown, text);
    EXPECT_EQ(shown->text(), text);
    ASSERT_TRUE(edit.trySave());
    // The rounded price is now what the user typed, and it replaces the longer value.
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PRECE WHERE ISN = :I AND PARDCENA1 = 123.46", {{"I", key}}), 1);
}
