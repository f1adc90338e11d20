#include "core/Login.h"
#include "core/Passwords.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "platform/db/InstallationLogin.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "support/HeldDatabase.h"
#include "support/ProgramWait.h"
#include "support/QStringPrinting.h"
#include "support/ServerUser.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <optional>

#include <unistd.h>

using namespace kv::core;
using kv::test::DbTest;
using kv::test::SettingsTest;

class DatabaseList : public SettingsTest {};

TEST_F(DatabaseList, MissingListGetsTheMainDatabaseAndIsWritten)
{
    LoginModel m;
    m.load();
    ASSERT_EQ(m.databases().size(), 1);
    EXPECT_EQ(m.databases()[0].name, QStringLiteral("GALVENĀ DATU BĀZE"));
    EXPECT_TRUE(m.databases()[0].path.endsWith("/STUDENTS.FDB"));
    EXPECT_EQ(m.initialUser(), "ADMIN");
    auto s = kv::settings::kolvara();
    EXPECT_EQ(s->value(QStringLiteral("Bazes/GALVENĀ DATU BĀZE")).toString(), m.databases()[0].path);
    EXPECT_TRUE(m.listsDefaultDatabase());
}

// The default database is opened only as the user's own file with one name:
// a link standing there (another user's file behind it) is named with the
// reason at the login, and the engine never opens what it points to.
TEST_F(DatabaseList, TheDefaultDatabaseIsOpenedOnlyAsTheUsersOwnFile)
{
    const QString theirs = tempPath("VINU.FDB");
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), theirs));
    QFile before(theirs);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    ASSERT_TRUE(kv::settings::makePrivateFolder(kv::settings::dataFolder()));
    ASSERT_TRUE(QFile::link(theirs, LoginModel::defaultDatabasePath()));

    LoginModel m;
    m.load();
    ASSERT_EQ(m.databases().size(), 1);
    const LoginModel::Result r = m.confirm(0, "ADMIN", "");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.focus, LoginModel::Field::Database);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Kolvara neizmanto failu %1 !!!\nTā vietā ir saite uz citu vietu.")
                                         .arg(LoginModel::defaultDatabasePath())))
        << r.message.toStdString();
    EXPECT_FALSE(MainFormDati().STUDENTS_DB.isOpen());
    QFile after(theirs);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(DatabaseList, AListOfServerDatabasesOnlyNeedsNoLocalOne)
{
    kv::settings::kolvara()->setValue("Bazes/Serveris", "db.koledza.lv:/var/lib/firebird/3.0/data/STUDENTS.FDB");
    LoginModel m;
    m.load();
    EXPECT_FALSE(m.listsDefaultDatabase());

    kv::settings::kolvara()->setValue("Bazes/Vietējā", LoginModel::defaultDatabasePath());
    m.load();
    EXPECT_TRUE(m.listsDefaultDatabase());
}

TEST_F(DatabaseList, SortedNamesKeepTheirPathsAndIndexIsClamped)
{
    {
        auto s = kv::settings::kolvara();
        s->setValue("Bazes/Zeta", "/z.fdb");
        s->setValue("Bazes/Alfa", "/a.fdb");
        s->setValue("Bazes/Mid", "/m.fdb");
        s->setValue("Password/LastDBIndex", 1);
        s->setValue("Password/LastUser", "JĀNIS");
    }
    LoginModel m;
    m.load();
    ASSERT_EQ(m.databases().size(), 3);
    EXPECT_EQ(m.databases()[1].name, "Mid");
    EXPECT_EQ(m.databases()[1].path, "/m.fdb");
    EXPECT_EQ(m.selectedIndex(), 1);
    EXPECT_EQ(m.initialUser(), QStringLiteral("JĀNIS"));

    for (int bad : {7, -2}) {
        kv::settings::kolvara()->setValue("Password/LastDBIndex", bad);
        m.load();
        EXPECT_EQ(m.selectedIndex(), 0) << bad;
    }
}

