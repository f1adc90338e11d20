#include "core/Login.h"

#include "core/Passwords.h"
#include "platform/prompts/Prompts.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/ServerAccess.h"
#include "core/Session.h"
#include "platform/db/DatabaseFileCopy.h"
#include "platform/db/LockRetry.h"
#include "platform/db/Migrations.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace kv::core {

using kv::db::Query;

namespace {
const QString kDefaultName = QStringLiteral("GALVENĀ DATU BĀZE");
}

QString ServerLoginRefusedMessage()
{
    const QString file = kv::settings::credentialsFile();
    const auto credentials = kv::settings::databaseCredentials();
    if (!credentials)
        return kv::settings::refusalMessage(credentials.refusal());
    const QString user = credentials->user;
    if (user.isEmpty())
        return QStringLiteral("Datu bāzes serverim nav norādīts lietotājs un parole !!!\n"
                              "Tos ieraksta šīs darbstacijas failā %1, grupā [Database]: User=…, Password=… "
                              "un Role=KOLVARA_DARBS (failu drīkst lasīt tikai tā īpašnieks). "
                              "Lietotāju serverī izveido servera administrators.")
            .arg(file);
    return QStringLiteral("Datu bāzes serveris nepieņēma lietotāju %1 un tā paroli !!!\n"
                          "Tie ir šīs darbstacijas failā %2, grupā [Database] (User, Password); "
                          "pārbaudiet tos vai jautājiet servera administratoram.")
        .arg(user, file);
}

QString LoginModel::defaultDatabasePath()
{
    return QDir(kv::settings::dataFolder()).filePath(QStringLiteral("STUDENTS.FDB"));
}

bool LoginModel::listsDefaultDatabase() const
{
    const QString wanted = QDir::cleanPath(defaultDatabasePath());
    for (const DatabaseEntry& e : m_databases)
        if (QDir::cleanPath(e.path) == wanted)
            return true;
    return false;
}

std::optional<kv::settings::Refusal> LoginModel::load()
{
    m_databases.clear();
    m_selected = 0;
    m_lastUser = QStringLiteral("ADMIN");
    auto s = kv::settings::kolvara();
    if (!s)
        return s.refusal(); // no list: nothing of another user's is offered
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

    // The list is sorted by name, so an entry added to it moves the others:
    // the database last used is found by its name, the index only where the
    // name was not kept (settings of an older program) or is gone.
    const QString lastName = s->value(QStringLiteral("Password/LastDBName")).toString();
    m_selected = -1;
    for (int i = 0; i < m_databases.size() && !lastName.isEmpty(); ++i)
        if (m_databases[i].name == lastName)
            m_selected = i;
    if (m_selected < 0)
        m_selected = s->value(QStringLiteral("Password/LastDBIndex"), 0).toInt();
    if (m_selected < 0 || m_selected >= m_databases.size())
        m_selected = 0;
    return std::nullopt;
}

bool PrepareDefaultDatabase(const QString& prebuilt, const std::function<void()>& creating)
{
    const QString path = LoginModel::defaultDatabasePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (const auto refused = kv::settings::closeOwnFolder(folder))
        throw kv::settings::FolderRefused(*refused);
    LoginModel list;
    if (const auto refused = list.load())
        kv::settings::throwRefusal(*refused);
    if (!list.listsDefaultDatabase())
        return false;
    // one another user left there (or a link) is neither opened nor made over
    if (const auto refused = kv::settings::checkOwnDatabase(path))
        throw kv::settings::FileRefused(*refused);
    // what a first start cut off left beside it (a half copy, or the folder
    // the whole copy had just left for its name) goes before anything else
    kv::db::removeLeftWork(path);
    if (QFileInfo::exists(path))
        return false;
    if (creating)
        creating();
    CreateDefaultDatabase(path, prebuilt);
    return true;
}

FirstAdministrator TakeOrMakeFirstAdministrator(kv::db::Transaction& tr)
{
    const QByteArray admin = ScrambleUserName(QStringLiteral("ADMIN"));
    kv::db::LockRetryPolicy policy;
    policy.orMadeMeanwhile = true;
    // The placeholders and the user's unique name are where two first logins
    // meet: the later one runs again once the first has committed and then
    // finds its administrator.
    return kv::db::RetryOnLockConflict(tr, [&] {
        EnsurePlaceholderRows(tr);
        const kv::db::RowSet made = Query::select(tr, QStringLiteral("SELECT FIRST 1 ISN, PASWORD FROM N_USER WHERE GNOS = :GNOS"),
                                                  {{QStringLiteral("GNOS"), admin}});
        if (!made.isEmpty())
            return FirstAdministrator{made.value(0, QStringLiteral("ISN")).toInt(),
                                      made.value(0, QStringLiteral("PASWORD")).toString()};
        if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM N_USER")).toInt() > 0)
            return FirstAdministrator{};
        return FirstAdministrator{Query::insertReturningIsn(tr,
            QStringLiteral("INSERT INTO N_USER (GNOS, ISUSERGROUP) VALUES (:GNOS, 1) RETURNING ISN"),
            {{QStringLiteral("GNOS"), admin}}), {}};
    }, policy);
}

