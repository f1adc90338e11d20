// The program itself, started under a session that gives every new file to
// everyone (file-creation mask 000).
#include "ProgramRun.h"
#include "platform/db/Connection.h"
#include "platform/db/Migrations.h"
#include "support/FileSizeLimit.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mask the running process has, as the kernel tells it.
QString maskOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Umask:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return {};
}

QStringList everythingIn(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

// From its first moment the program's mask is 077, so whatever it or its
// toolkit makes later without a mode of its own (the file dialogs'
// QtProject.conf) is the user's alone; by its login everything it made is
// 0600 or 0700, and the data folder an older version left open, with the
// college's database in it, is closed again.
TEST(ProgramStart, EverythingItMakesIsTheUsersAloneWhateverTheMask)
{
    for (const bool olderHome : {false, true}) {
        SCOPED_TRACE(olderHome ? "a home an older version left open" : "a new home");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString home = kv::test::programHome(dir);
        const QString data = home + QStringLiteral("/.local/share/ORVELIN/Kolvara");
        const QString database = data + QStringLiteral("/STUDENTS.FDB");
        const QString settings = home + QStringLiteral("/.config/ORVELIN/Kolvara.ini");
        if (olderHome) {
            kv::test::NoFileMask noMask;
            ASSERT_TRUE(QDir().mkpath(data));
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), database));
        } else {
            ASSERT_TRUE(QDir().mkpath(home));
        }
        const QStringList before = everythingIn(home);

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.setChildProcessModifier([] { ::umask(0); });
        ASSERT_TRUE(kv::test::startProgram(program, dir, {}));
        // at its login: the list of databases written, the database there
        QElapsedTimer waited;
        waited.start();
        const auto atLogin = [&] {
            QFile list(settings);
            return QFile::exists(database) && list.open(QIODevice::ReadOnly) && list.readAll().contains("[Bazes]");
        };
        while (!atLogin() && program.state() == QProcess::Running && waited.elapsed() < kv::test::kProgramWaitMs)
            QThread::msleep(20);
        ASSERT_TRUE(atLogin()) << "the program did not reach its login";
        EXPECT_EQ(maskOf(program.processId()), QStringLiteral("0077"));
        program.kill();
        kv::test::WaitFinished(program);

        EXPECT_EQ(kv::test::FileMode(data), 0700);
        const QSet<QString> made = QSet<QString>(before.begin(), before.end());
        for (const QString& path : everythingIn(home)) {
            if (made.contains(path))
                continue;
            EXPECT_EQ(kv::test::FileMode(path), QFileInfo(path).isDir() ? 0700 : 0600) << path.toStdString();
        }
    }
}

namespace {

// What a second local user can do to folders an older version left open to
// everyone: put a folder of their own, or a link to one, in the place of one
// of the program's folders.
enum class Swap {
    None,            // only left open
    DataOfAnother,   // ~/.local/share/ORVELIN/Kolvara renamed away, theirs put there
    DataLink,        // a link there to their folder
    OrganisationLink, // ~/.local/share/ORVELIN a link to their folder
    SettingsLink,    // ~/.config/ORVELIN a link to their folder
};

// Every file below `folder` with its bytes: what "nothing changed" compares.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QString& path : everythingIn(folder)) {
        QFile f(path);
        out.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(mape)"));
    }
    return out;
}

} // namespace

