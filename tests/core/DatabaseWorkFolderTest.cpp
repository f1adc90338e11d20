// A local database is made, or upgraded, in a hidden work folder beside its
// file, which takes its name only once it is whole. A program killed at any
// step leaves that folder behind: at the last one (the file already under
// its name) empty, before it with a half-made file in it. The next create or
// upgrade of that file removes what a dead program left before anything
// else, also when it then finds the file there or up to date, and never the
// folder of a program still at work. A file somebody else puts under the
// name as the create ends is never made over. Each as the test's own user
// and as an ordinary one, killing the program's own create (SIGKILL) where
// it stands.
#include "ProgramRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class DatabaseWorkFolder : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        m_clerk = GetParam();
        ASSERT_FALSE(kv::test::makeProgramHome(m_dir, m_clerk).isEmpty());
        const QString folder = kv::test::programHome(m_dir) + QStringLiteral("/dati");
        ASSERT_TRUE(QDir().mkpath(folder));
        if (m_clerk) {
            ASSERT_TRUE(kv::test::chownAll(folder, kv::test::programUser(), kv::test::programUser()));
        }
        m_file = folder + QStringLiteral("/JAUNA.FDB");
    }

    bool start(QProcess& p, const QString& program, const QStringList& args)
    {
        const QString path = kv::test::buildPath(program);
        return m_clerk ? kv::test::startAsClerk(p, m_dir, path, args)
                       : kv::test::startWithHome(p, m_dir, path, args, kv::test::programTmp(m_dir));
    }

    // The program's create, killed by itself at `point` of migration `migration`.
    void killCreate(const QString& migration, const QString& point)
    {
        QProcess p;
        ASSERT_TRUE(start(p, QStringLiteral(KV_UPGRADE_PROBE), {QStringLiteral("create"), m_file, migration, point}));
        ASSERT_TRUE(kv::test::WaitFinished(p));
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit)
            << "not killed at " << point.toStdString() << ": " << p.readAllStandardError().toStdString();
    }

    struct Run {
        int exitCode = -1;
        QString said;
    };
    Run command(const QString& option)
    {
        QProcess p;
        if (!start(p, QStringLiteral(KV_PROGRAM), {option, m_file}) || !kv::test::WaitFinished(p)
            || p.exitStatus() != QProcess::NormalExit)
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    }

    QTemporaryDir m_dir;
    bool m_clerk = false;
    QString m_file;
};

int lastMigration()
{
    return kv::db::loadMigrations(QStringLiteral(":/migrations")).last().number;
}

// Killed at its last step, the create left an empty work folder beside the
// whole database: the upgrade then, with nothing to upgrade, removes it; the
// same folder left again, so does a create, which then refuses to make the
// database over.
TEST_P(DatabaseWorkFolder, AnEmptyFolderOfACreateKilledAtItsLastStepIsRemovedByTheNextUpgradeAndCreate)
{
    killCreate(QString::number(lastMigration()), QStringLiteral("placed"));
    ASSERT_TRUE(QFileInfo(m_file).isFile());
    const QStringList left = kv::test::workNamesBeside(m_file);
    ASSERT_EQ(left.size(), 1);
    ASSERT_TRUE(QDir(left[0]).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    const Run upgrade = command(QStringLiteral("--upgrade-database"));
    EXPECT_EQ(upgrade.exitCode, 0) << upgrade.said.toStdString();
    EXPECT_TRUE(upgrade.said.contains(QStringLiteral("Pievienotas 0 izmaiņas."))) << upgrade.said.toStdString();
    EXPECT_EQ(kv::test::workNamesBeside(m_file), QStringList());

    // as the killed create left it: its own, owner-only, empty
    ASSERT_TRUE(QDir().mkdir(left[0]));
    ASSERT_EQ(::chmod(QFile::encodeName(left[0]).constData(), 0700), 0);
    if (m_clerk) {
        ASSERT_TRUE(kv::test::chownAll(left[0], kv::test::programUser(), kv::test::programUser()));
    }
    const Run create = command(QStringLiteral("--create-database"));
    EXPECT_EQ(create.exitCode, 1) << create.said.toStdString();
    EXPECT_TRUE(create.said.contains(QStringLiteral("Fails jau ir: %1").arg(m_file))) << create.said.toStdString();
    EXPECT_EQ(kv::test::workNamesBeside(m_file), QStringList());
}

// Killed half-way, the create left its half-made file in the folder: the
// next create removes it and makes the database.
TEST_P(DatabaseWorkFolder, AHalfMadeFileOfACreateKilledHalfWayIsRemovedByTheNextCreate)
{
    killCreate(QStringLiteral("400"), QStringLiteral("3"));
    ASSERT_FALSE(QFileInfo::exists(m_file));
    ASSERT_FALSE(kv::test::workFileOf(m_file).isEmpty());

    const Run create = command(QStringLiteral("--create-database"));
    EXPECT_EQ(create.exitCode, 0) << create.said.toStdString();
    EXPECT_TRUE(QFileInfo(m_file).isFile());
    EXPECT_EQ(kv::test::workNamesBeside(m_file), QStringList());
}

// The folder of a create or upgrade still at work (its program alive) stays
// through the create and the upgrade of another.
TEST_P(DatabaseWorkFolder, ALivingProgramsFolderStays)
{
    QProcess holder;
    ASSERT_TRUE(start(holder, QStringLiteral(KV_UPGRADE_PROBE), {QStringLiteral("hold"), m_file}));
    QByteArray out;
    ASSERT_TRUE(kv::test::WaitForOutput(holder, "\n", out)) << holder.readAllStandardError().toStdString();
    const QString held = QString::fromUtf8(out).trimmed();
    ASSERT_EQ(kv::test::workNamesBeside(m_file), QStringList{held});

    for (const QString& option : {QStringLiteral("--create-database"), QStringLiteral("--upgrade-database")}) {
        const Run run = command(option);
        EXPECT_EQ(run.exitCode, 0) << option.toStdString() << ": " << run.said.toStdString();
        EXPECT_EQ(kv::test::workNamesBeside(m_file), QStringList{held}) << option.toStdString();
    }
    holder.closeWriteChannel();
    ASSERT_TRUE(kv::test::WaitFinished(holder));
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_EQ(kv::test::workNamesBeside(m_file), QStringList());
}

// A file put under the database's name by somebody else at the moment the
// finished create takes it (after the create found the name free): it stays
// as it was, the create refuses with the Latvian reason and leaves nothing
// of its own.
TEST_P(DatabaseWorkFolder, AFilePutUnderTheNameAsTheCreateEndsStaysAsItWas)
{
    QProcess p;
    ASSERT_TRUE(start(p, QStringLiteral(KV_UPGRADE_PROBE),
                      {QStringLiteral("create"), m_file, QString::number(lastMigration()), QStringLiteral("plant")}));
    ASSERT_TRUE(kv::test::WaitFinished(p));
    const QString said = QString::fromUtf8(p.readAllStandardError());
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(p.exitCode(), 2) << said.toStdString();
    EXPECT_EQ(said.trimmed(), QStringLiteral("Fails jau ir: %1").arg(m_file));
    QFile planted(m_file);
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), QByteArray("planted"));
    EXPECT_EQ(kv::test::workNamesBeside(m_file), QStringList());
}

