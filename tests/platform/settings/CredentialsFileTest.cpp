// The installation file of secrets: owner-only whichever part is written, the
// outgoing-mail password sealed with the installation key, an older clear
// password sealed once it is read, and a key of another installation told.
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Settings.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSettings>

#include <sys/stat.h>

namespace {

using namespace kv::settings;

class CredentialsFile : public kv::test::SettingsTest {
protected:
    static QString raw(const QString& key)
    {
        QSettings s(credentialsFile(), QSettings::IniFormat);
        return s.value(key).toString();
    }
    static bool ownerOnly(const QString& path)
    {
        return QFile::permissions(path) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser);
    }
};

TEST_F(CredentialsFile, EitherSaveLeavesTheFileOwnerOnlyAndKeepsTheOtherPart)
{
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    struct Case {
        const char* name;
        std::function<bool()> save;
    } cases[] = {
        {"database first", [] { return saveDatabaseCredentials({"SYSDBA", "Db-parole", "KOLVARA"}); }},
        {"mail then", [] { return saveMailSecurity({QStringLiteral("Pasts-1"), true}); }},
        {"database again", [] { return saveDatabaseCredentials({"KLAVA", "Cita", ""}); }},
    };
    for (const Case& c : cases) {
        if (QFile::exists(credentialsFile())) {
            ASSERT_TRUE(QFile::setPermissions(credentialsFile(), open)); // opened up meanwhile
        }
        ASSERT_TRUE(c.save()) << c.name;
        EXPECT_TRUE(ownerOnly(credentialsFile())) << c.name;
        EXPECT_FALSE(credentialsReadableByOthers()) << c.name;
    }
    EXPECT_EQ(databaseCredentials()->user, "KLAVA");
    EXPECT_EQ(databaseCredentials()->password, "Cita");
    const MailSecurity mail = mailSecurity();
    EXPECT_EQ(mail.password, "Pasts-1");
    EXPECT_TRUE(mail.allowPlainLocalRelay);
    EXPECT_FALSE(mail.passwordUnreadable);
    // the file holds the mail password only sealed
    const QString stored = raw("Mail/Password");
    EXPECT_TRUE(IsProtectedForm(stored)) << stored.toStdString();
    QFile f(credentialsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Pasts-1"));
    EXPECT_TRUE(ownerOnly(secretKeyFile()));
}

TEST_F(CredentialsFile, AnOlderClearPasswordIsSealedOnceRead)
{
    ASSERT_TRUE(saveDatabaseCredentials({"SYSDBA", "x", ""}));
    {
        QSettings s(credentialsFile(), QSettings::IniFormat);
        s.setValue("Mail/Password", "Vecā-parole");
    }
    EXPECT_EQ(mailSecurity().password, "Vecā-parole");
    const QString first = raw("Mail/Password");
    EXPECT_TRUE(IsProtectedForm(first)) << first.toStdString();
    // read again: the same sealed value, not sealed over again
    EXPECT_EQ(mailSecurity().password, "Vecā-parole");
    EXPECT_EQ(raw("Mail/Password"), first);
    EXPECT_TRUE(ownerOnly(credentialsFile()));
    EXPECT_EQ(databaseCredentials()->user, "SYSDBA");
}

TEST_F(CredentialsFile, APasswordSealedWithAnotherKeyIsMarkedUnreadable)
{
    ASSERT_TRUE(saveMailSecurity({QStringLiteral("Pasts-1"), false}));
    ASSERT_TRUE(writePrivateFile(secretKeyFile(), QByteArray(32, 'k')));
    const MailSecurity mail = mailSecurity();
    EXPECT_TRUE(mail.password.isEmpty());
    EXPECT_TRUE(mail.passwordUnreadable);
    // an empty password is no secret and reads as such
    ASSERT_TRUE(saveMailSecurity({QString(), false}));
    EXPECT_FALSE(mailSecurity().passwordUnreadable);
    EXPECT_TRUE(raw("Mail/Password").isEmpty());
}

// The warning looks at the file under each name itself: a plain file others
// may read or write is told, a link is not followed to what it points at
// (the start refuses it with its own message), and nothing is changed.
TEST_F(CredentialsFile, OnlyAPlainFileOpenToOthersIsToldNeverALinksTarget)
{
    const QString elsewhere = tempPath(QStringLiteral("citur.ini"));
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Database]\nUser=CITS\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0644), 0);
    ASSERT_TRUE(makePrivateFolder(root()));
    const struct {
        const char* name;
        int mode; // 0: a link to a file others may read
        bool told;
    } cases[] = {
        {"owner-only", 0600, false},
        {"others may read", 0644, true},
        {"the group may write", 0620, true},
        {"a link to a file others may read", 0, false},
    };
    for (const QString& file : {credentialsFile(), secretKeyFile()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(file.toStdString() + ": " + c.name);
            QFile::remove(credentialsFile());
            QFile::remove(secretKeyFile());
            if (c.mode) {
                ASSERT_TRUE(writePrivateFile(file, "[Database]\nUser=ANNA\n"));
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode_t(c.mode)), 0);
            } else {
                ASSERT_TRUE(QFile::link(elsewhere, file));
            }
            EXPECT_EQ(credentialsReadableByOthers(), c.told);
            EXPECT_EQ(kv::test::FileMode(elsewhere), 0644);
            if (c.mode) {
                EXPECT_EQ(kv::test::FileMode(file), c.mode);
            }
        }
    }
}

} // namespace
