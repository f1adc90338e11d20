// A side file with personal codes goes only into a data folder of the
// user's own: where the data folder, or the organisation's folder above it,
// is a link to another user's folder or is theirs, nothing is written there
// and the user is told why.
#include "affairs/printouts/PrintoutCommon.h"
#include "platform/codepage/Cp1257.h"
#include "platform/settings/Settings.h"
#include "support/ProgramSeams.h"
#include "support/QStringPrinting.h"
#include "support/RefusedWrites.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>


#include <unistd.h>

namespace {

class SideFile : public kv::test::SettingsTest {};

TEST_F(SideFile, IsWrittenOnlyIntoADataFolderOfTheUsersOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    const QString share = dir.filePath("share");
    qputenv("XDG_DATA_HOME", QFile::encodeName(share));
    const QList<QStringList> rows = {{"Ābele", "Līga", "010203-12345"}};
    const struct {
        const char* name;
        QString dataOverride; // empty: the user's data location under `share`
        QString link;         // made a link to their folder
        QString refused;      // empty: written
        bool needsRoot;
    } cases[] = {
        {"the user's own", dir.filePath("mani-dati"), {}, {}, false},
        {"the data folder a link", dir.filePath("dati"), dir.filePath("dati"), dir.filePath("dati"), false},
        {"the organisation's folder a link", {}, share + "/ORVELIN", share + "/ORVELIN", false},
        {"the data folder theirs", dir.filePath("vinu"), {}, dir.filePath("vinu"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::getuid() != 0)
            continue; // another user's folder is made by root only
        const bool theirsInPlace = c.link.isEmpty() && !c.refused.isEmpty();
        const QString theirs = c.link.isEmpty() ? c.dataOverride : dir.filePath(QStringLiteral("vinu-") + c.name);
        if (theirsInPlace) {
            ASSERT_TRUE(QDir().mkpath(theirs));
            ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
        } else if (!c.link.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(theirs));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(c.link).path()));
            ASSERT_TRUE(QFile::link(theirs, c.link));
        }
        kv::test::setDataFolder(c.dataOverride);
        prompts.messages.clear();

        const bool written = kv::affairs::WriteSideFile("IndividStudPlans.csv", rows);
        const QString path = kv::affairs::SideFilePath("IndividStudPlans.csv");
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(written);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(kv::cp1257::decode(f.readAll()), "Ābele|Līga|010203-12345\r\n");
            EXPECT_EQ(kv::test::FileMode(path), 0600);
            continue;
        }
        EXPECT_FALSE(written);
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].shown.startsWith(
            QStringLiteral("Failu \"%1\" neizdevās ierakstīt !!!\nKolvara neizmanto mapi %2 !!!").arg(path, c.refused)))
            << prompts.messages[0].shown.toStdString();
        EXPECT_EQ(prompts.messages[0].detail, QString());
        EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
    qputenv("XDG_DATA_HOME", oldDataHome);
}

// A file that stands under the side file's name and is not the user's own
// with one name (a link to another file, a second name of one) is neither
// written into nor replaced: the user is told, the file stays as it is.
TEST_F(SideFile, ALinkUnderItsNameIsLeftAsItIs)
{
    ASSERT_TRUE(kv::settings::makePrivateFolder(kv::settings::dataFolder()));
    const QString path = kv::affairs::SideFilePath("AkademiskaIzzinaVLB.csv");
    const QString theirs = tempPath("viņu.csv");
    for (const bool hardLink : {false, true}) {
        SCOPED_TRACE(hardLink ? "a second name" : "a link");
        QFile::remove(path);
        QFile f(theirs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("viņu rindas\r\n");
        f.close();
        if (hardLink) {
            ASSERT_EQ(::link(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
        } else {
            ASSERT_TRUE(QFile::link(theirs, path));
        }
        prompts.messages.clear();
        EXPECT_FALSE(kv::affairs::WriteSideFile("AkademiskaIzzinaVLB.csv", {{"Ābele", "Līga", "010203-12345"}}));
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].shown.startsWith(
            QStringLiteral("Failu \"%1\" neizdevās ierakstīt !!!\nKolvara neizmanto failu %1 !!!").arg(path)))
            << prompts.messages[0].shown.toStdString();
        EXPECT_EQ(prompts.messages[0].detail, QString());
        EXPECT_EQ(QFileInfo(path).isSymLink(), !hardLink);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("viņu rindas\r\n"));
        f.close();
        QFile named(path);
        ASSERT_TRUE(named.open(QIODevice::ReadOnly));
        EXPECT_EQ(named.readAll(), QByteArray("viņu rindas\r\n")); // still the same file under the name
    }
}

// A side file the system does not take (a full disk, a file-size limit) is
// told in the box itself by the system's reason, naming the file; a data
// folder that is a file, and an earlier file the system keeps from being
// made the user's alone, are refused by the check of the user's own folder
// and file, told in the box as well. The earlier file stays as it was and
// nothing is left beside it.
TEST_F(SideFile, AWriteTheSystemRefusesIsToldInTheBoxByItsReason)
{
    const QString name = QStringLiteral("IndividStudPlans.csv");
    kv::test::eachRefusedWrite(
        tempPath("dati"), name,
        [&](kv::test::RefusedWriteStage& stage) {
            kv::test::setDataFolder(stage.folder());
            prompts.messages.clear();
        },
        [&](kv::test::RefusedWriteStage&) {
            EXPECT_FALSE(kv::affairs::WriteSideFile(name, {{"Ābele", "Līga", "010203-12345"}}));
        },
        [&](const kv::test::RefusedWrite& c, kv::test::RefusedWriteStage& stage) {
            ASSERT_EQ(kv::affairs::SideFilePath(name), stage.target());
            const QString heading = QStringLiteral("Failu \"%1\" neizdevās ierakstīt !!!\n").arg(stage.target());
            ASSERT_EQ(prompts.messages.size(), 1);
            const QString shown = prompts.messages[0].shown;
            if (c.kind == kv::test::Refused::FolderIsFile) {
                EXPECT_TRUE(shown.startsWith(heading + QStringLiteral("Kolvara neizmanto mapi %1 !!!").arg(stage.folder())))
                    << shown.toStdString();
            } else if (c.kind == kv::test::Refused::ReplaceRefused) {
                EXPECT_TRUE(shown.startsWith(heading + QStringLiteral("Kolvara nevar izmantot failu %1 !!!\nSistēmas kļūda: %2")
                                                           .arg(stage.target(), kv::test::systemWords(EPERM))))
                    << shown.toStdString();
            } else {
                kv::test::expectToldOnce(prompts, stage.said());
            }
            EXPECT_EQ(prompts.messages[0].detail, QString());
        });
}

} // namespace
