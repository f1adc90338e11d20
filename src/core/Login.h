#pragma once

#include "platform/settings/Settings.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// The login's message when another program on this computer holds the
// database file (the engine's own text is its detail).
inline const QString DatabaseInUseMessage =
    QStringLiteral("Datu bāzi šobrīd izmanto cita programma šajā datorā. Aizveriet to un mēģiniet vēlreiz.");

// The login's message when a database server refused the database user of
// this workstation's installation file (none there, or a wrong one): what is
// missing and where it goes.
QString ServerLoginRefusedMessage();

struct DatabaseEntry {
    QString name;
    QString path;
};

// What the login dialog works on, without the dialog: the database list and
// last choices from the settings, and the confirmation that opens the
// database, checks the user and fills the session.
class LoginModel {
public:
    enum class Field { None, Database, User, Password };
    struct Result {
        Result() = default;
        Result(bool accepted, QString text, Field field, QString engineText = {})
            : ok(accepted), message(std::move(text)), focus(field), detail(std::move(engineText))
        {
        }
        bool ok = false;
        QString message;
        Field focus = Field::None;
        // the engine's own words, shown on request under the message
        QString detail;
    };

    // Reads the database list ("Bazes", created with "GALVENĀ DATU BĀZE" when
    // missing), the last user and the last index (clamped into the list).
    // The refusal of the settings file or folder, the list left empty.
    std::optional<kv::settings::Refusal> load();

    const QList<DatabaseEntry>& databases() const { return m_databases; }
    int selectedIndex() const { return m_selected; }
    const QString& initialUser() const { return m_lastUser; }

    static QString defaultDatabasePath();

    // True when the list names the default database (a new installation's
    // list always does); a workstation whose list names only a server's
    // database needs no local one.
    bool listsDefaultDatabase() const;

    // Opens the database at the index, checks the user and the password,
    // fills the session, remembers the choices and starts the logon row.
    Result confirm(int index, const QString& userName, const QString& password);

    // Remembered on every close of the dialog: its index and its name
    // ("Password/LastDBIndex", "Password/LastDBName").
    void rememberDatabase(int index) const;

private:
    QList<DatabaseEntry> m_databases;
    int m_selected = 0;
    QString m_lastUser;
};

// What every start does before the login for the default database: the
// user's data folder, when it is there, is made the user's alone again (an
// older version left it open to everyone, and the college's database lies
// in it), and the database is made there (CreateDefaultDatabase, from
// `prebuilt`) when the login list names it and it is not there yet;
// `creating` runs just before that. True when it was made; a failure to make
// it passes on as kv::db::DbError, a data folder that is not the user's own
// (a link, another user's) as kv::settings::FolderRefused, untouched, and a
// database file there that is not the user's own (checkOwnDatabase()), or a
// refused settings file, as kv::settings::FileRefused (or FolderRefused).
bool PrepareDefaultDatabase(const QString& prebuilt, const std::function<void()>& creating = {});

// The first administrator of a database without users, made in `tr` (group
// 1, no password) after the placeholder rows it needs. Another workstation
// making the first login at the same moment is waited for, and the
// administrator it made is taken instead of a second one. `isn` is 0 when the
// database has users but no "ADMIN" (no first login any more).
struct FirstAdministrator {
    int isn = 0;
    QString storedPassword;
};
FirstAdministrator TakeOrMakeFirstAdministrator(kv::db::Transaction& tr);

// Closes the session's logon row (end time, "OK") and commits; a session
// without a logon row changes nothing.
void CloseLogonRow();

// The session's report output folder from the user's stored REPORT_OUT: that
// folder, or the private temporary one when it is empty; the file dialogs
// start there. At the login, and at once when the user's own folder is saved.
void SetReportOutDir(const QString& stored);

} // namespace kv::core
