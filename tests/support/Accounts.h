#pragma once

// Accounts and groups of a test's own, for what the system's user database
// decides (a user-private group, a group another user shares): while an
// Accounts lives, the system's account files (/etc/passwd, /etc/group) are
// copies of the machine's with the test's lines added, bound over them in
// the test binary's own mount namespace (TestMain.cpp), so the test and the
// programs it starts read them and nothing else on the machine does. The
// machine's files are never changed, and a test killed before its end
// leaves nothing bound anywhere. Needs root; header only.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::test {

class Accounts {
public:
    struct User {
        QString name;
        uid_t uid = 0;
        gid_t gid = 0; // primary group
    };
    struct Group {
        QString name;
        gid_t gid = 0;
        QStringList members; // listed, besides those whose primary group it is
    };

    Accounts(const QList<User>& users, const QList<Group>& groups)
    {
        if (::geteuid() != 0 || !m_dir.isValid())
            return;
        QByteArray passwd, group;
        for (const User& u : users)
            passwd += QStringLiteral("%1:x:%2:%3::/nonexistent:/usr/sbin/nologin\n").arg(u.name).arg(u.uid).arg(u.gid).toUtf8();
        for (const Group& g : groups)
            group += QStringLiteral("%1:x:%2:%3\n").arg(g.name).arg(g.gid).arg(g.members.join(u',')).toUtf8();
        m_ready = bindWith(QStringLiteral("/etc/passwd"), passwd) && bindWith(QStringLiteral("/etc/group"), group);
    }
    ~Accounts()
    {
        for (const QByteArray& target : m_bound)
            ::umount2(target.constData(), MNT_DETACH);
    }
    Accounts(const Accounts&) = delete;
    Accounts& operator=(const Accounts&) = delete;

    bool isReady() const { return m_ready; }

    // `count` ids from `from` on that no account and no group of the machine has.
    static QList<uid_t> freeIds(int count, uid_t from)
    {
        QList<uid_t> ids;
        for (; ids.size() < count; ++from)
            if (!::getpwuid(from) && !::getgrgid(gid_t(from)))
                ids << from;
        return ids;
    }

    // A group of each user's own, of the user's name and primary group's
    // number, listing nobody (a user-private group).
    static QList<Group> ownGroups(const QList<User>& users)
    {
        QList<Group> groups;
        for (const User& u : users)
            groups << Group{u.name, u.gid, {}};
        return groups;
    }

private:
    // The machine's `file` with `lines` added, bound over it.
    bool bindWith(const QString& file, const QByteArray& lines)
    {
        QFile machine(file);
        if (!machine.open(QIODevice::ReadOnly))
            return false;
        QByteArray text = machine.readAll();
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        const QString copy = m_dir.filePath(QFileInfo(file).fileName());
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(text + lines) != text.size() + lines.size())
            return false;
        out.close();
        const QByteArray target = QFile::encodeName(file);
        // every user reads it, as the machine's
        if (::chmod(QFile::encodeName(copy).constData(), 0644) != 0
            || ::mount(QFile::encodeName(copy).constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        m_bound << target;
        return true;
    }

    QTemporaryDir m_dir;
    QList<QByteArray> m_bound;
    bool m_ready = false;
};

} // namespace kv::test
