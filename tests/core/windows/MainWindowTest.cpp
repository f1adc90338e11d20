/*
 * Drives the main window and the login dialog against a test database, with the user's answers
 * queued in prompts and the messages read back from it. The fixture puts probe windows in the
 * shared registry, and login() fills in the session data that the dialog would otherwise set.
 * Tests that choose menu items first call login(), then build the form and run startup(). Saved
 * settings are written before the code that reads them runs. The last test uses small district
 * editors and a list of its own to see how ending work treats unsaved entries.
 */
#include "app/Registration.h"
#include "core/Login.h"
#include "core/Session.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/windows/TMainForm.h"
#include "core/windows/TPasswordDlg.h"
#include "core/ui/ListWindow.h"
#include "core/ui/RecordEditor.h"

#include <QLabel>
#include "core/windows/TStartForm.h"
#include "platform/settings/Settings.h"
#include "support/FileBytes.h"
#include "support/HeldDatabase.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <unistd.h>

using namespace kv::core;
using kv::core::TableDef;
using kv::test::DbTest;

namespace {
// Windows registered under two ids, so the test sees built and unbuilt items.
class MainWindow : public DbTest {
protected:
    // The probe windows are registered after RegisterSubsystems, on top of what that call sets up
    // in the same registry.
    void SetUp() override
    {
        DbTest::SetUp();
        kv::app::RegisterSubsystems();
        auto& reg = Registry::instance();
        reg.addWindow(kv::ids::Students, [](QWidget*) {
            auto* w = new QWidget;
            w->setObjectName("StudentsProbe");
            // nearly as wide as the screen, as a list window with many columns
            auto* wide = new QWidget;
            // The minimum size sits on the child, so the window's real width follows from its
            // layout. Placing the window by a size read too early would push it off the screen,
            // which the placement test looks for.
            wide->setMinimumSize(760, 200);
            (new QHBoxLayout(w))->addWidget(wide);
            return w;
        });
        // Several menu items share this window id and differ in the table name they pass. The
        // second callback records that name, so a test can tell which classifier was asked for.
        reg.addWindow(kv::ids::Classifier, [](QWidget*) { return new QWidget; },
                [this](QWidget*, const QVariantMap& args) { tables << args.value("TableName").toString(); });
    }
    void TearDown() override
    {
        // The registry outlives the test, and the classifier callback holds this fixture's
        // pointer. Without clearing, a later use of that callback would write into a destroyed
        // object.
        Registry::instance().clear();
        DbTest::TearDown();
    }
    // Stands in for the login dialog by writing the session data directly. It is called before
    // startup(), whose caption and enabled items are then checked against the name and rights
    // given here.
    void login(const QString& name, const QString& rights)
    {
        auto& s = MainFormDati();
        s.UserName = name;
        s.UserRights = rights;
        s.DatabaseDisplayName = QStringLiteral("GALVENĀ DATU BĀZE");
    }
    // Table names passed to the classifier callback, in the order the items were chosen.
    QStringList tables;
};
} // namespace

