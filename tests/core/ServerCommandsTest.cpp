// The program's commands and scripts/server-setup against a Firebird server
// set up as the README says, run by somebody who may not do what they ask:
// each says in Latvian who may (the engine's words after it where they say
// more than the program's), and changes nothing.
#include "ProgramRun.h"
#include "core/Schema.h"
#include "platform/db/Query.h"
#include "support/QStringPrinting.h"
#include "support/ServerUser.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

class ServerCommands : public kv::test::DbTest {
protected:
    // What a run said: `said` all of it, standard output then standard
    // error; `out` and `err` each alone.
    struct Ran : kv::test::RunResult {
        QString out, err;
    };

    void SetUp() override
    {
        onServer = true;
        DbTest::SetUp();
        if (IsSkipped())
            return;
        server = kv::test::testServer();
        user.emplace(databasePath(), connectionOptions(), QStringLiteral("KV_DARBS"), QStringLiteral("Darbs-1"));
        worker = user->name();
    }
    void TearDown() override
    {
        DbTest::TearDown();
        user.reset();
    }

    // The program run by a clerk of a workstation whose installation file
    // holds the workstation's server user, password and role.
    Ran runAtWorkstation(const QStringList& args)
    {
        const uid_t clerk = kv::test::programUser();
        const QString home = tempPath(QStringLiteral("darbstacija"));
        const QString tmp = home + QStringLiteral("/tmp");
        const QString config = home + QStringLiteral("/.config/ORVELIN");
        const QString file = config + QStringLiteral("/KolvaraDatabase.ini");
        if (!QFileInfo::exists(file)) {
            QDir().mkpath(config);
            QDir().mkpath(tmp);
            {
                QSettings installation(file, QSettings::IniFormat);
                installation.setValue(QStringLiteral("Database/User"), worker);
                installation.setValue(QStringLiteral("Database/Password"), user->password());
                installation.setValue(QStringLiteral("Database/Role"), QStringLiteral("KOLVARA_DARBS"));
            }
            ::chmod(QFile::encodeName(file).constData(), 0600);
            // the clerk passes through the test's folder to a home of its own
            ::chmod(QFile::encodeName(tempPath({})).constData(), 0711);
            for (const QString& path : {home, tmp, home + QStringLiteral("/.config"), config, file})
                kv::test::chownAll(path, clerk, clerk);
        }
        QProcess p;
        kv::test::actAs(p, QStringLiteral("kvdarbs"), clerk, {clerk}, home, tmp);
        return run(p, args);
    }

    // The program run by `p` (its environment set) to its end.
    static Ran run(QProcess& p, const QStringList& args)
    {
        p.start(kv::test::buildPath(QStringLiteral(KV_PROGRAM)), args);
        Ran r;
        if (!kv::test::WaitStarted(p) || !kv::test::WaitFinished(p))
            return r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        r.said = r.out + r.err;
        return r;
    }

    // A database of the server's in the test's folder: "host/port:/path".
    QString onTheServer(const QString& name) const { return server + u':' + tempPath(name); }

    // The program run as the database's owner runs it (scripts/server-setup):
    // SYSDBA with the password in ISC_PASSWORD, no installation file.
    Ran runAsOwner(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(kv::test::serverOwnerEnvironment(tempPath(QStringLiteral("ipasnieks"))));
        return run(p, args);
    }

    // The list generator's dictionaries beside the database.
    QString dictionaries() const
    {
        return server + u':' + QFileInfo(databaseFile()).absolutePath() + QStringLiteral("/KALTEP.FDB");
    }

    // A statement of the owner's in the dictionaries, committed.
    void inDictionaries(const QString& sql) const
    {
        kv::db::Connection c;
        c.open(dictionaries(), connectionOptions());
        kv::db::UnitOfWork unit(c);
        kv::db::Query::execute(unit.transaction(), sql);
        unit.commit();
        c.close();
    }

