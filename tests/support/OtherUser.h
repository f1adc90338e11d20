#pragma once

// Running a program as another, ordinary user of the computer (a clerk never
// has root's rights, CI runs as root): the test starts it with that user's
// ids and a home of its own. Header only; needs root.

#include "support/ProgramWait.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv::test {

struct Account {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0; // primary group
};

inline std::optional<Account> account(const char* name)
{
    const struct passwd* pw = ::getpwnam(name);
    if (!pw)
        return std::nullopt;
    return Account{QString::fromLatin1(name), pw->pw_uid, pw->pw_gid};
}

// The login name the system gives the user id `uid`; an id without an
// account (the clerks' ids): its number.
inline QString loginName(uid_t uid)
{
    const struct passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

inline bool chownAll(const QString& path, uid_t uid, gid_t gid)
{
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;
    int mode = 0;
    bool operator==(const FileOwner&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const FileOwner& o)
{
    return os << o.uid << ':' << o.gid << " 0" << std::oct << o.mode << std::dec;
}

inline FileOwner ownerOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, int(st.st_mode & 07777)};
}

// Drops root's rights for good in a forked child of the test: it goes on as
// the user `uid` in the groups `groups` alone, the first its primary one (no
// group of root's stays). False when the system refused.
inline bool becomeUserIn(uid_t uid, const QList<gid_t>& groups)
{
    return ::setgroups(size_t(groups.size()), groups.constData()) == 0 && ::setgid(groups.value(0, gid_t(uid))) == 0
        && ::setuid(uid) == 0;
}

// becomeUserIn() the group of the same number as the user, and no other.
inline bool becomeUser(uid_t uid)
{
    return becomeUserIn(uid, {gid_t(uid)});
}