// Every entry of the program (the window, --create-database,
// --upgrade-database) closes the folders it made for itself again before it
// reads a setting, the organisation's folder between them included; one that
// another user could have swapped (theirs, or a link) is named and neither
// read nor written: the program does not go on.
TEST(ProgramStart, EveryEntryClosesItsFoldersAndUsesNoneAnotherUserCouldSwap)
{
    const struct {
        const char* name;
        Swap swap;
        const char* refused; // below the home; empty: none
        const char* why;
    } cases[] = {
        {"every folder left open", Swap::None, "", ""},
        {"the data folder swapped for another user's", Swap::DataOfAnother, "/.local/share/ORVELIN/Kolvara",
         "Tā pieder citam lietotājam (nobody)."},
        {"a link for the data folder", Swap::DataLink, "/.local/share/ORVELIN/Kolvara",
         "Tās vietā ir saite uz citu vietu."},
        {"a link for the organisation's folder", Swap::OrganisationLink, "/.local/share/ORVELIN",
         "Tās vietā ir saite uz citu vietu."},
        {"a link for the settings folder", Swap::SettingsLink, "/.config/ORVELIN", "Tās vietā ir saite uz citu vietu."},
    };
    enum class Entry { Window, Create, Upgrade };
    for (const auto& c : cases) {
        if (c.swap == Swap::DataOfAnother && ::getuid() != 0) {
            std::printf("(%s: making another user's folder needs root; left out)\n", c.name);
            continue;
        }
        for (const Entry entry : {Entry::Window, Entry::Create, Entry::Upgrade}) {
            const char* entryName = entry == Entry::Window ? "the window"
                : entry == Entry::Create                   ? "--create-database"
                                                           : "--upgrade-database";
            SCOPED_TRACE(std::string(c.name) + ", " + entryName);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString home = kv::test::programHome(dir);
            const QString settings = home + QStringLiteral("/.config/ORVELIN");
            const QString organisation = home + QStringLiteral("/.local/share/ORVELIN");
            const QString data = organisation + QStringLiteral("/Kolvara");
            const QString theirs = dir.filePath(QStringLiteral("theirs"));
            {
                // as an older version left them under no file-creation mask
                kv::test::NoFileMask noMask;
                ASSERT_TRUE(QDir().mkpath(settings));
                ASSERT_TRUE(QDir().mkpath(data));
                ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), data + QStringLiteral("/STUDENTS.FDB")));
                ASSERT_TRUE(QDir().mkpath(theirs + QStringLiteral("/Kolvara")));
                // their database where the program would look for the clerk's, and
                // their login list pointing at it
                ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), theirs + QStringLiteral("/STUDENTS.FDB")));
                ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), theirs + QStringLiteral("/Kolvara/STUDENTS.FDB")));
                QFile list(theirs + QStringLiteral("/Kolvara.ini"));
                ASSERT_TRUE(list.open(QIODevice::WriteOnly));
                list.write("[Bazes]\nCITA=" + QFile::encodeName(theirs) + "/STUDENTS.FDB\n");
            }
            switch (c.swap) {
            case Swap::None:
                break;
            case Swap::DataOfAnother:
                ASSERT_TRUE(QDir().rename(data, data + QStringLiteral(".vecais")));
                ASSERT_TRUE(QDir().rename(theirs, data));
                for (const QString& path : QStringList{data} + everythingIn(data))
                    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
                break;
            case Swap::DataLink:
                ASSERT_TRUE(QDir(data).removeRecursively());
                ASSERT_TRUE(QFile::link(theirs, data));
                break;
            case Swap::OrganisationLink:
                ASSERT_TRUE(QDir(organisation).removeRecursively());
                ASSERT_TRUE(QFile::link(theirs, organisation));
                break;
            case Swap::SettingsLink:
                ASSERT_TRUE(QDir(settings).removeRecursively());
                ASSERT_TRUE(QFile::link(theirs, settings));
                break;
            }
            const QString theirPlace = c.swap == Swap::DataOfAnother ? data : theirs;
            const QMap<QString, QByteArray> theirsBefore = contentsOf(theirPlace);
            const QString created = dir.filePath(QStringLiteral("JAUNA.FDB"));
            const QString upgraded = dir.filePath(QStringLiteral("VECA.FDB"));
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), upgraded));

            QStringList args;
            if (entry == Entry::Create)
                args = {QStringLiteral("--create-database"), created};
            if (entry == Entry::Upgrade)
                args = {QStringLiteral("--upgrade-database"), upgraded};
            QProcess program;
            ASSERT_TRUE(kv::test::startProgram(program, dir, args));
            QByteArray told;
            const bool refused = *c.refused != '\0';
            if (entry == Entry::Window && !refused) {
                // it reaches its login: the login list written into the closed folder
                QElapsedTimer waited;
                waited.start();
                const auto atLogin = [&] {
                    QFile list(settings + QStringLiteral("/Kolvara.ini"));
                    return list.open(QIODevice::ReadOnly) && list.readAll().contains("[Bazes]");
                };
                while (!atLogin() && program.state() == QProcess::Running && waited.elapsed() < kv::test::kProgramWaitMs)
                    QThread::msleep(20);
                EXPECT_TRUE(atLogin()) << "the program did not reach its login";
                program.kill();
                kv::test::WaitFinished(program);
            } else if (entry == Entry::Window) {
                // the message is shown and logged; the program goes no further
                const QDeadlineTimer bound(kv::test::kProgramWaitMs);
                while (!told.contains("!!!") && program.state() == QProcess::Running && !bound.hasExpired()) {
                    program.waitForReadyRead(200);
                    told += program.readAllStandardError();
                }
                program.kill();
                kv::test::WaitFinished(program);
            } else {
                ASSERT_TRUE(kv::test::WaitFinished(program));
                told = program.readAllStandardError();
                EXPECT_EQ(program.exitCode(), refused ? 1 : 0) << told.toStdString();
            }
            told += program.readAllStandardError();

            if (!refused) {
                for (const QString& folder : {settings, organisation, data}) {
                    EXPECT_EQ(kv::test::FileMode(folder), 0700) << folder.toStdString();
                }
                EXPECT_EQ(QFileInfo::exists(created), entry == Entry::Create);
                continue;
            }
            const QString text = QString::fromUtf8(told);
            EXPECT_TRUE(text.contains(QStringLiteral("Kolvara neizmanto mapi %1 !!!").arg(home + QLatin1String(c.refused))))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.why))) << text.toStdString();
            EXPECT_EQ(contentsOf(theirPlace), theirsBefore) << "their folder was read into or written";
            EXPECT_FALSE(QFileInfo::exists(created));
            // the refusal keeps none of the others open: each that is the
            // user's, reached through no link, is closed all the same
            for (const QString& folder : {settings, organisation, data}) {
                const QFileInfo info(folder);
                if (info.canonicalFilePath() == folder && info.ownerId() == ::getuid()) {
                    EXPECT_EQ(kv::test::FileMode(folder), 0700) << folder.toStdString();
                }
            }
        }
    }
}

