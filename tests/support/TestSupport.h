#pragma once

#include "platform/prompts/Prompts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <deque>
#include <functional>

class QDialog;
class QWidget;

namespace kv::test {

// Answers every prompt from a queue and records what was said.
class ScriptedPrompts : public kv::Prompts {
public:
    struct Said {
        QString text;
        Icon icon;
        QString caption;
    };
    QList<Said> messages;   // message() and failure()
    QList<QString> questions;
    std::deque<Answer> answers;     // for ask(); empty queue answers Cancel/No
    std::deque<QString> files;      // for the file and folder dialogs

    void message(const QString& text, Icon icon, const QString& caption, QWidget*) override;
    void failure(const QString& text, const QString& detail, QWidget*) override;
    Answer ask(const QString& text, Buttons buttons, const QString& caption, Icon, QWidget*,
               Answer defaultAnswer) override;
    QList<Answer> defaults; // the default button of each question
    QString openFile(const QString&, const QString&, const QString&, QWidget*) override;
    QStringList openFiles(const QString&, const QString&, const QString&, QWidget*) override;
    QString saveFile(const QString&, const QString&, const QString&, QWidget*) override;
    QString folder(const QString&, const QString&, QWidget*) override;

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }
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

    // A second, independent connection path to the same database file.
    QString databasePath() const { return m_dbPath; }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }
    // Runs a statement on the session transaction.
    static qint64 exec(const QString& sql, const QVariantMap& params = {});
    static QVariant scalar(const QString& sql, const QVariantMap& params = {});
    // Creates a user row with a rights string and returns its key.
    static int addUser(const QString& name, const QString& rights, const QString& password = {});
    // Makes sure a row with that key exists (only its key set), so that the
    // foreign keys accept rows referring to it; an existing row is left as it is.
    static void ensureRow(const QString& table, const QVariant& key);

    ScriptedPrompts prompts;
    bool openSession = true;

private:
    QTemporaryDir m_dir;
    QString m_dbPath;
};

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

// Path of the migrated template database of this test binary.
QString templateDatabase();

} // namespace kv::test