// The database last used stays chosen when an entry that sorts before it is
// added to the list: a user who only presses Enter gets the same database.
TEST_F(DatabaseList, TheLastDatabaseIsFoundByItsNameWhenTheListGrows)
{
    kv::settings::kolvara()->setValue("Bazes/Mid", "/m.fdb");
    kv::settings::kolvara()->setValue("Bazes/Zeta", "/z.fdb");
    LoginModel m;
    m.load();
    ASSERT_EQ(m.databases()[1].name, "Zeta");
    m.rememberDatabase(1);
    kv::settings::kolvara()->setValue("Bazes/Alfa", "/a.fdb");
    m.load();
    ASSERT_EQ(m.databases().size(), 3);
    EXPECT_EQ(m.databases()[m.selectedIndex()].name, "Zeta");
    // gone from the list: the index, clamped, as before
    kv::settings::kolvara()->remove("Bazes/Zeta");
    m.load();
    EXPECT_EQ(m.selectedIndex(), 1);
}

class Login : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        auto s = kv::settings::kolvara();
        s->setValue("Bazes/Test", databasePath());
        s->setValue("Bazes/Broken", tempPath("nowhere/x.fdb"));
        s->setValue("Kaltep/Katalogs", "/dict.fdb");
        model.load();
        testIndex = model.databases()[0].name == "Test" ? 0 : 1;
    }
    LoginModel model;
    int testIndex = 0;
};

// A workstation that also reaches the college's server keeps the server's
// login in its installation file; a local database is opened as without it,
// a server's database with it.
TEST_F(Login, TheServerLoginFileTakesNoPartInOpeningALocalDatabase)
{
    const auto whoOpened = [] {
        return scalar("SELECT TRIM(CURRENT_USER) || '/' || TRIM(CURRENT_ROLE) FROM RDB$DATABASE").toString();
    };
    const auto first = model.confirm(testIndex, "ADMIN", "");
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    const QString withoutFile = whoOpened();
    CloseLogonRow();
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({"ANNA", "annas-parole", "KOLVARA_DARBS"}));

    const auto r = model.confirm(testIndex, "ADMIN", "");
    EXPECT_TRUE(r.ok) << r.message.toStdString() << '\n' << r.detail.toStdString();
    EXPECT_EQ(whoOpened(), withoutFile);
    const auto local = kv::db::connectionOptionsFor(databasePath());
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->user.isEmpty() && local->password.isEmpty() && local->role.isEmpty());
    for (const char* server : {"db.koledza.lv:/srv/STUDENTS.FDB", "10.0.0.5/3051:/srv/STUDENTS.FDB"}) {
        const auto remote = kv::db::connectionOptionsFor(QString::fromLatin1(server));
        ASSERT_TRUE(remote) << server;
        EXPECT_EQ(remote->user, "ANNA") << server;
        EXPECT_EQ(remote->password, "annas-parole") << server;
        EXPECT_EQ(remote->role, "KOLVARA_DARBS") << server;
    }
}

