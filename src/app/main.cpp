#include "app/Registration.h"
#include "core/DateFormat.h"
#include "core/Login.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "core/windows/TMainForm.h"
#include "core/windows/TPasswordDlg.h"
#include "core/windows/TStartForm.h"
#include "platform/db/Migrations.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QTranslator>
#include <csignal>
#include <ibase.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace kv::core;

namespace {

void setNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("ORVELIN"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvara"));
}

// Creates the default database on first start, so a new installation opens.
void ensureDefaultDatabase(TStartForm& splash)
{
    const QString path = LoginModel::defaultDatabasePath();
    if (QFileInfo::exists(path))
        return;
    splash.setStatus(QStringLiteral("Veido jaunu datu bāzi …"));
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    QDir().mkpath(QFileInfo(path).absolutePath());
    CreateDatabase(path);
    std::fprintf(stderr, "Kolvara: noklusētā datu bāze izveidota %lld ms laikā: %s\n",
                 static_cast<long long>(t.elapsed()), qUtf8Printable(path));
    splash.setStatus({});
}

// Ends the session once: the logon row closed, the connection closed before
// the database engine is unloaded (so no "connection shutdown" at exit).
void shutdown()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    try {
        CloseLogonRow();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Kolvara: darba beigas neizdevās ierakstīt: %s\n", e.what());
    }
    try {
        MainFormDati().STUDENTS_DB.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Kolvara: datu bāzi neizdevās aizvērt: %s\n", e.what());
    }
}

// SIGTERM, SIGINT and SIGHUP end the program through its event loop: the
// handler only writes a byte, the loop then leaves every (modal) loop and
// main() ends the session as on a normal close.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
}

// The database engine shuts every attachment down on SIGINT/SIGTERM by
// itself ("connection shutdown" half-way through a write); it asks first,
// and is told no: the program ends through its own loop instead.
int refuseEngineShutdown(int reason, int, void*)
{
    if (reason == fb_shutrsn_signal) {
        onSignal(0);
        return 1;
    }
    return 0;
}

void installSignalHandlers(QObject* context)
{
    if (::pipe(g_signalPipe) != 0)
        return;
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, refuseEngineShutdown, fb_shut_confirmation, nullptr);
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char b;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &b, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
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

// --create-database and --upgrade-database: no display needed.
int runCommandLine(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setNames();
    QCommandLineParser cli;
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
    try {
        const auto creds = kv::settings::databaseCredentials();
        const kv::db::ConnectionOptions options{creds.user, creds.password, creds.role};
        if (cli.isSet(create)) {
            CreateDatabase(cli.value(create), options);
            std::printf("Datu bāze izveidota: %s\n", qUtf8Printable(cli.value(create)));
            return 0;
        }
        if (cli.isSet(upgrade)) {
            kv::db::Connection c;
            c.open(cli.value(upgrade), options);
            if (!IsKolvaraDatabase(c)) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(NotKolvaraDatabaseMessage));
                return 1;
            }
            const QList<int> done = UpgradeDatabase(c);
            c.close();
            std::printf("Pievienotas %lld izmaiņas.\n", static_cast<long long>(done.size()));
            return 0;
        }
    } catch (const kv::db::DbError& e) {
        if (kv::db::isPermissionError(e))
            std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(UpgradeByOwnerMessage), qUtf8Printable(e.serverText()));
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(e.serverText()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    cli.showHelp(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (wantsCommandLineOnly(argc, argv))
        return runCommandLine(argc, argv);

    QApplication app(argc, argv);
    setNames();
    // The toolkit's own dialogs (files, printing) in Latvian where the
    // workstation has the translation; English otherwise.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QLocale(QLocale::Latvian, QLocale::Latvia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);
    installSignalHandlers(&app);

    const QString dateMessage = CheckShortDateFormat();
    if (!dateMessage.isEmpty()) {
        kv::prompts().message(dateMessage, kv::Prompts::Icon::Warning);
        return 1;
    }

    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);

    TStartForm splash;
    splash.show();
    QApplication::processEvents();

    try {
        ensureDefaultDatabase(splash);
    } catch (const std::exception& e) {
        splash.setStatus({});
        kv::prompts().failure(QStringLiteral("Noklusētās datu bāzes izveide neizdevās !!!"), QString::fromUtf8(e.what()));
    }

    kv::app::RegisterSubsystems();

    int rc = 0;
    {
        TPasswordDlg login(&splash);
        login.exec();
        if (!login.LoggedIn) {
            shutdown();
            return 0;
        }
    }

    QApplication::setApplicationName(QStringLiteral("Kolvara"));
    TMainForm mainForm(&splash);
    if (!mainForm.startup()) {
        splash.hide();
        kv::prompts().message(QStringLiteral("Kaut kas nav kārtība ar inicializācijas procesu, darbs tiek pārtraukts !!!"),
                              kv::Prompts::Icon::Error);
        shutdown();
        return 1;
    }
    mainForm.show();
    splash.raise();
    rc = app.exec();
    shutdown();
    return rc;
}
