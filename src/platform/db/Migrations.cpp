#include "platform/db/Migrations.h"

#include "platform/db/DatabaseFileCopy.h"
#include "platform/db/DatabasePath.h"
#include "platform/db/EngineFolder.h"
#include "platform/db/FbApi.h"
#include "platform/db/Query.h"
#include "platform/settings/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace kv::db {

QStringList splitScript(const QString& script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString cur;
    const qsizetype n = script.size();
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto flush = [&]() {
        const QString s = cur.trimmed();
        cur.clear();
        if (s.isEmpty())
            return;
        const auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << s;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = script[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && script[j] != c) ++j;
            cur += script.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            qsizetype j = script.indexOf(u'\n', i);
            if (j < 0) j = n;
            i = j; // comments are dropped
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            cur += script.mid(i, j - i);
            i = j;
        } else if (script.mid(i, term.size()) == term) {
            flush();
            i += term.size();
        } else {
            cur += c;
            ++i;
        }
    }
    flush();
    return out;
}

QList<Migration> loadMigrations(const QString& folder)
{
    QList<Migration> list;
    static const QRegularExpression re(QStringLiteral("^(\\d+)_(.+)\\.sql$"));
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = re.match(file);
        if (!m.hasMatch())
            continue;
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Nevar nolasīt %1").arg(file));
        list << Migration{m.captured(1).toInt(), m.captured(2), QString::fromUtf8(f.readAll())};
    }
    std::sort(list.begin(), list.end(), [](const Migration& a, const Migration& b) { return a.number < b.number; });
    return list;
}

namespace {

// How long a migration waits for another upgrade of the same database.
constexpr int kMigrationWaitSeconds = 120;

const QString kNotOurs = QStringLiteral("Šī nav Kolvaras datu bāze (tajā nav tabulas KV_SCHEMA_VERSION); tā netiek mainīta.");

bool isPlainName(const QString& name)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return ident.match(name).hasMatch();
}

QStringList names(Transaction& tr, const QString& sql)
{
    QStringList out;
    for (const auto& r : Query::select(tr, sql).rows)
        out << r[0].toString();
    return out;
}

