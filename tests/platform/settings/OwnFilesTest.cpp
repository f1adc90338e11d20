// The files in the program's own folders (every settings file, the
// installation key) are used only when they are the user's own plain files
// with one name that nobody else may write: anything another user could have
// put there, or could still reach, is refused with its reason, nothing is
// read from it and nothing written into it.
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Settings.h"
#include "support/ProgramSeams.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace kv::settings;
using Reason = FileRefusal::Reason;

constexpr uid_t kTheirs = 65534; // "nobody"

// Every file below `folder` with its bytes.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        out.insert(f.fileName(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(mape)"));
    }
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Each file the program keeps in the settings folder, as another user's
// copy of it would hold: a database of theirs, their database user ("CITS")
// and that plain FTP is allowed, their key.
struct SettingsFile {
    const char* name;
    QByteArray theirs;
};
const SettingsFile kFiles[] = {
    {"Kolvara.ini", "[Bazes]\nCITA=/viniem/STUDENTS.FDB\n"},
    {"KALTEP.ini", "[General]\nVirsraksts1=Viņu\n"},
    {"ControlPanel.ini", "[International]\nsShortDate=dd.MM.yyyy\n"},
    {"KolvaraDatabase.ini", "[Database]\nUser=CITS\nPassword=cita\n[Ftp]\nAllowPlainLocalServer=true\n"},
    {"KolvaraSecret.key", QByteArray(32, 'v')},
};

// The value sealed with the key `key` (as a program with that key seals it).
QString sealedWith(const QByteArray& key, const QString& folder)
{
    const QString before = root();
    kv::test::setSettingsRoot(folder);
    EXPECT_TRUE(makePrivateFolder(folder));
    EXPECT_TRUE(writePrivateFile(secretKeyFile(), key));
    const std::optional<QString> sealed = ProtectText(QStringLiteral("viņu noslēpums"));
    kv::test::setSettingsRoot(before);
    return sealed.value_or(QString());
}

// What the program reads from the file `name` of the settings folder, each
// through its own reader: nothing of theirs may come back, and no store.
void expectNothingReadOf(const QString& name, const QString& theirSealed)
{
    if (name == QLatin1String("Kolvara.ini")) {
        EXPECT_FALSE(kolvara());
    } else if (name == QLatin1String("KALTEP.ini")) {
        EXPECT_FALSE(kaltep());
    } else if (name == QLatin1String("ControlPanel.ini")) {
        EXPECT_FALSE(international());
    } else if (name == QLatin1String("KolvaraDatabase.ini")) {
        EXPECT_FALSE(databaseCredentials());
        EXPECT_FALSE(ftpAllowsPlainLocalServer());
        EXPECT_TRUE(mailSecurity().passwordUnreadable);
        EXPECT_FALSE(saveDatabaseCredentials({QStringLiteral("ANNA"), QStringLiteral("parole"), {}}));
    } else {
        EXPECT_FALSE(ProtectText(QStringLiteral("parole")).has_value());
        EXPECT_FALSE(UnprotectText(theirSealed).readable);
    }
}

class OwnFiles : public kv::test::SettingsTest {};

