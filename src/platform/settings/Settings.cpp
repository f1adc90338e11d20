#include "platform/settings/Settings.h"

#include "platform/settings/ProtectedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kv::settings {

namespace {

QString& rootOverride()
{
    static QString r;
    return r;
}

QString& dataOverride()
{
    static QString r;
    return r;
}

std::unique_ptr<QSettings> open(const QString& name)
{
    QDir().mkpath(root());
    return std::make_unique<QSettings>(QDir(root()).filePath(name + QStringLiteral(".ini")), QSettings::IniFormat);
}

} // namespace

void setRoot(const QString& folder)
{
    rootOverride() = folder;
}

QString root()
{
    if (!rootOverride().isEmpty())
        return rootOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("ORVELIN"));
}

QString dataFolder()
{
    if (!dataOverride().isEmpty())
        return dataOverride();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("ORVELIN/Kolvara"));
}

void setDataFolder(const QString& folder)
{
    dataOverride() = folder;
}

std::unique_ptr<QSettings> kolvara()
{
    return open(QStringLiteral("Kolvara"));
}

std::unique_ptr<QSettings> kaltep()
{
    return open(QStringLiteral("KALTEP"));
}

std::unique_ptr<QSettings> international()
{
    auto s = open(QStringLiteral("ControlPanel"));
    s->beginGroup(QStringLiteral("International"));
    return s;
}

QString credentialsFile()
{
    return QDir(root()).filePath(QStringLiteral("KolvaraDatabase.ini"));
}

QString secretKeyFile()
{
    return QDir(root()).filePath(QStringLiteral("KolvaraSecret.key"));
}

bool credentialsReadableByOthers()
{
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
        | QFileDevice::WriteOther;
    for (const QString& file : {credentialsFile(), secretKeyFile()})
        if (QFile::exists(file) && (QFile::permissions(file) & open))
            return true;
    return false;
}

namespace {

// Writes values into the installation file, which only its owner may read or
// write: it is made owner-only before the first value goes in and again after
// the write (QSettings replaces the file).
bool writeCredentials(const QList<QPair<QString, QVariant>>& values)
{
    QDir().mkpath(root());
    const QString path = credentialsFile();
    QFile f(path);
    if (!f.exists()) {
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
    }
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFile::setPermissions(path, ownerOnly))
        return false;
    {
        QSettings s(path, QSettings::IniFormat);
        for (const auto& [key, value] : values)
            s.setValue(key, value);
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    return QFile::setPermissions(path, ownerOnly);
}

const QString kMailPassword = QStringLiteral("Mail/Password");
const QString kMailPlainRelay = QStringLiteral("Mail/AllowPlainLocalRelay");

} // namespace

MailSecurity mailSecurity()
{
    MailSecurity m;
    if (!QFile::exists(credentialsFile()))
        return m;
    QString stored;
    {
        QSettings s(credentialsFile(), QSettings::IniFormat);
        stored = s.value(kMailPassword).toString();
        m.allowPlainLocalRelay = s.value(kMailPlainRelay).toBool();
    }
    const OpenedText opened = UnprotectText(stored);
    m.password = opened.text;
    m.passwordUnreadable = !opened.readable;
    // a password an older version kept in clear is sealed now, once
    if (opened.readable && !stored.isEmpty() && !IsProtectedForm(stored)) {
        if (const std::optional<QString> sealed = ProtectText(stored))
            writeCredentials({{kMailPassword, *sealed}});
    }
    return m;
}

bool saveMailSecurity(const MailSecurity& mail)
{
    const std::optional<QString> sealed = ProtectText(mail.password);
    if (!sealed)
        return false; // never kept in clear
    return writeCredentials({{kMailPassword, *sealed}, {kMailPlainRelay, mail.allowPlainLocalRelay}});
}

bool ftpAllowsPlainLocalServer()
{
    if (!QFile::exists(credentialsFile()))
        return false;
    QSettings s(credentialsFile(), QSettings::IniFormat);
    return s.value(QStringLiteral("Ftp/AllowPlainLocalServer")).toBool();
}

DatabaseCredentials databaseCredentials()
{
    DatabaseCredentials c;
    if (!QFile::exists(credentialsFile()))
        return c;
    QSettings s(credentialsFile(), QSettings::IniFormat);
    c.user = s.value(QStringLiteral("Database/User")).toString();
    c.password = s.value(QStringLiteral("Database/Password")).toString();
    c.role = s.value(QStringLiteral("Database/Role")).toString();
    return c;
}

bool saveDatabaseCredentials(const DatabaseCredentials& c)
{
    return writeCredentials({{QStringLiteral("Database/User"), c.user},
                             {QStringLiteral("Database/Password"), c.password},
                             {QStringLiteral("Database/Role"), c.role}});
}

namespace {

// A real folder (no link) of this user that nobody else may enter.
bool isPrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return false;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::getuid())
        return false;
#endif
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return !(info.permissions() & others);
}

bool makePrivateFolder(const QString& path)
{
    QDir().mkpath(path);
    if (!QFileInfo(path).isSymLink())
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return isPrivateFolder(path);
}

} // namespace

QString privateTempFolder()
{
    const QString user = qEnvironmentVariable("USER", QStringLiteral("lietotajs"));
    QString clean;
    for (const QChar c : user)
        clean += (c.isLetterOrNumber() || c == u'_' || c == u'-') ? c : u'_';
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("kolvara-") + clean);
    if (makePrivateFolder(path))
        return path;
    // The name in the shared folder is taken by someone else (or is a link):
    // the files go to a folder inside the user's own data folder instead.
    const QString own = QDir(dataFolder()).filePath(QStringLiteral("Temp"));
    makePrivateFolder(own);
    return own;
}

bool openPrivateFile(QFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool writePrivateFile(const QString& path, const QByteArray& data)
{
    const QFileInfo target(path);
    QString temporary;
    QFile f;
    // a name of its own beside the target, so the rename stays on one disk
    for (int attempt = 0; attempt < 16 && !f.isOpen(); ++attempt) {
        temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".")
            + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".kvtmp");
        f.setFileName(temporary);
        openPrivateFile(f);
    }
    if (!f.isOpen())
        return false;
    const bool written = f.write(data) == data.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    if (!written || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace kv::settings
