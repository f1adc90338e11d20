// Runs the program's own create or upgrade of a database and kills itself
// (SIGKILL, as a crash or a pulled plug would end it) at a chosen point:
//
//   kv_upgrade_probe create|upgrade|upgrade-in-place DATABASE MIGRATION POINT [DELAY_US]
//
// "upgrade-in-place" runs the migrations on the file itself, as programs
// before the copy did (what made the damaged files the upgrade now repairs).
// POINT is a statement index of migration MIGRATION (killed just before it
// runs), "commit" (killed DELAY_US after that migration's commit began,
// while the engine writes it), "replace" (killed before the finished copy
// takes the file's place), "placed" (killed once the finished file has taken
// its name, before its work folder is removed), "plant" (not killed: a file
// "planted" is put under the database's name just before the finished file
// takes it, as another program could), "clearing" (killed when the
// clean-up before the migrations has made its tables and not yet dropped
// them) or "created" (killed when the engine has made the new database and
// its first statements have run, before they commit). Credentials of a
// server come from KV_TEST_SERVER_USER and KV_TEST_SERVER_PASSWORD. Exit 0:
// not killed (the point was never reached); 2: a usage or database error.
//
//   kv_upgrade_probe hold DATABASE
//
// holds a work folder beside DATABASE as a living create or upgrade does,
// prints its path and keeps it until its standard input ends.
#include "core/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/Migrations.h"
#include "platform/settings/WorkFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

[[noreturn]] void die()
{
    std::raise(SIGKILL);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("hold")) {
        const kv::settings::WorkFolder work(args[2]);
        if (!work.isOpen())
            return 2;
        std::printf("%s\n", qUtf8Printable(QFileInfo(work.file()).path()));
        std::fflush(stdout);
        char c = 0;
        while (::read(0, &c, 1) > 0) {
        }
        return 0;
    }
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: kv_upgrade_probe create|upgrade|upgrade-in-place DATABASE MIGRATION POINT [DELAY_US]\n");
        return 2;
    }
    const QString mode = args[1];
    const QString database = args[2];
    const int migration = args[3].toInt();
    const QString point = args[4];
    const long delay = args.size() > 5 ? args[5].toLong() : 0;
    const kv::db::ConnectionOptions options{qEnvironmentVariable("KV_TEST_SERVER_USER"),
                                            qEnvironmentVariable("KV_TEST_SERVER_PASSWORD"), {}};

    bool armed = false;
    kv::db::MigrationOptions hooks;
    hooks.beforeStatement = [&](const kv::db::Migration& m, int statement) {
        if (m.number == migration && point == QString::number(statement))
            die();
    };
    hooks.beforeCommit = [&](const kv::db::Migration& m) {
        if (m.number != migration || point != QLatin1String("commit"))
            return;
        armed = true;
        std::thread([delay] {
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            die();
        }).detach();
    };
    hooks.beforeReplace = [&] {
        if (point == QLatin1String("replace"))
            die();
        if (point == QLatin1String("plant")) {
            QFile planted(database);
            if (!planted.open(QIODevice::NewOnly) || planted.write("planted") != 7)
                std::fprintf(stderr, "not planted\n");
        }
    };
    hooks.afterReplace = [&] {
        if (point == QLatin1String("placed"))
            die();
    };
    hooks.afterCleanUpTablesMade = [&] {
        if (point == QLatin1String("clearing"))
            die();
    };
    hooks.beforeFirstCommit = [&] {
        if (point == QLatin1String("created"))
            die();
    };
    try {
        if (mode == QLatin1String("create")) {
            kv::core::CreateDatabase(database, options, hooks);
        } else {
            kv::db::Connection c;
            c.open(database, options);
            if (mode == QLatin1String("upgrade-in-place"))
                kv::db::applyMigrations(c, kv::db::loadMigrations(QStringLiteral(":/migrations")), hooks);
            else
                kv::core::UpgradeDatabase(c, hooks);
            c.close();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (!armed)
            return 2;
    }
    if (armed)
        die(); // the commit ended before the kill came: it comes now
    return 0;
}