TEST_F(MainWindow, AdministratorSeesEveryBuiltItemAndTheCaption)
{
    login("ADMIN", "");
    TStartForm splash;
    TMainForm form(&splash);
    ASSERT_TRUE(form.startup());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kolvara - A ver. 4.00.45.20     Lietotājs : ADMIN     Datu bāze: GALVENĀ DATU BĀZE"));
    for (const char* on : {"Studenti1", "spStudenti", "Rajoni1", "Semestri1", "Beigtdarbu1", "Parsistmu1", "spCancel",
                           "spMimimizet", "Saglabtoaiuplatumudzanalogos1", "Noanketasdatiem1", "Tests1", "RekiniParStudijam1",
                           "DatueksportsuzVIISsistmu1", "DatueksportsuzKontiro1"})
        EXPECT_TRUE(form.control(on)->isEnabled()) << on;
    // the start-up seeded the database
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PAVELES").toInt(), 32);
    EXPECT_EQ(scalar("SELECT ISN FROM N_ISI").toInt(), 10);

    // Shown here so that the later visibility check means something: choosing an item has to hide
    // the splash.
    splash.show();
    form.choose("Rajoni1");
    form.choose("Semestri1");
    EXPECT_EQ(tables, (QStringList{"N_RAJONS", "N_SEMESTRI"}));
    EXPECT_FALSE(splash.isVisible());
    form.choose("Studenti1");
    // The pointer is kept to show that the menu item and the spStudenti button lead to one and the
    // same window, not to a second copy.
    QWidget* first = Registry::instance().window(kv::ids::Students, &form);
    form.choose("spStudenti");
    EXPECT_EQ(Registry::instance().window(kv::ids::Students, &form), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(MainWindow, LimitedUserSeesExactlyWhatTheRightsAllow)
{
    login("ANNA", "15_TFFF03_FTTT43_FFFF");
    TMainForm form;
    ASSERT_TRUE(form.startup());
    EXPECT_TRUE(form.control("Rajoni1")->isEnabled());
    // Both ways to the students must be closed together; a button left enabled would open what the
    // menu item refuses.
    EXPECT_FALSE(form.control("Studenti1")->isEnabled());
    EXPECT_FALSE(form.control("spStudenti")->isEnabled());
    EXPECT_TRUE(form.control("Semestri1")->isEnabled()); // never guarded
    EXPECT_FALSE(form.control("Lietotjugrupas1")->isEnabled());
    EXPECT_FALSE(form.control("Pavles1")->isEnabled());
}

TEST_F(MainWindow, WindowsOpenBelowTheBarAndKeepWhereTheUserPutThem)
{
    login("ADMIN", "");
    TMainForm form;
    ASSERT_TRUE(form.startup());
    // The bar has to be on the screen, since the list's position is compared with its frame.
    form.show();
    form.choose("Studenti1");
    QWidget* list = Registry::instance().window(kv::ids::Students, &form);
    ASSERT_TRUE(list->isVisible());
    // not centred on the thin bar (which would put its top above the screen and under the bar)
    EXPECT_GT(list->frameGeometry().top(), form.frameGeometry().bottom());
    const QRect screen = form.screen()->availableGeometry();
    EXPECT_GE(list->frameGeometry().top(), screen.top());
    // centred by its real width: wholly on the screen
    EXPECT_GE(list->frameGeometry().left(), screen.left());
    EXPECT_LE(list->frameGeometry().right(), screen.right());
    // Hidden and moved as a user might do it. The shift of 40 and 30 makes the new spot differ
    // from the computed one, so placing the window again on reopening would show up.
    list->hide();
    list->move(list->x() + 40, list->y() + 30);
    const QPoint moved = list->pos();
    form.choose("spStudenti");
    EXPECT_EQ(list->pos(), moved);
}

TEST_F(MainWindow, LayoutResetAsksFirst)
{
    login("ADMIN", "");
    // Gives the reset something to delete; the key's presence afterwards tells whether it ran.
    kv::settings::kolvara()->setValue("GridSetup/W.grid", "3|abc");
    TMainForm form;
    ASSERT_TRUE(form.startup());
    // No answer is queued this time, so the question goes without a Yes: the key must stay and no
    // message may claim a deletion.
    form.choose("Saglabtoaiuplatumudzanalogos1");
    // value(0) yields an empty string if nothing was asked, so the check fails cleanly instead of
    // reading past the list's end.
    EXPECT_EQ(prompts.questions.value(0), QStringLiteral("Vai dzēst saglabātos aiļu platumus un logu izmērus ?"));
    EXPECT_TRUE(kv::settings::kolvara()->contains("GridSetup/W.grid"));
    EXPECT_TRUE(prompts.messages.isEmpty());
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    form.choose("Saglabtoaiuplatumudzanalogos1");
    EXPECT_FALSE(kv::settings::kolvara()->contains("GridSetup/W.grid"));
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Aiļu platumu un logu izmēru iestādījumi izdzēsti !!!"));
}

// Settings the program will not use (another user's file, as one root's
// left there): nothing is deleted, and the user is told so and why, never
// that it was done.
TEST_F(MainWindow, LayoutResetOnARefusedFileSaysNothingWasDeleted)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "giving the settings to another user needs root";
    login("ADMIN", "");
    kv::settings::kolvara()->setValue("GridSetup/W.grid", "3|abc");
    TMainForm form;
    ASSERT_TRUE(form.startup());
    const QString file = QDir(kv::settings::root()).filePath("Kolvara.ini");
    const QByteArray before = kv::test::fileBytes(file);
    // Makes sure the setting has reached the file before its owner changes. Otherwise comparing
    // the bytes afterwards would prove nothing.
    ASSERT_TRUE(before.contains("W.grid"));
    // Changes owner and group to 4711, the number the message is later expected to name.
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 4711, 4711), 0);
    // what the program tells of refusals met while the windows go on: this
    // one is the answer to the user's question, said once, there
    QStringList noticed;
    kv::settings::setRefusalTeller([&](const QString& text) { noticed << text; });
    // The teller is global and refers to the local list. The guard is declared after that list and
    // so runs before it is destroyed, however the test ends.
    const auto stopNoticing = qScopeGuard([] { kv::settings::setRefusalTeller({}); });
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    form.choose("Saglabtoaiuplatumudzanalogos1");
    EXPECT_EQ(kv::test::fileBytes(file), before);
    EXPECT_EQ(noticed, QStringList()) << "told twice";
    const QString told = prompts.lastMessage();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Aiļu platumu un logu izmēru iestādījumi netika izdzēsti !!!\n"))) << told.toStdString();
    EXPECT_TRUE(told.contains(file)) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("4711"))) << told.toStdString();
}

