/*
 * Gives the tests a scripted user and a disposable environment to run in. The fixtures install a
 * prompt object that takes answers and file names from queues and logs what it was asked, and
 * point settings and data at a temporary folder. The database fixture also copies a migrated
 * template, which is built once under a lock and kept on disk, and opens the shared session on the
 * copy. Its row helpers then commit through that session, so SetUp() has to have opened it first.
 * The remaining functions look for work files on disk, or drive modal dialogs and grid cells
 * through the running event loop.
 */
#include "support/TestSupport.h"

#include "core/Passwords.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Migrations.h"
#include "platform/db/OpenWrites.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WorkFolder.h"
#include "support/ProgramSeams.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace kv::test {

// Every scripted prompt passes through here before its answer is taken from a queue, so the
// transaction check and the hook apply to dialogs as well as messages.
void ScriptedPrompts::shown(const QString& text)
{
    kv::db::Connection& session = kv::core::sessionConnection();
    if (session.isOpen() && kv::db::WriteOpen(session)) {
        shownInTransaction << text;
        if (failShownInTransaction)
            ADD_FAILURE() << "shown while a write transaction is open: " << text.toStdString();
    }
    // Runs after the check above, so a write transaction that the hook itself opens is not counted
    // against this prompt.
    if (whileShown)
        whileShown(text);
}

// The text and detail are joined by a line break, so "A" with detail "B" is logged as "A\nB";
// without a detail the text stands alone. The entry is logged before shown() runs, so a hook that
// calls lastMessage() already gets this message.
void ScriptedPrompts::message(const QString& text, Icon icon, const QString& caption, QWidget*, const QString& detail)
{
    messages << Said{detail.isEmpty() ? text : text + u'\n' + detail, icon, caption, text, detail};
    shown(text);
}

void ScriptedPrompts::failure(const QString& text, const QString& detail, QWidget*)
{
    messages << Said{detail.isEmpty() ? text : text + u'\n' + detail, Icon::Error, {}, text, detail};
    shown(text);
}

// The answer is taken only after shown() returns, so the hook may still queue the answer to the
// very question being asked. While the hook runs, the question is already logged but its default
// button is not. With no answer queued, a YesNo question gets No and any other set of buttons gets
// Cancel.
Prompts::Answer ScriptedPrompts::ask(const QString& text, Buttons buttons, const QString&, Icon, QWidget*,
                                     Answer defaultAnswer)
{
    questions << text;
    shown(text);
    defaults << defaultAnswer;
    if (answers.empty())
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

namespace {
// All the file and folder dialogs draw on one queue, so a test has to fill it in the order in
// which the dialogs will open. An exhausted queue gives an empty name.
QString nextFile(std::deque<QString>& files)
{
    if (files.empty())
        return {};
    QString f = files.front();
    files.pop_front();
    return f;
}
} // namespace

QString ScriptedPrompts::openFile(const QString& caption, const QString&, const QString&, QWidget*)
{
    shown(caption);
    return nextFile(files);
}
// One queue entry stands for the whole selection: "a.xml;b.xml" comes back as two names. An empty
// entry gives an empty list, where a plain split would give a list holding one empty name.
QStringList ScriptedPrompts::openFiles(const QString& caption, const QString&, const QString&, QWidget*)
{
    shown(caption);
    const QString f = nextFile(files);
    return f.isEmpty() ? QStringList() : f.split(u';');
}
QString ScriptedPrompts::saveFile(const QString& caption, const QString&, const QString&, QWidget*)
{
    shown(caption);
    return nextFile(files);
}
QString ScriptedPrompts::folder(const QString& caption, const QString&, QWidget*)
{
    shown(caption);
    return nextFile(files);
}

int FileMode(const QString& path)
{
    struct stat st {};
    // The mask drops the file type but keeps the set-id and sticky bits beside the permissions: a
    // regular file's 0100644 becomes 0644.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList workNamesBeside(const QString& path)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    QStringList out;
    // Hidden is needed because the work names begin with a dot, and an entry list leaves such
    // names out by default.
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (kv::settings::isBesideName(path, name))
            out << folder.filePath(name);
    return out;
}

QString workFileOf(const QString& path)
{
    for (const QString& folder : workNamesBeside(path)) {
        // The database under construction bears its final file name inside the work folder, so a
        // folder without a file of that name is passed over.
        const QString file = QDir(folder).filePath(QFileInfo(path).fileName());
        if (QFileInfo::exists(file))
            return file;
    }
    return {};
}

QStringList workLeftUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The ending is tested on the full path, so a file inside a ".kvtmp" folder is listed only if
    // its own name ends that way too.
    while (it.hasNext())
        if (const QString found = it.next(); found.endsWith(QStringLiteral(".kvtmp")))
            out << found;
    return out;
}