    // The users who hold the workstation role in the dictionaries.
    QStringList dictionaryRoleHolders() const
    {
        kv::db::Connection c;
        c.open(dictionaries(), connectionOptions());
        kv::db::UnitOfWork unit(c);
        QStringList out;
        for (const auto& row : kv::db::Query::select(unit.transaction(), QStringLiteral(
                 "SELECT TRIM(RDB$USER) FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME = 'KOLVARA_DARBS' "
                 "AND RDB$PRIVILEGE = 'M' AND RDB$USER_TYPE = 8 ORDER BY 1")).rows)
            out << row[0].toString();
        unit.commit();
        c.close();
        return out;
    }

    std::optional<kv::test::ServerUser> user;
    QString server, worker;
};

} // namespace

// A workstation user may make no database on the server and change no
// structure there: --create-database says that the owner creates it (the
// engine refuses the create as a missing right, the same code as a refused
// upgrade) and --upgrade-database that the owner upgrades it.
TEST_F(ServerCommands, AWorkstationUserIsToldThatTheOwnerCreatesAndUpgrades)
{
    // as an older program left it: the workstation role's migration not yet
    // in, and what the command reads before it upgrades granted by hand
    exec("DELETE FROM KV_SCHEMA_VERSION WHERE NR = 600");
    exec("DROP ROLE KOLVARA_DARBS");
    exec(QStringLiteral("GRANT SELECT ON KV_SCHEMA_VERSION TO %1").arg(worker));
    const QString created = onTheServer(QStringLiteral("JAUNA.FDB"));
    const struct {
        const char* what;
        QStringList args;
        QString told;
    } cases[] = {
        {"create", {QStringLiteral("--create-database"), created},
         QStringLiteral("Datu bāzes serveris neļauj lietotājam %1 veidot datu bāzes !!!\n"
                        "Datu bāzi serverī izveido tās īpašnieks ar komandu scripts/server-setup %2 (kā SYSDBA); "
                        "darbstacijas lietotājs tajā strādā ar lomu, ko piešķir scripts/server-setup %2 %1.\n")
             .arg(worker, created)},
        {"upgrade", {QStringLiteral("--upgrade-database"), databasePath()}, kv::core::UpgradeByOwnerMessage + u'\n'},
    };
    for (const auto& c : cases) {
        const kv::test::RunResult r = runAtWorkstation(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.said.toStdString();
        EXPECT_TRUE(r.said.startsWith(c.told)) << c.what << ": " << r.said.toStdString();
        EXPECT_TRUE(r.said.mid(c.told.size()).contains(QStringLiteral("no permission"))) << c.what << ": " << r.said.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("JAUNA.FDB"))));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM KV_SCHEMA_VERSION WHERE NR = 600").toInt(), 0);
}

// A workstation user whose role was taken away in a database that is up to
// date (the user has no role at all) is told by --upgrade-database what the
// login tells: the role is missing and the owner's command gives it (not
// that the structure is older). Told once, in Latvian, all that the command
// says: the engine's English names only the table the command read.
TEST_F(ServerCommands, UpgradeByAUserWithoutTheRoleIsToldAsTheLoginTellsIt)
{
    exec(QStringLiteral("REVOKE KOLVARA_DARBS FROM %1").arg(worker));
    const QString told =
        QStringLiteral("Datu bāzes servera lietotājam %1 šajā datu bāzē nav darbstacijas lomas KOLVARA_DARBS, tāpēc tam "
                       "nav tiesību lasīt datu bāzi !!!\nLomu piešķir datu bāzes īpašnieks ar komandu:\n"
                       "scripts/server-setup %2 %1\n(tā jautā lietotāja paroli: jāievada tā pati, kas ir "
                       "darbstaciju failos KolvaraDatabase.ini).\n").arg(worker, databasePath());
    const Ran r = runAtWorkstation({QStringLiteral("--upgrade-database"), databasePath()});
    EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
    EXPECT_EQ(r.err.toStdString(), told.toStdString());
    EXPECT_EQ(r.out.toStdString(), "");
}

