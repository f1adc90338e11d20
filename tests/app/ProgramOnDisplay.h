#pragma once

// The program itself on a display of the test's own (Xvfb), started there
// as a person starts it on a desktop: as the test's own user or as an
// ordinary one. KV_PROGRAM (its path within the build folder) is given to
// each file that includes this; include it last, after the test's other
// headers (the X11 headers' names would shadow others'). Header only.

#include "core/ProgramRun.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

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

    ProgramOnDisplay(const XDisplay& display, const QTemporaryDir& dir, bool clerk, const Environment& environment = {})
    {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray name = qgetenv("DISPLAY");
        const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
        QList<std::pair<QByteArray, std::optional<QByteArray>>> was;
        for (const auto& [variable, value] : environment) {
            was.append({variable, qEnvironmentVariableIsSet(variable.constData()) ? std::optional(qgetenv(variable.constData()))
                                                                                   : std::nullopt});
            qputenv(variable.constData(), value);
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", display.name().toLatin1());
        // the X keyboard library reads its key names past their end
        // (strndup): a sanitized build's strict string checks would stop the
        // program in that library, not in ours
        if (!sanitizer.isEmpty())
            qputenv("ASAN_OPTIONS", sanitizer + ":strict_string_checks=0");
        m_started = clerk ? startProgramAsClerk(m_program, dir, {}) : startProgram(m_program, dir, {}, programTmp(dir));
        qputenv("QT_QPA_PLATFORM", platform);
        qputenv("DISPLAY", name);
        if (!sanitizer.isEmpty())
            qputenv("ASAN_OPTIONS", sanitizer);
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