TEST_F(Login, FirstAdministratorOnAnEmptyDatabase)
{
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM N_USER").toInt(), 0);
    const auto r = model.confirm(testIndex, "ADMIN", "");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    auto& s = MainFormDati();
    EXPECT_EQ(s.UserName, "ADMIN");
    EXPECT_GT(s.UserIsn, 0);
    EXPECT_GT(s.LogonIsn, 0);
    EXPECT_EQ(s.ListGenDictDatabase, "/dict.fdb");
    EXPECT_EQ(s.DatabaseDisplayName, "Test");
    // without a folder of their own, reports go to the user's private temporary folder
    ASSERT_FALSE(s.ReportOutDir.isEmpty());
    const QFileInfo out(s.ReportOutDir);
    EXPECT_TRUE(out.isDir());
    EXPECT_FALSE(out.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
    EXPECT_EQ(scalar("SELECT ISUSERGROUP FROM N_USER").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_USERGROUP WHERE ISN = 1").toInt(), 1);
    EXPECT_EQ(scalar("SELECT ISUSER FROM O_LOGON WHERE ISN = :I", {{"I", s.LogonIsn}}).toInt(), s.UserIsn);
    EXPECT_EQ(kv::settings::kolvara()->value("Password/LastUser").toString(), "ADMIN");
    EXPECT_EQ(kv::settings::kolvara()->value("Password/LastDBIndex").toInt(), testIndex);

    // the logon row is closed at exit
    CloseLogonRow();
    const kv::db::RowSet row = kv::db::Query::select(MainFormDati().STUDENTS_DB_TRAN,
        "SELECT END_TIME, LOGOFF FROM O_LOGON WHERE ISN = :I", {{"I", s.LogonIsn}});
    EXPECT_TRUE(row.value(0, "END_TIME").toDateTime().isValid());
    EXPECT_EQ(row.value(0, "LOGOFF").toString(), "OK");
}

TEST_F(Login, RefusalsNameTheFieldAtFault)
{
    addUser("ANNA", "03_TTTT", "slepens");
    struct Case {
        int index;
        QString user, password;
        QString message;
        LoginModel::Field focus;
    } cases[] = {
        {testIndex, "", "x", "Ievadiet korektu lietotāja vārdu !!!", LoginModel::Field::User},
        {testIndex, "PĒTERIS", "", "Šāds lietotājs nav reģistrēts sistēmā !!!", LoginModel::Field::User},
        // ADMIN is created only while the database has no user at all
        {testIndex, "ADMIN", "", "Šāds lietotājs nav reģistrēts sistēmā !!!", LoginModel::Field::User},
        {testIndex, "ANNA", "nepareizi", "Nav ievadīta pareiza parole !!!", LoginModel::Field::Password},
        {testIndex, "ANNA", "", "Nav ievadīta pareiza parole !!!", LoginModel::Field::Password},
        {5, "ANNA", "slepens", "Nav izvēlēts datu bāzes vārds !!!", LoginModel::Field::Database},
    };
    for (const Case& c : cases) {
        const auto r = model.confirm(c.index, c.user, c.password);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message) << c.user.toStdString();
        EXPECT_EQ(r.focus, c.focus) << c.user.toStdString();
    }
    const auto broken = model.confirm(1 - testIndex, "ANNA", "slepens");
    EXPECT_FALSE(broken.ok);
    EXPECT_TRUE(broken.message.startsWith(QStringLiteral("Nevaru atvērt datu bāzi !!!")));
    EXPECT_GT(broken.message.size(), QStringLiteral("Nevaru atvērt datu bāzi !!!").size());
    EXPECT_EQ(broken.focus, LoginModel::Field::Database);

    const auto ok = model.confirm(testIndex, "ANNA", "slepens");
    ASSERT_TRUE(ok.ok);
    EXPECT_EQ(MainFormDati().UserName, "ANNA");
    EXPECT_EQ(MainFormDati().UserRights, "03_TTTT");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_USER WHERE GNOS = :G", {{"G", ScrambleUserName("ADMIN")}}).toInt(), 0);
}

TEST_F(Login, ADatabaseHeldByAnotherProgramIsNamedSoInLatvian)
{
    // another process's embedded engine creates a database and stays attached
    const QString held = tempPath("held.fdb");
    const kv::test::HeldDatabase holder(held);
    ASSERT_TRUE(holder.held()) << holder.said().toStdString();

    kv::settings::kolvara()->setValue("Bazes/Aizņemta", held);
    model.load();
    int busy = -1;
    for (int i = 0; i < model.databases().size(); ++i)
        if (model.databases()[i].name == QStringLiteral("Aizņemta"))
            busy = i;
    ASSERT_GE(busy, 0);
    const auto r = model.confirm(busy, "ADMIN", "");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.focus, LoginModel::Field::Database);
    // the engine's own (English) words only in the detail
    EXPECT_EQ(r.message, DatabaseInUseMessage);
    EXPECT_TRUE(r.detail.contains(QStringLiteral("lock"))) << r.detail.toStdString();

}