TEST_F(MainWindow, FailedStartupIsReportedAndRolledBack)
{
    login("ADMIN", "");
    // The new column must have a value and has no default, so inserting the start-up rows without
    // naming it fails. The table is still empty at this point.
    exec("ALTER TABLE N_PAVELES ADD MUST_HAVE INTEGER NOT NULL");
    TMainForm form;
    EXPECT_FALSE(form.startup());
    EXPECT_FALSE(form.StartupDone);
    EXPECT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_PAVELES").toInt(), 0);
    // A second table is checked as well, because rows written elsewhere by the failed start-up
    // must not remain either.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_TELPA").toInt(), 0);
}

TEST_F(MainWindow, LoginDialogShowsTheDatabaseAndRefusesInTheStatusBar)
{
    // Set before the dialog is built, since the dialog is expected to show this entry's name as
    // soon as it exists.
    kv::settings::kolvara()->setValue(QStringLiteral("Bazes/GALVENĀ DATU BĀZE"), databasePath());
    TPasswordDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Paroles ievads");
    EXPECT_EQ(dlg.cmbDatuBaze->currentText(), QStringLiteral("GALVENĀ DATU BĀZE"));
    EXPECT_EQ(dlg.shLietotajs->text(), "ADMIN");
    dlg.show();
    dlg.shLietotajs->clear();
    // Sent as real key presses, so the field's own handling of typed text runs and the lower-case
    // name comes out in capitals.
    QTest::keyClicks(dlg.shLietotajs, "peteris");
    EXPECT_EQ(dlg.shLietotajs->text(), QStringLiteral("PETERIS"));
    // An unknown user keeps the dialog open with the reason in its status text. The same dialog
    // must then accept ADMIN, so a refusal may not leave it unusable.
    dlg.BtOK->click();
    EXPECT_EQ(dlg.statusText(), QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.LoggedIn);
    dlg.shLietotajs->setText("ADMIN");
    dlg.BtOK->click();
    EXPECT_TRUE(dlg.LoggedIn);
    EXPECT_FALSE(dlg.isVisible());
    // A successful login hands the name over to the session data that the main window uses.
    EXPECT_EQ(MainFormDati().UserName, "ADMIN");
}

