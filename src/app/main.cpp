#include "app/RefusalNotices.h"
#include "app/Registration.h"
#include "app/SessionEnd.h"
#include "core/DateFormat.h"
#include "core/LatvianToolkit.h"
#include "core/Login.h"
#include "core/Schema.h"
#include "core/ServerAccess.h"
#include "core/admin/BackupJob.h"
#include "core/Session.h"
#include "core/windows/TMainForm.h"
#include "core/windows/TPasswordDlg.h"
#include "core/ui/ApplicationLook.h"
#include "core/windows/TStartForm.h"
#include "listgen/DictionaryDatabase.h"
#include "platform/db/DatabaseFileCopy.h"
#include "platform/db/Migrations.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/DecimalPoint.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

using namespace kv::core;

namespace {

void setNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("ORVELIN"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvara"));
}

// Closes the user's data folder again and creates the default database on
// first start, so a new installation opens; only when the login list names it.
void prepareDefaultDatabase(TStartForm& splash)
{
    QElapsedTimer t;
    // the build's ready-made empty database when it is there, else every migration
    const bool made = PrepareDefaultDatabase(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kolvara-empty.fdb")), [&] {
            splash.setStatus(QStringLiteral("Veido jaunu datu bāzi …"));
            QApplication::processEvents();
            t.start();
        });
    if (!made)
        return;
    std::fprintf(stderr, "Kolvara: noklusētā datu bāze izveidota %lld ms laikā: %s\n",
                 static_cast<long long>(t.elapsed()), qUtf8Printable(LoginModel::defaultDatabasePath()));
    splash.setStatus({});
}

// The program does not start on a folder or file of its own that it may
// not use; the message goes to the log too.
int refuseStart(const kv::settings::Refusal& refused)
{
    // in the log once, whoever met it first; on the screen this once, as
    // the reason the program stops
    kv::settings::logRefusal(refused);
    kv::app::DropRefusalNotices();
    kv::prompts().message(kv::settings::refusalMessage(refused), kv::Prompts::Icon::Error);
    return 1;
}

// What every entry checks before it reads a setting: its three folders
// closed (each one that can be, whatever another refuses), then the
// settings files and the installation key in them.
std::optional<kv::settings::Refusal> ownPlacesRefused()
{
    if (auto refused = kv::settings::closeOwnFolders())
        return *refused;
    if (auto refused = kv::settings::checkSettingsFiles())
        return *refused;
    return std::nullopt;
}

bool wantsCommandLineOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--create-database") || a.startsWith("--upgrade-database") || a == "--help" || a == "-h")
            return true;
    }
    return false;
}

// How --create-database and --upgrade-database end; scripts/server-setup
// tells them apart (a database not there is created, one in use is not).
enum ExitCode {
    Done = 0,
    Failed = 1,
    NotThere = 3, // the database could not be opened at all: not there, or not readable
    InUse = 4,    // another program on this computer holds the database file
    LoginRefused = 5, // the server refused the user name and password
    // the server's database is empty, left by a create cut off before its
    // first commit: --create-database finishes it
    Unfinished = 6,
};

int inUse(const QString& database)
{
    std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(DatabaseInUseMessage), qUtf8Printable(database));
    return InUse;
}

enum class Step { Create, Open, Read, Upgrade };

