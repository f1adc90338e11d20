#pragma once

// Another ordinary user of the computer, in the groups given, reading a
// folder while the test's program works in it: kv_folder_reader
// (FolderReader.cpp) started as that user, watching the folder before the
// test goes on, and trying to open every file that appears there (and in a
// folder that appears there, where that user may enter it) for as long as it
// runs. KV_FOLDER_READER (its path within the build folder) is given to
// each file that includes this. Needs root for another user; header only.

#include "support/OtherUser.h"
#include "support/ProgramWait.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace kv::test {

class FolderReader {
public:
    // Reads `folder` as the user `uid` in the groups `groups` (the first its
    // primary one); isReading() once its watch is in place.
    FolderReader(const QString& folder, uid_t uid, const QList<gid_t>& groups)
    {
        actAs(m_process, QStringLiteral("kvreader%1").arg(uid), uid, groups, QDir::rootPath());
        m_process.start(buildPath(QStringLiteral(KV_FOLDER_READER)), {folder});
        m_reading = WaitStarted(m_process) && m_process.waitForReadyRead(kProgramWaitMs)
            && m_process.readLine().trimmed() == "ready";
    }
    ~FolderReader()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kProgramWaitMs);
        }
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    bool isReading() const { return m_reading; }

    // Stops the reading: every file it could open meanwhile, relative to the
    // folder ("work/file" inside a folder in it). "(not read)" when it did
    // not read to the end.
    QStringList opened()
    {
        m_process.closeWriteChannel();
        if (!WaitFinished(m_process) || m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            return {QStringLiteral("(not read)")};
        QStringList out;
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                out << QString::fromUtf8(line);
        return out;
    }

private:
    QProcess m_process;
    bool m_reading = false;
};

} // namespace kv::test
