// The login dialog's confirmation, without the dialog, in a process of its
// own: what a clerk who is not root meets at the login (a test running as
// root starts it as that clerk, see kv::test::runAs).
//
//   kv_login_probe DATABASE USER [PASSWORD]
//
// DATABASE is put into the login list (the settings of the home the process
// is given) and confirmed with USER and PASSWORD. Prints what the dialog
// would show, the message and then its detail, each on a line of its own.
// Exit 0: logged in; 1: refused; 2: a usage error.
#include "core/Login.h"
#include "core/Session.h"
#include "platform/db/Connection.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // as the program from its first moment: a write past a file-size limit
    // fails (EFBIG) rather than ending the process
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ORVELIN"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvara"));
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: kv_login_probe DATABASE USER [PASSWORD]\n");
        return 2;
    }
    auto settings = kv::settings::kolvara();
    if (!settings) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(kv::settings::refusalMessage(settings.refusal())));
        return 2;
    }
    settings->setValue(QStringLiteral("Bazes/Proba"), args[1]);
    kv::core::LoginModel model;
    if (model.load())
        return 2;
    int index = -1;
    for (int i = 0; i < model.databases().size(); ++i)
        if (model.databases()[i].name == QLatin1String("Proba"))
            index = i;
    const kv::core::LoginModel::Result r = model.confirm(index, args[2], args.value(3));
    std::printf("%s\n%s\n", qUtf8Printable(r.message), qUtf8Printable(r.detail));
    // closed as the program's end closes it, while the engine and the
    // toolkit are still there (not by the session's own end after main())
    try {
        kv::core::MainFormDati().STUDENTS_DB.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return r.ok ? 0 : 1;
}