// How a command tells why it could not make, open or change the database:
// in Latvian, as the engine's codes say, the engine's own words after it.
int failed(const kv::db::DbError& e, const QString& database, Step step)
{
    if (kv::db::isInUseByAnotherProcess(e))
        return inUse(database);
    const bool local = kv::db::isLocalDatabaseFile(database);
    QString why;
    bool whole = false; // the engine's words say nothing more
    int code = Failed;
    if (kv::db::isLoginRefused(e) && !local) {
        why = CommandLineLoginRefusedMessage();
        code = LoginRefused;
    } else if (kv::db::isPermissionError(e)) {
        // the engine opens a local file for writing only
        if (local)
            why = kv::db::writeRefusedMessage(database);
        if (why.isEmpty() && step == Step::Create && !local)
            why = CreateOnServerRefusedMessage(database);
        else if (why.isEmpty() && step == Step::Read && !local) {
            // as the login tells it: the server user, the role, the database
            // and the owner's command, all that the engine's words say (a
            // table the command read itself)
            why = WorkstationRoleMissingMessage(database);
            whole = true;
        } else if (why.isEmpty() && step == Step::Upgrade)
            why = UpgradeByOwnerMessage;
    }
    if (why.isEmpty() && step == Step::Open) {
        why = QStringLiteral("Nevaru atvērt datu bāzi !!!");
        // a database that is not there is told apart: scripts/server-setup then creates it
        if (kv::db::isFileNotOpened(e))
            code = NotThere;
    }
    if (why.isEmpty())
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.serverText()));
    else if (whole)
        std::fprintf(stderr, "%s\n", qUtf8Printable(why));
    else
        std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(why), qUtf8Printable(e.serverText()));
    return code;
}

// The user's setting of where the list generator's dictionaries of a
// server database lie, read before anything is made: a settings file that
// cannot be read (a full disk, a quota) stops the command with its refusal
// rather than put the dictionaries somewhere else. Nothing for a local file.
QString dictionarySetting(const QString& database)
{
    if (kv::db::isLocalDatabaseFile(database))
        return {};
    const kv::settings::Store settings = kv::settings::kolvara();
    if (!settings)
        kv::settings::throwRefusal(settings.refusal());
    return settings->value(QStringLiteral("Kaltep/Katalogs")).toString();
}

// Why the dictionaries' part on a server was refused to the command's server
// user, as the login tells a missing role: one that may not read them lacks
// the workstation role there (given in the database alone); one that reads
// them may not give or take that role there, nor change their structure,
// both the owner's part. Empty when the failure was no refusal.
QString dictionariesRefused(const kv::db::DbError& e, const QString& database, const QString& name,
                            const kv::db::ConnectionOptions& options)
{
    if (e.isGrantRefused())
        return DictionaryRoleByOwnerMessage(database);
    if (!kv::db::isPermissionError(e))
        return {};
    try {
        kv::db::Connection dictionaries;
        dictionaries.open(name, options);
        kv::db::appliedMigrations(dictionaries);
        dictionaries.close();
    } catch (const kv::db::DbError& read) {
        if (kv::db::isPermissionError(read))
            return WorkstationRoleMissingMessage(database);
    }
    return kv::listgen::DictionaryByOwnerMessage;
}

// On a server the workstation users may not make or change a database, so
// the owner's create and upgrade of the main database make or upgrade the
// list generator's dictionaries as well (beside a local file the list
// generator does that itself when it is first opened). Returns Done, or
// Failed when refused: told once, in Latvian, and alone, since it names the
// server user, the role, the database and the owner's command, all that the
// engine's words say (theirs name the statements the program ran itself, a
// REVOKE or a GRANT the user never asked for); other failures are thrown,
// the engine's words then the reason.
int prepareDictionaries(kv::db::Connection& main, const kv::db::ConnectionOptions& options, const QString& setting)
{
    if (kv::db::isLocalDatabaseFile(main.databaseName()))
        return Done;
    const QString name = kv::listgen::DictionaryDatabaseName(main.databaseName(), setting);
    try {
        kv::listgen::PrepareDictionaryDatabase(main, name, options);
    } catch (const kv::db::Refused&) {
        throw;
    } catch (const kv::db::DbError& e) {
        const QString why = dictionariesRefused(e, main.databaseName(), name, options);
        if (why.isEmpty())
            throw kv::db::DbError(QStringLiteral("Saraksta veidotāja vārdnīcu datu bāzi neizdevās izveidot vai "
                                                 "atjaunot (%1): %2").arg(name, e.serverText()),
                                  e.codes());
        std::fprintf(stderr, "%s\n", qUtf8Printable(why));
        return Failed;
    }
    std::printf("Saraksta veidotāja vārdnīcas: %s\n", qUtf8Printable(name));
    return Done;
}

