/*
 * Builds the Latvian messages shown when the database server refuses a user something, naming that
 * user and mostly the scripts/server-setup command that helps. Each call reads the installation
 * file's credentials afresh and keeps nothing between calls. The command messages fall back to
 * SYSDBA when no user can be had from the file, while the login message first reports why the file
 * was refused.
 */
#include "core/ServerAccess.h"

#include "core/Login.h"
#include "platform/db/Migrations.h"
#include "platform/settings/Settings.h"

namespace kv::core {

namespace {

// The installation file's server user ("" when it names none or cannot be read).
QString serverUser()
{
    // A refused file and an empty user both end as an empty string here, so callers cannot tell
    // the two apart.
    const auto credentials = kv::settings::databaseCredentials();
    return credentials ? credentials->user : QString();
}

// The server user a command connects as: the installation file's, else SYSDBA.
QString commandUser()
{
    const QString user = serverUser();
    return user.isEmpty() ? QStringLiteral("SYSDBA") : user;
}

} // namespace

QString WorkstationRoleMissingMessage(const QString& database)
{
    const auto credentials = kv::settings::databaseCredentials();
    // Must come before any use of credentials->, which holds no value after a refusal.
    if (!credentials)
        return kv::settings::refusalMessage(credentials.refusal());
    const QString role = QString::fromLatin1(kv::db::kWorkstationRole);
    const QString user = credentials->user.isEmpty() ? QStringLiteral("SYSDBA") : credentials->user;
    // Chooses between two causes: a role in the file that differs, or is empty, is mended in the
    // file; a matching one, in whatever case, means the grant is lacking in the database.
    if (credentials->role.compare(role, Qt::CaseInsensitive) != 0)
        return QStringLiteral("Datu bāzes servera lietotājs %1 pieslēdzas bez darbstacijas lomas %2, tāpēc tam nav "
                              "tiesību lasīt datu bāzi !!!\nŠīs darbstacijas failā %3, grupā [Database] jābūt "
                              "Role=%2.")
            .arg(user, role, kv::settings::credentialsFile());
    // All values go to one arg() call, which replaces in a single pass, so a "%1" inside a
    // database name stays as it is.
    return QStringLiteral("Datu bāzes servera lietotājam %1 šajā datu bāzē nav darbstacijas lomas %2, tāpēc tam nav "
                          "tiesību lasīt datu bāzi !!!\nLomu piešķir datu bāzes īpašnieks ar komandu:\n"
                          "scripts/server-setup %3 %1\n(tā jautā lietotāja paroli: jāievada tā pati, kas ir "
                          "darbstaciju failos KolvaraDatabase.ini).")
        .arg(user, role, database);
}

QString CreateOnServerRefusedMessage(const QString& database)
{
    return QStringLiteral("Datu bāzes serveris neļauj lietotājam %1 veidot datu bāzes !!!\n"
                          "Datu bāzi serverī izveido tās īpašnieks ar komandu scripts/server-setup %2 (kā SYSDBA); "
                          "darbstacijas lietotājs tajā strādā ar lomu, ko piešķir scripts/server-setup %2 %1.")
        .arg(commandUser(), database);
}

QString CommandLineLoginRefusedMessage()
{
    // With a user in the file ISC_PASSWORD plays no part in the message; only without one is
    // SYSDBA's password the subject.
    if (!serverUser().isEmpty())
        return ServerLoginRefusedMessage();
    // True for an unset variable as well as an empty one, so the last message is left for a
    // password that was really given.
    if (qEnvironmentVariableIsEmpty("ISC_PASSWORD"))
        return QStringLiteral("Datu bāzes serverim nav norādīta lietotāja SYSDBA parole !!!\n"
                              "Komanda to ņem no mainīgā ISC_PASSWORD (scripts/server-setup to ieliek tur).");
    return QStringLiteral("Datu bāzes serveris nepieņēma lietotāja SYSDBA paroli no mainīgā ISC_PASSWORD !!!");
}

QString DictionaryRoleByOwnerMessage(const QString& database)
{
    return QStringLiteral("Saraksta veidotāja vārdnīcās darbstacijas loma %2 ir citiem datu bāzes servera "
                          "lietotājiem nekā datu bāzē, un lietotājam %1 nav tiesību to piešķirt vai atņemt !!!\n"
                          "Lomu vārdnīcās saskaņo ar datu bāzi datu bāzes īpašnieks ar komandu:\n"
                          "scripts/server-setup %3")
        .arg(commandUser(), QString::fromLatin1(kv::db::kWorkstationRole), database);
}

} // namespace kv::core