// A workstation pointed at a server: without the installation file's
// database user the server refuses in English; the login says in Latvian
// what is missing and where it goes, and which user the server refused.
class ServerLogin : public DbTest {
protected:
    void SetUp() override
    {
        onServer = true;
        DbTest::SetUp();
        if (IsSkipped())
            return;
        kv::settings::kolvara()->setValue("Bazes/Serveris", databasePath());
        model.load();
    }
    LoginModel model;
};

TEST_F(ServerLogin, AMissingOrRefusedDatabaseUserIsNamedWithItsFile)
{
    const kv::db::ConnectionOptions right = connectionOptions();
    const struct {
        const char* name;
        bool file;
        QString user;
        QString password;
        QStringList said;
    } cases[] = {
        {"no installation file", false, {}, {}, {"nav norādīts lietotājs un parole", "[Database]", "User=", "Password="}},
        {"a wrong password", true, right.user, "nepareiza", {"nepieņēma lietotāju " + right.user, "[Database]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(kv::settings::credentialsFile());
        if (c.file) {
            ASSERT_TRUE(kv::settings::saveDatabaseCredentials({c.user, c.password, {}}));
        }
        const auto r = model.confirm(0, "ADMIN", "");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.focus, LoginModel::Field::Database);
        EXPECT_TRUE(r.message.contains(kv::settings::credentialsFile())) << r.message.toStdString();
        for (const QString& part : c.said)
            EXPECT_TRUE(r.message.contains(part)) << part.toStdString() << " in " << r.message.toStdString();
        EXPECT_FALSE(r.message.contains("Your user name")) << r.message.toStdString();
    }
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({right.user, right.password, {}}));
    const auto r = model.confirm(0, "ADMIN", "");
    EXPECT_TRUE(r.ok) << r.message.toStdString();
}

TEST_F(Login, OldMd5PasswordIsAcceptedOnceAndUpgraded)
{
    ensureRow("N_USERGROUP", 1);
    exec("INSERT INTO N_USER (GNOS, PASWORD, ISUSERGROUP) VALUES (:G, :P, 1)",
         {{"G", ScrambleUserName("OSKARS")}, {"P", HashPassword("vecā", "")}});
    ASSERT_TRUE(model.confirm(testIndex, "OSKARS", "vecā").ok);
    const QString stored = scalar("SELECT PASWORD FROM N_USER WHERE GNOS = :G", {{"G", ScrambleUserName("OSKARS")}}).toString();
    EXPECT_TRUE(IsArgon2Form(stored));
    EXPECT_TRUE(model.confirm(testIndex, "OSKARS", "vecā").ok);
    EXPECT_FALSE(model.confirm(testIndex, "OSKARS", "cita").ok);
}

TEST(Passwords, UserNamesScrambleReversiblyIntoAnyBytes)
{
    for (const QString& name : {QString(), QStringLiteral("ADMIN"), QStringLiteral("ŽANIS ŠĶĒLE"),
                                QString(40, u'Z'), QStringLiteral("Ā~")}) {
        const QByteArray stored = ScrambleUserName(name);
        EXPECT_EQ(stored.size(), name.size());
        EXPECT_EQ(UnscrambleUserName(stored), name);
    }
    // high bytes wrap around
    const QByteArray z = ScrambleUserName(QString(40, u'Z'));
    EXPECT_TRUE(std::any_of(z.begin(), z.end(), [](char c) { return static_cast<unsigned char>(c) < 'Z'; }));
    EXPECT_NE(ScrambleUserName("AB").at(0), ScrambleUserName("BA").at(1) - 1);
}

