// A settings file is written whole or not at all: a disk that fills up or a
// limit on file sizes cuts the toolkit's own write short without a word, and
// the cut file must never take the name of the user's settings.
#include "platform/settings/Settings.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/OtherUser.h"
#include "support/ProgramSeams.h"
#include "support/QStringPrinting.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QScopeGuard>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

using namespace kv::settings;

class WholeSettings : public kv::test::SettingsTest {};

// The ordinary user a clerk is (no account needed); the settings are then
// theirs, written by a process of theirs.
constexpr uid_t kClerk = 4711;

// A clerk's settings as they grow in a year: two databases, the last login,
// forty grid layouts.
QByteArray clerksSettings()
{
    QByteArray ini = "[Bazes]\n"
                     "GALVEN%U0100%20DATU%20B%U0100ZE=/home/anna/.local/share/ORVELIN/Kolvara/STUDENTS.FDB\n"
                     "Serveris=serveris.koledza.lv:/var/lib/firebird/3.0/data/STUDENTS.FDB\n\n"
                     "[GridSetup]\n";
    for (int i = 0; i < 40; ++i)
        ini += "TLogs" + QByteArray::number(i) + ".grdSaraksts=7|AAAA/wAAAAAAAAABAAAA" + QByteArray::number(i) + "\n";
    ini += "\n[Password]\nLastDBIndex=1\nLastUser=ANNA\n";
    return ini;
}

// The test's folder passable for a clerk, to the clerk's folders inside.
void openToClerks(const QString& folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0711);
}

QList<uid_t> usersToTry()
{
    QList<uid_t> users{::getuid()};
    if (::getuid() == 0)
        users << kClerk;
    return users;
}

// The settings folder on a small disk with from none to eight pages left:
// each change, written at the end of a store (the login's "Atlikt") or at
// its sync() (the last file chosen for an import), leaves the file exactly
// as it stood, the user told why in the system's words, or with every
// setting it held and the change; never empty, never cut. What sync() could
// not write is not written when the store ends after it, with the pages of
// its work copy given back: the file is what the answer said. Both outcomes
// happen over the range, for the test's user and for a clerk.
TEST_F(WholeSettings, ASettingsFileOnAFillingDiskIsWholeOrAsItStood)
{
    const QByteArray before = clerksSettings();
    openToClerks(tempPath({}));
    for (const bool atSync : {false, true}) {
        SCOPED_TRACE(atSync ? "written at sync()" : "written when the store ends");
        for (const uid_t uid : usersToTry()) {
            SCOPED_TRACE(uid);
            const QString folder = tempPath(QStringLiteral("settings-%1").arg(uid));
            kv::test::SmallDisk disk(folder, 64 * 1024, 0700, uid, uid);
            if (!disk.isMounted())
                GTEST_SKIP() << "mounting a small disk needs root";
            kv::test::setSettingsRoot(folder);
            const QString file = QDir(folder).filePath(QStringLiteral("Kolvara.ini"));
            int whole = 0;
            int unchanged = 0;
            int toldRefused = 0;
            for (int freePages = 0; freePages <= 8; ++freePages) {
                SCOPED_TRACE(freePages);
                disk.release();
                ASSERT_TRUE(writePrivateFile(file, before));
                ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid, uid), 0);
                ASSERT_TRUE(disk.fill(freePages));
                // 0: written; 1: refused and told so; 2: refused when
                // opened; 3: sync()'s answer and what was told disagree
                const int code = kv::test::forkAs(uid, [atSync] {
                    static bool toldFull = false;
                    setRefusalTeller([](const QString& text) {
                        toldFull = text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)));
                    });
                    bool synced = true;
                    {
                        Store s = kolvara();
                        if (!s)
                            return 2;
                        s->setValue(QStringLiteral("Password/LastDBIndex"), 0);
                        s->setValue(QStringLiteral("GridSetup/TIzrakstisana.GridO_PAVOUT"), QString(300, u'A'));
                        if (atSync)
                            synced = s.sync();
                    }
                    if (atSync && synced == toldFull)
                        return 3;
                    return toldFull ? 1 : 0;
                });
                disk.release();
                const QByteArray after = kv::test::fileBytes(file);
                if (code == 1 || code == 2) {
                    EXPECT_EQ(after, before) << "refused, yet the file changed";
                    ++unchanged;
                    toldRefused += code == 1;
                    continue;
                }
                ASSERT_EQ(code, 0);
                QSettings read(file, QSettings::IniFormat);
                EXPECT_EQ(read.value(QStringLiteral("Password/LastDBIndex")).toString(), QStringLiteral("0"));
                EXPECT_EQ(read.value(QStringLiteral("Password/LastUser")).toString(), QStringLiteral("ANNA"));
                EXPECT_EQ(read.value(QStringLiteral("GridSetup/TIzrakstisana.GridO_PAVOUT")).toString(), QString(300, u'A'));
                EXPECT_EQ(read.value(QStringLiteral("GridSetup/TLogs39.grdSaraksts")).toString(),
                          QStringLiteral("7|AAAA/wAAAAAAAAABAAAA39"));
                EXPECT_EQ(read.value(QStringLiteral("Bazes/Serveris")).toString(),
                          QStringLiteral("serveris.koledza.lv:/var/lib/firebird/3.0/data/STUDENTS.FDB"));
                ++whole;
            }
            EXPECT_GT(unchanged, 0) << "the disk never refused the write";
            EXPECT_GT(toldRefused, 0) << "the disk never refused the change itself, only the opening";
            EXPECT_GT(whole, 0) << "the settings were never written";
            // nothing of the writes left beside the file
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("Kolvara.ini")});
        }
    }
    kv::test::setSettingsRoot({});
}

