#include "platform/settings/Settings.h"
#include "support/OtherUser.h"
#include "support/ProgramSeams.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Runs with a shared temporary folder of its own (TMPDIR), so the name the
// program takes there is this test's own to prepare, and nothing is left in
// the machine's; USER names another user, whose name the program does not
// take.
class PrivateTempFolderTest : public kv::test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_oldTmp = qgetenv("TMPDIR");
        m_hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        m_oldUser = qgetenv("USER");
        m_hadUser = qEnvironmentVariableIsSet("USER");
        qputenv("USER", "kvcits");
        const QString tmp = tempPath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(tmp));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        m_shared = QDir(QDir::tempPath()).filePath(QStringLiteral("kolvara-") + kv::test::loginName(::getuid()));
        ASSERT_TRUE(m_shared.startsWith(tmp)) << m_shared.toStdString();
    }
    void TearDown() override
    {
        if (m_hadTmp)
            qputenv("TMPDIR", m_oldTmp);
        else
            qunsetenv("TMPDIR");
        if (m_hadUser)
            qputenv("USER", m_oldUser);
        else
            qunsetenv("USER");
        SettingsTest::TearDown();
    }
    static void expectPrivate(const QString& path)
    {
        const QFileInfo info(path);
        EXPECT_TRUE(info.isDir()) << path.toStdString();
        EXPECT_FALSE(info.isSymLink()) << path.toStdString();
        EXPECT_EQ(info.ownerId(), ::getuid()) << path.toStdString();
        EXPECT_FALSE(info.permissions() & kOthers) << path.toStdString();
    }

    QByteArray m_oldTmp;
    bool m_hadTmp = false;
    QByteArray m_oldUser;
    bool m_hadUser = false;
    QString m_shared;
};

TEST_F(PrivateTempFolderTest, NewFolderInTheSharedTempIsOwnerOnly)
{
    const auto folder = kv::settings::privateTempFolder();
    ASSERT_TRUE(folder);
    const QString path = *folder;
    EXPECT_EQ(path, m_shared);
    expectPrivate(path);
}

TEST_F(PrivateTempFolderTest, ALinkPlantedUnderTheNameIsNotFollowed)
{
    // another user could plant the name as a link to a folder they can read
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QFile::setPermissions(elsewhere.path(), QFileDevice::Permissions(0x7777));
    ASSERT_TRUE(QFile::link(elsewhere.path(), m_shared));

    const auto folder = kv::settings::privateTempFolder();
    ASSERT_TRUE(folder);
    const QString path = *folder;
    EXPECT_NE(QFileInfo(path).canonicalFilePath(), QFileInfo(elsewhere.path()).canonicalFilePath());
    EXPECT_TRUE(path.startsWith(kv::settings::dataFolder())) << path.toStdString();
    expectPrivate(path);
    ASSERT_TRUE(kv::settings::writePrivateFile(QDir(path).filePath("a.txt"), "010190-11111"));
    EXPECT_FALSE(QFileInfo::exists(QDir(elsewhere.path()).filePath("a.txt")));
}

// A TMPDIR naming a folder that is not there: the stand-in in the data
// folder, never a folder made wherever the program happens to be started.
TEST_F(PrivateTempFolderTest, ATemporaryFolderThatIsNotThereGivesTheStandIn)
{
    const QString started = tempPath(QStringLiteral("started"));
    ASSERT_TRUE(QDir().mkpath(started));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started));
    qputenv("TMPDIR", QFile::encodeName(tempPath(QStringLiteral("nav"))));

    const auto folder = kv::settings::privateTempFolder();
    QDir::setCurrent(before);
    ASSERT_TRUE(folder);
    const QString path = *folder;
    EXPECT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
    EXPECT_TRUE(path.startsWith(kv::settings::dataFolder())) << path.toStdString();
    expectPrivate(path);
    EXPECT_TRUE(QDir(started).isEmpty()) << QDir(started).entryList().join(u' ').toStdString();
}

TEST_F(PrivateTempFolderTest, AnotherUsersFolderUnderTheNameIsNotUsed)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    ASSERT_TRUE(QDir().mkpath(m_shared));
    ASSERT_EQ(::chown(QFile::encodeName(m_shared).constData(), 65534, 65534), 0);
    QFile::setPermissions(m_shared, QFileDevice::Permissions(0x7777));

    const auto folder = kv::settings::privateTempFolder();
    ASSERT_TRUE(folder);
    const QString path = *folder;
    EXPECT_NE(path, m_shared);
    EXPECT_TRUE(path.startsWith(kv::settings::dataFolder())) << path.toStdString();
    expectPrivate(path);
}