namespace {

// Gives `path` and everything below it to `uid` (links themselves, never
// what they point to).
void giveTo(const QString& path, uid_t uid)
{
    for (const QString& p : QStringList{path} + everythingIn(path))
        ASSERT_EQ(::lchown(QFile::encodeName(p).constData(), uid, uid), 0) << p.toStdString();
}

// What another user leaves under one of the program's file names in a folder
// an older version left open.
enum class Plant {
    Nothing,
    Theirs, // their own file (0666), its other name kept in their folder
    Link,   // a link to their file
};

} // namespace

// A file another user put in one of the program's folders while an older
// version left them open (their own, keeping a hard link to read what the
// clerk writes into it, or a link to a file of theirs), under the name of
// the database or of a settings file, is refused by every entry of the
// program run as the clerk: the file is named with the reason, nothing is
// read from it (their database is not opened, their login list and their
// database user are not taken) and nothing written into it.
TEST(ProgramStart, EveryEntryRefusesAFileAnotherUserPlantedInItsFolders)
{
    const bool root = ::getuid() == 0;
    const uid_t clerk = kv::test::programUser();
    constexpr uid_t kTheirs = 65534; // "nobody"
    const QString data = QStringLiteral("/.local/share/ORVELIN/Kolvara/");
    const QString settings = QStringLiteral("/.config/ORVELIN/");
    const QString theirsWhy = QStringLiteral("Tas pieder citam lietotājam (nobody).");
    const QString linkWhy = QStringLiteral("Tā vietā ir saite uz citu vietu.");
    const struct {
        const char* name;
        QString file; // below the home
        Plant plant;
        QString why;
    } cases[] = {
        {"nothing planted", {}, Plant::Nothing, {}},
        {"the database theirs", data + "STUDENTS.FDB", Plant::Theirs, theirsWhy},
        {"the database a link", data + "STUDENTS.FDB", Plant::Link, linkWhy},
        {"the login list theirs", settings + "Kolvara.ini", Plant::Theirs, theirsWhy},
        {"the login list a link", settings + "Kolvara.ini", Plant::Link, linkWhy},
        {"the list generator's settings theirs", settings + "KALTEP.ini", Plant::Theirs, theirsWhy},
        {"the date settings a link", settings + "ControlPanel.ini", Plant::Link, linkWhy},
        {"the installation file theirs", settings + "KolvaraDatabase.ini", Plant::Theirs, theirsWhy},
        {"the installation file a link", settings + "KolvaraDatabase.ini", Plant::Link, linkWhy},
        {"the installation key theirs", settings + "KolvaraSecret.key", Plant::Theirs, theirsWhy},
        {"the installation key a link", settings + "KolvaraSecret.key", Plant::Link, linkWhy},
    };
    enum class Entry { Window, Create, Upgrade };
    for (const auto& c : cases) {
        if (c.plant == Plant::Theirs && !root) {
            std::printf("(%s: another user's file needs root; left out)\n", c.name);
            continue;
        }
        const bool database = c.file.endsWith(QLatin1String(".FDB"));
        for (const Entry entry : {Entry::Window, Entry::Create, Entry::Upgrade}) {
            const char* entryName = entry == Entry::Window ? "the window"
                : entry == Entry::Create                   ? "--create-database"
                                                           : "--upgrade-database";
            SCOPED_TRACE(std::string(c.name) + ", " + entryName);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0); // both users pass through
            const QString home = kv::test::programHome(dir);
            const QString theirs = dir.filePath(QStringLiteral("theirs"));
            {
                // the clerk's folders as an older version left them, the
                // college's database in them
                kv::test::NoFileMask noMask;
                ASSERT_TRUE(QDir().mkpath(home + settings));
                ASSERT_TRUE(QDir().mkpath(home + data));
                ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), home + data + "STUDENTS.FDB"));
                ASSERT_EQ(::chmod(QFile::encodeName(home + data + "STUDENTS.FDB").constData(), 0644), 0);
                ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lock"))));
                // theirs: a database, a login list naming it as the main one,
                // a database user, the other settings and a key
                ASSERT_TRUE(QDir().mkpath(theirs));
                ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), theirs + "/STUDENTS.FDB"));
                {
                    QSettings list(theirs + "/Kolvara.ini", QSettings::IniFormat);
                    list.setValue(QStringLiteral("Bazes/GALVENĀ DATU BĀZE"), theirs + "/STUDENTS.FDB");
                    list.setValue(QStringLiteral("Password/LastDBName"), QStringLiteral("GALVENĀ DATU BĀZE"));
                    QSettings installation(theirs + "/KolvaraDatabase.ini", QSettings::IniFormat);
                    installation.setValue(QStringLiteral("Database/User"), QStringLiteral("CITS"));
                    installation.setValue(QStringLiteral("Database/Password"), QStringLiteral("cita-parole"));
                    QSettings lists(theirs + "/KALTEP.ini", QSettings::IniFormat);
                    lists.setValue(QStringLiteral("Virsraksts1"), QStringLiteral("Viņu virsraksts"));
                    QSettings date(theirs + "/ControlPanel.ini", QSettings::IniFormat);
                    date.setValue(QStringLiteral("International/sShortDate"), QStringLiteral("dd.MM.yyyy"));
                }
                QFile key(theirs + "/KolvaraSecret.key");
                ASSERT_TRUE(key.open(QIODevice::WriteOnly));
                key.write(QByteArray(32, 'v'));
            }
            for (const QString& path : QStringList{theirs} + everythingIn(theirs))
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0666), 0);
            // the home and the folders above the program's as a home has them;
            // only the program's own left open to everyone
            for (const QString& folder : {QString(), QStringLiteral("/.config"), QStringLiteral("/.local"),
                                          QStringLiteral("/.local/share")})
                ASSERT_EQ(::chmod(QFile::encodeName(home + folder).constData(), 0755), 0);
            for (const QString& folder : {QStringLiteral("/.config/ORVELIN"), QStringLiteral("/.local/share/ORVELIN"),
                                          QStringLiteral("/.local/share/ORVELIN/Kolvara")})
                ASSERT_EQ(::chmod(QFile::encodeName(home + folder).constData(), 0777), 0);
            if (root) {
                giveTo(home, clerk);
                giveTo(dir.filePath(QStringLiteral("lock")), clerk);
                giveTo(theirs, kTheirs);
            }
            const QString planted = home + c.file;
            const QString their = theirs + u'/' + QFileInfo(planted).fileName();
            if (c.plant != Plant::Nothing)
                QFile::remove(planted); // the clerk's own database goes
            if (c.plant == Plant::Theirs) {
                ASSERT_EQ(::link(QFile::encodeName(their).constData(), QFile::encodeName(planted).constData()), 0);
            }
            if (c.plant == Plant::Link) {
                ASSERT_TRUE(QFile::link(their, planted));
            }
            const QMap<QString, QByteArray> theirsBefore = contentsOf(theirs);

            const QString created = database ? planted : home + "/JAUNA.FDB";
            const QString upgraded = database ? planted : home + data + "STUDENTS.FDB";
            QStringList args;
            if (entry == Entry::Create)
                args = {QStringLiteral("--create-database"), created};
            if (entry == Entry::Upgrade)
                args = {QStringLiteral("--upgrade-database"), upgraded};
            QProcess program;
            ASSERT_TRUE(kv::test::startProgramAsClerk(program, dir, args));
            QByteArray told;
            const bool refused = c.plant != Plant::Nothing;
            if (entry == Entry::Window && !refused) {
                // it reaches its login: the login list written by the clerk
                QElapsedTimer waited;
                waited.start();
                const auto atLogin = [&] {
                    QFile list(home + settings + "Kolvara.ini");
                    return list.open(QIODevice::ReadOnly) && list.readAll().contains("[Bazes]");
                };
                while (!atLogin() && program.state() == QProcess::Running && waited.elapsed() < kv::test::kProgramWaitMs)
                    QThread::msleep(20);
                EXPECT_TRUE(atLogin()) << "the program did not reach its login: "
                                       << program.readAllStandardError().toStdString();
                program.kill();
                kv::test::WaitFinished(program);
                EXPECT_EQ(kv::test::FileMode(home + settings + "Kolvara.ini"), 0600);
                EXPECT_EQ(QFileInfo(home + settings + "Kolvara.ini").ownerId(), clerk);
            } else if (entry == Entry::Window) {
                // the message is shown and logged; the program goes no further
                const QDeadlineTimer bound(kv::test::kProgramWaitMs);
                while (!told.contains("!!!") && program.state() == QProcess::Running && !bound.hasExpired()) {
                    program.waitForReadyRead(200);
                    told += program.readAllStandardError();
                }
                program.kill();
                kv::test::WaitFinished(program);
            } else {
                ASSERT_TRUE(kv::test::WaitFinished(program));
                told = program.readAllStandardError() + program.readAllStandardOutput();
                EXPECT_EQ(program.exitCode(), refused ? 1 : 0) << told.toStdString();
                // what the settings were read through is gone with it
                EXPECT_EQ(QDir(home + settings)
                              .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                              .filter(QRegularExpression("^\\.")),
                          QStringList());
            }
            told += program.readAllStandardError();
            const QString text = QString::fromUtf8(told);

            if (!refused) {
                EXPECT_EQ(QFileInfo::exists(created), entry == Entry::Create);
                if (entry == Entry::Upgrade) {
                    EXPECT_TRUE(text.contains(QStringLiteral("Pievienotas 0 izmaiņas."))) << text.toStdString();
                    // the clerk's own database, closed when it is used
                    EXPECT_EQ(kv::test::FileMode(home + data + "STUDENTS.FDB"), 0600);
                }
                continue;
            }
            if (database && c.plant == Plant::Link && entry != Entry::Window) {
                // a command given the link follows it no further than to
                // their folder, whose owner may put any file under the name
                EXPECT_TRUE(text.contains(QStringLiteral("Kolvara neatver datu bāzi %1 !!!").arg(planted))) << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("Mape %1 pieder lietotājam nobody").arg(theirs))) << text.toStdString();
            } else {
                EXPECT_TRUE(text.contains(QStringLiteral("Kolvara neizmanto failu %1 !!!").arg(planted))) << text.toStdString();
                EXPECT_TRUE(text.contains(c.why)) << text.toStdString();
            }
            EXPECT_EQ(contentsOf(theirs), theirsBefore) << "their files were read into or written";
            if (!database) {
                EXPECT_FALSE(QFileInfo::exists(created));
            }
        }
    }
}

