// The master-data windows as a user meets them: opened from the main
// window's menu, a row created, edited, copied and deleted; a user with only
// the view right sees the buttons closed.
#include "MasterDataFixture.h"

#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/windows/TMainForm.h"
#include "masterdata/RegisterMasterData.h"
#include "masterdata/TKlasifikators.h"
#include "masterdata/TPasniedzejiKlasif.h"
#include "masterdata/TStudprogrKurssTema.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv::masterdata;
using kv::test::onModal;

namespace {

// The registry is one object for the whole process, so every test fills it anew and leaves it
// empty for the next.
class FromTheMenu : public kv::test::MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // Emptied before registering, so that nothing an earlier test left there stays beside the
        // new entries.
        kv::core::Registry::instance().clear();
        RegisterMasterDataWindows(kv::core::Registry::instance());
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the registry is emptied while the database is still there.
        kv::core::Registry::instance().clear();
        MasterDataTest::TearDown();
    }
    // Asked for the same id twice, the registry hands out the same window. The tests use this to
    // reach the window the menu has just opened.
    static QWidget* window(const char* id)
    {
        return kv::core::Registry::instance().window(QString::fromLatin1(id), nullptr);
    }
};

// The field and the button are found by object name, so this fits every editor that calls them
// GNOS and btSave and needs nothing but a name to save.
void saveWithName(QWidget* editor, const QString& name)
{
    editor->findChild<QLineEdit*>("GNOS")->setText(name);
    QTest::mouseClick(editor->findChild<QPushButton*>("btSave"), Qt::LeftButton);
}

TEST_F(FromTheMenu, ADistrictIsCreatedEditedCopiedAndDeleted)
{
    kv::core::TMainForm main;
    main.ApplyUserRights();
    ASSERT_TRUE(main.control("Rajoni1")->isEnabled());
    main.choose("Rajoni1");
    auto* w = qobject_cast<TKlasifikators*>(window(kv::ids::Classifier));
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Novadu/Pagastu saraksts");

    // What happens in the editor is arranged before the action is triggered, because trigger()
    // comes back only when the modal editor has closed. After it the grid can be read at once.
    onModal([](QWidget* ed) { saveWithName(ed, "Ādaži"); });
    w->newAction()->trigger();
    const int key = w->grid()->currentKey();
    EXPECT_EQ(w->grid()->currentValue("GNOS").toString(), "Ādaži");

    // Editing keeps the key and changes only the name, while the copy further down must get a key
    // of its own.
    onModal([](QWidget* ed) { saveWithName(ed, "Ādažu novads"); });
    w->editAction()->trigger();
    EXPECT_EQ(w->grid()->currentKey(), key);
    EXPECT_EQ(w->grid()->currentValue("GNOS").toString(), "Ādažu novads");

    onModal([](QWidget* ed) { saveWithName(ed, "Carnikava"); });
    w->copyAction()->trigger();
    const int copy = w->grid()->currentKey();
    EXPECT_NE(copy, key);
    EXPECT_EQ(w->grid()->count(), 2);

    // The answer waits in the queue for the question that the delete asks.
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    w->deleteAction()->trigger();
    EXPECT_EQ(w->grid()->count(), 1);
    // The copy was the current row and is the one deleted, so the original becomes current again.
    EXPECT_EQ(w->grid()->currentKey(), key);
    // Two rows under "J", for the new district and for its copy, one under "L" for the edit and
    // one under "D" for the delete.
    EXPECT_EQ(logRows("N_RAJONS", "J"), 2);
    EXPECT_EQ(logRows("N_RAJONS", "L"), 1);
    EXPECT_EQ(logRows("N_RAJONS", "D"), 1);

    // the same window serves the semesters next
    w->hide();
    // The pointer is still the same, so the table name and the title left from the districts have
    // to be replaced when the window is filled again.
    main.choose("Semestri1");
    EXPECT_EQ(qobject_cast<TKlasifikators*>(window(kv::ids::Classifier)), w);
    EXPECT_EQ(w->TableName(), "N_SEMESTRI");
    EXPECT_EQ(w->windowTitle(), "Semestru saraksts");
}

