#include "app/Registration.h"
#include "core/DateFormat.h"
#include "core/Login.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "core/windows/TMainForm.h"
#include "core/windows/TPasswordDlg.h"
#include "core/windows/TStartForm.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <cstdio>

using namespace kv::core;

namespace {

// Creates the default database on first start, so a new installation opens.
void ensureDefaultDatabase()
{
    const QString path = LoginModel::defaultDatabasePath();
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    CreateDatabase(path);
}

void shutdown()
{
    try {
        CloseLogonRow();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Kolvara: darba beigas neizdevās ierakstīt: %s\n", e.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ORVELIN"));
    QApplication::setApplicationName(QStringLiteral("Kolvara"));
    // The toolkit's own dialogs (files, printing) in Latvian where the
    // workstation has the translation; English otherwise.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QLocale(QLocale::Latvian, QLocale::Latvia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);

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
        if (cli.isSet(create)) {
            CreateDatabase(cli.value(create), {creds.user, creds.password, creds.role});
            std::printf("Datu bāze izveidota: %s\n", qUtf8Printable(cli.value(create)));
            return 0;
        }
        if (cli.isSet(upgrade)) {
            kv::db::Connection c;
            c.open(cli.value(upgrade), {creds.user, creds.password, creds.role});
            const QList<int> done = UpgradeDatabase(c);
            std::printf("Pievienotas %lld izmaiņas.\n", static_cast<long long>(done.size()));
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    const QString dateMessage = CheckShortDateFormat();
    if (!dateMessage.isEmpty()) {
        kv::prompts().message(dateMessage, kv::Prompts::Icon::Warning);
        return 1;
    }

    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);

    try {
        ensureDefaultDatabase();
    } catch (const std::exception& e) {
        kv::prompts().failure(QStringLiteral("Noklusētās datu bāzes izveide neizdevās !!!"), QString::fromUtf8(e.what()));
    }

    kv::app::RegisterSubsystems();

    TStartForm splash;
    splash.show();
    QApplication::processEvents();

    int rc = 0;
    {
        TPasswordDlg login(&splash);
        login.exec();
        if (!login.LoggedIn)
            return 0;
    }

    QApplication::setApplicationName(QStringLiteral("Kolvara"));
    TMainForm mainForm(&splash);
    if (!mainForm.Startup()) {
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
