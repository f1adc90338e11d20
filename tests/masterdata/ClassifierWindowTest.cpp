// The classifier window on each of its six tables: what it lists and how,
// the right it asks, the placeholder row, deletes and the fee-item picker.
#include "MasterDataFixture.h"

#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/ui/RecordEditor.h"
#include "masterdata/FeeItemPicker.h"
#include "masterdata/RegisterMasterData.h"
#include "masterdata/TKlasifikators.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv::masterdata;
using kv::test::onModal;

namespace {

// Runs the classifier window against rows put straight into the database. A test picks the table
// with setTableName(), sets the user's rights where they matter, shows the window, and reads the
// grid, the actions and the prompts. Calls that ask a question or open a dialog do not return
// until it is answered, so the answer is queued, or the onModal() handler set, before the call.
// The grid's row keys link what is listed with what is stored.
class ClassifierWindow : public kv::test::MasterDataTest {
protected:
    QStringList headers(const TKlasifikators& w) const
    {
        QStringList h;
        for (int i = 0; i < w.grid()->rows()->columnCount(); ++i)
            h << w.grid()->rows()->headerData(i, Qt::Horizontal).toString();
        return h;
    }
    // The keys come in the order the rows are shown, so comparing the whole list checks the
    // sorting as well as the contents.
    QList<int> listedKeys(const TKlasifikators& w) const
    {
        QList<int> keys;
        for (int r = 0; r < w.grid()->count(); ++r)
            keys << w.grid()->rows()->keyOf(w.grid()->rows()->index(r, 0));
        return keys;
    }
};

// One window goes through all six tables, so a caption, column or right kept from the table before
// would fail the next case.
TEST_F(ClassifierWindow, EachTableHasItsCaptionRightColumnsAndOrder)
{
    // one row besides the placeholder in each table; order kind 1 is an ordinary kind
    exec("INSERT INTO N_USERGROUP (GNOS) VALUES ('Grāmatvedība')");
    exec("INSERT INTO N_RAJONS (GNOS) VALUES ('Ādaži')");
    exec("INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES ('Studiju maksa', 1200.5, 21)");
    exec("INSERT INTO N_TELPA (GNOS) VALUES ('101')");
    // The key is given as 1 on purpose: in the other tables that key is the placeholder and
    // hidden, while here it has to be listed.
    exec("INSERT INTO N_PAVELES (ISN, GNOS) VALUES (1, 'Imatrikulēt')");
    exec("INSERT INTO N_PAVELES (GNOS) VALUES ('Eksmatrikulēt')");
    addSemester("2021/2022", 1, "Rudens");
    struct Case {
        const char* table;
        const char* caption;
        // The number of the right; with "_TTTT" added it becomes the one right the test user
        // holds, such as "26_TTTT" for fee items.
        const char* right;
        QStringList headers;
        int listed;
        bool placeholderListed;
    } cases[] = {
        {"N_USERGROUP", "Lietotāju grupas", "02", {"Nosaukums"}, 1, false},
        {"N_RAJONS", "Novadu/Pagastu saraksts", "15", {"Nosaukums"}, 1, false},
        {"N_PRECE", "Mācību maksu saraksts", "26", {"Nosaukums", "Cena", "PVN"}, 1, false},
        {"N_TELPA", "Lekciju/Nodarbību telpas", "34", {"Nosaukums"}, 1, false},
        {"N_PAVELES", "Rīkojumu formulējumi", "39", {"Nosaukums"}, 2, true},
        {"N_SEMESTRI", "Semestru saraksts", "43", {"Nosaukums", "Semestris", "Mācību gads"}, 1, false},
    };
    TKlasifikators w;
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        ASSERT_TRUE(w.setTableName(table));
        // a user holding only this table's right may do everything here, and nothing on another table
        asUser(QString::fromLatin1(c.right) + "_TTTT");
        w.show();
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(headers(w), c.headers) << c.table;
        EXPECT_EQ(w.grid()->count(), c.listed) << c.table;
        EXPECT_EQ(listedKeys(w).contains(1), c.placeholderListed) << c.table;
        EXPECT_TRUE(w.newAction()->isEnabled()) << c.table;
        EXPECT_TRUE(w.editAction()->isEnabled()) << c.table;
        EXPECT_TRUE(w.deleteAction()->isEnabled()) << c.table;
        w.hide();
        // The four flags stay the same and only the number differs, so it is the number that must
        // disable the three actions.
        asUser("00_TTTT");
        w.show();
        EXPECT_FALSE(w.newAction()->isEnabled()) << c.table;
        EXPECT_FALSE(w.editAction()->isEnabled()) << c.table;
        EXPECT_FALSE(w.deleteAction()->isEnabled()) << c.table;
        w.hide();
    }
    // The user still holds nothing but right 00, and the rows are listed all the same: the right
    // governs the actions, not the reading.
    ASSERT_TRUE(w.setTableName("N_PRECE"));
    w.show();
    // The price 1200.5 is shown with two decimals; column 1 is the price and column 2 the VAT
    // rate.
    EXPECT_EQ(w.grid()->rows()->data(w.grid()->rows()->index(0, 1)).toString(), "1200.50");
    EXPECT_EQ(w.grid()->rows()->data(w.grid()->rows()->index(0, 2)).toString(), "21");
}

