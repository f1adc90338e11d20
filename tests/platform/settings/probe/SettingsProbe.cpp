// One change written into the settings, in a process of its own: what a
// window's store does when the user closes it, for a test that runs it
// under a tracer which makes the disk answer as the test needs.
//
//   kv_settings_probe FOLDER
//
// Sets "Password/LastUser" to "ADMIN" in FOLDER/Kolvara.ini and syncs.
// Exit 0: written; 1: refused at the sync, with the system's words for the
// disk's input-output error; 2: the store refused when opened; 3: refused
// for another reason (printed); 4: a usage error.
#include "platform/settings/Settings.h"
#include "support/ProgramSeams.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kv_settings_probe FOLDER\n");
        return 4;
    }
    kv::test::setSettingsRoot(args[1]);
    kv::settings::Store s = kv::settings::kolvara();
    if (!s)
        return 2;
    s->setValue(QStringLiteral("Password/LastUser"), QStringLiteral("ADMIN"));
    if (s.sync())
        return 0;
    const std::optional<kv::settings::Refusal> why = s.failure();
    const QString told = why ? kv::settings::refusalMessage(*why) : QString();
    const auto* refused = why ? std::get_if<kv::settings::FileRefusal>(&*why) : nullptr;
    if (refused && refused->systemError == EIO && told.contains(QString::fromLocal8Bit(std::strerror(EIO))))
        return 1;
    std::fprintf(stderr, "%s\n", qUtf8Printable(told));
    return 3;
}
