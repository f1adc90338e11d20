#include "AdminTestSupport.h"

#include "core/Login.h"
#include "core/Passwords.h"
#include "core/Placeholders.h"
#include "core/Rights.h"
#include "core/admin/TLietotajuTiesibas.h"
#include "core/admin/UserRights.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace kv::core;

// --- the rights string

TEST(RightsString, EditsKeepOtherEntriesAndTheirOrder)
{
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetRightFlags(c.before, c.code, c.flags), c.after);
    }
    EXPECT_EQ(RemoveRight("03_TTFF16_TTTT42_TFFF", "16"), "03_TTFF42_TFFF");
    EXPECT_EQ(RemoveRight("99_TTTT05_FFFF", "05"), "99_TTTT");
    EXPECT_EQ(RemoveRight("03_TTFF", "16"), "03_TTFF");
    EXPECT_EQ(RightFlagsOf("03_TTFF16_FTFT", "16"), (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(RightFlagsOf("16_T", "16"), (std::array<bool, 4>{true, false, false, false}));
}

TEST(RightsString, ListsSplitEveryRightByLabel)
{
    RightsLists empty = SplitRightsLists("");
    EXPECT_TRUE(empty.chosen.isEmpty());
    EXPECT_EQ(empty.unchosen.size(), 45);

    const RightsLists some = SplitRightsLists("99_TTTT03_TTFF12_FFFF");
    EXPECT_EQ(some.chosen, (QStringList{"Sar.-Studenti", "Serviss-Lietotāju tiesības"}));
    EXPECT_EQ(some.unchosen.size(), 43);
    EXPECT_FALSE(some.unchosen.contains("Sar.-Studenti"));
    // alphabetical, not by code
    EXPECT_EQ(empty.unchosen.first(), "Atsk.-Br-Apmaksas");
    EXPECT_EQ(empty.unchosen.last(), "Vērtējumi-Patstāvīgo darbu imports no e-mail");
    EXPECT_TRUE(RightCodeOfLabel("nav tāda").isEmpty());
}

// --- the editor on the database

namespace {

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

    static UserInput person(const QString& name, const QString& pw = {}, const QString& confirm = {})
    {
        UserInput in;
        in.name = name;
        in.password = pw;
        in.confirmation = confirm;
        in.teacher = 5;
        in.student = 1;
        return in;
    }
    static QString rightsOf(int isn) { return UserRightsEditor::user(isn)->rights; }
    static QString storedPassword(int isn)
    {
        return scalar("SELECT PASWORD FROM N_USER WHERE ISN=:I", {{"I", isn}}).toString();
    }
    static int userCount() { return scalar("SELECT COUNT(*) FROM N_USER").toInt(); }

    // The real login on this database.
    LoginModel::Result login(const QString& name, const QString& password)
    {
        kv::settings::kolvara()->setValue("Bazes/PĀRBAUDE", databasePath());
        LoginModel m;
        m.load();
        return m.confirm(0, name, password);
    }

    int adminIsn = 0;
};

} // namespace

TEST_F(UserRightsTest, CreatedUserWithPasswordCanLogIn)
{
    const auto r = UserRightsEditor::addUser(2, person("  jānis ", "Parole:1", "Parole:1"));
    ASSERT_TRUE(r.ok);
    const auto u = UserRightsEditor::user(r.isn);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->name, "JĀNIS");
    EXPECT_EQ(u->group, 2);
    EXPECT_EQ(u->teacher, 5);
    EXPECT_TRUE(u->rights.isEmpty());
    EXPECT_TRUE(IsArgon2Form(storedPassword(r.isn)));

    EXPECT_FALSE(login("JĀNIS", "parole:1").ok);
    const LoginModel::Result ok = login("JĀNIS", "Parole:1");
    EXPECT_TRUE(ok.ok) << ok.message.toStdString();
    EXPECT_EQ(MainFormDati().UserIsn, r.isn);

    // a new password set later replaces the old one
    ASSERT_TRUE(UserRightsEditor::saveUser(r.isn, person("JĀNIS", "cita", "cita")).ok);
    EXPECT_FALSE(login("JĀNIS", "Parole:1").ok);
    EXPECT_TRUE(login("JĀNIS", "cita").ok);
}