TEST_F(MainWindow, CancelAfterAFailedPasswordStillRemembersTheDatabase)
{
    {
        // The block ends the life of this settings object before the dialog is built. Entry A
        // names a file that was not created and B the real test database; they are chosen below as
        // index 0 and 1.
        auto s = kv::settings::kolvara();
        s->setValue(QStringLiteral("Bazes/A"), tempPath("none.fdb"));
        s->setValue(QStringLiteral("Bazes/B"), databasePath());
    }
    addUser("ANNA", "", "parole");
    TPasswordDlg dlg;
    dlg.show();
    // a file that cannot be opened: the message and the server's long text show whole
    dlg.cmbDatuBaze->setCurrentIndex(0);
    dlg.BtOK->click();
    ASSERT_TRUE(dlg.statusText().startsWith(QStringLiteral("Nevaru atvērt datu bāzi !!!\n")));
    const auto* status = dlg.findChild<QLabel*>(QStringLiteral("shStatuss"));
    ASSERT_TRUE(status);
    // Measures the text's height at the label's present width: above two line heights it must be
    // wrapping. The next check then demands that the label really is that tall, so nothing is cut
    // off.
    EXPECT_GT(status->heightForWidth(status->width()), status->fontMetrics().height() * 2);
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    dlg.cmbDatuBaze->setCurrentIndex(1);
    dlg.shLietotajs->setText("ANNA");
    dlg.Password->setText("cita");
    dlg.BtOK->click();
    EXPECT_EQ(dlg.statusText(), QStringLiteral("Nav ievadīta pareiza parole !!!"));
    // Focus is required only if the window is active; where the platform never activates it,
    // hasFocus() would be false for reasons that have nothing to do with the dialog.
    EXPECT_TRUE(dlg.Password->hasFocus() || !dlg.isActiveWindow());
    dlg.BtAtlikt->click();
    EXPECT_FALSE(dlg.LoggedIn);
    // Index 1 is the database chosen last. The first choice was 0, so a value left from that
    // attempt would be noticed.
    EXPECT_EQ(kv::settings::kolvara()->value("Password/LastDBIndex").toInt(), 1);
}

// The dialog stands below the splash, whole on the screen, also once a long
// refusal (a database in a folder every user may write in) has grown it:
// where the splash leaves too little room below it, the dialog moves up.
TEST_F(MainWindow, TheLoginDialogAndItsRefusalStayWholeOnTheScreen)
{
    const QString open = tempPath(QStringLiteral("visiem"));
    ASSERT_TRUE(QDir().mkpath(open));
    // These are Qt's permission flags, with one hex digit each for owner, user, group and others,
    // not an octal mode. 0x7777 therefore grants reading, writing and entering to all of them.
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
    kv::settings::kolvara()->setValue(QStringLiteral("Bazes/Visiem"), open + QStringLiteral("/STUDENTS.FDB"));
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Text for a failed check: the frame's position and size beside the size of the screen, as a
    // bare "false" would not show which edge was crossed.
    const auto where = [&](const QWidget& w) {
        const QRect f = w.frameGeometry();
        return QStringLiteral("%1,%2 %3x%4 on a screen of %5x%6")
            .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).arg(room.width()).arg(room.height()).toStdString();
    };
    // The second splash starts 260 above the last screen row and is 240 high, so its last row lies
    // 21 above the screen's. That is too little for the dialog, which has to move up.
    const struct {
        const char* what;
        int splashTop;
    } cases[] = {{"the splash at the top", room.top()}, {"the splash low on the screen", room.bottom() - 260}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a frame, the geometry set here is also the frame geometry, so the sums below are
        // exact.
        QWidget splash(nullptr, Qt::FramelessWindowHint);
        splash.setGeometry(room.left() + 100, c.splashTop, 400, 240);
        splash.show();
        TPasswordDlg dlg(&splash);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_TRUE(room.contains(dlg.frameGeometry())) << where(dlg);
        // Standing directly below is demanded only where the dialog fits. QRect::bottom() is the
        // last row inside the rectangle, hence the + 1: a splash from 0 with height 240 ends at
        // 239, and the dialog starts at 240.
        if (splash.frameGeometry().bottom() + dlg.frameGeometry().height() <= room.bottom()) {
            EXPECT_EQ(dlg.frameGeometry().top(), splash.frameGeometry().bottom() + 1);
        }
        dlg.cmbDatuBaze->setCurrentIndex(dlg.cmbDatuBaze->findText(QStringLiteral("Visiem")));
        const int before = dlg.frameGeometry().height();
        dlg.BtOK->click();
        // as the user sees it: once what the click left to do is done
        QCoreApplication::processEvents();
        ASSERT_TRUE(dlg.statusText().startsWith(QStringLiteral("Kolvara neatver datu bāzi"))) << dlg.statusText().toStdString();
        // The refusal has to make the dialog clearly taller, or the repeated check that it lies on
        // the screen would test nothing new.
        EXPECT_GT(dlg.frameGeometry().height(), before + 100) << "the refusal did not grow the dialog";
        EXPECT_TRUE(room.contains(dlg.frameGeometry())) << where(dlg);
        dlg.BtAtlikt->click();
    }
}