void LoginModel::rememberDatabase(int index) const
{
    auto s = kv::settings::kolvara();
    if (!s)
        return;
    s->setValue(QStringLiteral("Password/LastDBIndex"), index);
    if (index >= 0 && index < m_databases.size())
        s->setValue(QStringLiteral("Password/LastDBName"), m_databases[index].name);
}

LoginModel::Result LoginModel::confirm(int index, const QString& userName, const QString& password)
{
    TMainFormDati& s = MainFormDati();
    if (index < 0 || index >= m_databases.size() || m_databases[index].name.isEmpty())
        return {false, QStringLiteral("Nav izvēlēts datu bāzes vārds !!!"), Field::Database};
    if (userName.isEmpty())
        return {false, QStringLiteral("Ievadiet korektu lietotāja vārdu !!!"), Field::User};

    auto& db = s.STUDENTS_DB;
    try {
        db.close();
        // the default database, and any other in the program's own folders,
        // is opened only when it is the user's own file that nobody else
        // holds; a server's with the installation's login (the open sees to both)
        db.open(m_databases[index].path);
    } catch (const kv::db::Refused& e) {
        return {false, e.serverText(), Field::Database};
    } catch (const kv::db::DbError& e) {
        if (kv::db::isInUseByAnotherProcess(e))
            return {false, DatabaseInUseMessage, Field::Database, e.serverText()};
        // the server's own words are English and do not say where the user goes
        if (kv::db::isLoginRefused(e) && !kv::db::isLocalDatabaseFile(m_databases[index].path))
            return {false, ServerLoginRefusedMessage(), Field::Database};
        // the engine opens a local file for writing only: the user's own one the user may not write
        if (kv::db::isPermissionError(e) && kv::db::isLocalDatabaseFile(m_databases[index].path))
            if (const QString owner = kv::db::writeRefusedMessage(m_databases[index].path); !owner.isEmpty())
                return {false, owner, Field::Database, e.serverText()};
        return {false, QStringLiteral("Nevaru atvērt datu bāzi !!!\n") + e.serverText(), Field::Database};
    }

    // Nothing is written before the user is known: another program's
    // database is refused untouched, and the schema is brought up to date
    // only after the password was accepted.
    auto refuse = [&](const QString& message, Field field, const QString& detail = {}) {
        try {
            db.close();
        } catch (const kv::db::DbError&) {
        }
        return Result{false, message, field, detail};
    };
    try {
        if (!IsKolvaraDatabase(db))
            return refuse(NotKolvaraDatabaseMessage, Field::Database);
    } catch (const kv::db::DbError& e) {
        return refuse(QStringLiteral("Nevaru atvērt datu bāzi !!!\n") + e.serverText(), Field::Database);
    }

    // a name longer than any stored one is nobody, not a server error
    if (userName.size() > kMaxUserNameLength)
        return Result{false, QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"), Field::User};
    auto& read = s.STUDENTS_DB_TRAN;
    const QByteArray scrambled = ScrambleUserName(userName);
    bool firstAdministrator = false;
    int isn = 0;
    QString stored;
    try {
        const bool hasUserTable = Query::scalar(read,
            QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'N_USER'")).toInt() > 0;
        kv::db::RowSet user;
        if (hasUserTable)
            user = Query::select(read, QStringLiteral("SELECT ISN, PASWORD FROM N_USER WHERE GNOS = :GNOS"),
                                 {{QStringLiteral("GNOS"), scrambled}});
        if (user.isEmpty()) {
            // The first administrator is made only on a database without any user.
            const bool noUsers = !hasUserTable || Query::scalar(read, QStringLiteral("SELECT COUNT(*) FROM N_USER")).toInt() == 0;
            if (userName != QLatin1String("ADMIN") || !noUsers)
                return Result{false, QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"), Field::User};
            firstAdministrator = true;
        } else {
            isn = user.value(0, QStringLiteral("ISN")).toInt();
            stored = user.value(0, QStringLiteral("PASWORD")).toString();
        }
    } catch (const kv::db::DbError& e) {
        // on a server the tables are the workstation role's
        if (kv::db::isPermissionError(e) && !kv::db::isLocalDatabaseFile(m_databases[index].path))
            return refuse(WorkstationRoleMissingMessage(m_databases[index].path), Field::Database, e.serverText());
        return refuse(QStringLiteral("Nevaru atvērt datu bāzi !!!\n") + e.serverText(), Field::Database);
    }
    PasswordCheck check = CheckLoginPassword(password, stored);
    if (check == PasswordCheck::Wrong)
        return Result{false, QStringLiteral("Nav ievadīta pareiza parole !!!"), Field::Password};

    try {
        read.rollback(); // nothing of the session's reading holds a table the upgrade changes
        if (NeedsUpgrade(db))
            UpgradeDatabase(db);
    } catch (const kv::db::Refused& e) {
        // the program's own refusal says whose the upgrade is and that nothing changed
        return refuse(e.serverText(), Field::Database);
    } catch (const kv::db::DbError& e) {
        if (kv::db::isPermissionError(e))
            return refuse(UpgradeByOwnerMessage, Field::Database);
        return refuse(UpgradeFailedMessage + u'\n' + e.serverText(), Field::Database);
    }

    try {
        kv::db::UnitOfWork unit(db);
        auto& tr = unit.transaction();
        if (firstAdministrator) {
            const FirstAdministrator first = TakeOrMakeFirstAdministrator(tr);
            if (first.isn == 0)
                return Result{false, QStringLiteral("Šāds lietotājs nav reģistrēts sistēmā !!!"), Field::User};
            // one made by another workstation meanwhile is checked as any user is
            check = CheckLoginPassword(password, first.storedPassword);
            if (check == PasswordCheck::Wrong)
                return Result{false, QStringLiteral("Nav ievadīta pareiza parole !!!"), Field::Password};
            isn = first.isn;
        }
        if (check == PasswordCheck::RightButOldForm) {
            const QString upgraded = HashLoginPassword(password);
            if (!upgraded.isEmpty()) {
                Query::execute(tr, QStringLiteral("UPDATE N_USER SET PASWORD = :P WHERE ISN = :ISN"),
                               {{QStringLiteral("P"), upgraded}, {QStringLiteral("ISN"), isn}});
            }
        }
        // The session's own logon row; its key comes from the insert itself.
        s.LogonIsn = 0;
        try {
            kv::db::Savepoint logon(tr);
            s.LogonIsn = Query::insertReturningIsn(tr,
                QStringLiteral("INSERT INTO O_LOGON (ISUSER, START_TIME) VALUES (:ISUSER, :START_TIME) RETURNING ISN"),
                {{QStringLiteral("ISUSER"), isn}, {QStringLiteral("START_TIME"), kv::clock::now()}});
            logon.commit();
        } catch (const kv::db::DbError&) {
            s.LogonIsn = 0; // the login goes on without a logon row
        }
        unit.commit();
    } catch (const kv::db::DbError& e) {
        s.LogonIsn = 0;
        return refuse(QStringLiteral("Nevaru atvērt datu bāzi !!!\n") + e.serverText(), Field::Database);
    }

    const kv::db::RowSet user = Query::select(read,
        QStringLiteral("SELECT ISN, GNOS, IESPEJAS, ISPASNIEDZEJS, REPORT_OUT FROM N_USER WHERE ISN = :ISN"),
        {{QStringLiteral("ISN"), isn}});
    s.UserIsn = isn;
    s.UserLecturerIsn = user.value(0, QStringLiteral("ISPASNIEDZEJS")).toInt();
    s.UserName = UnscrambleUserName(user.value(0, QStringLiteral("GNOS")).toByteArray());
    s.UserRights = user.value(0, QStringLiteral("IESPEJAS")).toString();
    SetReportOutDir(user.value(0, QStringLiteral("REPORT_OUT")).toString());
    s.DatabaseDisplayName = m_databases[index].name;

    if (auto st = kv::settings::kolvara()) {
        st->setValue(QStringLiteral("Password/LastUser"), userName);
        if (st->childGroups().contains(QStringLiteral("Kaltep")))
            s.ListGenDictDatabase = st->value(QStringLiteral("Kaltep/Katalogs")).toString();
    }
    rememberDatabase(index);
    return {true, {}, Field::None};
}

void CloseLogonRow()
{
    TMainFormDati& s = MainFormDati();
    if (!s.STUDENTS_DB.isOpen() || s.LogonIsn == 0)
        return;
    kv::db::UnitOfWork unit(s.STUDENTS_DB);
    Query::execute(unit.transaction(),
                   QStringLiteral("UPDATE O_LOGON SET END_TIME = :END_TIME, LOGOFF = 'OK' WHERE ISN = :ISN"),
                   {{QStringLiteral("END_TIME"), kv::clock::now()}, {QStringLiteral("ISN"), s.LogonIsn}});
    unit.commit();
}

void SetReportOutDir(const QString& stored)
{
    TMainFormDati& s = MainFormDati();
    if (!stored.isEmpty()) {
        s.ReportOutDir = stored;
    } else {
        // refused (logged): no folder, so nothing meant for it goes where another user holds it
        const kv::settings::Checked<QString> own = kv::settings::privateTempFolder();
        s.ReportOutDir = own ? *own + u'/' : QString();
    }
    kv::setDialogStartFolder(s.ReportOutDir);
}

} // namespace kv::core
