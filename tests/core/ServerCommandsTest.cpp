// The program's commands and scripts/server-setup against a Firebird server
// set up as the README says, run by somebody who may not do what they ask:
// each says in Latvian who may, the engine's words after it, and changes
// nothing.
#include "ProgramRun.h"
#include "core/Schema.h"
#include "platform/db/Query.h"
#include "support/QStringPrinting.h"
#include "support/ServerUser.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <optional>

#include <sys/stat.h>

namespace {

class ServerCommands : public kv::test::DbTest {
protected:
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
    kv::test::RunResult runAtWorkstation(const QStringList& args)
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
        p.start(kv::test::buildPath(QStringLiteral(KV_PROGRAM)), args);
        kv::test::RunResult r;
        if (!kv::test::WaitStarted(p) || !kv::test::WaitFinished(p))
            return r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return r;
    }

    // A database of the server's in the test's folder: "host/port:/path".
    QString onTheServer(const QString& name) const { return server + u':' + tempPath(name); }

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
// date is told by --upgrade-database what the login tells: the role is
// missing and the owner's command gives it (not that the structure is older).
TEST_F(ServerCommands, UpgradeByAUserWithoutTheRoleIsToldAsTheLoginTellsIt)
{
    exec(QStringLiteral("REVOKE KOLVARA_DARBS FROM %1").arg(worker));
    const QString told =
        QStringLiteral("Datu bāzes servera lietotājam %1 šajā datu bāzē nav darbstacijas lomas KOLVARA_DARBS, tāpēc tam "
                       "nav tiesību lasīt datu bāzi !!!\nLomu piešķir datu bāzes īpašnieks ar komandu:\n"
                       "scripts/server-setup %2 %1\n(tā jautā lietotāja paroli: jāievada tā pati, kas ir "
                       "darbstaciju failos KolvaraDatabase.ini).\n").arg(worker, databasePath());
    const kv::test::RunResult r = runAtWorkstation({QStringLiteral("--upgrade-database"), databasePath()});
    EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
    EXPECT_TRUE(r.said.startsWith(told)) << r.said.toStdString();
    EXPECT_TRUE(r.said.mid(told.size()).contains(QStringLiteral("no permission"))) << r.said.toStdString();
    EXPECT_FALSE(r.said.contains(kv::core::UpgradeByOwnerMessage)) << r.said.toStdString();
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