// The create builds the new database, the upgrade its copy, in a work folder
// beside the file, of a name of its own (".JAUNA.FDB.<random>.kvtmp"). In a
// folder an older version left open another user may have put, under a name
// of that form, a link to a folder of theirs, or a folder of theirs open to
// everyone with a file of theirs in it, before the clerk's start closed the
// folder: neither is taken for the work folder, followed, emptied or written
// into, so the create and the upgrade go through as the clerk's own, and
// their files are byte for byte as before, still theirs.
TEST(ProgramStart, TheCreatesAndUpgradesWorkFolderIsNeverOneAnotherUserPlanted)
{
    const bool root = ::getuid() == 0;
    const uid_t clerk = kv::test::programUser();
    constexpr uid_t kTheirs = 65534; // "nobody"
    const QString data = QStringLiteral("/.local/share/ORVELIN/Kolvara/");
    enum class Entry { Create, Upgrade };
    for (const Plant plant : {Plant::Link, Plant::Theirs}) {
        if (plant == Plant::Theirs && !root) {
            std::printf("(their own folder: another user's folder needs root; left out)\n");
            continue;
        }
        for (const Entry entry : {Entry::Create, Entry::Upgrade}) {
            SCOPED_TRACE(std::string(plant == Plant::Link ? "a link to their folder" : "their folder")
                         + (entry == Entry::Create ? ", --create-database" : ", --upgrade-database"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0); // both users pass through
            const QString home = kv::test::programHome(dir);
            const QString name = entry == Entry::Create ? QStringLiteral("JAUNA.FDB") : QStringLiteral("STUDENTS.FDB");
            const QString database = home + data + name;
            const QString planted = home + data + u'.' + name + QStringLiteral(".zz9.kvtmp");
            const QString theirs = plant == Plant::Link ? dir.filePath(QStringLiteral("theirs")) : planted;
            const QString their = theirs + QStringLiteral("/dati.FDB");
            ASSERT_TRUE(QDir().mkpath(home + data));
            ASSERT_TRUE(QDir().mkpath(theirs));
            ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
            if (entry == Entry::Upgrade) {
                // an older database of the clerk's: every migration still to come
                kv::db::Connection::createDatabase(database, {}, true, {kv::db::schemaVersionTableStatement()});
                ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0600), 0);
            }
            {
                QFile f(their);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray("viņu dati, ne datu bāze\n").repeated(64));
            }
            ASSERT_EQ(::chmod(QFile::encodeName(their).constData(), 0666), 0);
            for (const QString& folder : {QStringLiteral("/.local/share/ORVELIN"), QStringLiteral("/.local/share/ORVELIN/Kolvara")})
                ASSERT_EQ(::chmod(QFile::encodeName(home + folder).constData(), 0777), 0); // as an older version left them
            if (plant == Plant::Link) {
                ASSERT_TRUE(QFile::link(theirs, planted));
            }
            if (root) {
                giveTo(home, clerk);
                giveTo(theirs, kTheirs); // planted while the folder was open to everyone
                ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), kTheirs, kTheirs), 0);
            }
            const QMap<QString, QByteArray> theirsBefore = contentsOf(theirs);

            QProcess program;
            ASSERT_TRUE(kv::test::startProgramAsClerk(
                program, dir,
                {entry == Entry::Create ? QStringLiteral("--create-database") : QStringLiteral("--upgrade-database"), database}));
            ASSERT_TRUE(kv::test::WaitFinished(program));
            const QString told = QString::fromUtf8(program.readAllStandardError() + program.readAllStandardOutput());
            EXPECT_EQ(program.exitCode(), 0) << told.toStdString();

            EXPECT_EQ(contentsOf(theirs), theirsBefore) << "their folder was written into or emptied";
            EXPECT_EQ(QFileInfo(their).ownerId(), root ? kTheirs : ::getuid());
            EXPECT_EQ(kv::test::FileMode(their), 0666);
            EXPECT_EQ(kv::test::workNamesBeside(database), QStringList{planted}) << "a work folder of the program's is left";
            const QFileInfo made(database);
            EXPECT_TRUE(made.isFile() && !made.isSymLink());
            EXPECT_EQ(made.ownerId(), clerk);
            EXPECT_EQ(kv::test::FileMode(database), 0600);
            QFile f(database);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(f.read(64).startsWith("viņu dati")) << "their file took the database's place";
        }
    }
}