// umask() returns the mask it replaces, which is the only way to learn it for the restore. The
// mask belongs to the whole process, so files made elsewhere in it meanwhile are affected too.
NoFileMask::NoFileMask() : m_old(::umask(0)) {}

NoFileMask::~NoFileMask()
{
    ::umask(static_cast<mode_t>(m_old));
}

// QFile::copy() does not overwrite, so copying a second file of the same name into the same folder
// also gives an empty result.
QString ownCopy(const QString& file, const QTemporaryDir& own)
{
    const QString copy = own.filePath(QFileInfo(file).fileName());
    if (!own.isValid() || !QFile::copy(file, copy))
        return {};
    return copy;
}

QString templateDatabase()
{
    // ctest runs every test case in its own process, so the migrated
    // template is kept on disk, named by a hash of the migrations, and built
    // by one process at a time. It lies in the build folder, whose owner runs
    // the tests: a fixed name in the shared temporary folder was the first
    // tester's on the machine, and every other user's tests failed there.
    static QString path;
    if (!path.isEmpty())
        return path;
    // Number and text of each migration both enter the hash, so editing, adding or renumbering one
    // leads to a new file name and a fresh build instead of a stale template.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const kv::db::Migration& m : kv::db::loadMigrations(QStringLiteral(":/migrations"))) {
        hash.addData(QByteArray::number(m.number));
        hash.addData(m.sql.toUtf8());
    }
    const QString dir = buildPath(QStringLiteral("test-templates"));
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(QString::fromLatin1(hash.result().toHex().left(16)) + QStringLiteral(".fdb"));
    QLockFile lock(file + QStringLiteral(".lock"));
    // Zero means that age alone never makes the lock stale, so a waiting process does not break in
    // on a slow build.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        throw std::runtime_error("test template lock failed");
    // Checked only once the lock is held: a process that waited for another's build finds the
    // finished file here and skips its own.
    if (!QFileInfo::exists(file)) {
        // Built under another name and renamed when complete, so a file under the final name is
        // never half built. What an interrupted build left is removed first.
        const QString building = file + QStringLiteral(".building");
        QFile::remove(building);
        kv::core::CreateDatabase(building);
        if (!QFile::rename(building, file))
            throw std::runtime_error("test template could not be stored");
    }
    lock.unlock();
    path = file;
    return path;
}

QString testServer()
{
    return qEnvironmentVariable("KV_TEST_SERVER");
}

kv::db::ConnectionOptions testServerOptions()
{
    kv::db::ConnectionOptions o;
    // The default user applies only when the variable is unset; one set to an empty value stays
    // empty.
    o.user = qEnvironmentVariable("KV_TEST_SERVER_USER", QStringLiteral("SYSDBA"));
    o.password = qEnvironmentVariable("KV_TEST_SERVER_PASSWORD");
    return o;
}

