/*
 * Checks the editing of users and their rights in three layers: the functions on the rights
 * string, the editor working on the database, and the window on top of it. A rights string is a
 * run of entries, each a two-digit code, an underscore and four T or F flags, as in
 * 03_TTFF16_FFFF. The fixtures stack up: the first adds a group, a teacher, a student and ADMIN,
 * the second adds two more users and an open window. Results are mostly read back from N_USER or
 * proved by a real login, and other workstations are imitated by changing rows behind an open
 * entry.
 */
#include "AdminTestSupport.h"

#include "core/Login.h"
#include "core/Passwords.h"
#include "core/Placeholders.h"
#include "core/Rights.h"
#include "core/admin/TLietotajuTiesibas.h"
#include "core/admin/UserRights.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace kv::core;

// --- the rights string

TEST(RightsString, EditsKeepOtherEntriesAndTheirOrder)
{
    // The flags stand in the order of the letters in an entry, so {true, true, false, false} is
    // written as TTFF.
    const std::array<bool, 4> viewEdit = {true, true, false, false};
    const std::array<bool, 4> none = {false, false, false, false};
    const std::array<bool, 4> all = {true, true, true, true};
    struct Case {
        const char* what;
        QString before;
        QString code;
        std::array<bool, 4> flags;
        QString after;
    } cases[] = {
        {"added to an empty string", "", "03", viewEdit, "03_TTFF"},
        {"no box checked still adds the entry", "03_TTFF", "16", none, "03_TTFF16_FFFF"},
        {"middle entry rewritten in place", "03_TTFF16_FFFF42_TFFF", "16", all, "03_TTFF16_TTTT42_TFFF"},
        {"unknown code kept through a change", "99_TTTT05_FFFF", "05", viewEdit, "99_TTTT05_TTFF"},
    };
    // A code already present keeps its place and only its flags change, while a new one goes to
    // the end. Four false flags do not remove the entry: it stays as 16_FFFF, and taking it out is
    // RemoveRight's job.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetRightFlags(c.before, c.code, c.flags), c.after);
    }
    // Removal cuts out the entry's seven characters and closes the gap; a code that is not there
    // leaves the string as it was.
    EXPECT_EQ(RemoveRight("03_TTFF16_TTTT42_TFFF", "16"), "03_TTFF42_TFFF");
    EXPECT_EQ(RemoveRight("99_TTTT05_FFFF", "05"), "99_TTTT");
    EXPECT_EQ(RemoveRight("03_TTFF", "16"), "03_TTFF");
    EXPECT_EQ(RightFlagsOf("03_TTFF16_FTFT", "16"), (std::array<bool, 4>{false, true, false, true}));
    // An entry cut short still reads: the flags that are missing count as false.
    EXPECT_EQ(RightFlagsOf("16_T", "16"), (std::array<bool, 4>{true, false, false, false}));
}

TEST(RightsString, ListsSplitEveryRightByLabel)
{
    RightsLists empty = SplitRightsLists("");
    EXPECT_TRUE(empty.chosen.isEmpty());
    EXPECT_EQ(empty.unchosen.size(), 45);

    // Of the three entries, 99 has no label and appears in neither list. 12_FFFF counts as chosen
    // although no flag is set, so two labels are chosen and 45 - 2 = 43 remain.
    const RightsLists some = SplitRightsLists("99_TTTT03_TTFF12_FFFF");
    EXPECT_EQ(some.chosen, (QStringList{"Sar.-Studenti", "Serviss-Lietotāju tiesības"}));
    EXPECT_EQ(some.unchosen.size(), 43);
    EXPECT_FALSE(some.unchosen.contains("Sar.-Studenti"));
    // alphabetical, not by code
    EXPECT_EQ(empty.unchosen.first(), "Atsk.-Br-Apmaksas");
    EXPECT_EQ(empty.unchosen.last(), "Vērtējumi-Patstāvīgo darbu imports no e-mail");
    // An unknown label gives an empty code rather than some other right's code.
    EXPECT_TRUE(RightCodeOfLabel("nav tāda").isEmpty());
}

// --- the editor on the database