// A workstation user's --upgrade-database of a database that is up to date,
// where the list generator's dictionaries beside it give the workstation
// role otherwise than the database does: the user's own role missing there
// alone is told as the login tells a missing role (not that the structure is
// older); another user's role given or taken away in the database alone,
// which only the owner carries into the dictionaries, is told with the
// owner's command. Told once, in Latvian, all that the command says (not the
// engine's English, nor a count of changes that reads as done); exit code 1,
// the dictionaries as they were; the owner's run then brings them in line.
TEST_F(ServerCommands, UpgradeByAWorkstationTellsTheDictionariesRoleAsTheLoginTellsIt)
{
    kv::test::ServerUser other(databasePath(), connectionOptions(), QStringLiteral("KV_CITS"), QStringLiteral("Cits-1"));
    kv::test::ServerUser newcomer(databasePath(), connectionOptions(), QStringLiteral("KV_JAUNS"),
                                  QStringLiteral("Jauns-1"), false);
    const Ran made = runAsOwner({QStringLiteral("--upgrade-database"), databasePath()});
    ASSERT_EQ(made.exitCode, 0) << made.said.toStdString();
    const QString roleMissing =
        QStringLiteral("Datu bāzes servera lietotājam %1 šajā datu bāzē nav darbstacijas lomas KOLVARA_DARBS, tāpēc tam "
                       "nav tiesību lasīt datu bāzi !!!\nLomu piešķir datu bāzes īpašnieks ar komandu:\n"
                       "scripts/server-setup %2 %1\n(tā jautā lietotāja paroli: jāievada tā pati, kas ir "
                       "darbstaciju failos KolvaraDatabase.ini).\n").arg(worker, databasePath());
    const QString byOwner =
        QStringLiteral("Saraksta veidotāja vārdnīcās darbstacijas loma KOLVARA_DARBS ir citiem datu bāzes servera "
                       "lietotājiem nekā datu bāzē, un lietotājam %1 nav tiesību to piešķirt vai atņemt !!!\n"
                       "Lomu vārdnīcās saskaņo ar datu bāzi datu bāzes īpašnieks ar komandu:\n"
                       "scripts/server-setup %2\n").arg(worker, databasePath());
    const struct {
        const char* what;
        std::function<void()> change;
        QString told;
    } cases[] = {
        {"the user's own role taken away in the dictionaries alone",
         [&] { inDictionaries(QStringLiteral("REVOKE KOLVARA_DARBS FROM %1").arg(worker)); }, roleMissing},
        {"another user's role taken away in the database alone",
         [&] { other.run(QStringLiteral("REVOKE KOLVARA_DARBS FROM %1").arg(other.name())); }, byOwner},
        {"another user given the role in the database alone",
         [&] { newcomer.run(QStringLiteral("GRANT KOLVARA_DARBS TO %1").arg(newcomer.name())); }, byOwner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const QStringList before = dictionaryRoleHolders();
        const Ran r = runAtWorkstation({QStringLiteral("--upgrade-database"), databasePath()});
        EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
        EXPECT_EQ(r.err.toStdString(), c.told.toStdString());
        EXPECT_EQ(r.out.toStdString(), "");
        EXPECT_EQ(dictionaryRoleHolders(), before);
        const Ran owner = runAsOwner({QStringLiteral("--upgrade-database"), databasePath()});
        EXPECT_EQ(owner.exitCode, 0) << owner.said.toStdString();
        EXPECT_TRUE(owner.out.contains(QStringLiteral("Pievienotas 0 izmaiņas.\n"))) << owner.out.toStdString();
        const Ran again = runAtWorkstation({QStringLiteral("--upgrade-database"), databasePath()});
        EXPECT_EQ(again.exitCode, 0) << again.said.toStdString();
        EXPECT_EQ(again.err.toStdString(), "");
        EXPECT_TRUE(again.out.contains(QStringLiteral("Pievienotas 0 izmaiņas.\n"))) << again.out.toStdString();
    }
}

// scripts/server-setup with a SYSDBA password the server refuses says so and
// where the password came from, that place alone; nothing is made.
TEST_F(ServerCommands, ServerSetupSaysThatTheServerRefusedSysdbasPassword)
{
    const QString database = onTheServer(QStringLiteral("STUDENTS.FDB"));
    const QString wrong = QStringLiteral("nepareiza-") + kv::test::testServerOptions().password;
    const struct {
        const char* what;
        bool typed;        // at a terminal, rather than given in ISC_PASSWORD
        QString from;      // where the script says it came from
        QString elsewhere; // what names the other place
    } cases[] = {
        {"given in ISC_PASSWORD", false, QStringLiteral("ņemta no mainīgā ISC_PASSWORD"), QStringLiteral("terminālī")},
        {"typed at a terminal", true, QStringLiteral("ievadīta terminālī"), QStringLiteral("ISC_PASSWORD")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOLVARA"), kv::test::buildPath(QStringLiteral(KV_PROGRAM)));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        if (!c.typed)
            env.insert(QStringLiteral("ISC_PASSWORD"), wrong);
        p.setProcessEnvironment(env);
        const QString script = kv::test::sourcePath(QStringLiteral("scripts/server-setup"));
        QByteArray shown;
        if (c.typed) {
            // a terminal of its own (script(1)), the password typed there
            p.start(QStringLiteral("script"), {QStringLiteral("-qec"), script + u' ' + database, QStringLiteral("/dev/null")});
            ASSERT_TRUE(kv::test::WaitStarted(p));
            ASSERT_TRUE(kv::test::WaitForOutput(p, "lietotāja SYSDBA parole: ", shown)) << shown.toStdString();
            p.write((wrong + u'\n').toUtf8());
        } else {
            p.start(script, {database});
            ASSERT_TRUE(kv::test::WaitStarted(p));
        }
        ASSERT_TRUE(kv::test::WaitFinished(p));
        const QString said = QString::fromUtf8(shown + p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 5) << said.toStdString();
        if (!c.typed) {
            EXPECT_TRUE(said.startsWith(QStringLiteral("Datu bāzes serveris nepieņēma lietotāja SYSDBA paroli no mainīgā "
                                                       "ISC_PASSWORD !!!\n"))) << said.toStdString();
        }
        EXPECT_TRUE(said.contains(QStringLiteral("Serveris %1 nepieņēma lietotāja SYSDBA paroli (%2); nekas nav mainīts.")
                                      .arg(server, c.from))) << said.toStdString();
        EXPECT_FALSE(said.contains(c.elsewhere)) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("STUDENTS.FDB"))));
    }
}