// A refused name returns false and leaves the table chosen before in place. The whole text has to
// match, so one that merely begins with a permitted name is refused too.
TEST_F(ClassifierWindow, OnlyTheFixedTablesReachTheWindow)
{
    TKlasifikators w;
    ASSERT_TRUE(w.setTableName("N_RAJONS"));
    EXPECT_FALSE(w.setTableName("N_USER"));
    EXPECT_FALSE(w.setTableName("N_RAJONS WHERE 1=1; DELETE FROM N_USER"));
    EXPECT_EQ(w.TableName(), "N_RAJONS");
}

// The order is study year downwards, then semester number and name upwards. In 2022/2023 that
// gives Augusts and Rudens (number 1) before Pavasaris (number 2), and then 2021/2022 follows. The
// rows are added in another order, so sorting by key would fail.
TEST_F(ClassifierWindow, SemestersListTheLatestStudyYearFirst)
{
    const int a = addSemester("2021/2022", 2, "B");
    const int b = addSemester("2022/2023", 2, "Pavasaris");
    const int c = addSemester("2022/2023", 1, "Rudens");
    const int d = addSemester("2021/2022", 1, "A");
    const int e = addSemester("2022/2023", 1, "Augusts");
    TKlasifikators w;
    w.setTableName("N_SEMESTRI");
    w.show();
    EXPECT_EQ(listedKeys(w), (QList<int>{e, c, b, d, a}));
}

TEST_F(ClassifierWindow, ThePlaceholderIsHiddenOrProtected)
{
    const int district = insert("INSERT INTO N_RAJONS (GNOS) VALUES ('Bauska') RETURNING ISN");
    exec("INSERT INTO N_PAVELES (ISN, GNOS) VALUES (1, 'Imatrikulēt')");
    TKlasifikators w;
    w.setTableName("N_RAJONS");
    w.show();
    // The district with key 1 is left out, so the list holds only the row added here.
    EXPECT_EQ(listedKeys(w), QList<int>{district});

    // The window is already visible, so changing the table must refill the list by itself.
    w.setTableName("N_PAVELES");
    EXPECT_EQ(listedKeys(w), QList<int>{1});
    // key 1 of the order kinds is edited like any other
    onModal([](QWidget* ed) {
        ed->findChild<QLineEdit*>("GNOS")->setText("Imatrikulēt studentu");
        QTest::mouseClick(ed->findChild<QPushButton*>("btSave"), Qt::LeftButton);
    });
    w.editRecord();
    EXPECT_EQ(scalar("SELECT GNOS FROM N_PAVELES WHERE ISN = 1").toString(), "Imatrikulēt studentu");
    // After the edit the window still stands on the same row, which is the one the delete below is
    // aimed at.
    EXPECT_EQ(w.CurrentIsn, 1);
    // but never deleted
    w.deleteRecord();
    // The refusal comes before the question whether to delete, so no answer is queued and no
    // question may have been asked.
    EXPECT_EQ(prompts.lastMessage(), "Šis ir sistēmas parametrs, dzēst nedrīkst !!!");
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_PAVELES"), 1);
}