namespace {

// The program's home in `dir` with `settings` as its Kolvara.ini (and the
// server's login in its installation file when given), every file and folder
// in it owner-only and the clerk's when `clerk`; `dir` passable for the
// clerk. The settings file's path, empty when it could not be made.
QString homeWithSettings(const QTemporaryDir& dir, const QByteArray& settings, bool clerk,
                         const kv::db::ConnectionOptions* server = nullptr)
{
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString home = kv::test::programHome(dir);
    const QString config = home + QStringLiteral("/.config/ORVELIN");
    const QString file = config + QStringLiteral("/Kolvara.ini");
    if (!QDir().mkpath(config) || !QDir().mkpath(kv::test::programTmp(dir)))
        return {};
    if (server) {
        QSettings installation(config + QStringLiteral("/KolvaraDatabase.ini"), QSettings::IniFormat);
        installation.setValue(QStringLiteral("Database/User"), server->user);
        installation.setValue(QStringLiteral("Database/Password"), server->password);
    }
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size())
        return {};
    f.close();
    for (const QString& path : everythingIn(home))
        if (::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0700 : 0600) != 0)
            return {};
    if (clerk)
        giveTo(home, kv::test::programUser());
    return file;
}

} // namespace

// A command of a server database whose settings the system will not let
// the program copy for its work (its Kolvara.ini larger than the files it
// may write, as under `ulimit -f 8` with the signal ignored, standing for a
// full disk or a quota): it stops before anything is made or changed, with
// exit code 1 and the system's words, and does not ask for the settings to
// be renamed or removed; they stay as they were. As the test's own user and
// as an ordinary one.
TEST(ProgramStart, ACommandWhoseSettingsTheSystemWillNotCopyStopsWithTheSystemsWords)
{
    if (kv::test::testServer().isEmpty())
        GTEST_SKIP() << "KV_TEST_SERVER is not set: the Firebird server tests are skipped";
    const kv::db::ConnectionOptions server = kv::test::testServerOptions();
    const QString words = QString::fromLocal8Bit(std::strerror(EFBIG));
    const QByteArray big = "[GridSetup]\nSaraksts=" + QByteArray(16 * 1024, 'x') + '\n';
    for (const bool clerk : {false, true}) {
        if (clerk && ::getuid() != 0) {
            std::printf("(an ordinary user other than the test's own needs root; the test's own user is one)\n");
            continue;
        }
        for (const bool create : {true, false}) {
            SCOPED_TRACE(std::string(clerk ? "an ordinary user, " : "the test's user, ")
                         + (create ? "--create-database" : "--upgrade-database"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString settings = homeWithSettings(dir, big, clerk, &server);
            ASSERT_FALSE(settings.isEmpty());
            const QString config = QFileInfo(settings).path();
            const QString file = dir.filePath(QStringLiteral("SERVERA.FDB"));
            const QString database = kv::test::testServer() + u':' + file;
            if (!create) {
                // an older database of the college's: every migration still to come
                kv::db::Connection::createDatabase(database, server, true, {kv::db::schemaVersionTableStatement()});
            }
            const QStringList args = {create ? QStringLiteral("--create-database") : QStringLiteral("--upgrade-database"),
                                      database};

            QProcess program;
            {
                const kv::test::FileSizeLimit limit(8 * 1024);
                ASSERT_TRUE(limit.isSet());
                ASSERT_TRUE(clerk ? kv::test::startProgramAsClerk(program, dir, args)
                                  : kv::test::startProgram(program, dir, args, kv::test::programTmp(dir)));
            }
            ASSERT_TRUE(kv::test::WaitFinished(program));
            const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
            EXPECT_EQ(program.exitCode(), 1) << said.toStdString();
            EXPECT_EQ(said.count(QStringLiteral("Kolvara nevar izmantot failu %1 !!!\nSistēmas kļūda: %2.")
                                     .arg(settings, words)),
                      1)
                << "told once: " << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("Pārdēvējiet"))) << said.toStdString();

            QFile kept(settings);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), big);
            EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression("^\\.")),
                      QStringList());
            if (create) {
                EXPECT_FALSE(QFileInfo::exists(file)) << "a database was made";
            } else {
                kv::db::Connection c;
                c.open(database, server);
                EXPECT_EQ(kv::db::appliedMigrations(c), QList<int>()) << "the database was upgraded";
                c.close();
            }
        }
    }
}