namespace {

// Works on the database through the record editor, without a window. The keys set up here, group
// 2, teacher 5 and student 7, appear as plain numbers in the tests below.
class UserRightsTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        committed([](kv::db::Transaction& tr) { EnsurePlaceholderRows(tr); });
        exec("INSERT INTO N_USERGROUP (ISN, GNOS) VALUES (2, 'Lietvedība')");
        exec("INSERT INTO N_PASNIEDZEJS (ISN, VARDS, UZVARDS) VALUES (5, 'Anna', 'Bērziņa')");
        exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS) VALUES (7, 'Pēteris', 'Kalniņš')");
        adminIsn = addUser("ADMIN", "");
    }

    // What the administrator typed into a user's entry.
    struct Typed {
        QString name;
        QString password = {};
        QString confirmation = {};
        // Teacher 5 is the row SetUp inserts. Student 1 is what the student side holds when only a
        // teacher is linked.
        int teacher = 5;
        int student = 1;
    };
    static Typed person(const QString& name, const QString& pw = {}, const QString& confirm = {})
    {
        // The members not named keep their defaults, so the entry is linked to teacher 5. Empty
        // passwords mean that none was typed.
        return {name, pw, confirm};
    }
    // A user's entry saved as the window saves it: 0 a new user of group 2.
    static kv::ui::SaveResult saveUser(int key, const Typed& t)
    {
        // The function passed to the spec supplies the group for a new user; here it is fixed at
        // 2, where the window gives the group it shows.
        kv::ui::RecordEditing e(UserEditorSpec([] { return 2; }));
        // When the entry cannot be opened, nothing is saved and an empty result is returned.
        if (!e.open(key))
            return {};
        kv::core::Record& r = e.record();
        r[TypedUserName] = t.name;
        r[TypedPassword] = t.password;
        r[TypedPasswordConfirmation] = t.confirmation;
        // Both links are set on every call, for stored users too, so saving again with person()
        // puts them back to 5 and 1 unless the test says otherwise.
        r["ISPASNIEDZEJS"] = t.teacher;
        r["ISSTUDENTS"] = t.student;
        return e.save();
    }
    // Dereferences the result unchecked, so it is only for a user known to exist.
    static QString rightsOf(int isn) { return UserRightsEditor::user(isn)->rights; }
    static QString storedPassword(int isn)
    {
        return scalar("SELECT PASWORD FROM N_USER WHERE ISN=:I", {{"I", isn}}).toString();
    }
    static int userCount() { return scalar("SELECT COUNT(*) FROM N_USER").toInt(); }

    // The real login on this database.
    LoginModel::Result login(const QString& name, const QString& password)
    {
        // The test database is entered in the settings before load() so that the model lists it;
        // confirm() then picks it as entry 0.
        kv::settings::kolvara()->setValue("Bazes/PĀRBAUDE", databasePath());
        LoginModel m;
        m.load();
        return m.confirm(0, name, password);
    }

    int adminIsn = 0;
};

} // namespace

// Goes from the typed entry to the real login, which shows that the saved name and password form
// are the ones the login expects.
TEST_F(UserRightsTest, CreatedUserWithPasswordCanLogIn)
{
    const auto r = saveUser(0, person("  jānis ", "Parole:1", "Parole:1"));
    ASSERT_TRUE(r.ok) << r.message.toStdString() << r.error.toStdString();
    const auto u = UserRightsEditor::user(r.key);
    ASSERT_TRUE(u);
    // The typed name had spaces around it and small letters; it is stored trimmed and in capitals.
    EXPECT_EQ(u->name, "JĀNIS");
    EXPECT_EQ(u->group, 2);
    EXPECT_EQ(u->teacher, 5);
    EXPECT_TRUE(u->rights.isEmpty());
    EXPECT_TRUE(IsArgon2Form(storedPassword(r.key)));

    // Only the case of the first letter differs: passwords are compared exactly, unlike names,
    // which are capitalised on saving.
    EXPECT_FALSE(login("JĀNIS", "parole:1").ok);
    const LoginModel::Result ok = login("JĀNIS", "Parole:1");
    EXPECT_TRUE(ok.ok) << ok.message.toStdString();
    // A successful login also puts the user's key into the session.
    EXPECT_EQ(MainFormDati().UserIsn, r.key);

    // a new password set later replaces the old one; none typed keeps it
    ASSERT_TRUE(saveUser(r.key, person("JĀNIS", "cita", "cita")).ok);
    EXPECT_FALSE(login("JĀNIS", "Parole:1").ok);
    EXPECT_TRUE(login("JĀNIS", "cita").ok);
    ASSERT_TRUE(saveUser(r.key, person("JĀNIS")).ok);
    EXPECT_TRUE(login("JĀNIS", "cita").ok);
}