TEST_F(ClassifierWindow, DeletesLogOnceAndReferencedRowsStay)
{
    const int used = insert("INSERT INTO N_USERGROUP (GNOS) VALUES ('Lietvedība') RETURNING ISN");
    const int free = insert("INSERT INTO N_USERGROUP (GNOS) VALUES ('Tukša') RETURNING ISN");
    // This user belongs to the first group, and that reference is what has to block its deletion.
    exec("INSERT INTO N_USER (GNOS, ISUSERGROUP) VALUES ('x', :G)", {{"G", used}});
    TKlasifikators w;
    w.setTableName("N_USERGROUP");
    w.show();

    ASSERT_TRUE(w.grid()->selectKey(used));
    // Queued before the call because deleteRecord() asks its question while it runs.
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    w.deleteRecord();
    EXPECT_EQ(prompts.questions.last(), "Vai tiešām vēlaties dzēst Lietvedība ?");
    // Only the beginning is compared, so whatever follows about the linked rows is left open.
    EXPECT_TRUE(prompts.lastMessage().startsWith("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! \n\nGrupai ir lietotāji"))
        << prompts.lastMessage().toStdString();
    // The refused delete must not be logged, and the cursor stays on the group that was kept.
    EXPECT_EQ(logRows("N_USERGROUP", "D"), 0);
    EXPECT_EQ(w.grid()->currentKey(), used);

    ASSERT_TRUE(w.grid()->selectKey(free));
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    w.deleteRecord();
    EXPECT_EQ(count("SELECT COUNT(*) FROM N_USERGROUP WHERE ISN = :I", {{"I", free}}), 0);
    // count() reads the logged key here; the refused delete wrote no "D" row, so the only one
    // belongs to the deleted group.
    EXPECT_EQ(count("SELECT ISN_BAZE FROM O_OPERACIJAS WHERE TAUSTINS = 'D'"), free);
    // The log keeps the name too, so the entry can still be understood once the row is gone.
    EXPECT_EQ(scalar("SELECT NUMURS FROM O_OPERACIJAS WHERE TAUSTINS = 'D'").toString(), "Tukša");
    EXPECT_EQ(w.grid()->count(), 1);
}

TEST_F(ClassifierWindow, TheFeeItemPickerReturnsTheChoiceOrNothing)
{
    // The registry is one object for the whole process, so it is emptied before this test
    // registers its windows and again at the end.
    kv::core::Registry::instance().clear();
    RegisterMasterDataWindows(kv::core::Registry::instance());
    // A first item is added so that the wanted one is not the only row, and getting its key back
    // means the selection was followed.
    insert("INSERT INTO N_PRECE (GNOS) VALUES ('Maksa A') RETURNING ISN");
    const int b = insert("INSERT INTO N_PRECE (GNOS) VALUES ('Maksa B') RETURNING ISN");
    auto choose = [b](QWidget* dialog) {
        auto* w = qobject_cast<TKlasifikators*>(dialog);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->TableName(), "N_PRECE");
        w->grid()->selectKey(b);
        // Return on the grid takes the current row as the choice and closes the picker, which lets
        // PickFeeItem() return.
        QTest::keyClick(w->grid(), Qt::Key_Return);
    };
    onModal(choose);
    EXPECT_EQ(PickFeeItem(nullptr, 0), b);

    // closed without a choice: nothing, and the list stood on the earlier choice
    int shownOn = 0;
    onModal([&shownOn](QWidget* dialog) {
        auto* w = qobject_cast<TKlasifikators*>(dialog);
        shownOn = w->grid()->currentKey();
        w->closeAction()->trigger();
    });
    // Closing gives 0 even though an earlier choice was passed in; that key only decides where the
    // list stands at first.
    EXPECT_EQ(PickFeeItem(nullptr, b), 0);
    EXPECT_EQ(shownOn, b);

    // while the shared window is open from the menu on districts, a second one picks
    QWidget* shared = kv::core::Registry::instance().openWindow(kv::ids::Classifier, nullptr, {{"TableName", "N_RAJONS"}});
    // Kept only to compare addresses afterwards; the dialog may be gone once PickFeeItem() has
    // returned, so it is not used through this pointer.
    QWidget* picker = nullptr;
    onModal([&picker, choose](QWidget* dialog) {
        picker = dialog;
        choose(dialog);
    });
    EXPECT_EQ(PickFeeItem(nullptr, 0), b);
    EXPECT_NE(picker, shared);
    // The pick must leave the open window as it was: still visible and still on districts, not
    // switched to fee items.
    EXPECT_EQ(qobject_cast<TKlasifikators*>(shared)->TableName(), "N_RAJONS");
    EXPECT_TRUE(shared->isVisible());
    kv::core::Registry::instance().clear();
}

} // namespace
