// Behind the check of the engine's folder before each attach: a disk that
// fills up afterwards still cannot give a page of a file the engine has
// mapped, and the kernel ends the process with SIGBUS. The program's own
// handler tells it in one line, naming the engine's folder and what helps,
// and ends with exit code 1: nobody sees a bare "Bus error" or a window
// simply gone.
#include "app/SessionEnd.h"
#include "platform/db/EngineFolder.h"
#include "support/SmallDisk.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

// A process with the program's handlers writes into a page of a mapped file
// on a full disk (a small disk of the test's own, its last page taken), as
// the engine writes into its lock table. The process is forked before the
// handlers are installed, so this test process keeps its own.
TEST(EngineFault, AFullDiskUnderAMappedFileIsToldInOneLineAndEndsWithExitCodeOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kv::test::SmallDisk disk(dir.filePath(QStringLiteral("disk")), 4 * kv::test::SmallDisk::kPage);
    if (!disk.isMounted())
        GTEST_SKIP() << "a small disk of the test's own needs root";
    ASSERT_TRUE(disk.fill());
    kv::db::engineMaster(); // the engine in use, as at a login: its folder chosen
    const QByteArray mapped = QFile::encodeName(disk.path() + QStringLiteral("/fb_lock"));

    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // only what may be done in a forked copy of a process with threads
        ::dup2(told[1], STDERR_FILENO);
        kv::app::InstallSignalHandlers();
        const int fd = ::open(mapped.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, kv::test::SmallDisk::kPage) != 0)
            ::_exit(90);
        void* page = ::mmap(nullptr, kv::test::SmallDisk::kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (page == MAP_FAILED)
            ::_exit(91);
        static_cast<volatile char*>(page)[0] = 1; // the disk has no page for it
        ::_exit(92);
    }
    ::close(told[1]);
    QByteArray said;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(told[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(buffer, n);
    }
    ::close(told[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << said.toStdString();
    EXPECT_EQ(WEXITSTATUS(status), 1) << said.toStdString();
    EXPECT_EQ(QString::fromUtf8(said),
              QStringLiteral("Datu bāzu dzinējs nevar izmantot savu darba mapi %1 !!! Atbrīvojiet vietu diskā, kurā ir "
                             "šī mape, vai norādiet mainīgajā TMPDIR mapi citā diskā, kur vietas pietiek; ja programmai "
                             "ir ierobežots failu lielums (ulimit -f), palaidiet to bez šī ierobežojuma.\n")
                  .arg(kv::db::engineFolder()));
}