// Settings just under a limit on file sizes (`ulimit -f 8`, `64`, `1024`),
// the templates' folder their last group: a change that would take the file
// past the limit is not written, the file stays byte for byte as it stood
// (its last group with it), and the store says why in the system's words,
// the error its write met ("File too large"), also where the limit leaves
// room for more than the change; asked again, it still says the change was
// not written. Within the limit the same change is written.
TEST_F(WholeSettings, SettingsThatWouldPassTheFileSizeLimitStayAsTheyStood)
{
    ASSERT_TRUE(makePrivateFolder(root()));
    openToClerks(tempPath({}));
    const QString file = QDir(root()).filePath(QStringLiteral("Kolvara.ini"));
    for (const uid_t uid : usersToTry()) {
        for (const qsizetype limitBytes : {8 * 1024, 64 * 1024, 1024 * 1024}) {
            SCOPED_TRACE(uid);
            SCOPED_TRACE(limitBytes);
            QByteArray before = "[GridSetup]\nTLogs.grdSaraksts=";
            const QByteArray last = "\n\n[Sabloni]\nKatalogs=/srv/college/sabloni\n";
            // 8,178 bytes under 8 KB, and so on
            before += QByteArray(limitBytes - 14 - before.size() - last.size(), 'A') + last;
            ASSERT_TRUE(writePrivateFile(file, before));
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid, uid), 0);
            ASSERT_EQ(::chown(QFile::encodeName(root()).constData(), uid, uid), 0);
            const auto change = [] {
                Store s = kolvara();
                if (!s)
                    return 2;
                s->setValue(QStringLiteral("Password/LastDBIndex"), 1);
                s->setValue(QStringLiteral("Password/LastUser"), QStringLiteral("ADMIN"));
                if (s.sync())
                    return 0;
                // nothing more set: still not written
                if (s.sync())
                    return 4;
                const std::optional<Refusal> why = s.failure();
                const auto* refused = why ? std::get_if<FileRefusal>(&*why) : nullptr;
                return refused && refused->systemError == EFBIG
                        && refusalMessage(*why).contains(QString::fromLocal8Bit(std::strerror(EFBIG)))
                        && !refusalMessage(*why).contains(QString::fromLocal8Bit(std::strerror(EIO)))
                    ? 1
                    : 3;
            };
            {
                const kv::test::FileSizeLimit limit{rlim_t(limitBytes)};
                ASSERT_TRUE(limit.isSet());
                EXPECT_EQ(kv::test::forkAs(uid, change), 1);
            }
            EXPECT_EQ(kv::test::fileBytes(file), before);
            EXPECT_EQ(kv::test::forkAs(uid, change), 0);
            QSettings read(file, QSettings::IniFormat);
            EXPECT_EQ(read.value(QStringLiteral("Sabloni/Katalogs")).toString(), QStringLiteral("/srv/college/sabloni"));
            EXPECT_EQ(read.value(QStringLiteral("Password/LastUser")).toString(), QStringLiteral("ADMIN"));
        }
    }
    ASSERT_EQ(::chown(QFile::encodeName(root()).constData(), ::getuid(), ::getgid()), 0);
}