// The window whose settings the system will not copy for its work (as
// above): it stops at its start with the message on the screen and the
// same words once in the log, whoever met the refusal first; as the test's
// own user and as an ordinary one.
TEST(ProgramStart, AWindowThatStopsAtItsSettingsSaysItOnceInTheLog)
{
    const QString words = QString::fromLocal8Bit(std::strerror(EFBIG));
    const QByteArray big = "[GridSetup]\nSaraksts=" + QByteArray(16 * 1024, 'x') + '\n';
    for (const bool clerk : {false, true}) {
        if (clerk && ::getuid() != 0) {
            std::printf("(an ordinary user other than the test's own needs root; the test's own user is one)\n");
            continue;
        }
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString settings = homeWithSettings(dir, big, clerk);
        ASSERT_FALSE(settings.isEmpty());
        QProcess program;
        {
            const kv::test::FileSizeLimit limit(8 * 1024);
            ASSERT_TRUE(limit.isSet());
            ASSERT_TRUE(clerk ? kv::test::startProgramAsClerk(program, dir, {})
                              : kv::test::startProgram(program, dir, {}, kv::test::programTmp(dir)));
        }
        QByteArray told;
        ASSERT_TRUE(kv::test::WaitForBox(program, "!!!", told)) << "nothing told: " << told.toStdString();
        // the message box is up: the user closes the session
        program.terminate();
        ASSERT_TRUE(kv::test::WaitFinished(program));
        told += program.readAllStandardError();
        const QString said = QString::fromUtf8(told);
        EXPECT_EQ(said.count(QStringLiteral("Kolvara nevar izmantot failu %1 !!!\nSistēmas kļūda: %2.").arg(settings, words)), 1)
            << said.toStdString();
        QFile kept(settings);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), big);
    }
}