TEST(Passwords, ScrambledUserNamesKeepTheirStoredBytes)
{
    // Stored databases hold these bytes in N_USER.GNOS; a changed scramble
    // would lock every existing user out, so the bytes are pinned, not just
    // the round trip.
    const struct {
        const char* name;
        const char* storedHex;
    } cases[] = {
        {"ADMIN", "555f6f727e"},
        {"ŽANIS ŠĶĒLE", "f25c707283570e12139f9f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrambleUserName(QString::fromUtf8(c.name)).toHex(), QByteArray(c.storedHex));
        EXPECT_EQ(UnscrambleUserName(QByteArray::fromHex(c.storedHex)), QString::fromUtf8(c.name));
    }
}

TEST(Passwords, Md5FormAndSaltReadBack)
{
    EXPECT_EQ(HashPassword("", ""), "d41d8cd98f00b204e9800998ecf8427e:");
    EXPECT_EQ(HashPassword("abc", "").left(32), "900150983cd24fb0d6963f7d28e17f72");
    const QString salted = HashPassword("abc", "xy");
    EXPECT_TRUE(salted.endsWith(":xy"));
    EXPECT_EQ(CheckLoginPassword("abc", salted), PasswordCheck::RightButOldForm);
    EXPECT_EQ(CheckLoginPassword("abc", HashPassword("abc", "xyz")), PasswordCheck::Wrong); // only two salt characters
    EXPECT_EQ(CheckLoginPassword("", HashPassword("", "")), PasswordCheck::RightButOldForm);
    EXPECT_EQ(CheckLoginPassword("x", HashPassword("", "")), PasswordCheck::Wrong);
    EXPECT_EQ(CheckLoginPassword("", ""), PasswordCheck::Right);
    EXPECT_EQ(CheckLoginPassword("x", ""), PasswordCheck::Wrong);
    const QString argon = HashLoginPassword("Ģirts1");
    EXPECT_EQ(CheckLoginPassword("Ģirts1", argon), PasswordCheck::Right);
    EXPECT_EQ(CheckLoginPassword("Girts1", argon), PasswordCheck::Wrong);
}

#include "core/DateFormat.h"

class DateFormat : public SettingsTest {};

TEST_F(DateFormat, OnlyTheExactShortFormatPasses)
{
    EXPECT_TRUE(CheckShortDateFormat().isEmpty()); // absent: seeded as dd.MM.yyyy
    EXPECT_EQ(kv::settings::international()->value("sShortDate").toString(), "dd.MM.yyyy");
    for (const char* bad : {"d.MM.yyyy", "dd/MM/yyyy", "dd.mm.yyyy", "", "DD.MM.YYYY"}) {
        kv::settings::international()->setValue("sShortDate", bad);
        EXPECT_TRUE(CheckShortDateFormat().startsWith(QStringLiteral("Datuma jābūt formātā dd.MM.yyyy."))) << bad;
    }
    kv::settings::international()->setValue("sShortDate", "dd.MM.yyyy");
    EXPECT_TRUE(CheckShortDateFormat().isEmpty());
}

// What a login may do to a database: nothing before the user is known.
class LoginAndSchema : public Login {
protected:
    // The database as an older program left it: the workstation-role
    // migration not yet applied.
    void makeOlder()
    {
        exec("DELETE FROM KV_SCHEMA_VERSION WHERE NR = 600");
        exec("DROP ROLE KOLVARA_DARBS");
        ASSERT_TRUE(NeedsUpgrade(MainFormDati().STUDENTS_DB));
    }
    static bool upgraded()
    {
        return scalar("SELECT COUNT(*) FROM KV_SCHEMA_VERSION WHERE NR = 600").toInt() == 1
            && scalar("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'KOLVARA_DARBS'").toInt() == 1;
    }
};

// The database on the test server, and a database user of the server's (a
// workstation's login) made for the test and dropped after it: a local
// database is always opened by its owner, whatever the installation file says.
template <class Base>
class OnServer : public Base {
protected:
    void SetUp() override
    {
        this->onServer = true;
        Base::SetUp();
        if (this->IsSkipped())
            return;
        user.emplace(this->databasePath(), this->connectionOptions(), QStringLiteral("KV_KLAVA"), workerPassword, false);
        worker = user->name();
    }
    void TearDown() override
    {
        MainFormDati().STUDENTS_DB.close();
        user.reset();
        Base::TearDown();
    }
    const QString workerPassword = QStringLiteral("Klava-1");
    std::optional<kv::test::ServerUser> user;
    QString worker;
};
using LoginOnServer = OnServer<Login>;
using LoginAndSchemaOnServer = OnServer<LoginAndSchema>;

TEST_F(LoginAndSchema, AnotherProgramsDatabaseIsRefusedUntouched)
{
    const QString other = tempPath("cits.fdb");
    kv::db::Connection::createDatabase(other);
    kv::settings::kolvara()->setValue("Bazes/Cita", other);
    model.load();
    int index = -1;
    for (int i = 0; i < model.databases().size(); ++i)
        if (model.databases()[i].name == "Cita")
            index = i;
    ASSERT_GE(index, 0);
    for (const char* user : {"ADMIN", "NEZINĀMS"}) {
        const auto r = model.confirm(index, user, "");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, NotKolvaraDatabaseMessage) << user;
        EXPECT_EQ(r.focus, LoginModel::Field::Database);
    }
    kv::db::Connection c;
    c.open(other);
    kv::db::Transaction t(c, kv::db::Transaction::Access::ReadOnly);
    EXPECT_EQ(kv::db::Query::scalar(t, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").toInt(), 0);
}

TEST_F(LoginAndSchema, MigrationsRunOnlyAfterTheUserIsKnown)
{
    addUser("ANNA", "03_TTTT", "slepens");
    makeOlder();
    EXPECT_FALSE(model.confirm(testIndex, "PĒTERIS", "slepens").ok);
    EXPECT_FALSE(model.confirm(testIndex, "ANNA", "nepareizi").ok);
    EXPECT_FALSE(upgraded());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_LOGON").toInt(), 0);
    ASSERT_TRUE(model.confirm(testIndex, "ANNA", "slepens").ok);
    EXPECT_TRUE(upgraded());
}

TEST_F(LoginAndSchemaOnServer, AUserWhoMayNotChangeTheSchemaIsToldToAskTheOwner)
{
    addUser("KLAVA", "03_TTTT", "slepens");
    makeOlder();
    exec(QStringLiteral("GRANT SELECT ON N_USER TO %1").arg(worker));
    exec(QStringLiteral("GRANT SELECT ON KV_SCHEMA_VERSION TO %1").arg(worker));
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({worker, workerPassword, ""}));
    const auto r = model.confirm(testIndex, "KLAVA", "slepens");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, UpgradeByOwnerMessage);
    MainFormDati().STUDENTS_DB.open(databasePath(), connectionOptions());
    EXPECT_FALSE(upgraded());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_LOGON").toInt(), 0);
}