void DbTest::SetUp()
{
    if (onServer && testServer().isEmpty())
        GTEST_SKIP() << "KV_TEST_SERVER is not set: the Firebird server tests are skipped "
                        "(scripts/test starts a server and sets it)";
    ASSERT_TRUE(m_dir.isValid());
    kv::test::setSettingsRoot(m_dir.filePath(QStringLiteral("settings")));
    kv::test::setDataFolder(m_dir.filePath(QStringLiteral("data")));
    kv::setPrompts(&prompts);
    kv::clock::reset();
    m_file = m_dir.filePath(QStringLiteral("test.fdb"));
    ASSERT_TRUE(QFile::copy(templateDatabase(), m_file));
    // The copy takes over the template's permissions, so they are set afresh to reading and
    // writing by the owner.
    QFile::setPermissions(m_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // the test's own server runs as this user, so it opens the same file
    m_dbPath = onServer ? testServer() + u':' + m_file : m_file;
    m_options = onServer ? testServerOptions() : kv::db::ConnectionOptions{};
    auto& s = kv::core::MainFormDati();
    s.clearValues();
    if (openSession) {
        s.STUDENTS_DB.open(m_dbPath, m_options);
        // The user is set directly, without a login or a lookup of the row.
        s.UserName = QStringLiteral("ADMIN");
        s.UserIsn = 1;
        s.ReportOutDir = m_dir.filePath(QStringLiteral("out")) + u'/';
        QDir().mkpath(s.ReportOutDir);
    }
}

// GoogleTest calls this even when SetUp() skipped or failed an assertion, so it has to cope with a
// session that was never opened.
void DbTest::TearDown()
{
    auto& s = kv::core::MainFormDati();
    // A failure to close is swallowed so that the resets below still run; otherwise the next test
    // in this process would inherit the prompts and folders of this one.
    try {
        s.STUDENTS_DB.close();
    } catch (...) {
    }
    s.clearValues();
    kv::setPrompts(nullptr);
    kv::clock::reset();
    kv::test::setSettingsRoot({});
    kv::test::setDataFolder({});
}

kv::db::Connection& DbTest::sessionDb()
{
    return kv::core::MainFormDati().STUDENTS_DB;
}

qint64 DbTest::exec(const QString& sql, const QVariantMap& params)
{
    return committed([&](kv::db::Transaction& tr) { return kv::db::Query::execute(tr, sql, params); });
}

QVariant DbTest::scalar(const QString& sql, const QVariantMap& params)
{
    return kv::db::Query::scalar(kv::core::MainFormDati().STUDENTS_DB_TRAN, sql, params);
}

int DbTest::insertRow(const QString& sql, const QVariantMap& params)
{
    return committed([&](kv::db::Transaction& tr) { return kv::db::Query::insertReturningIsn(tr, sql, params); });
}

// An invalid, null or zero key counts as no reference and creates nothing. The table name goes
// into the SQL text itself, so it must be a literal of the test; the key is bound.
void DbTest::ensureRow(const QString& table, const QVariant& key)
{
    if (!key.isValid() || key.isNull() || key.toInt() == 0)
        return;
    committed([&](kv::db::Transaction& tr) {
    if (kv::db::Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ISN = :K").arg(table), {{QStringLiteral("K"), key}})
            .toInt() > 0)
        return;
    // A user row also gets a name derived from its key, so key 7 gives "KV_TEST_7" and different
    // keys give different names.
    if (table == QLatin1String("N_USER"))
        kv::db::Query::execute(tr, QStringLiteral("INSERT INTO N_USER (ISN, GNOS) VALUES (:K, :G)"),
                               {{QStringLiteral("K"), key}, {QStringLiteral("G"), QByteArray("KV_TEST_") + key.toByteArray()}});
    else
        kv::db::Query::execute(tr, QStringLiteral("INSERT INTO %1 (ISN) VALUES (:K)").arg(table), {{QStringLiteral("K"), key}});
    });
}

int DbTest::addUser(const QString& name, const QString& rights, const QString& password)
{
    // The new user refers to group 1, so that row has to be there first. It is committed
    // separately and stays even if the insert below fails.
    ensureRow(QStringLiteral("N_USERGROUP"), 1);
    return committed([&](kv::db::Transaction& tr) { return kv::db::Query::insertReturningIsn(tr,
        QStringLiteral("INSERT INTO N_USER (GNOS, PASWORD, IESPEJAS, ISUSERGROUP) VALUES (:G, :P, :R, 1) RETURNING ISN"),
        {{QStringLiteral("G"), kv::core::ScrambleUserName(name)},
         {QStringLiteral("P"), password.isEmpty() ? QVariant() : QVariant(kv::core::HashLoginPassword(password))},
         {QStringLiteral("R"), rights}}); });
}

void SettingsTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    kv::test::setSettingsRoot(m_dir.filePath(QStringLiteral("settings")));
    kv::test::setDataFolder(m_dir.filePath(QStringLiteral("data")));
    kv::setPrompts(&prompts);
}

