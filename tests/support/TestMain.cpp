// One main for every test binary: a QApplication (offscreen under ctest) so
// tests can drive windows, set up as the program sets it up (its locale, the
// toolkit's Latvian texts, its look), then GoogleTest.
//
// Every test keeps its settings and files in a folder of its own. The run
// gets a home of its own as well, so the settings of the person running the
// tests are never touched; and where the program would keep its settings and
// data there (a window or store outliving its test's settings folder writes
// there), the test that did it fails the run. It gets a temporary folder of
// its own too (TMPDIR), removed at its end: what the program keeps in the
// user's private temporary folder (the embedded engine's lock files,
// kolvara-<user>/firebird/fb_init) is neither shared with the program the
// person may be running nor left in the machine's temporary folder. Run as
// root, it mounts in a mount namespace of its own that passes nothing to the
// machine's: what a test mounts (a small disk) goes with the test binary
// however it ends, killed by a time limit too.
#include "core/LatvianToolkit.h"
#include "core/ui/ApplicationLook.h"
#include "platform/settings/DecimalPoint.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A mount namespace of the test binary's own, none of its mounts passed to
// the machine's. Before anything starts a thread: a namespace is taken by
// the thread that asks for it alone. False when the namespace was made but
// its mounts could still reach the machine's.
bool mountsOfItsOwn()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return true; // no mounts then, or none the tests make
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The program's own folders under the run's home: its organisation's and
// the list generator's.
QStringList programFilesUnder(const QString& home)
{
    QStringList found;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/ORVELIN")) || path.contains(QStringLiteral("KALTEP"), Qt::CaseInsensitive))
            found << path;
    }
    return found;
}

// Looks after each test, names the test that wrote there and clears it, so
// the next test is judged on its own.
class OwnFoldersOnly : public ::testing::EmptyTestEventListener {
public:
    explicit OwnFoldersOnly(QString home) : m_home(std::move(home)) {}
    bool faulted() const { return !m_faulted.isEmpty(); }

    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const QStringList found = programFilesUnder(m_home);
        if (found.isEmpty())
            return;
        const QString name = QStringLiteral("%1.%2").arg(QString::fromUtf8(test.test_suite_name()),
                                                         QString::fromUtf8(test.name()));
        m_faulted << name;
        std::fprintf(stderr, "%s wrote outside its own folder, where the settings of the one running the tests "
                             "would be:\n",
                     qPrintable(name));
        for (const QString& path : found)
            std::fprintf(stderr, "    %s\n", qPrintable(path));
        for (const QString& folder : {QStringLiteral(".config"), QStringLiteral(".local")})
            QDir(QDir(m_home).filePath(folder)).removeRecursively();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        for (const QString& name : m_faulted)
            std::fprintf(stderr, "[  FAILED  ] %s: wrote outside its own folder\n", qPrintable(name));
    }

private:
    QString m_home;
    QStringList m_faulted;
};

} // namespace

int main(int argc, char** argv)
{
    if (!mountsOfItsOwn()) {
        std::perror("The test run's mounts could not be kept from the machine's");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::temp().filePath(QStringLiteral("kv-test-home-XXXXXX")));
    if (!home.isValid()) {
        std::fprintf(stderr, "No home of its own for the test run: %s\n", qPrintable(home.errorString()));
        return 1;
    }
    QTemporaryDir tmp(QDir::temp().filePath(QStringLiteral("kv-test-tmp-XXXXXX")));
    // the other users some tests run the program as pass through it to the folders made for them
    if (!tmp.isValid() || ::chmod(QFile::encodeName(tmp.path()).constData(), 0711) != 0) {
        std::fprintf(stderr, "No temporary folder of its own for the test run: %s\n", qPrintable(tmp.errorString()));
        return 1;
    }
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
    QApplication app(argc, argv);
    kv::core::UseLatvianToolkit(&app);
    kv::ui::ApplyApplicationLook();
    kv::settings::useCNumericLocale();
    // Every test runs on a workstation that writes "." whatever the locale of
    // the machine that runs it; a test of the separator rule states its own
    // (WorkstationPoint).
    kv::settings::setDecimalPoint(u'.');
    ::testing::InitGoogleTest(&argc, argv);
    auto* guard = new OwnFoldersOnly(home.path());
    ::testing::UnitTest::GetInstance()->listeners().Append(guard); // owned by GoogleTest
    const int failed = RUN_ALL_TESTS();
    return failed != 0 || guard->faulted() ? 1 : 0;
}
