#include "core/admin/BackupJob.h"

#include "core/FileViewing.h"
#include "core/SendEmail.h"
#include "core/admin/BackupSettings.h"
#include "core/admin/EngineBackup.h"
#include "platform/db/BackupRights.h"
#include "platform/db/DbError.h"
#include "platform/db/InstallationLogin.h"
#include "platform/db/Migrations.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WorkFolder.h"
#include "platform/settings/WriteRefusal.h"
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace kv::core {

namespace {

constexpr int kReportLines = 30;

// The jobs of this process, for the session's end.
QList<BackupJob*>& jobs()
{
    static QList<BackupJob*> all;
    return all;
}

// What the copies' work folders are named by: ".kolvara-arhivs.<random>.kvtmp"
// in the temporary folder.
QString copiesName()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kolvara-arhivs"));
}

} // namespace

BackupJob::BackupJob(QObject* parent)
    : QObject(parent)
{
    jobs() << this;
}

BackupJob::~BackupJob()
{
    jobs().removeOne(this);
    stopTool();
    if (m_thread) {
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread.data();
    }
    dropCopy();
}

QString BackupJob::successMessage()
{
    return QStringLiteral("Arhīva fails veiksmīgi izveidots !!!");
}

QString BackupJob::failureMessage()
{
    return QStringLiteral("Arhīva fails nav izveidots !!!");
}

QString BackupJob::folderRefusedMessage(const QString& folder, const QString& why)
{
    return QStringLiteral("Katalogā %1 nevar izveidot arhīva failu: %2").arg(QDir::toNativeSeparators(folder), why);
}

QString BackupJob::start(const BackupRequest& request)
{
    if (m_running)
        return {};
    const QString folder = request.folder.trimmed();
    if (folder.isEmpty())
        return QStringLiteral("Nav izvēlēts arhīva katalogs !!!");
    const QString name = SafeArchiveName(request.name);
    if (name.isEmpty())
        return QStringLiteral("Nav ievadīts arhīva faila vārds !!!");

    const QString archive = QDir(folder).filePath(name + QStringLiteral(".zip"));
    // The archive is put in its folder only at the end, after the whole
    // database is copied and packed: whether that folder takes it is asked
    // first, by making a file there as the end does, and its refusal told
    // with the system's words.
    QString why;
    if (!kv::settings::canPlacePrivateFile(archive, &why))
        return failureMessage() + u'\n' + folderRefusedMessage(folder, why);

    m_request = request;
    m_archive = archive;
    m_report.clear();
    // the copy lives in a folder only this user can enter, removed at the end
    m_work = std::make_unique<kv::settings::WorkFolder>(copiesName());
    if (!m_work->isOpen()) {
        // the temporary folder takes no folder for the copy: told naming it
        why = kv::settings::workFileNotWrittenText(archive, QDir::tempPath(), m_work->errorCode());
        m_work.reset();
        m_running = true;
        finish(false, {}, why);
        return {};
    }
    m_copy = QFileInfo(m_work->file()).dir().filePath(name + QStringLiteral(".cpy"));
    m_running = true;
    // The copy holds the whole database: made here, owner-only by the
    // creating call whatever the file-creation mask, before the engine's
    // backup or gbak writes into it. Both open a file that is there without
    // changing its mode; a file they made would take the mask's mode, and
    // the engine's backup runs in this process, whose mask is not the run's
    // to change.
    QFile copy(m_copy);
    if (!kv::settings::openPrivateFile(copy)) {
        finish(false, copy.errorString());
        return {};
    }
    // held open for the run: the tools remove a copy they give up, and its
    // room on the disk is what tells why (copyRefusedText())
    m_heldCopy = ::fcntl(copy.handle(), F_DUPFD_CLOEXEC, 0);
    copy.close();
    runTool();
    return {};
}

void BackupJob::reportLine(const QString& line)
{
    if (line.isEmpty())
        return;
    m_report << line;
    if (m_report.size() > kReportLines)
        m_report.removeFirst();
    Q_EMIT progress(line);
}