// Under each name: another user's file with its other name kept in their
// folder, a link to their file, a second name of the user's own file, the
// user's file that others or its group may write, a folder. Refused with
// the reason; theirs, and what stands under the name, byte for byte as
// before.
TEST_F(OwnFiles, EachSettingsFileAndTheKeyIsUsedOnlyAsTheUsersOwnFileWithOneName)
{
    const bool root = ::getuid() == 0;
    enum class Plant { Theirs, Link, SecondName, OpenToOthers, Folder };
    const QString othersWrite = QStringLiteral("Tajā var rakstīt arī citi lietotāji.");
    const struct {
        const char* name;
        Plant plant;
        Reason reason;
        QString why;
        bool needsRoot;
        mode_t mode = 0; // of the user's file that others may write
    } plants[] = {
        {"another user's, its other name kept", Plant::Theirs, Reason::NotOwn,
         QStringLiteral("Tas pieder citam lietotājam (nobody)."), true},
        {"a link to their file", Plant::Link, Reason::Link, QStringLiteral("Tā vietā ir saite uz citu vietu."), false},
        {"the user's, with a second name", Plant::SecondName, Reason::MoreNames,
         QStringLiteral("Tam ir vēl cits nosaukums (cietā saite)"), false},
        {"the user's, everyone may write it", Plant::OpenToOthers, Reason::OpenToOthers, othersWrite, false, 0666},
        {"the user's, others may write it", Plant::OpenToOthers, Reason::OpenToOthers, othersWrite, false, 0602},
        {"the user's, its group may write it", Plant::OpenToOthers, Reason::OpenToOthers, othersWrite, false, 0620},
        {"the user's, its group may read and write it", Plant::OpenToOthers, Reason::OpenToOthers, othersWrite, false,
         0660},
        {"a folder", Plant::Folder, Reason::NotFile, QStringLiteral("Tas nav parasts fails."), false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString theirSealed = sealedWith(QByteArray(32, 'v'), dir.filePath(QStringLiteral("viņu-atslēga")));
    ASSERT_FALSE(theirSealed.isEmpty());
    int round = 0;
    for (const SettingsFile& file : kFiles) {
        for (const auto& p : plants) {
            SCOPED_TRACE(std::string(file.name) + ": " + p.name);
            if (p.needsRoot && !root)
                continue; // another user's file is made by root only
            const QString folder = dir.filePath(QStringLiteral("mana%1").arg(round));
            const QString theirs = dir.filePath(QStringLiteral("vinu%1").arg(round++));
            kv::test::setSettingsRoot(folder);
            ASSERT_TRUE(makePrivateFolder(folder));
            ASSERT_TRUE(QDir().mkpath(theirs));
            const QString path = QDir(folder).filePath(QLatin1String(file.name));
            const QString their = QDir(theirs).filePath(QLatin1String(file.name));
            writeFile(their, file.theirs, 0666);
            switch (p.plant) {
            case Plant::Theirs:
                ASSERT_EQ(::chown(QFile::encodeName(their).constData(), kTheirs, kTheirs), 0);
                ASSERT_EQ(::link(QFile::encodeName(their).constData(), QFile::encodeName(path).constData()), 0);
                break;
            case Plant::Link:
                ASSERT_TRUE(QFile::link(their, path));
                break;
            case Plant::SecondName:
                ASSERT_EQ(::chmod(QFile::encodeName(their).constData(), 0600), 0);
                ASSERT_EQ(::link(QFile::encodeName(their).constData(), QFile::encodeName(path).constData()), 0);
                break;
            case Plant::OpenToOthers:
                writeFile(path, file.theirs, p.mode);
                break;
            case Plant::Folder:
                ASSERT_TRUE(QDir().mkpath(path));
                break;
            }
            const QMap<QString, QByteArray> theirsBefore = contentsOf(theirs);
            const QMap<QString, QByteArray> oursBefore = contentsOf(folder);

            const std::optional<FileRefusal> refused = checkOwnFile(path);
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->reason, p.reason);
            EXPECT_EQ(refused->file, path);
            const QString told = refusalMessage(*refused);
            EXPECT_TRUE(told.startsWith(QStringLiteral("Kolvara neizmanto failu %1 !!!\n%2").arg(path, p.why))) << told.toStdString();
            const std::optional<FileRefusal> atStart = checkSettingsFiles();
            ASSERT_TRUE(atStart.has_value());
            EXPECT_EQ(atStart->file, path);
            expectNothingReadOf(QLatin1String(file.name), theirSealed);

            EXPECT_EQ(contentsOf(theirs), theirsBefore);
            EXPECT_EQ(contentsOf(folder), oursBefore) << "something was written beside or over it";
            EXPECT_EQ(kv::test::FileMode(their), p.plant == Plant::SecondName ? 0600 : 0666);
        }
    }
}

// The settings folder a link to another user's folder (every start refuses
// it; here it became one afterwards): their installation file is not read
// (no database user "CITS", no plain FTP) and no key is taken from their
// folder or made in it.
TEST_F(OwnFiles, NothingIsReadFromARefusedSettingsFolderNorAKeyMadeInIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString theirSealed = sealedWith(QByteArray(32, 'v'), dir.filePath(QStringLiteral("viņu-atslēga")));
    const QString theirs = dir.filePath(QStringLiteral("vinu"));
    ASSERT_TRUE(QDir().mkpath(theirs));
    for (const SettingsFile& file : kFiles)
        writeFile(QDir(theirs).filePath(QLatin1String(file.name)), file.theirs, 0600); // as if the user's own
    ASSERT_TRUE(QFile::link(theirs, dir.filePath(QStringLiteral("ORVELIN"))));
    kv::test::setSettingsRoot(dir.filePath(QStringLiteral("ORVELIN")));
    const QMap<QString, QByteArray> before = contentsOf(theirs);

    const auto credentials = databaseCredentials();
    ASSERT_FALSE(credentials);
    EXPECT_EQ(std::get<FolderRefusal>(credentials.refusal()).reason, FolderRefusal::Reason::Link);
    EXPECT_FALSE(ftpAllowsPlainLocalServer());
    EXPECT_FALSE(ProtectText(QStringLiteral("parole")).has_value());
    EXPECT_FALSE(UnprotectText(theirSealed).readable);
    EXPECT_FALSE(kolvara());
    EXPECT_EQ(contentsOf(theirs), before);
}

// The store reads the file it checked and puts a new file in its place: two
// stores open at once read each other's changes and keep both; a link put under the name
// after the store was opened is not written through (refused, the change
// not kept), and what the store writes is the user's own file with one name.
TEST_F(OwnFiles, TheStoreWritesANewCheckedFileAndKeepsWhatAnotherStoreWrote)
{
    {
        auto first = kolvara();
        auto second = kolvara();
        ASSERT_TRUE(first && second);
        first->setValue(QStringLiteral("Password/LastUser"), QStringLiteral("ANNA"));
        second->setValue(QStringLiteral("GridSetup/Saraksts"), QStringLiteral("3|abc"));
        // one open in the program reads what another set, before either wrote it
        EXPECT_EQ(second->value(QStringLiteral("Password/LastUser")).toString(), QStringLiteral("ANNA"));
        EXPECT_TRUE(second.sync());
    }
    const QString path = QDir(root()).filePath(QStringLiteral("Kolvara.ini"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(int(st.st_mode & 07777), 0600);
    {
        const auto s = kolvara();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->value(QStringLiteral("Password/LastUser")).toString(), QStringLiteral("ANNA"));
        EXPECT_EQ(s->value(QStringLiteral("GridSetup/Saraksts")).toString(), QStringLiteral("3|abc"));
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString their = dir.filePath(QStringLiteral("Kolvara.ini"));
    writeFile(their, "[Bazes]\nCITA=/viniem/STUDENTS.FDB\n", 0666);
    {
        auto s = kolvara();
        ASSERT_TRUE(s);
        s->setValue(QStringLiteral("Password/LastUser"), QStringLiteral("JĀNIS"));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(their, path));
        EXPECT_FALSE(s.sync());
    }
    QFile f(their);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Bazes]\nCITA=/viniem/STUDENTS.FDB\n"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("Kolvara.ini")});
}

// Every save of a settings file puts a new file under its name and never
// writes into the one that stood there: what another program still holds of
// the old file (an open handle here, as any other name of it would) keeps
// the old bytes, and the name stands for another file afterwards.
TEST_F(OwnFiles, ASaveLeavesTheFileThatStoodUnderTheNameUnwritten)
{
    const QByteArray old = "[Password]\nLastUser=ANNA\n[Database]\nUser=ANNA\n[General]\nVirsraksts1=Vecs\n";
    const struct {
        const char* name;
        const char* file;
        std::function<bool()> save;
        QByteArray saved; // in the new file
    } saves[] = {
        {"a store's sync", "Kolvara.ini",
         [] {
             auto s = kolvara();
             s->setValue(QStringLiteral("Password/LastUser"), QStringLiteral("JANIS"));
             return s.sync();
         },
         "LastUser=JANIS"},
        {"a store's end", "KALTEP.ini",
         [] {
             auto s = kaltep();
             s->setValue(QStringLiteral("Virsraksts1"), QStringLiteral("Jauns"));
             return bool(s);
         },
         "Virsraksts1=Jauns"},
        {"the installation file", "KolvaraDatabase.ini",
         [] { return saveDatabaseCredentials({QStringLiteral("BERTA"), QStringLiteral("parole"), {}}); }, "User=BERTA"},
    };
    for (const auto& c : saves) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(root()).filePath(QLatin1String(c.file));
        ASSERT_TRUE(makePrivateFolder(root()));
        writeFile(path, old, 0600);
        const int held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        struct stat before {};
        ASSERT_EQ(::fstat(held, &before), 0);

        EXPECT_TRUE(c.save());

        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "the old file is still under the name";
        QFile now(path);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        EXPECT_TRUE(now.readAll().contains(c.saved));
        QByteArray kept(4096, '\0');
        const ssize_t n = ::pread(held, kept.data(), size_t(kept.size()), 0);
        ::close(held);
        ASSERT_GE(n, 0);
        EXPECT_EQ(kept.left(n).toStdString(), old.toStdString()) << "the save wrote into the old file";
    }
}