// A disk that takes the bytes into memory and refuses them only when they
// are to reach it (a network file system, a thin volume out of room) says
// so at fsync, and the toolkit's own writer does not heed what fsync says.
// The write runs under strace, which gives every fsync and fdatasync of it
// the disk's input-output error (tmpfs, the small disk, refuses at write
// already; no file system at hand refuses only at fsync): the settings are
// refused with the system's words, and the file stays byte for byte as it
// stood. Without strace the same write goes in.
TEST_F(WholeSettings, ADiskThatRefusesTheBytesOnlyAtTheSyncLeavesTheFileAsItStood)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is not installed (scripts/install-deps installs it)";
    const QString probe = kv::test::buildPath(QStringLiteral(KV_SETTINGS_PROBE));
    const QByteArray before = clerksSettings();
    openToClerks(tempPath({}));
    for (const uid_t uid : usersToTry()) {
        SCOPED_TRACE(uid);
        const QString folder = tempPath(QStringLiteral("settings-%1").arg(uid));
        ASSERT_TRUE(makePrivateFolder(folder));
        const QString file = QDir(folder).filePath(QStringLiteral("Kolvara.ini"));
        ASSERT_TRUE(writePrivateFile(file, before));
        for (const QString& own : {folder, file})
            ASSERT_EQ(::chown(QFile::encodeName(own).constData(), uid, uid), 0);
        const auto write = [&](bool refusedAtSync) {
            QList<QByteArray> args;
            if (refusedAtSync) {
                args << QFile::encodeName(strace) << "-f" << "-qq" << "-o" << "/dev/null" << "-e" << "trace=fsync,fdatasync"
                     << "-e" << "inject=fsync,fdatasync:error=EIO";
                // the sanitizer build's leak checker cannot run under a tracer
                if (const QByteArray asan = qgetenv("ASAN_OPTIONS"); !asan.isEmpty())
                    args << "-E" << "ASAN_OPTIONS=" + asan + ":detect_leaks=0";
            }
            args << QFile::encodeName(probe) << QFile::encodeName(folder);
            return kv::test::forkAs(uid, [&args] {
                std::vector<char*> argv;
                for (QByteArray& arg : args)
                    argv.push_back(arg.data());
                argv.push_back(nullptr);
                ::execv(argv[0], argv.data());
                return 127;
            });
        };
        EXPECT_EQ(write(true), 1) << "not refused with the disk's words";
        EXPECT_EQ(kv::test::fileBytes(file), before);
        ASSERT_EQ(write(false), 0);
        QSettings read(file, QSettings::IniFormat);
        EXPECT_EQ(read.value(QStringLiteral("Password/LastUser")).toString(), QStringLiteral("ADMIN"));
        EXPECT_EQ(read.value(QStringLiteral("GridSetup/TLogs39.grdSaraksts")).toString(),
                  QStringLiteral("7|AAAA/wAAAAAAAAABAAAA39"));
    }
}

