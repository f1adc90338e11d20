#include "core/Login.h"

#include "core/Passwords.h"
#include "platform/prompts/Prompts.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QDir>

namespace kv::core {

using kv::db::Query;

namespace {
const QString kDefaultName = QStringLiteral("GALVENĀ DATU BĀZE");
}

QString LoginModel::defaultDatabasePath()
{
    return QDir(kv::settings::dataFolder()).filePath(QStringLiteral("STUDENTS.FDB"));
}

void LoginModel::load()
{
    m_databases.clear();
    auto s = kv::settings::kolvara();
    const QString last = s->value(QStringLiteral("Password/LastUser")).toString();
    m_lastUser = last.isEmpty() ? QStringLiteral("ADMIN") : last;

    s->beginGroup(QStringLiteral("Bazes"));
    QStringList names = s->childKeys();
    if (names.isEmpty()) {
        s->setValue(kDefaultName, defaultDatabasePath());
        names << kDefaultName;
    }
    names.sort(Qt::CaseInsensitive);
    for (const QString& n : names)
        m_databases << DatabaseEntry{n, s->value(n).toString()};
    s->endGroup();

    m_selected = s->value(QStringLiteral("Password/LastDBIndex"), 0).toInt();
    if (m_selected < 0 || m_selected >= m_databases.size())
        m_selected = 0;
}

void LoginModel::rememberIndex(int index)
{
    auto s = kv::settings::kolvara();
    s->setValue(QStringLiteral("Password/LastDBIndex"), index);
}

LoginModel::Result LoginModel::confirm(int index, const QString& userName, const QString& password)
{
    TMainFormDati& s = MainFormDati();
    if (index < 0 || index >= m_databases.size() || m_databases[index].name.isEmpty())
        return {false, QStringLiteral("Nav izvēlēts datu bāzes vārds !!!"), Field::Database};
    if (userName.isEmpty())
        return {false, QStringLiteral("Ievadiet korektu lietotāja vārdu !!!"), Field::User};

    try {
        s.STUDENTS_DB.close();
        const auto creds = kv::settings::databaseCredentials();
        s.STUDENTS_DB.open(m_databases[index].path, {creds.user, creds.password, creds.role});
        UpgradeDatabase(s.STUDENTS_DB);
    } catch (const kv::db::DbError& e) {
        return {false, QStringLiteral("Nevaru atvērt datu bāzi !!!\n") + e.serverText(), Field::Database};
    }

    // a name longer than any stored one is nobody, not a server error
    if (userName.size() > kMaxUserNameLength)
        return {false, QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"), Field::User};
    auto& tr = s.STUDENTS_DB_TRAN;
    const QByteArray scrambled = ScrambleUserName(userName);
    const QString select = QStringLiteral(
        "SELECT ISN, GNOS, PASWORD, IESPEJAS, ISPASNIEDZEJS, ISSTUDENTS, REPORT_OUT FROM N_USER WHERE GNOS = :GNOS");
    kv::db::RowSet user = Query::select(tr, select, {{QStringLiteral("GNOS"), scrambled}});
    if (user.isEmpty()) {
        // The first administrator is made only on a database without any user.
        const bool noUsers = Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM N_USER")).toInt() == 0;
        if (userName != QLatin1String("ADMIN") || !noUsers)
            return {false, QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"), Field::User};
        EnsurePlaceholderRows();
        Query::execute(tr, QStringLiteral("INSERT INTO N_USER (GNOS, ISUSERGROUP) VALUES (:GNOS, 1)"),
                       {{QStringLiteral("GNOS"), ScrambleUserName(QStringLiteral("ADMIN"))}});
        CommitSession();
        user = Query::select(tr, select, {{QStringLiteral("GNOS"), scrambled}});
    }

    const int isn = user.value(0, QStringLiteral("ISN")).toInt();
    const QString stored = user.value(0, QStringLiteral("PASWORD")).toString();
    const PasswordCheck check = CheckLoginPassword(password, stored);
    if (check == PasswordCheck::Wrong)
        return {false, QStringLiteral("Nav ievadīta pareiza parole !!!"), Field::Password};
    if (check == PasswordCheck::RightButOldForm) {
        const QString upgraded = HashLoginPassword(password);
        if (!upgraded.isEmpty()) {
            Query::execute(tr, QStringLiteral("UPDATE N_USER SET PASWORD = :P WHERE ISN = :ISN"),
                           {{QStringLiteral("P"), upgraded}, {QStringLiteral("ISN"), isn}});
        }
    }

    s.UserIsn = isn;
    s.UserLecturerIsn = user.value(0, QStringLiteral("ISPASNIEDZEJS")).toInt();
    s.UserName = UnscrambleUserName(user.value(0, QStringLiteral("GNOS")).toByteArray());
    s.UserRights = user.value(0, QStringLiteral("IESPEJAS")).toString();
    const QString out = user.value(0, QStringLiteral("REPORT_OUT")).toString();
    s.ReportOutDir = out.isEmpty() ? kv::settings::privateTempFolder() + u'/' : out;
    kv::setDialogStartFolder(s.ReportOutDir);
    s.DatabaseDisplayName = m_databases[index].name;

    {
        auto st = kv::settings::kolvara();
        st->setValue(QStringLiteral("Password/LastUser"), userName);
        st->setValue(QStringLiteral("Password/LastDBIndex"), index);
        if (st->childGroups().contains(QStringLiteral("Kaltep")))
            s.ListGenDictDatabase = st->value(QStringLiteral("Kaltep/Katalogs")).toString();
    }

    // The session's own logon row; its key comes from the insert itself.
    s.LogonIsn = 0;
    try {
        s.LogonIsn = Query::insertReturningIsn(tr,
            QStringLiteral("INSERT INTO O_LOGON (ISUSER, START_TIME) VALUES (:ISUSER, :START_TIME) RETURNING ISN"),
            {{QStringLiteral("ISUSER"), s.UserIsn}, {QStringLiteral("START_TIME"), kv::clock::now()}});
    } catch (const kv::db::DbError&) {
        s.LogonIsn = 0; // the login goes on without a logon row
    }
    CommitSession();
    return {true, {}, Field::None};
}

void CloseLogonRow()
{
    TMainFormDati& s = MainFormDati();
    if (!s.STUDENTS_DB.isOpen() || s.LogonIsn == 0)
        return;
    Query::execute(s.STUDENTS_DB_TRAN,
                   QStringLiteral("UPDATE O_LOGON SET END_TIME = :END_TIME, LOGOFF = 'OK' WHERE ISN = :ISN"),
                   {{QStringLiteral("END_TIME"), kv::clock::now()}, {QStringLiteral("ISN"), s.LogonIsn}});
    CommitSession();
}

} // namespace kv::core