// A settings file or the key that an older version left readable by others
// (0644) is made the user's alone (0600) by the first read of it, through
// its own reader, with nothing written: what it holds is read as before.
TEST_F(OwnFiles, AFileOthersMayReadIsMadeTheUsersAloneByAReadAlone)
{
    const struct {
        const char* file;
        QByteArray bytes; // none: the key, made by the sealing below
        std::function<QString()> read;
        QString expected;
    } reads[] = {
        {"Kolvara.ini", "[Bazes]\nKoledza=/dati/STUDENTS.FDB\n",
         [] { return kolvara()->value(QStringLiteral("Bazes/Koledza")).toString(); }, QStringLiteral("/dati/STUDENTS.FDB")},
        {"KALTEP.ini", "[General]\nVirsraksts1=Mans\n", [] { return kaltep()->value(QStringLiteral("Virsraksts1")).toString(); },
         QStringLiteral("Mans")},
        {"ControlPanel.ini", "[International]\nsShortDate=dd.MM.yyyy\n",
         [] { return international()->value(QStringLiteral("sShortDate")).toString(); }, QStringLiteral("dd.MM.yyyy")},
        {"KolvaraDatabase.ini", "[Database]\nUser=ANNA\nPassword=parole\n",
         [] {
             const auto credentials = databaseCredentials();
             return credentials ? credentials->user + u'/' + credentials->password : QString();
         },
         QStringLiteral("ANNA/parole")},
        {"KolvaraSecret.key", {}, {}, QStringLiteral("noslēpums")},
    };
    int round = 0;
    for (const auto& c : reads) {
        SCOPED_TRACE(c.file);
        kv::test::setSettingsRoot(tempPath(QStringLiteral("iestatijumi%1").arg(round++)));
        ASSERT_TRUE(makePrivateFolder(root()));
        const QString path = QDir(root()).filePath(QLatin1String(c.file));
        std::function<QString()> read = c.read;
        if (c.bytes.isEmpty()) {
            const std::optional<QString> sealed = ProtectText(c.expected);
            ASSERT_TRUE(sealed.has_value());
            read = [sealed] { return UnprotectText(*sealed).text; };
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        } else {
            writeFile(path, c.bytes, 0644);
        }
        const QMap<QString, QByteArray> before = contentsOf(root());

        EXPECT_EQ(read(), c.expected);

        EXPECT_EQ(kv::test::FileMode(path), 0600) << "left 0" << std::oct << kv::test::FileMode(path);
        EXPECT_EQ(contentsOf(root()), before);
    }
}