// Runs `work` in a forked child of the test as the user `uid`, root's rights
// dropped by becomeUser() (as the test's own user when that is `uid`), and
// gives its exit code: what `work` returned, 125 when the rights could not
// be dropped, -1 when the child did not end by itself.
inline int forkAs(uid_t uid, const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (uid != ::getuid() && !becomeUser(uid))
            ::_exit(125);
        ::_exit(work());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// What `work` says, run by forkAs() as the user `uid`: its text, told back
// through a pipe (a few lines; the child's end is read once it has ended).
// Nothing when the child could not tell it.
inline std::optional<QString> saidAs(uid_t uid, const std::function<QString()>& work)
{
    int told[2];
    if (::pipe(told) != 0)
        return std::nullopt;
    const int code = forkAs(uid, [&] {
        ::close(told[0]);
        const QByteArray said = work().toUtf8();
        return ::write(told[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 1;
    });
    ::close(told[1]);
    QFile heard;
    if (!heard.open(told[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(told[0]);
        return std::nullopt;
    }
    const QByteArray said = heard.readAll();
    if (code != 0)
        return std::nullopt;
    return QString::fromUtf8(said);
}

// Makes `p` start as the user `name` (`uid`, its groups `groups`, the first
// its primary one) with the home `home`: the environment a login of that
// user would give (HOME, the XDG folders below it, USER and LOGNAME; TMPDIR
// when `tmp` is given), nothing of the engine's settings or the runtime
// folder of this process, and root's rights dropped in the child before the
// program runs. A test not run as root starts it as itself.
inline void actAs(QProcess& p, const QString& name, uid_t uid, const QList<gid_t>& groups, const QString& home,
                  const QString& tmp = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"FIREBIRD_LOCK", "FIREBIRD_TMP", "XDG_RUNTIME_DIR", "SUDO_USER"})
        env.remove(QString::fromLatin1(var));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("USER"), name);
    env.insert(QStringLiteral("LOGNAME"), name);
    if (!tmp.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tmp);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    if (::getuid() != 0)
        return;
    p.setChildProcessModifier([uid, groups] {
        // no group of root's, then the user: nothing of root's stays
        if (!becomeUserIn(uid, groups))
            ::_exit(125);
    });
}

// Another user exchanging two names with each other (renameat2 with
// RENAME_EXCHANGE) over and over, as fast as the system lets it, from the
// moment it is made until stop(): what whoever may rename entries in a
// folder can do to a name while the program opens the file under it. Or,
// `Way::ComeAndGo`, moving what stands under `one` to `other` (where nothing
// stands) and back: an entry under `other` that comes and goes. In a forked
// child of the test, as the user `uid` in `groups` alone (root's rights
// dropped; a test not run as root runs it as itself).
class NameExchanger {
public:
    enum class Way { Exchange, ComeAndGo };
    NameExchanger(uid_t uid, const QList<gid_t>& groups, const QString& one, const QString& other,
                  Way way = Way::Exchange)
    {
        int stop[2];
        if (::pipe2(stop, O_CLOEXEC) != 0)
            return;
        const QByteArray a = QFile::encodeName(one);
        const QByteArray b = QFile::encodeName(other);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(stop[1]);
            if (::getuid() == 0 && !becomeUserIn(uid, groups))
                ::_exit(125);
            long exchanged = 0;
            int refused = 0;
            pollfd told{stop[0], POLLIN, 0};
            // at least once, then until the test closes its end of the pipe
            do {
                const bool done = way == Way::Exchange
                    ? ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0
                    : ::rename(a.constData(), b.constData()) == 0 && ::rename(b.constData(), a.constData()) == 0;
                if (done)
                    ++exchanged;
                else
                    refused = errno;
            } while (::poll(&told, 1, 0) == 0);
            ::_exit(exchanged > 0 ? 0 : refused > 0 && refused < 125 ? refused : 124);
        }
        ::close(stop[0]);
        if (m_pid < 0)
            ::close(stop[1]);
        else
            m_stop = stop[1];
    }
    ~NameExchanger() { stop(); }
    NameExchanger(const NameExchanger&) = delete;
    NameExchanger& operator=(const NameExchanger&) = delete;

    bool isRunning() const { return m_pid > 0; }
    // Ends the exchanges: 0 when at least one was made, else the system's
    // error number of the last refused one (EPERM: the folder did not let
    // the user); -1 when there was no child.
    int stop()
    {
        if (m_pid <= 0)
            return m_result;
        ::close(m_stop);
        int status = 0;
        m_result = ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return m_result;
    }

private:
    pid_t m_pid = -1;
    int m_stop = -1;
    int m_result = -1;
};

struct RunResult {
    int exitCode = -1;
    QString said; // standard output, then standard error
};

// `program args` run by `who` alone (no root rights left; its own group and
// `group` its groups), with a home "home-<name>" and a temporary folder
// "tmp-<name>" of its own in `dir`; the embedded engine's files where the
// program puts them for that user, so they go with `dir`. startAs() starts
// it (for a test that talks with it while it runs); runAs() runs it to its end.
inline bool startAs(QProcess& p, const Account& who, gid_t group, const QString& dir, const QString& program,
                    const QStringList& args)
{
    const QString home = QDir(dir).filePath(QStringLiteral("home-") + who.name);
    const QString tmp = QDir(dir).filePath(QStringLiteral("tmp-") + who.name);
    for (const QString& own : {home, tmp}) {
        QDir().mkpath(own);
        chownAll(own, who.uid, who.gid);
        ::chmod(QFile::encodeName(own).constData(), 0700);
    }
    actAs(p, who.name, who.uid, {who.gid, group}, home, tmp);
    p.start(program, args);
    return WaitStarted(p);
}

inline RunResult runAs(const Account& who, gid_t group, const QString& dir, const QString& program, const QStringList& args)
{
    QProcess p;
    RunResult r;
    if (!startAs(p, who, group, dir, program, args) || !WaitFinished(p))
        return r;
    r.exitCode = p.exitCode();
    r.said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

} // namespace kv::test