void SettingsTest::TearDown()
{
    kv::setPrompts(nullptr);
    kv::test::setSettingsRoot({});
    kv::test::setDataFolder({});
}

void runApplicationAgain()
{
    // only the application's own loop clears what exit() leaves behind; it
    // is left again at once
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Returns at once and polls every 5 ms, so it is called before the code that opens the window; the
// window's own event loop then drives the timer.
void onModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before `act` runs, since `act` may spin an event loop in which the timer
            // would fire again.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start(5);
}

// Looks only once, on the first pass of the event loop after the call, so the dialog has to be
// opened without returning to the loop in between. If none is up by then, the test fails.
void whenModal(std::function<void(QDialog*)> inside)
{
    QTimer::singleShot(0, [inside] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        inside(d);
        if (d->isVisible())
            d->done(QDialog::Rejected);
    });
}

// Only the event is delivered: no button is pressed, and the application's focus widget stays what
// it was.
void clickInto(QWidget* widget)
{
    QFocusEvent click(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(widget, &click);
}

void settleEvents()
{
    // the grid commits after the key; the window answers after the commit
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

::testing::AssertionResult OpenWithTextSelected(QAbstractItemView* view, const QModelIndex& cell, const QString& text)
{
    if (view->currentIndex() != cell)
        return ::testing::AssertionFailure() << "another cell is current";
    // The view hands out its open editor as the widget of that index, so null means the cell is
    // not being edited, or not in a line edit.
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    if (!editor)
        return ::testing::AssertionFailure() << "the cell is not open for editing";
    if (editor->text() != text || editor->selectedText() != text)
        return ::testing::AssertionFailure() << "the cell holds \"" << editor->text().toStdString() << "\", selected \""
                                             << editor->selectedText().toStdString() << "\"";
    if (QApplication::focusWidget() != editor)
        return ::testing::AssertionFailure() << "the cell has not the focus";
    return ::testing::AssertionSuccess();
}

bool typeIntoCell(QAbstractItemView* view, const QModelIndex& cell, const QString& text, Qt::Key end)
{
    view->setFocus();
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    if (!editor)
        return false;
    // With everything selected, the first typed character replaces the old content. An empty
    // `text` types nothing and leaves that content in place.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // The editor is not touched after this key, because ending the edit may close and delete it.
    QTest::keyClick(editor, end);
    settleEvents();
    return true;
}

QByteArray iconvBytes(const QString& text, const char* encoding)
{
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), QLatin1String(encoding)});
    EXPECT_TRUE(iconv.waitForStarted());
    iconv.write(text.toUtf8());
    // Signals the end of the input; without it iconv would go on waiting for more and never
    // finish.
    iconv.closeWriteChannel();
    EXPECT_TRUE(iconv.waitForFinished());
    // A character that the encoding lacks makes iconv exit with an error. The test is then marked
    // failed with iconv's own message, but runs on with whatever bytes were written.
    EXPECT_EQ(iconv.exitCode(), 0) << iconv.readAllStandardError().toStdString();
    return iconv.readAllStandardOutput();
}

} // namespace kv::test