// A pending migration that changes data only (no table, column, procedure or
// right) needs no owner: the first workstation user who logs in with the
// role applies it.
TEST_F(LoginAndSchemaOnServer, AMigrationOfDataOnlyIsAppliedByAWorkstationUser)
{
    addUser("KLAVA", "03_TTTT", "slepens");
    exec("DELETE FROM KV_SCHEMA_VERSION WHERE NR = 841"); // the export marks copied to the allocations
    ASSERT_TRUE(NeedsUpgrade(MainFormDati().STUDENTS_DB));
    exec(QStringLiteral("GRANT KOLVARA_DARBS TO %1").arg(worker));
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({worker, workerPassword, "KOLVARA_DARBS"}));
    const auto r = model.confirm(testIndex, "KLAVA", "slepens");
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KV_SCHEMA_VERSION WHERE NR = 841").toInt(), 1);
}

// File dialogs start in the user's report folder after a login, then in the
// folder last chosen; never in the program's start folder.
TEST_F(Login, FileDialogsStartInTheReportFolderThenTheLastOneUsed)
{
    QDir().mkpath(tempPath("atskaites"));
    QDir().mkpath(tempPath("citur"));
    addUser("ANNA", "03_TTTT", "slepens");
    exec("UPDATE N_USER SET REPORT_OUT = :R", {{"R", tempPath("atskaites")}});
    ASSERT_TRUE(model.confirm(testIndex, "ANNA", "slepens").ok);
    EXPECT_EQ(QDir::cleanPath(kv::DialogStartPath({})), QDir::cleanPath(tempPath("atskaites")));
    EXPECT_EQ(QDir::cleanPath(kv::DialogStartPath("saraksts.pdf")), QDir::cleanPath(tempPath("atskaites/saraksts.pdf")));
    EXPECT_EQ(kv::DialogStartPath("/var/tmp/x.xlsx"), "/var/tmp/x.xlsx"); // an absolute path is kept
    kv::rememberDialogChoice(tempPath("citur/a.csv"));
    EXPECT_EQ(QDir::cleanPath(kv::DialogStartPath("b.pdf")), QDir::cleanPath(tempPath("citur/b.pdf")));
    EXPECT_NE(kv::DialogStartPath({}), QDir::currentPath());
}