// Another program holds the database: the dialog tells it in Latvian, and
// the engine's English words are only behind the box's details.
TEST_F(MainWindow, ADatabaseHeldByAnotherProgramIsToldWithTheEnginesWordsInTheDetails)
{
    const QString held = tempPath("held.fdb");
    // Holds the file for as long as this object lives, which is the whole test. Whether it
    // succeeded is asserted first, since an unheld file would lead to a different message.
    const kv::test::HeldDatabase holder(held);
    ASSERT_TRUE(holder.held()) << holder.said().toStdString();
    kv::settings::kolvara()->setValue(QStringLiteral("Bazes/Aizņemta"), held);

    TPasswordDlg dlg;
    dlg.show();
    dlg.cmbDatuBaze->setCurrentIndex(dlg.cmbDatuBaze->findText(QStringLiteral("Aizņemta")));
    dlg.BtOK->click();
    EXPECT_FALSE(dlg.LoggedIn);
    EXPECT_EQ(dlg.statusText(), DatabaseInUseMessage);
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.last().shown, DatabaseInUseMessage);
    // The engine's own wording may appear in the detail, while the shown text above has to equal
    // the Latvian message exactly.
    EXPECT_TRUE(prompts.messages.last().detail.contains(QStringLiteral("lock"))) << prompts.messages.last().detail.toStdString();

}

namespace {

// The list type is spelled out because a bare brace list cannot stand on the left of +. Both
// editors' specs keep a pointer to this table, so it has to outlive them.
const TableDef kDistricts{QStringLiteral("N_RAJONS"),
                          QList<kv::core::ColumnDef>{{"ISN"}, {"KODS", 20}, {"GNOS", 250}} + kv::core::AuditColumns()};

// A record editor left open with a name typed in it.
class DistrictEditor : public kv::ui::RecordEditor {
public:
    // Its spec gives the table and no checks; the refusal of an empty name is tested through
    // DistrictPanel.
    DistrictEditor()
        : RecordEditor(kv::ui::EditorSpec{&kDistricts}, QString(), nullptr)
    {
        auto* f = new QFormLayout(body());
        name = new QLineEdit;
        binder().text(name, "GNOS", 250);
        f->addRow("Nosaukums", name);
    }
    // Belongs to the form through Qt's parent chain once added to the layout; kept here so that
    // the test can type into it.
    QLineEdit* name;
};

// The editor embedded in the list window. Unlike DistrictEditor it has a required name, which
// gives the test a save that is refused.
class DistrictPanel : public kv::ui::RecordEditor {
public:
    explicit DistrictPanel(QWidget* parent)
        : RecordEditor(spec(), QString(), parent)
    {
        auto* f = new QFormLayout(body());
        f->addRow("Nosaukums", textField("GNOS"));
        f->addRow("Kods", textField("KODS"));
    }
    // Static because it is called while the base class is being constructed, before this object's
    // own part exists.
    static kv::ui::EditorSpec spec()
    {
        kv::ui::EditorSpec s{&kDistricts};
        // The function returns true when the entry is wrong, and the sentence beside it is then
        // the reason. An empty GNOS therefore stops the save.
        s.checks = {{"GNOS", "Nav ievadīts nosaukums !!!",
                     [](const kv::core::Record& r) { return kv::ui::IsEmptyValue(r["GNOS"]); }}};
        return s;
    }
};

// A list with its editor in the window, an entry open in it.
class DistrictList : public kv::ui::ListWindow {
public:
    DistrictList()
    {
        Config c;
        c.caption = "Novadi";
        c.closeOnChoice = false;
        setConfig(c);
        setColumns({{"Nosaukums", "GNOS"}});
        panel = new DistrictPanel(this);
        listArea(0)->addWidget(panel);
        // The 0 is the same list index whose area received the panel just above; the two have to
        // agree.
        useEditorPanel({0, panel});
    }
    DistrictPanel* panel;
    // Finds the field by its object name, so it relies on textField() naming the widget after its
    // column. It is null if that name changes.
    QLineEdit* name() const { return panel->findChild<QLineEdit*>("GNOS"); }
    QLineEdit* code() const { return panel->findChild<QLineEdit*>("KODS"); }

protected:
    // Leaves out row 1, the "Nav noteikts" entry, just as the test's own counts do.
    QString listSql(QVariantMap&) const override { return "SELECT ISN, GNOS FROM N_RAJONS WHERE ISN != 1"; }
    // Editing goes through the embedded panel, so there is no separate editor to run here.
    int runEditor(int) override { return 0; }
    kv::ui::DeleteRequest deleteRequest(int) const override { return {}; }
};

} // namespace

