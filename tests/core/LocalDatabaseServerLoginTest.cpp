// A workstation that also reaches the college's Firebird server keeps the
// server's login in its installation file (KolvaraDatabase.ini); the user's
// own local databases are still made, opened and upgraded as without it.
#include "ProgramRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Ran {
    int exitCode = -1;
    QString said; // standard output and error
};

// Who owns the database (its system tables) and one of the college's tables.
// Read from a copy in a folder of the test's own: the clerk's folder is not
// one the test's user opens a database in (the clerk could put another file
// under the name).
QString ownersOf(const QString& file)
{
    QTemporaryDir own;
    const QString copy = kv::test::ownCopy(file, own);
    if (copy.isEmpty())
        return QStringLiteral("not copied: ") + file;
    kv::db::Connection c;
    c.open(copy);
    kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadOnly);
    const QString owners = kv::db::Query::scalar(tr, QStringLiteral(
        "SELECT (SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RDB$DATABASE') || '/' || "
        "(SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'N_USER') FROM RDB$DATABASE")).toString();
    tr.commit();
    c.close();
    return owners;
}

} // namespace

// The program run as an ordinary user whose installation file holds the
// server's user, password and role (as a workstation of a college on a
// server is set up): --create-database makes a local database owned as one
// made without the file, and --upgrade-database opens it and finds nothing
// to add.
TEST(LocalDatabaseServerLogin, TheCommandsMakeAndUpgradeALocalDatabaseAsWithoutTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0); // the clerk passes through
    const QString home = kv::test::programHome(dir);
    const QString config = home + QStringLiteral("/.config/ORVELIN");
    ASSERT_TRUE(QDir().mkpath(config));
    const uid_t clerk = kv::test::programUser();
    for (const QString& folder : {home, home + QStringLiteral("/.config"), config})
        ASSERT_TRUE(kv::test::chownAll(folder, clerk, clerk)) << folder.toStdString();
    const auto run = [&](const QStringList& args) {
        QProcess p;
        Ran r;
        if (!kv::test::startProgramAsClerk(p, dir, args) || !kv::test::WaitFinished(p))
            return r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return r;
    };

    const QString without = home + QStringLiteral("/BEZ_FAILA.FDB");
    const Ran plain = run({QStringLiteral("--create-database"), without});
    ASSERT_EQ(plain.exitCode, 0) << plain.said.toStdString();

    const QString file = config + QStringLiteral("/KolvaraDatabase.ini");
    {
        QSettings installation(file, QSettings::IniFormat);
        installation.setValue(QStringLiteral("Database/User"), QStringLiteral("ANNA"));
        installation.setValue(QStringLiteral("Database/Password"), QStringLiteral("annas-parole"));
        installation.setValue(QStringLiteral("Database/Role"), QStringLiteral("KOLVARA_DARBS"));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    ASSERT_TRUE(kv::test::chownAll(file, clerk, clerk));

    const QString with = home + QStringLiteral("/AR_FAILU.FDB");
    const Ran created = run({QStringLiteral("--create-database"), with});
    ASSERT_EQ(created.exitCode, 0) << created.said.toStdString();
    const Ran upgraded = run({QStringLiteral("--upgrade-database"), with});
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.said.toStdString();
    EXPECT_TRUE(upgraded.said.contains(QStringLiteral("Pievienotas 0 izmaiņas."))) << upgraded.said.toStdString();
    const Ran older = run({QStringLiteral("--upgrade-database"), without});
    EXPECT_EQ(older.exitCode, 0) << older.said.toStdString();
    EXPECT_TRUE(older.said.contains(QStringLiteral("Pievienotas 0 izmaiņas."))) << older.said.toStdString();

    EXPECT_EQ(ownersOf(with).toStdString(), ownersOf(without).toStdString());
}
