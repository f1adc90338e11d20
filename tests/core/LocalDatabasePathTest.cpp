// The engine opens a local database file by its name twice, the second time
// to write: every entry that hands a local database to the engine (the
// login, --create-database, --upgrade-database) first follows the name from
// "/" as the system does, and where another user than the user and root
// could put another file under it on the way, opens and makes nothing, and
// names the place. As the test's own user and as an ordinary one.
#include "ProgramRun.h"
#include "support/FileBytes.h"
#include "support/FolderWatch.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kv::test::Account;

bool setOwner(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

struct Entry {
    const char* name;
    QString program;
    QStringList args; // %1: the database
};

} // namespace

TEST(LocalDatabasePath, WhereAnotherUserCouldPutAFileUnderTheNameNothingIsOpenedOrMade)
{
    QList<Account> users{{kv::test::loginName(::getuid()), ::getuid(), ::getgid()}};
    std::optional<Account> another = kv::test::account("bin");
    if (::getuid() == 0) {
        if (const auto clerk = kv::test::account("sync"))
            users << *clerk;
    }
    if (!another)
        GTEST_SKIP() << "the user bin is not there";
    enum class Expect { Refused, Opened };
    const struct {
        const char* what;
        QString database; // in the test's folder
        QString told;     // the line after the headline; %1 the test's folder
        QString help;     // a line of what helps: the group's setup where the database's own folder or file
                          // is at fault, else what mends the place named
        Expect expect;
    } cases[] = {
        {"a link on the way to a folder every user may write", QStringLiteral("sava/uz-kopigo/DB.FDB"),
         QStringLiteral("Mapē %1/visiem drīkst rakstīt visi datora lietotāji, un tai nav t bita (sticky): katrs no "
                        "viņiem tajā var pārdēvēt failus un to vietā ielikt citus."),
         QStringLiteral("  sudo chown root:GRUPA %1/sava/uz-kopigo && sudo chmod 3770 %1/sava/uz-kopigo\n"),
         Expect::Refused},
        {"a folder every user may write in higher up the path",
         QStringLiteral("visiem/sava/DB.FDB"),
         QStringLiteral("Mapē %1/visiem drīkst rakstīt visi datora lietotāji, un tai nav t bita (sticky): katrs no "
                        "viņiem tajā var pārdēvēt failus un to vietā ielikt citus."),
         QStringLiteral("  chmod go-w %1/visiem\n"), Expect::Refused},
        {"a folder of another user higher up the path", QStringLiteral("bin-mape/sava/DB.FDB"),
         QStringLiteral("Mape %1/bin-mape pieder lietotājam bin: tas tajā var pārdēvēt failus un to vietā ielikt citus."),
         QStringLiteral("Pārvietojiet datu bāzi uz mapi, kuras ceļā %1/bin-mape nav"), Expect::Refused},
        {"a folder of another user", QStringLiteral("bin-mape/DB.FDB"),
         QStringLiteral("Mape %1/bin-mape pieder lietotājam bin: tas tajā var pārdēvēt failus un to vietā ielikt citus."),
         QStringLiteral("  sudo chown root:bin %1/bin-mape && sudo chmod 3770 %1/bin-mape\n"), Expect::Refused},
        {"another user's folder in a folder every user may write in with the sticky bit",
         QStringLiteral("kopiga/bin-mape/DB.FDB"),
         QStringLiteral("%1/kopiga/bin-mape pieder lietotājam bin, un mapē %1/kopiga drīkst rakstīt arī citi: bin to var "
                        "pārdēvēt un tā vietā ielikt citu failu vai saiti."),
         QStringLiteral("  sudo chown root:bin %1/kopiga/bin-mape && sudo chmod 3770 %1/kopiga/bin-mape\n"),
         Expect::Refused},
        {"the user's own folder in a folder every user may write in with the sticky bit",
         QStringLiteral("kopiga/sava/DB.FDB"), {}, {}, Expect::Opened},
    };
    for (const Account& who : users) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + who.name.toStdString());
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
            const QString at = dir.path();
            for (const auto& [folder, uid, mode] :
                 {std::tuple{QStringLiteral("sava"), who.uid, mode_t(0700)},
                  std::tuple{QStringLiteral("visiem"), uid_t(0), mode_t(0777)},
                  std::tuple{QStringLiteral("visiem/sava"), who.uid, mode_t(0700)},
                  std::tuple{QStringLiteral("bin-mape"), another->uid, mode_t(0755)},
                  std::tuple{QStringLiteral("bin-mape/sava"), who.uid, mode_t(0700)},
                  std::tuple{QStringLiteral("kopiga"), uid_t(0), mode_t(01777)},
                  std::tuple{QStringLiteral("kopiga/bin-mape"), another->uid, mode_t(0755)},
                  std::tuple{QStringLiteral("kopiga/sava"), who.uid, mode_t(0700)}}) {
                ASSERT_TRUE(QDir().mkpath(at + u'/' + folder));
                ASSERT_TRUE(setOwner(at + u'/' + folder, uid, uid == who.uid ? who.gid : uid, mode));
            }
            ASSERT_TRUE(QFile::link(at + QStringLiteral("/visiem"), at + QStringLiteral("/sava/uz-kopigo")));
            ASSERT_EQ(::lchown(QFile::encodeName(at + QStringLiteral("/sava/uz-kopigo")).constData(), who.uid, who.gid), 0);
            const QString database = at + u'/' + c.database;
            const QString created = QFileInfo(database).absolutePath() + QStringLiteral("/JAUNA.FDB");
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), database));
            ASSERT_TRUE(setOwner(database, who.uid, who.gid, 0600));
            const QByteArray before = kv::test::fileBytes(database);
            const QString real = QFileInfo(database).canonicalPath();

            const Entry entries[] = {
                {"the login", kv::test::buildPath(QStringLiteral(KV_LOGIN_PROBE)), {database, QStringLiteral("ADMIN")}},
                {"--upgrade-database", kv::test::buildPath(QStringLiteral(KV_PROGRAM)),
                 {QStringLiteral("--upgrade-database"), database}},
                {"--create-database", kv::test::buildPath(QStringLiteral(KV_PROGRAM)),
                 {QStringLiteral("--create-database"), created}},
            };
            for (const Entry& e : entries) {
                SCOPED_TRACE(e.name);
                kv::test::FolderWatch opens(real, IN_OPEN | IN_CREATE);
                ASSERT_TRUE(opens.isWatching());
                const kv::test::RunResult r = kv::test::runAs(who, who.gid, at, e.program, e.args);
                if (c.expect == Expect::Opened) {
                    EXPECT_EQ(r.exitCode, 0) << r.said.toStdString();
                    continue;
                }
                const QString named = e.args.contains(created) ? created : database;
                EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
                EXPECT_TRUE(r.said.contains(QStringLiteral("Kolvara neatver datu bāzi %1 !!!\n%2\n")
                                                .arg(named, c.told.arg(at))))
                    << r.said.toStdString();
                EXPECT_TRUE(r.said.contains(c.help.arg(at))) << r.said.toStdString();
                EXPECT_EQ(r.said.contains(QStringLiteral("sudo chmod 3770")), c.help.contains(QStringLiteral("3770")))
                    << "the group's setup offered for another place than the database's own: "
                    << r.said.toStdString();
                EXPECT_EQ(opens.names(), QStringList()) << "opened or made in the folder of the database";
                EXPECT_TRUE(kv::test::fileBytes(database) == before) << "the database was changed";
                EXPECT_FALSE(QFileInfo::exists(created));
            }
        }
    }
}