// What the windows keep is written and comes back as the toolkit reads such
// values: the check that the file holds what was meant refuses none of them.
TEST_F(WholeSettings, EveryKindOfValueIsWrittenAndReadBack)
{
    const struct {
        const char* key;
        QVariant value;
        QVariant readBack;
    } cases[] = {
        {"Teksti/Vienkarss", QStringLiteral("RS"), QStringLiteral("RS")},
        {"Teksti/Tukss", QString(), QString()},
        {"Teksti/Latviski", QStringLiteral("SIA KOKĀ» Nr. 5; “pēdiņas”"), QStringLiteral("SIA KOKĀ» Nr. 5; “pēdiņas”")},
        {"Teksti/ArKomatu", QStringLiteral("a, b, c"), QStringLiteral("a, b, c")},
        {"Teksti/ArRindam", QStringLiteral("pirmā\notrā\ttab"), QStringLiteral("pirmā\notrā\ttab")},
        {"Teksti/ArPeli", QStringLiteral("@Invalid()"), QStringLiteral("@Invalid()")},
        {"Teksti/Celš", QStringLiteral("\\\\serveris\\materiali\\"), QStringLiteral("\\\\serveris\\materiali\\")},
        {"Skaitli/Vesels", 42, QStringLiteral("42")},
        {"Skaitli/Negativs", qlonglong(-7), QStringLiteral("-7")},
        {"Skaitli/Dalskaitlis", 0.1, QStringLiteral("0.1")},
        {"Skaitli/Patiess", true, QStringLiteral("true")},
        {"Baiti/Galvene", QByteArray("\x00\x01\xff=\n", 5), QByteArray("\x00\x01\xff=\n", 5)},
        {"Saraksti/Tukss", QStringList(), QVariant()},
        {"Saraksti/Viens", QStringList{QStringLiteral("viens")}, QStringLiteral("viens")},
        {"Saraksti/Tris", QStringList{QStringLiteral("a"), QStringLiteral("b, c"), QString()},
         QStringList{QStringLiteral("a"), QStringLiteral("b, c"), QString()}},
        {"Logs/Izmers", QSize(800, 600), QSize(800, 600)},
        {"Logs/Vieta", QRect(10, 20, 800, 600), QRect(10, 20, 800, 600)},
        {"Laiks/Pedejais", QDateTime(QDate(2026, 12, 17), QTime(9, 30), Qt::UTC),
         QDateTime(QDate(2026, 12, 17), QTime(9, 30), Qt::UTC)},
    };
    {
        Store s = kolvara();
        ASSERT_TRUE(s);
        for (const auto& c : cases)
            s->setValue(QString::fromUtf8(c.key), c.value);
        ASSERT_TRUE(s.sync()) << refusalMessage(*s.failure()).toStdString();
    }
    QSettings read(QDir(root()).filePath(QStringLiteral("Kolvara.ini")), QSettings::IniFormat);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(read.value(QString::fromUtf8(c.key)), c.readBack);
    }
}

// A refusal met while the windows go on with what stands in its place is
// told on the screen once for each file in a run, naming the file and the
// system's words; a command that prints its refusals itself tells none.
TEST_F(WholeSettings, ARefusalMetDuringTheRunIsToldOncePerFile)
{
    QStringList told;
    setRefusalTeller([&](const QString& text) { told << text; });
    const auto stopTelling = qScopeGuard([] { setRefusalTeller({}); });
    ASSERT_TRUE(makePrivateFolder(root()));
    const QByteArray big = "[GridSetup]\nSaraksts=" + QByteArray(16 * 1024, 'x') + '\n';
    for (const char* name : {"Kolvara.ini", "KALTEP.ini", "ControlPanel.ini"})
        ASSERT_TRUE(writePrivateFile(QDir(root()).filePath(QLatin1String(name)), big));
    {
        const kv::test::FileSizeLimit limit(8 * 1024);
        ASSERT_TRUE(limit.isSet());
        for (int window = 0; window < 3; ++window) {
            EXPECT_FALSE(kolvara());
            EXPECT_FALSE(kaltep());
        }
        setRefusalsLogged(false);
        const auto logAgain = qScopeGuard([] { setRefusalsLogged(true); });
        EXPECT_FALSE(international());
    }
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    const QString words = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const auto& [text, name] : {std::pair{told.value(0), "Kolvara.ini"}, std::pair{told.value(1), "KALTEP.ini"}}) {
        EXPECT_TRUE(text.contains(QDir(root()).filePath(QLatin1String(name)))) << text.toStdString();
        EXPECT_TRUE(text.contains(words)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("netiek saglabāts"))) << text.toStdString();
    }
}

} // namespace