// On the workstation itself, whose package server answers this machine
// alone (RemoteBindAddress = localhost, as the package sets it), the login
// list's entry scripts/server-setup prints at its end is localhost:/path,
// given the database by its path alone or as localhost:/path: the
// machine's host name may stand for another of its addresses (Debian's
// 127.0.1.1), where that server answers nobody. The program's own steps,
// which need that server, are stood in for by one that does nothing.
TEST(ServerSetup, TheEntryForAServerThatAnswersThisMachineAloneIsLocalhost)
{
    QFile conf(QStringLiteral("/etc/firebird/3.0/firebird.conf"));
    QString bind;
    if (conf.open(QIODevice::ReadOnly)) {
        const QRegularExpression setting(QStringLiteral("^\\s*RemoteBindAddress\\s*=\\s*(\\S*)"));
        for (const QString& line : QString::fromUtf8(conf.readAll()).split(u'\n'))
            if (const auto m = setting.match(line); m.hasMatch())
                bind = m.captured(1);
    }
    if (bind != QLatin1String("localhost") && !bind.startsWith(QLatin1String("127.")))
        GTEST_SKIP() << "the machine's Firebird server is not set to answer this machine alone";
    const QString path = QStringLiteral("/var/lib/firebird/3.0/data/STUDENTS.FDB");
    for (const QString& given : {path, QStringLiteral("localhost:") + path}) {
        SCOPED_TRACE(given.toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOLVARA"), QStringLiteral("/bin/true"));
        env.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("netiek-lietota"));
        p.setProcessEnvironment(env);
        p.start(kv::test::sourcePath(QStringLiteral("scripts/server-setup")), {given});
        ASSERT_TRUE(kv::test::WaitStarted(p));
        ASSERT_TRUE(kv::test::WaitFinished(p));
        const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Darbstaciju pieteikšanās sarakstā: localhost:%1\n").arg(path)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("RemoteBindAddress"))) << said.toStdString();
    }
}