// A store of a refused file, used as a caller that forgot to check it
// would: every read gives the caller's fallback, what is set in it reaches
// no file, not even through its settings' own sync, nor a later store, and
// its sync() is false. Whoever checks it still learns the refusal.
TEST_F(OwnFiles, ARefusedStoreUsedUncheckedGivesTheFallbacksAndKeepsNothing)
{
    const struct {
        const char* file;
        std::function<Store()> open;
        QString key; // one their file holds
    } stores[] = {
        {"Kolvara.ini", kolvara, QStringLiteral("Bazes/CITA")},
        {"KALTEP.ini", kaltep, QStringLiteral("Virsraksts1")},
        {"ControlPanel.ini", international, QStringLiteral("sShortDate")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makePrivateFolder(root()));
    for (const auto& c : stores) {
        SCOPED_TRACE(c.file);
        const QString path = QDir(root()).filePath(QLatin1String(c.file));
        const QString their = dir.filePath(QLatin1String(c.file));
        for (const SettingsFile& f : kFiles)
            if (QLatin1String(f.name) == QLatin1String(c.file))
                writeFile(their, f.theirs, 0666);
        ASSERT_TRUE(QFile::link(their, path));
        const QMap<QString, QByteArray> theirsBefore = contentsOf(dir.path());
        const QMap<QString, QByteArray> oursBefore = contentsOf(root());

        {
            Store s = c.open();
            EXPECT_FALSE(s);
            const auto* refused = std::get_if<FileRefusal>(&s.refusal());
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->reason, Reason::Link);
            EXPECT_EQ(s->value(c.key, QStringLiteral("mans")).toString(), QStringLiteral("mans"));
            EXPECT_EQ(s->allKeys(), QStringList());
            QSettings& settings = *s;
            settings.setValue(c.key, QStringLiteral("ierakstīts"));
            settings.sync();
            EXPECT_NE(settings.status(), QSettings::NoError);
            EXPECT_FALSE(s.sync());
        }
        EXPECT_EQ(c.open()->value(c.key, QStringLiteral("mans")).toString(), QStringLiteral("mans"));

        EXPECT_EQ(contentsOf(dir.path()), theirsBefore);
        EXPECT_EQ(contentsOf(root()), oursBefore) << "something was written beside or over it";
    }
}