// A database deep in folders, its path near the 255 bytes the engine's
// monitoring tables hold of a database's name, so that its work folder's
// path (the file's name twice, the work folder's own marks) goes past
// them: it is made there, and an older one upgraded there, as anywhere else.
// The name's Latvian letters take two bytes each.
TEST_P(DatabaseWorkFolder, ADatabaseDeepInFoldersIsMadeAndUpgradedThere)
{
    const QString base = QFileInfo(m_file).absolutePath();
    const QString name = QFileInfo(m_file).fileName();
    QString folder = base + QStringLiteral("/studiju_daļas_datu_bāzes_");
    const auto bytes = [&name](const QString& in) { return QFile::encodeName(in + u'/' + name).size(); };
    while (bytes(folder) + 2 <= 250)
        folder += u'ā';
    if (bytes(folder) < 250)
        folder += u'a';
    ASSERT_TRUE(QDir().mkpath(folder));
    if (m_clerk) {
        ASSERT_TRUE(kv::test::chownAll(folder, kv::test::programUser(), kv::test::programUser()));
    }
    m_file = folder + u'/' + name;
    ASSERT_EQ(QFile::encodeName(m_file).size(), 250);

    const Run create = command(QStringLiteral("--create-database"));
    EXPECT_EQ(create.exitCode, 0) << create.said.toStdString();
    EXPECT_TRUE(QFileInfo(m_file).isFile());
    EXPECT_EQ(kv::test::workNamesBeside(m_file), QStringList());

    // as an older program left it (the workstation role's migration not yet
    // in); made in the test's own folder, then put under the name
    const QString older = m_dir.filePath(QStringLiteral("veca.FDB"));
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), older));
    {
        kv::db::Connection c;
        c.open(older);
        kv::db::UnitOfWork unit(c);
        kv::db::Query::execute(unit.transaction(), QStringLiteral("DELETE FROM KV_SCHEMA_VERSION WHERE NR = 600"));
        kv::db::Query::execute(unit.transaction(), QStringLiteral("DROP ROLE KOLVARA_DARBS"));
        unit.commit();
        c.close();
    }
    QFile::remove(m_file); // the one made above, where it was made
    ASSERT_TRUE(QFile::rename(older, m_file));
    ASSERT_EQ(::chmod(QFile::encodeName(m_file).constData(), 0600), 0);
    if (m_clerk) {
        ASSERT_TRUE(kv::test::chownAll(m_file, kv::test::programUser(), kv::test::programUser()));
    }
    const Run upgrade = command(QStringLiteral("--upgrade-database"));
    EXPECT_EQ(upgrade.exitCode, 0) << upgrade.said.toStdString();
    EXPECT_TRUE(upgrade.said.contains(QStringLiteral("Pievienotas 1 izmaiņas."))) << upgrade.said.toStdString();
    EXPECT_EQ(kv::test::workNamesBeside(m_file), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Users, DatabaseWorkFolder, ::testing::ValuesIn(kv::test::programUsers()),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "ordinaryUser" : "testsUser");
                         });

} // namespace
