#pragma once

#include "platform/db/Connection.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WindowSettings.h"

#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kv::core {

// The backup window's values under "Arhivs".
struct ArchiveSettings {
    QString folder;        // "Katalogs": a path whose folder takes the archive
    QString name;          // "FailaVards": the archive's name without extension
    bool nameFromDate = false; // "VeidotNoDat"
    QString preparation;   // "ArhPrepare": the backup tool and its options, never credentials
    QString email;         // "E_mail": recipients, separated by commas
};
ArchiveSettings LoadArchiveSettings(const kv::settings::WindowSettings& read);
// The values under the keys the settings keep them by.
QVariantMap ArchiveSettingsValues(const ArchiveSettings& settings);

// Today's date as the archive's name: "ddMMyyyy".
QString ArchiveNameFromDate(const QDate& date);

// The folder the archive goes into: the folder of the chosen path (itself
// when it is a folder).
QString ArchiveFolderOf(const QString& chosenPath);
// The file-name part of the typed name, cleaned so that it names one file
// inside the folder; empty when nothing usable remains.
QString SafeArchiveName(const QString& typedName);

// --- the backup tool (gbak)

// The tool's path in a preparation line: the part up to and including
// "gbak" (or "gbak.exe"), without quotes.
QString ToolPathOf(const QString& preparation);
// The two usual places of the tool, installation settings with defaults.
QStringList DefaultToolPlaces();
bool ToolExists(const QString& path);
// The tool's path followed by " -g -v" (no garbage collection, verbose);
// quoted when asked.
QString ComposePreparationLine(const QString& toolPath, bool quoted);
// The line to use: the stored one when its tool exists, else the first
// default place that has the tool, else what the user picks in a file dialog.
QString ResolvePreparationLine(const QString& stored);

// A database on a server ("host:/path", "host/port:/path") rather than a
// local file the program opens itself.
bool IsServerPath(const QString& databasePath);

// The options of the preparation line after the tool, without any user or
// password switches (credentials never travel on a command line).
QStringList ToolOptionsOf(const QString& preparation);

// The line without user or password switches, as it may be kept and shown;
// a line without them comes back unchanged.
QString CleanPreparationLine(const QString& preparation);

// How gbak is started: program, argument list and the environment that
// carries the credentials (ISC_USER, ISC_PASSWORD).
struct GbakCommand {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};
GbakCommand BuildGbakCommand(const QString& preparation, const QString& databasePath, const QString& copyPath,
                             const kv::db::ConnectionOptions& credentials);

} // namespace kv::core