// With the name in the shared folder taken, the stand-in inside the data
// folder is used only as the data folder itself may be: when the data
// folder, or the organisation's folder above it, is a link to another user's
// folder or is theirs, nothing is made there and the refusal names it; no
// work file can be had then either.
TEST_F(PrivateTempFolderTest, TheStandInIsMadeOnlyInADataFolderOfTheUsersOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::link(dir.filePath("citur"), m_shared)); // taken
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    const QString share = dir.filePath("share");
    qputenv("XDG_DATA_HOME", QFile::encodeName(share));
    using Reason = kv::settings::FolderRefusal::Reason;
    const struct {
        const char* name;
        QString dataOverride; // empty: the user's data location under `share`
        QString link;         // made a link to their folder
        QString refused;
        Reason reason;
        bool needsRoot;
    } cases[] = {
        {"the data folder a link", dir.filePath("dati"), dir.filePath("dati"), dir.filePath("dati"), Reason::Link, false},
        {"the organisation's folder a link", {}, share + "/ORVELIN", share + "/ORVELIN", Reason::Link, false},
        {"the data folder theirs", dir.filePath("vinu"), {}, dir.filePath("vinu"), Reason::NotOwn, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::getuid() != 0)
            continue; // another user's folder is made by root only
        const QString theirs = c.link.isEmpty() ? c.dataOverride : dir.filePath(QStringLiteral("vinu-") + c.name);
        ASSERT_TRUE(QDir().mkpath(theirs));
        if (c.link.isEmpty()) {
            ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(c.link).path()));
            ASSERT_TRUE(QFile::link(theirs, c.link));
        }
        kv::test::setDataFolder(c.dataOverride);

        const kv::settings::Checked<QString> folder = kv::settings::privateTempFolder();
        ASSERT_FALSE(folder) << folder->toStdString();
        const auto* refused = std::get_if<kv::settings::FolderRefusal>(&folder.refusal());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->folder, c.refused);
        EXPECT_EQ(refused->reason, c.reason);
        EXPECT_TRUE(kv::settings::newPrivateWorkFile().isEmpty());
        EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    qputenv("XDG_DATA_HOME", oldDataHome);
}

// A link planted under the folder's name, pointing at a file or folder of
// the user's: refused, and what it points to keeps its mode (changing the
// mode by name would follow the link).
TEST(PrivateFolder, ALinkUnderTheNameIsRefusedAndItsTargetKeepsItsMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("atzimes.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("mape")));
    const struct {
        const char* link;
        QString target;
        mode_t mode;
    } cases[] = {
        {"kolvara-fails", file.fileName(), 0644},
        {"kolvara-mape", dir.filePath("mape"), 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(::chmod(QFile::encodeName(c.target).constData(), c.mode), 0);
        const QString link = dir.filePath(QLatin1String(c.link));
        ASSERT_TRUE(QFile::link(c.target, link));
        EXPECT_FALSE(kv::settings::makePrivateFolder(link));
        EXPECT_EQ(kv::test::FileMode(c.target), int(c.mode));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

// A folder of the program's own as it may be found at a start: the user's
// and open, it is closed; not there, it is left for later; a link, a file or
// another user's folder is refused with its reason, and what stands there
// keeps its mode.
// The settings of each test are its own; a test that points them elsewhere
// is put back.
class OwnFolder : public kv::test::SettingsTest {};

TEST_F(OwnFolder, TheUsersOwnIsClosedAnythingElseIsRefusedUntouched)
{
    using Reason = kv::settings::FolderRefusal::Reason;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kv::test::NoFileMask noMask;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("saite-uz")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("cita")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("atverta")));
    ASSERT_TRUE(QFile::link(dir.filePath("saite-uz"), dir.filePath("saite")));
    QFile file(dir.filePath("fails"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const bool root = ::getuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath("cita")).constData(), 65534, 65534), 0);
    }
    const struct {
        const char* name;
        const char* mustBeIn; // where the mode is looked at (a link's target)
        std::optional<Reason> refused;
        int modeAfter;
        bool needsRoot;
    } cases[] = {
        {"atverta", "atverta", std::nullopt, 0700, false},
        {"nav", "nav", std::nullopt, -1, false},
        {"saite", "saite-uz", Reason::Link, 0777, false},
        {"fails", "fails", Reason::NotFolder, 0666, false},
        {"cita", "cita", Reason::NotOwn, 0777, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue; // another user's folder is made by root only
        const std::optional<kv::settings::FolderRefusal> refused = kv::settings::closeOwnFolder(dir.filePath(c.name));
        ASSERT_EQ(refused.has_value(), c.refused.has_value());
        if (refused) {
            EXPECT_EQ(refused->reason, *c.refused);
            EXPECT_EQ(refused->folder, dir.filePath(c.name));
            EXPECT_TRUE(kv::settings::refusalMessage(*refused).startsWith(
                QStringLiteral("Kolvara neizmanto mapi %1 !!!\n").arg(dir.filePath(c.name))));
            if (c.refused == Reason::NotOwn) {
                EXPECT_EQ(refused->owner, QStringLiteral("nobody"));
            }
        }
        EXPECT_EQ(kv::test::FileMode(dir.filePath(c.mustBeIn)), c.modeAfter);
    }
}

// A settings folder that is a link (every start refuses it; here it became
// one afterwards): no setting is read through it and none written into it,
// the installation file's writers included, and a write says it failed.
TEST_F(OwnFolder, ASettingsFolderThatIsALinkIsNeitherReadNorWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString theirs = dir.filePath("theirs");
    ASSERT_TRUE(QDir().mkpath(theirs));
    QFile list(theirs + "/Kolvara.ini");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Bazes]\nCITA=/viniem/STUDENTS.FDB\n");
    list.close();
    ASSERT_TRUE(QFile::link(theirs, dir.filePath("ORVELIN")));
    kv::test::setSettingsRoot(dir.filePath("ORVELIN"));

    {
        // no store: the refusal in its place
        const auto s = kv::settings::kolvara();
        ASSERT_FALSE(s);
        const auto* refused = std::get_if<kv::settings::FolderRefusal>(&s.refusal());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->reason, kv::settings::FolderRefusal::Reason::Link);
        EXPECT_EQ(refused->folder, dir.filePath("ORVELIN"));
    }
    EXPECT_FALSE(kv::settings::saveDatabaseCredentials({"ANNA", "parole", "KOLVARA_DARBS"}));
    EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Kolvara.ini"});
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), QByteArray("[Bazes]\nCITA=/viniem/STUDENTS.FDB\n"));
}

} // namespace
