// A file the system will not let the program open, copy or write (a full
// disk, a used-up quota, a limit on file sizes, a disk error) is told with
// the system's own words and what helps with it; nobody planted anything,
// so the user is not asked to rename or remove their settings, and the file
// stays as it was.
#include "platform/settings/Settings.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace {

using namespace kv::settings;

class SystemFailure : public kv::test::SettingsTest {};

QString systemWords(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

const QString kRename = QStringLiteral("Pārdēvējiet");

// Settings larger than the files the program may write (as `ulimit -f 8`
// gives it, standing for a full disk): the store cannot make its work copy,
// and a file written privately cannot be written whole. The store's refusal
// and the writer's error carry the system's words (not "Unknown error"),
// and the message says to free space, not to rename the settings; nothing is
// left beside either file, and with room again the settings open as before.
TEST_F(SystemFailure, AFileTooLargeForTheLimitIsToldWithTheSystemsWords)
{
    const QString words = systemWords(EFBIG);
    const QByteArray big = "[GridSetup]\nSaraksts=" + QByteArray(16 * 1024, 'x') + '\n';
    ASSERT_TRUE(makePrivateFolder(root()));
    const QString settings = QDir(root()).filePath(QStringLiteral("Kolvara.ini"));
    ASSERT_TRUE(writePrivateFile(settings, big));
    const QString output = tempPath(QStringLiteral("izvade/Saraksts.csv"));
    ASSERT_TRUE(QDir().mkpath(tempPath(QStringLiteral("izvade"))));
    ASSERT_TRUE(writePrivateFile(output, "vecs"));

    std::optional<Refusal> refused;
    bool written = true;
    QString writeError;
    {
        const kv::test::FileSizeLimit limit(8 * 1024);
        ASSERT_TRUE(limit.isSet());
        const Store s = kolvara();
        if (!s)
            refused = s.refusal();
        written = writePrivateFile(output, big, &writeError);
    }

    ASSERT_TRUE(refused.has_value()) << "the store opened";
    const auto* file = std::get_if<FileRefusal>(&*refused);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->reason, FileRefusal::Reason::NotOpened);
    EXPECT_EQ(file->systemError, EFBIG);
    const QString told = refusalMessage(*refused);
    EXPECT_TRUE(told.startsWith(QStringLiteral("Kolvara nevar izmantot failu %1 !!!\nSistēmas kļūda: %2.\n").arg(settings, words)))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Atbrīvojiet vietu diskā"))) << told.toStdString();
    EXPECT_FALSE(told.contains(kRename)) << told.toStdString();
    EXPECT_FALSE(written);
    EXPECT_EQ(writeError.toStdString(), words.toStdString());

    EXPECT_EQ(kv::test::fileBytes(settings), big);
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Kolvara.ini")});
    EXPECT_EQ(kv::test::fileBytes(output), QByteArray("vecs"));
    EXPECT_EQ(QDir(tempPath(QStringLiteral("izvade"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Saraksts.csv")});
    EXPECT_EQ(kolvara()->value(QStringLiteral("GridSetup/Saraksts")).toString().size(), 16 * 1024);
}

// Whatever the system's reason, the message names the file and the system's
// words and does not ask for the settings to be renamed or removed; a full
// disk or a quota is told to be freed, a disk mounted read-only as such, a
// disk error to be looked at.
TEST_F(SystemFailure, NoSystemReasonAsksTheUserToRemoveTheirSettings)
{
    const QString path = QDir(root()).filePath(QStringLiteral("Kolvara.ini"));
    const struct {
        int code;
        QString help;
    } cases[] = {
        {ENOSPC, QStringLiteral("Atbrīvojiet vietu diskā")},
        {EDQUOT, QStringLiteral("palielināt jūsu kvotu")},
        {EROFS, QStringLiteral("tas ir pieejams tikai lasīšanai")},
        {EIO, QStringLiteral("pārbaudīt disku")},
        {EACCES, QStringLiteral("Novērsiet šo kļūdu")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const QString told =
            refusalMessage(FileRefusal{path, FileRefusal::Reason::NotOpened, systemWords(c.code), {}, c.code});
        EXPECT_TRUE(told.startsWith(QStringLiteral("Kolvara nevar izmantot failu %1 !!!\nSistēmas kļūda: %2.")
                                        .arg(path, systemWords(c.code))))
            << told.toStdString();
        EXPECT_TRUE(told.contains(c.help)) << told.toStdString();
        EXPECT_FALSE(told.contains(kRename)) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("palaidiet programmu vēlreiz"))) << told.toStdString();
    }
}

} // namespace