// On a server the login opens the database as the installation file's user
// in its role.
TEST_F(LoginOnServer, AServersDatabaseIsOpenedWithTheServerLoginFile)
{
    exec(QStringLiteral("GRANT KOLVARA_DARBS TO %1").arg(worker));
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({worker, workerPassword, "KOLVARA_DARBS"}));

    const auto r = model.confirm(testIndex, "ADMIN", "");
    ASSERT_TRUE(r.ok) << r.message.toStdString() << '\n' << r.detail.toStdString();
    EXPECT_EQ(scalar("SELECT TRIM(CURRENT_USER) || '/' || TRIM(CURRENT_ROLE) FROM RDB$DATABASE").toString(),
              worker + QStringLiteral("/KOLVARA_DARBS"));
}

// A workstation whose server user may not read the college's tables for want
// of the workstation role (not named in the installation file, or taken away
// in the database with REVOKE) is told what is missing and who gives it, the
// engine's words in the detail; with the role given, the user logs in.
TEST_F(LoginOnServer, AServerUserWithoutTheWorkstationRoleIsToldWhoGivesIt)
{
    const QString file = kv::settings::credentialsFile();
    struct Case {
        const char* what;
        QString role;      // in the installation file
        QString statement; // the owner's, before the login
        QString message;
    } cases[] = {
        {"no role in the file", QString(), QStringLiteral("GRANT KOLVARA_DARBS TO %1").arg(worker),
         QStringLiteral("Datu bāzes servera lietotājs %1 pieslēdzas bez darbstacijas lomas KOLVARA_DARBS, tāpēc tam nav "
                        "tiesību lasīt datu bāzi !!!\nŠīs darbstacijas failā %2, grupā [Database] jābūt "
                        "Role=KOLVARA_DARBS.").arg(worker, file)},
        {"the role taken away", QStringLiteral("KOLVARA_DARBS"), QStringLiteral("REVOKE KOLVARA_DARBS FROM %1").arg(worker),
         QStringLiteral("Datu bāzes servera lietotājam %1 šajā datu bāzē nav darbstacijas lomas KOLVARA_DARBS, tāpēc tam "
                        "nav tiesību lasīt datu bāzi !!!\nLomu piešķir datu bāzes īpašnieks ar komandu:\n"
                        "scripts/server-setup %2 %1\n(tā jautā lietotāja paroli: jāievada tā pati, kas ir "
                        "darbstaciju failos KolvaraDatabase.ini).").arg(worker, databasePath())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user->run(c.statement);
        ASSERT_TRUE(kv::settings::saveDatabaseCredentials({worker, workerPassword, c.role}));
        const auto r = model.confirm(testIndex, "ADMIN", "");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.toStdString(), c.message.toStdString());
        EXPECT_EQ(r.focus, LoginModel::Field::Database);
        EXPECT_TRUE(r.detail.contains(QStringLiteral("N_USER"))) << r.detail.toStdString();
    }
    user->run(QStringLiteral("GRANT KOLVARA_DARBS TO %1").arg(worker));
    const auto r = model.confirm(testIndex, "ADMIN", "");
    EXPECT_TRUE(r.ok) << r.message.toStdString() << '\n' << r.detail.toStdString();
}
