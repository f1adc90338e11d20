#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;
class QThread;

namespace kv::db {
struct ConnectionOptions;
}

namespace kv::settings {
class WorkFolder;
}

namespace kv::core {

struct BackupRequest {
    QString databasePath; // the session's database: a local file or "host:/path"
    QString folder;       // where the archive goes
    QString name;         // the archive's name without extension, as typed
    QString preparation;  // the backup tool and its options
    bool email = false;
    QString recipients;
};

// One backup: the database copy made by the engine's backup (gbak), packed
// into "<folder>/<name>.zip", optionally e-mailed, the copy removed. Runs
// without blocking the window: gbak as a process, the in-process backup of a
// local file and the packing on worker threads; the window hears about each
// line of the tool's report and about the end. The copy, the whole database,
// lies in a work folder of its own in the temporary folder, owner-only and
// held by the run (kv::settings::WorkFolder): the session's end removes it
// with the run, and a start removes one that a killed program left.
class BackupJob : public QObject {
    Q_OBJECT
public:
    explicit BackupJob(QObject* parent = nullptr);
    ~BackupJob() override;

    // Checks the request and starts; returns the message to show when it
    // cannot start ("Nav izvēlēts arhīva katalogs !!!", …, a folder that
    // takes no file: folderRefusedMessage()), else empty.
    QString start(const BackupRequest& request);
    bool isRunning() const { return m_running; }
    QString archivePath() const { return m_archive; }
    // Where the last run put the database copy (removed when the run ends).
    QString copyPath() const { return m_copy; }

    // The session's end: every run of this process given up, its tool
    // stopped and its copy removed, nothing more told.
    static void abandonRunning();
    // A start: the copies' folders that no living program holds (left by one
    // that was killed) removed.
    static void removeLeftCopies();

    static QString successMessage();
    static QString failureMessage();
    // Said after failureMessage() when the archive's folder takes no file
    // (`why`: the system's words); told before anything is copied.
    static QString folderRefusedMessage(const QString& folder, const QString& why);
    // Said after failureMessage() when the server let its user `serverUser`
    // make no backup: who makes it, and where.
    static QString serverBackupByOwnerMessage(const QString& serverUser);

Q_SIGNALS:
    void progress(const QString& line);
    // ok: the archive holds a complete copy. message: what to tell the user;
    // detail: the tool's or the packer's own report of a failure.
    void finished(bool ok, const QString& message, const QString& detail);

private:
    void runTool();
    void runGbak(const kv::db::ConnectionOptions& login);
    void copyMade(const QString& error);
    // Why the copy's own disk (the temporary folder's) took no more of it,
    // as the user is told it, naming the temporary folder: the engine says so
    // only in English ("free disk space exhausted"), gbak not at all, and
    // both remove what they wrote; the copy held open keeps its room taken,
    // so its next write meets what theirs met. Empty when the disk takes it.
    QString copyRefusedText() const;
    // The copy removed with its folder, and let go of.
    void dropCopy();
    void packed(const QString& error);
    // why: what the user is told after failureMessage(), when there is more to say
    void finish(bool ok, const QString& detail, const QString& why = {});
    // Runs work on a worker thread; done gets its result back on this object's thread.
    void inWorker(std::function<QString()> work, std::function<void(const QString&)> done);
    void reportLine(const QString& line);
    void abandon();
    // The tool's process killed and waited for, nothing of it heard of again.
    void stopTool();

    BackupRequest m_request;
    QString m_archive;
    QString m_copy;
    QStringList m_report; // the tool's last lines, for a failure's detail
    std::unique_ptr<kv::settings::WorkFolder> m_work;
    int m_heldCopy = -1; // the copy, open for the run
    QPointer<QProcess> m_process;
    QPointer<QThread> m_thread;
    bool m_running = false;
};

} // namespace kv::core