TEST_F(UserRightsTest, RefusalsWriteNothing)
{
    const int anna = saveUser(0, person("ANNA", "a", "a")).key;
    ASSERT_GT(anna, 0);
    const QString annaPassword = storedPassword(anna);
    // Counted after ANNA was added, so any user created by a refused case below would raise the
    // number.
    const int before = userCount();
    Typed unlinked = person("OTO");
    // With 0 on both sides nobody is linked, and the entry is refused; one linked side is enough.
    unlinked.teacher = unlinked.student = 0;
    // Key 0 adds a user and any other key saves over that one. The name "anna" collides with ANNA
    // because names are capitalised before they are compared.
    struct Case {
        const char* what;
        int key;
        Typed typed;
        QString message;
    } cases[] = {
        {"add with mismatched passwords", 0, person("OTO", "x", "y"), "Parole un tās apstiprinājums nesakrīt !!!"},
        {"add under a taken name", 0, person("anna"), "Šāds lietotājs jau ir reģistrēts sistēmā !!!"},
        {"add without a linked person", 0, unlinked, "Jāizvēlas students vai pasniedzējs !!!"},
        {"add without a name", 0, person("   "), "Nav ievadīts lietotāja vārds !!!"},
        {"save with mismatched passwords", anna, person("ANNA", "b", "c"), "Parole un tās apstiprinājums nesakrīt !!!"},
        {"save under another user's name", anna, person("ADMIN"), "Šāds lietotājs jau ir reģistrēts sistēmā !!!"},
        {"rename ADMIN away", adminIsn, person("VALDIS"), "Lietotāju ADMIN nevar pārdēvēt !!!"},
        {"add a name of 201 letters", 0, person(QString(201, u'Ž')),
         "Lietotāja vārds nedrīkst būt garāks par 200 simboliem !!!"},
        {"rename to 201 letters", anna, person(QString(201, u'A')),
         "Lietotāja vārds nedrīkst būt garāks par 200 simboliem !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kv::ui::SaveResult r = saveUser(c.key, c.typed);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
    }
    // Checked once after all the cases: no user was added, and the names and ANNA's password are
    // as before.
    EXPECT_EQ(userCount(), before);
    EXPECT_EQ(storedPassword(anna), annaPassword);
    EXPECT_EQ(UserRightsEditor::user(anna)->name, "ANNA");
    EXPECT_EQ(UserRightsEditor::user(adminIsn)->name, "ADMIN");

    // a name of 200 letters (beyond the old 60-byte column) is stored and logs in
    const QString longName = QString(199, u'Ā') + u'Z';
    // 202 characters are typed, but the two trailing spaces do not count: the limit of 200 applies
    // to the trimmed name, here 199 times Ā and one Z.
    const int longUser = saveUser(0, person(longName.toLower() + QStringLiteral("  "), "p", "p")).key;
    ASSERT_GT(longUser, 0);
    EXPECT_EQ(UserRightsEditor::user(longUser)->name, longName);
    EXPECT_TRUE(login(longName, "p").ok);
    // One letter more must not match, which it would if the login cut the name to 200 before
    // looking it up.
    EXPECT_FALSE(login(longName + u'X', "p").ok);

    // ADMIN may keep its name while other fields change, and keeps its password
    const kv::ui::SaveResult admin = saveUser(adminIsn, person("admin"));
    EXPECT_TRUE(admin.ok) << admin.message.toStdString();
    EXPECT_TRUE(login("ADMIN", "").ok);
}

// Compares two overlaps between an open entry and another writer: different columns are merged,
// the same column is a conflict.
TEST_F(UserRightsTest, ASaveWritesOnlyWhatChangedAndNeverOverAnotherWorkstation)
{
    const int anna = saveUser(0, person("ANNA")).key;
    ASSERT_GT(anna, 0);
    // another workstation sets the report folder while this one links a student
    kv::ui::RecordEditing e(UserEditorSpec([] { return 2; }));
    ASSERT_TRUE(e.open(anna));
    // Written after open(), so the entry still holds the older folder when it is saved.
    exec("UPDATE N_USER SET REPORT_OUT='/citur' WHERE ISN=:I", {{"I", anna}});
    e.record()[TypedUserName] = "ANNA";
    e.record()["ISSTUDENTS"] = 7;
    ASSERT_TRUE(e.save().ok);
    // The folder survives because the save wrote the changed student and left REPORT_OUT out.
    EXPECT_EQ(scalar("SELECT REPORT_OUT FROM N_USER WHERE ISN=:I", {{"I", anna}}).toString(), "/citur");
    EXPECT_EQ(UserRightsEditor::user(anna)->student, 7);

    // both change the folder: refused and told, the other's value kept
    ASSERT_TRUE(e.open(anna));
    exec("UPDATE N_USER SET REPORT_OUT='/vinu' WHERE ISN=:I", {{"I", anna}});
    e.record()[TypedUserName] = "ANNA";
    e.record()["REPORT_OUT"] = "/mans";
    const kv::ui::SaveResult r = e.save();
    EXPECT_FALSE(r.ok);
    // The conflict flag tells this refusal apart from one caused by bad input.
    EXPECT_TRUE(r.conflict);
    EXPECT_EQ(r.message, kv::ui::ChangedMeanwhileMessage);
    EXPECT_EQ(scalar("SELECT REPORT_OUT FROM N_USER WHERE ISN=:I", {{"I", anna}}).toString(), "/vinu");
}

TEST_F(UserRightsTest, RightsAreChangedAsStoredAndAWorkstationWritingThemIsTold)
{
    const int anna = saveUser(0, person("ANNA")).key;
    ASSERT_GT(anna, 0);
    // the string as stored now, not as read before
    exec("UPDATE N_USER SET IESPEJAS='05_TFFF' WHERE ISN=:I", {{"I", anna}});
    // The new entry goes behind the 05 just written by the other side. Building on the string as
    // it was when ANNA was added, which was empty, would give 03_TFFF alone and lose 05.
    ASSERT_TRUE(UserRightsEditor::changeRightFlags(anna, {"Sar.-Studenti"}, {true, false, false, false}));
    EXPECT_EQ(rightsOf(anna), "05_TFFF03_TFFF");

    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    {
        // Their update is left uncommitted, so the row is locked when removeRights tries to change
        // it. That call must return false and tell the user, not overwrite.
        kv::db::UnitOfWork theirs(other);
        kv::db::Query::execute(theirs.transaction(), "UPDATE N_USER SET IESPEJAS='12_TTTT' WHERE ISN=:I", {{"I", anna}});
        EXPECT_FALSE(UserRightsEditor::removeRights(anna, {"Sar.-Studenti"}));
        EXPECT_TRUE(prompts.lastMessage().contains("cits lietotājs")) << prompts.lastMessage().toStdString();
        // Committed only after the refusal; the block then ends their unit before the result is
        // read.
        theirs.commit();
    }
    EXPECT_EQ(rightsOf(anna), "12_TTTT");
}

TEST_F(UserRightsTest, AdminIsNeverDeletedAndNoAnswerDeletesNothing)
{
    const int anna = saveUser(0, person("ANNA")).key;
    // An empty text means the user may be deleted; otherwise it is the message to show.
    EXPECT_EQ(UserDeleteRefusal(adminIsn), "Lietotāju ADMIN nevar dzēst !!!");
    EXPECT_TRUE(UserDeleteRefusal(anna).isEmpty());

    prompts.answers = {kv::Prompts::Answer::No};
    EXPECT_EQ(kv::ui::ConfirmAndDelete(nullptr, UserDeleteRequest(anna)), kv::ui::DeleteOutcome::Declined);
    // value(0) gives a default instead of failing hard when no question was recorded, so the
    // comparison itself reports it.
    EXPECT_EQ(prompts.questions.value(0), "Vai tiešām vēlaties dzēst lietotāju ?");
    EXPECT_EQ(prompts.defaults.value(0), kv::Prompts::Answer::No); // Enter keeps the user
    EXPECT_TRUE(UserRightsEditor::user(anna));

    prompts.answers = {kv::Prompts::Answer::Yes};
    EXPECT_EQ(kv::ui::ConfirmAndDelete(nullptr, UserDeleteRequest(anna)), kv::ui::DeleteOutcome::Deleted);
    EXPECT_FALSE(UserRightsEditor::user(anna));
    EXPECT_TRUE(UserRightsEditor::user(adminIsn));
}

// --- the window

namespace {

// Opens the window on group 2 with two users who differ in rights: ZANE has one entry, BEATA none.
class UserRightsWindowTest : public UserRightsTest {
protected:
    void SetUp() override
    {
        UserRightsTest::SetUp();
        zane = addUser("ZANE", "03_TTFF");
        beata = addUser("BEATA", "");
        // Both users are moved into group 2, which the window shows, and linked to a teacher, so
        // they can be saved without picking one first.
        exec("UPDATE N_USER SET ISUSERGROUP=2, ISPASNIEDZEJS=5 WHERE ISN IN (:A, :B)", {{"A", zane}, {"B", beata}});
        // Built after the users are in place, so its first reading finds them; pickGroup then
        // brings up their list.
        w = std::make_unique<TLietotajuTiesibas>();
        w->show();
        pickGroup(2);
    }
    void TearDown() override
    {
        w.reset(); // it keeps its grids' layout in the settings, which are the test's own until then
        UserRightsTest::TearDown();
    }

    // An assertion inside a helper leaves only the helper. The failure is recorded, but the
    // calling test goes on.
    void pickGroup(int group) { ASSERT_TRUE(w->groups()->selectKey(group)); }
    // The user becomes the current row of the users list, which the tool bar acts on.
    void pickUser(int user)
    {
        ASSERT_TRUE(w->users()->selectKey(user));
        // The focus signal is raised by hand because the tool bar acts on the list last entered,
        // and selecting a row from code moves no focus.
        Q_EMIT w->users()->focusEntered();
    }
    QStringList shownUsers() const
    {
        QStringList names;
        // Reads the first column, the user names, in the order of the rows, so tests can check the
        // sorting as well as the content.
        auto* model = w->users()->model();
        for (int i = 0; i < model->rowCount(); ++i)
            names << model->index(i, 0).data().toString();
        return names;
    }
    void selectLabels(const char* list, const QStringList& labels)
    {
        auto* l = w->findChild<QListWidget*>(list);
        // Earlier selections are dropped, so the buttons act on just the labels given. Each label
        // must match exactly one item, and the last becomes the current one.
        l->clearSelection();
        for (const QString& label : labels) {
            const auto found = l->findItems(label, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << label.toStdString();
            found[0]->setSelected(true);
            l->setCurrentItem(found[0]);
        }
    }
    // The names must equal the controls' object names: findChild returns null for any other, and
    // it is used here without a check.
    QLineEdit* edit(const char* name) { return w->findChild<QLineEdit*>(name); }
    void click(const char* name) { w->findChild<QPushButton*>(name)->click(); }
    void check(const char* name, bool on) { w->findChild<QCheckBox*>(name)->setChecked(on); }

    int zane = 0, beata = 0;
    std::unique_ptr<TLietotajuTiesibas> w;
};

} // namespace

TEST_F(UserRightsWindowTest, ShowsTheGroupSortedAndTheUserWithoutPassword)
{
    exec("UPDATE N_USER SET PASWORD=:P WHERE ISN=:I", {{"P", HashLoginPassword("zanes")}, {"I", zane}});
    // ZANE was added first, so this order comes from sorting and not from the keys.
    EXPECT_EQ(shownUsers(), QStringList({"BEATA", "ZANE"}));
    pickUser(zane);
    EXPECT_EQ(w->shownUserIsn(), zane);
    EXPECT_EQ(edit("EdLietotajs")->text(), "ZANE");
    EXPECT_TRUE(edit("EdLietotajs")->isReadOnly());
    EXPECT_TRUE(edit("EdParole")->text().isEmpty());
    // ZANE's single entry fills the chosen list; the other 44 of the 45 known rights stay on the
    // other side.
    EXPECT_EQ(w->findChild<QListWidget*>("IzveletsList")->count(), 1);
    EXPECT_EQ(w->findChild<QListWidget*>("NeizveletsList")->count(), 44);
    // the groups are only looked at
    Q_EMIT w->groups()->focusEntered();
    EXPECT_FALSE(w->newAction()->isEnabled());
    EXPECT_FALSE(w->deleteAction()->isEnabled());
}

TEST_F(UserRightsWindowTest, UsersSortInLatvianOrderNotByCharacterCode)
{
    // by character code Č (U+010C) would come after every Latin letter
    for (const char* name : {"DACE", "ČAKSTE", "CERS"}) {
        const int isn = addUser(QString::fromUtf8(name), "");
        exec("UPDATE N_USER SET ISUSERGROUP=2 WHERE ISN=:I", {{"I", isn}});
    }
    const QStringList expected = {"BEATA", "CERS", "ČAKSTE", "DACE", "ZANE"};
    QStringList names;
    // The order is checked twice, in the editor's own list and in the window's grid.
    for (const UserRecord& u : UserRightsEditor::usersOfGroup(2))
        names << u.name;
    EXPECT_EQ(names, expected);

    // The three users were added without the window, so its list has to be read again before it
    // can show them.
    w->refreshDetail(1);
    EXPECT_EQ(shownUsers(), expected);
}

TEST_F(UserRightsWindowTest, ANewUserStartsEmptyAndJoinsTheGroupShown)
{
    exec("UPDATE N_USER SET PASWORD=:P WHERE ISN=:I", {{"P", HashLoginPassword("zanes")}, {"I", zane}});
    // Starts on a user with a name and a stored password, so that anything carried over into the
    // new entry would show.
    pickUser(zane);
    w->newAction()->trigger();
    EXPECT_TRUE(edit("EdLietotajs")->text().isEmpty());
    EXPECT_TRUE(edit("EdParole")->text().isEmpty());
    // the rights are changed on a stored user only
    EXPECT_FALSE(w->findChild<QPushButton*>("btAddRights")->isEnabled());
    edit("EdLietotajs")->setText("MARTA");
    EXPECT_FALSE(w->saveEditing());
    EXPECT_EQ(prompts.lastMessage(), "Jāizvēlas students vai pasniedzējs !!!");
    // The picker is set by position, so teacher key 5 is first turned into its index.
    w->findChild<QComboBox*>("cmbPasniedzejs")->setCurrentIndex(
        w->findChild<QComboBox*>("cmbPasniedzejs")->findData(5));
    ASSERT_TRUE(w->saveEditing()) << prompts.lastMessage().toStdString();
    // GNOS holds the scrambled form of the name, so the search value must be scrambled in the same
    // way; plain MARTA would find nothing.
    const int marta = scalar("SELECT ISN FROM N_USER WHERE GNOS=:G", {{"G", ScrambleUserName("MARTA")}}).toInt();
    ASSERT_GT(marta, 0);
    EXPECT_EQ(w->shownUserIsn(), marta);
    EXPECT_EQ(UserRightsEditor::user(marta)->group, 2);
    EXPECT_TRUE(storedPassword(marta).isEmpty());
    // Tries the password of the user shown before: had it been carried over to the new entry, this
    // login would succeed.
    EXPECT_FALSE(login("MARTA", "zanes").ok);
    EXPECT_TRUE(w->findChild<QPushButton*>("btAddRights")->isEnabled());
}

// Closing the window hides the pickers, which is no pick: saving after the
// window was closed and shown again keeps the stored links.
TEST_F(UserRightsWindowTest, ClosingAndReopeningKeepsTheTeacherAndStudentLinks)
{
    // BEATA is linked to a student and ZANE to a teacher, so the loop covers both sides. 1 marks
    // the side that is not linked.
    exec("UPDATE N_USER SET ISPASNIEDZEJS=1, ISSTUDENTS=7 WHERE ISN=:I", {{"I", beata}});
    for (const int user : {zane, beata}) {
        pickUser(user);
        w->editAction()->trigger();
        w->close(); // nothing typed: the entry is given up unasked
        EXPECT_TRUE(prompts.questions.isEmpty());
        w->show();
        pickUser(user);
        w->editAction()->trigger();
        // Nothing was picked, so the save must leave both links alone. If hiding a picker counted
        // as a pick, it would clear the opposite side.
        ASSERT_TRUE(w->saveEditing()) << prompts.lastMessage().toStdString();
    }
    EXPECT_EQ(UserRightsEditor::user(zane)->teacher, 5);
    EXPECT_EQ(UserRightsEditor::user(beata)->student, 7);
    // a real pick still unlinks the other side
    w->editAction()->trigger();
    auto* teacher = w->findChild<QComboBox*>("cmbPasniedzejs");
    // Opening and closing the list counts as a pick even though its index does not change. BEATA's
    // student then goes from 7 to 1 in the entry.
    teacher->showPopup();
    teacher->hidePopup();
    EXPECT_EQ(w->findChild<QComboBox*>("cmbStudents")->currentData().toInt(), 1);
}

TEST_F(UserRightsWindowTest, MismatchedPasswordsAreRefusedInTheWindow)
{
    pickUser(beata);
    w->editAction()->trigger();
    edit("EdParole")->setText("viens");
    edit("EdParoleAptiprin")->setText("divi");
    EXPECT_FALSE(w->saveEditing());
    EXPECT_EQ(prompts.lastMessage(), "Parole un tās apstiprinājums nesakrīt !!!");
    EXPECT_TRUE(storedPassword(beata).isEmpty());

    // The refused entry stays open with its text, so only the confirmation is corrected and
    // editing is not started again.
    edit("EdParoleAptiprin")->setText("viens");
    ASSERT_TRUE(w->saveEditing());
    EXPECT_TRUE(login("BEATA", "viens").ok);
    // the entry shows the user again, never the password
    EXPECT_TRUE(edit("EdParole")->text().isEmpty());
}

TEST_F(UserRightsWindowTest, AStaleSaveIsToldAndTheOtherWorkstationsValueStays)
{
    pickUser(beata);
    w->editAction()->trigger();
    // Comes after editing has begun, so the window compares its change with a folder that is no
    // longer the stored one.
    exec("UPDATE N_USER SET REPORT_OUT='/vinu' WHERE ISN=:I", {{"I", beata}});
    edit("edReportOut")->setText("/mans");
    EXPECT_FALSE(w->saveEditing());
    EXPECT_EQ(prompts.lastMessage(), kv::ui::ChangedMeanwhileMessage);
    // After the refusal the field shows the other workstation's value, and the typed "/mans" is
    // gone; the user decides again from what is stored.
    EXPECT_EQ(edit("edReportOut")->text(), "/vinu");
    EXPECT_EQ(scalar("SELECT REPORT_OUT FROM N_USER WHERE ISN=:I", {{"I", beata}}).toString(), "/vinu");
}

// The report folder the user chooses for himself takes effect when it is
// saved, not at the next login; another user's folder is not the session's.
TEST_F(UserRightsWindowTest, TheUsersOwnReportFolderTakesEffectWhenSaved)
{
    auto& session = MainFormDati();
    // Makes ZANE the logged-in user without a login, so that saving her entry concerns the session
    // and saving BEATA's does not.
    session.UserIsn = zane;
    SetReportOutDir({});
    const QString before = session.ReportOutDir;
    const QString mine = tempPath("manas atskaites");
    ASSERT_TRUE(QDir().mkpath(mine));

    pickUser(beata);
    w->editAction()->trigger();
    edit("edReportOut")->setText(tempPath("citas"));
    ASSERT_TRUE(w->saveEditing()) << prompts.lastMessage().toStdString();
    // BEATA's folder was saved, but it belongs to another user, so the session keeps the folder it
    // had.
    EXPECT_EQ(session.ReportOutDir, before);

    pickUser(zane);
    w->editAction()->trigger();
    edit("edReportOut")->setText(mine);
    ASSERT_TRUE(w->saveEditing()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(session.ReportOutDir, mine);
    // the file dialogs start there too
    EXPECT_EQ(kv::DialogStartPath("saraksts.xlsx"), QDir(mine).filePath("saraksts.xlsx"));
}

TEST_F(UserRightsWindowTest, RightsChangesGoToTheUserShown)
{
    pickUser(beata);
    selectLabels("NeizveletsList", {"Sar.-Studenti", "Dati - Rīkojumi"});
    check("NeizvSkatit", true);
    check("NeizvEdit", true);
    click("btAddRights");
    // added in the order the list shows them
    EXPECT_EQ(rightsOf(beata), "16_TTFF03_TTFF");
    // Checked after the changes to BEATA, because both users are in the list and only the one
    // shown may be written.
    EXPECT_EQ(rightsOf(zane), "03_TTFF");

    // flags of a chosen right: shown on a click, rewritten in place
    selectLabels("IzveletsList", {"Dati - Rīkojumi"});
    // Called directly because selecting an item from code sends no click, and it is the click that
    // fills the check boxes.
    w->IzveletsListClick();
    EXPECT_TRUE(w->findChild<QCheckBox*>("IzvKoriget")->isChecked());
    EXPECT_FALSE(w->findChild<QCheckBox*>("IzvDzest")->isChecked());
    check("IzvSkatit", false);
    check("IzvDzest", true);
    click("btSaveRights");
    // The boxes were filled from TTFF; clearing the first and setting the fourth gives FTFT. The
    // entry keeps its place before 03.
    EXPECT_EQ(rightsOf(beata), "16_FTFT03_TTFF");

    selectLabels("IzveletsList", {"Sar.-Studenti"});
    click("btRemoveRights");
    EXPECT_EQ(rightsOf(beata), "16_FTFT");
    EXPECT_EQ(rightsOf(zane), "03_TTFF");
}

TEST_F(UserRightsWindowTest, CopiedRightsReplaceTheOtherUsersRights)
{
    exec("UPDATE N_USER SET IESPEJAS='05_TFFF' WHERE ISN=:I", {{"I", beata}});
    pickUser(beata);
    // Nothing has been copied in this window yet, so pasting is refused with a message instead of
    // clearing BEATA's rights.
    w->pasteRights();
    EXPECT_EQ(prompts.lastMessage(), "Sākumā jāieliek kāda lietotāja tiesības atmiņā !!!");

    pickUser(zane);
    w->copyRights();
    pickUser(beata);
    w->pasteRights();
    // The string is replaced, not merged: the 05 entry BEATA had is gone.
    EXPECT_EQ(rightsOf(beata), "03_TTFF");
    EXPECT_EQ(w->findChild<QListWidget*>("IzveletsList")->item(0)->text(), "Sar.-Studenti");
}

TEST_F(UserRightsWindowTest, DeleteActsOnTheCurrentUserAfterTheListWasReadAgain)
{
    pickUser(zane);
    // another administrator adds "AIGA" meanwhile; the list read again keeps ZANE current
    const int aiga = addUser("AIGA", "");
    exec("UPDATE N_USER SET ISUSERGROUP=2 WHERE ISN=:I", {{"I", aiga}});
    // AIGA sorts to the top and moves ZANE from row 1 to row 2. Passing the key keeps her current;
    // holding on to the row number would make BEATA the one deleted.
    w->refreshDetail(1, w->shownUserIsn());
    EXPECT_EQ(shownUsers().value(0), "AIGA");
    EXPECT_EQ(w->shownUserIsn(), zane);

    prompts.answers = {kv::Prompts::Answer::Yes};
    w->deleteAction()->trigger();
    EXPECT_FALSE(UserRightsEditor::user(zane));
    EXPECT_TRUE(UserRightsEditor::user(aiga));
    EXPECT_TRUE(UserRightsEditor::user(beata));
}

TEST_F(UserRightsWindowTest, AdminCannotBeDeletedFromTheWindow)
{
    // ADMIN is listed under group 1, not under the group the fixture opens.
    pickGroup(1);
    pickUser(adminIsn);
    // The Yes stands ready but is not used: the refusal comes before any question, so no answer
    // can lead to the deletion.
    prompts.answers = {kv::Prompts::Answer::Yes};
    w->deleteAction()->trigger();
    EXPECT_EQ(prompts.lastMessage(), "Lietotāju ADMIN nevar dzēst !!!");
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_TRUE(UserRightsEditor::user(adminIsn));
}
