// The settings and the installation's secrets are the user's alone, whatever
// the file-creation mask; several programs using the installation key for the
// first time at once all seal with the one key that stays.
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Settings.h"
#include "support/ProgramSeams.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kv::settings;

// The first start with no mask makes every settings file 0600 and the folders
// made for them 0700; a settings folder an older program left open, and a
// settings file it left readable by others, are closed again when the
// settings are next used.
TEST(SettingsFiles, AreTheOwnersAloneWhateverTheMask)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kv::test::NoFileMask noMask;
    for (bool olderLeftOpen : {false, true}) {
        SCOPED_TRACE(olderLeftOpen ? "left open by an older program" : "first start");
        const QString home = dir.filePath(olderLeftOpen ? QStringLiteral("vecs") : QStringLiteral("jauns"));
        const QString folder = home + QStringLiteral("/.config/ORVELIN");
        if (olderLeftOpen) {
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile old(folder + QStringLiteral("/Kolvara.ini"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("[Bazes]\nKoledza=/dati/STUDENTS.FDB\n");
            old.close();
            // readable by all, as the usual mask leaves it (one others could
            // write is refused, see OwnFiles)
            ASSERT_EQ(::chmod(QFile::encodeName(old.fileName()).constData(), 0644), 0);
            ASSERT_EQ(kv::test::FileMode(folder), 0777);
        }
        kv::test::setSettingsRoot(folder);
        kolvara()->setValue(QStringLiteral("Password/LastUser"), QStringLiteral("ANNA"));
        kaltep()->setValue(QStringLiteral("Kaltep/Katalogs"), QStringLiteral("/dati/KALTEP.FDB"));
        international()->setValue(QStringLiteral("sShortDate"), QStringLiteral("dd.MM.yyyy"));
        ASSERT_TRUE(saveDatabaseCredentials({QStringLiteral("ANNA"), QStringLiteral("parole"), {}}));
        ASSERT_TRUE(ProtectText(QStringLiteral("slepens")).has_value());

        EXPECT_EQ(kv::test::FileMode(folder), 0700);
        if (!olderLeftOpen) {
            EXPECT_EQ(kv::test::FileMode(home + QStringLiteral("/.config")), 0700);
        }
        for (const char* file : {"Kolvara.ini", "KALTEP.ini", "ControlPanel.ini", "KolvaraDatabase.ini", "KolvaraSecret.key"})
            EXPECT_EQ(kv::test::FileMode(folder + u'/' + QLatin1String(file)), 0600) << file;
        EXPECT_EQ(kolvara()->value(QStringLiteral("Password/LastUser")).toString(), QStringLiteral("ANNA"));
        if (olderLeftOpen) {
            EXPECT_EQ(kolvara()->value(QStringLiteral("Bazes/Koledza")).toString(), QStringLiteral("/dati/STUDENTS.FDB"));
        }
    }
    kv::test::setSettingsRoot({});
}

// Eight programs (real processes) seal a password each with an installation
// key none of them finds yet, all at the same moment: exactly one key stays,
// and every password sealed opens with it. Several rounds, each on a folder
// of its own.
TEST(InstallationKey, FirstUsesAtOnceAllSealWithTheKeyThatStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kPrograms = 8;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        kv::test::setSettingsRoot(dir.filePath(QStringLiteral("kārta%1").arg(round)));
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> programs;
        std::vector<int> answers;
        for (int i = 0; i < kPrograms; ++i) {
            int answer[2];
            ASSERT_EQ(::pipe(answer), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(start[1]);
                ::close(answer[0]);
                char go = 0;
                (void)!::read(start[0], &go, 1); // returns when the test lets them all go at once
                const std::optional<QString> sealed = ProtectText(QStringLiteral("parole-%1").arg(i));
                const QByteArray bytes = sealed ? sealed->toLatin1() : QByteArray();
                (void)!::write(answer[1], bytes.constData(), size_t(bytes.size()));
                ::_exit(sealed ? 0 : 1);
            }
            ::close(answer[1]);
            programs.push_back(pid);
            answers.push_back(answer[0]);
        }
        ::close(start[0]);
        ::close(start[1]); // go
        for (int i = 0; i < kPrograms; ++i) {
            QByteArray sealed;
            char buffer[512];
            for (ssize_t n; (n = ::read(answers[size_t(i)], buffer, sizeof buffer)) > 0;)
                sealed.append(buffer, n);
            ::close(answers[size_t(i)]);
            int status = 0;
            ASSERT_EQ(::waitpid(programs[size_t(i)], &status, 0), programs[size_t(i)]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "program " << i;
            const OpenedText opened = UnprotectText(QString::fromLatin1(sealed));
            EXPECT_TRUE(opened.readable) << "program " << i << " sealed with a key that did not stay";
            EXPECT_EQ(opened.text, QStringLiteral("parole-%1").arg(i));
        }
        EXPECT_EQ(kv::test::FileMode(secretKeyFile()), 0600);
        EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("KolvaraSecret.key")});
    }
    kv::test::setSettingsRoot({});
}

// A first use of the key killed half-way leaves its unfinished file beside
// the key, before or after the key took its name; the next use removes every
// such file (and nothing else) and seals and opens as before.
TEST(InstallationKey, WhatKilledFirstUsesLeftIsRemovedByTheNextUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList leftovers = {QStringLiteral(".KolvaraSecret.key.1x9k2.kvtmp"),
                                   QStringLiteral(".KolvaraSecret.key.zz.kvtmp")};
    const QStringList others = {QStringLiteral(".KolvaraDatabase.ini.1x9k2.kvtmp"), QStringLiteral("KolvaraSecret.key.bak"),
                                QStringLiteral(".KolvaraSecret.key.kvtmp")};
    for (const bool keyMade : {true, false}) {
        SCOPED_TRACE(keyMade ? "killed after the key took its name" : "killed before");
        kv::test::setSettingsRoot(dir.filePath(keyMade ? QStringLiteral("ar") : QStringLiteral("bez")));
        ASSERT_TRUE(makePrivateFolder(root()));
        std::optional<QString> sealed;
        if (keyMade)
            sealed = ProtectText(QStringLiteral("parole"));
        for (const QString& name : leftovers + others)
            ASSERT_TRUE(writePrivateFile(QDir(root()).filePath(name), QByteArray(16, 'k')));

        if (keyMade) {
            EXPECT_EQ(UnprotectText(sealed.value_or(QString())).text, QStringLiteral("parole"));
        } else {
            sealed = ProtectText(QStringLiteral("parole"));
            ASSERT_TRUE(sealed.has_value());
        }
        QStringList expected = others;
        expected << QStringLiteral("KolvaraSecret.key");
        expected.sort();
        EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        EXPECT_EQ(UnprotectText(sealed.value_or(QString())).text, QStringLiteral("parole"));
    }
    kv::test::setSettingsRoot({});
}

} // namespace
