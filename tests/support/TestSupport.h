#pragma once

#include "platform/db/Connection.h"
#include "platform/prompts/Prompts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <type_traits>

class QAbstractItemView;
class QDialog;
class QModelIndex;
class QWidget;

namespace kv::test {

// Answers every prompt from a queue and records what was said.
class ScriptedPrompts : public kv::Prompts {
public:
    struct Said {
        QString text;   // all that was said: the box's text, then its detail
        Icon icon;
        QString caption;
        QString shown;  // the box's own text
        QString detail; // what it holds behind its details
    };
    QList<Said> messages;   // message() and failure()
    QList<QString> questions;
    std::deque<Answer> answers;     // for ask(); empty queue answers Cancel/No
    std::deque<QString> files;      // for the file and folder dialogs

    void message(const QString& text, Icon icon, const QString& caption, QWidget*, const QString& detail) override;
    void failure(const QString& text, const QString& detail, QWidget*) override;
    Answer ask(const QString& text, Buttons buttons, const QString& caption, Icon, QWidget*,
               Answer defaultAnswer) override;
    QList<Answer> defaults; // the default button of each question
    QString openFile(const QString&, const QString&, const QString&, QWidget*) override;
    QStringList openFiles(const QString&, const QString&, const QString&, QWidget*) override;
    QString saveFile(const QString&, const QString&, const QString&, QWidget*) override;
    QString folder(const QString&, const QString&, QWidget*) override;

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }

    // Runs at the moment each question is asked or message shown, with its
    // text: what another workstation does while the user reads it.
    std::function<void(const QString& text)> whileShown;
    // Every prompt shown while a transaction that may write was open on the
    // session's connection: nothing may wait for the user while rows are held.
    QStringList shownInTransaction;
    // Whether such a prompt also fails the test at once; off for a fixture
    // that keeps a unit of work of its own open on the session's connection
    // (its tests look at shownInTransaction where it matters).
    bool failShownInTransaction = true;

private:
    void shown(const QString& text);
};

// Gives each test a fresh database built by the project's migrations (the
// template is built once per test binary and copied), temporary settings
// and data folders, scripted prompts and the real clock. The session
// (MainFormDati) is opened on the copy, logged in as ADMIN (key set, no
// logon row) unless loginAsAdmin is false.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A second, independent connection path to the same database file
    // (on a server run: "host/port:/path"), and the options to open it with.
    QString databasePath() const { return m_dbPath; }
    kv::db::ConnectionOptions connectionOptions() const { return m_options; }
    // The database file itself.
    QString databaseFile() const { return m_file; }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }
    // Runs a statement in a unit of work of its own and commits it.
    static qint64 exec(const QString& sql, const QVariantMap& params = {});
    // Reads in the session's list transaction (sees what is committed).
    static QVariant scalar(const QString& sql, const QVariantMap& params = {});
public:
    // Runs `work` in a unit of work of its own on the session's connection and
    // commits it (or rolls it back when it throws); gives back its result.
    template <typename F>
    static auto committed(F&& work)
    {
        kv::db::UnitOfWork unit(sessionDb());
        if constexpr (std::is_void_v<decltype(work(unit.transaction()))>) {
            work(unit.transaction());
            unit.commit();
        } else {
            auto result = work(unit.transaction());
            unit.commit();
            return result;
        }
    }
    static kv::db::Connection& sessionDb();
    // INSERT … RETURNING ISN in a unit of work of its own, committed.
    static int insertRow(const QString& sql, const QVariantMap& params = {});

protected:
    // Creates a user row with a rights string and returns its key (committed).
    static int addUser(const QString& name, const QString& rights, const QString& password = {});
    // Makes sure a row with that key exists (only its key set), so that the
    // foreign keys accept rows referring to it; an existing row is left as it is.
    static void ensureRow(const QString& table, const QVariant& key);

    ScriptedPrompts prompts;
    bool openSession = true;
    // Set before SetUp(): the database is reached through the Firebird server
    // named by KV_TEST_SERVER ("host/port"; user and password in
    // KV_TEST_SERVER_USER and KV_TEST_SERVER_PASSWORD); skipped when unset.
    bool onServer = false;

private:
    QTemporaryDir m_dir;
    QString m_dbPath;
    QString m_file;
    kv::db::ConnectionOptions m_options;
};

// The server of KV_TEST_SERVER ("" when unset) and how to log in to it.
QString testServer();
kv::db::ConnectionOptions testServerOptions();

// Temporary settings and prompts only, no database.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }
    ScriptedPrompts prompts;

private:
    QTemporaryDir m_dir;
};

// Runs `act` on the modal window once it is up (editors are shown with exec()).
void onModal(std::function<void(QWidget*)> act);
// Runs `inside` on the next modal dialog once it is up, and closes the dialog
// if `inside` left it open, so a test never hangs on a modal window.
void whenModal(std::function<void(QDialog*)> inside);
// The user entering `widget` with the mouse (what a click gives it), as
// opposed to the program moving the focus there.
void clickInto(QWidget* widget);

// The permission bits of a file (-1 when there is none).
int FileMode(const QString& path);
// What stands beside `path` under a work name of it (a hidden folder the
// program makes while it works on the file, kv::settings::besideName): the
// work folder of a create or an upgrade of that database while it runs, or
// what one cut off left. Full paths.
QStringList workNamesBeside(const QString& path);
// The database a create or an upgrade of `path` builds in its work folder
// beside it (the first such folder); empty when there is none.
QString workFileOf(const QString& path);
// Every work folder or file of the program's form (".NAME.<random>.kvtmp")
// anywhere under `folder`, hidden ones too: what a program left of its work.
QStringList workLeftUnder(const QString& folder);
// No file-creation mask while it lives: a file made with the default mode is
// then readable and writable by everyone.
class NoFileMask {
public:
    NoFileMask();
    ~NoFileMask();
    NoFileMask(const NoFileMask&) = delete;
    NoFileMask& operator=(const NoFileMask&) = delete;

private:
    unsigned m_old;
};

// The user typing `text` over a grid cell (opened for editing, its text
// selected) and ending with `end` (Enter, Tab, …); returns once the grid has
// committed it and the window has answered. False when the cell does not open.
bool typeIntoCell(QAbstractItemView* view, const QModelIndex& cell, const QString& text, Qt::Key end = Qt::Key_Return);
// Lets the events the grid and the window post one after the other run.
void settleEvents();
// Whether `cell` is the current cell of `view`, open for editing with the
// focus and holding `text`, all of it selected.
::testing::AssertionResult OpenWithTextSelected(QAbstractItemView* view, const QModelIndex& cell, const QString& text);

// After a test that ended the program as an end signal does
// (QCoreApplication::exit: every event loop is left, and every loop begun
// after it ends at once): the application runs again for the tests after it.
void runApplicationAgain();

// Path of the migrated template database of this test binary.
QString templateDatabase();

// A copy of the database `file` in the folder `own` of the test's own, for
// the test's user to open: a folder another user may write in (the ordinary
// user's home) is not one the program opens a database in for anybody else.
// Empty when it cannot be copied.
QString ownCopy(const QString& file, const QTemporaryDir& own);

// A file under tests/fixtures of the source tree ("finance/x.xml").
QString fixturePath(const QString& relative);
// A file of the source tree the tests were built from ("fuzz/corpus"), and
// of the build folder ("src/app/kolvara").
QString sourcePath(const QString& relative);
QString buildPath(const QString& relative);

// The text in `encoding` ("CP1257") as glibc's iconv program writes it,
// apart from the program's own converter.
QByteArray iconvBytes(const QString& text, const char* encoding);

} // namespace kv::test