// "Beigt darbu" with half-entered records closes every window as its own
// close box would: each asks about its unsaved entry (Yes saves, No
// discards), a window that stays open (its save refused) keeps the program
// running, and nothing is lost without the question.
TEST_F(MainWindow, EndingWorkAsksAboutUnsavedEditsInEveryOpenWindow)
{
    login("ADMIN", "");
    exec("INSERT INTO N_RAJONS (ISN, GNOS) VALUES (1, 'Nav noteikts')");
    using Answer = kv::Prompts::Answer;
    // With Yes, Līvāni and Jēkabpils are both stored and 2 rows are found; with No there are 0. In
    // the third case the program does not end, so its -1 is not compared with anything.
    struct Case {
        const char* what;
        Answer answer;
        const char* inList; // typed into the list's open entry
        bool ends;
        int saved;
    } cases[] = {
        {"Yes saves both and the program ends", Answer::Yes, "Jēkabpils", true, 2},
        {"No drops both and the program ends", Answer::No, "Jēkabpils", true, 0},
        {"a save refused (no name) keeps its window and the program", Answer::Yes, "", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves two saved districts behind, which would falsify the next count.
        // Row 1 stays and is excluded from the counts.
        exec("DELETE FROM N_RAJONS WHERE ISN != 1");
        TMainForm main;
        main.show();
        DistrictEditor editor;
        // 0 opens a new record rather than an existing one, and it has to be set before prepare()
        // reads it.
        editor.EditKey = 0;
        ASSERT_TRUE(editor.prepare());
        editor.show();
        editor.name->setText("Līvāni");
        DistrictList list;
        list.show();
        QApplication::processEvents(); // the window shown and settled, as the user finds it
        list.newRecord();
        ASSERT_TRUE(list.panel->isEditing());
        list.name()->setText(QString::fromUtf8(c.inList));
        // The code is typed in each case, so the entry counts as changed even when the name is
        // left empty. Without it the third case might have nothing to ask about.
        list.code()->setText("J1");
        prompts.questions.clear();
        // One answer for each of the two windows with an unsaved entry. The questions were cleared
        // just before, so the count below belongs to this case alone.
        prompts.answers = {c.answer, c.answer};

        main.control("Beigtdarbu1")->trigger();

        EXPECT_FALSE(prompts.questions.isEmpty()) << "closed without asking";
        EXPECT_EQ(list.isVisible(), !c.ends);
        if (c.ends) {
            EXPECT_EQ(prompts.questions.size(), 2);
            EXPECT_FALSE(editor.isVisible());
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_RAJONS WHERE ISN != 1").toInt(), c.saved);
        } else {
            // The refused save must leave the entry open for correction, not merely keep its
            // window on the screen.
            EXPECT_TRUE(list.panel->isEditing()) << "the entry was dropped";
        }
        // Answers No to whatever is still open, so the third case also shows that the program can
        // end after a refusal. It leaves no pending entry when the windows are destroyed at the
        // end of the turn.
        prompts.answers = {Answer::No, Answer::No};
        EXPECT_TRUE(main.endWork()) << "with the entries dropped the program ends";
    }
}
