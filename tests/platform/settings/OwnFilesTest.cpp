// The files in the program's own folders (every settings file, the
// installation key) are used only when they are the user's own plain files
// with one name that nobody else may write: anything another user could have
// put there, or could still reach, is refused with its reason, nothing is
// read from it and nothing written into it.
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Settings.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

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
    setRoot(folder);
    EXPECT_TRUE(makePrivateFolder(folder));
    EXPECT_TRUE(writePrivateFile(secretKeyFile(), key));
    const std::optional<QString> sealed = ProtectText(QStringLiteral("viņu noslēpums"));
    setRoot(before);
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
// user's file that others may write, a folder. Refused with the reason;
// theirs, and what stands under the name, byte for byte as before.
TEST_F(OwnFiles, EachSettingsFileAndTheKeyIsUsedOnlyAsTheUsersOwnFileWithOneName)
{
    const bool root = ::getuid() == 0;
    enum class Plant { Theirs, Link, SecondName, OpenToOthers, Folder };
    const struct {
        const char* name;
        Plant plant;
        Reason reason;
        QString why;
        bool needsRoot;
    } plants[] = {
        {"another user's, its other name kept", Plant::Theirs, Reason::NotOwn,
         QStringLiteral("Tas pieder citam lietotājam (nobody)."), true},
        {"a link to their file", Plant::Link, Reason::Link, QStringLiteral("Tā vietā ir saite uz citu vietu."), false},
        {"the user's, with a second name", Plant::SecondName, Reason::MoreNames,
         QStringLiteral("Tam ir vēl cits nosaukums (cietā saite)"), false},
        {"the user's, others may write it", Plant::OpenToOthers, Reason::OpenToOthers,
         QStringLiteral("Tajā var rakstīt arī citi lietotāji."), false},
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
            setRoot(folder);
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
                writeFile(path, file.theirs, 0666);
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
    setRoot(dir.filePath(QStringLiteral("ORVELIN")));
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

} // namespace
