#pragma once

// Starting the program itself, as a person starts it. KV_PROGRAM (its path
// within the build folder) is given to each file that includes this.

#include "support/ProgramWait.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

namespace kv::test {

// The home the program is given: "home" in `dir`.
inline QString programHome(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("home"));
}

// Starts the program with a home of the test's own (no settings or data of
// the machine's user take part).
inline bool startProgram(QProcess& p, const QTemporaryDir& dir, const QStringList& args)
{
    const QString home = programHome(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    p.setProcessEnvironment(env);
    p.start(buildPath(QStringLiteral(KV_PROGRAM)), args);
    return WaitStarted(p);
}

} // namespace kv::test