// The user's private temporary folder is named by the login name of the
// user the program runs as, whatever USER says: started without it, or with
// another user's name in it, the program (here making a database, so the
// engine's files go there) uses kolvara-<its own login name> in its
// temporary folder and no other name. Run as an ordinary user with an
// account ("nobody") when the test runs as root.
TEST(ProgramStart, ThePrivateTemporaryFolderIsNamedByTheUserItRunsAs)
{
    const std::optional<kv::test::Account> nobody = kv::test::account("nobody");
    const bool other = ::getuid() == 0 && nobody;
    const uid_t uid = other ? nobody->uid : ::getuid();
    const gid_t gid = other ? nobody->gid : ::getgid();
    const QString own = kv::test::loginName(uid);
    const struct {
        const char* name;
        std::optional<QString> user; // none: not set
    } cases[] = {
        {"USER not set", std::nullopt},
        {"USER another user's name", QStringLiteral("kvcits")},
        {"USER root's name", QStringLiteral("root")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0); // the user passes through
        const QString home = kv::test::programHome(dir);
        const QString tmp = kv::test::programTmp(dir);
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QDir().mkpath(tmp));
        if (other) {
            ASSERT_TRUE(kv::test::chownAll(home, uid, gid));
            ASSERT_TRUE(kv::test::chownAll(tmp, uid, gid));
        }
        QProcess program;
        kv::test::actAs(program, c.user.value_or(QStringLiteral("kvcits")), uid, {gid}, home, tmp);
        QProcessEnvironment env = program.processEnvironment();
        if (c.user)
            env.insert(QStringLiteral("USER"), *c.user);
        else
            env.remove(QStringLiteral("USER"));
        program.setProcessEnvironment(env);
        program.start(kv::test::buildPath(QStringLiteral(KV_PROGRAM)),
                      {QStringLiteral("--create-database"), home + QStringLiteral("/JAUNA.FDB")});
        ASSERT_TRUE(kv::test::WaitStarted(program));
        ASSERT_TRUE(kv::test::WaitFinished(program));
        const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), 0) << said.toStdString();

        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString(),
                  (QStringLiteral("kolvara-") + own).toStdString());
        const QString folder = tmp + QStringLiteral("/kolvara-") + own;
        EXPECT_EQ(QFileInfo(folder).ownerId(), uid);
        EXPECT_EQ(kv::test::FileMode(folder), 0700);
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/firebird")).isDir()) << "the engine's files went elsewhere";
    }
}
