// A settings store works on a copy beside the settings file; a program
// killed while it has one open leaves it there. The next program that opens
// the store removes what killed programs left, and nothing of a program that
// still lives, nor anything else that stands beside the file. The programs
// are real processes, run as an ordinary user when the test runs as root.
#include "platform/settings/Settings.h"
#include "platform/settings/WorkFolder.h"
#include "support/OtherUser.h"
#include "support/ProgramSeams.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace kv::settings;

constexpr uid_t kClerk = 4711;  // no account needs to exist
constexpr uid_t kTheirs = 65534; // "nobody"

uid_t programUser()
{
    return ::getuid() == 0 ? kClerk : ::getuid();
}

// A program of the user's: `run` in a process of its own, as the ordinary
// user under root. The program's ready(ok) tells the test how it stands and
// waits until the test lets it go on (or kills it); its exit code is 0 when
// `run` gave true.
using Ready = std::function<void(bool)>;
struct Program {
    pid_t pid = -1;
    int toldReady = -1;
    int letGo = -1;
};

Program start(const std::function<bool(const Ready&)>& run)
{
    int ready[2];
    int go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        if (::getuid() == 0 && !kv::test::becomeUser(kClerk))
            ::_exit(125);
        const Ready tell = [&](bool ok) {
            (void)!::write(ready[1], ok ? "1" : "0", 1);
            char byte = 0;
            (void)!::read(go[0], &byte, 1);
        };
        ::_exit(run(tell) ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    return {pid, ready[0], go[1]};
}

bool waitReady(const Program& p)
{
    char said = 0;
    return ::read(p.toldReady, &said, 1) == 1 && said == '1';
}

// The program's exit code; -1 when killed.
int finish(Program& p, bool kill)
{
    if (kill)
        ::kill(p.pid, SIGKILL);
    ::close(p.letGo);
    ::close(p.toldReady);
    int status = 0;
    if (::waitpid(p.pid, &status, 0) != p.pid)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The names beside the settings file of a work copy's form.
QStringList workNames(const QString& folder)
{
    QStringList out;
    const QString file = QDir(folder).filePath(QStringLiteral("Kolvara.ini"));
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (isBesideName(file, name))
            out << name;
    return out;
}

// What stands under `path`: the link's target, or each name below with its bytes.
QMap<QString, QByteArray> whatIs(const QString& path)
{
    QMap<QString, QByteArray> out;
    const QFileInfo info(path);
    if (info.isSymLink())
        return {{QStringLiteral("->"), info.symLinkTarget().toUtf8()}};
    if (!info.isDir()) {
        QFile f(path);
        return {{QString(), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?")}};
    }
    for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        out.insert(name, whatIs(QDir(path).filePath(name)).value(QString()));
    return out;
}

void make(const QString& path, bool folder, uid_t owner)
{
    if (folder) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nKas=viņu\n");
    }
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner, owner), 0);
}

TEST(LeftWork, WhatAKilledProgramLeftGoesAtTheNextOpenWhatALivingOneHoldsStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool root = ::getuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0); // the clerk passes through
    const QString folder = dir.filePath(QStringLiteral("ORVELIN"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), programUser(), programUser()), 0);
    kv::test::setSettingsRoot(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("Kolvara.ini"));

    // the settings written once by a program that ended as it should
    Program first = start([](const Ready& ready) {
        kolvara()->setValue(QStringLiteral("Password/LastUser"), QStringLiteral("ANNA"));
        ready(true);
        return true;
    });
    ASSERT_TRUE(waitReady(first));
    ASSERT_EQ(finish(first, false), 0);
    ASSERT_TRUE(workNames(folder).isEmpty()) << workNames(folder).join(u' ').toStdString();

    // Beside it, what is not a left work copy of this user's: names not
    // quite of the form, a link of the form to a folder of the form
    // elsewhere, another user's folder of the form (root makes that one).
    const QString elsewhere = dir.filePath(QStringLiteral(".Kolvara.ini.q1.kvtmp"));
    make(elsewhere, true, programUser());
    make(QDir(elsewhere).filePath(QStringLiteral("Kolvara.ini")), false, programUser());
    QStringList stays = {QStringLiteral(".Kolvara.ini.kvtmp"), QStringLiteral(".Kolvara.ini.AB1.kvtmp"),
                         QStringLiteral(".Kolvara.ini.zz9.kvtmp.bak"), QStringLiteral(".KALTEP.ini.x1.kvtmp")};
    for (const QString& name : stays)
        make(QDir(folder).filePath(name), true, programUser());
    ASSERT_TRUE(QFile::link(elsewhere, QDir(folder).filePath(QStringLiteral(".Kolvara.ini.zz9.kvtmp"))));
    stays << QStringLiteral(".Kolvara.ini.zz9.kvtmp");
    if (root) {
        make(QDir(folder).filePath(QStringLiteral(".Kolvara.ini.v1.kvtmp")), true, kTheirs);
        stays << QStringLiteral(".Kolvara.ini.v1.kvtmp");
    }
    QMap<QString, QMap<QString, QByteArray>> before;
    for (const QString& name : stays)
        before.insert(name, whatIs(QDir(folder).filePath(name)));
    const QMap<QString, QByteArray> elsewhereBefore = whatIs(elsewhere);
    const QStringList planted = workNames(folder);

    // A program that lives on with the store open, its copy written anew
    // meanwhile (as the event loop has QSettings do); it ends when let go.
    Program living = start([](const Ready& ready) {
        auto s = kolvara();
        s->setValue(QStringLiteral("GridSetup/Dzivs"), QStringLiteral("dzīvs"));
        s->sync();
        ready(s->status() == QSettings::NoError);
        return s->value(QStringLiteral("GridSetup/Dzivs")).toString() == QStringLiteral("dzīvs");
    });
    ASSERT_TRUE(waitReady(living));
    QStringList livingWork = workNames(folder);
    for (const QString& name : planted)
        livingWork.removeOne(name);
    ASSERT_EQ(livingWork.size(), 1) << workNames(folder).join(u' ').toStdString();

    // two programs killed with their stores open (each open while the other
    // opened its store, so neither took the other's for a left one)
    QStringList killedWork;
    Program killed[2];
    for (int i = 0; i < 2; ++i) {
        killed[i] = start([i](const Ready& ready) {
            auto s = kolvara();
            s->setValue(QStringLiteral("GridSetup/Nogalinats%1").arg(i), QStringLiteral("pazudis"));
            s->sync();
            ready(true);
            return true;
        });
        ASSERT_TRUE(waitReady(killed[i]));
    }
    for (Program& p : killed)
        ASSERT_EQ(finish(p, true), -1);
    killedWork = workNames(folder);
    for (const QString& name : planted + livingWork)
        killedWork.removeOne(name);
    ASSERT_EQ(killedWork.size(), 2) << workNames(folder).join(u' ').toStdString();
    // what QSettings may leave inside when killed as it writes, and a link there
    const QString inside = QDir(folder).filePath(killedWork.first());
    if (QFileInfo(inside).isDir()) {
        make(QDir(inside).filePath(QStringLiteral("Kolvara.ini.Ab12Cd")), false, programUser());
        ASSERT_TRUE(QFile::link(QDir(elsewhere).filePath(QStringLiteral("Kolvara.ini")),
                                QDir(inside).filePath(QStringLiteral("Kolvara.ini.lock"))));
    }

    // the next program: its store opens as before and what the killed left is gone
    Program next = start([](const Ready& ready) {
        const bool read = kolvara()->value(QStringLiteral("Password/LastUser")).toString() == QStringLiteral("ANNA");
        ready(read);
        return read;
    });
    ASSERT_TRUE(waitReady(next));
    EXPECT_EQ(finish(next, false), 0);
    QStringList expected = planted + livingWork;
    expected.sort();
    QStringList now = workNames(folder);
    now.sort();
    EXPECT_EQ(now, expected) << "what the killed programs left: " << killedWork.join(u' ').toStdString();
    for (const QString& name : stays)
        EXPECT_EQ(whatIs(QDir(folder).filePath(name)), before.value(name)) << name.toStdString();
    EXPECT_EQ(whatIs(elsewhere), elsewhereBefore);
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(livingWork.first())).exists());

    // the living program ends: what it set is kept, its work gone with it
    EXPECT_EQ(finish(living, false), 0);
    now = workNames(folder);
    now.sort();
    QStringList left = planted;
    left.sort();
    EXPECT_EQ(now, left);
    const QSettings kept(file, QSettings::IniFormat);
    EXPECT_EQ(kept.value(QStringLiteral("GridSetup/Dzivs")).toString(), QStringLiteral("dzīvs"));
    EXPECT_EQ(kept.value(QStringLiteral("Password/LastUser")).toString(), QStringLiteral("ANNA"));
    EXPECT_FALSE(kept.contains(QStringLiteral("GridSetup/Nogalinats0")));
    kv::test::setSettingsRoot({});
}

} // namespace