void BackupJob::runTool()
{
    if (!IsServerPath(m_request.databasePath)) {
        const bool noGc = ToolOptionsOf(m_request.preparation).contains(QStringLiteral("-g"), Qt::CaseInsensitive);
        const QString db = m_request.databasePath;
        const QString copy = m_copy;
        QPointer<BackupJob> self(this);
        auto refused = std::make_shared<bool>(false);
        inWorker(
            [db, copy, noGc, self, refused] {
                try {
                    return RunEngineBackup(db, copy, noGc, [self](const QString& line) {
                        QMetaObject::invokeMethod(self, [self, line] { if (self) self->reportLine(line); }, Qt::QueuedConnection);
                    });
                } catch (const kv::db::Refused& e) {
                    *refused = true;
                    return e.serverText();
                }
            },
            [this, refused](const QString& error) {
                if (*refused)
                    finish(false, {}, error);
                else
                    copyMade(error);
            });
        return;
    }

    // the program's own refusal names the file and what to do: told in the
    // box, as the answer to the backup, and so not told again by the notice
    // the settings give of a refused file
    const auto login = [this] {
        const kv::settings::CallerTellsRefusals toldHere;
        return kv::db::connectionOptionsFor(m_request.databasePath);
    }();
    if (!login) {
        finish(false, {}, kv::settings::refusalMessage(login.refusal()));
        return;
    }
    // A server lets only the database's owner and its administrator make a
    // backup, and gbak would say so in English alone: the server is asked
    // first, and that refusal told. Whatever else stops the question (a
    // server out of reach) gbak meets as well and reports itself.
    const QString db = m_request.databasePath;
    const kv::db::ConnectionOptions credentials = *login;
    enum class Answer { Allowed, OwnerOnly, Refused };
    auto answer = std::make_shared<Answer>(Answer::Allowed);
    inWorker(
        [db, credentials, answer] {
            try {
                kv::db::checkBackupAllowed(db, credentials);
            } catch (const kv::db::Refused& e) {
                *answer = Answer::Refused;
                return e.serverText();
            } catch (const kv::db::DbError& e) {
                if (kv::db::isOwnerOrAdministratorTask(e)) {
                    *answer = Answer::OwnerOnly;
                    return e.serverText();
                }
            }
            return QString();
        },
        [this, credentials, answer](const QString& words) {
            if (*answer == Answer::OwnerOnly)
                finish(false, words, serverBackupByOwnerMessage(credentials.user));
            else if (*answer == Answer::Refused)
                finish(false, {}, words);
            else
                runGbak(credentials);
        });
}

QString BackupJob::serverBackupByOwnerMessage(const QString& serverUser)
{
    return QStringLiteral("Servera datu bāzes rezerves kopiju var izveidot tikai tās īpašnieks vai servera "
                          "administrators (SYSDBA); servera lietotājam %1 tas nav atļauts. Kopiju veido serverī ar "
                          "gbak kā datu bāzes īpašnieks vai SYSDBA, vai šajā logā datorā, kura failā %2 ir "
                          "īpašnieka vai SYSDBA lietotājs un parole.")
        .arg(serverUser.isEmpty() ? QStringLiteral("SYSDBA") : serverUser, kv::settings::credentialsFile());
}

void BackupJob::runGbak(const kv::db::ConnectionOptions& login)
{
    const GbakCommand cmd = BuildGbakCommand(m_request.preparation, m_request.databasePath, m_copy, login);
    if (!ToolExists(cmd.program)) {
        copyMade(QStringLiteral("Rezerves kopēšanas rīks nav atrasts: %1").arg(cmd.program));
        return;
    }
    auto* process = new QProcess(this);
    m_process = process;
    process->setProgram(cmd.program);
    process->setArguments(cmd.arguments);
    process->setProcessEnvironment(cmd.environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // gbak asks for the name of a next file when the disk takes no more of
    // the copy, and waits for it on its input, or on the terminal it finds:
    // it is given neither (no input, a session of its own without a
    // terminal), so it ends there with its error, and the run with it
    process->setStandardInputFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setsid(); });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        while (process->canReadLine())
            reportLine(QString::fromLocal8Bit(process->readLine()).trimmed());
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            process->deleteLater();
            copyMade(process->errorString());
        }
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        reportLine(QString::fromLocal8Bit(process->readAll()).trimmed());
        process->deleteLater();
        if (status != QProcess::NormalExit)
            copyMade(QStringLiteral("gbak darbs pārtraukts."));
        else if (exitCode != 0)
            copyMade(QStringLiteral("gbak beidza darbu ar kļūdu (%1).").arg(exitCode));
        else
            copyMade({});
    });
    process->start();
}

