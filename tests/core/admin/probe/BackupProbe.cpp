// "Datu arhivēšana" of a local database in a process of its own, which a
// test kills while the copy is being made, or while it is packed:
//
//   kv_backup_probe DATABASE FOLDER [--packing]
//
// Runs the program's backup of DATABASE into FOLDER; once the engine's
// report has begun it prints where the copy is made, on a line of its own,
// and waits there for good (its run never ends: the copy stays where it is
// until the process is gone). With --packing it prints that line when the
// copy begins to be packed into the archive, and the run goes on. Exit 2: a
// usage error, a backup that did not begin, or one that ended.
#include "core/admin/BackupJob.h"
#include "core/admin/BackupSettings.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ORVELIN"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvara"));
    const QStringList args = app.arguments();
    const bool packing = args.size() == 4 && args[3] == QLatin1String("--packing");
    if (args.size() != 3 && !packing) {
        std::fprintf(stderr, "usage: kv_backup_probe DATABASE FOLDER [--packing]\n");
        return 2;
    }
    kv::core::BackupJob job;
    QObject::connect(&job, &kv::core::BackupJob::progress, &job, [&job, packing](const QString& line) {
        if (packing && line != QStringLiteral("Arhīva veidošana ..."))
            return;
        std::printf("%s\n", qUtf8Printable(job.copyPath()));
        std::fflush(stdout);
        while (!packing)
            ::pause();
    });
    QObject::connect(&job, &kv::core::BackupJob::finished, &job, [](bool, const QString& message, const QString& detail) {
        std::fprintf(stderr, "%s\n%s\n", qUtf8Printable(message), qUtf8Printable(detail));
        QCoreApplication::exit(2);
    });
    kv::core::BackupRequest request;
    request.databasePath = args[1];
    request.folder = args[2];
    request.name = QStringLiteral("kopija");
    request.preparation = kv::core::ComposePreparationLine(QStringLiteral("/usr/bin/gbak"), false);
    const QString refused = job.start(request);
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(refused));
        return 2;
    }
    return app.exec();
}
