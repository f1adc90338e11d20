/*
 * Keeps the backup window's settings and turns a free-text preparation line into a gbak start. A
 * line is cut once, by splitPreparation, into the tool's path and the words after it; ToolPathOf,
 * ToolOptionsOf and CleanPreparationLine all build on that cut, so they agree on where the tool
 * ends. ResolvePreparationLine settles which line to use, and BuildGbakCommand turns a line into
 * program, arguments and environment, moving the credentials out of the arguments.
 */
#include "core/admin/BackupSettings.h"

#include "platform/db/Migrations.h"

#include "platform/prompts/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

namespace kv::core {

namespace {
const QString kGroup = QStringLiteral("Arhivs");
const QString kOptions = QStringLiteral(" -g -v");
} // namespace

ArchiveSettings LoadArchiveSettings(const kv::settings::WindowSettings& read)
{
    ArchiveSettings a;
    a.folder = read.value(kGroup + QStringLiteral("/Katalogs")).toString();
    a.name = read.value(kGroup + QStringLiteral("/FailaVards")).toString();
    a.nameFromDate = read.value(kGroup + QStringLiteral("/VeidotNoDat"), false).toBool();
    a.preparation = read.value(kGroup + QStringLiteral("/ArhPrepare")).toString();
    a.email = read.value(kGroup + QStringLiteral("/E_mail")).toString();
    return a;
}

// The five keys must match those LoadArchiveSettings reads; a key changed on one side only would
// be saved and never read back.
QVariantMap ArchiveSettingsValues(const ArchiveSettings& a)
{
    return {{kGroup + QStringLiteral("/Katalogs"), a.folder},
            {kGroup + QStringLiteral("/FailaVards"), a.name},
            {kGroup + QStringLiteral("/VeidotNoDat"), a.nameFromDate},
            {kGroup + QStringLiteral("/ArhPrepare"), a.preparation},
            {kGroup + QStringLiteral("/E_mail"), a.email}};
}

QString ArchiveNameFromDate(const QDate& date)
{
    return date.toString(QStringLiteral("ddMMyyyy"));
}

QString ArchiveFolderOf(const QString& chosenPath)
{
    if (chosenPath.trimmed().isEmpty())
        return {};
    const QFileInfo info(chosenPath);
    if (info.isDir())
        return info.absoluteFilePath();
    // isDir() asks the disk, so a folder that does not exist counts as a file: "/a/b" gives "/a"
    // when b is missing.
    return info.absolutePath();
}

QString SafeArchiveName(const QString& typedName)
{
    QString name = typedName;
    // Both separators count on every platform. lastIndexOf gives -1 when there is none, so cut + 1
    // is 0 and the whole name stays; "a/b\c" has them at 1 and 3 and leaves "c".
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(cut + 1);
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringLiteral(":*?\"<>|").contains(c))
            c = u'_';
    // Trimming after the cut and before the dot check lets " .. " be caught as "..". A tab at
    // either end has already become "_" and stays.
    name = name.trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

namespace {

// A preparation line cut in two: the tool's path up to and including "gbak"
// (or "gbak.exe"), and the words after it.
struct PreparationParts {
    QString tool;
    QStringList words;
};

PreparationParts splitPreparation(const QString& preparation)
{
    PreparationParts p;
    QString rest = preparation;
    // The search is case-sensitive. Without a match the tool stays empty and the whole line is
    // split into words. With "C:\fb\gbak.exe" -g -v in quotes up to .exe, the match is at 7 and
    // end moves from 11 to 15, leaving the path without quotes and the words -g and -v.
    const qsizetype at = preparation.indexOf(QLatin1String("gbak"));
    if (at >= 0) {
        qsizetype end = at + 4;
        if (preparation.mid(end, 4) == QLatin1String(".exe"))
            end += 4;
        p.tool = preparation.left(end).trimmed().remove(u'"');
        rest = preparation.mid(end);
        // The closing quote of a quoted path comes right after the tool. Left in, splitCommand
        // would take it as an opening quote and return " -g -v" as a single word.
        if (rest.startsWith(u'"'))
            rest.remove(0, 1);
    }
    p.words = QProcess::splitCommand(rest);
    return p;
}

// The words without user and password switches (and their abbreviations),
// each with the value that follows it.
QStringList withoutCredentials(const QStringList& words)
{
    // Matches whole words only: -user, and -pas through -password, in upper or lower case. Other
    // words beginning with -p, such as -page_size, stay.
    static const QRegularExpression credential(QStringLiteral("^-(user|pas(s(w(o(r(d)?)?)?)?)?)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList options;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (credential.match(words[i]).hasMatch()) {
            // Steps over the switch's value, and the loop's own ++i then moves on: -g -user X -v
            // leaves -g -v. A switch that ends the line just ends the loop.
            ++i;
            continue;
        }
        options << words[i];
    }
    return options;
}

} // namespace

QString ToolPathOf(const QString& preparation)
{
    return splitPreparation(preparation).tool;
}

QStringList DefaultToolPlaces()
{
    const QStringList fixed = {QStringLiteral("/usr/bin/gbak"), QStringLiteral("/opt/firebird/bin/gbak")};
    const auto s = kv::settings::kolvara();
    if (!s)
        return fixed;
    return {s->value(QStringLiteral("Arhivs/GbakVieta1"), fixed[0]).toString(),
            s->value(QStringLiteral("Arhivs/GbakVieta2"), fixed[1]).toString()};
}

bool ToolExists(const QString& path)
{
    const QFileInfo info(path);
    // isFile() is needed besides isExecutable(), because folders usually carry the execute
    // permission too.
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

QString ComposePreparationLine(const QString& toolPath, bool quoted)
{
    return (quoted ? u'"' + toolPath + u'"' : toolPath) + kOptions;
}

QString ResolvePreparationLine(const QString& stored)
{
    if (!stored.isEmpty() && ToolExists(ToolPathOf(stored)))
        return CleanPreparationLine(stored);
    // The order of DefaultToolPlaces decides: the second place is tried only when the first has no
    // tool.
    for (const QString& place : DefaultToolPlaces())
        if (ToolExists(place))
            return ComposePreparationLine(place, false);
    const QString chosen = kv::prompts().openFile(QStringLiteral("Kur atrodas gbak.exe fails ?"), QString(),
                                                  QStringLiteral("gbak (gbak gbak.exe);;Visi faili (*)"));
    return ComposePreparationLine(chosen, true);
}

bool IsServerPath(const QString& databasePath)
{
    // as the engine takes the name: what the program opens embedded is a
    // file here, anything else a server's database
    return !kv::db::isLocalDatabaseFile(databasePath);
}

QStringList ToolOptionsOf(const QString& preparation)
{
    return withoutCredentials(splitPreparation(preparation).words);
}

QString CleanPreparationLine(const QString& preparation)
{
    const PreparationParts p = splitPreparation(preparation);
    const QStringList options = withoutCredentials(p.words);
    // Comparing the word lists first lets a line with nothing to drop keep its own spacing and
    // quotes; the rebuilding below joins the words with single spaces.
    if (options == p.words)
        return preparation;
    const QString tool = p.tool.contains(u' ') ? u'"' + p.tool + u'"' : p.tool;
    return options.isEmpty() ? tool : tool + u' ' + options.join(u' ');
}

GbakCommand BuildGbakCommand(const QString& preparation, const QString& databasePath, const QString& copyPath,
                             const kv::db::ConnectionOptions& credentials)
{
    GbakCommand c;
    c.program = ToolPathOf(preparation);
    c.arguments = ToolOptionsOf(preparation);
    // Starting from this process's environment keeps what the tool may need from it; an ISC_USER
    // or ISC_PASSWORD already set there stays in force when the matching credential is empty.
    c.environment = QProcessEnvironment::systemEnvironment();
    if (!credentials.user.isEmpty())
        c.environment.insert(QStringLiteral("ISC_USER"), credentials.user);
    if (!credentials.password.isEmpty())
        c.environment.insert(QStringLiteral("ISC_PASSWORD"), credentials.password);
    if (credentials.user.isEmpty() && !IsServerPath(databasePath)) {
        // the embedded engine checks no password, but wants a user name
        c.arguments << QStringLiteral("-user") << QStringLiteral("SYSDBA");
    }
    // The two names are positional: gbak takes the source first and the target second, so their
    // order must not change.
    c.arguments << databasePath << copyPath;
    return c;
}

} // namespace kv::core