// --create-database and --upgrade-database: no display needed.
int runCommandLine(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setNames();
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Beidzot darbu, programma atbild ar kodu: 0 - izdarīts; 1 - neizdevās (iemesls izdrukāts); "
        "3 - datu bāzi nevar atvērt, jo tās nav (vai to nevar nolasīt); "
        "4 - datu bāzi šobrīd izmanto cita programma šajā datorā; "
        "5 - datu bāzes serveris nepieņēma lietotāju un paroli; "
        "6 - datu bāze serverī ir tukša, jo tās izveide tika pārtraukta (to pabeidz --create-database)."));
    cli.addHelpOption();
    QCommandLineOption create(QStringLiteral("create-database"),
                              QStringLiteral("Izveido jaunu datu bāzi norādītajā vietā un beidz darbu."),
                              QStringLiteral("ceļš"));
    QCommandLineOption upgrade(QStringLiteral("upgrade-database"),
                               QStringLiteral("Papildina datu bāzes struktūru līdz šai versijai un beidz darbu."),
                               QStringLiteral("ceļš"));
    cli.addOption(create);
    cli.addOption(upgrade);
    cli.process(app);
    // an end signal (Ctrl+C, the session's end, a stopped job) stops the
    // create or the upgrade at its next statement, rolled back and its work
    // file removed, instead of the engine shutting itself down under it
    kv::app::ListenForEndSignals(&app);
    kv::db::MigrationOptions stopOnSignal;
    stopOnSignal.beforeStatement = [](const kv::db::Migration&, int) { kv::app::StopOnEndSignal(); };
    // a command stops at a refused file or folder and prints it: said once
    kv::settings::setRefusalsLogged(false);
    if (const auto refused = ownPlacesRefused()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(kv::settings::refusalMessage(*refused)));
        return Failed;
    }
    // a database in the program's own folders is opened or made only when it
    // is the user's own file, and with the installation's login: each attach
    // sees to both (a refusal is kv::db::Refused, told as it is)
    try {
        // one that came while the program was still loading: nothing begun
        kv::app::StopOnEndSignal();
        const QString dictionaries = dictionarySetting(cli.isSet(create) ? cli.value(create) : cli.value(upgrade));
        if (cli.isSet(create)) {
            CreateDatabase(cli.value(create), {}, stopOnSignal);
            std::printf("Datu bāze izveidota: %s\n", qUtf8Printable(cli.value(create)));
            kv::db::Connection c;
            c.open(cli.value(create));
            return prepareDictionaries(c, c.options(), dictionaries);
        }
        if (cli.isSet(upgrade)) {
            kv::db::Connection c;
            try {
                c.open(cli.value(upgrade));
            } catch (const kv::db::Refused&) {
                throw;
            } catch (const kv::db::DbError& e) {
                return failed(e, cli.value(upgrade), Step::Open);
            }
            if (!IsKolvaraDatabase(c)) {
                // the create that left it so finishes it; the upgrade
                // changes no database that is not ours
                if (kv::db::isCutOffServerCreate(c)) {
                    std::fprintf(stderr, "%s\n", qUtf8Printable(UnfinishedDatabaseMessage(cli.value(upgrade))));
                    return Unfinished;
                }
                std::fprintf(stderr, "%s\n", qUtf8Printable(NotKolvaraDatabaseMessage));
                return Failed;
            }
            // what the database has is read before anything is changed: on a
            // server the tables are the workstation role's, as for the login
            try {
                NeedsUpgrade(c);
            } catch (const kv::db::DbError& e) {
                return failed(e, cli.value(upgrade), Step::Read);
            }
            const QList<int> done = UpgradeDatabase(c, stopOnSignal);
            const int dictionariesDone = prepareDictionaries(c, c.options(), dictionaries);
            c.close();
            // the count is the command's outcome, said once it succeeded: a
            // refusal of the dictionaries comes only to a user who may change
            // no structure, so nothing was added before it
            if (dictionariesDone == Done)
                std::printf("Pievienotas %lld izmaiņas.\n", static_cast<long long>(done.size()));
            return dictionariesDone;
        }
    } catch (const kv::db::Refused& e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.serverText()));
        return Failed;
    } catch (const kv::app::CommandStopped& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return Failed;
    } catch (const kv::db::DbError& e) {
        return cli.isSet(create) ? failed(e, cli.value(create), Step::Create) : failed(e, cli.value(upgrade), Step::Upgrade);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return Failed;
    }
    cli.showHelp(0);
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything is loaded: an end signal is the program's own from
    // here on, whatever moment it comes at.
    kv::app::InstallSignalHandlers();
    // Every file and folder made without a mode of its own, by the program
    // or by its toolkit (the file dialogs' QtProject.conf, caches), is the
    // user's alone whatever mask the session gave. What others must reach
    // (a server's database, the engine's lock files) is made by its owner
    // with a mode of its own.
    ::umask(077);
    if (wantsCommandLineOnly(argc, argv))
        return runCommandLine(argc, argv);

    QApplication app(argc, argv);
    // from the first box on, the start's own refusal among them
    kv::app::ListenForEndSignals(&app);
    kv::settings::useCNumericLocale();
    setNames();
    // Before any setting is read: a folder of the program's that another
    // user could have swapped is used for nothing, not even the date format.
    if (const auto refused = ownPlacesRefused())
        return refuseStart(*refused);
    // The calendar, standard buttons and the toolkit's dialogs in Latvian
    // (English texts where the workstation lacks the translation).
    kv::core::UseLatvianToolkit(&app);
    kv::app::InstallRefusalNotices();

    const QString dateMessage = CheckShortDateFormat();
    if (!dateMessage.isEmpty()) {
        kv::prompts().message(dateMessage, kv::Prompts::Icon::Warning);
        return 1;
    }

    kv::ui::ApplyApplicationLook();
    // a database copy a killed backup left in the temporary folder
    BackupJob::removeLeftCopies();

    TStartForm splash;
    splash.show();
    QApplication::processEvents();

    try {
        prepareDefaultDatabase(splash);
    } catch (const kv::settings::FolderRefused& e) {
        splash.hide();
        return refuseStart(e.refusal());
    } catch (const kv::settings::FileRefused& e) {
        splash.hide();
        return refuseStart(e.refusal());
    } catch (const std::exception& e) {
        splash.setStatus({});
        // the reason (the system's words, with the file) in the box itself,
        // and in the log as the start's refusals; the box over the splash
        // window, which stays on top of every window that is not its own
        const QString text =
            QStringLiteral("Noklusētās datu bāzes izveide neizdevās !!!\n") + QString::fromUtf8(e.what());
        std::fprintf(stderr, "Kolvara: %s\n", qUtf8Printable(text));
        kv::prompts().failure(text, {}, &splash);
    }

    kv::app::RegisterSubsystems();

    int rc = 0;
    {
        TPasswordDlg login(&splash);
        login.exec();
        if (!login.LoggedIn) {
            kv::app::EndSession();
            if (kv::app::EndedBySignal())
                std::_Exit(0); // see EndSession
            splash.hide();
            kv::app::ShowRefusalNotices();
            return 0;
        }
    }

    QApplication::setApplicationName(QStringLiteral("Kolvara"));
    auto mainForm = std::make_unique<TMainForm>(&splash);
    if (!mainForm->startup()) {
        splash.hide();
        kv::prompts().message(QStringLiteral("Kaut kas nav kārtība ar inicializācijas procesu, darbs tiek pārtraukts !!!"),
                              kv::Prompts::Icon::Error);
        kv::app::EndSession();
        return 1;
    }
    mainForm->show();
    splash.raise();
    rc = app.exec();
    kv::app::EndSession();
    if (kv::app::EndedBySignal())
        std::_Exit(rc); // see EndSession
    // the desktop's session ended it: nobody is left to answer a box, and
    // its logout would wait for one
    const bool bySession = mainForm->EndedBySession();
    // the windows write their settings as they go: a file refused then is told
    mainForm.reset();
    splash.hide();
    if (!bySession)
        kv::app::ShowRefusalNotices();
    return rc;
}