TEST_F(UserRightsTest, RefusalsWriteNothing)
{
    const int anna = UserRightsEditor::addUser(2, person("ANNA", "a", "a")).isn;
    const QString annaPassword = storedPassword(anna);
    const int before = userCount();
    struct Case {
        const char* what;
        std::function<UserRightsEditor::Result()> act;
        QString message;
    } cases[] = {
        {"add with mismatched passwords", [] { return UserRightsEditor::addUser(2, person("OTO", "x", "y")); },
         "Parole un tās apstiprinājums nesakrīt !!!"},
        {"add under a taken name", [] { return UserRightsEditor::addUser(2, person("anna")); },
         "Šāds lietotājs jau ir reģistrēts sistēmā !!!"},
        {"add without a linked person",
         [] {
             UserInput in = person("OTO");
             in.teacher = in.student = 0;
             return UserRightsEditor::addUser(2, in);
         },
         "Jāizvēlas students vai pasniedzējs !!!"},
        {"save with mismatched passwords", [&] { return UserRightsEditor::saveUser(anna, person("ANNA", "b", "c")); },
         "Parole un tās apstiprinājums nesakrīt !!!"},
        {"save under another user's name", [&] { return UserRightsEditor::saveUser(anna, person("ADMIN")); },
         "Šāds lietotājs jau ir reģistrēts sistēmā !!!"},
        {"rename ADMIN away", [&] { return UserRightsEditor::saveUser(adminIsn, person("VALDIS")); },
         "Lietotāju ADMIN nevar pārdēvēt !!!"},
        {"add a name of 201 letters", [] { return UserRightsEditor::addUser(2, person(QString(201, u'Ž'))); },
         "Lietotāja vārds nedrīkst būt garāks par 200 simboliem !!!"},
        {"rename to 201 letters", [&] { return UserRightsEditor::saveUser(anna, person(QString(201, u'A'))); },
         "Lietotāja vārds nedrīkst būt garāks par 200 simboliem !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.messages.clear();
        EXPECT_FALSE(c.act().ok);
        EXPECT_EQ(prompts.lastMessage(), c.message);
    }
    EXPECT_EQ(userCount(), before);
    EXPECT_EQ(storedPassword(anna), annaPassword);
    EXPECT_EQ(UserRightsEditor::user(anna)->name, "ANNA");
    EXPECT_EQ(UserRightsEditor::user(adminIsn)->name, "ADMIN");

    // a name of 200 letters (beyond the old 60-byte column) is stored and logs in
    const QString longName = QString(199, u'Ā') + u'Z';
    const int longUser = UserRightsEditor::addUser(2, person(longName.toLower() + QStringLiteral("  "), "p", "p")).isn;
    ASSERT_GT(longUser, 0) << prompts.lastMessage().toStdString();
    EXPECT_EQ(UserRightsEditor::user(longUser)->name, longName);
    EXPECT_TRUE(login(longName, "p").ok);
    EXPECT_FALSE(login(longName + u'X', "p").ok);

    // ADMIN may keep its name while other fields change, and keeps its password
    EXPECT_TRUE(UserRightsEditor::saveUser(adminIsn, person("admin")).ok) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(login("ADMIN", "").ok);
}

TEST_F(UserRightsTest, AdminIsNeverDeletedAndNoAnswerDeletesNothing)
{
    const int anna = UserRightsEditor::addUser(2, person("ANNA")).isn;
    EXPECT_FALSE(UserRightsEditor::deleteUser(adminIsn));
    EXPECT_EQ(prompts.lastMessage(), "Lietotāju ADMIN nevar dzēst !!!");
    EXPECT_TRUE(prompts.questions.isEmpty());

    prompts.answers = {kv::Prompts::Answer::No};
    EXPECT_FALSE(UserRightsEditor::deleteUser(anna));
    EXPECT_EQ(prompts.questions.value(0), "Vai tiešām vēlaties dzēst lietotāju ?");
    EXPECT_EQ(prompts.defaults.value(0), kv::Prompts::Answer::No); // Enter keeps the user
    EXPECT_TRUE(UserRightsEditor::user(anna));

    prompts.answers = {kv::Prompts::Answer::Yes};
    EXPECT_TRUE(UserRightsEditor::deleteUser(anna));
    EXPECT_FALSE(UserRightsEditor::user(anna));
    EXPECT_TRUE(UserRightsEditor::user(adminIsn));
}

// --- the window

namespace {

class UserRightsWindowTest : public UserRightsTest {
protected:
    void SetUp() override
    {
        UserRightsTest::SetUp();
        zane = addUser("ZANE", "03_TTFF");
        beata = addUser("BEATA", "");
        exec("UPDATE N_USER SET ISUSERGROUP=2, ISPASNIEDZEJS=5 WHERE ISN IN (:A, :B)", {{"A", zane}, {"B", beata}});
        w = std::make_unique<TLietotajuTiesibas>();
        w->show();
        pickGroup("Lietvedība");
    }

    void pickGroup(const QString& name)
    {
        auto* groups = w->findChild<QListWidget*>("UserGroupList");
        const auto found = groups->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        groups->setCurrentItem(found[0]);
        w->UserGroupListClick();
    }
    void pickUser(const QString& name)
    {
        auto* users = w->findChild<QListWidget*>("LietotajiList");
        const auto found = users->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        users->setCurrentItem(found[0]);
        w->LietotajiListClick();
    }
    void selectLabels(const char* list, const QStringList& labels)
    {
        auto* l = w->findChild<QListWidget*>(list);
        l->clearSelection();
        for (const QString& label : labels) {
            const auto found = l->findItems(label, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << label.toStdString();
            found[0]->setSelected(true);
            l->setCurrentItem(found[0]);
        }
    }
    QLineEdit* edit(const char* name) { return w->findChild<QLineEdit*>(name); }
    void click(const char* name) { w->findChild<QPushButton*>(name)->click(); }
    void check(const char* name, bool on) { w->findChild<QCheckBox*>(name)->setChecked(on); }

    int zane = 0, beata = 0;
    std::unique_ptr<TLietotajuTiesibas> w;
};

} // namespace

TEST_F(UserRightsWindowTest, ShowsTheGroupSortedAndTheUserWithoutPassword)
{
    auto* users = w->findChild<QListWidget*>("LietotajiList");
    ASSERT_EQ(users->count(), 2);
    EXPECT_EQ(users->item(0)->text(), "BEATA");
    EXPECT_EQ(users->item(1)->text(), "ZANE");
    pickUser("ZANE");
    EXPECT_EQ(w->shownUserIsn(), zane);
    EXPECT_EQ(edit("EdLietotajs")->text(), "ZANE");
    EXPECT_TRUE(edit("EdParole")->text().isEmpty());
    EXPECT_EQ(w->findChild<QListWidget*>("IzveletsList")->count(), 1);
    EXPECT_EQ(w->findChild<QListWidget*>("NeizveletsList")->count(), 44);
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
    for (const UserRecord& u : UserRightsEditor::usersOfGroup(2))
        names << u.name;
    EXPECT_EQ(names, expected);

    pickGroup("Lietvedība");
    auto* users = w->findChild<QListWidget*>("LietotajiList");
    QStringList shown;
    for (int i = 0; i < users->count(); ++i)
        shown << users->item(i)->text();
    EXPECT_EQ(shown, expected);
}

TEST_F(UserRightsWindowTest, NewUserNeverInheritsThePreviousUsersPassword)
{
    exec("UPDATE N_USER SET PASWORD=:P WHERE ISN=:I", {{"P", HashLoginPassword("zanes")}, {"I", zane}});
    pickUser("ZANE");
    // the administrator types only a new name and adds
    edit("EdLietotajs")->setText("MARTA");
    click("btAddUser");
    const int marta = scalar("SELECT ISN FROM N_USER WHERE GNOS=:G", {{"G", ScrambleUserName("MARTA")}}).toInt();
    ASSERT_GT(marta, 0) << prompts.lastMessage().toStdString();
    EXPECT_EQ(w->shownUserIsn(), marta);
    EXPECT_TRUE(storedPassword(marta).isEmpty());
    EXPECT_FALSE(login("MARTA", "zanes").ok);
}

// Closing the window hides the pickers, which is no pick: saving after the
// window was closed and shown again keeps the stored links.
TEST_F(UserRightsWindowTest, ClosingAndReopeningKeepsTheTeacherAndStudentLinks)
{
    exec("UPDATE N_USER SET ISPASNIEDZEJS=1, ISSTUDENTS=7 WHERE ISN=:I", {{"I", beata}});
    pickUser("BEATA");
    w->close();
    w->show();
    pickUser("ZANE");
    w->close();
    w->show();
    click("btSaveUser");
    EXPECT_EQ(scalar("SELECT ISPASNIEDZEJS FROM N_USER WHERE ISN=:I", {{"I", zane}}).toInt(), 5) << prompts.lastMessage().toStdString();
    pickUser("BEATA");
    w->close();
    w->show();
    click("btSaveUser");
    EXPECT_EQ(scalar("SELECT ISSTUDENTS FROM N_USER WHERE ISN=:I", {{"I", beata}}).toInt(), 7) << prompts.lastMessage().toStdString();
    // a real pick still unlinks the other side
    auto* teacher = w->findChild<QComboBox*>("cmbPasniedzejs");
    teacher->showPopup();
    teacher->hidePopup();
    EXPECT_EQ(w->findChild<QComboBox*>("cmbStudents")->currentData().toInt(), 1);
}

TEST_F(UserRightsWindowTest, MismatchedPasswordsAreRefusedInTheWindow)
{
    pickUser("BEATA");
    edit("EdParole")->setText("viens");
    edit("EdParoleAptiprin")->setText("divi");
    click("btSaveUser");
    EXPECT_EQ(prompts.lastMessage(), "Parole un tās apstiprinājums nesakrīt !!!");
    EXPECT_TRUE(storedPassword(beata).isEmpty());

    edit("EdParoleAptiprin")->setText("viens");
    click("btSaveUser");
    EXPECT_TRUE(login("BEATA", "viens").ok);
}

TEST_F(UserRightsWindowTest, RightsChangesGoToTheUserShown)
{
    pickUser("BEATA");
    selectLabels("NeizveletsList", {"Sar.-Studenti", "Dati - Rīkojumi"});
    check("NeizvSkatit", true);
    check("NeizvEdit", true);
    click("btAddRights");
    // added in the order the list shows them
    EXPECT_EQ(rightsOf(beata), "16_TTFF03_TTFF");
    EXPECT_EQ(rightsOf(zane), "03_TTFF");

    // flags of a chosen right: shown on a click, rewritten in place
    selectLabels("IzveletsList", {"Dati - Rīkojumi"});
    w->IzveletsListClick();
    EXPECT_TRUE(w->findChild<QCheckBox*>("IzvKoriget")->isChecked());
    EXPECT_FALSE(w->findChild<QCheckBox*>("IzvDzest")->isChecked());
    check("IzvSkatit", false);
    check("IzvDzest", true);
    click("btSaveRights");
    EXPECT_EQ(rightsOf(beata), "16_FTFT03_TTFF");

    selectLabels("IzveletsList", {"Sar.-Studenti"});
    click("btRemoveRights");
    EXPECT_EQ(rightsOf(beata), "16_FTFT");
    EXPECT_EQ(rightsOf(zane), "03_TTFF");
}

TEST_F(UserRightsWindowTest, CopiedRightsReplaceTheOtherUsersRights)
{
    exec("UPDATE N_USER SET IESPEJAS='05_TFFF' WHERE ISN=:I", {{"I", beata}});
    pickUser("BEATA");
    w->pasteRights();
    EXPECT_EQ(prompts.lastMessage(), "Sākumā jāieliek kāda lietotāja tiesības atmiņā !!!");

    pickUser("ZANE");
    w->copyRights();
    pickUser("BEATA");
    w->pasteRights();
    EXPECT_EQ(rightsOf(beata), "03_TTFF");
    EXPECT_EQ(w->findChild<QListWidget*>("IzveletsList")->item(0)->text(), "Sar.-Studenti");
}

TEST_F(UserRightsWindowTest, DeleteActsOnTheUserShownAfterTheListMoved)
{
    pickUser("ZANE");
    // another administrator adds "AIGA" meanwhile; the list is reloaded and
    // its first row is now someone else
    const int aiga = addUser("AIGA", "");
    exec("UPDATE N_USER SET ISUSERGROUP=2 WHERE ISN=:I", {{"I", aiga}});
    edit("EdLietotajs")->setText("ZANE");
    click("btSaveUser");
    EXPECT_EQ(w->findChild<QListWidget*>("LietotajiList")->item(0)->text(), "AIGA");
    EXPECT_EQ(w->shownUserIsn(), zane);
    EXPECT_EQ(w->findChild<QListWidget*>("LietotajiList")->currentItem()->text(), "ZANE");

    prompts.answers = {kv::Prompts::Answer::Yes};
    click("btDeleteUser");
    EXPECT_FALSE(UserRightsEditor::user(zane));
    EXPECT_TRUE(UserRightsEditor::user(aiga));
    EXPECT_TRUE(UserRightsEditor::user(beata));
}

TEST_F(UserRightsWindowTest, AdminCannotBeDeletedFromTheWindow)
{
    pickGroup("Nav noteikts");
    pickUser("ADMIN");
    prompts.answers = {kv::Prompts::Answer::Yes};
    click("btDeleteUser");
    EXPECT_EQ(prompts.lastMessage(), "Lietotāju ADMIN nevar dzēst !!!");
    EXPECT_TRUE(UserRightsEditor::user(adminIsn));
}