// The value of a refusal reached without a check throws the refusal, which
// every entry of the program tells: the installation file a link, the data
// folder a link. Asking an opened store or a value for a refusal throws too.
TEST_F(OwnFiles, AValueReachedThroughARefusalThrowsTheRefusal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(makePrivateFolder(root()));
    const QString their = dir.filePath(QStringLiteral("KolvaraDatabase.ini"));
    writeFile(their, "[Database]\nUser=CITS\nPassword=cita\n", 0666);
    ASSERT_TRUE(QFile::link(their, credentialsFile()));
    const Checked<DatabaseCredentials> credentials = databaseCredentials();
    ASSERT_FALSE(credentials);
    try {
        const QString user = credentials->user;
        ADD_FAILURE() << "the refusal was not thrown, the user read: " << user.toStdString();
    } catch (const FileRefused& e) {
        EXPECT_EQ(e.refusal().file, credentialsFile());
        EXPECT_EQ(e.refusal().reason, Reason::Link);
        EXPECT_EQ(QString::fromStdString(e.what()), refusalMessage(e.refusal()));
    }
    EXPECT_THROW((void)*credentials, FileRefused);

    const QString data = dir.filePath(QStringLiteral("dati"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("vinu"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("vinu")), data));
    kv::test::setDataFolder(data);
    const Checked<QString> folder = ownDataFolder();
    ASSERT_FALSE(folder);
    try {
        const qsizetype length = folder->size();
        ADD_FAILURE() << "the refusal was not thrown, a folder name of " << length << " read";
    } catch (const FolderRefused& e) {
        EXPECT_EQ(e.refusal().folder, data);
        EXPECT_EQ(e.refusal().reason, FolderRefusal::Reason::Link);
    }

    kv::test::setDataFolder(tempPath(QStringLiteral("dati")));
    const Checked<QString> own = ownDataFolder();
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, tempPath(QStringLiteral("dati")));
    EXPECT_THROW((void)own.refusal(), std::bad_optional_access);
    EXPECT_THROW((void)kolvara().refusal(), std::bad_optional_access);
}

} // namespace