QString BackupJob::copyRefusedText() const
{
    const int refused = m_heldCopy >= 0 ? kv::settings::nextWriteRefused(m_heldCopy) : 0;
    if (refused == 0)
        return {};
    // the temporary folder, whose disk it is: the run's own folder in it is
    // gone with the run when the user reads this
    return kv::settings::workFileNotWrittenText(m_archive, QFileInfo(QFileInfo(m_copy).path()).path(), refused);
}

void BackupJob::copyMade(const QString& error)
{
    if (!error.isEmpty()) {
        finish(false, error, copyRefusedText());
        return;
    }
    const QFileInfo copy(m_copy);
    if (!copy.isFile() || copy.size() == 0) {
        finish(false, QStringLiteral("Datu bāzes kopija nav izveidota."));
        return;
    }
    Q_EMIT progress(QStringLiteral("Arhīva veidošana ..."));
    const QString archive = m_archive;
    const QString file = m_copy;
    inWorker(
        [archive, file] {
            QString zipError;
            // the archive holds the whole database: owner-only, as every
            // archive, and built beside the copy, in the run's work folder,
            // so that it goes with the run as the copy does
            if (!kv::zip::ZipFiles(archive, {file}, &zipError, QFileInfo(file).path()))
                return zipError.isEmpty() ? kv::settings::notWrittenText(archive, 0) : zipError;
            return QString();
        },
        [this](const QString& packError) { packed(packError); });
}

void BackupJob::packed(const QString& error)
{
    // the packer's words name the archive and give the system's reason (a
    // full disk, a folder that no longer takes it): told in the box
    if (!error.isEmpty()) {
        finish(false, {}, error);
        return;
    }
    // the copy is no longer needed once it is in the archive
    dropCopy();
    // a mail that did not go is told; the archive stands either way
    if (m_request.email) {
        Q_EMIT progress(QStringLiteral("Arhīva nosūtīšana pa e-mail ..."));
        ShowEmailResult(SendEmail(m_archive, QStringLiteral("Datu bāzes kopija"), m_request.recipients, QString()));
    }
    finish(true, {});
}

void BackupJob::finish(bool ok, const QString& detail, const QString& why)
{
    dropCopy(); // whatever happened
    m_running = false;
    QStringList details;
    if (!ok) {
        if (!detail.isEmpty())
            details << detail;
        if (!m_report.isEmpty())
            details << m_report.join(u'\n');
    }
    const QString failed = why.isEmpty() ? failureMessage() : failureMessage() + u'\n' + why;
    Q_EMIT finished(ok, ok ? kv::core::FileMadeText(successMessage(), m_archive) : failed,
                    details.join(QStringLiteral("\n\n")));
}

void BackupJob::abandon()
{
    if (!m_running)
        return;
    // nothing of the run is heard of again: its end would tell a failure;
    // the tool is gone before its copy is removed below
    stopTool();
    if (m_thread)
        m_thread->disconnect(this);
    dropCopy();
    m_running = false;
}

void BackupJob::dropCopy()
{
    if (m_heldCopy >= 0) {
        ::close(m_heldCopy);
        m_heldCopy = -1;
    }
    m_work.reset();
}

void BackupJob::stopTool()
{
    if (!m_process)
        return;
    // A killed process is not yet ended when the signal is sent: waited for,
    // so that nothing of it is left running or writing into the copy's folder.
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(5000);
}

void BackupJob::abandonRunning()
{
    for (BackupJob* job : jobs())
        job->abandon();
}

void BackupJob::removeLeftCopies()
{
    kv::settings::removeLeftWorkFolders(copiesName());
}

void BackupJob::inWorker(std::function<QString()> work, std::function<void(const QString&)> done)
{
    auto result = std::make_shared<QString>();
    QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
    m_thread = thread;
    connect(thread, &QThread::finished, this, [thread, result, done = std::move(done)] {
        thread->deleteLater();
        done(*result);
    });
    thread->start();
}

} // namespace kv::core
