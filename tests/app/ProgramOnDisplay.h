#pragma once

// The program itself on a display of the test's own (Xvfb), started there
// as a person starts it on a desktop: as the test's own user or as an
// ordinary one, under a limit on the size of the files it writes where one
// is given (as a shell under `ulimit -f` starts it). KV_PROGRAM (its path
// within the build folder) is given to each file that includes this;
// include it last, after the test's other headers (the X11 headers' names
// would shadow others'). Header only.

#include "core/ProgramRun.h"
#include "support/FileSizeLimit.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <utility>

#include "support/XDisplay.h"

namespace kv::test {

// Started on construction, with `environment` besides the display's (such
// as the accessibility bus a test reads the program's widgets through);
// killed when it ends, if it still runs then.
class ProgramOnDisplay {
public:
    using Environment = QList<std::pair<QByteArray, QByteArray>>;

    ProgramOnDisplay(const XDisplay& display, const QTemporaryDir& dir, bool clerk, const Environment& environment = {},
                     std::optional<rlim_t> fileSizeLimit = std::nullopt)
    {
        // the display's own variables besides the test's (the helpers that
        // start the program give it this process's environment)
        Environment all = environment;
        const QProcessEnvironment onDisplay = display.environment();
        for (const char* variable : {"DISPLAY", "QT_QPA_PLATFORM", "ASAN_OPTIONS"})
            if (onDisplay.contains(QLatin1String(variable)))
                all.append({variable, onDisplay.value(QLatin1String(variable)).toLocal8Bit()});
        QList<std::pair<QByteArray, std::optional<QByteArray>>> was;
        for (const auto& [variable, value] : all) {
            was.append({variable, qEnvironmentVariableIsSet(variable.constData()) ? std::optional(qgetenv(variable.constData()))
                                                                                   : std::nullopt});
            qputenv(variable.constData(), value);
        }
        LimitedStart start {buildPath(QStringLiteral(KV_PROGRAM)), {}};
        if (fileSizeLimit)
            start = underFileSizeLimit(*fileSizeLimit, start.program, start.args);
        m_started = clerk ? startAsClerk(m_program, dir, start.program, start.args)
                          : startWithHome(m_program, dir, start.program, start.args, programTmp(dir));
        // given back in the reverse order: a variable named twice gets its first value
        std::reverse(was.begin(), was.end());
        for (const auto& [variable, value] : was) {
            if (value)
                qputenv(variable.constData(), *value);
            else
                qunsetenv(variable.constData());
        }
    }
    ~ProgramOnDisplay()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }
    ProgramOnDisplay(const ProgramOnDisplay&) = delete;
    ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;

    bool started() const { return m_started; }
    QProcess& process() { return m_program; }

private:
    QProcess m_program;
    bool m_started = false;
};

} // namespace kv::test
