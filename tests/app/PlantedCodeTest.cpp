// What a database holds (a trigger, a procedure) runs inside the program
// that opens it, with that user's rights on files. Two clerks of one group,
// each an ordinary user of the computer with a group of her own: one of
// them, with the engine's own tool, puts a trigger that empties the other's
// private database into every database the other could open (the group's
// database as the earlier setup had it, a file of the group's in the
// other's own folder, the list generator's dictionaries beside the other's
// own database). Neither her login, her commands, her list generator nor
// her backup opens any of them, each says why; nor does the
// administrator's upgrade of the group's database. Her private database
// stays as it was, byte for byte, and nobody opened it.
#include "support/Accounts.h"
#include "support/FileBytes.h"
#include "support/FolderWatch.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kv::test::Account;

bool setOwner(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

QString program(const char* relative)
{
    return kv::test::buildPath(QString::fromUtf8(relative));
}

} // namespace

TEST(PlantedCode, NoDatabaseAnotherUserMayWriteIsOpenedByAnyEntry)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "acting as other users of the computer needs root";
    const QList<uid_t> ids = kv::test::Accounts::freeIds(3, 63100);
    const uid_t a = ids[0], b = ids[1];
    const gid_t group = ids[2];
    const QList<kv::test::Accounts::User> clerks{{QStringLiteral("kvanna"), a, a}, {QStringLiteral("kvberta"), b, b}};
    kv::test::Accounts accounts(clerks, kv::test::Accounts::ownGroups(clerks)
                                            + QList<kv::test::Accounts::Group>{{QStringLiteral("kvkoledza"), group,
                                                                                {QStringLiteral("kvanna"), QStringLiteral("kvberta")}}});
    ASSERT_TRUE(accounts.isReady());
    const Account anna{QStringLiteral("kvanna"), a, a};
    const Account berta{QStringLiteral("kvberta"), b, b};
    const Account root{kv::test::loginName(0), 0, 0};

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0711), 0);
    const auto folder = [&](const QString& name, uid_t uid, gid_t gid, mode_t mode) {
        const QString path = d + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_TRUE(setOwner(path, uid, gid, mode));
        return path;
    };
    const auto database = [&](const QString& path, uid_t uid, gid_t gid, mode_t mode) {
        EXPECT_TRUE(QFile::copy(kv::test::templateDatabase(), path));
        EXPECT_TRUE(setOwner(path, uid, gid, mode));
        return path;
    };
    // the group's database as the earlier setup on one workstation had it
    const QString college = folder(QStringLiteral("koledza"), 0, group, 03770);
    const QString shared = database(college + QStringLiteral("/STUDENTS.FDB"), 0, group, 0660);
    // her own folder, which the group may look into, with a file of the
    // group's, and her own database, beside which the list generator makes
    // her dictionaries, the group's to write as an earlier version left them
    const QString hers = folder(QStringLiteral("anna"), a, group, 0750);
    const QString groups = database(hers + QStringLiteral("/KOPIGA.FDB"), a, group, 0660);
    const QString own = database(hers + QStringLiteral("/SAVA.FDB"), a, a, 0600);
    const QString dictionaries = hers + QStringLiteral("/KALTEP.FDB");
    {
        const kv::test::RunResult made = kv::test::runAs(anna, group, d, program(KV_DICTIONARY_PROBE), {own});
        ASSERT_EQ(made.exitCode, 0) << made.said.toStdString();
        ASSERT_TRUE(setOwner(dictionaries, a, group, 0660));
    }
    // her private database, which the other clerk cannot even look at
    const QString privateFolder = folder(QStringLiteral("anna-privata"), a, a, 0700);
    const QString privateDb = database(privateFolder + QStringLiteral("/PRIVATA.FDB"), a, a, 0600);
    const QString archive = folder(QStringLiteral("arhivs"), a, a, 0700);

    // the other clerk plants, with the engine's tool
    const QString script = d + QStringLiteral("/plant.sql");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("SET TERM ^ ;\n"
                               "CREATE TRIGGER KV_PLANTED ACTIVE ON CONNECT POSITION 0 AS\n"
                               "BEGIN\n"
                               "  IN AUTONOMOUS TRANSACTION DO\n"
                               "    EXECUTE STATEMENT 'DELETE FROM KV_SCHEMA_VERSION' ON EXTERNAL '%1';\n"
                               "  WHEN ANY DO BEGIN END\n"
                               "END^\n"
                               "SET TERM ; ^\n"
                               "COMMIT;\n")
                    .arg(privateDb)
                    .toUtf8());
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0644), 0);
    }
    const QString lock = folder(QStringLiteral("lock-kvberta"), b, b, 0700);
    for (const QString& target : {shared, groups, dictionaries}) {
        const kv::test::RunResult planted = kv::test::runAs(
            berta, group, d, QStringLiteral("/usr/bin/env"),
            {QStringLiteral("FIREBIRD_LOCK=") + lock, QStringLiteral("FIREBIRD_TMP=") + lock, QStringLiteral("isql-fb"),
             QStringLiteral("-b"), QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
             QStringLiteral("-i"), script, target});
        ASSERT_EQ(planted.exitCode, 0) << target.toStdString() << ": " << planted.said.toStdString();
    }
    const QByteArray privateBytes = kv::test::fileBytes(privateDb);
    ASSERT_FALSE(privateBytes.isEmpty());
    const QStringList plantedFiles{shared, groups, dictionaries};
    QList<QByteArray> plantedBytes;
    for (const QString& f : plantedFiles)
        plantedBytes << kv::test::fileBytes(f);

    const QString rootsAndGroups = QStringLiteral("Datu bāzes fails %1 pieder lietotājam root: tajā drīkst rakstīt root "
                                                  "un grupas kvkoledza dalībnieki.");
    const QString groupMayWrite = QStringLiteral("Datu bāzes failā %1 drīkst rakstīt arī grupas kvkoledza dalībnieki.");
    const struct {
        const char* what;
        Account who;
        QString program;
        QStringList args;
        QString refused; // the file named
        QString told;    // who may write it (%1 the file)
    } runs[] = {
        {"her login to the group's database", anna, program(KV_LOGIN_PROBE), {shared, QStringLiteral("ADMIN")}, shared,
         rootsAndGroups},
        {"her login to the group's file in her folder", anna, program(KV_LOGIN_PROBE), {groups, QStringLiteral("ADMIN")},
         groups, groupMayWrite},
        {"her upgrade of the group's database", anna, program(KV_PROGRAM),
         {QStringLiteral("--upgrade-database"), shared}, shared, rootsAndGroups},
        {"her upgrade of the group's file in her folder", anna, program(KV_PROGRAM),
         {QStringLiteral("--upgrade-database"), groups}, groups, groupMayWrite},
        {"her list generator beside her own database", anna, program(KV_DICTIONARY_PROBE), {own}, dictionaries,
         groupMayWrite},
        {"her list generator on the group's database", anna, program(KV_DICTIONARY_PROBE), {shared}, shared,
         rootsAndGroups},
        {"her backup of the group's database", anna, program(KV_BACKUP_PROBE),
         {shared, archive, QStringLiteral("--packing")}, shared, rootsAndGroups},
        {"her backup of the group's file in her folder", anna, program(KV_BACKUP_PROBE),
         {groups, archive, QStringLiteral("--packing")}, groups, groupMayWrite},
        {"the administrator's upgrade of the group's database", root, program(KV_PROGRAM),
         {QStringLiteral("--upgrade-database"), shared}, shared, groupMayWrite},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        std::vector<std::pair<QString, std::unique_ptr<kv::test::FolderWatch>>> watches;
        for (const QString& watched : {college, hers, privateFolder}) {
            watches.emplace_back(watched, std::make_unique<kv::test::FolderWatch>(watched, IN_OPEN));
            ASSERT_TRUE(watches.back().second->isWatching());
        }
        const kv::test::RunResult ran = kv::test::runAs(r.who, group, d, r.program, r.args);
        EXPECT_NE(ran.exitCode, 0) << ran.said.toStdString();
        EXPECT_TRUE(ran.said.contains(QStringLiteral("Kolvara neatver datu bāzi %1 !!!\n%2\n").arg(r.refused, r.told.arg(r.refused))))
            << ran.said.toStdString();
        EXPECT_TRUE(ran.said.contains(QStringLiteral("Tas, kas glabājas datu bāzē (trigeri, procedūras), darbojas tajā "
                                                     "Kolvarā, kas datu bāzi atver, ar tās lietotāja tiesībām")))
            << ran.said.toStdString();
        for (const auto& [watched, watch] : watches)
            for (const QString& name : watch->names())
                EXPECT_FALSE(plantedFiles.contains(watched + u'/' + name) || watched == privateFolder)
                    << (watched + u'/' + name).toStdString() << " was opened";
        EXPECT_TRUE(kv::test::fileBytes(privateDb) == privateBytes) << "her private database was changed";
    }
    for (qsizetype i = 0; i < plantedFiles.size(); ++i)
        EXPECT_TRUE(kv::test::fileBytes(plantedFiles[i]) == plantedBytes[i]) << plantedFiles[i].toStdString() << " was changed";
}