TEST_F(FromTheMenu, TeachersAndProgrammesOpenFromTheirItems)
{
    kv::core::TMainForm main;
    main.ApplyUserRights();
    main.choose("Pasniedzji1");
    auto* teachers = qobject_cast<TPasniedzejiKlasif*>(window(kv::ids::Teachers));
    ASSERT_TRUE(teachers && teachers->isVisible());
    // The card refuses a teacher without a first name or a surname, so both are filled before the
    // click.
    onModal([](QWidget* card) {
        card->findChild<QLineEdit*>("VARDS")->setText("Laura");
        card->findChild<QLineEdit*>("UZVARDS")->setText("Egle");
        QTest::mouseClick(card->findChild<QPushButton*>("btSave"), Qt::LeftButton);
    });
    teachers->newAction()->trigger();
    EXPECT_EQ(teachers->grid()->currentValue("UZVARDS").toString(), "Egle");

    main.choose("Studijuprogrammas1");
    auto* programmes = qobject_cast<TStudprogrKurssTema*>(window(kv::ids::Programmes));
    ASSERT_TRUE(programmes && programmes->isVisible());
    onModal([](QWidget* ed) {
        ed->findChild<QLineEdit*>("GNOS")->setText("Uzņēmējdarbība");
        ed->findChild<QLineEdit*>("INOS")->setText("UD");
        ed->findChild<QLineEdit*>("KLASIFNOS")->setText("Komerczinības");
        QTest::mouseClick(ed->findChild<QPushButton*>("btSave"), Qt::LeftButton);
    });
    programmes->newAction()->trigger();
    EXPECT_EQ(programmes->programmes()->currentValue("GNOS").toString(), "Uzņēmējdarbība");
}

TEST_F(FromTheMenu, AViewerSeesTheButtonsClosed)
{
    // Three groups, each with only the first of its four flags set: the windows open and show
    // their rows, but nothing in them can be changed.
    asUser("15_TFFF04_TFFF00_TFFF");
    kv::core::TMainForm main;
    main.ApplyUserRights();
    EXPECT_FALSE(main.control("Pavles1")->isEnabled()); // no right 39
    main.choose("Rajoni1");
    main.choose("Pasniedzji1");
    main.choose("Studijuprogrammas1");
    auto* classifier = qobject_cast<TKlasifikators*>(window(kv::ids::Classifier));
    auto* teachers = qobject_cast<TPasniedzejiKlasif*>(window(kv::ids::Teachers));
    auto* programmes = qobject_cast<TStudprogrKurssTema*>(window(kv::ids::Programmes));
    ASSERT_TRUE(classifier && teachers && programmes);
    // Inserted behind the open window's back, so the list has to be read again. Without a row the
    // edit action below would have nothing to open.
    addTeacher("Laura", "Egle");
    teachers->refreshList();
    // The teachers' edit action is left out on purpose, since it also serves for viewing and is
    // checked separately.
    for (QAction* a : {classifier->newAction(), classifier->copyAction(), classifier->editAction(), classifier->deleteAction(),
                       teachers->newAction(), teachers->copyAction(), teachers->deleteAction(), teachers->importAction(),
                       programmes->newAction(), programmes->copyAction(), programmes->editAction(), programmes->deleteAction()})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // viewing a teacher is open, saving is not
    EXPECT_TRUE(teachers->editAction()->isEnabled());
    // Starts as true, so the check at the end also fails when the card never opens.
    bool saveEnabled = true;
    onModal([&saveEnabled](QWidget* card) {
        saveEnabled = card->findChild<QPushButton*>("btSave")->isEnabled();
        // The card has to be closed here, or trigger() would not return.
        QTest::mouseClick(card->findChild<QPushButton*>("btClose"), Qt::LeftButton);
    });
    teachers->editAction()->trigger();
    EXPECT_FALSE(saveEnabled);
}

} // namespace