void ensureKeyTriggers(Transaction& tr)
{
    const QStringList tables = names(tr, QStringLiteral(
        "SELECT TRIM(r.RDB$RELATION_NAME) FROM RDB$RELATIONS r "
        "JOIN RDB$RELATION_FIELDS f ON f.RDB$RELATION_NAME = r.RDB$RELATION_NAME AND f.RDB$FIELD_NAME = 'ISN' "
        "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND r.RDB$VIEW_BLR IS NULL "
        "AND NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS t WHERE t.RDB$TRIGGER_NAME = TRIM(r.RDB$RELATION_NAME) || '_BI')"));
    const QStringList known = names(tr, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS"));
    for (const QString& t : tables) {
        if (!isPlainName(t))
            continue;
        const QString gen = t + QStringLiteral("GEN");
        if (!known.contains(gen))
            Query::execute(tr, QStringLiteral("CREATE SEQUENCE %1").arg(gen));
        // A row sent without a key (or with 0) takes the next value; a fixed
        // key (placeholder 1, settings 10) is kept and moves the generator past it.
        Query::execute(tr, QStringLiteral(
            "CREATE TRIGGER %1_BI FOR %1 ACTIVE BEFORE INSERT POSITION 0 AS\n"
            "DECLARE VARIABLE skip BIGINT;\n"
            "BEGIN\n"
            "  IF (NEW.ISN IS NULL OR NEW.ISN <= 0) THEN\n"
            "    NEW.ISN = GEN_ID(%2, 1);\n"
            "  ELSE IF (NEW.ISN > GEN_ID(%2, 0)) THEN\n"
            "    skip = GEN_ID(%2, NEW.ISN - GEN_ID(%2, 0));\n"
            "END").arg(t, gen));
    }
}

// Grants the workstation role (once it exists) whatever it lacks, so tables
// and generators of later migrations are covered too.
void grantWorkstationRole(Transaction& tr)
{
    const QString role = QString::fromLatin1(kWorkstationRole);
    if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = :R"),
                      {{QStringLiteral("R"), role}}).toInt() == 0)
        return;
    const QVariantMap r{{QStringLiteral("R"), role}};
    auto missing = [&](const QString& objects, int type, const QString& privilege) {
        QStringList out;
        for (const auto& row : Query::select(tr, objects + QStringLiteral(
                 " AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES p WHERE p.RDB$USER = :R AND p.RDB$USER_TYPE = 13 "
                 "AND p.RDB$RELATION_NAME = o.NAME AND p.RDB$OBJECT_TYPE = %1 AND p.RDB$PRIVILEGE = '%2')")
                 .arg(type).arg(privilege), r).rows) {
            const QString name = row[0].toString();
            if (isPlainName(name))
                out << name;
        }
        return out;
    };
    const QString tables = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$RELATION_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$RELATIONS) o "
        "WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& t : missing(tables, 0, QStringLiteral("D")))
        Query::execute(tr, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON %1 TO ROLE %2").arg(t, role));
    const QString generators = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$GENERATOR_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$GENERATORS) o "
        "WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& g : missing(generators, 14, QStringLiteral("G")))
        Query::execute(tr, QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO ROLE %2").arg(g, role));
    const QString procedures = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$PROCEDURE_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$PROCEDURES "
        "WHERE RDB$PACKAGE_NAME IS NULL) o WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& p : missing(procedures, 5, QStringLiteral("X")))
        Query::execute(tr, QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO ROLE %2").arg(p, role));
    const QString functions = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$FUNCTION_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$FUNCTIONS "
        "WHERE RDB$PACKAGE_NAME IS NULL AND RDB$MODULE_NAME IS NULL) o WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& f : missing(functions, 15, QStringLiteral("X")))
        Query::execute(tr, QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO ROLE %2").arg(f, role));
    const QString exceptions = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$EXCEPTION_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$EXCEPTIONS) o "
        "WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& e : missing(exceptions, 7, QStringLiteral("G")))
        Query::execute(tr, QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO ROLE %2").arg(e, role));
}

// A CREATE TABLE whose commit was cut off (the program killed; on a server,
// the client gone half-way through its commit) leaves the new tables' pages
// under relation numbers that no table holds: in RDB$PAGES of the file, and
// on a server also in the server's memory of the database while it stays
// open. The engine hands those numbers out again, and the table that gets
// one finds the old index root and refuses its own primary key ("cannot
// create index RDB$PRIMARYnn"), every time. Tables made for those numbers
// and dropped again take the leftovers with them (the engine drops a
// table's pages, and forgets it, by its number); the pages themselves stay
// unused in the file. The numbers are those RDB$PAGES still names, and on a
// server as many after the next one as the pending migrations create
// tables (what a cut-off run of them can have taken).
//
// The tables are KV_ATLIKUMS_<process>_<n>, made in one transaction and
// dropped in the next; a run cut off between the two leaves them, and the
// schema would then differ from a fresh one for good. Clean-ups take turns
// (the caller holds the upgrade turn, which every other upgrade waits for
// before its own clean-up and each of its migrations), so whatever such
// tables stand now are left by a run that is over: any run drops them,
// whoever made them.
const QString kCleanUpTables = QStringLiteral("KV_ATLIKUMS_");

void dropTablesOfCutOffCleanUps(Connection& c)
{
    QStringList left;
    {
        Transaction tr(c, Transaction::Access::ReadOnly);
        left = names(tr, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                        "WHERE RDB$RELATION_NAME STARTING WITH '%1' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
                             .arg(kCleanUpTables));
        tr.commit();
    }
    if (left.isEmpty())
        return;
    Transaction tr(c, Transaction::Access::ReadWrite, kMigrationWaitSeconds);
    for (const QString& t : left)
        if (isPlainName(t))
            Query::execute(tr, QStringLiteral("DROP TABLE %1").arg(t));
    tr.commit();
}

void clearLeftoversOfCutOffCreates(Connection& c, int tablesToCome, const MigrationOptions& options)
{
    dropTablesOfCutOffCleanUps(c);
    QList<int> stale;
    QList<int> taken;
    int next = 0;
    {
        Transaction tr(c, Transaction::Access::ReadOnly);
        for (const auto& r : Query::select(tr, QStringLiteral(
                 "SELECT DISTINCT p.RDB$RELATION_ID FROM RDB$PAGES p WHERE p.RDB$RELATION_ID >= 128 "
                 "AND NOT EXISTS (SELECT 1 FROM RDB$RELATIONS r WHERE r.RDB$RELATION_ID = p.RDB$RELATION_ID) "
                 "ORDER BY 1")).rows)
            stale << r[0].toInt();
        next = Query::scalar(tr, QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$DATABASE")).toInt();
        for (const auto& r : Query::select(tr, QStringLiteral(
                 "SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_ID >= :N"), {{QStringLiteral("N"), next}}).rows)
            taken << r[0].toInt();
        tr.commit();
    }
    // numbers below the next one come round again only after every number was used
    int last = stale.isEmpty() ? next - 1 : stale.last();
    int count = 0;
    for (int id = next; id <= last; ++id)
        if (!taken.contains(id))
            ++count;
    if (!isLocalDatabaseFile(c.databaseName()))
        count = std::max(count, tablesToCome);
    if (count == 0)
        return;
    QStringList tables;
    for (int i = 0; i < count; ++i)
        tables << QStringLiteral("%1%2_%3").arg(kCleanUpTables).arg(::getpid()).arg(i);
    {
        Transaction tr(c, Transaction::Access::ReadWrite, kMigrationWaitSeconds);
        for (const QString& t : tables)
            Query::execute(tr, QStringLiteral("CREATE TABLE %1 (X INTEGER)").arg(t));
        tr.commit();
    }
    if (options.afterCleanUpTablesMade)
        options.afterCleanUpTablesMade();
    Transaction tr(c, Transaction::Access::ReadWrite, kMigrationWaitSeconds);
    for (const QString& t : tables)
        Query::execute(tr, QStringLiteral("DROP TABLE %1").arg(t));
    tr.commit();
}

// How many tables the migrations create.
int tablesCreatedBy(const QList<Migration>& migrations)
{
    static const QRegularExpression create(QStringLiteral("\\bCREATE\\s+(GLOBAL\\s+TEMPORARY\\s+)?TABLE\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    int n = 0;
    for (const Migration& m : migrations)
        for (auto it = create.globalMatch(m.sql); it.hasNext(); it.next())
            ++n;
    return n;
}

// One upgrade at a time: every migration's transaction first changes the
// row NR 0 of KV_SCHEMA_VERSION and waits for it, so another upgrade of the
// same database (on a server also the commit of a client killed half-way,
// which the server completes or undoes by itself) is over before this one
// goes on, and nothing reads the other's half-written metadata.
constexpr int kTurnRow = 0;

void ensureTurnRow(Connection& c)
{
    Transaction tr(c, Transaction::Access::ReadWrite, kMigrationWaitSeconds);
    try {
        Query::execute(tr, QStringLiteral(
            "INSERT INTO KV_SCHEMA_VERSION (NR, NAME) SELECT :NR, 'atjaunošanas kārta' FROM RDB$DATABASE "
            "WHERE NOT EXISTS (SELECT 1 FROM KV_SCHEMA_VERSION WHERE NR = :NR)"), {{QStringLiteral("NR"), kTurnRow}});
        tr.commit();
    } catch (const DbError& e) {
        if (!e.isUniqueViolation()) // made by another upgrade at the same moment
            throw;
    }
}

// The mark an attachment carries while it upgrades the database (a session
// variable: it goes with the attachment). On a server the attachment of a
// client killed half-way stays a moment after the client has gone, while the
// server undoes its work; its mark is there as long as that takes.
const QString kUpgradeMark = QStringLiteral("KV_UPGRADE");

void setUpgradeMark(Connection& c, bool on)
{
    Transaction tr(c, Transaction::Access::ReadOnly);
    Query::scalar(tr, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', :N, :V) FROM RDB$DATABASE"),
                  {{QStringLiteral("N"), kUpgradeMark}, {QStringLiteral("V"), on ? QVariant(QStringLiteral("1")) : QVariant()}});
    tr.commit();
}

// Waits until no other attachment carries the mark: another upgrade has
// ended, and what a killed one began is undone before this one reads the
// metadata.
void waitForOtherUpgrades(Connection& c)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Transaction tr(c, Transaction::Access::ReadOnly);
        const int others = Query::scalar(tr, QStringLiteral(
            "SELECT COUNT(*) FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = :N "
            "AND MON$ATTACHMENT_ID IS DISTINCT FROM CURRENT_CONNECTION"), {{QStringLiteral("N"), kUpgradeMark}}).toInt();
        tr.commit();
        if (others == 0)
            return;
        if (waited.elapsed() > kMigrationWaitSeconds * 1000)
            throw DbError(QStringLiteral("Datu bāzes struktūru šobrīd atjauno cita programma; mēģiniet vēlreiz, kad tā būs beigusi."),
                          {isc_lock_timeout});
        QThread::msleep(200);
    }
}

void takeUpgradeTurn(Transaction& tr)
{
    Query::execute(tr, QStringLiteral("UPDATE KV_SCHEMA_VERSION SET APPLIED = CURRENT_TIMESTAMP WHERE NR = :NR"),
                   {{QStringLiteral("NR"), kTurnRow}});
}

} // namespace

bool hasSchemaVersion(Connection& c)
{
    Transaction tr(c, Transaction::Access::ReadOnly);
    return Query::scalar(tr, QStringLiteral(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KV_SCHEMA_VERSION'")).toInt() > 0;
}

QByteArray schemaVersionTableStatement()
{
    return QByteArrayLiteral("CREATE TABLE KV_SCHEMA_VERSION (NR INTEGER NOT NULL PRIMARY KEY, "
                             "NAME VARCHAR(100), APPLIED TIMESTAMP DEFAULT CURRENT_TIMESTAMP)");
}

void createSchemaVersionTable(Connection& c)
{
    Transaction tr(c);
    Query::execute(tr, QString::fromLatin1(schemaVersionTableStatement()));
    tr.commit();
}

bool isCutOffServerCreate(Connection& c)
{
    if (isLocalDatabaseFile(c.databaseName()))
        return false;
    // nothing of anyone's: no table or view, routine, sequence, exception,
    // trigger, role, domain, collation, filter or mapping of its own
    static const char* const kinds[] = {"RDB$RELATIONS", "RDB$PROCEDURES", "RDB$FUNCTIONS", "RDB$PACKAGES",
                                        "RDB$GENERATORS", "RDB$EXCEPTIONS", "RDB$TRIGGERS", "RDB$ROLES",
                                        "RDB$FIELDS", "RDB$COLLATIONS", "RDB$FILTERS", "RDB$AUTH_MAPPING"};
    QStringList counts;
    for (const char* kind : kinds)
        counts << QStringLiteral("(SELECT COUNT(*) FROM %1 WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0)").arg(QLatin1String(kind));
    Transaction tr(c, Transaction::Access::ReadOnly);
    const RowSet found = Query::select(
        tr, QStringLiteral("SELECT %1, TRIM(COALESCE(d.RDB$CHARACTER_SET_NAME, '')), m.MON$SQL_DIALECT, "
                           "(SELECT TRIM(RDB$DEFAULT_COLLATE_NAME) FROM RDB$CHARACTER_SETS "
                           "WHERE RDB$CHARACTER_SET_NAME = 'WIN1257') "
                           "FROM RDB$DATABASE d CROSS JOIN MON$DATABASE m")
                .arg(counts.join(QStringLiteral(" + "))));
    tr.commit();
    if (found.isEmpty())
        return false;
    // made as a create of ours makes a database (Connection::createDatabase),
    // its first transaction, the Latvian sort order with it, not in
    const QVariantList& row = found.rows[0];
    return row[0].toLongLong() == 0 && row[1].toString() == QLatin1String("WIN1257") && row[2].toInt() == 3
        && row[3].toString() == QLatin1String("WIN1257");
}

bool isLocalDatabaseFile(const QString& name)
{
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 || (colon == 1 && name.size() > 2 && (name[2] == u'/' || name[2] == u'\\'));
}

QList<int> appliedMigrations(Connection& c)
{
    if (!hasSchemaVersion(c))
        return {};
    Transaction tr(c, Transaction::Access::ReadOnly);
    QList<int> out;
    for (const auto& r : Query::select(tr, QStringLiteral("SELECT NR FROM KV_SCHEMA_VERSION WHERE NR > 0 ORDER BY NR")).rows)
        out << r[0].toInt();
    return out;
}

QList<Migration> pendingMigrations(Connection& c, const QList<Migration>& migrations)
{
    const QList<int> done = appliedMigrations(c);
    QList<Migration> out;
    for (const Migration& m : migrations)
        if (!done.contains(m.number))
            out << m;
    return out;
}

bool isPermissionError(const DbError& error)
{
    return error.hasCode(isc_no_priv) || error.hasCode(isc_dyn_no_priv);
}

bool isFileNotOpened(const DbError& error)
{
    return error.hasCode(isc_io_error);
}

bool isInUseByAnotherProcess(const DbError& error)
{
    return error.hasCode(isc_already_opened);
}

bool isLoginRefused(const DbError& error)
{
    return error.hasCode(isc_login);
}

bool isOwnerOrAdministratorTask(const DbError& error)
{
    return error.hasCode(isc_adm_task_denied);
}

QList<int> applyMigrations(Connection& c, const QList<Migration>& migrations, const MigrationOptions& options)
{
    if (!hasSchemaVersion(c))
        throw DbError(kNotOurs);
    QList<int> applied;
    const QList<Migration> pending = pendingMigrations(c, migrations);
    if (pending.isEmpty())
        return applied;
    try {
        // A local file is this upgrade's alone: the engine holds it for one
        // program, which upgrades (or makes) it on its own copy in a work
        // folder. Nor could it be asked: the monitoring tables hold at most
        // 255 bytes of a database's name, and a work copy's path is longer
        // than its file's.
        if (!isLocalDatabaseFile(c.databaseName()))
            waitForOtherUpgrades(c);
        setUpgradeMark(c, true);
        ensureTurnRow(c);
        // once any other upgrade (or the end of one cut off) is over, what a
        // cut-off one left behind is cleared
        Transaction gate(c, Transaction::Access::ReadWrite, kMigrationWaitSeconds);
        takeUpgradeTurn(gate);
        clearLeftoversOfCutOffCreates(c, tablesCreatedBy(pending), options);
        gate.rollback();
    } catch (const DbError& e) {
        try {
            setUpgradeMark(c, false);
        } catch (const DbError&) {
        }
        throw DbError(QStringLiteral("Datu bāzes struktūru nevarēja sākt atjaunot: %1").arg(e.serverText()), e.codes(),
                      e.sqlCode(), e.statement());
    }
    // the mark goes when this upgrade ends, however it ends
    struct Unmark {
        Connection& c;
        ~Unmark()
        {
            try {
                if (c.isOpen())
                    setUpgradeMark(c, false);
            } catch (const DbError&) {
            }
        }
    } unmark{c};
    for (const Migration& m : pending) {
        Transaction tr(c, Transaction::Access::ReadWrite, kMigrationWaitSeconds);
        const QStringList statements = splitScript(m.sql);
        QString current;
        try {
            takeUpgradeTurn(tr);
            try {
                Query::execute(tr, QStringLiteral("INSERT INTO KV_SCHEMA_VERSION (NR, NAME) VALUES (:NR, :NAME)"),
                               {{QStringLiteral("NR"), m.number}, {QStringLiteral("NAME"), m.name}});
            } catch (const DbError& e) {
                if (!e.isUniqueViolation())
                    throw;
                tr.rollback(); // another upgrade applied it meanwhile
                continue;
            }
            for (int i = 0; i < statements.size(); ++i) {
                if (options.beforeStatement)
                    options.beforeStatement(m, i);
                current = statements[i];
                Query::execute(tr, current);
            }
            current.clear();
            ensureKeyTriggers(tr);
            grantWorkstationRole(tr);
            if (options.beforeCommit)
                options.beforeCommit(m);
            tr.commit();
        } catch (const DbError& e) {
            tr.rollback();
            throw DbError(QStringLiteral("Migrācija %1_%2: %3").arg(m.number, 4, 10, QChar(u'0')).arg(m.name, e.serverText()),
                          e.codes(), e.sqlCode(), current.isEmpty() ? e.statement() : current);
        }
        applied << m.number;
    }
    return applied;
}

namespace {

// What a new database of ours runs in its first transaction, besides the
// Latvian sort order (Connection::firstTransaction).
QList<QByteArray> ourFirstStatements()
{
    return {schemaVersionTableStatement()};
}

void buildDatabase(const QString& name, const ConnectionOptions& options, bool forcedWrites,
                   const QList<Migration>& migrations, const MigrationOptions& hooks)
{
    Connection::createDatabase(name, options, forcedWrites, ourFirstStatements(), hooks.beforeFirstCommit);
    Connection c;
    c.open(name, options);
    applyMigrations(c, migrations, hooks);
    c.close();
}

// The first transaction that a create cut off did not commit, committed now.
// Right after the cut the server may still hold the cut one's uncommitted
// work (until it has seen that the program is gone): waited for.
void finishCutOffCreate(Connection& c)
{
    Transaction tr(c, Transaction::Access::ReadWrite, kMigrationWaitSeconds);
    for (const QByteArray& statement : Connection::firstTransaction(ourFirstStatements()))
        Query::execute(tr, QString::fromUtf8(statement));
    tr.commit();
}

void createOnServer(const QString& name, const ConnectionOptions& options, const QList<Migration>& migrations,
                    const MigrationOptions& hooks)
{
    Connection c;
    try {
        c.open(name, options);
    } catch (const DbError&) {
        buildDatabase(name, options, true, migrations, hooks); // not there yet (any other fault is told by the create)
        return;
    }
    if (isCutOffServerCreate(c))
        finishCutOffCreate(c);
    else if (!hasSchemaVersion(c))
        throw DbError(QStringLiteral("Datu bāze jau ir, un tā nav Kolvaras datu bāze: %1").arg(name));
    else if (pendingMigrations(c, migrations).isEmpty())
        throw DbError(QStringLiteral("Datu bāze jau ir: %1").arg(name));
    applyMigrations(c, migrations, hooks);
    c.close();
}

} // namespace

void createMigratedDatabase(const QString& name, const ConnectionOptions& options, const QList<Migration>& migrations,
                            const MigrationOptions& hooks)
{
    if (!isLocalDatabaseFile(name)) {
        createOnServer(name, options, migrations, hooks);
        return;
    }
    // made where the name leads as the system follows it, and only where
    // nobody but the user and root can put another file under it
    bool there = false;
    const QString file = walkedDatabaseFile(name, &there);
    // What a create cut off left goes first, whatever this one finds: killed
    // once its file had taken the name, it left the empty folder beside the
    // file that this create refuses to make over.
    removeLeftWork(name);
    // one another user planted under the name in the program's own folders is
    // named as such; it is never made over either way, nor a link to nowhere
    checkOwnDatabaseFile(name);
    if (there || QFileInfo(name).isSymLink())
        throw DbError(alreadyThereMessage(name));
    // The engine makes a new database file open to its group (0660): it is
    // built where only this user may enter, and takes its name once it is
    // complete and its own mode is set.
    checkEngineFolder(); // refused, it makes nothing at all
    kv::settings::WorkFolder work(file);
    if (!work.isOpen())
        throw DbError(newDatabaseRefusedMessage(name, work.errorCode()));
    // on a disk that keeps no modes (a FAT stick) built elsewhere, then copied in
    const std::unique_ptr<kv::settings::WorkFolder> elsewhere = workElsewhere(work);
    const QString building = elsewhere ? elsewhere->file() : work.file();
    // Written without waiting for the disk on every commit (the file is not
    // in use until it takes its name); the finished database gets forced
    // writes.
    buildDatabase(building, options, false, migrations, hooks);
    Connection::setForcedWrites(building, options, true);
    if (elsewhere)
        copyIntoWork(building, work.file(), name);
    if (hooks.beforeReplace)
        hooks.beforeReplace();
    if (const int failed = work.takePlace(kv::settings::WorkFolder::Place::New); failed != 0)
        throw DbError(failed == EEXIST ? alreadyThereMessage(name)
                                       : QStringLiteral("Datu bāzi neizdevās novietot (%1): %2")
                                             .arg(name, QString::fromLocal8Bit(std::strerror(failed))));
    if (hooks.afterReplace)
        hooks.afterReplace();
}

QList<int> upgradeDatabase(Connection& c, const QList<Migration>& migrations, const MigrationOptions& options)
{
    const QString name = c.databaseName();
    // what an upgrade or a create cut off left beside the file goes first,
    // also when there is nothing to upgrade (killed once its file had taken
    // the name, it left an empty folder beside a file that is up to date)
    removeLeftWork(name);
    if (!hasSchemaVersion(c))
        throw DbError(kNotOurs);
    if (pendingMigrations(c, migrations).isEmpty())
        return {};
    if (!isLocalDatabaseFile(name) || !QFileInfo(name).isFile())
        return applyMigrations(c, migrations, options); // a server (or an alias the engine resolves)
    const ConnectionOptions how = c.options();
    // a file checked before it was opened is copied, and opened again, only
    // as the very file checked (and then the copy that took its place)
    const std::optional<kv::settings::FileIdentity> checked = c.checkedFile();
    std::optional<kv::settings::FileIdentity> placed = checked;
    c.close();
    QList<int> applied;
    try {
        DatabaseFileCopy copy(name, checked);
        {
            Connection work;
            work.open(copy.copyPath(), how);
            applied = applyMigrations(work, migrations, options);
            work.close();
        }
        if (options.beforeReplace)
            options.beforeReplace();
        copy.replaceOriginal();
        if (checked)
            placed = copy.copyFile();
        if (options.afterReplace)
            options.afterReplace();
    } catch (...) {
        try {
            c.open(name, how, placed);
        } catch (const DbError&) {
            // the upgrade's own failure is the one to tell
        }
        throw;
    }
    c.open(name, how, placed);
    return applied;
}

} // namespace kv::db
